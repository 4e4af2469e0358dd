// Program identifiers: the registry's names for classes.
#include "platform/com/ClassesRoot.h"
#include "platform/com/Guid.h"
#include "platform/com/TaskMemory.h"
#include "platform/nls/Ansi.h"

#include <cstring>

using sarnet::com::ClassesRoot;

namespace {

// Key names in the registry stop at backslashes; a program identifier holding one (or nothing)
// names no key of its own.
bool validProgId(const std::string& progId) {
    return !progId.empty() && progId.find('\\') == std::string::npos;
}

bool classOfKey(const std::string& progId, CLSID& clsid) {
    auto text = ClassesRoot::readString(progId + "\\CLSID", nullptr);
    return text && sarnet::com::guidFromString(*text, clsid);
}

} // namespace

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
    if (!lpszProgID || !lpclsid)
        return E_INVALIDARG;
    *lpclsid = GUID_NULL;
    std::string progId = sarnet::Ansi::fromUtf16(lpszProgID);
    if (!validProgId(progId))
        return CO_E_CLASSSTRING;
    if (classOfKey(progId, *lpclsid))
        return S_OK;
    // A version-independent identifier may only name its current version.
    auto current = ClassesRoot::readString(progId + "\\CurVer", nullptr);
    if (current && validProgId(*current) && *current != progId && classOfKey(*current, *lpclsid))
        return S_OK;
    *lpclsid = GUID_NULL;
    return CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
    if (!lplpszProgID)
        return E_INVALIDARG;
    *lplpszProgID = nullptr;
    std::string classKey = "CLSID\\" + sarnet::com::guidToString(clsid);
    auto progId = ClassesRoot::readString(classKey + "\\ProgID", nullptr);
    if (!progId || progId->empty())
        return REGDB_E_CLASSNOTREG;
    std::u16string wide = sarnet::Ansi::toUtf16(*progId);
    auto* text = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!text)
        return E_OUTOFMEMORY;
    std::memcpy(text, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
    *lplpszProgID = text;
    return S_OK;
}
