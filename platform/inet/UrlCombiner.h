// InternetCombineUrlA: resolves a URL against a base URL and canonicalizes the result.
#pragma once

#include "platform/base/Types.h"

#include <string>
#include <string_view>

namespace sarnet {

class UrlCombiner {
public:
    // The combined URL; ICU_* flags choose what is decoded, escaped and resolved.
    static std::string combine(std::string_view base, std::string_view relative, DWORD flags);

    // Resolves "." and ".." segments; ".." never climbs above the root.
    static std::string removeDotSegments(std::string_view path);
};

} // namespace sarnet
