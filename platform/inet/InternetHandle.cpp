/*
 * Implements the option handling shared by every handle kind: the base answers the handle type and
 * the context value, and rejects all else with ERROR_INTERNET_INVALID_OPTION. The answer helpers
 * keep one protocol. A null length pointer is a parameter error. A null or short buffer gets the
 * needed size written back and fails with ERROR_INSUFFICIENT_BUFFER. Otherwise the value is copied
 * and the length set.
 */
#include "platform/inet/InternetHandle.h"

#include "platform/kernel/LastError.h"

#include <cstring>

namespace sarnet {

bool InternetHandle::setOption(DWORD option, const void* buffer, DWORD length) {
    if (option == INTERNET_OPTION_CONTEXT_VALUE) {
        // The context must be a full pointer-sized value. A shorter buffer fails and leaves the
        // stored context unchanged.
        if (buffer == nullptr || length < sizeof(DWORD_PTR)) {
            SetLastError(ERROR_INTERNET_BAD_OPTION_LENGTH);
            return false;
        }
        std::memcpy(&m_context, buffer, sizeof m_context);
        return true;
    }
    SetLastError(ERROR_INTERNET_INVALID_OPTION);
    return false;
}

bool InternetHandle::queryOption(DWORD option, void* buffer, LPDWORD length) const {
    switch (option) {
    case INTERNET_OPTION_HANDLE_TYPE:
        // handleType is virtual, so the answer is the subclass's own type.
        return answerDword(handleType(), buffer, length);
    case INTERNET_OPTION_CONTEXT_VALUE:
        if (length == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        if (buffer == nullptr || *length < sizeof(DWORD_PTR)) {
            *length = sizeof(DWORD_PTR);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return false;
        }
        std::memcpy(buffer, &m_context, sizeof m_context);
        *length = sizeof(DWORD_PTR);
        return true;
    default:
        SetLastError(ERROR_INTERNET_INVALID_OPTION);
        return false;
    }
}

bool InternetHandle::answerDword(DWORD value, void* buffer, LPDWORD length) {
    if (length == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // For example, a caller passing *length 2 gets back 4 and an insufficient-buffer error, and
    // can retry with a 4-byte buffer.
    if (buffer == nullptr || *length < sizeof(DWORD)) {
        *length = sizeof(DWORD);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(buffer, &value, sizeof value);
    *length = sizeof(DWORD);
    return true;
}

bool InternetHandle::answerString(const std::string& value, void* buffer, LPDWORD length) {
    if (length == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // Probing counts the terminator, while success reports the length without it: "agent" needs 6
    // but reports 5.
    if (buffer == nullptr || *length < value.size() + 1) {
        *length = static_cast<DWORD>(value.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(buffer, value.c_str(), value.size() + 1);
    *length = static_cast<DWORD>(value.size());
    return true;
}

bool InternetHandle::readDword(const void* buffer, DWORD length, DWORD& value) {
    // Bytes past the first DWORD are ignored; fewer than four bytes is a bad option length.
    if (buffer == nullptr || length < sizeof(DWORD)) {
        SetLastError(ERROR_INTERNET_BAD_OPTION_LENGTH);
        return false;
    }
    std::memcpy(&value, buffer, sizeof value);
    return true;
}

} // namespace sarnet
