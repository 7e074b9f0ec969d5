#include "platform/heap.h"

namespace platform {

// Nothing on Windows: its heap grows and keeps memory on its own terms.
void GrowHeapInLargeSteps() {}

}  // namespace platform
