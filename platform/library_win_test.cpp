#include "platform/testlibrary.h"

// The program's own export, as an editor exports its host functions to the plug-ins it loads.
extern "C" __declspec(dllexport) int ZorTestProgramExport() { return 1; }

namespace platform::testing {

const SystemLibraryNames& SystemLibrary() {
  static const SystemLibraryNames names{"kernel32.dll", "GetProcAddress", "ZorTestProgramExport"};
  return names;
}

}  // namespace platform::testing
