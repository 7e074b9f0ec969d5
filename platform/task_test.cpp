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
// The processor count that UsableProcessors gives for the length of a test.
class Processors {
 public:
  explicit Processors(int count) { SetUsableProcessorsForTest(count); }
  ~Processors() { SetUsableProcessorsForTest(0); }
};

TEST(BesideTask, WaitRaisesWhatTheWorkRaisedAndAnUnwaitedTaskStillEnds) {
  Processors eight(8);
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

// One beside task fewer runs at a time than there are processors; the others are done by Wait, on
// the caller's thread, and one never waited for does nothing.
TEST(BesideTask, TakesAThreadOnlyForASpareProcessor) {
  struct Case {
    int processors;
    bool firstBeside, secondBeside;
  };
  for (const Case c : {Case{1, false, false}, Case{2, true, false}, Case{3, true, true}}) {
    Processors count(c.processors);
    std::atomic<bool> release{false};
    std::thread::id firstOn, secondOn;
    TBesideTask first([&] {
      firstOn = std::this_thread::get_id();
      while (!release.load()) std::this_thread::yield();
    });
    TBesideTask second([&] { secondOn = std::this_thread::get_id(); });
    EXPECT_EQ(first.Beside(), c.firstBeside) << c.processors;
    EXPECT_EQ(second.Beside(), c.secondBeside) << c.processors;
    release = true;
    first.Wait();
    second.Wait();
    EXPECT_EQ(firstOn == std::this_thread::get_id(), !c.firstBeside) << c.processors;
    EXPECT_EQ(secondOn == std::this_thread::get_id(), !c.secondBeside) << c.processors;
    // A thread given back is there for the next task.
    TBesideTask third([] {});
    EXPECT_EQ(third.Beside(), c.processors > 1) << c.processors;
  }
  Processors one(1);
  bool ran = false;
  { TBesideTask unwaited([&ran] { ran = true; }); }
  EXPECT_FALSE(ran);
}

TEST(BesideTask, UsableProcessorsIsAtLeastOne) { EXPECT_GE(UsableProcessors(), 1); }

}  // namespace
}  // namespace platform
