// Local and global memory blocks. Both kinds are plain fixed blocks here: a handle is the
// block's address, and locking a movable block gives that same address.
#pragma once

#include "platform/base/Types.h"

using HLOCAL = HANDLE;

#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

SARNET_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// NULL on success; the handle itself (and ERROR_INVALID_HANDLE) when it is not a block.
SARNET_API HLOCAL LocalFree(HLOCAL memory);
SARNET_API SIZE_T LocalSize(HLOCAL memory);

SARNET_API HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
SARNET_API HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);
SARNET_API HGLOBAL GlobalFree(HGLOBAL memory);
SARNET_API LPVOID GlobalLock(HGLOBAL memory);
SARNET_API BOOL GlobalUnlock(HGLOBAL memory);
SARNET_API SIZE_T GlobalSize(HGLOBAL memory);
