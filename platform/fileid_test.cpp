/*
 * Builds a temporary folder holding two files with identical bytes. It checks that FileIdentity
 * matches one of them under several spellings, differs for the other and is empty for a missing
 * path.
 */
#include "platform/fileid.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/testsupport.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(FileIdentity, OneFileUnderEverySpellingAndNoOther) {
  std::string pattern = (fs::temp_directory_path() / "fileid_test_XXXXXX").string();
  ASSERT_NE(testing::MakeTempFolder(pattern.data()), nullptr);
  const fs::path root = pattern;
  fs::create_directories(root / "headers");
  WriteFileBytes((root / "headers" / "x.h").string(), "x");
  WriteFileBytes((root / "headers" / "y.h").string(), "x");
  const std::string x = FileIdentity((root / "headers" / "x.h").string());
  EXPECT_NE(x, "");
  // Paths through "." and ".." reach the same file and so give the same identity.
  for (const fs::path& other : {root / "headers" / "." / "x.h", root / "headers" / ".." / "headers" / "x.h"})
    EXPECT_EQ(FileIdentity(other.string()), x) << other;
  EXPECT_NE(FileIdentity((root / "headers" / "y.h").string()), x);  // same bytes, another file
  EXPECT_EQ(FileIdentity((root / "headers" / "none.h").string()), "");
  fs::remove_all(root);
}

}  // namespace
}  // namespace platform
