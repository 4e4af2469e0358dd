// Interface identifiers and the way to get one from an interface's type.
//
// SARNET_DEFINE_IID(IFoo, 0x..., 0x..., 0x..., b0, ..., b7) after the declaration of IFoo defines
// IID_IFoo and makes sarnet::uuidOf<IFoo>() return it. The lookup takes the exact type, so an
// interface without its own identifier never silently gets its base interface's.
#pragma once

#include "platform/base/Types.h"

namespace sarnet {

template <typename T>
struct InterfaceTag {};

template <typename T>
constexpr const IID& uuidOf() {
    return sarnetInterfaceId(InterfaceTag<T>{});
}

} // namespace sarnet

#define SARNET_DEFINE_GUID(name, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)                       \
    inline constexpr GUID name = {d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}}

#define SARNET_DEFINE_IID(Interface, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)                   \
    SARNET_DEFINE_GUID(IID_##Interface, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7);               \
    constexpr const IID& sarnetInterfaceId(::sarnet::InterfaceTag<Interface>) {                    \
        return IID_##Interface;                                                                    \
    }

// IID_PPV_ARGS(&p): the identifier of p's interface and p as the out pointer.
#define IID_PPV_ARGS(pp)                                                                           \
    ::sarnet::uuidOf<std::remove_pointer_t<std::remove_reference_t<decltype(*(pp))>>>(),           \
        reinterpret_cast<void**>(pp)
