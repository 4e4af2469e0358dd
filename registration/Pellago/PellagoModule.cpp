// Pellago.dll: the request relay control's module entry points and self-registration.
#include "relay/CVODuridControl.h"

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

} // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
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
