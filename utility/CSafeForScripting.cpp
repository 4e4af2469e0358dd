/*
 * Reports the untrusted-caller and untrusted-data options as both supported and enabled for any
 * interface id, and accepts any change request without recording it.
 */
#include "utility/CSafeForScripting.h"

namespace {

constexpr DWORD kSafeOptions =
    INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;

} // namespace

HRESULT CSafeForScripting::GetInterfaceSafetyOptions(REFIID, DWORD* pdwSupportedOptions,
                                                     DWORD* pdwEnabledOptions) {
    // Null out-pointers give E_POINTER.
    if (!pdwSupportedOptions || !pdwEnabledOptions)
        return E_POINTER;
    *pdwSupportedOptions = kSafeOptions;
    *pdwEnabledOptions = kSafeOptions;
    return S_OK;
}

HRESULT CSafeForScripting::SetInterfaceSafetyOptions(REFIID, DWORD, DWORD) {
    return S_OK;
}
