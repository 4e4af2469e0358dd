// Static descriptions of interfaces, classes and type libraries, as idlgen writes them from IDL.
// The dispatch runtime (Dispatcher, DispatchImpl) and the type-library objects read these
// tables; nothing here is built at run time.
#pragma once

#include "platform/com/TypeInfo.h"
#include "platform/com/TypeLibRegistration.h"

#include <cstdint>

namespace sarnet::com {

struct TypeLibDescriptor;
struct TypeDescriptor;

// Calls one member through the interface's vtable. `args` holds the member's parameters
// without the [out, retval] one, in declaration order, already converted to their types;
// the [out, retval] value goes into `result`.
using MemberThunk = HRESULT (*)(void* itf, VARIANT* args, VARIANT* result);

struct ParamDescriptor {
    const OLECHAR* name;
    VARTYPE vt;          // the type as the type library reports it
    VARTYPE dispatchVt;  // the type dispatch converts an argument to
    std::uint16_t byRef; // pointer levels beyond the value ([out] parameters: 1)
    std::uint16_t flags; // PARAMFLAG_*
};

struct MemberDescriptor {
    const OLECHAR* name;
    DISPID dispid;
    std::uint16_t invokeKind; // INVOKE_*
    const OLECHAR* helpString;
    const ParamDescriptor* params;
    std::uint16_t paramCount;
    VARTYPE returnVt;         // VT_HRESULT for vtable members
    std::uint16_t vtableSlot; // 0 for dispinterface members
    std::uint16_t flags;      // FUNCFLAG_*
    MemberThunk thunk;        // null when the member is not called through a vtable
};

struct VariableDescriptor {
    const OLECHAR* name;
    DISPID dispid;
    VARTYPE vt;
    const OLECHAR* helpString;
    std::uint16_t flags; // VARFLAG_*
};

struct ImplTypeDescriptor {
    const TypeDescriptor* type;
    std::int32_t flags; // IMPLTYPEFLAG_*
};

struct TypeDescriptor {
    const OLECHAR* name;
    const GUID* guid;
    std::uint16_t kind;  // TKIND_*
    std::uint16_t flags; // TYPEFLAG_*
    const OLECHAR* helpString;
    const TypeDescriptor* base; // null only for IUnknown and for classes
    const MemberDescriptor* members;
    std::uint16_t memberCount; // the type's own members, without its base's
    const VariableDescriptor* variables;
    std::uint16_t variableCount;
    const ImplTypeDescriptor* implTypes;
    std::uint16_t implTypeCount;
    const TypeLibDescriptor* library; // null for the platform's own IUnknown and IDispatch
    std::uint16_t vtableSlots;        // with the inherited ones
};

struct TypeLibDescriptor {
    const OLECHAR* name;
    const GUID* libid;
    std::uint16_t majorVersion;
    std::uint16_t minorVersion;
    const OLECHAR* helpString;
    const TypeDescriptor* const* types;
    std::uint16_t typeCount;
};

// IUnknown and IDispatch, the roots every described interface derives from.
extern const TypeDescriptor IUnknownTypeDescriptor;
extern const TypeDescriptor IDispatchTypeDescriptor;

// Specialised by idlgen for every interface of an IDL file: descriptor() is its description.
template <typename Interface>
struct InterfaceTraits;

} // namespace sarnet::com
