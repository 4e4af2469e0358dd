// C runtime calls that take Windows paths: shared opening of streams and access tests.
#pragma once

#include "platform/base/Types.h"

#include <cstdio>

#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40

// `mode` as fopen's ("r", "w", "a", optional "+", "t" text (the default) or "b" binary);
// `shareFlag` one of the _SH_ values. NULL with errno set on failure.
SARNET_API FILE* _fsopen(const char* fileName, const char* mode, int shareFlag);
// `mode` 0 (exists), 2 (writable), 4 (readable) or 6 (both); 0 or -1 with errno.
SARNET_API int _access(const char* path, int mode);
