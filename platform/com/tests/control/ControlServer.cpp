// The entry points of the control test server, as a deliverable writes them.
#include "WidgetControl.h"

#include "platform/com/ServerModule.h"

namespace {

sarnet::com::ServerModule
    g_server({sarnet::com::ServerModule::classEntry<CWidgetControl>(CLSID_Widget)});

const std::vector<sarnet::com::ServerModule::Script> kScripts = {{101, {{"OLEMISC", "131473"}}}};

} // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return g_server.getClassObject(clsid, riid, ppv);
}

STDAPI DllCanUnloadNow() {
    return g_server.canUnloadNow();
}

STDAPI DllRegisterServer() {
    return g_server.registerServer(kScripts);
}

STDAPI DllUnregisterServer() {
    return g_server.unregisterServer(kScripts);
}
