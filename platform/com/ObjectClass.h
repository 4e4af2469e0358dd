// What the object framework needs to know about one class besides its C++ type: its identity,
// its type library, the outgoing interfaces it offers connection points for, the interfaces it
// reports error information on, and its container-facing defaults. A class keeps one constant
// ObjectClass and returns it from `static const ObjectClass& objectClass()`.
#pragma once

#include "platform/com/Guid.h"
#include "platform/com/TypeDescriptors.h"
#include "platform/com/Unknown.h"

#include <vector>

namespace sarnet::com {

// How IObjectSafety answers.
enum class SafetyPolicy {
    // Supported and enabled are `safetyOptions` for any interface; setting always succeeds and
    // changes nothing.
    AlwaysSafe,
    // Supported is `safetyOptions` for an interface the object has (E_NOINTERFACE otherwise);
    // enabled starts empty and follows what the container sets; bits outside the supported
    // ones are refused with E_FAIL.
    PerInterface,
};

struct ObjectClass {
    CLSID clsid = GUID_NULL;
    // The module's type library, for IProvideClassInfo; null when the class has none.
    const TypeLibDescriptor& (*typeLib)() = nullptr;
    // One connection point per entry, in this order (event dispinterfaces, and
    // IID_IPropertyNotifySink for property change notifications).
    std::vector<IID> connectionPoints;
    // The interfaces ISupportErrorInfo names.
    std::vector<IID> errorInfoInterfaces;

    SafetyPolicy safety = SafetyPolicy::AlwaysSafe;
    DWORD safetyOptions = 0x3; // INTERFACESAFE_FOR_UNTRUSTED_CALLER | ..._DATA
    // What GetInterfaceSafetyOptions returns for a null out pointer.
    HRESULT safetyNullResult = static_cast<HRESULT>(0x80004003); // E_POINTER

    // OLEMISC bits reported when the registry holds no MiscStatus for the class.
    DWORD miscStatus = 0;
    // VIEWSTATUS bits of IViewObjectEx::GetViewStatus.
    DWORD viewStatus = 0x3; // VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND
    // The control may activate without a window of its own when the site allows it.
    bool windowless = false;
    // The initial extent in HIMETRIC units.
    SIZEL extent = {5080, 5080};
};

} // namespace sarnet::com
