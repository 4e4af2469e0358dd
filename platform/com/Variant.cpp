/*
 * Implements VARIANT lifetime and copying. validType gates every entry point, so an unknown vt
 * leaves a variant untouched. copyOwned performs deep copies: arrays through SafeArrayCopy, BSTRs
 * by byte length and interfaces by AddRef; records are refused. VariantCopyInd dereferences a
 * reference into a temporary, deep copies it, then replaces the destination. The ChangeType pair
 * forwards to VariantConverter.
 */
#include "platform/com/Variant.h"

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/SafeArray.h"
#include "platform/com/VariantConverter.h"

#include <cstring>

namespace {

// Accepts everything up to VT_DECIMAL, the VT_I1 to VT_UINT range, VT_RECORD and the two
// pointer-sized integers.
bool validBaseType(VARTYPE vt) {
    return vt <= VT_DECIMAL || (vt >= VT_I1 && vt <= VT_UINT) || vt == VT_RECORD ||
           vt == VT_INT_PTR || vt == VT_UINT_PTR;
}

bool validType(VARTYPE vt) {
    // Any flag bit other than VT_ARRAY and VT_BYREF makes the type invalid.
    if (vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF))
        return false;
    VARTYPE base = vt & VT_TYPEMASK;
    // An array of, or reference to, VT_EMPTY or VT_NULL is refused.
    if ((vt & (VT_ARRAY | VT_BYREF)) && (base == VT_EMPTY || base == VT_NULL))
        return false;
    return validBaseType(base);
}

// Bytes a by-reference scalar points to. It is 0 for VT_VARIANT, VT_DECIMAL, VT_RECORD and the
// empty types, which VariantCopyInd either handles separately or rejects.
size_t valueSize(VARTYPE base) {
    switch (base) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_I8:
    case VT_UI8:
        return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_INT_PTR:
    case VT_UINT_PTR:
        return sizeof(void*);
    default:
        return 0;
    }
}

// Makes `dest` (holding nothing) own a copy of the value `src` has, which is not by reference.
HRESULT copyOwned(VARIANT* dest, const VARIANT* src) {
    // A bitwise copy already suffices for plain scalars; the branches below replace only the owned
    // parts.
    VARIANT result = *src;
    if (src->vt & VT_ARRAY) {
        // On failure dest is not written.
        HRESULT hr = SafeArrayCopy(src->parray, &result.parray);
        if (FAILED(hr))
            return hr;
    } else if (src->vt == VT_BSTR) {
        if (src->bstrVal) {
            // Copying by byte length keeps embedded nulls and odd byte lengths; a null BSTR stays
            // null.
            result.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src->bstrVal),
                                                   SysStringByteLen(src->bstrVal));
            if (!result.bstrVal)
                return E_OUTOFMEMORY;
        }
    } else if (src->vt == VT_UNKNOWN || src->vt == VT_DISPATCH) {
        if (src->punkVal)
            src->punkVal->AddRef();
    } else if (src->vt == VT_RECORD) {
        // Records are refused and dest is left as it was.
        return DISP_E_BADVARTYPE;
    }
    *dest = result;
    return S_OK;
}

} // namespace

void VariantInit(VARIANTARG* pvarg) {
    if (!pvarg)
        return;
    // The whole union is zeroed, so stale pointers never survive.
    std::memset(pvarg, 0, sizeof *pvarg);
    pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
    if (!pvarg)
        return E_INVALIDARG;
    if (!validType(pvarg->vt))
        return DISP_E_BADVARTYPE;
    // A reference owns nothing, so only its tag is reset.
    if (!(pvarg->vt & VT_BYREF)) {
        if (pvarg->vt & VT_ARRAY) {
            // If destruction fails, the variant keeps its array and tag.
            HRESULT hr = SafeArrayDestroy(pvarg->parray);
            if (FAILED(hr))
                return hr;
        } else if (pvarg->vt == VT_BSTR) {
            SysFreeString(pvarg->bstrVal);
        } else if (pvarg->vt == VT_UNKNOWN || pvarg->vt == VT_DISPATCH) {
            if (pvarg->punkVal)
                pvarg->punkVal->Release();
        }
    }
    VariantInit(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (!pvargDest || !pvargSrc)
        return E_INVALIDARG;
    // Without this check, clearing the destination would free the source before copying it.
    if (pvargDest == pvargSrc)
        return S_OK;
    if (!validType(pvargSrc->vt))
        return DISP_E_BADVARTYPE;
    // The destination is emptied first; if the copy then fails, it is left as VT_EMPTY.
    HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr))
        return hr;
    // A reference is copied as the reference; what it points to stays the caller's.
    if (pvargSrc->vt & VT_BYREF) {
        *pvargDest = *pvargSrc;
        return S_OK;
    }
    return copyOwned(pvargDest, pvargSrc);
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
    if (!pvarDest || !pvargSrc)
        return E_INVALIDARG;
    if (!validType(pvargSrc->vt))
        return DISP_E_BADVARTYPE;
    if (!(pvargSrc->vt & VT_BYREF))
        return VariantCopy(pvarDest, pvargSrc);
    // The union's pointer members overlap, so this one check covers every referenced type.
    if (!pvargSrc->byref)
        return E_INVALIDARG;

    VARIANT value;
    VariantInit(&value);
    VARTYPE type = pvargSrc->vt & ~VT_BYREF;
    // The referenced VARIANT is copied bitwise and then deep copied below by copyOwned.
    if (type == VT_VARIANT) {
        // A reference to a reference is no value.
        if (pvargSrc->pvarVal->vt & VT_BYREF)
            return E_INVALIDARG;
        value = *pvargSrc->pvarVal;
    } else if (type & VT_ARRAY) {
        value.vt = type;
        // The array pointer is read through the reference; copyOwned duplicates the array.
        value.parray = *pvargSrc->pparray;
    } else {
        size_t size = valueSize(type);
        if (size == 0)
            return DISP_E_BADVARTYPE;
        value.vt = type;
        // The scalar's bytes are read through the pointer into the start of the union.
        std::memcpy(&value.llVal, pvargSrc->byref, size);
    }

    // The copy is built before the destination is touched, so any failure leaves pvarDest as it
    // was.
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = copyOwned(&result, &value);
    if (FAILED(hr))
        return hr;
    // The source may be the destination itself; it is a reference, so clearing frees nothing.
    hr = VariantClear(pvarDest);
    if (FAILED(hr)) {
        // The finished copy is freed so nothing leaks when clearing the destination fails.
        VariantClear(&result);
        return hr;
    }
    *pvarDest = result;
    return S_OK;
}

HRESULT VariantChangeTypeEx(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, LCID lcid,
                            USHORT wFlags, VARTYPE vt) {
    return sarnet::com::VariantConverter(lcid, wFlags).change(pvargDest, pvarSrc, vt);
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                          VARTYPE vt) {
    // Uses LOCALE_USER_DEFAULT.
    return VariantChangeTypeEx(pvargDest, pvarSrc, LOCALE_USER_DEFAULT, wFlags, vt);
}
