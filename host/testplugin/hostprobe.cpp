// A program that links the host library and calls nothing of it, set up as zormake is: it loads
// the test plug-in named on its command line and has it bind the host interface by name. It shows
// that the link recipe keeps and exports every host function. Exit code 0 when all are found.
#include <cstdio>

#include "platform/library.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  platform::LibraryHandle plugin = platform::LoadLibraryFile(argv[1]);
  if (!plugin) {
    std::fprintf(stderr, "%s\n", platform::LastLibraryError().c_str());
    return 2;
  }
  auto bind = platform::FindLibraryFunction<int (*)()>(plugin, "TestPluginBindHost");
  const int found = bind ? bind() : -1;
  std::printf("host functions found by name: %d\n", found);
  return found == 17 ? 0 : 1;
}
