/*
 * Gives a control its default OLE behaviour: the object, in-place activation as a window or
 * windowless, view drawing, extent persistence, quick activation and the window procedure. The
 * client site is set first, and activation then finds an in-place site through it. That site, the
 * frame, the document, the rectangles, m_hwnd and the flags m_inPlaceActive, m_uiActive and
 * m_windowlessActive are shared by activation, drawing and the window. Deactivation runs in
 * reverse: UI first, then the window, then the site. Drawing from Draw and from WM_PAINT both end
 * in onDraw.
 */
#include "platform/com/ControlBase.h"

#include "platform/com/ClassesRoot.h"
#include "platform/com/ComErrors.h"
#include "platform/com/ControlWindow.h"
#include "platform/com/ExtentProperties.h"
#include "platform/com/Guid.h"
#include "platform/com/OleRegistry.h"
#include "platform/com/SnapshotEnumerator.h"
#include "platform/user/Gdi.h"

namespace sarnet::com {

namespace {

// The stream of an IPersistStorage save, as containers name it.
constexpr const OLECHAR* kContentsStream = u"Contents";

// These verbs go to inPlaceActivate; the verb then decides showing, UI activation and ShowObject
// there.
bool isActivationVerb(LONG verb) {
    return verb == OLEIVERB_PRIMARY || verb == OLEIVERB_SHOW || verb == OLEIVERB_INPLACEACTIVATE ||
           verb == OLEIVERB_UIACTIVATE;
}

} // namespace

// A new control starts at its class's default extent.
ControlBase::ControlBase(const ObjectClass& objectClass)
    : ObjectBase(objectClass), m_extent(objectClass.extent) {}

ControlBase::~ControlBase() {
    // Normally gone in finalRelease already; a window must never outlive its control.
    destroyWindow();
}

// In-place state is left first so that the site hears of it; then any window left is destroyed and
// every held site and sink reference is dropped before the base's teardown.
void ControlBase::finalRelease() {
    if (m_inPlaceActive)
        InPlaceDeactivate();
    destroyWindow();
    m_viewSink.reset();
    m_oleSinks.clear();
    m_dataSinks.clear();
    m_controlSite.reset();
    m_clientSite.reset();
    ObjectBase::finalRelease();
}

// WS_VISIBLE shows the window as soon as it is created.
DWORD ControlBase::windowStyle() const {
    return WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
}

// IOleObject

HRESULT ControlBase::SetClientSite(IOleClientSite* pClientSite) {
    // The control-site interface is queried again for every new site, and a null site clears both.
    m_clientSite = pClientSite;
    m_controlSite.reset();
    if (m_clientSite)
        m_clientSite.as(m_controlSite);
    return S_OK;
}

HRESULT ControlBase::GetClientSite(IOleClientSite** ppClientSite) {
    if (!ppClientSite)
        return E_POINTER;
    // copyTo adds a reference for the caller; with no site it gives null and S_OK.
    return m_clientSite.copyTo(ppClientSite);
}

HRESULT ControlBase::SetHostNames(LPCOLESTR, LPCOLESTR) {
    return S_OK;
}

HRESULT ControlBase::Close(DWORD dwSaveOption) {
    if (m_inPlaceActive)
        InPlaceDeactivate();
    destroyWindow();
    // Saving happens only when the control is dirty, a site exists and the option asks for it;
    // OLECLOSE_PROMPTSAVE saves without prompting. OnClose is sent in every case.
    if (m_dirty && m_clientSite &&
        (dwSaveOption == OLECLOSE_SAVEIFDIRTY || dwSaveOption == OLECLOSE_PROMPTSAVE)) {
        m_clientSite->SaveObject();
        m_oleSinks.forEach([](IAdviseSink* sink) { sink->OnSave(); });
    }
    m_oleSinks.forEach([](IAdviseSink* sink) { sink->OnClose(); });
    return S_OK;
}

HRESULT ControlBase::SetMoniker(DWORD, IMoniker*) {
    return E_NOTIMPL;
}

HRESULT ControlBase::GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker, IMoniker** ppmk) {
    if (!ppmk)
        return E_POINTER;
    *ppmk = nullptr;
    if (!m_clientSite)
        return E_UNEXPECTED;
    return m_clientSite->GetMoniker(dwAssign, dwWhichMoniker, ppmk);
}

