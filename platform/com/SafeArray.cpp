/*
 * Implements the SAFEARRAY calls on plain heap blocks. Each descriptor is allocated with a 16-byte
 * Header in front that holds the VARTYPE, followed by the SAFEARRAY and its bounds; element data
 * lives in a separate calloc block. Bounds are stored last dimension first, while callers pass
 * bounds and indices first dimension first. fFeatures, derived from the VARTYPE, decides how cells
 * are copied and released: BSTRs, interface pointers and VARIANTs own resources, and every other
 * type is raw bytes. A nonzero lock count makes destroy fail.
 */
#include "platform/com/SafeArray.h"

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The element type is kept in a header before the descriptor, where the platform keeps it.
struct Header {
    VARTYPE vt;
    // The padding brings the header to 16 bytes, and the static_assert holds that size.
    WORD reserved[7];
};
static_assert(sizeof(Header) == 16);

// This is valid only for descriptors made by allocateDescriptor, which place the Header directly
// before the SAFEARRAY.
Header* headerOf(SAFEARRAY* psa) {
    return reinterpret_cast<Header*>(psa) - 1;
}

// A return of 0 marks an unsupported type, and SafeArrayCreate refuses to create an array of it.
ULONG elementSize(VARTYPE vt) {
    switch (vt) {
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
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    case VT_DECIMAL:
        return sizeof(DECIMAL);
    default:
        return 0;
    }
}

// Only the four owning types get a resource flag; copyCell and clearCells decide how to handle
// each cell by these bits.
USHORT featuresOf(VARTYPE vt) {
    switch (vt) {
    case VT_BSTR:
        return FADF_BSTR | FADF_HAVEVARTYPE;
    case VT_UNKNOWN:
        return FADF_UNKNOWN | FADF_HAVEVARTYPE;
    case VT_DISPATCH:
        return FADF_DISPATCH | FADF_HAVEVARTYPE;
    case VT_VARIANT:
        return FADF_VARIANT | FADF_HAVEVARTYPE;
    default:
        return FADF_HAVEVARTYPE;
    }
}

// Number of elements, or 0 with `ok` false when it does not fit in memory.
size_t cellCount(const SAFEARRAY* psa, bool& ok) {
    ok = true;
    size_t count = 1;
    for (USHORT i = 0; i < psa->cDims; ++i) {
        size_t n = psa->rgsabound[i].cElements;
        // The product of element counts is capped at ULONG max: two dimensions of 70000 each give
        // 4.9e9 and fail. Any zero dimension makes the count 0.
        if (n != 0 && count > std::numeric_limits<ULONG>::max() / n) {
            ok = false;
            return 0;
        }
        count *= n;
    }
    return count;
}

// Releases what the cells own: strings, interfaces, variants.
void clearCells(SAFEARRAY* psa) {
    bool ok;
    size_t count = cellCount(psa, ok);
    if (!psa->pvData)
        return;
    auto* data = static_cast<BYTE*>(psa->pvData);
    for (size_t i = 0; i < count; ++i) {
        // The flags are tested in order BSTR, interface, then VARIANT, and each cell is released
        // by the first matching kind.
        BYTE* cell = data + i * psa->cbElements;
        if (psa->fFeatures & FADF_BSTR) {
            BSTR bstr;
            std::memcpy(&bstr, cell, sizeof bstr);
            SysFreeString(bstr);
        } else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
            IUnknown* unknown;
            std::memcpy(&unknown, cell, sizeof unknown);
            if (unknown)
                unknown->Release();
        } else if (psa->fFeatures & FADF_VARIANT) {
            VariantClear(reinterpret_cast<VARIANT*>(cell));
        }
    }
    // Cells are zeroed after release, so they hold null values rather than pointers that were just
    // freed.
    std::memset(data, 0, count * psa->cbElements);
}

