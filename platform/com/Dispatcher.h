// IDispatch served from a type's descriptor: name lookup and Invoke with argument checks and
// VARIANT conversion, calling the member through its generated thunk. A call whose arguments
// do not fit fails before the member runs, and changes nothing.
#pragma once

#include "platform/com/TypeDescriptors.h"

namespace sarnet::com {

class Dispatcher {
public:
    // Names are compared case-insensitively; names after the first are the member's
    // parameters and get their positions. DISP_E_UNKNOWNNAME when any name is unknown.
    static HRESULT getIDsOfNames(const TypeDescriptor& type, LPOLESTR* names, UINT count,
                                 DISPID* ids);

    // `itf` is the interface the descriptor describes.
    static HRESULT invoke(const TypeDescriptor& type, void* itf, DISPID id, WORD flags,
                          DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

    // The member answering `id` for an Invoke with `flags`, searching the type and its bases.
    static const MemberDescriptor* findMember(const TypeDescriptor& type, DISPID id, WORD flags);
    // The first member of that name, any kind.
    static const MemberDescriptor* findMember(const TypeDescriptor& type, const OLECHAR* name);

    static bool namesEqual(const OLECHAR* a, const OLECHAR* b);
};

} // namespace sarnet::com
