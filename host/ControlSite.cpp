#include "host/ControlSite.h"

#include "platform/user/Windowing.h"

namespace sarnet::host {

ControlSite* ControlSite::create(HWND pageWindow, HWND browserWindow, const RECT& position,
                                 IMoniker* moniker, IWebBrowserApp* browser) {
    return new ControlSite(pageWindow, browserWindow, position, moniker, browser);
}

ControlSite::ControlSite(HWND pageWindow, HWND browserWindow, const RECT& position,
                         IMoniker* moniker, IWebBrowserApp* browser)
    : m_pageWindow(pageWindow), m_browserWindow(browserWindow), m_position(position),
      m_moniker(moniker), m_browser(browser) {}

HRESULT ControlSite::attach(IUnknown* control) {
    com::ComPtr<IOleObject> object;
    if (FAILED(control->QueryInterface(object.put())))
        return S_OK; // a plain automation object: nothing to site
    DWORD misc = 0;
    if (FAILED(object->GetMiscStatus(DVASPECT_CONTENT, &misc)))
        misc = 0;
    HRESULT hr = object->SetClientSite(static_cast<IOleClientSite*>(this));
    if (FAILED(hr))
        return hr;
    m_object = object;
    com::ComPtr<IPersistStreamInit> persist;
    if (SUCCEEDED(control->QueryInterface(persist.put())))
        persist->InitNew();
    if (!(misc & OLEMISC_INVISIBLEATRUNTIME)) {
        RECT position = m_position;
        object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0,
                       m_pageWindow, &position);
    }
    return S_OK;
}

void ControlSite::detach() {
    com::ComPtr<ControlSite> keep(this);
    m_attached = false;
    if (m_inPlace)
        m_inPlace->InPlaceDeactivate();
    m_inPlace.reset();
    m_active.reset();
    if (com::ComPtr<IOleObject> object = std::move(m_object)) {
        object->Close(OLECLOSE_NOSAVE);
        object->SetClientSite(nullptr);
    }
    m_browser.reset();
    m_moniker.reset();
}

HWND ControlSite::controlWindow() const {
    HWND window = nullptr;
    if (m_inPlace && !m_windowless && SUCCEEDED(m_inPlace->GetWindow(&window)))
        return window;
    return nullptr;
}

HRESULT ControlSite::draw(HDC dc) const {
    if (!m_object)
        return E_NOINTERFACE;
    com::ComPtr<IViewObject> view;
    HRESULT hr = m_object->QueryInterface(view.put());
    if (FAILED(hr))
        return hr;
    const RECTL bounds{m_position.left, m_position.top, m_position.right, m_position.bottom};
    return view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr,
                      nullptr, 0);
}

bool ControlSite::takeRepaintRequest() {
    const bool requested = m_repaint;
    m_repaint = false;
    return requested;
}

HRESULT ControlSite::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite)
        *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite ||
             riid == IID_IOleInPlaceSiteEx || riid == IID_IOleInPlaceSiteWindowless)
        *ppv = static_cast<IOleInPlaceSiteWindowless*>(this);
    else if (riid == IID_IOleInPlaceUIWindow || riid == IID_IOleInPlaceFrame)
        *ppv = static_cast<IOleInPlaceFrame*>(this);
    else if (riid == IID_IServiceProvider)
        *ppv = static_cast<IServiceProvider*>(this);
    else if (riid == IID_IDispatch)
        *ppv = static_cast<IDispatch*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG ControlSite::AddRef() {
    return ++m_refs;
}