// Offset of the cell at rgIndices (first index first); the first index varies fastest.
bool cellOffset(SAFEARRAY* psa, const LONG* rgIndices, size_t& offset) {
    size_t cell = 0;
    size_t multiplier = 1;
    for (USHORT dim = 0; dim < psa->cDims; ++dim) {
        // Bounds are stored last dimension first.
        const SAFEARRAYBOUND& bound = psa->rgsabound[psa->cDims - 1 - dim];
        // The subtraction is done in 64 bits, so a negative lower bound cannot overflow LONG.
        LONGLONG index = static_cast<LONGLONG>(rgIndices[dim]) - bound.lLbound;
        if (index < 0 || index >= static_cast<LONGLONG>(bound.cElements))
            return false;
        cell += static_cast<size_t>(index) * multiplier;
        multiplier *= bound.cElements;
    }
    offset = cell * psa->cbElements;
    return true;
}

SAFEARRAY* allocateDescriptor(VARTYPE vt, UINT cDims) {
    // SAFEARRAY itself holds one bound, so cDims-1 more are added. calloc zeroes cLocks and
    // pvData.
    size_t size = sizeof(Header) + sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    auto* block = static_cast<BYTE*>(std::calloc(1, size));
    if (!block)
        return nullptr;
    reinterpret_cast<Header*>(block)->vt = vt;
    auto* psa = reinterpret_cast<SAFEARRAY*>(block + sizeof(Header));
    psa->cDims = static_cast<USHORT>(cDims);
    psa->cbElements = elementSize(vt);
    psa->fFeatures = featuresOf(vt);
    return psa;
}

void freeDescriptor(SAFEARRAY* psa) {
    std::free(headerOf(psa));
}

bool allocateData(SAFEARRAY* psa) {
    bool ok;
    size_t count = cellCount(psa, ok);
    // The second test guards count*cbElements against overflowing size_t.
    if (!ok || count > std::numeric_limits<size_t>::max() / (psa->cbElements ? psa->cbElements : 1))
        return false;
    // At least one element is allocated, so an array with no elements still gets a non-null
    // pvData. Zero fill leaves owning cells null.
    psa->pvData = std::calloc(count ? count : 1, psa->cbElements);
    return psa->pvData != nullptr;
}

