/*
 * Serves the parse error interface from a ParseFailure moved in at creation and never changed
 * afterwards, so every getter reports the same snapshot. Numbers are copied out through giveNumber
 * and strings become new BSTRs through DomStrings. A null out pointer gives E_POINTER.
 */
#include "platform/xml/DomParseError.h"

#include "platform/xml/DomStrings.h"

#include <new>

namespace sarnet::xml {

namespace {

HRESULT giveNumber(LONG value, LONG* out) {
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

} // namespace

DomParseError* DomParseError::create(ParseFailure failure) {
    return new (std::nothrow) DomParseError(std::move(failure));
}

HRESULT DomParseError::get_errorCode(LONG* errorCode) {
    return giveNumber(m_failure.errorCode, errorCode);
}

HRESULT DomParseError::get_url(BSTR* urlString) {
    return DomStrings::toBstr(m_failure.url, urlString);
}

HRESULT DomParseError::get_reason(BSTR* reasonString) {
    return DomStrings::toBstr(m_failure.reason, reasonString);
}

HRESULT DomParseError::get_line(LONG* lineNumber) {
    return giveNumber(m_failure.line, lineNumber);
}

HRESULT DomParseError::get_linepos(LONG* linePosition) {
    return giveNumber(m_failure.linePosition, linePosition);
}

} // namespace sarnet::xml
