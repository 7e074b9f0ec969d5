#include "platform/filelock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/testprocess.h"
#include "platform/windows_api.h"
#include "platform/wintext.h"

// A folder is known by what it is, not by how a path spells it: another case of its letters
// (outside ASCII too) and its short 8.3 name reach the same lock, which a run then holds once
// instead of waiting for itself.
namespace platform {
namespace {

using LockNamesTest = platform::testing::ProcessTest;

TEST_F(LockNamesTest, EverySpellingOfAFolderIsOneLock) {
  const std::string folder = In("\xc3\x84rger mit einem langen Namen");  // "Ärger mit ..."
  ASSERT_TRUE(::CreateDirectoryW(Wide(folder).c_str(), nullptr));
  std::wstring shortName(32768, L'\0');
  const DWORD n = ::GetShortPathNameW(Wide(folder).c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
  ASSERT_GT(n, 0u);
  shortName.resize(n);
  std::vector<std::string> spellings = {In("\xc3\xa4rger mit einem langen Namen"),  // "ärger ..."
                                        In("\xc3\x84RGER MIT EINEM LANGEN NAMEN"), Utf8(shortName)};
  const std::chrono::milliseconds before = SetLockWaitLimit(std::chrono::milliseconds(300));
  std::vector<std::string> notices;
  LockWaitNotice notice = SetLockWaitNotice([&notices](const std::string& text) { notices.push_back(text); });
  {
    FileLock lock(folder + "\\temp_files.lock");
    for (const std::string& other : spellings) {
      SCOPED_TRACE(other);
      FileLock same(other + "\\TEMP_FILES.LOCK");  // would wait for the first and give up
      FileLocks all({{folder + "\\temp_files.lock"}, {other + "\\temp_files.lock"}});
    }
  }
  SetLockWaitNotice(std::move(notice));
  SetLockWaitLimit(before);
  EXPECT_TRUE(notices.empty());
  EXPECT_FALSE(FileExists(folder + "\\temp_files.lock"));
  ::RemoveDirectoryW(Wide(folder).c_str());
}

}  // namespace
}  // namespace platform
