/*
 * Builds DISPPARAMS for Invoke from arguments listed in declaration order. Each builder method
 * wraps a value in a VARIANT that the builder owns: strings are copied and interface pointers
 * AddRef'd. params() reverses the list, because DISPPARAMS stores the last argument first, and the
 * destructor clears every stored VARIANT.
 */
#include "DispatchArgs.h"

#include "platform/com/Dispatch.h"

namespace sarnet::com::test {

// VariantClear frees the copied strings and releases the interfaces taken here. For VT_BYREF
// variants only the reference is dropped, so the caller's target survives.
DispatchArgs::~DispatchArgs() {
    for (auto& value : m_values) {
        VariantClear(&value);
    }
}

// A shallow copy: the builder takes ownership of any string or interface in value and clears it on
// destruction.
DispatchArgs& DispatchArgs::add(const VARIANT& value) {
    m_values.push_back(value);
    return *this;
}

DispatchArgs& DispatchArgs::i4(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return add(v);
}

DispatchArgs& DispatchArgs::i2(SHORT value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = value;
    return add(v);
}

DispatchArgs& DispatchArgs::r8(DOUBLE value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return add(v);
}

DispatchArgs& DispatchArgs::boolean(VARIANT_BOOL value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value;
    return add(v);
}

DispatchArgs& DispatchArgs::bstr(const OLECHAR* value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(value);
    return add(v);
}

DispatchArgs& DispatchArgs::unknown(IUnknown* value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = value;
    if (value) {
        // Balances the Release that VariantClear does in the destructor.
        value->AddRef();
    }
    return add(v);
}

DispatchArgs& DispatchArgs::dispatch(IDispatch* value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = value;
    if (value) {
        value->AddRef();
    }
    return add(v);
}

DispatchArgs& DispatchArgs::empty() {
    VARIANT v;
    VariantInit(&v);
    return add(v);
}

DispatchArgs& DispatchArgs::missing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    // VT_ERROR with DISP_E_PARAMNOTFOUND is the Automation marker for an omitted optional
    // argument.
    v.scode = DISP_E_PARAMNOTFOUND;
    return add(v);
}

DispatchArgs& DispatchArgs::namedPut() {
    return named(DISPID_PROPERTYPUT);
}

DispatchArgs& DispatchArgs::named(DISPID id) {
    m_names.push_back(id);
    return *this;
}

// The reversed copy is rebuilt on each call, and the returned pointers stay valid only until the
// builder changes or dies. For example, i4(1).i4(2) gives rgvarg {2, 1}, so a namedPut after the
// last add names rgvarg[0], which is what DISPATCH_PROPERTYPUT expects.
DISPPARAMS* DispatchArgs::params() {
    m_reversed.assign(m_values.rbegin(), m_values.rend());
    m_params.rgvarg = m_reversed.empty() ? nullptr : m_reversed.data();
    m_params.cArgs = static_cast<UINT>(m_reversed.size());
    m_params.rgdispidNamedArgs = m_names.empty() ? nullptr : m_names.data();
    m_params.cNamedArgs = static_cast<UINT>(m_names.size());
    return &m_params;
}

} // namespace sarnet::com::test
