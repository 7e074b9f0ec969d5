// libFuzzer target: arbitrary bytes as a DDF text through grammar, reporter, writer and listing.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzzpaths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::RunDdfBytes(Data, Size);
  return 0;
}
