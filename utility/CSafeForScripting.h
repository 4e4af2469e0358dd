// The utility objects are safe for scripting and for initialisation on every interface, and
// accept whatever a container asks for.
#pragma once

#include "platform/com/ObjectInterfaces.h"

class CSafeForScripting : public IObjectSafety {
public:
    HRESULT STDMETHODCALLTYPE GetInterfaceSafetyOptions(REFIID riid, DWORD* pdwSupportedOptions,
                                                        DWORD* pdwEnabledOptions) override;
    HRESULT STDMETHODCALLTYPE SetInterfaceSafetyOptions(REFIID riid, DWORD dwOptionSetMask,
                                                        DWORD dwEnabledOptions) override;
};
