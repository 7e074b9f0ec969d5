#pragma once
// What the host and its plug-ins agree on at the library boundary: the calling convention of every
// exported function and entry point, and how such a function is exported by name.
#include "platform/callconv.h"
