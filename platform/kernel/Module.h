// Loading modules and finding their exports, handles and file names.
#pragma once

#include "platform/base/Types.h"

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

using FARPROC = void (*)();

SARNET_API HMODULE LoadLibraryA(LPCSTR fileName);
// The flags are accepted; every module is loaded as an executable module.
SARNET_API HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE reserved, DWORD flags);
SARNET_API BOOL FreeLibrary(HMODULE module);
SARNET_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
SARNET_API HMODULE GetModuleHandleA(LPCSTR moduleName);
SARNET_API BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module);
SARNET_API DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
SARNET_API BOOL DisableThreadLibraryCalls(HMODULE module);
