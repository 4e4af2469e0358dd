// A COM object as a page script reaches it: methods called by name through IDispatch, arguments
// given in their natural order.
#pragma once

#include "platform/com/Com.h"
#include "platform/com/ComPtr.h"

#include <initializer_list>
#include <string>

namespace relay::test {

// One argument or result of a call; owns what it holds.
class Value {
public:
    Value() { VariantInit(&m_variant); }
    Value(const char16_t* text);
    Value(std::u16string_view text);
    Value(LONG number);
    Value(const Value& other);
    ~Value() { VariantClear(&m_variant); }
    Value& operator=(const Value&) = delete;

    VARIANT* get() { return &m_variant; }
    const VARIANT& variant() const { return m_variant; }
    // The text of a VT_BSTR value.
    std::u16string text() const;

private:
    VARIANT m_variant;
};

class PageObject {
public:
    PageObject() = default;
    explicit PageObject(sarnet::com::ComPtr<IDispatch> object) : m_object(std::move(object)) {}

    // Calls the method `name`; the HRESULT of Invoke goes to `hr` when given, else must be S_OK.
    Value call(const char16_t* name, std::initializer_list<Value> arguments = {},
               HRESULT* hr = nullptr);

    IDispatch* get() const { return m_object.get(); }
    void reset() { m_object.reset(); }

private:
    sarnet::com::ComPtr<IDispatch> m_object;
};

} // namespace relay::test
