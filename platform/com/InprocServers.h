// In-process servers registered under HKCR\CLSID\{clsid}\InprocServer32: each module is loaded
// once per process and asked for class objects through its DllGetClassObject.
#pragma once

#include "platform/com/Apartment.h"
#include "platform/com/Unknown.h"

#include <functional>
#include <string>

namespace sarnet::com {

// The registered ThreadingModel value; a missing value is Single (the main apartment only).
enum class ThreadingModel { Single, Apartment, Free, Both, Neutral };

struct InprocServerRegistration {
    std::string path; // the module, as registered (a Windows path)
    ThreadingModel threadingModel = ThreadingModel::Single;
};

// Creates the class object in an apartment that suits the registration and hands the caller a
// pointer it may use from its own apartment (a proxy).
using CrossApartmentActivator = std::function<HRESULT(const InprocServerRegistration& server,
                                                      REFCLSID clsid, REFIID riid, void** ppv)>;

class InprocServers {
public:
    // REGDB_E_CLASSNOTREG when the class or its InprocServer32 key is missing or empty.
    static HRESULT lookup(REFCLSID clsid, InprocServerRegistration& registration);
    // Whether an object of that registration may live in the caller's apartment.
    static bool suits(ThreadingModel model, ApartmentKind caller);

    // Loads the module (once) and calls its DllGetClassObject. When the registration does not
    // suit the caller's apartment and an activator is installed, the activator serves the call;
    // without one the object is created in the caller's apartment.
    static HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** ppv);
    // The module's DllGetClassObject, loading the module if needed; null with the HRESULT.
    static HRESULT classObjectEntry(const std::string& path, LPFNGETCLASSOBJECT& entry);

    // Frees every loaded module whose DllCanUnloadNow answers S_OK.
    static void freeUnused();
    // Modules loaded now.
    static size_t loadedCount();

    static void setCrossApartmentActivator(CrossApartmentActivator activator);
};

} // namespace sarnet::com
