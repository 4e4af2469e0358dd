/*
 * Implements each IWidget member on TestWidget. Every member stores its arguments in public
 * fields, counts the call and returns something derived simply from its inputs, so dispatch tests
 * can check what crossed the call. QueryInterface hands out the same IWidget pointer for IUnknown,
 * IDispatch and IWidget.
 */
#include "TestWidget.h"

#include "platform/com/Bstr.h"
#include "platform/com/ErrorInfo.h"

namespace sarnet::com::test {

namespace {

// A null BSTR reads as empty, and SysStringLen keeps any embedded NULs.
std::u16string text(BSTR bstr) {
    return bstr ? std::u16string(bstr, SysStringLen(bstr)) : u"";
}

} // namespace

HRESULT TestWidget::QueryInterface(REFIID riid, void** ppvObject) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWidget) {
        *ppvObject = static_cast<IWidget*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

HRESULT TestWidget::get_BackColor(OLE_COLOR* pclr) {
    ++calls;
    *pclr = color;
    return S_OK;
}

HRESULT TestWidget::put_BackColor(OLE_COLOR clr) {
    ++calls;
    color = clr;
    return S_OK;
}

HRESULT TestWidget::Store(BSTR bstrName, LONG lValue, SHORT sSmall, VARIANT_BOOL vbFlag) {
    ++calls;
    name = text(bstrName);
    value = lValue;
    small = sSmall;
    flag = vbFlag;
    return S_OK;
}

// Appends "!", so "key" returns "key!". The caller owns the new BSTR.
HRESULT TestWidget::Fetch(BSTR bstrName, BSTR* pbstrValue) {
    ++calls;
    *pbstrValue = SysAllocString((text(bstrName) + u"!").c_str());
    return S_OK;
}

// The count includes this call, so after two earlier calls it returns 3.
HRESULT TestWidget::Count(LONG* plCount) {
    *plCount = ++calls;
    return S_OK;
}

// A null punk gives VARIANT_FALSE even when pdisp is null too.
HRESULT TestWidget::Objects(IUnknown* punk, IDispatch* pdisp, VARIANT_BOOL* pvbSame) {
    ++calls;
    *pvbSame = punk && punk == static_cast<IUnknown*>(pdisp) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT TestWidget::Echo(VARIANT vIn, VARIANT vOpt, VARIANT* pvOut) {
    ++calls;
    // An omitted optional argument arrives as VT_ERROR carrying DISP_E_PARAMNOTFOUND.
    optionalMissing = vOpt.vt == VT_ERROR && vOpt.scode == DISP_E_PARAMNOTFOUND;
    return VariantCopy(pvOut, &vIn);
}

HRESULT TestWidget::Swap(LONG lIn, LONG* plOut, BSTR* pbstrOut) {
    ++calls;
    *plOut = lIn * 2;
    // The in-out string is freed before it is replaced; lIn 21 returns 42.
    SysFreeString(*pbstrOut);
    *pbstrOut = SysAllocString(u"swapped");
    return S_OK;
}

HRESULT TestWidget::get_Title(BSTR* pbstr) {
    ++calls;
    *pbstr = SysAllocString(title.c_str());
    return S_OK;
}

HRESULT TestWidget::put_Title(BSTR bstr) {
    ++calls;
    title = text(bstr);
    return S_OK;
}

HRESULT TestWidget::Fail(LONG lCode) {
    ++calls;
    // Zero returns E_INVALIDARG with no error info. Any other code sets thread error info with a
    // source and description, then returns E_FAIL.
    if (lCode == 0) {
        return E_INVALIDARG;
    }
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        create->SetSource(const_cast<LPOLESTR>(u"Widget"));
        create->SetDescription(const_cast<LPOLESTR>(u"The widget broke."));
        IErrorInfo* error = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&error)))) {
            SetErrorInfo(0, error);
            error->Release();
        }
        create->Release();
    }
    return E_FAIL;
}

// ulSize is widened to double first, so a negative nCount cannot wrap: 3, -5 and 0.5 sum to -1.5.
HRESULT TestWidget::Sizes(ULONG ulSize, INT nCount, DOUBLE dValue, DOUBLE* pdSum) {
    ++calls;
    *pdSum = static_cast<DOUBLE>(ulSize) + nCount + dValue;
    return S_OK;
}

// Writes the same title field that put_Title writes, reading the string through the pointer.
HRESULT TestWidget::put_Label(BSTR* pbstrLabel) {
    ++calls;
    title = text(*pbstrLabel);
    return S_OK;
}

} // namespace sarnet::com::test
