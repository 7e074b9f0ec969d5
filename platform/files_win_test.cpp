#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/testfiles.h"
#include "platform/windows_api.h"
#include "platform/winerror.h"
#include "platform/wintext.h"

namespace platform::testing {

std::string MissingFolderReason() { return WindowsErrorText(ERROR_PATH_NOT_FOUND); }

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

// A target that another program keeps open without sharing cannot be replaced: the set is then
// replaced not at all (the targets put in place before it get their old files back), the message
// names the target and the system's reason, and no temporary file stays behind.
TEST(WriteFiles, ATargetHeldOpenKeepsTheWholeSet) {
  TempDir dir;
  for (const char* name : {"a.msg", "b.ssl", "c.lst"}) WriteFileBytes(dir / name, std::string("old ") + name);
  for (DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    SCOPED_TRACE(share);
    HANDLE held = ::CreateFileA((dir / "b.ssl").c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::string message = ErrorOf(
        [&] { WriteFiles({{dir / "a.msg", "new a"}, {dir / "new.lst", "new"}, {dir / "b.ssl", "new b"}, {dir / "c.lst", "new c"}}); });
    ::CloseHandle(held);
    EXPECT_EQ(message, "Cannot replace file \"" + dir / "b.ssl" + "\". " + WindowsErrorText(ERROR_SHARING_VIOLATION) +
                           " \"" + dir / "a.msg" + "\" and \"" + dir / "new.lst" +
                           "\", replaced before it, were put back as they were.");
    EXPECT_EQ(ReadFileBytes(dir / "a.msg"), "old a.msg");
    EXPECT_EQ(ReadFileBytes(dir / "b.ssl"), "old b.ssl");
    EXPECT_EQ(ReadFileBytes(dir / "c.lst"), "old c.lst");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.msg", "b.ssl", "c.lst"}));
  }
}

// An input is read so that another run may replace it meanwhile: the reader goes on with the
// file it opened.
TEST(WriteFiles, AFileBeingReadMayBeReplaced) {
  TempDir dir;
  WriteFileBytes(dir / "guard.ddf", "old text");
  std::string read;
  std::string replaced = "no error";
  ReadFilePieces(dir / "guard.ddf", [&](std::string_view piece) {
    read += piece;
    replaced = ErrorOf([&] { WriteFileBytes(dir / "guard.ddf", "new text"); });
  });
  EXPECT_EQ(replaced, "no error");
  EXPECT_EQ(read, "old text");
  EXPECT_EQ(ReadFileBytes(dir / "guard.ddf"), "new text");
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"guard.ddf"});
}

// Names are UTF-8 and reach the system in full through its wide calls, whatever the user's code
// page can show.
TEST(Files, NamesOfAnyLettersAreFiles) {
  TempDir dir;
  for (const std::wstring& wide : {std::wstring(L"\u0141\u00f3d\u017a mod"), std::wstring(L"\u0414\u043e\u043c"),
                                   std::wstring(L"\u03a3\u03c0\u03af\u03c4\u03b9")}) {
    const std::string folder = dir / Utf8(wide);
    SCOPED_TRACE(folder);
    ASSERT_TRUE(::CreateDirectoryW(Wide(folder).c_str(), nullptr));
    EXPECT_TRUE(DirectoryExists(folder));
    const std::string file = folder + "\\guard.msg";
    WriteFiles({{file, "new"}});
    WriteFiles({{file, "newer"}});
    EXPECT_EQ(ReadFileBytes(file), "newer");
    EXPECT_TRUE(FileExists(file));
    // The system sees the very letters.
    const std::wstring seen = Wide(dir.Path()) + L"/" + wide + L"\\guard.msg";
    EXPECT_NE(::GetFileAttributesW(seen.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(Names(dir.Path()).size(), 1u);
    MoveFile(file, folder + "\\moved.msg");
    EXPECT_TRUE(DeleteFile(folder + "\\moved.msg"));
    ASSERT_TRUE(::RemoveDirectoryW(Wide(folder).c_str()));
  }
}

TEST(Files, ANamesBytesReachTheSystemUnchanged) {
  TempDir dir;
  // "\xe4" alone is no UTF-8: such a name, as older files hold them, is read in the user's code
  // page, where it is a letter of the Western ones.
  const std::string name = dir / "k\xe4se.zor";
  WriteFileBytes(name, "x");
  EXPECT_TRUE(FileExists(name));
  EXPECT_EQ(ReadFileBytes(name), "x");
  EXPECT_EQ(Names(dir.Path()).size(), 1u);
  EXPECT_TRUE(FileExists(dir / "k\xc3\xa4se.zor"));  // the same name in UTF-8
  EXPECT_TRUE(DeleteFile(name));
}

}  // namespace
}  // namespace platform