HRESULT ControlBase::InitFromData(IDataObject*, BOOL, DWORD) {
    return E_NOTIMPL;
}

HRESULT ControlBase::GetClipboardData(DWORD, IDataObject** ppDataObject) {
    if (ppDataObject)
        *ppDataObject = nullptr;
    return E_NOTIMPL;
}

// OLEIVERB_HIDE removes UI activation and hides the window but stays in-place active; any verb not
// listed gives E_NOTIMPL, and the other arguments are ignored.
HRESULT ControlBase::DoVerb(LONG iVerb, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) {
    if (isActivationVerb(iVerb))
        return inPlaceActivate(iVerb);
    switch (iVerb) {
    case OLEIVERB_HIDE:
        UIDeactivate();
        if (m_hwnd)
            ShowWindow(m_hwnd, SW_HIDE);
        return S_OK;
    case OLEIVERB_DISCARDUNDOSTATE:
        return S_OK;
    default:
        return E_NOTIMPL;
    }
}

// OLE_S_USEREG tells the caller to read the verbs from the registry.
HRESULT ControlBase::EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) {
    if (ppEnumOleVerb)
        *ppEnumOleVerb = nullptr;
    return OLE_S_USEREG;
}

HRESULT ControlBase::Update() {
    return S_OK;
}

HRESULT ControlBase::IsUpToDate() {
    return S_OK;
}

HRESULT ControlBase::GetUserClassID(CLSID* pClsid) {
    if (!pClsid)
        return E_POINTER;
    *pClsid = objectClass().clsid;
    return S_OK;
}

HRESULT ControlBase::GetUserType(DWORD, LPOLESTR* pszUserType) {
    if (pszUserType)
        *pszUserType = nullptr;
    return OLE_S_USEREG;
}

// Only the content aspect is accepted, and only an actual change marks the control dirty, so
// setting the same size again leaves m_dirty alone.
HRESULT ControlBase::SetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
    if (dwDrawAspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!psizel)
        return E_POINTER;
    if (psizel->cx != m_extent.cx || psizel->cy != m_extent.cy) {
        m_extent = *psizel;
        m_dirty = true;
    }
    return S_OK;
}

HRESULT ControlBase::GetExtent(DWORD dwDrawAspect, SIZEL* psizel) {
    if (!psizel)
        return E_POINTER;
    if (dwDrawAspect != DVASPECT_CONTENT)
        return E_FAIL;
    *psizel = m_extent;
    return S_OK;
}

HRESULT ControlBase::Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) {
    return m_oleSinks.add(pAdvSink, pdwConnection);
}

HRESULT ControlBase::Unadvise(DWORD dwConnection) {
    return m_oleSinks.remove(dwConnection);
}

HRESULT ControlBase::EnumAdvise(IEnumSTATDATA** ppenumAdvise) {
    if (ppenumAdvise)
        *ppenumAdvise = nullptr;
    return E_NOTIMPL;
}

HRESULT ControlBase::GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) {
    if (!pdwStatus)
        return E_POINTER;
    // A MiscStatus key registered for the class takes precedence; without one, the class's own
    // miscStatus is used.
    const std::string key = "CLSID\\" + guidToString(objectClass().clsid) + "\\MiscStatus";
    if (ClassesRoot::keyExists(key))
        return OleRegGetMiscStatus(objectClass().clsid, dwAspect, pdwStatus);
    *pdwStatus = objectClass().miscStatus;
    return S_OK;
}

HRESULT ControlBase::SetColorScheme(LOGPALETTE*) {
    return E_NOTIMPL;
}

// In-place activation

