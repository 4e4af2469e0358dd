// The in-process server a deliverable is: its module handle and path, the count that decides
// DllCanUnloadNow, the classes DllGetClassObject hands out, and its self-registration from the
// module's registry scripts and type library.
//
// A deliverable keeps one ServerModule as a static of its own code (the object's address tells
// which module it belongs to), so that its exported entry points are one line each:
//
//     ServerModule g_module({ServerModule::classEntry<Thing>(CLSID_Thing)});
//     STDAPI DllCanUnloadNow() { return g_module.canUnloadNow(); }
//     STDAPI DllRegisterServer() { return g_module.registerServer({{101, {}}}); }
#pragma once

#include "platform/com/ClassFactory.h"
#include "platform/com/ModuleLock.h"
#include "platform/com/RegistrarScript.h"

#include <string>
#include <vector>

namespace sarnet::com {

class ServerModule {
public:
    // Makes the class object of one class and hands out its riid interface.
    using FactoryCreator = HRESULT (*)(ModuleLock& module, REFIID riid, void** ppv);
    struct ClassEntry {
        CLSID clsid;
        FactoryCreator createFactory;
    };
    // One registry script of the module (resource type "REGISTRY") and the replacements it
    // needs besides MODULE.
    struct Script {
        WORD resourceId;
        RegistrarScript::Replacements replacements;
    };

    explicit ServerModule(std::vector<ClassEntry> classes);
    ServerModule(const ServerModule&) = delete;
    ServerModule& operator=(const ServerModule&) = delete;

    template <typename T>
    static ClassEntry classEntry(const CLSID& clsid) {
        return {clsid, &ClassFactory<T>::create};
    }

    // The module that holds this object; null (with the last error set) when none does.
    HMODULE handle() const;
    // The module's full Windows path; empty when it cannot be found.
    std::string path() const;
    // The full Windows path of any loaded module; empty when it cannot be found.
    static std::string pathOf(HMODULE module);
    ModuleLock& lock() { return m_lock; }

    // DllGetClassObject: CLASS_E_CLASSNOTAVAILABLE for a class not in the table.
    HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** ppv);
    // DllCanUnloadNow.
    HRESULT canUnloadNow() const { return m_lock.canUnloadNow(); }

    // Runs one registry script of the module, MODULE standing for the module's path.
    HRESULT registerScript(const Script& script) const;
    HRESULT unregisterScript(const Script& script) const;
    // Registers or removes the module's own type library.
    HRESULT registerTypeLib() const;
    HRESULT unregisterTypeLib() const;

    // DllRegisterServer: the scripts in the order given, then the type library; stops at and
    // returns the first failure.
    HRESULT registerServer(const std::vector<Script>& scripts) const;
    // DllUnregisterServer: the type library, then the scripts in reverse order. Every step is
    // tried, so that one missing piece does not leave the rest behind; the first failure is
    // returned.
    HRESULT unregisterServer(const std::vector<Script>& scripts) const;

private:
    HRESULT runScript(const Script& script, bool registering) const;

    std::vector<ClassEntry> m_classes;
    ModuleLock m_lock;
};

} // namespace sarnet::com
