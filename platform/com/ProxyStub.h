// The proxy/stub code a module carries for its interfaces, registered under
// HKCR\Interface\{iid}\ProxyStubClsid32 and found there when an interface pointer of that kind is
// handed to another thread. A module lists its proxies (the forwarding proxies idlgen writes
// with PROXIES) and calls the four entry points from its own:
//
//     const ProxyInterfaceInfo kProxies[] = {{&IID_IFoo, "IFoo", 16,
//         &sarnet::com::createForwardingProxy<IFooProxy, IFoo>}};
//     const ProxyFileInfo kProxyFile = {kProxies, 1};
//     const ProxyFileInfo* kProxyFiles[] = {&kProxyFile, nullptr};
//     CStdPSFactoryBuffer g_proxyBuffer;
//
// DllRegisterServer: NdrDllRegisterProxy(module, kProxyFiles, &IID_IFoo);
// DllGetClassObject: NdrDllGetClassObject(clsid, riid, ppv, kProxyFiles, &IID_IFoo,
//                    &g_proxyBuffer) first, the module's classes when it answers
//                    CLASS_E_CLASSNOTAVAILABLE;
// DllCanUnloadNow: S_OK only when NdrDllCanUnloadNow(&g_proxyBuffer) and the module agree.
#pragma once

#include "platform/com/ForwardingProxy.h"

#include <atomic>
#include <new>

// The class object a proxy/stub class hands out: makes a proxy for an interface pointer whose
// calls run on the owner's thread.
struct IInterfaceProxyFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateProxy(REFIID riid, IUnknown* target,
                                                  DWORD ownerThreadId, void** ppv) = 0;
};
SARNET_DEFINE_IID(IInterfaceProxyFactory, 0x5A3E0C21, 0x7B4D, 0x4F1E, 0x9C, 0x62, 0x2D, 0x8B, 0x1F,
                  0x0A, 0x7E, 0x31);

// Makes a proxy of one interface around `target` (a pointer of that interface); its calls go
// through `executor`.
using ProxyCreator = HRESULT (*)(IUnknown* target, const sarnet::com::CallExecutor& executor,
                                 void** ppv);

struct ProxyInterfaceInfo {
    const IID* iid;
    const char* name; // HKCR\Interface\{iid}'s default value
    ULONG numMethods; // with IUnknown's (and IDispatch's) methods
    ProxyCreator createProxy;
};

// The proxies of one interface file of the module.
struct ProxyFileInfo {
    const ProxyInterfaceInfo* interfaces;
    ULONG count;
};

// The module's count of proxy/stub class objects and proxies alive.
struct CStdPSFactoryBuffer {
    std::atomic<LONG> refCount{0};
};

// Writes HKCR\Interface\{iid} (name, NumMethods, ProxyStubClsid32) for every interface of the
// null-terminated list, and the proxy/stub class HKCR\CLSID\{clsid} ("PSFactoryBuffer",
// InprocServer32 = the module's path, ThreadingModel "Both"). A null `pclsid` takes the first
// interface's IID as the class.
STDAPI NdrDllRegisterProxy(HMODULE hDll, const ProxyFileInfo** pProxyFileList, const CLSID* pclsid);
// Removes those keys again.
STDAPI NdrDllUnregisterProxy(HMODULE hDll, const ProxyFileInfo** pProxyFileList,
                             const CLSID* pclsid);
// The proxy/stub class object when `rclsid` is the module's proxy/stub class, else
// CLASS_E_CLASSNOTAVAILABLE.
STDAPI NdrDllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv,
                            const ProxyFileInfo** pProxyFileList, const CLSID* pclsid,
                            CStdPSFactoryBuffer* pPSFactoryBuffer);
// S_OK when no proxy/stub class object and no proxy of the module is alive, else S_FALSE.
STDAPI NdrDllCanUnloadNow(CStdPSFactoryBuffer* pPSFactoryBuffer);

namespace sarnet::com {

// A ProxyCreator for an idlgen forwarding proxy class `Proxy` of `Interface`.
template <typename Proxy, typename Interface>
HRESULT createForwardingProxy(IUnknown* target, const CallExecutor& executor, void** ppv) {
    auto* proxy = new (std::nothrow) Proxy(static_cast<Interface*>(target), executor);
    if (!proxy)
        return E_OUTOFMEMORY;
    *ppv = static_cast<Interface*>(proxy);
    return S_OK;
}

} // namespace sarnet::com
