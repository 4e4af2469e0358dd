// %XX escapes in URLs.
#pragma once

#include <string>
#include <string_view>

namespace sarnet {

class UrlEscaping {
public:
    // Turns every valid %XX into its byte; anything else is kept as it is.
    static std::string decode(std::string_view text);

    enum class Encode { Unsafe, SpacesOnly };
    // Escapes the bytes that may not appear in a URL as they are (controls, space, bytes above
    // 0x7E and " < > \ ^ ` { | }), or only spaces; '%' too when `percent` is set.
    static std::string encode(std::string_view text, Encode which, bool percent = false);
};

} // namespace sarnet
