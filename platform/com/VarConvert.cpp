/*
 * Implements the Var*From* conversions by wrapping each input in a VARIANT and running it through
 * VariantConverter::change to the target type. The output is copied from the start of the result's
 * value union into the out parameter. toText, fromText and between differ only in which side is
 * text and whether the locale and flags come from the caller.
 */
#include "platform/com/VarConvert.h"

#include "platform/com/Bstr.h"
#include "platform/com/VariantConverter.h"

#include <cstring>

using sarnet::com::VariantConverter;

namespace {

// Runs one conversion through VariantChangeTypeEx's rules and copies the result out.
template <typename Out>
HRESULT convert(VARIANT& in, LCID lcid, ULONG flags, VARTYPE vt, Out* out) {
    // A null out pointer is rejected before any conversion runs.
    if (!out)
        return E_INVALIDARG;
    VARIANT result;
    VariantInit(&result);
    // dwFlags is narrowed to 16 bits, so any flag above bit 15 is dropped.
    HRESULT hr = VariantConverter(lcid, static_cast<USHORT>(flags)).change(&result, &in, vt);
    // All value members start at the union's start, so the first sizeof(Out) bytes are the value.
    // For a BSTR the pointer is copied and result is not cleared, so the caller owns the string.
    if (SUCCEEDED(hr))
        std::memcpy(out, &result.llVal, sizeof(Out));
    return hr;
}

template <typename In>
VARIANT make(VARTYPE vt, In value) {
    // The value's bytes fill the start of the union and the rest stays zero from VariantInit; CY,
    // DATE and LONGLONG fill all eight bytes.
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    std::memcpy(&v.llVal, &value, sizeof(In));
    return v;
}

template <typename In>
HRESULT toText(VARTYPE vt, In value, LCID lcid, ULONG flags, BSTR* out) {
    // The input holds only a plain value, so it needs no clearing afterwards.
    VARIANT in = make(vt, value);
    return convert(in, lcid, flags, VT_BSTR, out);
}

template <typename Out>
HRESULT fromText(LPCOLESTR text, LCID lcid, ULONG flags, VARTYPE vt, Out* out) {
    // A null string is reported as a type mismatch, not as E_INVALIDARG.
    if (!text)
        return DISP_E_TYPEMISMATCH;
    VARIANT in;
    VariantInit(&in);
    in.vt = VT_BSTR;
    // The text is copied into a BSTR because the converter takes a VARIANT.
    in.bstrVal = SysAllocString(text);
    if (!in.bstrVal)
        return E_OUTOFMEMORY;
    HRESULT hr = convert(in, lcid, flags, vt, out);
    // The copy is freed whether or not the conversion succeeded.
    VariantClear(&in);
    return hr;
}

template <typename In, typename Out>
HRESULT between(VARTYPE from, In value, VARTYPE to, Out* out) {
    VARIANT in = make(from, value);
    return convert(in, LOCALE_USER_DEFAULT, 0, to, out);
}

} // namespace

HRESULT VarBstrFromI1(CHAR cIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    return toText(VT_I1, cIn, lcid, dwFlags, pbstrOut);
}
HRESULT VarBstrFromUI1(BYTE bIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    return toText(VT_UI1, bIn, lcid, dwFlags, pbstrOut);
}
HRESULT VarBstrFromI2(SHORT iVal, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    return toText(VT_I2, iVal, lcid, dwFlags, pbstrOut);
}
HRESULT VarBstrFromUI2(USHORT uiIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    return toText(VT_UI2, uiIn, lcid, dwFlags, pbstrOut);
}
HRESULT VarBstrFromI4(LONG lIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    return toText(VT_I4, lIn, lcid, dwFlags, pbstrOut);
}
HRESULT VarBstrFromUI4(ULONG ulIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    return toText(VT_UI4, ulIn, lcid, dwFlags, pbstrOut);
}
// A 64-bit input fills llVal entirely.
HRESULT VarBstrFromI8(LONGLONG llIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    return toText(VT_I8, llIn, lcid, dwFlags, pbstrOut);
}
HRESULT VarBstrFromR4(FLOAT fltIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    return toText(VT_R4, fltIn, lcid, dwFlags, pbstrOut);
}
HRESULT VarBstrFromR8(DOUBLE dblIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    return toText(VT_R8, dblIn, lcid, dwFlags, pbstrOut);
}
HRESULT VarBstrFromCy(CY cyIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    return toText(VT_CY, cyIn, lcid, dwFlags, pbstrOut);
}
HRESULT VarBstrFromDate(DATE dateIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    return toText(VT_DATE, dateIn, lcid, dwFlags, pbstrOut);
}
// Unlike VariantChangeType, the direct conversion always writes the words.
HRESULT VarBstrFromBool(VARIANT_BOOL boolIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    return toText(VT_BOOL, boolIn, lcid, dwFlags | VARIANT_ALPHABOOL, pbstrOut);
}

HRESULT VarI2FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, SHORT* psOut) {
    return fromText(strIn, lcid, dwFlags, VT_I2, psOut);
}
HRESULT VarI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, LONG* plOut) {
    return fromText(strIn, lcid, dwFlags, VT_I4, plOut);
}
HRESULT VarUI1FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, BYTE* pbOut) {
    return fromText(strIn, lcid, dwFlags, VT_UI1, pbOut);
}
HRESULT VarUI2FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, USHORT* puiOut) {
    return fromText(strIn, lcid, dwFlags, VT_UI2, puiOut);
}
HRESULT VarUI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, ULONG* pulOut) {
    return fromText(strIn, lcid, dwFlags, VT_UI4, pulOut);
}
HRESULT VarR4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, FLOAT* pfltOut) {
    return fromText(strIn, lcid, dwFlags, VT_R4, pfltOut);
}
HRESULT VarR8FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DOUBLE* pdblOut) {
    return fromText(strIn, lcid, dwFlags, VT_R8, pdblOut);
}
HRESULT VarBoolFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, VARIANT_BOOL* pboolOut) {
    return fromText(strIn, lcid, dwFlags, VT_BOOL, pboolOut);
}

// The target range is enforced by the converter; this wrapper only chooses the VARTYPEs.
HRESULT VarI2FromI4(LONG lIn, SHORT* psOut) {
    return between(VT_I4, lIn, VT_I2, psOut);
}
HRESULT VarI4FromR8(DOUBLE dblIn, LONG* plOut) {
    return between(VT_R8, dblIn, VT_I4, plOut);
}
HRESULT VarI2FromR8(DOUBLE dblIn, SHORT* psOut) {
    return between(VT_R8, dblIn, VT_I2, psOut);
}
HRESULT VarUI4FromI4(LONG lIn, ULONG* pulOut) {
    return between(VT_I4, lIn, VT_UI4, pulOut);
}
HRESULT VarI4FromUI4(ULONG ulIn, LONG* plOut) {
    return between(VT_UI4, ulIn, VT_I4, plOut);
}
