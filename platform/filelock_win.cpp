#include "platform/filelock.h"

#include "platform/errors.h"
#include "platform/fileid.h"
#include "platform/files.h"
#include "platform/windows_api.h"
#include "platform/winerror.h"
#include "platform/wintext.h"

// The lock is the file opened without sharing and deleted when its handle closes: while one
// process has it open, no other can open it, and the system closes the handle of a process that
// ends, however it ends.
namespace platform::detail {

namespace {

// How long a lock file that is being deleted may refuse access before the refusal counts as one.
constexpr ULONGLONG kPendingDeleteMs = 10000;
constexpr DWORD kRetryMs = 20;

// Whether the file is there to be opened at all (not on its way out after its holder's
// release): then an access it refuses is refused for good.
bool OpensWithoutAccess(const std::wstring& path) {
  HANDLE h = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

// Whether a new file can be made in the lock file's folder: a refusal there is the folder's,
// not that of a lock file on its way out. Tried with a file of its own, gone when it is closed.
bool FolderTakesFiles(const std::string& lockPath) {
  static unsigned count = 0;
  const std::string probe =
      ExtractFilePath(lockPath) + TemporaryName(ExtractFileName(lockPath), OwnProcess(), 1000000 + count++);
  HANDLE h = ::CreateFileW(Wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::CloseHandle(h);
    return true;
  }
  return ::GetLastError() != ERROR_ACCESS_DENIED;
}

}  // namespace

intptr_t AcquireLockFile(const std::string& path, std::chrono::milliseconds limit,
                         const std::function<void()>& onWait) {
  const std::wstring wide = Wide(path);
  const ULONGLONG start = ::GetTickCount64();
  ULONGLONG deniedSince = 0;  // 0: not refused now
  bool waiting = false;
  for (;;) {
    // A read-only lock file is no lock to wait for (and the system would refuse it only to users
    // without the right to change it).
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      throw FileError("Cannot write file \"" + path + "\". It is read-only.");
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) return reinterpret_cast<intptr_t>(h);
    const DWORD error = ::GetLastError();
    const ULONGLONG now = ::GetTickCount64();
    if (error == ERROR_ACCESS_DENIED) {
      // Nor is one that is there but not the user's to write, nor a folder that takes no file.
      if (OpensWithoutAccess(wide))
        throw FileError("Cannot write file \"" + path + "\". " + WindowsErrorText(error));
      if (!FolderTakesFiles(path)) FailFolderTakesNoFile(path, WindowsErrorText(error));
      if (deniedSince == 0) deniedSince = now;
    } else {
      deniedSince = 0;
    }
    // Held by another process; or just released by it and still being deleted, which refuses
    // access for a moment.
    const bool held = error == ERROR_SHARING_VIOLATION;
    const bool wait = held || (error == ERROR_ACCESS_DENIED && now - deniedSince < kPendingDeleteMs);
    if (!wait)
      throw FileError("Cannot create file \"" + path + "\". " + WindowsErrorText(error));
    if (held && !waiting) {
      if (onWait) onWait();
      waiting = true;
    }
    if (now - start >= static_cast<ULONGLONG>(limit.count())) FailWaitLimit(path, limit);
    ::Sleep(kRetryMs);
  }
}

void ReleaseLockFile(const std::string&, intptr_t lock) {
  ::CloseHandle(reinterpret_cast<HANDLE>(lock));
}

std::string LockKey(const std::string& path) {
  // The folder as the system knows it: its volume and file number, reached through whatever
  // spelling, case, short name, junction or link the path has.
  const std::string folder = ExtractFilePath(path);
  std::wstring name = Wide(ExtractFileName(path));
  if (!name.empty()) ::CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
  if (const std::string identity = FileIdentity(folder.empty() ? "." : folder); !identity.empty())
    return identity + "\\" + Utf8(name);
  // No such folder: the lock cannot be had anyway; its full name in one case tells it.
  std::wstring full(32768, L'\0');
  const DWORD length = ::GetFullPathNameW(Wide(path).c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  full.resize(length > 0 && length < 32768 ? length : 0);
  if (full.empty()) full = Wide(path);
  ::CharLowerBuffW(full.data(), static_cast<DWORD>(full.size()));
  return Utf8(full);
}

}  // namespace platform::detail
