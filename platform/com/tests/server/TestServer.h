// Identifiers of the small in-process server the COM tests build and register.
#pragma once

#include "platform/base/Types.h"

// A plain class: standalone only.
inline constexpr CLSID kPlainClass = {
    0x6A1F3C10, 0x5B2E, 0x4C7D, {0x9E, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x01}};
// A class that can be the inner object of an aggregate.
inline constexpr CLSID kInnerClass = {
    0x6A1F3C10, 0x5B2E, 0x4C7D, {0x9E, 0x01, 0x11, 0x22, 0x33, 0x44, 0x55, 0x02}};
