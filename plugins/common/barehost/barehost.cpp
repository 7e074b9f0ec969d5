// For tests: a program that loads a plug-in without offering the host interface (it links no
// host), calls its RunPlugin and says on stdout that the call came back.
//   zor_barehost <plug-in> <basepath>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/callconv.h"
#include "platform/library.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: zor_barehost plugin basepath\n");
    return 64;
  }
  platform::LibraryHandle plugin = platform::LoadLibraryFile(argv[1]);
  if (!plugin) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], platform::LastLibraryError().c_str());
    return 65;
  }
  using RunPluginProc = void(ZOR_STDCALL*)(const uint8_t* basepath);
  auto run = platform::FindLibraryFunction<RunPluginProc>(plugin, "RunPlugin");
  if (!run) return 66;
  uint8_t basepath[256] = {};
  const size_t length = std::min<size_t>(std::strlen(argv[2]), 255);
  basepath[0] = static_cast<uint8_t>(length);
  std::memcpy(basepath + 1, argv[2], length);
  run(basepath);
  std::printf("RunPlugin returned\n");
  std::fflush(stdout);
  return 0;
}
