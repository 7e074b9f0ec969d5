#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/testfiles.h"
#include "platform/windows_api.h"
#include "platform/winerror.h"

namespace platform::testing {

std::string MissingFolderReason() { return WindowsErrorText(ERROR_DIRECTORY); }

}  // namespace platform::testing

// The Windows forms: the read-only attribute, devices by their reserved names, a file that
// another program holds open.
namespace platform {
namespace {

using platform::testing::Names;
using platform::testing::TempDir;

// The message of the FileError that fn raises; "no error" when it raises none.
template <typename Fn>
std::string ErrorOf(Fn fn) {
  try {
    fn();
  } catch (const FileError& e) {
    return e.what();
  }
  return "no error";
}

TEST(WriteFiles, ReadOnlyTargetIsRefused) {
  TempDir dir;
  WriteFileBytes(dir / "a.msg", "old a");
  WriteFileBytes(dir / "b.ssl", "old b");
  ASSERT_TRUE(::SetFileAttributesA((dir / "b.ssl").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ErrorOf([&] { WriteFiles({{dir / "a.msg", "new a"}, {dir / "b.ssl", "new b"}}); }),
            "Cannot write file \"" + dir / "b.ssl" + "\". It is read-only.");
  EXPECT_EQ(ReadFileBytes(dir / "a.msg"), "old a");
  EXPECT_EQ(ReadFileBytes(dir / "b.ssl"), "old b");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.msg", "b.ssl"}));
  ::SetFileAttributesA((dir / "b.ssl").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// "NUL" names the device in every folder: it is never read as a file, and never replaced.
TEST(Files, TheNulDeviceIsNoFile) {
  TempDir dir;
  WriteFileBytes(dir / "a.msg", "old a");
  for (const std::string& device : {std::string("NUL"), dir / "NUL", dir / "nul.txt"}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(ErrorOf([&] { ReadFileBytes(device); }),
              "Cannot read file \"" + device + "\". It is not a regular file.");
    EXPECT_EQ(ErrorOf([&] { WriteFiles({{dir / "a.msg", "new a"}, {device, "x"}}); }),
              "Cannot write file \"" + device + "\". It is not a regular file.");
    EXPECT_EQ(ReadFileBytes(dir / "a.msg"), "old a");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"a.msg"});
  }
}

// A target that another program keeps open without sharing cannot be replaced: the targets
// renamed before it are new, it and the ones after it are as they were, and no temporary file
// stays behind.
TEST(WriteFiles, ATargetHeldOpenStopsTheRenames) {
  TempDir dir;
  for (const char* name : {"a.msg", "b.ssl", "c.lst"}) WriteFileBytes(dir / name, std::string("old ") + name);
  HANDLE held = ::CreateFileA((dir / "b.ssl").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string message =
      ErrorOf([&] { WriteFiles({{dir / "a.msg", "new a"}, {dir / "b.ssl", "new b"}, {dir / "c.lst", "new c"}}); });
  ::CloseHandle(held);
  EXPECT_EQ(message.rfind("Cannot write file \"" + dir / "b.ssl" + "\". ", 0), 0u) << message;
  EXPECT_EQ(ReadFileBytes(dir / "a.msg"), "new a");
  EXPECT_EQ(ReadFileBytes(dir / "b.ssl"), "old b.ssl");
  EXPECT_EQ(ReadFileBytes(dir / "c.lst"), "old c.lst");
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.msg", "b.ssl", "c.lst"}));
}

TEST(Files, ANamesBytesReachTheSystemUnchanged) {
  TempDir dir;
  // "\xe4" is a letter in the Western code pages; the A functions take it as the user's code
  // page has it.
  const std::string name = dir / "k\xe4se.zor";
  WriteFileBytes(name, "x");
  EXPECT_TRUE(FileExists(name));
  EXPECT_EQ(ReadFileBytes(name), "x");
  EXPECT_EQ(Names(dir.Path()).size(), 1u);
  EXPECT_TRUE(DeleteFile(name));
}

}  // namespace
}  // namespace platform
