// Registry: keys and values under HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and
// HKEY_USERS, kept in the prefix's registry database. Results are error codes (LONG), not the
// thread's last error.
#pragma once

#include "platform/base/Errors.h"

using REGSAM = DWORD;

// Predefined keys; the values are sign-extended as on a 64-bit workstation.
#define SARNET_PREDEFINED_HKEY(value)                                                              \
    (reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<LONG>(value))))
// Each value is cast to a 32-bit LONG before it is widened, so on a 64-bit build 0x80000000u
// becomes -2147483648 and then the handle 0xFFFFFFFF80000000, not 0x0000000080000000.
#define HKEY_CLASSES_ROOT SARNET_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER SARNET_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE SARNET_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS SARNET_PREDEFINED_HKEY(0x80000003u)

// Access rights of a key handle.
#define KEY_QUERY_VALUE 0x0001u
// Each key right is a single bit, so a set of rights can be tested with one AND, as
// RegistryKey::allows does.
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
// KEY_WOW64_RES is the union of these two flags (0x0100 | 0x0200), and
// RegistryKey::normalizeAccess clears it from every request.
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_WOW64_RES 0x0300u
// The low bits combine KEY_QUERY_VALUE, KEY_ENUMERATE_SUB_KEYS and KEY_NOTIFY (0x1 | 0x8 | 0x10 =
// 0x19), and KEY_EXECUTE is the same mask.
#define KEY_READ 0x20019u
#define KEY_EXECUTE KEY_READ
// The low bits 0x6 are KEY_SET_VALUE | KEY_CREATE_SUB_KEY. Both masks carry 0x20000, so a handle
// opened only for writing still fails allows(KEY_READ) on the 0x19 part.
#define KEY_WRITE 0x20006u
// The low byte 0x3F covers every key right from 0x01 through 0x20, so a handle with this mask
// passes allows() for any of them.
#define KEY_ALL_ACCESS 0xF003Fu

// Value types.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
// These little-endian names are aliases with the same numbers as REG_DWORD and REG_QWORD.
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u
#define REG_QWORD_LITTLE_ENDIAN 11u

// Key creation.
#define REG_OPTION_RESERVED 0x0000u
// Reserved and non-volatile are both zero, so options of 0 ask for a non-volatile key. Volatile is
// the only option bit defined here.
#define REG_OPTION_NON_VOLATILE 0x0000u
#define REG_OPTION_VOLATILE 0x0001u
// Both disposition codes are nonzero, so a disposition still at zero matches neither of them.
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

SARNET_API LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass,
                                DWORD options, REGSAM desired, const SECURITY_ATTRIBUTES* security,
                                PHKEY result, LPDWORD disposition);
SARNET_API LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
SARNET_API LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
SARNET_API LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
SARNET_API LONG RegCloseKey(HKEY key);
SARNET_API LONG RegFlushKey(HKEY key);
SARNET_API LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);

SARNET_API LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type,
                               const BYTE* data, DWORD dataSize);
SARNET_API LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                                 LPBYTE data, LPDWORD dataSize);
SARNET_API LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
// The default value of a subkey, as a string.
SARNET_API LONG RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD dataSize);
SARNET_API LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG dataSize);

SARNET_API LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength,
                              LPDWORD reserved, LPSTR keyClass, LPDWORD classLength,
                              FILETIME* lastWriteTime);
SARNET_API LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength,
                              LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
SARNET_API LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved,
                                 LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                                 LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                                 LPDWORD securityDescriptorSize, FILETIME* lastWriteTime);