ULONG ControlSite::Release() {
    const ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT ControlSite::SaveObject() {
    return S_OK;
}

HRESULT ControlSite::GetMoniker(DWORD, DWORD dwWhichMoniker, IMoniker** ppmk) {
    if (!ppmk)
        return E_POINTER;
    *ppmk = nullptr;
    // The container's moniker names the page; the object has none of its own.
    if (dwWhichMoniker != OLEWHICHMK_CONTAINER || !m_moniker)
        return E_FAIL;
    return m_moniker.copyTo(ppmk);
}

HRESULT ControlSite::GetContainer(IOleContainer** ppContainer) {
    if (ppContainer)
        *ppContainer = nullptr;
    return E_NOINTERFACE;
}

HRESULT ControlSite::ShowObject() {
    return S_OK;
}

HRESULT ControlSite::OnShowWindow(BOOL) {
    return S_OK;
}

HRESULT ControlSite::RequestNewObjectLayout() {
    return E_NOTIMPL;
}

HRESULT ControlSite::GetWindow(HWND* phwnd) {
    if (!phwnd)
        return E_POINTER;
    *phwnd = m_pageWindow;
    return S_OK;
}

HRESULT ControlSite::ContextSensitiveHelp(BOOL) {
    return S_OK;
}

HRESULT ControlSite::CanInPlaceActivate() {
    return S_OK;
}

HRESULT ControlSite::OnInPlaceActivate() {
    m_inPlace.reset();
    if (m_object)
        m_object->QueryInterface(m_inPlace.put());
    return S_OK;
}

HRESULT ControlSite::OnUIActivate() {
    return S_OK;
}

HRESULT ControlSite::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                      LPRECT lprcPosRect, LPRECT lprcClipRect,
                                      LPOLEINPLACEFRAMEINFO lpFrameInfo) {
    if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect)
        return E_POINTER;
    *ppFrame = static_cast<IOleInPlaceFrame*>(this);
    AddRef();
    *ppDoc = nullptr;
    *lprcPosRect = m_position;
    *lprcClipRect = m_position;
    if (lpFrameInfo) {
        lpFrameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
        lpFrameInfo->fMDIApp = FALSE;
        lpFrameInfo->hwndFrame = m_browserWindow;
        lpFrameInfo->haccel = nullptr;
        lpFrameInfo->cAccelEntries = 0;
    }
    return S_OK;
}

HRESULT ControlSite::Scroll(SIZE) {
    return E_NOTIMPL;
}

HRESULT ControlSite::OnUIDeactivate(BOOL) {
    return S_OK;
}

HRESULT ControlSite::OnInPlaceDeactivate() {
    m_inPlace.reset();
    m_windowless = false;
    return S_OK;
}

HRESULT ControlSite::DiscardUndoState() {
    return S_OK;
}

HRESULT ControlSite::DeactivateAndUndo() {
    return m_inPlace ? m_inPlace->UIDeactivate() : S_OK;
}

HRESULT ControlSite::OnPosRectChange(LPCRECT lprcPosRect) {
    if (!lprcPosRect)
        return E_POINTER;
    m_position = *lprcPosRect;
    if (m_inPlace)
        m_inPlace->SetObjectRects(&m_position, &m_position);
    return S_OK;
}

HRESULT ControlSite::OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD dwFlags) {
    if (pfNoRedraw)
        *pfNoRedraw = FALSE;
    m_windowless = (dwFlags & ACTIVATE_WINDOWLESS) != 0;
    m_inPlace.reset();
    if (m_object) {
        if (m_windowless) {
            com::ComPtr<IOleInPlaceObjectWindowless> windowless;
            if (SUCCEEDED(m_object->QueryInterface(windowless.put())))
                m_inPlace = windowless.get();
        } else {
            m_object->QueryInterface(m_inPlace.put());
        }
    }
    return S_OK;
}

HRESULT ControlSite::OnInPlaceDeactivateEx(BOOL) {
    return OnInPlaceDeactivate();
}

HRESULT ControlSite::RequestUIActivate() {
    return S_OK;
}

HRESULT ControlSite::CanWindowlessActivate() {
    return S_OK;
}

HRESULT ControlSite::GetCapture() {
    return S_FALSE;
}

HRESULT ControlSite::SetCapture(BOOL) {
    return S_OK;
}

