#pragma once
// A lock that processes sharing a folder take before they use files of fixed names there. The
// system releases it when the process ends, however it ends, so a killed run leaves no lock.
#include <cstdint>
#include <string>

namespace platform {

// Holds the lock file at `path` (created when missing) for the object's lifetime; a process that
// asks for it meanwhile waits until it is released. Released, the file is removed again.
//
// Within one process the lock is held once: a second object on the same path, in the thread that
// holds it, shares the hold (so a routine that takes the lock may call another that takes it
// too); another thread of the process waits like another process. FileError names the path when
// the lock file cannot be made ("Cannot create file ...") or locked.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::string path_;
};

namespace detail {

// One system's part: opens and locks the lock file, waiting while another process holds it, and
// returns what Release needs; FileError when that fails.
intptr_t AcquireLockFile(const std::string& path);
// Removes the lock file and releases the lock.
void ReleaseLockFile(const std::string& path, intptr_t lock);

}  // namespace detail

}  // namespace platform
