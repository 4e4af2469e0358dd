// A small COM server for the registration tool's tests: its entry points run the registry
// script embedded as REGISTRY 101, and DllInstall records its command line.
#include "platform/com/Registrar.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Resource.h"
#include "platform/nls/Ansi.h"
#include "platform/registry/Registry.h"

#include <string>

namespace {

HMODULE ownModule() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ownModule), &self);
    return self;
}

HRESULT runScript(bool registering) {
    sarnet::com::Registrar registrar;
    const HMODULE self = ownModule();
    return registering ? registrar.resourceRegister(self, MAKEINTRESOURCEA(101), "REGISTRY")
                       : registrar.resourceUnregister(self, MAKEINTRESOURCEA(101), "REGISTRY");
}

} // namespace

STDAPI DllRegisterServer() {
    return runScript(true);
}

STDAPI DllUnregisterServer() {
    return runScript(false);
}

// Installing stores the command line as HKCU\RegTest\Installed; uninstalling removes it.
// The command line "fail" makes the call fail.
STDAPI DllInstall(BOOL install, LPCWSTR commandLine) {
    const std::string text = sarnet::Ansi::fromUtf16(commandLine != nullptr ? commandLine : u"");
    if (text == "fail") {
        return E_FAIL;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "RegTest", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return E_FAIL;
    }
    const LONG result = install ? RegSetValueExA(key, "Installed", 0, REG_SZ,
                                                 reinterpret_cast<const BYTE*>(text.c_str()),
                                                 static_cast<DWORD>(text.size() + 1))
                                : RegDeleteValueA(key, "Installed");
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(result);
}
