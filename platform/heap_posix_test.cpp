#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {
namespace {

// The flags ("VmFlags") of the mapping that holds address, and its name; empty when none does.
struct TMapping {
  std::string Name, Flags;
};
TMapping MappingOf(const void* address) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  TMapping found;
  while (std::getline(smaps, line)) {
    uintptr_t from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) == 2 && line.find(' ') != std::string::npos &&
        line.find(':') > line.find(' ')) {
      inside = at >= from && at < to;
      if (inside) {
        std::istringstream fields(line);
        std::string part;
        for (int i = 0; i < 6 && fields >> part; ++i) found.Name = i == 5 ? part : "";
      }
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      found.Flags = line.substr(8) + " ";
      return found;
    }
  }
  return {};
}

// A large block comes from the heap, which keeps the system's small pages.
TEST(HeapTest, LargeBlocksComeFromTheHeapInSmallPages) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the C library's own allocator is not the one in use";
#endif
  GrowHeapInLargeSteps();
  // A block of a few megabytes, which would otherwise be a mapping of its own.
  void* block = std::malloc(size_t{4} << 20);
  ASSERT_NE(block, nullptr);
  const TMapping mapping = MappingOf(static_cast<char*>(block) + (size_t{2} << 20));
  std::free(block);
  EXPECT_EQ(mapping.Name, "[heap]");
  EXPECT_EQ(mapping.Flags.find(" hg "), std::string::npos) << mapping.Flags;
}

}  // namespace
}  // namespace platform
