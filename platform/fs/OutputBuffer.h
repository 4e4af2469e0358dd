// How the platform's string getters hand a string to a caller's buffer.
#pragma once

#include "platform/base/Types.h"

#include <string_view>

namespace sarnet {

class OutputBuffer {
public:
    // Copies `value` with its terminator when it fits and returns its length; otherwise leaves
    // the buffer alone and returns the size needed, terminator included.
    static DWORD copy(std::string_view value, LPSTR buffer, DWORD size);
};

} // namespace sarnet
