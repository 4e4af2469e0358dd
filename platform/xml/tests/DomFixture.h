// A DOM document made through CoCreateInstance, as the system makes one, in a fresh prefix.
#pragma once

#include "platform/com/Com.h"
#include "platform/xml/XmlDom.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <string>

namespace sarnet::xml::test {

// Each test gets a fresh prefix and its own document, which tests may release early through m_doc.
class DomFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IXMLDOMDocument, m_doc.putVoid()),
                  S_OK);
    }
    // The document is released before CoUninitialize, so no interface outlives COM on this thread.
    void TearDown() override {
        m_doc.reset();
        CoUninitialize();
    }

    // A null BSTR reads as the empty string.
    static std::u16string text(BSTR bstr) {
        return bstr ? std::u16string(bstr, SysStringLen(bstr)) : u"";
    }
    // The string a getter hands out.
    template <typename Getter>
    static std::u16string take(Getter getter) {
        BSTR out = nullptr;
        EXPECT_EQ(getter(&out), S_OK);
        return text(com::BString::adopt(out).get());
    }

    VARIANT_BOOL loadXml(const std::u16string& xml) {
        VARIANT_BOOL ok = 0;
        com::BString source(xml);
        const HRESULT hr = m_doc->loadXML(source.get(), &ok);
        // loadXML must pair S_OK with success and S_FALSE with failure; any other code fails the
        // test.
        EXPECT_EQ(hr, ok ? S_OK : S_FALSE);
        return ok;
    }
    // Unlike loadXml, the HRESULT is not checked and only the success flag is returned.
    VARIANT_BOOL load(const std::u16string& location) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(location.data(), static_cast<UINT>(location.size()));
        VARIANT_BOOL ok = 0;
        m_doc->load(v, &ok);
        // VariantClear frees the BSTR allocated above.
        VariantClear(&v);
        return ok;
    }
    std::u16string xml() {
        return take([&](BSTR* out) { return m_doc->get_xml(out); });
    }
    // The parse error is fetched again on each call, so it reflects the latest load.
    com::ComPtr<IXMLDOMParseError> parseError() {
        com::ComPtr<IXMLDOMParseError> error;
        EXPECT_EQ(m_doc->get_parseError(error.put()), S_OK);
        return error;
    }
    LONG errorCode() {
        LONG code = 0;
        parseError()->get_errorCode(&code);
        return code;
    }
    std::u16string reason() {
        return take([&](BSTR* out) { return parseError()->get_reason(out); });
    }

    // Declared before m_doc, so it is destroyed after the document.
    sarnet::test::TempPrefix m_prefix;
    com::ComPtr<IXMLDOMDocument> m_doc;
};

} // namespace sarnet::xml::test
