/*
 * These are the methods of the owning BSTR wrapper. Every allocation goes through
 * SysAllocStringLen and every free through SysFreeString.
 */
#include "platform/com/BString.h"

namespace sarnet::com {

BString::BString(std::u16string_view text)
    : m_bstr(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}

// The copy uses the stored length, so embedded zeros are copied too. A null string stays null.
BString::BString(const BString& other)
    : m_bstr(other.m_bstr ? SysAllocStringLen(other.m_bstr, other.length()) : nullptr) {}

BString& BString::operator=(const BString& other) {
    if (this != &other) {
        // The new string is built before the old one is given up. The old string then goes when
        // `copy` is destroyed.
        BString copy(other);
        std::swap(m_bstr, copy.m_bstr);
    }
    return *this;
}

BString& BString::operator=(BString&& other) noexcept {
    if (this != &other) {
        SysFreeString(m_bstr);
        m_bstr = std::exchange(other.m_bstr, nullptr);
    }
    return *this;
}

BString BString::adopt(BSTR bstr) {
    BString result;
    result.m_bstr = bstr;
    return result;
}

BSTR* BString::put() {
    // The current string is freed before its address is handed out, so a call that writes a new
    // string there does not leak the old one.
    SysFreeString(std::exchange(m_bstr, nullptr));
    return &m_bstr;
}

} // namespace sarnet::com
