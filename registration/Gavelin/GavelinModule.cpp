// The entry points of Gavelin.dll: the GavelinView class, its registry script and the type
// library.
#include "listview/CGavelinView.h"
#include "platform/com/ServerModule.h"

namespace {

sarnet::com::ServerModule
    g_module({sarnet::com::ServerModule::classEntry<CGavelinView>(CLSID_GavelinView)});

const std::vector<sarnet::com::ServerModule::Script> kScripts = {{101, {}}};

} // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return g_module.getClassObject(rclsid, riid, ppv);
}

STDAPI DllCanUnloadNow() {
    return g_module.canUnloadNow();
}

STDAPI DllRegisterServer() {
    return g_module.registerServer(kScripts);
}

STDAPI DllUnregisterServer() {
    return g_module.unregisterServer(kScripts);
}
