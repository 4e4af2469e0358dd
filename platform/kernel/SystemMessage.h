// Message texts of system error codes (FormatMessage).
#pragma once

#include "platform/base/Types.h"

#include <cstdarg>

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu

// The system's text for an error code (Win32 codes, and HRESULTs of them) or a message given
// as a string, with %1..%99 inserts (strings) and the %0 %n %% %. %! %t %r %b escapes.
// Codes the system has no text for (WinINet's among them) fail with ERROR_MR_MID_NOT_FOUND.
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is an LPSTR* that receives a LocalAlloc block.
SARNET_API DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId,
                                LPSTR buffer, DWORD size, va_list* arguments);
