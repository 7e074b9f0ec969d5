#pragma once
// Work that goes on beside the calling thread: steps of a compile that only read what is finished
// and do not depend on one another, on machines that have cores to spare.
#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

// Runs work on a thread of its own from construction on; Wait() waits for it and raises what it
// raised. Where no thread can be had, Wait() does the work itself. A task that goes without being
// waited for waits for its work to end first (what it raised is then dropped), so that nothing the
// work reads is gone while it runs.
class TBesideTask {
 public:
  explicit TBesideTask(std::function<void()> work) : work_(std::move(work)) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      // Done by Wait instead.
    }
  }
  ~TBesideTask() {
    if (thread_.joinable()) thread_.join();
  }
  TBesideTask(const TBesideTask&) = delete;
  TBesideTask& operator=(const TBesideTask&) = delete;

  void Wait() {
    if (thread_.joinable())
      thread_.join();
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

  std::function<void()> work_;
  std::exception_ptr error_;
  std::thread thread_;  // last: started once the rest is in place
};

}  // namespace platform
