// CoGetClassObject, CoCreateInstance and CoFreeUnusedLibraries.
#include "platform/com/Apartment.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InprocServers.h"
#include "platform/com/PlatformClasses.h"

using sarnet::com::Apartment;
using sarnet::com::InprocServers;
using sarnet::com::PlatformClasses;

// Unlike CoCreateInstance, a null out pointer gives E_INVALIDARG here; otherwise the out pointer
// is cleared first, so every later failure leaves it null.
HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo,
                         REFIID riid, LPVOID* ppv) {
    if (!ppv)
        return E_INVALIDARG;
    *ppv = nullptr;
    if (!Apartment::initialized())
        return CO_E_NOTINITIALIZED;
    // Only the context bits are checked: a context with none of the four CLSCTX_ALL bits is
    // rejected, and pServerInfo is never read.
    if (!(dwClsContext & CLSCTX_ALL))
        return E_INVALIDARG;
    HRESULT hr = PlatformClasses::getClassObject(rclsid, riid, ppv);
    // Classes the platform serves come first; any answer from them except
    // CLASS_E_CLASSNOTAVAILABLE, whether success or another failure, is final.
    if (hr != CLASS_E_CLASSNOTAVAILABLE)
        return hr;
    // Only in-process servers exist here; other contexts find nothing.
    if (!(dwClsContext & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    return InprocServers::getClassObject(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID* ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    sarnet::com::ComPtr<IClassFactory> factory;
    HRESULT hr =
        CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, factory.putVoid());
    if (FAILED(hr))
        return hr;
    // A success that still left the factory null is reported as E_UNEXPECTED instead of being
    // dereferenced.
    if (!factory)
        return E_UNEXPECTED;
    return factory->CreateInstance(pUnkOuter, riid, ppv);
}

void CoFreeUnusedLibraries() {
    InprocServers::freeUnused();
}

// Both arguments are ignored, and unloading happens at once, just as in CoFreeUnusedLibraries.
void CoFreeUnusedLibrariesEx(DWORD, DWORD) {
    InprocServers::freeUnused();
}