HRESULT ControlBase::inPlaceActivate(LONG verb) {
    if (!m_clientSite)
        return E_UNEXPECTED;
    if (!m_inPlaceActive) {
        // The site is queried only once. A windowless site is preferred, and its pointer also
        // serves as the in-place site, with each member holding its own reference.
        if (!m_inPlaceSite) {
            m_clientSite.as(m_windowlessSite);
            if (m_windowlessSite)
                m_inPlaceSite = m_windowlessSite.get();
            else if (FAILED(m_clientSite.as(m_inPlaceSite)))
                return E_FAIL;
        }
        // Only S_OK allows activation; S_FALSE refuses like a failure.
        if (m_inPlaceSite->CanInPlaceActivate() != S_OK)
            return E_FAIL;
        // The control runs windowless only when its class allows it and the site agrees; otherwise
        // it gets a window even under a windowless site.
        m_windowlessActive = objectClass().windowless && m_windowlessSite &&
                             m_windowlessSite->CanWindowlessActivate() == S_OK;
        HRESULT hr;
        if (m_windowlessSite) {
            BOOL noRedraw = FALSE;
            hr = m_windowlessSite->OnInPlaceActivateEx(
                &noRedraw, m_windowlessActive ? ACTIVATE_WINDOWLESS : 0);
        } else {
            hr = m_inPlaceSite->OnInPlaceActivate();
        }
        // Activation can be tried again later, because the sites found are kept.
        if (FAILED(hr)) {
            m_windowlessActive = false;
            return hr;
        }
        // The flag is set before the window is made because InPlaceDeactivate does nothing unless
        // it is set, and a failed window must be fully undone.
        m_inPlaceActive = true;

        OLEINPLACEFRAMEINFO frameInfo{};
        frameInfo.cb = sizeof frameInfo;
        m_frame.reset();
        m_document.reset();
        // The result is ignored; on failure the frame and document may stay null, and every later
        // use checks for that.
        m_inPlaceSite->GetWindowContext(m_frame.put(), m_document.put(), &m_posRect, &m_clipRect,
                                        &frameInfo);
        if (!m_windowlessActive) {
            hr = activateWindow();
            if (FAILED(hr)) {
                InPlaceDeactivate();
                return hr;
            }
        }
    }
    // On a repeat call, for example after OLEIVERB_HIDE, every verb except
    // OLEIVERB_INPLACEACTIVATE shows the window again.
    if (m_hwnd && verb != OLEIVERB_INPLACEACTIVATE)
        ShowWindow(m_hwnd, SW_SHOW);
    // UI activation happens once: the site is told, the window takes focus, and both the frame and
    // the document get this object as their active object.
    if (verb == OLEIVERB_UIACTIVATE && !m_uiActive) {
        m_uiActive = true;
        m_inPlaceSite->OnUIActivate();
        if (m_hwnd)
            SetFocus(m_hwnd);
        auto* active = static_cast<IOleInPlaceActiveObject*>(this);
        if (m_frame)
            m_frame->SetActiveObject(active, nullptr);
        if (m_document)
            m_document->SetActiveObject(active, nullptr);
    }
    // Only OLEIVERB_SHOW also asks the site to bring the object into view, and it does so after
    // activation.
    if (verb == OLEIVERB_SHOW)
        m_clientSite->ShowObject();
    return S_OK;
}

// An existing window is shown again; otherwise a new one is made inside the site's window at
// m_posRect with windowStyle().
HRESULT ControlBase::activateWindow() {
    if (m_hwnd) {
        ShowWindow(m_hwnd, SW_SHOW);
        return S_OK;
    }
    HWND parent = nullptr;
    if (FAILED(m_inPlaceSite->GetWindow(&parent)) || !parent)
        return E_FAIL;
    return createControlWindow(parent, m_posRect, windowStyle()) ? S_OK : E_FAIL;
}

