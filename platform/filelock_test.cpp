#include "platform/filelock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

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
  ProcessOptions background;
  background.wait = false;
  ASSERT_EQ(RunProcess(Program(), {"lock", lockFile, state, "300"}, background), 0);
  ASSERT_TRUE(AwaitText(state, "held"));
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
