/*
 * Converts values between the Duktape stack and COM VARIANTs in both directions. toVariant fills
 * an empty VARIANT from a stack value. Script objects that wrap COM objects go out as their own
 * IDispatch, and other script objects go out as new ScriptObjectDispatch wrappers. push does the
 * reverse: a wrapper coming back yields its original script object, and other COM objects become
 * DispatchObject values. Text is UTF-8 on the script side and UTF-16 BSTR on the COM side, and
 * one-dimensional SAFEARRAYs become script arrays element by element.
 */
#include "host/ScriptValues.h"

#include "host/DispatchObject.h"
#include "host/ScriptObjectDispatch.h"
#include "platform/nls/Ansi.h"

#include <cmath>
#include <limits>

namespace sarnet::host {

namespace {

// Always pushes exactly one array. A null, multidimensional or unreadable SAFEARRAY becomes [],
// and elements are renumbered from 0 whatever the lower bound, so bounds 1..3 give indexes 0, 1
// and 2.
void pushSafeArray(duk_context* ctx, SAFEARRAY* array, VARTYPE elementType) {
    duk_push_array(ctx);
    LONG lower = 0;
    LONG upper = -1;
    if (!array || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(array, 1, &upper)))
        return;
    duk_uarridx_t position = 0;
    for (LONG i = lower; i <= upper; ++i) {
        VARIANT element;
        VariantInit(&element);
        HRESULT hr = E_FAIL;
        // VT_VARIANT elements are copied whole. Other types are read straight into the value
        // union, with vt set first so that VariantClear frees a copied BSTR or interface.
        if (elementType == VT_VARIANT) {
            hr = SafeArrayGetElement(array, &i, &element);
        } else {
            element.vt = elementType;
            hr = SafeArrayGetElement(array, &i, &element.llVal);
            // Reset so that VariantClear below does not treat an unfilled union as a value to
            // free.
            if (FAILED(hr))
                element.vt = VT_EMPTY;
        }
        if (SUCCEEDED(hr))
            ScriptValues::push(ctx, element);
        else
            duk_push_undefined(ctx);
        // position counts on its own because i starts at the array's lower bound, which may be any
        // number.
        duk_put_prop_index(ctx, -2, position++);
        VariantClear(&element);
    }
}

} // namespace

void ScriptValues::pushString(duk_context* ctx, std::u16string_view text) {
    const std::string utf8 = Ansi::utf16ToUtf8(text);
    duk_push_lstring(ctx, utf8.data(), utf8.size());
}

// duk_dup leaves the caller's slot unconverted, since duk_safe_to_lstring coerces in place; the
// safe form also survives a throwing toString.
std::u16string ScriptValues::toText(duk_context* ctx, duk_idx_t index) {
    duk_size_t length = 0;
    duk_dup(ctx, index);
    const char* text = duk_safe_to_lstring(ctx, -1, &length);
    std::u16string result = Ansi::utf8ToUtf16(std::string_view(text, length));
    duk_pop(ctx);
    return result;
}

HRESULT ScriptValues::toVariant(duk_context* ctx, duk_idx_t index, VARIANT* out) {
    VariantInit(out);
    // Made absolute so the index still points at the value after the helpers below push onto the
    // stack.
    index = duk_normalize_index(ctx, index);
    switch (duk_get_type(ctx, index)) {
    // NONE, an index past the stack top, and undefined both leave the VARIANT as VT_EMPTY.
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
        return S_OK;
    case DUK_TYPE_NULL:
        out->vt = VT_NULL;
        return S_OK;
    case DUK_TYPE_BOOLEAN:
        out->vt = VT_BOOL;
        out->boolVal = duk_get_boolean(ctx, index) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    case DUK_TYPE_NUMBER: {
        const double number = duk_get_number(ctx, index);
        // Only whole numbers in LONG range become VT_I4, and -0 stays VT_R8 to keep its sign: 42
        // gives VT_I4, while 2.5 and 4294967296 give VT_R8.
        if (std::trunc(number) == number && number >= std::numeric_limits<LONG>::min() &&
            number <= std::numeric_limits<LONG>::max() && !(number == 0 && std::signbit(number))) {
            out->vt = VT_I4;
            out->lVal = static_cast<LONG>(number);
        } else {
            out->vt = VT_R8;
            out->dblVal = number;
        }
        return S_OK;
    }
    case DUK_TYPE_STRING: {
        const std::u16string text = toText(ctx, index);
        // vt is set only after the allocation succeeds, so on failure the VARIANT is still
        // VT_EMPTY and needs no clearing.
        out->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!out->bstrVal)
            return E_OUTOFMEMORY;
        out->vt = VT_BSTR;
        return S_OK;
    }
    case DUK_TYPE_OBJECT: {
        if (IDispatch* dispatch = DispatchObject::dispatchOf(ctx, index)) {
            // out owns a reference of its own, which VariantClear releases.
            dispatch->AddRef();
            out->vt = VT_DISPATCH;
            out->pdispVal = dispatch;
            return S_OK;
        }
        // Any other object, including arrays and functions, goes out as a wrapper whose one
        // initial reference becomes out's reference.
        IDispatchEx* wrapper = ScriptObjectDispatch::create(ctx, index);
        if (!wrapper)
            return E_OUTOFMEMORY;
        out->vt = VT_DISPATCH;
        out->pdispVal = wrapper;
        return S_OK;
    }
    default:
        // Buffer, pointer and lightfunc values are refused.
        return DISP_E_TYPEMISMATCH;
    }
}

