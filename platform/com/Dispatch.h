// IDispatch, the dynamic IDispatchEx of script engines, and IEnumVARIANT.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

// Forward declarations only: this header uses these two interfaces just through pointers, so their
// full definitions are not needed here.
struct ITypeInfo;
struct IServiceProvider;

// The late-bound calling interface. A caller maps a member name to a DISPID with GetIDsOfNames,
// then calls Invoke with that DISPID, with wFlags choosing method call, property get or property
// put, and with the arguments packed in DISPPARAMS.
struct IDispatch : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                                    LCID lcid, DISPID* rgDispId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid,
                                             WORD wFlags, DISPPARAMS* pDispParams,
                                             VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                             UINT* puArgErr) = 0;
};
using LPDISPATCH = IDispatch*;
// Binds the identifier of IDispatch. Dispatcher.cpp queries for it as IID_IDispatch when an
// argument must be converted to a dispatchable object.
SARNET_DEFINE_IID(IDispatch, 0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x46);

// Flags of IDispatchEx::GetDispID and DeleteMemberByName.
#define fdexNameCaseSensitive 0x00000001u
// Each name flag is its own bit, so callers OR several together into one grfdex argument.
#define fdexNameEnsure 0x00000002u
#define fdexNameImplicit 0x00000004u
#define fdexNameCaseInsensitive 0x00000008u
#define fdexNameInternal 0x00000010u
#define fdexNameNoDynamicProperties 0x00000020u
// Flags of IDispatchEx::GetNextDispID.
#define fdexEnumDefault 0x00000001u
// The enumeration flags are a separate set of bits, passed only to GetNextDispID.
#define fdexEnumAll 0x00000002u
// Member properties of IDispatchEx::GetMemberProperties.
#define fdexPropCanGet 0x00000001u
// Each capability has a Can bit and a Cannot bit side by side, so a member's properties can say
// yes or no for each capability separately.
#define fdexPropCannotGet 0x00000002u
#define fdexPropCanPut 0x00000004u
#define fdexPropCannotPut 0x00000008u
#define fdexPropCanPutRef 0x00000010u
#define fdexPropCannotPutRef 0x00000020u
#define fdexPropNoSideEffects 0x00000040u
#define fdexPropDynamicType 0x00000080u
#define fdexPropCanCall 0x00000100u
#define fdexPropCannotCall 0x00000200u
#define fdexPropCanConstruct 0x00000400u
#define fdexPropCannotConstruct 0x00000800u
#define fdexPropCanSourceEvents 0x00001000u
#define fdexPropCannotSourceEvents 0x00002000u
// The six Can bits ORed together: 0x1|0x4|0x10|0x100|0x400|0x1000 = 0x1515.
#define grfdexPropCanAll                                                                           \
    (fdexPropCanGet | fdexPropCanPut | fdexPropCanPutRef | fdexPropCanCall |                       \
     fdexPropCanConstruct | fdexPropCanSourceEvents)
// The six Cannot bits: 0x2|0x8|0x20|0x200|0x800|0x2000 = 0x2A2A.
#define grfdexPropCannotAll                                                                        \
    (fdexPropCannotGet | fdexPropCannotPut | fdexPropCannotPutRef | fdexPropCannotCall |           \
     fdexPropCannotConstruct | fdexPropCannotSourceEvents)
#define grfdexPropExtraAll (fdexPropNoSideEffects | fdexPropDynamicType)
// Every property bit: 0x1515|0x2A2A|0xC0 = 0x3FFF, which is bits 0 to 13 with no gaps.
#define grfdexPropAll (grfdexPropCanAll | grfdexPropCannotAll | grfdexPropExtraAll)

// Extends IDispatch with members that can change at run time. Names resolve through GetDispID
// under the fdexName flags. Members can be deleted by name or id and walked with GetNextDispID.
// InvokeEx also carries the caller's service provider.
struct IDispatchEx : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE GetDispID(BSTR bstrName, DWORD grfdex, DISPID* pid) = 0;
    virtual HRESULT STDMETHODCALLTYPE InvokeEx(DISPID id, LCID lcid, WORD wFlags, DISPPARAMS* pdp,
                                               VARIANT* pvarRes, EXCEPINFO* pei,
                                               IServiceProvider* pspCaller) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteMemberByName(BSTR bstrName, DWORD grfdex) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteMemberByDispID(DISPID id) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMemberProperties(DISPID id, DWORD grfdexFetch,
                                                          DWORD* pgrfdex) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMemberName(DISPID id, BSTR* pbstrName) = 0;
    // Walks members one at a time: each call takes the previous id and returns the next one in
    // `pid`.
    virtual HRESULT STDMETHODCALLTYPE GetNextDispID(DWORD grfdex, DISPID id, DISPID* pid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNameSpaceParent(IUnknown** ppunk) = 0;
};
SARNET_DEFINE_IID(IDispatchEx, 0xA6EF9860, 0xC720, 0x11D0, 0x93, 0x37, 0x00, 0xA0, 0xC9, 0x0D, 0xCA,
                  0xA9);

// A cursor over VARIANTs. Next fills up to `celt` entries and reports how many it fetched. Skip
// and Reset move the cursor, and Clone copies it.
struct IEnumVARIANT : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** ppEnum) = 0;
};
SARNET_DEFINE_IID(IEnumVARIANT, 0x00020404, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x46);
