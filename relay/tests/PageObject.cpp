/*
 * Wraps VARIANT values and IDispatch calls for tests that drive a COM object by method name. Value
 * owns one VARIANT: it deep-copies on copy and clears on destruction. call() looks up the name's
 * DISPID, passes copies of the arguments in reverse order and returns the result in a fresh Value.
 */
#include "relay/tests/PageObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace relay::test {

Value::Value(const char16_t* text) : Value(std::u16string_view(text)) {}

Value::Value(std::u16string_view text) {
    VariantInit(&m_variant);
    m_variant.vt = VT_BSTR;
    // The BSTR is allocated with the view's length, so an embedded zero character is kept.
    m_variant.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

Value::Value(LONG number) {
    VariantInit(&m_variant);
    m_variant.vt = VT_I4;
    m_variant.lVal = number;
}

Value::Value(const Value& other) {
    VariantInit(&m_variant);
    VariantCopy(&m_variant, &other.m_variant);
}

std::u16string Value::text() const {
    // A wrong type fails the test but still yields an empty string instead of reading another
    // member of the union.
    EXPECT_EQ(m_variant.vt, VT_BSTR);
    if (m_variant.vt != VT_BSTR || m_variant.bstrVal == nullptr) {
        return {};
    }
    return std::u16string(m_variant.bstrVal, SysStringLen(m_variant.bstrVal));
}

Value PageObject::call(const char16_t* name, std::initializer_list<Value> arguments, HRESULT* hr) {
    Value result;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    HRESULT found = m_object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(found)) {
        if (hr != nullptr) {
            *hr = found;
        } else {
            // Each UTF-16 unit is narrowed to a char, which reads right for ASCII method names.
            ADD_FAILURE() << "no method " << std::string(name, name + std::u16string(name).size());
        }
        return result;
    }
    // Dispatch takes the arguments last first.
    std::vector<Value> reversed(std::rbegin(arguments), std::rend(arguments));
    // These are shallow copies that borrow the BSTRs owned by `reversed`, so `reversed` must
    // outlive Invoke; they are never cleared themselves.
    std::vector<VARIANT> slots;
    for (auto& value : reversed) {
        slots.push_back(*value.get());
    }
    DISPPARAMS parameters = {slots.data(), nullptr, static_cast<UINT>(slots.size()), 0};
    const HRESULT invoked = m_object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                             &parameters, result.get(), nullptr, nullptr);
    if (hr != nullptr) {
        *hr = invoked;
    } else {
        EXPECT_EQ(invoked, S_OK) << std::string(name, name + std::u16string(name).size());
    }
    return result;
}

} // namespace relay::test
