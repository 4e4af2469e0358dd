// A server module as a deliverable writes one: a class table, entry points of one line each,
// and registration from two registry scripts and the module's type library.
#include "Widget.h"

#include "platform/com/ServerModule.h"

#include <atomic>

namespace {

sarnet::com::ModuleLock& moduleLock();

// A plain object that keeps the module loaded while it lives.
class Counter final : public IUnknown {
public:
    Counter() { moduleLock().lock(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid != IID_IUnknown) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

private:
    ~Counter() { moduleLock().unlock(); }

    std::atomic<ULONG> m_refs{1};
};

sarnet::com::ServerModule g_server({sarnet::com::ServerModule::classEntry<Counter>(CLSID_Widget)});

sarnet::com::ModuleLock& moduleLock() {
    return g_server.lock();
}

const std::vector<sarnet::com::ServerModule::Script> kScripts = {
    {102, {{"APPID", "{6A0F5C10-3E2B-4C55-9F21-0B7D2E1A9C10}"}}},
    {101, {{"OLEMISC", "131473"}}},
};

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

// For the tests: registers one script by resource id, and tells the module's own path.
STDAPI TestRegisterScript(WORD id) {
    return g_server.registerScript({id, {}});
}

SARNET_API DWORD TestModulePath(LPSTR buffer, DWORD size) {
    const std::string path = g_server.path();
    if (path.size() >= size)
        return 0;
    path.copy(buffer, path.size());
    buffer[path.size()] = '\0';
    return static_cast<DWORD>(path.size());
}
