// An owning BSTR: frees the string when it goes, copies it when copied.
#pragma once

#include "platform/com/Bstr.h"

#include <string>
#include <string_view>
#include <utility>

namespace sarnet::com {

class BString {
public:
    BString() = default;
    // A new string with the text, embedded zeros included. Allocation failure leaves it null.
    explicit BString(std::u16string_view text);
    explicit BString(const OLECHAR* text) : m_bstr(SysAllocString(text)) {}
    BString(const BString& other);
    BString(BString&& other) noexcept : m_bstr(std::exchange(other.m_bstr, nullptr)) {}
    ~BString() { SysFreeString(m_bstr); }

    BString& operator=(const BString& other);
    BString& operator=(BString&& other) noexcept;

    // Takes over a string the caller owns.
    static BString adopt(BSTR bstr);
    // Gives up the string without freeing it: the out value of an interface method.
    BSTR detach() { return std::exchange(m_bstr, nullptr); }
    // The out parameter of a call that hands over a new string; frees the old one.
    BSTR* put();

    BSTR get() const { return m_bstr; }
    UINT length() const { return SysStringLen(m_bstr); }
    bool empty() const { return length() == 0; }
    std::u16string_view view() const {
        return m_bstr ? std::u16string_view(m_bstr, length()) : std::u16string_view();
    }
    std::u16string str() const { return std::u16string(view()); }

private:
    BSTR m_bstr = nullptr;
};

} // namespace sarnet::com
