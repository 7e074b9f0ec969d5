// One fuzz target: arbitrary bytes as DDF text through the grammar and the writer (ddf_fuzz), or
// as a ".zor" file through reader, converter and DDF compile (zor_fuzz, ZOR_FUZZ_ZOR defined). It
// runs in a temporary folder of its own, made once at start, and stops at any file that a run
// would write outside it (fuzz_paths.h).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fuzz/fuzz_paths.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "zor_fuzz_XXXXXX").string();
  if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) abort();
  fuzz::PrepareFolder(ZOR_SOURCE_DIR);
  fuzz::WatchFileWrites();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
#ifdef ZOR_FUZZ_ZOR
  fuzz::RunZorInput(bytes);
#else
  fuzz::RunDdfInput(bytes);
#endif
  return 0;
}
