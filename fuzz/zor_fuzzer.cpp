// libFuzzer target: arbitrary bytes as a ".zor" file through reader, converter and DDF compile.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzzpaths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::RunZorBytes(Data, Size);
  return 0;
}
