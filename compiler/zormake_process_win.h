#pragma once
// Windows only: running the built program as a process, as a user runs it. Its install folder,
// working folder and output files lie in a temporary folder; its configuration is the real
// registry value "installpath" of the current user, which this fixture sets and removes. Since
// every test program shares that registry, the tests of this kind hold a lock of the machine
// while they run, so that no two of them set the value at the same time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/strings.h"
#include "platform/testsupport.h"
#include "platform/windows_api.h"
#include "platform/winerror.h"

namespace compiler::process_test_win {

namespace fs = std::filesystem;

inline const std::string kBanner = "ZOR Dialogue tool Commandline Compiler\n" + std::string(57, '-') + "\n";
inline const char* const kKey = "Software\\ZOR Dialogue Tool";

struct TResult {
  std::string out, err;
  int code = -1;
};

class ZormakeWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lock_ = ::CreateMutexA(nullptr, FALSE, "Local\\zormake-registry-tests");
    ASSERT_NE(lock_, nullptr);
    ::WaitForSingleObject(lock_, INFINITE);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    std::string pattern = (fs::temp_directory_path() / "zormake_test_XXXXXX").string();
    ASSERT_NE(platform::testing::MakeTempFolder(pattern.data()), nullptr);
    root_ = fs::canonical(pattern).string();
    for (const char* dir : {"install\\plugins", "install\\ssltemplates", "work", "out"})
      fs::create_directories(root_ + "\\" + dir);
  }
  void TearDown() override {
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    std::error_code ec;
    fs::permissions(Work(), fs::perms::all, ec);
    for (const auto& entry : fs::recursive_directory_iterator(root_, ec))
      ::SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(root_, ec);
    ::ReleaseMutex(lock_);
    ::CloseHandle(lock_);
  }


 public:
  std::string Install() const { return root_ + "\\install"; }
  std::string Work(const std::string& name = "") const { return root_ + "\\work\\" + name; }

  void WriteRegistry(const std::string& installPath) {
    HKEY key;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(key, "installpath", 0, REG_SZ, reinterpret_cast<const BYTE*>(installPath.c_str()),
                     static_cast<DWORD>(installPath.size() + 1));
    ::RegCloseKey(key);
  }
  void CopyFixture(const std::string& name, const std::string& as = "") {
    fs::copy_file(std::string(ZOR_SOURCE_DIR) + "/compiler/testdata/" + name, Work(as.empty() ? name : as));
  }

  TResult Run(const std::vector<std::string>& arguments) {
    std::string command = platform::QuotedArgument(ZORMAKE_PROGRAM);
    for (const std::string& a : arguments) command += " " + platform::QuotedArgument(a);
    const std::string outFile = root_ + "\\out\\stdout", errFile = root_ + "\\out\\stderr";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = ::CreateFileA(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = ::CreateFileA(errFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE in = ::CreateFileA("NUL", GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const std::string work = Work();
    const BOOL started = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          work.c_str(), &startup, &process);
    ::CloseHandle(in);
    ::CloseHandle(out);
    ::CloseHandle(err);
    TResult result;
    if (!started) {
      ADD_FAILURE() << "cannot start " << command;
      return result;
    }
    // A run that has not ended after two minutes hangs: it is ended and the test fails.
    if (::WaitForSingleObject(process.hProcess, 120000) == WAIT_TIMEOUT) {
      ::TerminateProcess(process.hProcess, 255);
      ADD_FAILURE() << "zormake did not end";
    }
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    result.code = static_cast<int>(code);
    // The console's line ends are the C library's text mode; the texts compare with "\n".
    result.out = platform::ReplaceAll(platform::ReadFileBytes(outFile), "\r\n", "\n");
    result.err = platform::ReplaceAll(platform::ReadFileBytes(errFile), "\r\n", "\n");
    return result;
  }

  std::string root_;
  HANDLE lock_ = nullptr;
};

}  // namespace compiler::process_test_win
