#include "platform/task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace platform {
namespace {

// Wait gives what the work raised, once; a task that goes unwaited waits for its work all the
// same, so that what the work reads outlives it.
TEST(BesideTask, WaitRaisesWhatTheWorkRaisedAndAnUnwaitedTaskStillEnds) {
  int runs = 0;
  {
    TBesideTask task([&runs] {
      ++runs;
      throw std::runtime_error("texts refused");
    });
    try {
      task.Wait();
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "texts refused");
    }
    task.Wait();  // the error was told
  }
  EXPECT_EQ(runs, 1);

  auto done = std::make_unique<std::atomic<bool>>(false);
  {
    TBesideTask task([&done] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      done->store(true);
      throw std::runtime_error("dropped");
    });
  }
  EXPECT_TRUE(done->load());
}

}  // namespace
}  // namespace platform
