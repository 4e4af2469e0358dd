// GUIDs: comparison, text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", creation, and the
// mapping between class identifiers and program identifiers in the registry.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/InterfaceId.h"

#include <string>
#include <string_view>

SARNET_DEFINE_GUID(GUID_NULL, 0x00000000, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 0);
#define CLSID_NULL GUID_NULL
#define IID_NULL GUID_NULL

inline BOOL IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b ? TRUE : FALSE;
}
inline BOOL IsEqualIID(REFIID a, REFIID b) {
    return IsEqualGUID(a, b);
}
inline BOOL IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return IsEqualGUID(a, b);
}
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}

// Writes the braced text form and its terminating zero; returns the characters written
// including the zero (39), or 0 when cchMax is too small.
SARNET_API int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
// The braced text form in memory from CoTaskMemAlloc.
STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
STDAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
// Reads the braced text form; CLSIDFromString also takes a program identifier.
STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
STDAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid);
STDAPI CoCreateGuid(GUID* pguid);
// HKCR\<ProgID>\CLSID, following HKCR\<ProgID>\CurVer when the key itself names no class.
STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
// HKCR\CLSID\{clsid}\ProgID, in memory from CoTaskMemAlloc.
STDAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);

namespace sarnet::com {

// The braced text form as a narrow string, for registry key names.
std::string guidToString(REFGUID guid);
// Parses the braced text form (exactly 38 characters); false when malformed.
bool guidFromString(std::string_view text, GUID& guid);
bool guidFromString(std::u16string_view text, GUID& guid);

} // namespace sarnet::com
