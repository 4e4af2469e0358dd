// The parse error of a document's last load: a snapshot taken when it is asked for.
#pragma once

#include "platform/xml/DomObject.h"
#include "platform/xml/ParseFailure.h"

namespace sarnet::xml {

class DomParseError final : public DomObject<IXMLDOMParseError> {
public:
    // A new object with one reference; null when out of memory.
    static DomParseError* create(ParseFailure failure);

    HRESULT STDMETHODCALLTYPE get_errorCode(LONG* errorCode) override;
    HRESULT STDMETHODCALLTYPE get_url(BSTR* urlString) override;
    HRESULT STDMETHODCALLTYPE get_reason(BSTR* reasonString) override;
    HRESULT STDMETHODCALLTYPE get_line(LONG* lineNumber) override;
    HRESULT STDMETHODCALLTYPE get_linepos(LONG* linePosition) override;

private:
    explicit DomParseError(ParseFailure failure) : m_failure(std::move(failure)) {}

    const ParseFailure m_failure;
};

} // namespace sarnet::xml
