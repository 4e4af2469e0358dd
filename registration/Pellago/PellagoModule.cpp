// Pellago.dll: the request relay control's module entry points, its self-registration and the
// proxy/stub of its interface.
#include "relay/CVODuridControl.h"

#include "platform/com/ProxyStub.h"
#include "platform/com/ServerModule.h"

namespace {

using sarnet::com::ServerModule;

ServerModule g_module({ServerModule::classEntry<CVODuridControl>(CLSID_VODuridControl)});

constexpr char kAppId[] = "{5357255F-CD33-45CF-8C8A-246F60F65A78}";

// The application identifier's script first, then the class's.
const std::vector<ServerModule::Script> kScripts = {
    {101, {{"APPID", kAppId}}},
    {104, {{"APPID", kAppId}, {"OLEMISC", "132497"}}},
};

// IVODuridControl's proxy/stub: 16 methods with IUnknown's and IDispatch's; the interface's
// identifier is also the class of its factory.
const ProxyInterfaceInfo kProxies[] = {
    {&IID_IVODuridControl, "IVODuridControl", 16,
     &sarnet::com::createForwardingProxy<IVODuridControlProxy, IVODuridControl>}};
const ProxyFileInfo kProxyFile = {kProxies, 1};
const ProxyFileInfo* kProxyFiles[] = {&kProxyFile, nullptr};
CStdPSFactoryBuffer g_proxyBuffer;

} // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    const HRESULT hr =
        NdrDllGetClassObject(rclsid, riid, ppv, kProxyFiles, &IID_IVODuridControl, &g_proxyBuffer);
    if (hr != CLASS_E_CLASSNOTAVAILABLE) {
        return hr;
    }
    return g_module.getClassObject(rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow() {
    if (NdrDllCanUnloadNow(&g_proxyBuffer) != S_OK) {
        return S_FALSE;
    }
    return g_module.canUnloadNow();
}

// The proxy/stub comes last: its interface entry replaces the one the type library wrote.
STDAPI DllRegisterServer() {
    HRESULT hr = g_module.registerServer(kScripts);
    if (SUCCEEDED(hr)) {
        hr = NdrDllRegisterProxy(g_module.handle(), kProxyFiles, &IID_IVODuridControl);
    }
    return hr;
}

STDAPI DllUnregisterServer() {
    const HRESULT proxy =
        NdrDllUnregisterProxy(g_module.handle(), kProxyFiles, &IID_IVODuridControl);
    const HRESULT hr = g_module.unregisterServer(kScripts);
    return FAILED(hr) ? hr : proxy;
}
