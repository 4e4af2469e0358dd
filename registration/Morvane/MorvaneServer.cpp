// Morvane.dll's entry points: the class objects of ShowHelp and StringCache, and registration
// from scripts 110 and 111 and the type library.
#include "Morvane.h"
#include "platform/com/ServerModule.h"
#include "utility/CShowHelp.h"
#include "utility/CStringCache.h"

namespace {

sarnet::com::ServerModule g_module({
    sarnet::com::ServerModule::classEntry<CShowHelp>(CLSID_ShowHelp),
    sarnet::com::ServerModule::classEntry<CStringCache>(CLSID_StringCache),
});

const std::vector<sarnet::com::ServerModule::Script> kScripts = {
    {110, {}},
    {111, {}},
};

} // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return g_module.getClassObject(clsid, riid, ppv);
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
