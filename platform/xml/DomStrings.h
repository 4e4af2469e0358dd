// Strings between the interfaces (BSTR, UTF-16) and libxml2 (UTF-8).
#pragma once

#include "platform/com/Bstr.h"

#include <string>

namespace sarnet::xml {

class DomStrings {
public:
    // A new BSTR into *out; E_POINTER for a null out pointer, E_OUTOFMEMORY when it cannot be
    // made.
    static HRESULT toBstr(const std::string& utf8, BSTR* out);
    // A null BSTR is the empty string.
    static std::string toUtf8(BSTR text);
};

} // namespace sarnet::xml
