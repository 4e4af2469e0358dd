// The process environment as the platform offers it: names regardless of case, values in the
// ANSI code page.
#pragma once

#include "platform/base/Errors.h"

// The length of the value without terminator when it fits, else the size needed with it;
// 0 and ERROR_ENVVAR_NOT_FOUND when the variable is not set.
SARNET_API DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// A null value removes the variable.
SARNET_API BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
