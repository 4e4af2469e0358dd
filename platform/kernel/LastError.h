// The calling thread's last error and identity.
#pragma once

#include "platform/base/Errors.h"

SARNET_API DWORD GetLastError();
SARNET_API void SetLastError(DWORD error);
SARNET_API DWORD GetCurrentThreadId();
SARNET_API DWORD GetCurrentProcessId();
