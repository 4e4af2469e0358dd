// The in-process server the COM benchmark loads: one framework class and the usual entry
// points.
#include "Tally.h"

#include "platform/com/ComObject.h"
#include "platform/com/ServerModule.h"

namespace {

class CTally final : public sarnet::com::ComObject<CTally, ITally> {
public:
    using Interfaces = sarnet::com::InterfaceList<ITally, IDispatch, IObjectSafety>;
    static const sarnet::com::ObjectClass& objectClass() {
        // Built once, on the first call, through a function-local static; it ties the class to
        // CLSID_Tally and its type library descriptor.
        static const sarnet::com::ObjectClass c = [] {
            sarnet::com::ObjectClass o;
            o.clsid = CLSID_Tally;
            o.typeLib = &TallyLib_TypeLibDescriptor;
            return o;
        }();
        return c;
    }

    // Adds lValue to this object's running total and returns the new total. Each object starts at
    // zero, so separate objects count apart. A null out pointer returns E_POINTER before anything
    // is added.
    HRESULT STDMETHODCALLTYPE Add(LONG lValue, LONG* plTotal) override {
        if (!plTotal)
            return E_POINTER;
        *plTotal = m_total += lValue;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Total(LONG* plTotal) override {
        if (!plTotal)
            return E_POINTER;
        *plTotal = m_total;
        return S_OK;
    }

private:
    LONG m_total = 0;
};

// A single class entry; the four exported functions below all forward to this module object.
sarnet::com::ServerModule g_server({sarnet::com::ServerModule::classEntry<CTally>(CLSID_Tally)});
// The same script list is passed both when registering and when unregistering.
const std::vector<sarnet::com::ServerModule::Script> kScripts = {{101, {}}};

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
