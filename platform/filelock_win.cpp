#include "platform/filelock.h"

#include <algorithm>
#include <cctype>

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

// Whether the file is there to be opened at all (not on its way out after its holder's
// release): then an access it refuses is refused for good.
bool OpensWithoutAccess(const std::string& path) {
  HANDLE h = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

}  // namespace

intptr_t AcquireLockFile(const std::string& path, std::chrono::milliseconds limit,
                         const std::function<void()>& onWait) {
  // Counted as a difference of ticks, which holds across the counter's wrap.
  const DWORD start = ::GetTickCount();
  DWORD deniedFor = 0;
  bool waiting = false;
  for (;;) {
    // A read-only lock file is no lock to wait for (and the system would refuse it only to users
    // without the right to change it).
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      throw FileError("Cannot write file \"" + path + "\". It is read-only.");
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) return reinterpret_cast<intptr_t>(h);
    const DWORD error = ::GetLastError();
    // Nor is one that is there but not the user's to write.
    if (error == ERROR_ACCESS_DENIED && OpensWithoutAccess(path))
      throw FileError("Cannot write file \"" + path + "\". " + WindowsErrorText(error));
    // Held by another process; or just released by it and still being deleted, which refuses
    // access for a moment.
    const bool held = error == ERROR_SHARING_VIOLATION;
    const bool wait = held || (error == ERROR_ACCESS_DENIED && deniedFor < kPendingDeleteMs);
    if (!wait)
      throw FileError("Cannot create file \"" + path + "\". " + WindowsErrorText(error));
    if (held && !waiting) {
      if (onWait) onWait();
      waiting = true;
    }
    if (::GetTickCount() - start >= static_cast<DWORD>(limit.count())) FailWaitLimit(path, limit);
    if (error == ERROR_ACCESS_DENIED) deniedFor += kRetryMs;
    ::Sleep(kRetryMs);
  }
}

void ReleaseLockFile(const std::string&, intptr_t lock) {
  ::CloseHandle(reinterpret_cast<HANDLE>(lock));
}

std::string LockKey(const std::string& path) {
  char full[MAX_PATH * 4];
  const DWORD length = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  std::string key = length > 0 && length < sizeof full ? std::string(full, length) : path;
  // The system finds a name in any case.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return key;
}

}  // namespace platform::detail
