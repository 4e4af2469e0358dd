/*
 * Hands strings to caller buffers: length on success, otherwise the size needed.
 */
#include "platform/fs/OutputBuffer.h"

#include <cstring>

namespace sarnet {

DWORD OutputBuffer::copy(std::string_view value, LPSTR buffer, DWORD size) {
    const auto length = static_cast<DWORD>(value.size());
    // A value of length 10 needs size 11; size 10 returns 11 and writes nothing.
    if (buffer == nullptr || size <= length) {
        return length + 1;
    }
    std::memcpy(buffer, value.data(), value.size());
    buffer[length] = '\0';
    return length;
}

} // namespace sarnet
