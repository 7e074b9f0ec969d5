#include "platform/heap.h"

namespace platform {

// Nothing on Windows: large pages there need a right that users do not have.
void UseLargeHeapPages() {}

}  // namespace platform
