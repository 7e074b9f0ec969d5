#pragma once
// Work that goes on beside the calling thread: steps of a compile that only read what is finished
// and do not depend on one another, on machines that have cores to spare.
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

// How many processors this process may run on (its affinity: `taskset -c 0,1` gives 2); at least 1.
int UsableProcessors();
// For tests: UsableProcessors gives count instead of the system's figure; 0 gives it back.
void SetUsableProcessorsForTest(int count);

// Runs work on a thread of its own from construction on; Wait() waits for it and raises what it
// raised. A thread is taken only while the process has a processor to spare for it: one beside
// task fewer runs at a time than the process may use processors, so on one processor none does.
// Otherwise, and where no thread can be had, Wait() does the work itself; a thread that would
// share its processor with the main work costs more than it saves. A task whose work runs on a
// thread and that goes without being waited for waits for that work to end first (what it raised
// is then dropped), so that nothing the work reads is gone while it runs; a task left to Wait()
// and never waited for does no work.
class TBesideTask {
 public:
  explicit TBesideTask(std::function<void()> work);
  ~TBesideTask() { Join(); }
  TBesideTask(const TBesideTask&) = delete;
  TBesideTask& operator=(const TBesideTask&) = delete;

  // Whether the work runs on a thread of its own (until Wait).
  bool Beside() const { return ownThread_; }

  void Wait() {
    if (ownThread_)
      Join();
    else if (work_)
      Run();
    work_ = nullptr;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  void Run() {
    try {
      work_();
    } catch (...) {
      error_ = std::current_exception();
    }
  }
  // Waits for the thread and gives its processor back.
  void Join() {
    if (!ownThread_) return;
    if (thread_.joinable()) thread_.join();
    ownThread_ = false;
    Release();
  }
  // A spare processor for this task's thread: false when every spare one is taken.
  static bool Claim();
  static void Release();

  std::function<void()> work_;
  std::exception_ptr error_;
  bool ownThread_ = false;
  std::thread thread_;  // last: started once the rest is in place
};

}  // namespace platform
