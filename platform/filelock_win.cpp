#include "platform/filelock.h"

#include "platform/errors.h"
#include "platform/windows_api.h"
#include "platform/winerror.h"

// The lock is the file opened without sharing and deleted when its handle closes: while one
// process has it open, no other can open it, and the system closes the handle of a process that
// ends, however it ends.
namespace platform::detail {

namespace {

// How long a lock file that is being deleted may refuse access before the refusal counts as one.
constexpr DWORD kPendingDeleteMs = 10000;
constexpr DWORD kRetryMs = 20;

}  // namespace

intptr_t AcquireLockFile(const std::string& path) {
  DWORD deniedFor = 0;
  for (;;) {
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) return reinterpret_cast<intptr_t>(h);
    const DWORD error = ::GetLastError();
    // Held by another process; or just released by it and still being deleted, which refuses
    // access for a moment.
    const bool wait = error == ERROR_SHARING_VIOLATION ||
                      (error == ERROR_ACCESS_DENIED && deniedFor < kPendingDeleteMs);
    if (!wait)
      throw FileError("Cannot create file \"" + path + "\". " + WindowsErrorText(error));
    if (error == ERROR_ACCESS_DENIED) deniedFor += kRetryMs;
    ::Sleep(kRetryMs);
  }
}

void ReleaseLockFile(const std::string&, intptr_t lock) {
  ::CloseHandle(reinterpret_cast<HANDLE>(lock));
}

}  // namespace platform::detail
