// Dispatch strings to 8-bit strings in the thread's ANSI code page and back.
#pragma once

#include "platform/com/Bstr.h"

#include <string>

class BstrAnsi {
public:
    // A null BSTR is the empty string, as pages mean it.
    static std::string toAnsi(BSTR text);
    // A new BSTR for the caller to free; null when it cannot be allocated.
    static BSTR toBstr(const std::string& text);
};
