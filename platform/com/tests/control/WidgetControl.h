// The control the framework tests drive: IWidget on ControlBase, with a window of its own that
// reports its creation and destruction, the stock BackColor, and events on Store. The page
// host's tests drive it too: keep what a page sees of it (window text, Count, events) stable.
#pragma once

#include "Widget.h"
#include "platform/com/ComObject.h"
#include "platform/com/ControlBase.h"

#include <string>

class CWidgetControl final
    : public sarnet::com::ComObject<CWidgetControl, IWidget, sarnet::com::ControlBase> {
public:
    using Interfaces = sarnet::com::InterfaceList<
        IWidget, IDispatch, IViewObjectEx, IViewObject2, IViewObject, IOleInPlaceObjectWindowless,
        IOleInPlaceObject, IOleWindow, IOleInPlaceActiveObject, IOleControl, IOleObject,
        IQuickActivate, IPersistStorage, IPersistStreamInit, IPersist, ISpecifyPropertyPages,
        IDataObject, IProvideClassInfo, IProvideClassInfo2, ISupportErrorInfo,
        IConnectionPointContainer, IObjectSafety>;
    static const sarnet::com::ObjectClass& objectClass();

    HRESULT STDMETHODCALLTYPE get_BackColor(OLE_COLOR* pclr) override;
    HRESULT STDMETHODCALLTYPE put_BackColor(OLE_COLOR clr) override;
    HRESULT STDMETHODCALLTYPE Store(BSTR bstrName, LONG lValue, SHORT sSmall,
                                    VARIANT_BOOL vbFlag) override;
    HRESULT STDMETHODCALLTYPE Fetch(BSTR bstrName, BSTR* pbstrValue) override;
    HRESULT STDMETHODCALLTYPE Count(LONG* plCount) override;
    HRESULT STDMETHODCALLTYPE Objects(IUnknown* punk, IDispatch* pdisp,
                                      VARIANT_BOOL* pvbSame) override;
    HRESULT STDMETHODCALLTYPE Echo(VARIANT vIn, VARIANT vOpt, VARIANT* pvOut) override;
    HRESULT STDMETHODCALLTYPE Swap(LONG lIn, LONG* plOut, BSTR* pbstrOut) override;
    HRESULT STDMETHODCALLTYPE get_Title(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE put_Title(BSTR bstr) override;
    HRESULT STDMETHODCALLTYPE Fail(LONG lCode) override;
    HRESULT STDMETHODCALLTYPE Sizes(ULONG ulSize, INT nCount, DOUBLE dValue,
                                    DOUBLE* pdSum) override;
    HRESULT STDMETHODCALLTYPE put_Label(BSTR* pbstrLabel) override;

protected:
    bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    HRESULT onDraw(const sarnet::com::DrawContext& context) override;

private:
    std::u16string m_name;
    LONG m_value = 0;
    std::u16string m_title;
    LONG m_draws = 0;
};
