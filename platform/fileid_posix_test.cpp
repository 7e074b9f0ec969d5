#include "platform/fileid.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/testsupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A link to a file, and a folder link on the way to it, name the file itself; so does a path
// written with '\'.
TEST(FileIdentityPosix, LinksAndBackslashesNameTheFile) {
  std::string pattern = (fs::temp_directory_path() / "fileid_posix_test_XXXXXX").string();
  ASSERT_NE(testing::MakeTempFolder(pattern.data()), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "upu");
  WriteFileBytes((root / "upu" / "x.h").string(), "x");
  fs::create_directory_symlink("upu", root / "headers");
  fs::create_symlink("x.h", root / "upu" / "link.h");
  const std::string x = FileIdentity((root / "upu" / "x.h").string());
  EXPECT_NE(x, "");
  EXPECT_EQ(FileIdentity((root / "headers" / "x.h").string()), x);
  EXPECT_EQ(FileIdentity((root / "upu" / "link.h").string()), x);
  EXPECT_EQ(FileIdentity(root.string() + "/upu\\..\\headers\\x.h"), x);
  fs::remove_all(root);
}

}  // namespace
}  // namespace platform