// ControlWindow::create routes messages to windowProc, which stores the handle on WM_NCCREATE.
HWND ControlBase::createControlWindow(HWND parent, const RECT& rect, DWORD style) {
    if (m_hwnd)
        return m_hwnd;
    // The window procedure stores the handle when the window is created, so that handlers of
    // WM_CREATE already see it.
    const HWND hwnd = ControlWindow::create(*this, parent, rect, style);
    // This clears any handle stored during a creation that then failed.
    if (!hwnd)
        m_hwnd = nullptr;
    return hwnd;
}

void ControlBase::destroyWindow() {
    // IsWindow skips a window its parent already destroyed; the handle is cleared either way.
    if (m_hwnd && IsWindow(m_hwnd))
        DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
}

void ControlBase::releaseUiWindows() {
    m_frame.reset();
    m_document.reset();
}

HRESULT ControlBase::GetWindow(HWND* phwnd) {
    if (!phwnd)
        return E_POINTER;
    *phwnd = m_hwnd;
    // A windowless control reports a null window and E_FAIL.
    return m_hwnd ? S_OK : E_FAIL;
}

HRESULT ControlBase::ContextSensitiveHelp(BOOL) {
    return E_NOTIMPL;
}

HRESULT ControlBase::InPlaceDeactivate() {
    if (!m_inPlaceActive)
        return S_OK;
    // UI deactivation goes first while the site and the frames are still held; the site is told
    // only after the window is gone.
    UIDeactivate();
    m_inPlaceActive = false;
    destroyWindow();
    // The site may release this object from inside its notification.
    internalAddRef();
    // Moving the site pointers out empties the members before the call, while the local references
    // keep the sites alive through it.
    ComPtr<IOleInPlaceSite> site = std::move(m_inPlaceSite);
    ComPtr<IOleInPlaceSiteWindowless> windowless = std::move(m_windowlessSite);
    // TRUE asks a windowless site not to redraw.
    if (windowless)
        windowless->OnInPlaceDeactivateEx(TRUE);
    else if (site)
        site->OnInPlaceDeactivate();
    m_windowlessActive = false;
    releaseUiWindows();
    // This may drop the last reference, so nothing after it touches members.
    internalRelease();
    return S_OK;
}

HRESULT ControlBase::UIDeactivate() {
    if (!m_uiActive)
        return S_OK;
    m_uiActive = false;
    // The frame and the document forget this object before the site is told; FALSE means the UI
    // deactivation cannot be undone.
    if (m_frame)
        m_frame->SetActiveObject(nullptr, nullptr);
    if (m_document)
        m_document->SetActiveObject(nullptr, nullptr);
    if (m_inPlaceSite)
        m_inPlaceSite->OnUIDeactivate(FALSE);
    return S_OK;
}

HRESULT ControlBase::SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) {
    if (!lprcPosRect)
        return E_POINTER;
    m_posRect = *lprcPosRect;
    // A null clip rectangle means the clip is the position. The window takes its size from the
    // rectangle: {10,20,110,70} puts a 100 by 50 window at (10,20).
    m_clipRect = lprcClipRect ? *lprcClipRect : *lprcPosRect;
    if (m_hwnd)
        SetWindowPos(m_hwnd, nullptr, m_posRect.left, m_posRect.top,
                     m_posRect.right - m_posRect.left, m_posRect.bottom - m_posRect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
}

HRESULT ControlBase::ReactivateAndUndo() {
    return E_NOTIMPL;
}

HRESULT ControlBase::OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) {
    LRESULT result = 0;
    const bool handled = onMessage(msg, wParam, lParam, result);
    if (plResult)
        *plResult = result;
    // S_FALSE tells a windowless site to give the message its default handling; plResult is
    // optional.
    return handled ? S_OK : S_FALSE;
}

HRESULT ControlBase::GetDropTarget(IDropTarget** ppDropTarget) {
    if (!ppDropTarget)
        return E_POINTER;
    *ppDropTarget = nullptr;
    return E_NOTIMPL;
}

// IOleInPlaceActiveObject

HRESULT ControlBase::TranslateAccelerator(LPMSG) {
    // S_FALSE means no accelerator was used, so the container handles the message.
    return S_FALSE;
}

