// The defaults an ActiveX control gives its container, so that a control writes only what its
// own design adds: the client site, in-place activation with or without a window of its own,
// the view (drawing through its onDraw), persistence of its extent as "_cx" and "_cy", quick
// activation, property pages (none), a minimal data object, and the stock BackColor property.
//
// A control derives through ComObject<CMyControl, IMyControl, ControlBase> and declares the
// interfaces it answers in its InterfaceList; it overrides onDraw, onMessage, finalConstruct
// and finalRelease, or any interface method (calling ControlBase's where it extends it).
#pragma once

#include "platform/com/AdviseSinks.h"
#include "platform/com/ObjectBase.h"
#include "platform/com/OleInterfaces.h"
#include "platform/com/PersistInterfaces.h"

namespace sarnet::com {

// What a control draws on and where: IViewObject::Draw and the control's own painting.
struct DrawContext {
    HDC hdc = nullptr;
    RECT bounds = {};           // in the device context's coordinates
    HDC targetDevice = nullptr; // the device the drawing is meant for (may be null)
    DWORD aspect = DVASPECT_CONTENT;
};

class ControlBase : public ObjectBase,
                    public IOleObject,
                    public IOleInPlaceObjectWindowless,
                    public IOleInPlaceActiveObject,
                    public IOleControl,
                    public IViewObjectEx,
                    public IPersistStreamInit,
                    public IPersistStorage,
                    public IQuickActivate,
                    public ISpecifyPropertyPages,
                    public IDataObject {
public:
    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* pClientSite) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** ppClientSite) override;
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR szContainerApp,
                                           LPCOLESTR szContainerObj) override;
    HRESULT STDMETHODCALLTYPE Close(DWORD dwSaveOption) override;
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD dwWhichMoniker, IMoniker* pmk) override;
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker,
                                         IMoniker** ppmk) override;
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject* pDataObject, BOOL fCreation,
                                           DWORD dwReserved) override;
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD dwReserved,
                                               IDataObject** ppDataObject) override;
    HRESULT STDMETHODCALLTYPE DoVerb(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite,
                                     LONG lindex, HWND hwndParent, LPCRECT lprcPosRect) override;
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) override;
    HRESULT STDMETHODCALLTYPE Update() override;
    HRESULT STDMETHODCALLTYPE IsUpToDate() override;
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* pClsid) override;
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD dwFormOfType, LPOLESTR* pszUserType) override;
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD dwDrawAspect, SIZEL* psizel) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD dwDrawAspect, SIZEL* psizel) override;
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwConnection) override;
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** ppenumAdvise) override;
    // HKCR\CLSID\{clsid}\MiscStatus (OleRegGetMiscStatus), else the class's miscStatus.
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) override;
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE* pLogpal) override;

    // IOleWindow, IOleInPlaceObject, IOleInPlaceObjectWindowless
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL fEnterMode) override;
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE UIDeactivate() override;
    // Moves the control's window (when it has one) to the new position.
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) override;
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override;
    // A windowless control's messages, from its site: to onMessage; S_FALSE when not handled.
    HRESULT STDMETHODCALLTYPE OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam,
                                              LRESULT* plResult) override;
    HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget** ppDropTarget) override;

    // IOleInPlaceActiveObject
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG lpmsg) override;
    HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL fActivate) override;
    HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL fActivate) override;
    HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT prcBorder, IOleInPlaceUIWindow* pUIWindow,
                                           BOOL fFrameWindow) override;
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL fEnable) override;

    // IOleControl
    HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* pCI) override;
    HRESULT STDMETHODCALLTYPE OnMnemonic(MSG* pMsg) override;
    HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID dispID) override;
    HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL bFreeze) override;

    // IViewObject, IViewObject2, IViewObjectEx
    HRESULT STDMETHODCALLTYPE Draw(DWORD dwDrawAspect, LONG lindex, void* pvAspect,
                                   DVTARGETDEVICE* ptd, HDC hdcTargetDev, HDC hdcDraw,
                                   LPCRECTL lprcBounds, LPCRECTL lprcWBounds,
                                   DrawContinueProc pfnContinue, ULONG_PTR dwContinue) override;
    HRESULT STDMETHODCALLTYPE GetColorSet(DWORD dwDrawAspect, LONG lindex, void* pvAspect,
                                          DVTARGETDEVICE* ptd, HDC hicTargetDev,
                                          LOGPALETTE** ppColorSet) override;
    HRESULT STDMETHODCALLTYPE Freeze(DWORD dwDrawAspect, LONG lindex, void* pvAspect,
                                     DWORD* pdwFreeze) override;
    HRESULT STDMETHODCALLTYPE Unfreeze(DWORD dwFreeze) override;
    HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* pAdvSink) override;
    HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* pAspects, DWORD* pAdvf,
                                        IAdviseSink** ppAdvSink) override;
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD dwDrawAspect, LONG lindex, DVTARGETDEVICE* ptd,
                                        LPSIZEL lpsizel) override;
    HRESULT STDMETHODCALLTYPE GetRect(DWORD dwAspect, LPRECTL pRect) override;
    HRESULT STDMETHODCALLTYPE GetViewStatus(DWORD* pdwStatus) override;
    HRESULT STDMETHODCALLTYPE QueryHitPoint(DWORD dwAspect, LPCRECT pRectBounds, POINT ptlLoc,
                                            LONG lCloseHint, DWORD* pHitResult) override;
    HRESULT STDMETHODCALLTYPE QueryHitRect(DWORD dwAspect, LPCRECT pRectBounds, LPCRECT pRectLoc,
                                           LONG lCloseHint, DWORD* pHitResult) override;
    HRESULT STDMETHODCALLTYPE GetNaturalExtent(DWORD dwAspect, LONG lindex, DVTARGETDEVICE* ptd,
                                               HDC hicTargetDev, DVEXTENTINFO* pExtentInfo,
                                               LPSIZEL pSizel) override;

    // IPersist, IPersistStreamInit, IPersistStorage: the extent, as "_cx" and "_cy".
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(LPSTREAM pStm) override;
    HRESULT STDMETHODCALLTYPE Save(LPSTREAM pStm, BOOL fClearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* pCbSize) override;
    HRESULT STDMETHODCALLTYPE InitNew() override;
    HRESULT STDMETHODCALLTYPE InitNew(IStorage* pStg) override;
    HRESULT STDMETHODCALLTYPE Load(IStorage* pStg) override;
    HRESULT STDMETHODCALLTYPE Save(IStorage* pStgSave, BOOL fSameAsLoad) override;
    HRESULT STDMETHODCALLTYPE SaveCompleted(IStorage* pStgNew) override;
    HRESULT STDMETHODCALLTYPE HandsOffStorage() override;

    // IQuickActivate
    HRESULT STDMETHODCALLTYPE QuickActivate(QACONTAINER* pQaContainer,
                                            QACONTROL* pQaControl) override;
    HRESULT STDMETHODCALLTYPE SetContentExtent(LPSIZEL pSizel) override;
    HRESULT STDMETHODCALLTYPE GetContentExtent(LPSIZEL pSizel) override;

    // ISpecifyPropertyPages: none.
    HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pPages) override;

    // IDataObject: no formats; data-change sinks are kept and told of changes.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* pformatetc) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* pformatectIn,
                                                    FORMATETC* pformatetcOut) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium,
                                      BOOL fRelease) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dwDirection,
                                            IEnumFORMATETC** ppenumFormatEtc) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                                      DWORD* pdwConnection) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD dwConnection) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** ppenumAdvise) override;

    // The control window's procedure: onMessage first, then the framework's handling, then
    // DefWindowProcW. Called by ControlWindow.
    LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND window() const { return m_hwnd; }
    bool inPlaceActive() const { return m_inPlaceActive; }
    bool uiActive() const { return m_uiActive; }
    bool windowlessActive() const { return m_windowlessActive; }
    // The position rectangle the container gave, in its window's coordinates.
    const RECT& positionRect() const { return m_posRect; }
    const SIZEL& extent() const { return m_extent; }
    IOleClientSite* clientSite() const { return m_clientSite.get(); }
    IOleInPlaceSite* inPlaceSite() const { return m_inPlaceSite.get(); }

