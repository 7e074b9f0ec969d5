/*
 * Counts the beside tasks holding threads in one process-wide atomic, and lets a task start a
 * thread only while fewer run than the processors less one.
 */
#include "platform/task.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<int> besideRunning{0};  // beside tasks that hold a thread
std::atomic<int> processorsForTest{0};

}  // namespace

void SetUsableProcessorsForTest(int count) { processorsForTest = count; }

bool TBesideTask::Claim() {
  const int forTest = processorsForTest.load();
  const int spare = (forTest > 0 ? forTest : UsableProcessors()) - 1;
  int running = besideRunning.load();
  // With 3 processors spare is 2; a failed compare-exchange reloads running, so racing claims
  // never push the count past spare.
  while (running < spare) {
    if (besideRunning.compare_exchange_weak(running, running + 1)) return true;
  }
  return false;
}

void TBesideTask::Release() { --besideRunning; }

TBesideTask::TBesideTask(std::function<void()> work) : work_(std::move(work)) {
  if (!Claim()) return;  // done by Wait instead
  ownThread_ = true;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // Done by Wait instead.
    ownThread_ = false;
    Release();
  }
}

}  // namespace platform
