// The task allocator: memory handed across COM interfaces (strings from StringFromCLSID,
// names from GetDisplayName, ...) comes from here and goes back here.
#pragma once

#include "platform/com/ComTypes.h"

SARNET_API LPVOID CoTaskMemAlloc(SIZE_T cb);
SARNET_API LPVOID CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
SARNET_API void CoTaskMemFree(LPVOID pv);
