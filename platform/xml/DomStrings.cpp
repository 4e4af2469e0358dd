/*
 * Converts between BSTR and UTF-8 through Ansi. toBstr passes an explicit length, so embedded null
 * characters survive. toUtf8 reads a null BSTR as the empty string.
 */
#include "platform/xml/DomStrings.h"

#include "platform/nls/Ansi.h"

namespace sarnet::xml {

HRESULT DomStrings::toBstr(const std::string& utf8, BSTR* out) {
    if (!out)
        return E_POINTER;
    const std::u16string wide = Ansi::utf8ToUtf16(utf8);
    *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::string DomStrings::toUtf8(BSTR text) {
    return text ? Ansi::utf16ToUtf8(std::u16string_view(text, SysStringLen(text))) : std::string();
}

} // namespace sarnet::xml
