// The Windows parts of running the program as a process: CreateProcess with its standard handles
// on files, and the real registry value "installpath" of the current user, which every program
// shares: a lock of the machine keeps the test programs from setting it at the same time.
#include <mutex>

#include "compiler/zormake_process.h"
#include "compiler/zormake_run.h"
#include "platform/testregistry_win.h"
#include "platform/strings.h"
#include "platform/windows_api.h"
#include "platform/winerror.h"

namespace compiler {
namespace process_test {

TResult RunProcess(const std::vector<std::string>& commandLine, const std::string&, const TStart& start,
                   const std::string& outFile, const std::string& errFile) {
  TResult result;
  if (start.inChild) {
    ADD_FAILURE() << "a step in the started process exists on POSIX only";
    return result;
  }
  std::string command;
  for (const std::string& a : commandLine) command += (command.empty() ? "" : " ") + platform::QuotedArgument(a);
  // Runs started at once from several threads: a program inherits only its own standard handles.
  static std::mutex starting;
  std::unique_lock<std::mutex> startLock(starting);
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
  const BOOL started = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        start.folder.c_str(), &startup, &process);
  ::CloseHandle(in);
  ::CloseHandle(out);
  ::CloseHandle(err);
  startLock.unlock();
  if (!started) {
    ADD_FAILURE() << "cannot start " << command << ": " << platform::WindowsErrorText();
    return result;
  }
  if (::WaitForSingleObject(process.hProcess, 120000) == WAIT_TIMEOUT) {
    ::TerminateProcess(process.hProcess, 255);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ADD_FAILURE() << "zormake did not end";
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);
  result.code = static_cast<int>(code);
  // The console's line ends are the C library's text mode; the texts compare with "\n".
  result.out = platform::ReplaceAll(ReadFileBytes(outFile), "\r\n", "\n");
  result.err = platform::ReplaceAll(ReadFileBytes(errFile), "\r\n", "\n");
  return result;
}

TRegistry::TRegistry(const std::string& root) : root_(root) {
  auto lock = std::make_shared<platform::testing::RegistryTestLock>();
  if (!lock->Held()) {
    ADD_FAILURE() << "no lock of the registry value: " << platform::WindowsErrorText();
    return;
  }
  lock_ = lock;
  Clear();
}

TRegistry::~TRegistry() {
  if (lock_) Clear();
}

void TRegistry::SetInstallPath(const std::string& installPath) {
  HKEY key;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kRegistryKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(::RegSetValueExA(key, "installpath", 0, REG_SZ, reinterpret_cast<const BYTE*>(installPath.c_str()),
                             static_cast<DWORD>(installPath.size() + 1)),
            ERROR_SUCCESS);
  ::RegCloseKey(key);
}

void TRegistry::Clear() { ::RegDeleteKeyA(HKEY_CURRENT_USER, kRegistryKeyPath); }

std::string NoSuchFileReason() { return platform::WindowsErrorText(ERROR_FILE_NOT_FOUND); }
// The writer's temporary file beside the target is named by GetTempFileName, which answers a
// folder that is missing or a file with "The directory name is invalid".
std::string NoSuchFolderReason() { return platform::WindowsErrorText(ERROR_DIRECTORY); }
std::string NotAFolderReason() { return platform::WindowsErrorText(ERROR_DIRECTORY); }
std::string NoSuchPathReason() { return platform::WindowsErrorText(ERROR_PATH_NOT_FOUND); }
std::string NullDevice() { return "NUL"; }

void MakeWritable(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    ::SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

}  // namespace process_test
}  // namespace compiler
