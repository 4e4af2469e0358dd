#include "host/BrowserApp.h"

#include "platform/user/Windowing.h"

namespace sarnet::host {

namespace {

HRESULT text(BSTR* out, std::u16string_view value) {
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT number(LONG* out, LONG value) {
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

HRESULT flag(VARIANT_BOOL* out, bool value) {
    if (!out)
        return E_POINTER;
    *out = value ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

} // namespace

BrowserApp* BrowserApp::create(HWND window, std::u16string url) {
    return new BrowserApp(window, std::move(url));
}

HRESULT BrowserApp::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IWebBrowser ||
        riid == IID_IWebBrowserApp) {
        *ppv = static_cast<IWebBrowserApp*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG BrowserApp::AddRef() {
    return ++m_refs;
}

ULONG BrowserApp::Release() {
    const ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT BrowserApp::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT BrowserApp::windowRect(RECT& rect) const {
    return GetWindowRect(m_window, &rect) ? S_OK : E_FAIL;
}

HRESULT BrowserApp::get_HWND(SHANDLE_PTR* pHWND) {
    if (!pHWND)
        return E_POINTER;
    *pHWND = reinterpret_cast<SHANDLE_PTR>(m_window);
    return S_OK;
}

HRESULT BrowserApp::get_LocationURL(BSTR* LocationURL) {
    return text(LocationURL, m_url);
}

HRESULT BrowserApp::get_LocationName(BSTR* LocationName) {
    return text(LocationName, m_url);
}

HRESULT BrowserApp::get_Name(BSTR* Name) {
    return text(Name, u"Sarnet page host");
}

HRESULT BrowserApp::get_FullName(BSTR* FullName) {
    return text(FullName, u"pagehost");
}

HRESULT BrowserApp::get_Path(BSTR* Path) {
    return text(Path, u"");
}

HRESULT BrowserApp::get_Type(BSTR* Type) {
    return text(Type, u"HTML Document");
}

HRESULT BrowserApp::get_Visible(VARIANT_BOOL* pBool) {
    return flag(pBool, true);
}

HRESULT BrowserApp::get_Busy(VARIANT_BOOL* pBool) {
    return flag(pBool, false);
}

HRESULT BrowserApp::get_TopLevelContainer(VARIANT_BOOL* pBool) {
    return flag(pBool, true);
}

HRESULT BrowserApp::get_Application(IDispatch** ppDisp) {
    if (!ppDisp)
        return E_POINTER;
    *ppDisp = static_cast<IWebBrowserApp*>(this);
    AddRef();
    return S_OK;
}

HRESULT BrowserApp::get_Left(LONG* pl) {
    RECT rect{};
    const HRESULT hr = windowRect(rect);
    return FAILED(hr) ? hr : number(pl, rect.left);
}

HRESULT BrowserApp::get_Top(LONG* pl) {
    RECT rect{};
    const HRESULT hr = windowRect(rect);
    return FAILED(hr) ? hr : number(pl, rect.top);
}

HRESULT BrowserApp::get_Width(LONG* pl) {
    RECT rect{};
    const HRESULT hr = windowRect(rect);
    return FAILED(hr) ? hr : number(pl, rect.right - rect.left);
}

HRESULT BrowserApp::get_Height(LONG* pl) {
    RECT rect{};
    const HRESULT hr = windowRect(rect);
    return FAILED(hr) ? hr : number(pl, rect.bottom - rect.top);
}

HRESULT BrowserApp::GoBack() {
    return E_NOTIMPL;
}

HRESULT BrowserApp::GoForward() {
    return E_NOTIMPL;
}

HRESULT BrowserApp::GoHome() {
    return E_NOTIMPL;
}

HRESULT BrowserApp::GoSearch() {
    return E_NOTIMPL;
}

HRESULT BrowserApp::Navigate(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::Refresh() {
    return E_NOTIMPL;
}

HRESULT BrowserApp::Refresh2(VARIANT*) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::Stop() {
    return E_NOTIMPL;
}

HRESULT BrowserApp::get_Parent(IDispatch**) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::get_Container(IDispatch**) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::get_Document(IDispatch**) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::put_Left(LONG) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::put_Top(LONG) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::put_Width(LONG) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::put_Height(LONG) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::Quit() {
    return E_NOTIMPL;
}

HRESULT BrowserApp::ClientToWindow(int*, int*) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::PutProperty(BSTR, VARIANT) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::GetProperty(BSTR, VARIANT*) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::put_Visible(VARIANT_BOOL) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::get_StatusBar(VARIANT_BOOL*) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::put_StatusBar(VARIANT_BOOL) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::get_StatusText(BSTR*) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::put_StatusText(BSTR) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::get_ToolBar(int*) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::put_ToolBar(int) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::get_MenuBar(VARIANT_BOOL*) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::put_MenuBar(VARIANT_BOOL) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::get_FullScreen(VARIANT_BOOL*) {
    return E_NOTIMPL;
}

HRESULT BrowserApp::put_FullScreen(VARIANT_BOOL) {
    return E_NOTIMPL;
}
} // namespace sarnet::host
