// SAFEARRAY: bounded arrays of automation values, created and destroyed by the platform.
#pragma once

#include "platform/com/Variant.h"

// Declares the SAFEARRAY descriptor, its per-dimension bounds, the fFeatures flag bits and the
// functions that create, copy, query, lock and reach into such arrays. A caller makes an array
// with SafeArrayCreate or SafeArrayCreateVector and reads or writes it either one element at a
// time through SafeArrayGetElement and SafeArrayPutElement or through a raw pointer held between
// SafeArrayAccessData and SafeArrayUnaccessData. The caller ends with SafeArrayDestroy.
struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};
using LPSAFEARRAYBOUND = SAFEARRAYBOUND*;

// rgsabound is declared with one entry, but the descriptor carries cDims of them. cbElements is
// the size of one element in bytes.
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
};
using LPSAFEARRAY = SAFEARRAY*;

// Bits of fFeatures; the BSTR, UNKNOWN, DISPATCH and VARIANT bits tell which kind of element the
// array holds.
#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_RECORD 0x0020
#define FADF_HAVEIID 0x0040
#define FADF_HAVEVARTYPE 0x0080
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800

SARNET_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
// Makes a one-dimensional array: lLbound 0 with cElements 5 gives indices 0 to 4.
SARNET_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
SARNET_API HRESULT SafeArrayDestroy(SAFEARRAY* psa);
SARNET_API HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut);
SARNET_API UINT SafeArrayGetDim(SAFEARRAY* psa);
SARNET_API UINT SafeArrayGetElemsize(SAFEARRAY* psa);
SARNET_API HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt);
SARNET_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
SARNET_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);
SARNET_API HRESULT SafeArrayLock(SAFEARRAY* psa);
SARNET_API HRESULT SafeArrayUnlock(SAFEARRAY* psa);
// Each successful call pairs with one SafeArrayUnaccessData, and the pointer is used only in
// between.
SARNET_API HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
SARNET_API HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
SARNET_API HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
SARNET_API HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