HRESULT ControlBase::OnFrameWindowActivate(BOOL) {
    return S_OK;
}

HRESULT ControlBase::OnDocWindowActivate(BOOL) {
    return S_OK;
}

HRESULT ControlBase::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) {
    return S_OK;
}

HRESULT ControlBase::EnableModeless(BOOL) {
    return S_OK;
}

// IOleControl

HRESULT ControlBase::GetControlInfo(CONTROLINFO* pCI) {
    if (!pCI)
        return E_POINTER;
    // No accelerators are offered.
    pCI->hAccel = nullptr;
    pCI->cAccel = 0;
    pCI->dwFlags = 0;
    return S_OK;
}

HRESULT ControlBase::OnMnemonic(MSG*) {
    return E_NOTIMPL;
}

HRESULT ControlBase::OnAmbientPropertyChange(DISPID) {
    return S_OK;
}

HRESULT ControlBase::FreezeEvents(BOOL bFreeze) {
    freezeEvents(bFreeze != FALSE);
    return S_OK;
}

// The view

HRESULT ControlBase::Draw(DWORD dwDrawAspect, LONG, void*, DVTARGETDEVICE*, HDC hdcTargetDev,
                          HDC hdcDraw, LPCRECTL lprcBounds, LPCRECTL, DrawContinueProc, ULONG_PTR) {
    if (dwDrawAspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (!hdcDraw)
        return E_INVALIDARG;
    DrawContext context;
    context.hdc = hdcDraw;
    context.targetDevice = hdcTargetDev;
    context.aspect = dwDrawAspect;
    // Bounds come from the caller. A windowless control with no bounds draws at its site
    // rectangle, and a windowed one with no bounds is refused.
    if (lprcBounds) {
        context.bounds = {lprcBounds->left, lprcBounds->top, lprcBounds->right, lprcBounds->bottom};
    } else if (m_windowlessActive) {
        // A windowless control draws where its site placed it.
        context.bounds = m_posRect;
    } else {
        return E_INVALIDARG;
    }
    return onDraw(context);
}

HRESULT ControlBase::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC,
                                 LOGPALETTE** ppColorSet) {
    if (ppColorSet)
        *ppColorSet = nullptr;
    return E_NOTIMPL;
}

HRESULT ControlBase::Freeze(DWORD, LONG, void*, DWORD*) {
    return E_NOTIMPL;
}

HRESULT ControlBase::Unfreeze(DWORD) {
    return E_NOTIMPL;
}

HRESULT ControlBase::SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) {
    // The new sink replaces any earlier one, and null removes it. The aspects and flags are stored
    // only for GetAdvise; fireViewChange does not consult them.
    m_viewSink = pAdvSink;
    m_viewAspects = aspects;
    m_viewAdvf = advf;
    return S_OK;
}

HRESULT ControlBase::GetAdvise(DWORD* pAspects, DWORD* pAdvf, IAdviseSink** ppAdvSink) {
    // Each out parameter is optional.
    if (pAspects)
        *pAspects = m_viewAspects;
    if (pAdvf)
        *pAdvf = m_viewAdvf;
    if (ppAdvSink)
        m_viewSink.copyTo(ppAdvSink);
    return S_OK;
}

HRESULT ControlBase::GetExtent(DWORD dwDrawAspect, LONG, DVTARGETDEVICE*, LPSIZEL lpsizel) {
    return GetExtent(dwDrawAspect, lpsizel);
}

