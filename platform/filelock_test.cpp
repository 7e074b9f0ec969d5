#include "platform/filelock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/testprocess.h"

// The lock of a folder's fixed-name files, the same on every system: another process or thread
// waits for it, the holder's own nested use does not, and a run that ends without releasing it
// leaves no lock behind. The other process is the test program zor_testprog (see testtools/).
namespace platform {
namespace {

using LockTest = platform::testing::ProcessTest;

// Waits until the file holds text; false when it does not within a minute.
bool AwaitText(const std::string& path, const std::string& text) {
  for (int i = 0; i < 6000; ++i) {
    if (FileExists(path)) {
      try {
        if (ReadFileBytes(path) == text) return true;
      } catch (const FileError&) {
        // being written
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Starts the test program holding the lock file for ms milliseconds and waits until it holds it.
void HoldInAnotherProcess(const std::string& program, const std::string& lockFile, const std::string& state,
                          int ms) {
  ProcessOptions background;
  background.wait = false;
  ASSERT_EQ(RunProcess(program, {"lock", lockFile, state, std::to_string(ms)}, background), 0);
  ASSERT_TRUE(AwaitText(state, "held"));
}

TEST_F(LockTest, TheHolderMayTakeItAgainAndTheFileGoesWithTheLastHold) {
  const std::string lockFile = In("work.lock");
  {
    FileLock outer(lockFile);
    EXPECT_TRUE(FileExists(lockFile));
    {
      FileLock inner(lockFile);  // would never return if it waited for the outer hold
      EXPECT_TRUE(FileExists(lockFile));
    }
    EXPECT_TRUE(FileExists(lockFile));  // the outer hold still has it
  }
  EXPECT_FALSE(FileExists(lockFile));
  FileLock again(lockFile);
  EXPECT_TRUE(FileExists(lockFile));
}

TEST_F(LockTest, AnotherThreadWaitsForTheRelease) {
  const std::string lockFile = In("work.lock");
  std::atomic<bool> released{false}, taken{false}, sawRelease{false};
  std::thread other;
  {
    FileLock lock(lockFile);
    other = std::thread([&] {
      FileLock mine(lockFile);
      sawRelease = released.load();
      taken = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(taken.load());
    released = true;
  }
  other.join();
  EXPECT_TRUE(taken.load());
  EXPECT_TRUE(sawRelease.load());
  EXPECT_FALSE(FileExists(lockFile));
}

TEST_F(LockTest, AnotherProcessWaitsForTheRelease) {
  const std::string lockFile = In("work.lock");
  const std::string state = In("state.txt");
  HoldInAnotherProcess(Program(), lockFile, state, 300);
  {
    FileLock lock(lockFile);
    // The program writes "done" before it lets the lock go.
    EXPECT_EQ(ReadFileBytes(state), "done");
  }
  EXPECT_FALSE(FileExists(lockFile));
}

TEST_F(LockTest, ARunThatEndsWithoutReleasingLeavesNoLock) {
  const std::string lockFile = In("work.lock");
  const std::string state = In("state.txt");
  EXPECT_EQ(RunProcess(Program(), {"die", lockFile, state}), 9);
  EXPECT_EQ(ReadFileBytes(state), "held");
  FileLock lock(lockFile);  // would wait for ever for a lock left behind
  EXPECT_TRUE(FileExists(lockFile));
}

// Sets the limit of a lock's wait and records its notices while the object lives.
class TShortWaits {
 public:
  explicit TShortWaits(std::chrono::milliseconds limit)
      : limit_(SetLockWaitLimit(limit)),
        notice_(SetLockWaitNotice([this](const std::string& text) {
          notices.push_back(text);
          noticedAt.push_back(std::chrono::steady_clock::now());
        })) {}
  ~TShortWaits() {
    SetLockWaitLimit(limit_);
    SetLockWaitNotice(std::move(notice_));
  }
  std::vector<std::string> notices;
  std::vector<std::chrono::steady_clock::time_point> noticedAt;

 private:
  std::chrono::milliseconds limit_;
  LockWaitNotice notice_;
};

TEST_F(LockTest, TheWaitIsToldAtOnceAndEndsAtItsLimit) {
  EXPECT_EQ(kLockWaitLimit, std::chrono::seconds(60));
  const std::string lockFile = In("work.lock");
  const std::string state = In("state.txt");
  HoldInAnotherProcess(Program(), lockFile, state, 4000);
  {
    TShortWaits waits(std::chrono::milliseconds(500));
    const auto start = std::chrono::steady_clock::now();
    try {
      FileLock lock(lockFile);
      ADD_FAILURE() << "locked while another process holds it";
    } catch (const FileError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot lock file \"" + lockFile +
                                           "\": another run holds it, and this run has waited 500 milliseconds "
                                           "for its locks in all, so it gives up.");
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(500));
    EXPECT_LT(waited, std::chrono::milliseconds(3500));
    ASSERT_EQ(waits.notices, std::vector<std::string>{"waiting for " + lockFile + " held by another run"});
    // Told before the wait, not at its end.
    EXPECT_LT(waits.noticedAt[0] - start, std::chrono::milliseconds(400));
    EXPECT_EQ(ReadFileBytes(state), "held");
  }
  ASSERT_TRUE(AwaitText(state, "done"));
  FileLock lock(lockFile);  // the failed wait holds nothing
}

// The budget is the run's, not each lock's: a run that waited for one lock has the rest for the
// next, and each wait names its lock.
TEST_F(LockTest, TheWaitsForSeveralLocksShareOneBudget) {
  const std::string first = In("first.lock"), second = In("second.lock");
  // The first is held for a moment only, and taken last, so that it is still held when the run
  // asks for it.
  HoldInAnotherProcess(Program(), second, In("second.txt"), 10000);
  HoldInAnotherProcess(Program(), first, In("first.txt"), 1000);
  TShortWaits waits(std::chrono::milliseconds(2500));
  const auto start = std::chrono::steady_clock::now();
  std::string message = "locked";
  try {
    FileLocks locks({{first}, {second}});
  } catch (const FileError& e) {
    message = e.what();
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(message, "Cannot lock file \"" + second +
                         "\": another run holds it, and this run has waited 2500 milliseconds for its locks in "
                         "all, so it gives up.");
  EXPECT_GE(waited, std::chrono::milliseconds(2400));
  EXPECT_LT(waited, std::chrono::milliseconds(3300));  // each lock its own budget: the first's wait + 2500
  EXPECT_EQ(waits.notices, (std::vector<std::string>{"waiting for " + first + " held by another run",
                                                     "waiting for " + second + " held by another run"}));
  // A new run has the whole budget again.
  RestartLockWaits();
  ASSERT_TRUE(AwaitText(In("second.txt"), "done"));
  FileLock lock(second);
}

TEST_F(LockTest, TwoNamesOfOneFileShareTheHold) {
  // Were they two locks, the second would wait for the first until its limit.
  TShortWaits waits(std::chrono::milliseconds(200));
  ASSERT_TRUE(std::filesystem::create_directory(In("sub")));
  FileLock lock(In("work.lock"));
  FileLock same(In("sub") + kPathDelimiter + ".." + kPathDelimiter + "work.lock");
  FileLocks all({{In("work.lock")}, {JoinPath(In("sub"), "..") + kPathDelimiter + "work.lock"}});
  EXPECT_TRUE(waits.notices.empty());
}

TEST_F(LockTest, ALockThatIsNotRequiredIsLeftOutWhereItsFileCannotBeMade) {
  const std::string missing = In("no such folder") + kPathDelimiter + "work.lock";
  {
    FileLocks locks({{In("work.lock"), true}, {missing, false}});
    EXPECT_TRUE(FileExists(In("work.lock")));
  }
  EXPECT_FALSE(FileExists(In("work.lock")));
  EXPECT_THROW(FileLocks({{In("work.lock"), false}, {missing, true}}), FileError);
  EXPECT_FALSE(FileExists(In("work.lock")));  // what was taken before the failure is released
}

TEST_F(LockTest, ALockFileThatCannotBeMadeIsAFileError) {
  const std::string lockFile = In("no such folder") + kPathDelimiter + "work.lock";
  try {
    FileLock lock(lockFile);
    ADD_FAILURE() << "locked";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create file \"" + lockFile + "\". ", 0), 0u) << e.what();
  }
  // A failed lock holds nothing: the next one is taken at once.
  FileLock lock(In("work.lock"));
}

}  // namespace
}  // namespace platform