HRESULT ControlSite::GetFocus() {
    return S_OK;
}

HRESULT ControlSite::SetFocus(BOOL) {
    return S_OK;
}

HRESULT ControlSite::GetDC(LPCRECT, DWORD, HDC* phDC) {
    if (phDC)
        *phDC = nullptr;
    return E_NOTIMPL;
}

HRESULT ControlSite::ReleaseDC(HDC) {
    return E_NOTIMPL;
}

HRESULT ControlSite::InvalidateRect(LPCRECT pRect, BOOL fErase) {
    m_repaint = true;
    ::InvalidateRect(m_pageWindow, pRect ? pRect : &m_position, fErase);
    return S_OK;
}

HRESULT ControlSite::InvalidateRgn(HRGN, BOOL fErase) {
    return InvalidateRect(nullptr, fErase);
}

HRESULT ControlSite::ScrollRect(INT, INT, LPCRECT, LPCRECT) {
    return InvalidateRect(nullptr, FALSE);
}

HRESULT ControlSite::AdjustRect(LPRECT prc) {
    return prc ? S_OK : E_INVALIDARG;
}

HRESULT ControlSite::OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) {
    if (!plResult)
        return E_POINTER;
    *plResult = DefWindowProcW(m_pageWindow, msg, wParam, lParam);
    return S_OK;
}

HRESULT ControlSite::GetBorder(LPRECT) {
    return INPLACE_E_NOTOOLSPACE;
}

HRESULT ControlSite::RequestBorderSpace(LPCBORDERWIDTHS) {
    return INPLACE_E_NOTOOLSPACE;
}

HRESULT ControlSite::SetBorderSpace(LPCBORDERWIDTHS) {
    return OLE_E_INVALIDRECT;
}

HRESULT ControlSite::SetActiveObject(IOleInPlaceActiveObject* pActiveObject, LPCOLESTR) {
    m_active = pActiveObject;
    return S_OK;
}

HRESULT ControlSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) {
    return S_OK;
}

HRESULT ControlSite::SetMenu(HMENU, HOLEMENU, HWND) {
    return S_OK;
}

HRESULT ControlSite::RemoveMenus(HMENU) {
    return S_OK;
}

HRESULT ControlSite::SetStatusText(LPCOLESTR) {
    return S_OK;
}

HRESULT ControlSite::EnableModeless(BOOL) {
    return S_OK;
}

HRESULT ControlSite::TranslateAccelerator(LPMSG, WORD) {
    return S_FALSE;
}

HRESULT ControlSite::QueryService(REFGUID guidService, REFIID riid, void** ppvObject) {
    if (!ppvObject)
        return E_POINTER;
    *ppvObject = nullptr;
    if (guidService == SID_SWebBrowserApp && m_browser)
        return m_browser->QueryInterface(riid, ppvObject);
    return E_NOINTERFACE;
}

HRESULT ControlSite::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS*,
                            VARIANT* pVarResult, EXCEPINFO*, UINT*) {
    if (!(wFlags & DISPATCH_PROPERTYGET) || !pVarResult)
        return DISP_E_MEMBERNOTFOUND;
    VariantInit(pVarResult);
    switch (dispIdMember) {
    case DISPID_AMBIENT_USERMODE:
        pVarResult->vt = VT_BOOL;
        pVarResult->boolVal = VARIANT_TRUE; // the page runs; nobody designs it
        return S_OK;
    case DISPID_AMBIENT_UIDEAD:
    case DISPID_AMBIENT_SHOWHATCHING:
    case DISPID_AMBIENT_SHOWGRABHANDLES:
        pVarResult->vt = VT_BOOL;
        pVarResult->boolVal = VARIANT_FALSE;
        return S_OK;
    case DISPID_AMBIENT_LOCALEID:
        pVarResult->vt = VT_I4;
        pVarResult->lVal = 0x0409;
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace sarnet::host
