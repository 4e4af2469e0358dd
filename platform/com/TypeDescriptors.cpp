#include "platform/com/TypeDescriptors.h"

#include "platform/com/Dispatch.h"

namespace sarnet::com {

// Their members are not dispatched, so only identity and vtable size are described.
const TypeDescriptor IUnknownTypeDescriptor = {
    u"IUnknown",
    &IID_IUnknown,
    TKIND_INTERFACE,
    0,
    u"",
    nullptr,
    nullptr,
    0,
    nullptr,
    0,
    nullptr,
    0,
    nullptr,
    3,
};

const TypeDescriptor IDispatchTypeDescriptor = {
    u"IDispatch",
    &IID_IDispatch,
    TKIND_INTERFACE,
    TYPEFLAG_FDISPATCHABLE,
    u"",
    &IUnknownTypeDescriptor,
    nullptr,
    0,
    nullptr,
    0,
    nullptr,
    0,
    nullptr,
    7,
};

} // namespace sarnet::com
