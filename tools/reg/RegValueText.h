// Value types and data as the command line writes them and as queries print them.
#pragma once

#include "platform/registry/Registry.h"

#include <string>
#include <string_view>

namespace sarnet::reg {

class RegValueText {
public:
    // REG_SZ, REG_DWORD, ...; an unknown type as 0x... .
    static std::string typeName(DWORD type);
    // The types a value may be added as; false for any other name.
    static bool typeFromName(std::string_view name, DWORD& type);

    // Strings up to their terminator, numbers as 0x... in lower case, binary data as upper-case
    // hex bytes, string lists joined with \0.
    static std::string format(DWORD type, std::string_view data);

    // The bytes stored for `text` given as data of `type`; string lists are split at
    // `separator` (the two characters \0 when it is '\0'). False with a message for text that
    // is not data of that type.
    static bool parse(DWORD type, std::string_view text, char separator, std::string& data,
                      std::string& error);
};

} // namespace sarnet::reg
