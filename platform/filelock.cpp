#include "platform/filelock.h"

#include <map>
#include <mutex>

#include "platform/files.h"

// The per-process hold of the lock files, the same on every system: the system's lock is taken
// once, by the first holder, and released with the last.
namespace platform {

namespace {

struct Held {
  int count = 0;
  intptr_t lock = 0;
};

// One mutex for every lock file: a thread holds the mutex for as long as it holds a lock, so that
// another thread of the process waits as another process does.
std::recursive_mutex& HoldMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::map<std::string, Held>& HeldLocks() {
  static std::map<std::string, Held> held;
  return held;
}

}  // namespace

FileLock::FileLock(const std::string& path) : path_(path) {
  HoldMutex().lock();
  Held& held = HeldLocks()[path_];
  if (held.count == 0) {
    try {
      NoteFileWrite(path_);
      held.lock = detail::AcquireLockFile(path_);
    } catch (...) {
      HeldLocks().erase(path_);
      HoldMutex().unlock();
      throw;
    }
  }
  ++held.count;
}

FileLock::~FileLock() {
  auto it = HeldLocks().find(path_);
  if (it != HeldLocks().end() && --it->second.count == 0) {
    detail::ReleaseLockFile(path_, it->second.lock);
    HeldLocks().erase(it);
  }
  HoldMutex().unlock();
}

}  // namespace platform
