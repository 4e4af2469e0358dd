// Key and value names: compared without regard to case, kept as written; key paths are names
// joined by backslashes.
#pragma once

#include "platform/base/Types.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sarnet {

class RegistryName {
public:
    static constexpr std::size_t kMaxKeyName = 255;
    static constexpr std::size_t kMaxValueName = 16383;

    // The form names are compared in: upper case, in the Windows-1252 code page.
    static std::string fold(std::string_view name);

    // The names of a relative key path; one trailing backslash is allowed. ERROR_BAD_PATHNAME
    // for an empty name inside the path, ERROR_INVALID_PARAMETER for a name too long.
    static LONG split(std::string_view path, std::vector<std::string_view>& names);
};

} // namespace sarnet
