/*
 * Implements the widget test control on ControlBase: a class description naming its events, error
 * interface and OLE status, the IWidget methods, and the window and drawing hooks the base calls.
 * Store keeps a name and a sum that Fetch and Count read back, and fires events to connected
 * sinks. onMessage writes "created" into the window text, which onDraw then draws, and each draw
 * also raises what Count reports.
 */
#include "WidgetControl.h"

#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"
#include "platform/user/Gdi.h"
#include "platform/user/Windowing.h"

namespace {

std::u16string text(BSTR bstr) {
    // A null BSTR yields an empty string. The length comes from SysStringLen, so embedded null
    // characters are kept.
    return bstr ? std::u16string(bstr, SysStringLen(bstr)) : u"";
}

const sarnet::com::ObjectClass kWidgetClass = [] {
    sarnet::com::ObjectClass c;
    c.clsid = CLSID_Widget;
    c.typeLib = &WidgetLib_TypeLibDescriptor;
    // Two connection points are offered: the event interface that fire targets, and property
    // change notification.
    c.connectionPoints = {DIID__IWidgetEvents, IID_IPropertyNotifySink};
    c.errorInfoInterfaces = {IID_IWidget};
    c.miscStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE;
    return c;
}();

} // namespace

const sarnet::com::ObjectClass& CWidgetControl::objectClass() {
    return kWidgetClass;
}

HRESULT CWidgetControl::get_BackColor(OLE_COLOR* pclr) {
    return getBackColor(pclr);
}

HRESULT CWidgetControl::put_BackColor(OLE_COLOR clr) {
    return putBackColor(clr);
}

// Raises Changed(lValue), then Message(bstrName, vbFlag).
HRESULT CWidgetControl::Store(BSTR bstrName, LONG lValue, SHORT sSmall, VARIANT_BOOL vbFlag) {
    m_name = text(bstrName);
    // Both numbers are summed: Store(name, 10, 3, ...) keeps 13, which Count reads back.
    m_value = lValue + sSmall;
    fire(DIID__IWidgetEvents,
         [&](IDispatch* sink) { return _IWidgetEvents_Raise::Changed(sink, lValue); });
    fire(DIID__IWidgetEvents,
         [&](IDispatch* sink) { return _IWidgetEvents_Raise::Message(sink, bstrName, vbFlag); });
    return S_OK;
}

HRESULT CWidgetControl::Fetch(BSTR bstrName, BSTR* pbstrValue) {
    if (!pbstrValue)
        return E_POINTER;
    *pbstrValue = SysAllocString((text(bstrName) + u"=" + m_name).c_str());
    return S_OK;
}

// The value Store kept, plus how often the control has drawn.
HRESULT CWidgetControl::Count(LONG* plCount) {
    if (!plCount)
        return E_POINTER;
    *plCount = m_value + m_draws;
    return S_OK;
}

HRESULT CWidgetControl::Objects(IUnknown* punk, IDispatch* pdisp, VARIANT_BOOL* pvbSame) {
    if (!pvbSame)
        return E_POINTER;
    *pvbSame = punk && punk == static_cast<IUnknown*>(pdisp) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CWidgetControl::Echo(VARIANT vIn, VARIANT, VARIANT* pvOut) {
    if (!pvOut)
        return E_POINTER;
    return VariantCopy(pvOut, &vIn);
}

HRESULT CWidgetControl::Swap(LONG lIn, LONG* plOut, BSTR* pbstrOut) {
    if (!plOut || !pbstrOut)
        return E_POINTER;
    *plOut = lIn * 2;
    // The parameter is in-out: the caller's string is freed before it is replaced with "swapped".
    SysFreeString(*pbstrOut);
    *pbstrOut = SysAllocString(u"swapped");
    return S_OK;
}

HRESULT CWidgetControl::get_Title(BSTR* pbstr) {
    if (!pbstr)
        return E_POINTER;
    *pbstr = SysAllocString(m_title.c_str());
    return S_OK;
}

HRESULT CWidgetControl::put_Title(BSTR bstr) {
    m_title = text(bstr);
    return S_OK;
}

HRESULT CWidgetControl::Fail(LONG lCode) {
    return error(u"The widget broke.", IID_IWidget, lCode == 0 ? E_INVALIDARG : E_FAIL);
}

HRESULT CWidgetControl::Sizes(ULONG ulSize, INT nCount, DOUBLE dValue, DOUBLE* pdSum) {
    if (!pdSum)
        return E_POINTER;
    *pdSum = static_cast<DOUBLE>(ulSize) + nCount + dValue;
    return S_OK;
}

HRESULT CWidgetControl::put_Label(BSTR* pbstrLabel) {
    if (!pbstrLabel)
        return E_POINTER;
    // Label shares m_title with Title, so setting Label changes what get_Title returns.
    m_title = text(*pbstrLabel);
    return S_OK;
}

// The window's creation shows in its text; its destruction raises Reset.
bool CWidgetControl::onMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    switch (msg) {
    case WM_CREATE:
        // onDraw reads this text back. Returning true marks the message handled with result 0.
        SetWindowTextW(window(), u"created");
        result = 0;
        return true;
    case WM_DESTROY:
        fire(DIID__IWidgetEvents,
             [](IDispatch* sink) { return _IWidgetEvents_Raise::Reset(sink); });
        result = 0;
        return true;
    default:
        return false;
    }
}

// Writes the window's text ("created"), or "drawn" without a window, at the bottom right
// corner of the bounds.
HRESULT CWidgetControl::onDraw(const sarnet::com::DrawContext& context) {
    ++m_draws;
    WCHAR text[32] = u"drawn";
    if (window())
        GetWindowTextW(window(), text, 32);
    TextOutW(context.hdc, context.bounds.right, context.bounds.bottom, text,
             static_cast<int>(std::char_traits<char16_t>::length(text)));
    return S_OK;
}