// Copies one cell's value into `dest`, which holds nothing yet.
HRESULT copyCell(SAFEARRAY* psa, const BYTE* src, BYTE* dest) {
    if (psa->fFeatures & FADF_BSTR) {
        BSTR bstr;
        std::memcpy(&bstr, src, sizeof bstr);
        BSTR copy = nullptr;
        if (bstr) {
            // Copying by byte length keeps the exact length and any embedded NULs. A null BSTR
            // stays null.
            copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(bstr), SysStringByteLen(bstr));
            if (!copy)
                return E_OUTOFMEMORY;
        }
        std::memcpy(dest, &copy, sizeof copy);
        return S_OK;
    }
    if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown* unknown;
        std::memcpy(&unknown, src, sizeof unknown);
        // The copy shares the same interface pointer and takes its own reference.
        if (unknown)
            unknown->AddRef();
        std::memcpy(dest, &unknown, sizeof unknown);
        return S_OK;
    }
    if (psa->fFeatures & FADF_VARIANT) {
        auto* target = reinterpret_cast<VARIANT*>(dest);
        // `dest` holds nothing yet, so it is initialized before VariantCopy.
        VariantInit(target);
        return VariantCopy(target, reinterpret_cast<const VARIANT*>(src));
    }
    std::memcpy(dest, src, psa->cbElements);
    return S_OK;
}

} // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
    // The limit of 0xFFFF exists because cDims is stored in a USHORT.
    if (cDims == 0 || cDims > 0xFFFF || !rgsabound || elementSize(vt) == 0)
        return nullptr;
    SAFEARRAY* psa = allocateDescriptor(vt, cDims);
    if (!psa)
        return nullptr;
    // Bounds are stored reversed: the caller's first dimension lands in the last slot.
    for (UINT i = 0; i < cDims; ++i)
        psa->rgsabound[cDims - 1 - i] = rgsabound[i];
    if (!allocateData(psa)) {
        freeDescriptor(psa);
        return nullptr;
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    // SAFEARRAYBOUND lists cElements before lLbound.
    SAFEARRAYBOUND bound{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (!psa)
        return S_OK;
    // A locked array is left untouched, with its cells and memory intact.
    if (psa->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    clearCells(psa);
    std::free(psa->pvData);
    freeDescriptor(psa);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (!ppsaOut)
        return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (!psa)
        return S_OK;
    // Bounds are copied as stored, without reordering. The features are recomputed from the
    // VARTYPE kept in the header.
    SAFEARRAY* copy = allocateDescriptor(headerOf(psa)->vt, psa->cDims);
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy->rgsabound, psa->rgsabound, psa->cDims * sizeof(SAFEARRAYBOUND));
    if (!allocateData(copy)) {
        freeDescriptor(copy);
        return E_OUTOFMEMORY;
    }
    bool ok;
    size_t count = cellCount(psa, ok);
    auto* src = static_cast<const BYTE*>(psa->pvData);
    auto* dest = static_cast<BYTE*>(copy->pvData);
    for (size_t i = 0; i < count; ++i) {
        // If a copy fails part way, SafeArrayDestroy releases the copied cells. Cells not yet
        // reached are still zero from calloc, so releasing them does nothing.
        HRESULT hr = copyCell(psa, src + i * psa->cbElements, dest + i * psa->cbElements);
        if (FAILED(hr)) {
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *ppsaOut = copy;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) {
    return psa ? psa->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa) {
    return psa ? psa->cbElements : 0;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
    if (!psa || !pvt)
        return E_INVALIDARG;
    *pvt = headerOf(psa)->vt;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (!psa || !plLbound)
        return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (!psa || !plUbound)
        return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& bound = psa->rgsabound[psa->cDims - nDim];
    *plUbound = static_cast<LONG>(static_cast<LONGLONG>(bound.lLbound) + bound.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (!psa)
        return E_INVALIDARG;
    // 0xFFFF is the largest value cLocks, a USHORT, can hold.
    if (psa->cLocks == 0xFFFF)
        return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (!psa)
        return E_INVALIDARG;
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (!psa || !ppvData)
        return E_INVALIDARG;
    HRESULT hr = SafeArrayLock(psa);
    *ppvData = SUCCEEDED(hr) ? psa->pvData : nullptr;
    return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
    return SafeArrayUnlock(psa);
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (!psa || !rgIndices || !pv)
        return E_INVALIDARG;
    size_t offset;
    if (!cellOffset(psa, rgIndices, offset))
        return DISP_E_BADINDEX;
    const BYTE* cell = static_cast<const BYTE*>(psa->pvData) + offset;
    // For VARIANT arrays, `pv` is a VARIANT that receives a copy of the cell.
    if (psa->fFeatures & FADF_VARIANT)
        return VariantCopy(static_cast<VARIANT*>(pv), reinterpret_cast<const VARIANT*>(cell));
    return copyCell(psa, cell, static_cast<BYTE*>(pv));
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
    if (!psa || !rgIndices)
        return E_INVALIDARG;
    size_t offset;
    if (!cellOffset(psa, rgIndices, offset))
        return DISP_E_BADINDEX;
    BYTE* cell = static_cast<BYTE*>(psa->pvData) + offset;
    if (psa->fFeatures & FADF_VARIANT) {
        if (!pv)
            return E_INVALIDARG;
        return VariantCopy(reinterpret_cast<VARIANT*>(cell), static_cast<const VARIANT*>(pv));
    }
    // Strings and interfaces come as the value itself, other types by pointer.
    if (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)) {
        // For BSTR and interface arrays, `pv` is the string or interface itself. It is copied into
        // `fresh` first, so a failed allocation leaves the cell unchanged before the old value is
        // released.
        void* value = pv;
        BYTE fresh[sizeof(void*)];
        HRESULT hr = copyCell(psa, reinterpret_cast<const BYTE*>(&value), fresh);
        if (FAILED(hr))
            return hr;
        void* old;
        std::memcpy(&old, cell, sizeof old);
        if (psa->fFeatures & FADF_BSTR)
            SysFreeString(static_cast<BSTR>(old));
        else if (old)
            static_cast<IUnknown*>(old)->Release();
        std::memcpy(cell, fresh, sizeof fresh);
        return S_OK;
    }
    if (!pv)
        return E_INVALIDARG;
    // For all other types, cbElements bytes are copied from the buffer that `pv` points to.
    std::memcpy(cell, pv, psa->cbElements);
    return S_OK;
}