HRESULT ControlBase::GetRect(DWORD dwAspect, LPRECTL pRect) {
    if (!pRect)
        return E_POINTER;
    if (dwAspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    *pRect = {m_posRect.left, m_posRect.top, m_posRect.right, m_posRect.bottom};
    return S_OK;
}

HRESULT ControlBase::GetViewStatus(DWORD* pdwStatus) {
    if (!pdwStatus)
        return E_POINTER;
    *pdwStatus = objectClass().viewStatus;
    return S_OK;
}

HRESULT ControlBase::QueryHitPoint(DWORD dwAspect, LPCRECT pRectBounds, POINT ptlLoc, LONG,
                                   DWORD* pHitResult) {
    if (!pRectBounds || !pHitResult)
        return E_POINTER;
    if (dwAspect != DVASPECT_CONTENT)
        return E_FAIL;
    const RECT& r = *pRectBounds;
    // The bounds are half-open: in {0,0,10,10}, point (9,5) is a hit and (10,5) is outside.
    const bool inside =
        ptlLoc.x >= r.left && ptlLoc.x < r.right && ptlLoc.y >= r.top && ptlLoc.y < r.bottom;
    *pHitResult = inside ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

HRESULT ControlBase::QueryHitRect(DWORD dwAspect, LPCRECT pRectBounds, LPCRECT pRectLoc, LONG,
                                  DWORD* pHitResult) {
    if (!pRectBounds || !pRectLoc || !pHitResult)
        return E_POINTER;
    if (dwAspect != DVASPECT_CONTENT)
        return E_FAIL;
    const RECT& a = *pRectBounds;
    const RECT& b = *pRectLoc;
    // Rectangles that only touch do not overlap: {0,0,10,10} and {10,0,20,10} give
    // HITRESULT_OUTSIDE.
    const bool overlap =
        a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    *pHitResult = overlap ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
}

HRESULT ControlBase::GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, DVEXTENTINFO*, LPSIZEL) {
    return E_NOTIMPL;
}

// Persistence

HRESULT ControlBase::GetClassID(CLSID* pClassID) {
    if (!pClassID)
        return E_POINTER;
    *pClassID = objectClass().clsid;
    return S_OK;
}

HRESULT ControlBase::IsDirty() {
    return m_dirty ? S_OK : S_FALSE;
}

HRESULT ControlBase::Load(LPSTREAM pStm) {
    if (!pStm)
        return E_POINTER;
    // The read goes into a copy, so a failing stream leaves m_extent unchanged.
    SIZEL extent = m_extent;
    const HRESULT hr = ExtentProperties::read(pStm, extent);
    if (FAILED(hr))
        return hr;
    m_extent = extent;
    m_dirty = false;
    return S_OK;
}

HRESULT ControlBase::Save(LPSTREAM pStm, BOOL fClearDirty) {
    if (!pStm)
        return E_POINTER;
    const HRESULT hr = ExtentProperties::write(pStm, m_extent);
    // The dirty flag is cleared only when the write succeeded and the caller asked for it.
    if (SUCCEEDED(hr) && fClearDirty)
        m_dirty = false;
    return hr;
}

HRESULT ControlBase::GetSizeMax(ULARGE_INTEGER* pCbSize) {
    if (!pCbSize)
        return E_POINTER;
    pCbSize->QuadPart = ExtentProperties::size();
    return S_OK;
}

HRESULT ControlBase::InitNew() {
    // Back to the class default and clean, as after a fresh creation.
    m_extent = objectClass().extent;
    m_dirty = false;
    return S_OK;
}

HRESULT ControlBase::InitNew(IStorage* pStg) {
    if (!pStg)
        return E_POINTER;
    return InitNew();
}

HRESULT ControlBase::Load(IStorage* pStg) {
    if (!pStg)
        return E_POINTER;
    ComPtr<IStream> stream;
    // The "Contents" stream is opened read-only and exclusive; a missing stream returns its
    // failure.
    const HRESULT hr = pStg->OpenStream(kContentsStream, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                        0, stream.put());
    if (FAILED(hr))
        return hr;
    return Load(stream.get());
}

HRESULT ControlBase::Save(IStorage* pStgSave, BOOL fSameAsLoad) {
    if (!pStgSave)
        return E_POINTER;
    ComPtr<IStream> stream;
    const HRESULT hr = pStgSave->CreateStream(
        kContentsStream, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, 0, stream.put());
    if (FAILED(hr))
        return hr;
    // fSameAsLoad becomes the clear-dirty flag: saving into the storage the control was loaded
    // from clears it, while a save elsewhere keeps it.
    return Save(stream.get(), fSameAsLoad);
}

HRESULT ControlBase::SaveCompleted(IStorage*) {
    return S_OK;
}

HRESULT ControlBase::HandsOffStorage() {
    return S_OK;
}

// Quick activation

HRESULT ControlBase::QuickActivate(QACONTAINER* pQaContainer, QACONTROL* pQaControl) {
    if (!pQaContainer || !pQaControl)
        return E_POINTER;
    // Larger structures from a newer container are accepted. The control structure is zeroed but
    // keeps the caller's cbSize.
    if (pQaContainer->cbSize < sizeof(QACONTAINER) || pQaControl->cbSize < sizeof(QACONTROL))
        return E_INVALIDARG;
    const ULONG controlSize = pQaControl->cbSize;
    *pQaControl = QACONTROL{};
    pQaControl->cbSize = controlSize;

    HRESULT hr = SetClientSite(pQaContainer->pClientSite);
    if (FAILED(hr))
        return hr;
    if (pQaContainer->pAdviseSink)
        SetAdvise(DVASPECT_CONTENT, 0, pQaContainer->pAdviseSink);
    // Only the first declared interface other than IPropertyNotifySink gets pUnkEventSink; the
    // loop ends there whether or not Advise succeeded, and with no event sink nothing is advised.
    const std::vector<IID>& points = objectClass().connectionPoints;
    // The container's event sink goes to the first event interface.
    for (const IID& iid : points) {
        if (iid == IID_IPropertyNotifySink || !pQaContainer->pUnkEventSink)
            continue;
        ComPtr<IConnectionPoint> point;
        if (SUCCEEDED(FindConnectionPoint(iid, point.put())))
            point->Advise(pQaContainer->pUnkEventSink, &pQaControl->dwEventCookie);
        break;
    }
    if (pQaContainer->pPropertyNotifySink) {
        ComPtr<IConnectionPoint> point;
        if (SUCCEEDED(FindConnectionPoint(IID_IPropertyNotifySink, point.put())))
            point->Advise(pQaContainer->pPropertyNotifySink, &pQaControl->dwPropNotifyCookie);
    }
    // Results are ignored; a field whose call fails keeps the zero it was given.
    GetMiscStatus(DVASPECT_CONTENT, &pQaControl->dwMiscStatus);
    GetViewStatus(&pQaControl->dwViewStatus);
    return S_OK;
}

HRESULT ControlBase::SetContentExtent(LPSIZEL pSizel) {
    return SetExtent(DVASPECT_CONTENT, pSizel);
}

HRESULT ControlBase::GetContentExtent(LPSIZEL pSizel) {
    return GetExtent(DVASPECT_CONTENT, pSizel);
}

HRESULT ControlBase::GetPages(CAUUID* pPages) {
    if (!pPages)
        return E_POINTER;
    // No property pages: an empty counted array.
    pPages->cElems = 0;
    pPages->pElems = nullptr;
    return S_OK;
}

// The data object

HRESULT ControlBase::GetData(FORMATETC*, STGMEDIUM*) {
    return E_NOTIMPL;
}

HRESULT ControlBase::GetDataHere(FORMATETC*, STGMEDIUM*) {
    return E_NOTIMPL;
}

HRESULT ControlBase::QueryGetData(FORMATETC* pformatetc) {
    if (!pformatetc)
        return E_POINTER;
    return DV_E_FORMATETC;
}

HRESULT ControlBase::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pformatetcOut) {
    if (pformatetcOut)
        pformatetcOut->ptd = nullptr;
    return E_NOTIMPL;
}

