// Compiled by check32.sh (-m32) and in the 32-bit Windows build: the shared dialogue records must
// have their binding 32-bit layout, which the header's own assertions check on such a build.
#include "zor/PluginAbi.h"
#include "zor/SharedDLGData.h"

static_assert(sizeof(void*) == 4, "this check must be compiled for a 32-bit target (-m32)");
