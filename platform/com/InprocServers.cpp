#include "platform/com/InprocServers.h"

namespace sarnet::com {

HRESULT InprocServers::lookup(REFCLSID, InprocServerRegistration&) {
    return REGDB_E_CLASSNOTREG;
}

bool InprocServers::suits(ThreadingModel model, ApartmentKind caller) {
    switch (model) {
    case ThreadingModel::Both:
    case ThreadingModel::Neutral:
        return true;
    case ThreadingModel::Free:
        return caller == ApartmentKind::MultiThreaded;
    default:
        return caller == ApartmentKind::SingleThreaded;
    }
}

HRESULT InprocServers::getClassObject(REFCLSID clsid, REFIID, void**) {
    InprocServerRegistration registration;
    return lookup(clsid, registration);
}

HRESULT InprocServers::classObjectEntry(const std::string&, LPFNGETCLASSOBJECT& entry) {
    entry = nullptr;
    return CO_E_DLLNOTFOUND;
}

void InprocServers::freeUnused() {}

size_t InprocServers::loadedCount() {
    return 0;
}

void InprocServers::setCrossApartmentActivator(CrossApartmentActivator) {}

} // namespace sarnet::com
