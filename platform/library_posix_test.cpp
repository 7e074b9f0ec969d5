#include "platform/testlibrary.h"

namespace platform::testing {

// A program's own functions are exported only when it is linked to do so; the C library it
// starts with offers its functions to the program all the same.
const SystemLibraryNames& SystemLibrary() {
  static const SystemLibraryNames names{"libc.so.6", "strlen", "strlen"};
  return names;
}

}  // namespace platform::testing
