#include "platform/heap.h"

#include <cstdint>
#include <cstdlib>  // also tells which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

#include <new>

namespace platform {

#if defined(__GLIBC__)
namespace {

// The allocator's own settings, for a heap that grows by what it needs: where a large step
// cannot be had (a limit of the address space or of the data segment), asking for one would fail
// allocations that the memory left could serve.
void UseSmallSteps() {
  constexpr int kDefault = 128 << 10;
  ::mallopt(M_TOP_PAD, kDefault);
  ::mallopt(M_MMAP_THRESHOLD, kDefault);
  ::mallopt(M_TRIM_THRESHOLD, kDefault);
}

// The first allocation that fails takes the large steps back and is tried once more; one that
// fails then fails (std::bad_alloc).
void AfterFailedAllocation() {
  UseSmallSteps();
  std::set_new_handler(nullptr);
}

}  // namespace
#endif

void GrowHeapInLargeSteps() {
#if defined(__GLIBC__)
  constexpr size_t kStep = size_t{64} << 20;  // the heap grows by at least this much
  // Blocks up to the largest threshold the allocator takes come from the heap rather than from
  // mappings of their own; the top of the heap is not given back and fetched again during the
  // run.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TOP_PAD, static_cast<int>(kStep));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kStep));
  // A block larger than what is left at the top grows the heap by a whole step now: where that
  // cannot be had, the heap grows by what it needs from the start.
  //
  // The step keeps the system's small pages. Large pages, asked for on it, made a large compile
  // slower on the virtual machines modders and build servers use: such a machine gives memory
  // that a program freed back to its host in large pieces, so a fresh large page is mostly one the
  // host has to find and clear again, where small pages come from what the last programs freed.
  void* block = std::malloc(size_t{1} << 20);
  if (block == nullptr) {
    UseSmallSteps();
    return;
  }
  std::set_new_handler(AfterFailedAllocation);
  std::free(block);
#endif
}

}  // namespace platform
