#include "platform/heap.h"

#include <cstdint>
#include <cstdlib>  // also tells which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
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

void UseLargeHeapPages() {
#if defined(__GLIBC__)
  constexpr size_t kStep = size_t{64} << 20;     // the heap grows by at least this much
  constexpr size_t kLargePage = size_t{2} << 20;  // the system's large page
  // Blocks up to the largest threshold the allocator takes come from the heap rather than from
  // mappings of their own, so that they get the heap's large pages; the top of the heap is not
  // given back and fetched again during the run.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TOP_PAD, static_cast<int>(kStep));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kStep));
  // A block larger than what is left at the top grows the heap by a whole step now; that step is
  // marked for large pages (the system merges the mark into later growth only where it can, so
  // later steps may keep small pages: a run that needs more than one step is still right).
  void* block = std::malloc(size_t{1} << 20);
  if (block == nullptr) {
    UseSmallSteps();
    return;
  }
  std::set_new_handler(AfterFailedAllocation);
  const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + kLargePage - 1) & ~uintptr_t{kLargePage - 1};
  const uintptr_t end = reinterpret_cast<uintptr_t>(::sbrk(0));
  if (end != static_cast<uintptr_t>(-1) && end > from)
    ::madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);
  std::free(block);
#endif
}

}  // namespace platform