protected:
    explicit ControlBase(const ObjectClass& objectClass);
    ~ControlBase() override;

    // Draws the control's content: for IViewObject::Draw, and over the client area of the
    // control's window for WM_PAINT and WM_PRINTCLIENT. The default draws nothing.
    virtual HRESULT onDraw(const DrawContext& context) { return S_OK; }
    // A message of the control's window (or, windowless, from its site). Return true when
    // handled, with `result` as the message's result.
    virtual bool onMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        return false;
    }
    // The styles of the window made at in-place activation.
    virtual DWORD windowStyle() const;

    // Deactivates, destroys the window and lets go of the sites. Overrides call it last.
    void finalRelease() override;

    // Makes the control's window now (a control that needs one before activation); in-place
    // activation then shows it instead of making another.
    HWND createControlWindow(HWND parent, const RECT& rect, DWORD style);
    // Activates the control in place for `verb` (OLEIVERB_INPLACEACTIVATE, _UIACTIVATE, _SHOW
    // or _PRIMARY).
    HRESULT inPlaceActivate(LONG verb);

    bool dirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }
    // Asks for a repaint: the window's, the windowless site's, or the view sink's.
    void fireViewChange();
    // Tells the data-change sinks that the control's data changed.
    void sendOnDataChange();

    // The stock BackColor property; a control's get_BackColor/put_BackColor return these.
    // The put asks the property sinks first (S_FALSE when refused), then stores, marks the
    // control dirty, reports the change, repaints and sends a data change.
    HRESULT getBackColor(OLE_COLOR* pclr) const;
    HRESULT putBackColor(OLE_COLOR clr);

private:
    HRESULT activateWindow();
    void destroyWindow();
    // The control's own painting: onDraw over the client area.
    void paint(HWND hwnd);
    void drawClient(HWND hwnd, HDC hdc);
    void releaseUiWindows();

    ComPtr<IOleClientSite> m_clientSite;
    ComPtr<IOleControlSite> m_controlSite;
    ComPtr<IOleInPlaceSite> m_inPlaceSite;
    ComPtr<IOleInPlaceSiteWindowless> m_windowlessSite;
    ComPtr<IOleInPlaceFrame> m_frame;
    ComPtr<IOleInPlaceUIWindow> m_document;
    ComPtr<IAdviseSink> m_viewSink;
    DWORD m_viewAspects = 0;
    DWORD m_viewAdvf = 0;
    AdviseSinks m_oleSinks;
    AdviseSinks m_dataSinks;

    HWND m_hwnd = nullptr;
    bool m_inPlaceActive = false;
    bool m_uiActive = false;
    bool m_windowlessActive = false;
    RECT m_posRect = {};
    RECT m_clipRect = {};
    SIZEL m_extent;
    bool m_dirty = false;
    // The system window colour until a put: the control never sets one itself.
    OLE_COLOR m_backColor = 0x80000005;
};

} // namespace sarnet::com
