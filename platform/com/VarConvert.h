// Conversions between automation types, one function per pair the components use. They follow
// VariantChangeType: numbers round half to even, values out of range give DISP_E_OVERFLOW and
// text that is no number gives DISP_E_TYPEMISMATCH.
#pragma once

#include "platform/com/Variant.h"

// Flags of the Var*From* functions.
#define VAR_TIMEVALUEONLY 0x00000001u
// Each flag is a distinct bit, so they can be combined. All of them fit in 16 bits and so survive
// the narrowing to USHORT in VarConvert.cpp.
#define VAR_DATEVALUEONLY 0x00000002u
#define VAR_VALIDDATE 0x00000004u
#define VAR_CALENDAR_HIJRI 0x00000008u
// Passed through to the converter like the other flags.
#define VAR_LOCALBOOL 0x00000010u
#define VAR_FORMAT_NOSUBSTITUTE 0x00000020u
#define VAR_FOURDIGITYEARS 0x00000040u

// On success the new BSTR belongs to the caller, who frees it with SysFreeString; on failure
// *pbstrOut is not written.
SARNET_API HRESULT VarBstrFromI1(CHAR cIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
SARNET_API HRESULT VarBstrFromUI1(BYTE bIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
SARNET_API HRESULT VarBstrFromI2(SHORT iVal, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
SARNET_API HRESULT VarBstrFromUI2(USHORT uiIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
SARNET_API HRESULT VarBstrFromI4(LONG lIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
SARNET_API HRESULT VarBstrFromUI4(ULONG ulIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
SARNET_API HRESULT VarBstrFromI8(LONGLONG llIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
SARNET_API HRESULT VarBstrFromR4(FLOAT fltIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
SARNET_API HRESULT VarBstrFromR8(DOUBLE dblIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
SARNET_API HRESULT VarBstrFromCy(CY cyIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
SARNET_API HRESULT VarBstrFromDate(DATE dateIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);
// The flags always gain VARIANT_ALPHABOOL.
SARNET_API HRESULT VarBstrFromBool(VARIANT_BOOL boolIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);

// A null strIn gives DISP_E_TYPEMISMATCH. The text is first copied into a BSTR, so E_OUTOFMEMORY
// is also possible. The out value is written only on success.
SARNET_API HRESULT VarI2FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, SHORT* psOut);
SARNET_API HRESULT VarI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, LONG* plOut);
SARNET_API HRESULT VarUI1FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, BYTE* pbOut);
SARNET_API HRESULT VarUI2FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, USHORT* puiOut);
SARNET_API HRESULT VarUI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, ULONG* pulOut);
SARNET_API HRESULT VarR4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, FLOAT* pfltOut);
SARNET_API HRESULT VarR8FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DOUBLE* pdblOut);
SARNET_API HRESULT VarBoolFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags,
                                  VARIANT_BOOL* pboolOut);

// These take no locale or flags: the conversion uses LOCALE_USER_DEFAULT and flags 0.
SARNET_API HRESULT VarI2FromI4(LONG lIn, SHORT* psOut);
SARNET_API HRESULT VarI4FromR8(DOUBLE dblIn, LONG* plOut);
SARNET_API HRESULT VarI2FromR8(DOUBLE dblIn, SHORT* psOut);
SARNET_API HRESULT VarUI4FromI4(LONG lIn, ULONG* pulOut);
SARNET_API HRESULT VarI4FromUI4(ULONG ulIn, LONG* plOut);
