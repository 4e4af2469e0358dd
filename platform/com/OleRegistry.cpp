/*
 * Looks a class up under CLSID\{clsid} in the classes root and returns REGDB_E_CLASSNOTREG when
 * that key is missing, otherwise S_OK with the decimal MiscStatus number or 0.
 */
#include "platform/com/OleRegistry.h"

#include "platform/com/ClassesRoot.h"
#include "platform/com/ComErrors.h"
#include "platform/com/Guid.h"

#include <cstdlib>

namespace {

// A registry number in decimal, as the registration scripts write it.
DWORD parseStatus(const std::string& text) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    // Text with no leading number leaves end at the start and gives 0; trailing text is dropped,
    // so "12x" gives 12.
    return end != text.c_str() ? static_cast<DWORD>(value) : 0;
}

} // namespace

HRESULT OleRegGetMiscStatus(REFCLSID clsid, DWORD dwAspect, DWORD* pdwStatus) {
    if (!pdwStatus)
        return E_INVALIDARG;
    *pdwStatus = 0;
    const std::string classKey = "CLSID\\" + sarnet::com::guidToString(clsid);
    if (!sarnet::com::ClassesRoot::keyExists(classKey))
        return REGDB_E_CLASSNOTREG;
    const std::string statusKey = classKey + "\\MiscStatus";
    auto value =
        sarnet::com::ClassesRoot::readString(statusKey + "\\" + std::to_string(dwAspect), nullptr);
    if (!value)
        value = sarnet::com::ClassesRoot::readString(statusKey, nullptr);
    if (value)
        *pdwStatus = parseStatus(*value);
    return S_OK;
}
