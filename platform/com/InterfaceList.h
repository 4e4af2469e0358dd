// The interfaces an object answers QueryInterface for, in the order it looks them up:
//
//     using Interfaces = InterfaceList<IFoo, IDispatch, IOleObject, IPersist, ...>;
//
// A base interface that the object reaches on more than one path (IOleWindow, IPersist) is
// handed out through the first of the usual paths that the object has; IDispatch and IUnknown
// through the object's primary dual interface.
#pragma once

#include "platform/com/OleInterfaces.h"
#include "platform/com/PersistInterfaces.h"

#include <type_traits>

namespace sarnet::com {

template <typename... Interfaces>
struct InterfaceList {
    // The interface `riid` of `object` (whose primary interface is `Primary`), or null.
    template <typename Primary, typename Object>
    static void* find(Object* object, REFIID riid) {
        void* found = nullptr;
        ((found = found ? found : match<Interfaces, Primary>(object, riid)), ...);
        return found;
    }

private:
    template <typename Via, typename Object>
    static constexpr bool reaches = std::is_convertible_v<Object*, Via*>;

    template <typename I, typename Primary, typename Object>
    static void* match(Object* object, REFIID riid) {
        if (riid != ::sarnet::uuidOf<I>())
            return nullptr;
        return pointer<I, Primary>(object);
    }

    template <typename I, typename Primary, typename Object>
    static I* pointer(Object* object) {
        if constexpr (std::is_same_v<I, IUnknown> || std::is_same_v<I, IDispatch>)
            return static_cast<I*>(static_cast<Primary*>(object));
        else if constexpr (reaches<I, Object>)
            return static_cast<I*>(object);
        else if constexpr (reaches<IOleInPlaceObjectWindowless, Object> &&
                           std::is_base_of_v<I, IOleInPlaceObjectWindowless>)
            return static_cast<I*>(static_cast<IOleInPlaceObjectWindowless*>(object));
        else if constexpr (reaches<IPersistStreamInit, Object> &&
                           std::is_base_of_v<I, IPersistStreamInit>)
            return static_cast<I*>(static_cast<IPersistStreamInit*>(object));
        else
            static_assert(reaches<I, Object>, "the object does not implement this interface");
    }
};

} // namespace sarnet::com
