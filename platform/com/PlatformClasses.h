// Classes the platform serves itself, without the registry: CoGetClassObject and
// CoCreateInstance look here before HKCR\CLSID.
#pragma once

#include "platform/com/Unknown.h"

#include <functional>

namespace sarnet::com {

// Creates the class object and hands out its riid interface.
using ClassObjectCreator = std::function<HRESULT(REFIID riid, void** ppv)>;

class PlatformClasses {
public:
    // Adds or replaces the class.
    static void add(REFCLSID clsid, ClassObjectCreator creator);
    static void remove(REFCLSID clsid);
    static bool contains(REFCLSID clsid);
    // CLASS_E_CLASSNOTAVAILABLE when the platform does not serve clsid.
    static HRESULT getClassObject(REFCLSID clsid, REFIID riid, void** ppv);
};

inline void registerPlatformClass(REFCLSID clsid, ClassObjectCreator creator) {
    PlatformClasses::add(clsid, std::move(creator));
}

} // namespace sarnet::com
