#include "platform/filelock.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <mutex>

#include "platform/errors.h"
#include "platform/files.h"

// The per-process hold of the lock files, the same on every system: the system's lock is taken
// once, by the first holder, and released with the last.
namespace platform {

namespace {

struct Held {
  int count = 0;
  intptr_t lock = 0;
  std::string path;  // as the first holder named it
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

// The settings of the waits, changed while no lock is taken (at a program's start, by a test).
LockWaitNotice& Notice() {
  static LockWaitNotice notice;
  return notice;
}

std::chrono::milliseconds& WaitLimit() {
  static std::chrono::milliseconds limit = kLockWaitLimit;
  return limit;
}

void NoteWait(const std::string& path) {
  const std::string text = "waiting for " + path + " held by another run";
  if (Notice())
    Notice()(text);
  else
    std::cerr << text << std::endl;
}

}  // namespace

LockWaitNotice SetLockWaitNotice(LockWaitNotice notice) {
  std::swap(Notice(), notice);
  return notice;
}

std::chrono::milliseconds SetLockWaitLimit(std::chrono::milliseconds limit) {
  std::swap(WaitLimit(), limit);
  return limit;
}

FileLock::FileLock(const std::string& path) : key_(detail::LockKey(path)) {
  HoldMutex().lock();
  Held& held = HeldLocks()[key_];
  if (held.count == 0) {
    try {
      NoteFileWrite(path);
      held.path = path;
      held.lock = detail::AcquireLockFile(path, WaitLimit(), [&path] { NoteWait(path); });
    } catch (...) {
      HeldLocks().erase(key_);
      HoldMutex().unlock();
      throw;
    }
  }
  ++held.count;
}

FileLock::~FileLock() {
  auto it = HeldLocks().find(key_);
  if (it != HeldLocks().end() && --it->second.count == 0) {
    detail::ReleaseLockFile(it->second.path, it->second.lock);
    HeldLocks().erase(it);
  }
  HoldMutex().unlock();
}

FileLocks::FileLocks(const std::vector<LockRequest>& requests) {
  // By full path, each file once; a file that one request requires is required.
  std::map<std::string, LockRequest> byKey;
  for (const LockRequest& request : requests) {
    auto [it, added] = byKey.emplace(detail::LockKey(request.path), request);
    if (!added) it->second.required = it->second.required || request.required;
  }
  for (const auto& [key, request] : byKey) {
    try {
      locks_.push_back(std::make_unique<FileLock>(request.path));
    } catch (const FileError&) {
      // A lock file that exists is one that another run may hold: it must be had.
      if (request.required || FileExists(request.path)) throw;
    }
  }
}

namespace detail {

void FailWaitLimit(const std::string& path, std::chrono::milliseconds limit) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  throw FileError("Cannot lock file \"" + path + "\": another run has held it for more than " +
                  (seconds > 0 ? std::to_string(seconds) + " seconds"
                               : std::to_string(limit.count()) + " milliseconds") +
                  ", so this run gives up.");
}

}  // namespace detail

}  // namespace platform