HRESULT ControlBase::SetData(FORMATETC*, STGMEDIUM*, BOOL) {
    return E_NOTIMPL;
}

HRESULT ControlBase::EnumFormatEtc(DWORD, IEnumFORMATETC** ppenumFormatEtc) {
    // An empty enumerator is returned rather than a failure.
    return SnapshotEnumerator<IEnumFORMATETC, FORMATETC>::create({}, ppenumFormatEtc);
}

HRESULT ControlBase::DAdvise(FORMATETC*, DWORD, IAdviseSink* pAdvSink, DWORD* pdwConnection) {
    return m_dataSinks.add(pAdvSink, pdwConnection);
}

HRESULT ControlBase::DUnadvise(DWORD dwConnection) {
    return m_dataSinks.remove(dwConnection);
}

HRESULT ControlBase::EnumDAdvise(IEnumSTATDATA** ppenumAdvise) {
    if (ppenumAdvise)
        *ppenumAdvise = nullptr;
    return E_NOTIMPL;
}

// Notifications and the stock property

void ControlBase::fireViewChange() {
    // An in-place control invalidates its own window, or asks its windowless site to do it; only a
    // control that is not active tells its view sink, with lindex -1.
    if (m_inPlaceActive) {
        if (m_hwnd)
            InvalidateRect(m_hwnd, nullptr, TRUE);
        else if (m_windowlessSite)
            m_windowlessSite->InvalidateRect(nullptr, TRUE);
    } else if (m_viewSink) {
        m_viewSink->OnViewChange(DVASPECT_CONTENT, -1);
    }
}

