#pragma once
// A lock that processes sharing a folder take before they use files of fixed names there. The
// system releases it when the process ends, however it ends, so a killed run leaves no lock.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// How long a run waits, at the most, for all the locks it takes together: a hung run (a compile
// that never ends, an editor that keeps the file) must not make the next one wait for ever, and
// a run that needs several locks must not wait that long for each.
inline constexpr std::chrono::milliseconds kLockWaitLimit = std::chrono::seconds(60);

// Holds the lock file at `path` (created when missing) for the object's lifetime; a process that
// asks for it meanwhile waits until it is released, for what is left of the wait budget
// (kLockWaitLimit since the last RestartLockWaits) at the most. Released, the file is removed
// again. When the lock is held by another process, the wait notice (see SetLockWaitNotice) says
// so at once, before the wait. Once the lock is had, the temporaries that killed writers left in
// its folder are removed (RemoveAbandonedTemporaries).
//
// Within one process the lock is held once: a second object on the same file (by whatever name),
// in the thread that holds it, shares the hold (so a routine that takes the lock may call another
// that takes it too); another thread of the process waits like another process. FileError names
// the path when the lock file cannot be made ("Cannot create file ..."), cannot be written or
// locked, or when the wait ends at its limit; none of these waits. A folder that takes no new
// file at all is told as such, naming the folder.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::string key_;
};

// One lock file that a FileLocks takes. A lock that is not required is left out when its file
// cannot be made (its folder is missing or cannot be written): no other run can write there
// either.
struct LockRequest {
  std::string path;
  bool required = true;
};

// Holds several lock files at once, taken in one fixed order (by their full paths, each file
// once), so that two runs that need some of the same locks never wait for each other in a
// circle.
class FileLocks {
 public:
  explicit FileLocks(const std::vector<LockRequest>& requests);

 private:
  std::vector<std::unique_ptr<FileLock>> locks_;
};

// Told once, at once, for each wait for a lock that another process holds: the text is
// "waiting for <path> held by another run". A program shows it where its user looks; without a
// notice the text goes to the standard error stream. Returns the notice before.
using LockWaitNotice = std::function<void(const std::string& text)>;
LockWaitNotice SetLockWaitNotice(LockWaitNotice notice);

// The budget of the waits, kLockWaitLimit unless changed here (tests shorten it); restarts it.
// Returns the budget before.
std::chrono::milliseconds SetLockWaitLimit(std::chrono::milliseconds limit);
// A new run begins: its waits have the whole budget again.
void RestartLockWaits();

namespace detail {

// One system's part: opens and locks the lock file. While another process holds it, calls
// onWait once and waits until limit has passed; returns what Release needs. FileError when that
// fails, with the texts named above.
intptr_t AcquireLockFile(const std::string& path, std::chrono::milliseconds limit,
                         const std::function<void()>& onWait);
// Removes the lock file and releases the lock.
void ReleaseLockFile(const std::string& path, intptr_t lock);
// The name by which two paths of the same lock file are told the same: the identity of its
// folder as the system knows it (device and file number), whatever spelling, case, short name or
// link reached it, and the file's name (in one case where the system ignores case); the full
// path where the folder is not there.
std::string LockKey(const std::string& path);
// "Cannot lock file ...": the wait has reached its limit.
[[noreturn]] void FailWaitLimit(const std::string& path, std::chrono::milliseconds limit);
// "Cannot create file ...": the lock file's folder takes no new file, for the reason given.
[[noreturn]] void FailFolderTakesNoFile(const std::string& path, const std::string& why);

}  // namespace detail

}  // namespace platform
