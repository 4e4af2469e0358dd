// Small interfaces an object offers its container: scripting safety, class information,
// services and persistence identity.
#pragma once

#include "platform/com/Unknown.h"

// Only declared here: GetClassInfo hands out ITypeInfo through a pointer, so this header never
// needs the complete type.
struct ITypeInfo;

// Bits of the supported and enabled masks of IObjectSafety; ObjectClass::safetyOptions defaults to
// 0x3, the first two of them together.
#define INTERFACESAFE_FOR_UNTRUSTED_CALLER 0x00000001u
#define INTERFACESAFE_FOR_UNTRUSTED_DATA 0x00000002u
#define INTERFACE_USES_DISPEX 0x00000004u
#define INTERFACE_USES_SECURITY_MANAGER 0x00000008u

// Each interface below must keep its methods in the declared order with STDMETHODCALLTYPE, because
// callers in other modules reach them by vtable slot, not by name.
struct IObjectSafety : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetInterfaceSafetyOptions(REFIID riid,
                                                                DWORD* pdwSupportedOptions,
                                                                DWORD* pdwEnabledOptions) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInterfaceSafetyOptions(REFIID riid, DWORD dwOptionSetMask,
                                                                DWORD dwEnabledOptions) = 0;
};
// The identifier QueryInterface matches for this interface; other modules compare it exactly, so
// its numbers must stay as given.
SARNET_DEFINE_IID(IObjectSafety, 0xCB5BDC81, 0x93C1, 0x11CF, 0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C,
                  0xD0, 0x64);

struct IProvideClassInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** ppTI) = 0;
};
SARNET_DEFINE_IID(IProvideClassInfo, 0xB196B283, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34,
                  0x1D, 0x07);

// The only dwGuidKind listed for GetGUID; ObjectBase answers it with its class's default source
// interface.
#define GUIDKIND_DEFAULT_SOURCE_DISP_IID 1

struct IProvideClassInfo2 : public IProvideClassInfo {
    virtual HRESULT STDMETHODCALLTYPE GetGUID(DWORD dwGuidKind, GUID* pGUID) = 0;
};
SARNET_DEFINE_IID(IProvideClassInfo2, 0xA6BC3AC0, 0xDBAA, 0x11CE, 0x9D, 0xE3, 0x00, 0xAA, 0x00,
                  0x4B, 0xB8, 0x51);

struct IServiceProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryService(REFGUID guidService, REFIID riid,
                                                   void** ppvObject) = 0;
};
SARNET_DEFINE_IID(IServiceProvider, 0x6D5140C1, 0x7436, 0x11CE, 0x80, 0x34, 0x00, 0xAA, 0x00, 0x60,
                  0x09, 0xFA);

struct IPersist : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) = 0;
};
SARNET_DEFINE_IID(IPersist, 0x0000010C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x46);