void ControlBase::sendOnDataChange() {
    // OnDataChange is sent with null format and medium.
    m_dataSinks.forEach([](IAdviseSink* sink) { sink->OnDataChange(nullptr, nullptr); });
}

HRESULT ControlBase::getBackColor(OLE_COLOR* pclr) const {
    if (!pclr)
        return E_POINTER;
    *pclr = m_backColor;
    return S_OK;
}

HRESULT ControlBase::putBackColor(OLE_COLOR clr) {
    // A sink's refusal returns S_FALSE with nothing changed. Even an equal color marks the control
    // dirty and sends every notification.
    if (!requestEdit(DISPID_BACKCOLOR))
        return S_FALSE;
    m_backColor = clr;
    m_dirty = true;
    propertyChanged(DISPID_BACKCOLOR);
    fireViewChange();
    sendOnDataChange();
    return S_OK;
}

// The window

void ControlBase::drawClient(HWND hwnd, HDC hdc) {
    // WM_PRINTCLIENT may carry a null device context, which is ignored.
    if (!hdc)
        return;
    DrawContext context;
    context.hdc = hdc;
    // Client coordinates start at (0,0), unlike the container bounds that Draw receives.
    GetClientRect(hwnd, &context.bounds);
    onDraw(context);
}

void ControlBase::paint(HWND hwnd) {
    PAINTSTRUCT ps{};
    const HDC hdc = BeginPaint(hwnd, &ps);
    drawClient(hwnd, hdc);
    EndPaint(hwnd, &ps);
}

LRESULT ControlBase::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Storing the handle on WM_NCCREATE makes it visible to onMessage for WM_CREATE and every
    // later message.
    if (msg == WM_NCCREATE)
        m_hwnd = hwnd;
    LRESULT result = 0;
    // onMessage sees each message first; a handled message skips painting, the focus notices and
    // DefWindowProcW.
    if (onMessage(msg, wParam, lParam, result))
        return result;
    switch (msg) {
    case WM_PAINT:
        paint(hwnd);
        return 0;
    case WM_PRINTCLIENT:
        drawClient(hwnd, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_SETFOCUS:
        // Focus changes of the window are reported to the control site, if the client site gave
        // one.
        if (m_controlSite)
            m_controlSite->OnFocus(TRUE);
        break;
    case WM_KILLFOCUS:
        if (m_controlSite)
            m_controlSite->OnFocus(FALSE);
        break;
    default:
        break;
    }
    result = DefWindowProcW(hwnd, msg, wParam, lParam);
    // The handle is cleared after the last message, and only when it still names this window.
    if (msg == WM_NCDESTROY && m_hwnd == hwnd)
        m_hwnd = nullptr;
    return result;
}

} // namespace sarnet::com