void ScriptValues::push(duk_context* ctx, const VARIANT& value) {
    // VariantCopyInd follows the reference into a local copy, which is pushed and then cleared.
    if (value.vt & VT_BYREF) {
        VARIANT direct;
        VariantInit(&direct);
        if (SUCCEEDED(VariantCopyInd(&direct, &value)))
            push(ctx, direct);
        else
            duk_push_undefined(ctx);
        VariantClear(&direct);
        return;
    }
    // Tested before the switch because VT_ARRAY is a flag combined with the element type;
    // VT_ARRAY|VT_I4 reads its elements as VT_I4.
    if (value.vt & VT_ARRAY) {
        pushSafeArray(ctx, value.parray, static_cast<VARTYPE>(value.vt & VT_TYPEMASK));
        return;
    }
    switch (value.vt) {
    case VT_EMPTY:
        duk_push_undefined(ctx);
        return;
    case VT_NULL:
        duk_push_null(ctx);
        return;
    case VT_BOOL:
        duk_push_boolean(ctx, value.boolVal != VARIANT_FALSE);
        return;
    case VT_I1:
        duk_push_int(ctx, value.cVal);
        return;
    case VT_UI1:
        duk_push_uint(ctx, value.bVal);
        return;
    case VT_I2:
        duk_push_int(ctx, value.iVal);
        return;
    case VT_UI2:
        duk_push_uint(ctx, value.uiVal);
        return;
    case VT_I4:
    case VT_INT:
        duk_push_number(ctx, value.lVal);
        return;
    case VT_UI4:
    case VT_UINT:
        // Pushed as a double, so values above 2^31 keep their value.
        duk_push_number(ctx, value.ulVal);
        return;
    case VT_I8:
        duk_push_number(ctx, static_cast<double>(value.llVal));
        return;
    case VT_UI8:
        duk_push_number(ctx, static_cast<double>(value.ullVal));
        return;
    case VT_R4:
        duk_push_number(ctx, value.fltVal);
        return;
    case VT_R8:
    // VT_DATE arrives as its raw double, not as a script Date.
    case VT_DATE:
        duk_push_number(ctx, value.dblVal);
        return;
    case VT_CY:
        // CY counts ten-thousandths, so 25000 becomes 2.5.
        duk_push_number(ctx, static_cast<double>(value.cyVal.int64) / 10000.0);
        return;
    case VT_ERROR:
        // A missing optional value reads as undefined, as in the browser's script engine.
        if (value.scode == DISP_E_PARAMNOTFOUND)
            duk_push_undefined(ctx);
        else
            duk_push_number(ctx, value.scode);
        return;
    case VT_BSTR:
        // A null BSTR is treated as an empty string.
        pushString(ctx, value.bstrVal
                            ? std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal))
                            : std::u16string_view());
        return;
    case VT_DISPATCH:
        // A wrapper made by toVariant gives back the very same script object, which is why
        // p.Echo(rows) === rows holds.
        if (ScriptObjectDispatch::pushOriginal(ctx, value.pdispVal))
            return;
        if (value.pdispVal)
            DispatchObject::push(ctx, value.pdispVal);
        else
            duk_push_null(ctx);
        return;
    case VT_UNKNOWN: {
        if (ScriptObjectDispatch::pushOriginal(ctx, value.punkVal))
            return;
        com::ComPtr<IDispatch> dispatch;
        // A null interface, or one without IDispatch, becomes null.
        if (value.punkVal && SUCCEEDED(value.punkVal->QueryInterface(dispatch.put())))
            DispatchObject::push(ctx, dispatch.get());
        else
            duk_push_null(ctx);
        return;
    }
    default: {
        VARIANT number;
        VariantInit(&number);
        // Other types are tried as a double; a VT_DECIMAL of 1.5 gives 1.5, and types that cannot
        // convert give undefined.
        if (SUCCEEDED(VariantChangeType(&number, &value, 0, VT_R8)))
            duk_push_number(ctx, number.dblVal);
        else
            duk_push_undefined(ctx);
        return;
    }
    }
}

} // namespace sarnet::host
