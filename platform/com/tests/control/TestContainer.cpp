/*
 * Implements the test site: the constructor opens a top-level window of a class registered once,
 * and the site methods answer a control's activation calls from the fields a test sets (position,
 * allowWindowless). Each notification is counted in a public counter the test reads afterwards.
 */
#include "TestContainer.h"

namespace {

const WCHAR* containerClass() {
    // This is a function-local static, so registration runs once per process. Its result is
    // ignored, and a failed registration shows only as CreateWindowExW failing.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &DefWindowProcW;
        wc.lpszClassName = u"TestContainerWindow";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    return u"TestContainerWindow";
}

} // namespace

TestContainer::TestContainer(const RECT& position) : position(position) {
    // The window is always 800 by 600 at the origin. `position` does not place it; it reaches the
    // control only through GetWindowContext.
    m_window = CreateWindowExW(0, containerClass(), u"container", WS_OVERLAPPEDWINDOW, 0, 0, 800,
                               600, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(m_window, SW_SHOW);
}

TestContainer::~TestContainer() {
    if (m_window)
        DestroyWindow(m_window);
}

HRESULT TestContainer::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // IUnknown maps to the IOleClientSite base. IOleWindow and every in-place site interface map
    // to the IOleInPlaceSiteWindowless base.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite)
        *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite ||
             riid == IID_IOleInPlaceSiteEx || riid == IID_IOleInPlaceSiteWindowless)
        *ppv = static_cast<IOleInPlaceSiteWindowless*>(this);
    if (!*ppv)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT TestContainer::SaveObject() {
    ++saves;
    return S_OK;
}

HRESULT TestContainer::GetMoniker(DWORD, DWORD, IMoniker** ppmk) {
    if (ppmk)
        *ppmk = nullptr;
    return E_NOTIMPL;
}

HRESULT TestContainer::GetContainer(IOleContainer** ppContainer) {
    if (ppContainer)
        *ppContainer = nullptr;
    return E_NOINTERFACE;
}

HRESULT TestContainer::GetWindow(HWND* phwnd) {
    if (!phwnd)
        return E_POINTER;
    *phwnd = m_window;
    return S_OK;
}

HRESULT TestContainer::OnInPlaceActivate() {
    ++activations;
    return S_OK;
}

HRESULT TestContainer::OnUIActivate() {
    ++uiActivations;
    return S_OK;
}

// No frame or document window is given. The position and the clip rectangle are both `position`,
// so with {3, 4, 53, 24} the control gets a 50 by 20 area.
HRESULT TestContainer::GetWindowContext(IOleInPlaceFrame** ppFrame, IOleInPlaceUIWindow** ppDoc,
                                        LPRECT lprcPosRect, LPRECT lprcClipRect,
                                        LPOLEINPLACEFRAMEINFO) {
    if (ppFrame)
        *ppFrame = nullptr;
    if (ppDoc)
        *ppDoc = nullptr;
    if (lprcPosRect)
        *lprcPosRect = position;
    if (lprcClipRect)
        *lprcClipRect = position;
    return S_OK;
}

HRESULT TestContainer::OnUIDeactivate(BOOL) {
    ++uiDeactivations;
    return S_OK;
}

HRESULT TestContainer::OnInPlaceDeactivate() {
    ++deactivations;
    return S_OK;
}

// The control is told it must redraw. The flags record whether it went windowless, and this
// activation counts the same as OnInPlaceActivate.
HRESULT TestContainer::OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD dwFlags) {
    if (pfNoRedraw)
        *pfNoRedraw = FALSE;
    activationFlags = dwFlags;
    ++activations;
    return S_OK;
}

HRESULT TestContainer::OnInPlaceDeactivateEx(BOOL) {
    ++deactivations;
    return S_OK;
}

HRESULT TestContainer::CanWindowlessActivate() {
    return allowWindowless ? S_OK : S_FALSE;
}

HRESULT TestContainer::GetDC(LPCRECT, DWORD, HDC* phDC) {
    if (phDC)
        *phDC = nullptr;
    return E_NOTIMPL;
}

HRESULT TestContainer::InvalidateRect(LPCRECT, BOOL) {
    ++invalidations;
    return S_OK;
}
