/*
 * Serves a fixed array of elements to dispatch callers the way a script array is read. The name
 * "length" and decimal indexes become dispatch ids, and a property get returns the element or
 * length as a VARIANT. hasLength, length, failingElement and reads let a test hide the length,
 * report a different one, fail the read of one element, and count element reads. Invoke and
 * GetIDsOfNames both pass on to the IDispatchEx methods.
 */
#include "ScriptArray.h"

#include <charconv>

namespace gavelin::test {

ScriptArray* ScriptArray::create(std::vector<Element> elements) {
    return new ScriptArray(std::move(elements));
}

HRESULT ScriptArray::GetTypeInfoCount(UINT* count) {
    *count = 0;
    return S_OK;
}

HRESULT ScriptArray::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    *info = nullptr;
    return E_NOTIMPL;
}

HRESULT ScriptArray::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    // Only a single name per call is resolved.
    if (count != 1)
        return DISP_E_UNKNOWNNAME;
    return GetDispID(names[0], fdexNameCaseSensitive, ids);
}

HRESULT ScriptArray::Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* info, UINT*) {
    return InvokeEx(id, lcid, flags, params, result, info, nullptr);
}

HRESULT ScriptArray::GetDispID(BSTR name, DWORD, DISPID* id) {
    const std::u16string text = name != nullptr ? std::u16string(name) : std::u16string();
    if (text == u"length") {
        if (!hasLength)
            return DISP_E_UNKNOWNNAME;
        *id = kLength;
        return S_OK;
    }
    // Each UTF-16 unit is narrowed to char before parsing as a decimal number.
    std::string narrow(text.begin(), text.end());
    long index = -1;
    const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), index);
    // "2" resolves to id 2. "-1", "2x", an index past the end, or a slot holding Absent are all
    // unknown names.
    if (error != std::errc() || end != narrow.data() + narrow.size() || index < 0 ||
        static_cast<std::size_t>(index) >= m_elements.size() ||
        std::holds_alternative<Absent>(m_elements[static_cast<std::size_t>(index)]))
        return DISP_E_UNKNOWNNAME;
    *id = static_cast<DISPID>(index);
    return S_OK;
}

HRESULT ScriptArray::InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                              IServiceProvider*) {
    // Only property gets that supply a result are served. Any other call is reported as a missing
    // member.
    if (flags != DISPATCH_PROPERTYGET || result == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    VariantInit(result);
    if (id == kLength) {
        result->vt = VT_I4;
        // length, when set, overrides the element count, so a test can report a length that does
        // not match the elements.
        result->lVal = length.value_or(static_cast<LONG>(m_elements.size()));
        return S_OK;
    }
    // Length reads return before this line, so `reads` counts only element reads, including ones
    // that then fail.
    ++reads;
    // The forced failure is checked before the range check, so it applies even to an id with no
    // element.
    if (failingElement && *failingElement == id)
        return E_FAIL;
    if (id < 0 || static_cast<std::size_t>(id) >= m_elements.size())
        return DISP_E_MEMBERNOTFOUND;
    const Element& e = m_elements[static_cast<std::size_t>(id)];
    if (const auto* n = std::get_if<LONG>(&e)) {
        result->vt = VT_I4;
        result->lVal = *n;
    } else if (const auto* s = std::get_if<std::u16string>(&e)) {
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocStringLen(s->data(), static_cast<UINT>(s->size()));
    } else if (const auto* d = std::get_if<double>(&e)) {
        result->vt = VT_R8;
        result->dblVal = *d;
    } else if (const auto* b = std::get_if<bool>(&e)) {
        result->vt = VT_BOOL;
        result->boolVal = *b ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return S_OK;
}

} // namespace gavelin::test
