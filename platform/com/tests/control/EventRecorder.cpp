/*
 * Records the events and property notifications a test's sink receives as text lines in a log
 * shared by reference. Invoke narrows each argument with argumentText and appends one line per
 * call. OnChanged and OnRequestEdit append their own lines. QueryInterface hands out the IDispatch
 * side for the events IID given at construction, so a connection point advising with that IID
 * reaches Invoke.
 */
#include "EventRecorder.h"

#include "platform/com/Bstr.h"
#include "platform/com/Guid.h"
#include "platform/com/Variant.h"
#include "platform/kernel/LastError.h"

namespace {

// An I4 prints in decimal. A BOOL prints its numeric value, so VARIANT_TRUE gives "-1". A BSTR is
// narrowed one code unit at a time, and a null BSTR gives "". Any other type gives "vt" plus its
// type number, e.g. VT_R8 gives "vt5".
std::string argumentText(const VARIANT& v) {
    switch (v.vt) {
    case VT_I4:
        return std::to_string(v.lVal);
    case VT_BOOL:
        return std::to_string(v.boolVal);
    case VT_BSTR: {
        std::string text;
        for (UINT i = 0; v.bstrVal && i < SysStringLen(v.bstrVal); ++i)
            text += static_cast<char>(v.bstrVal[i]);
        return text;
    }
    default:
        return "vt" + std::to_string(v.vt);
    }
}

} // namespace

HRESULT EventRecorder::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // IUnknown maps to the IDispatch base so identity queries match. AddRef only counts, because
    // Release never deletes and the recorder's owner keeps it alive.
    if (riid == IID_IPropertyNotifySink)
        *ppv = static_cast<IPropertyNotifySink*>(this);
    else if (riid == IID_IUnknown || riid == IID_IDispatch || riid == m_events)
        *ppv = static_cast<IDispatch*>(this);
    if (!*ppv)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT EventRecorder::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo)
        *pctinfo = 0;
    return S_OK;
}

HRESULT EventRecorder::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo)
        *ppTInfo = nullptr;
    return E_NOTIMPL;
}

HRESULT EventRecorder::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

// Arguments arrive last first.
HRESULT EventRecorder::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                              DISPPARAMS* pDispParams, VARIANT*, EXCEPINFO*, UINT*) {
    // The loop runs i from cArgs down to 1, so rgvarg's last element, the first argument, is
    // written first. For dispid 3 with rgvarg {I4 -1, BSTR "name"} the line is "3(name,-1)". A
    // null pDispParams gives "3()".
    std::string line = m_name + std::to_string(dispIdMember) + "(";
    for (UINT i = pDispParams ? pDispParams->cArgs : 0; i > 0; --i) {
        line += argumentText(pDispParams->rgvarg[i - 1]);
        if (i > 1)
            line += ",";
    }
    line += ")";
    // The marker puts a call with unexpected parameters into the logged line instead of failing
    // it.
    if (riid != IID_NULL || lcid != LOCALE_USER_DEFAULT || wFlags != DISPATCH_METHOD)
        line += " unexpected call";
    m_log.push_back(line);
    lastThread = GetCurrentThreadId();
    return S_OK;
}

HRESULT EventRecorder::OnChanged(DISPID dispID) {
    m_log.push_back(m_name + "changed " + std::to_string(dispID));
    return S_OK;
}

HRESULT EventRecorder::OnRequestEdit(DISPID dispID) {
    m_log.push_back(m_name + "request " + std::to_string(dispID));
    // Answering S_FALSE refuses the edit, while the request is still logged.
    return refuseEdits ? S_FALSE : S_OK;
}
