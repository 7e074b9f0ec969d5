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

// What the waits since the budget's start have taken of it.
std::chrono::milliseconds& WaitsSpent() {
  static std::chrono::milliseconds spent{0};
  return spent;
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
  RestartLockWaits();
  return limit;
}

void RestartLockWaits() {
  std::lock_guard<std::recursive_mutex> hold(HoldMutex());
  WaitsSpent() = std::chrono::milliseconds(0);
}

FileLock::FileLock(const std::string& path) : key_(detail::LockKey(path)) {
  HoldMutex().lock();
  Held& held = HeldLocks()[key_];
  if (held.count == 0) {
    // Only the time spent waiting counts against the budget.
    const auto start = std::chrono::steady_clock::now();
    bool waited = false;
    const auto spend = [&] {
      if (waited)
        WaitsSpent() += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    };
    try {
      NoteFileWrite(path);
      held.path = path;
      const std::chrono::milliseconds left = std::max(WaitLimit() - WaitsSpent(), std::chrono::milliseconds(0));
      held.lock = detail::AcquireLockFile(path, left, [&path, &waited] {
        waited = true;
        NoteWait(path);
      });
    } catch (...) {
      spend();
      HeldLocks().erase(key_);
      HoldMutex().unlock();
      throw;
    }
    spend();
    // No run of ours writes in the folder now: what a killed one left there may go.
    try {
      RemoveAbandonedTemporaries(ExtractFilePath(path));
    } catch (...) {
      // left for a later run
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

void FailWaitLimit(const std::string& path, std::chrono::milliseconds) {
  const std::chrono::milliseconds budget = WaitLimit();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(budget).count();
  const std::string waited =
      seconds > 0 && budget.count() % 1000 == 0 ? std::to_string(seconds) + " seconds" : std::to_string(budget.count()) + " milliseconds";
  throw FileError("Cannot lock file \"" + path + "\": another run holds it, and this run has waited " + waited +
                  " for its locks in all, so it gives up.");
}

void FailFolderTakesNoFile(const std::string& path, const std::string& why) {
  const std::string folder = ExtractFilePath(path);
  throw FileError("Cannot create file \"" + path + "\": the folder \"" + (folder.empty() ? "." : folder) +
                  "\" takes no new file. " + why);
}

}  // namespace detail

}  // namespace platform
