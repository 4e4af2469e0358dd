// The entry points of the control test server, as a deliverable writes them: its class, its
// registry script and type library, and the proxy/stub of its interface.
#include "WidgetControl.h"

#include "platform/com/ProxyStub.h"
#include "platform/com/ServerModule.h"

namespace {

sarnet::com::ServerModule
    g_server({sarnet::com::ServerModule::classEntry<CWidgetControl>(CLSID_Widget)});

const std::vector<sarnet::com::ServerModule::Script> kScripts = {{101, {{"OLEMISC", "131473"}}}};

// IWidget's proxy/stub, with the interface's IID as the class of its factory.
const ProxyInterfaceInfo kProxies[] = {
    {&IID_IWidget, "IWidget", 20, &sarnet::com::createForwardingProxy<IWidgetProxy, IWidget>}};
const ProxyFileInfo kProxyFile = {kProxies, 1};
const ProxyFileInfo* kProxyFiles[] = {&kProxyFile, nullptr};
CStdPSFactoryBuffer g_proxyBuffer;

} // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    const HRESULT hr =
        NdrDllGetClassObject(clsid, riid, ppv, kProxyFiles, &IID_IWidget, &g_proxyBuffer);
    if (hr != CLASS_E_CLASSNOTAVAILABLE)
        return hr;
    return g_server.getClassObject(clsid, riid, ppv);
}

STDAPI DllCanUnloadNow() {
    if (NdrDllCanUnloadNow(&g_proxyBuffer) != S_OK)
        return S_FALSE;
    return g_server.canUnloadNow();
}

STDAPI DllRegisterServer() {
    HRESULT hr = g_server.registerServer(kScripts);
    if (SUCCEEDED(hr))
        hr = NdrDllRegisterProxy(g_server.handle(), kProxyFiles, &IID_IWidget);
    return hr;
}

STDAPI DllUnregisterServer() {
    const HRESULT proxy = NdrDllUnregisterProxy(g_server.handle(), kProxyFiles, &IID_IWidget);
    const HRESULT hr = g_server.unregisterServer(kScripts);
    return FAILED(hr) ? hr : proxy;
}
