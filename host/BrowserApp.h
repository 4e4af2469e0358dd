// The browser's automation object as the page's controls reach it through their site
// (SID_SWebBrowserApp): the browser window's handle, the page's address and the window's
// place. Navigation and the browser's bars are not played.
#pragma once

#include "host/UntypedDispatch.h"

#include <atomic>
#include <string>

namespace sarnet::host {

class BrowserApp final : public UntypedDispatch<IWebBrowserApp> {
public:
    // A new object with one reference.
    static BrowserApp* create(HWND window, std::u16string url);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

    HRESULT STDMETHODCALLTYPE GoBack() override;
    HRESULT STDMETHODCALLTYPE GoForward() override;
    HRESULT STDMETHODCALLTYPE GoHome() override;
    HRESULT STDMETHODCALLTYPE GoSearch() override;
    HRESULT STDMETHODCALLTYPE Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName,
                                       VARIANT* PostData, VARIANT* Headers) override;
    HRESULT STDMETHODCALLTYPE Refresh() override;
    HRESULT STDMETHODCALLTYPE Refresh2(VARIANT* Level) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE get_Application(IDispatch** ppDisp) override;
    HRESULT STDMETHODCALLTYPE get_Parent(IDispatch** ppDisp) override;
    HRESULT STDMETHODCALLTYPE get_Container(IDispatch** ppDisp) override;
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** ppDisp) override;
    HRESULT STDMETHODCALLTYPE get_TopLevelContainer(VARIANT_BOOL* pBool) override;
    HRESULT STDMETHODCALLTYPE get_Type(BSTR* Type) override;
    HRESULT STDMETHODCALLTYPE get_Left(LONG* pl) override;
    HRESULT STDMETHODCALLTYPE put_Left(LONG Left) override;
    HRESULT STDMETHODCALLTYPE get_Top(LONG* pl) override;
    HRESULT STDMETHODCALLTYPE put_Top(LONG Top) override;
    HRESULT STDMETHODCALLTYPE get_Width(LONG* pl) override;
    HRESULT STDMETHODCALLTYPE put_Width(LONG Width) override;
    HRESULT STDMETHODCALLTYPE get_Height(LONG* pl) override;
    HRESULT STDMETHODCALLTYPE put_Height(LONG Height) override;
    HRESULT STDMETHODCALLTYPE get_LocationName(BSTR* LocationName) override;
    HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* LocationURL) override;
    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* pBool) override;
    HRESULT STDMETHODCALLTYPE Quit() override;
    HRESULT STDMETHODCALLTYPE ClientToWindow(int* pcx, int* pcy) override;
    HRESULT STDMETHODCALLTYPE PutProperty(BSTR Property, VARIANT vtValue) override;
    HRESULT STDMETHODCALLTYPE GetProperty(BSTR Property, VARIANT* pvtValue) override;
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* Name) override;
    HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* pHWND) override;
    HRESULT STDMETHODCALLTYPE get_FullName(BSTR* FullName) override;
    HRESULT STDMETHODCALLTYPE get_Path(BSTR* Path) override;
    HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* pBool) override;
    HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL Value) override;
    HRESULT STDMETHODCALLTYPE get_StatusBar(VARIANT_BOOL* pBool) override;
    HRESULT STDMETHODCALLTYPE put_StatusBar(VARIANT_BOOL Value) override;
    HRESULT STDMETHODCALLTYPE get_StatusText(BSTR* StatusText) override;
    HRESULT STDMETHODCALLTYPE put_StatusText(BSTR StatusText) override;
    HRESULT STDMETHODCALLTYPE get_ToolBar(int* Value) override;
    HRESULT STDMETHODCALLTYPE put_ToolBar(int Value) override;
    HRESULT STDMETHODCALLTYPE get_MenuBar(VARIANT_BOOL* Value) override;
    HRESULT STDMETHODCALLTYPE put_MenuBar(VARIANT_BOOL Value) override;
    HRESULT STDMETHODCALLTYPE get_FullScreen(VARIANT_BOOL* pbFullScreen) override;
    HRESULT STDMETHODCALLTYPE put_FullScreen(VARIANT_BOOL bFullScreen) override;

private:
    BrowserApp(HWND window, std::u16string url) : m_window(window), m_url(std::move(url)) {}
    ~BrowserApp() = default;
    HRESULT windowRect(RECT& rect) const;

    HWND m_window;
    std::u16string m_url;
    std::atomic<ULONG> m_refs{1};
};

} // namespace sarnet::host
