// The interfaces an embedded control and its container exchange: the object and its client
// site, in-place activation (windowed and windowless), control and control site, quick
// activation, property pages and command routing.
#pragma once

#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/ObjectInterfaces.h"
#include "platform/com/ViewObject.h"

// MSG and the interfaces below appear in this header only through pointers, so forward
// declarations are enough.
struct MSG;
using LPMSG = MSG*;
struct IDropTarget;
struct IFont;
struct IOleUndoManager;
struct IBindHost;

using HOLEMENU = HGLOBAL;

// Verb numbers for IOleObject::DoVerb; the predefined ones run from OLEIVERB_PROPERTIES at -7 up
// to OLEIVERB_PRIMARY at 0.
#define OLEIVERB_PRIMARY 0
#define OLEIVERB_SHOW (-1)
#define OLEIVERB_OPEN (-2)
#define OLEIVERB_HIDE (-3)
#define OLEIVERB_UIACTIVATE (-4)
#define OLEIVERB_INPLACEACTIVATE (-5)
#define OLEIVERB_DISCARDUNDOSTATE (-6)
#define OLEIVERB_PROPERTIES (-7)

// One bit each, OR-ed into the mask GetMiscStatus reports and QACONTROL::dwMiscStatus carries;
// ObjectClass::miscStatus holds such a mask. Example: OLEMISC_ACTIVATEWHENVISIBLE |
// OLEMISC_SETCLIENTSITEFIRST is 0x100 | 0x20000 = 0x00020100.
#define OLEMISC_RECOMPOSEONRESIZE 0x00000001u
#define OLEMISC_ONLYICONIC 0x00000002u
#define OLEMISC_INSERTNOTREPLACE 0x00000004u
#define OLEMISC_STATIC 0x00000008u
#define OLEMISC_CANTLINKINSIDE 0x00000010u
#define OLEMISC_CANLINKBYOLE1 0x00000020u
#define OLEMISC_ISLINKOBJECT 0x00000040u
#define OLEMISC_INSIDEOUT 0x00000080u
#define OLEMISC_ACTIVATEWHENVISIBLE 0x00000100u
#define OLEMISC_RENDERINGISDEVICEINDEPENDENT 0x00000200u
#define OLEMISC_INVISIBLEATRUNTIME 0x00000400u
#define OLEMISC_ALWAYSRUN 0x00000800u
#define OLEMISC_ACTSLIKEBUTTON 0x00001000u
#define OLEMISC_ACTSLIKELABEL 0x00002000u
#define OLEMISC_NOUIACTIVATE 0x00004000u
#define OLEMISC_ALIGNABLE 0x00008000u
#define OLEMISC_SIMPLEFRAME 0x00010000u
#define OLEMISC_SETCLIENTSITEFIRST 0x00020000u
#define OLEMISC_IMEMODE 0x00040000u
#define OLEMISC_IGNOREACTIVATEWHENVISIBLE 0x00080000u
#define OLEMISC_WANTSTOMENUMERGE 0x00100000u
#define OLEMISC_SUPPORTSMULTILEVELUNDO 0x00200000u

// dwSaveOption values for IOleObject::Close; they are plain values, not bits, so exactly one is
// passed.
#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1
#define OLECLOSE_PROMPTSAVE 2

#define USERCLASSTYPE_FULL 1
#define USERCLASSTYPE_SHORT 2
#define USERCLASSTYPE_APPNAME 3

// dwAssign values of the two GetMoniker methods, while the OLEWHICHMK values below pick which
// moniker is meant.
#define OLEGETMONIKER_ONLYIFTHERE 1
#define OLEGETMONIKER_FORCEASSIGN 2
#define OLEGETMONIKER_UNASSIGN 3
#define OLEGETMONIKER_TEMPFORUSER 4

#define OLEWHICHMK_UNKNOWN 0
#define OLEWHICHMK_CONTAINER 1
#define OLEWHICHMK_OBJREL 2
#define OLEWHICHMK_OBJFULL 3

// grfAttribs bits of an OLEVERB entry.
#define OLEVERBATTRIB_NEVERDIRTIES 1
#define OLEVERBATTRIB_ONCONTAINERMENU 2

// grfFlags bits of IOleContainer::EnumObjects, combined with OR to narrow what is enumerated.
#define OLECONTF_EMBEDDINGS 1
#define OLECONTF_LINKS 2
#define OLECONTF_OTHERS 4
#define OLECONTF_ONLYUSER 8
#define OLECONTF_ONLYIFRUNNING 16

// The dwFlags bit of IOleInPlaceSiteEx::OnInPlaceActivateEx for activation without a window;
// ObjectClass::windowless says whether a control may use it.
#define ACTIVATE_WINDOWLESS 1

// grfFlags bits of IOleInPlaceSiteWindowless::GetDC, combinable with OR.
#define OLEDC_NODRAW 0x01
#define OLEDC_PAINTBKGND 0x02
#define OLEDC_OFFSCREEN 0x04

// dwFlags bits of CONTROLINFO.
#define CTRLINFO_EATS_RETURN 1
#define CTRLINFO_EATS_ESCAPE 2

// dwFlags of IOleControlSite::TransformCoords: one direction bit plus position, size or both.
// Example: XFORMCOORDS_SIZE | XFORMCOORDS_HIMETRICTOCONTAINER is 0x6 and converts an extent such
// as ObjectClass's default 5080 HIMETRIC, which is 50.8 mm, into container units.
#define XFORMCOORDS_POSITION 0x1
#define XFORMCOORDS_SIZE 0x2
#define XFORMCOORDS_HIMETRICTOCONTAINER 0x4
#define XFORMCOORDS_CONTAINERTOHIMETRIC 0x8
#define XFORMCOORDS_EVENTCOMPAT 0x10

// dwAmbientFlags bits of QACONTAINER; a container sets several at once.
#define QACONTAINER_SHOWHATCHING 0x0001
#define QACONTAINER_SHOWGRABHANDLES 0x0002
#define QACONTAINER_USERMODE 0x0004
#define QACONTAINER_DISPLAYASDEFAULT 0x0008
#define QACONTAINER_UIDEAD 0x0010
#define QACONTAINER_AUTOCLIP 0x0020
#define QACONTAINER_MESSAGEREFLECT 0x0040
#define QACONTAINER_SUPPORTSMNEMONICS 0x0080

// cmdf bits that QueryStatus sets in each OLECMD entry.
#define OLECMDF_SUPPORTED 0x1
#define OLECMDF_ENABLED 0x2
#define OLECMDF_LATCHED 0x4
#define OLECMDF_NINCHED 0x8

// nCmdexecopt values of IOleCommandTarget::Exec; one is passed at a time.
#define OLECMDEXECOPT_DODEFAULT 0
#define OLECMDEXECOPT_PROMPTUSER 1
#define OLECMDEXECOPT_DONTPROMPTUSER 2
#define OLECMDEXECOPT_SHOWHELP 3

// cmdtextf values of OLECMDTEXT, choosing which text, if any, QueryStatus returns.
#define OLECMDTEXTF_NONE 0
#define OLECMDTEXTF_NAME 1
#define OLECMDTEXTF_STATUS 2

// One entry of the list IEnumOLEVERB hands out: lVerb is the number DoVerb takes, lpszVerbName its
// display name, grfAttribs OLEVERBATTRIB bits.
struct OLEVERB {
    LONG lVerb;
    LPOLESTR lpszVerbName;
    DWORD fuFlags;
    DWORD grfAttribs;
};
using LPOLEVERB = OLEVERB*;

using BORDERWIDTHS = RECT;
using LPBORDERWIDTHS = RECT*;
using LPCBORDERWIDTHS = const RECT*;

// The array length is fixed at six, so code indexing it must stay within 0 to 5.
struct OLEMENUGROUPWIDTHS {
    LONG width[6];
};
using LPOLEMENUGROUPWIDTHS = OLEMENUGROUPWIDTHS*;

// The caller sets cb to the structure's size before passing it, so the callee can tell which
// layout it was given.
struct OLEINPLACEFRAMEINFO {
    UINT cb;
    BOOL fMDIApp;
    HWND hwndFrame;
    // haccel is paired with cAccelEntries, the number of entries in that table.
    HACCEL haccel;
    UINT cAccelEntries;
};
using LPOLEINPLACEFRAMEINFO = OLEINPLACEFRAMEINFO*;

// cAccel counts the entries of hAccel and is only 16 bits wide, so at most 65535 fit; dwFlags
// takes CTRLINFO bits.
struct CONTROLINFO {
    ULONG cb;
    HACCEL hAccel;
    USHORT cAccel;
    DWORD dwFlags;
};
using LPCONTROLINFO = CONTROLINFO*;

// Container coordinates are fractional, unlike the integer HIMETRIC POINTL on the other side of
// TransformCoords.
struct POINTF {
    float x;
    float y;
};

// A counted array of GUIDs: cElems entries starting at pElems; zero entries means none, and pElems
// is then not read.
struct CAUUID {
    ULONG cElems;
    GUID* pElems;
};

// One command being asked about: cmdID goes in, cmdf comes back as OLECMDF bits.
struct OLECMD {
    ULONG cmdID;
    DWORD cmdf;
};

// cwBuf is the capacity of the text buffer and cwActual the length of the text; rgwz is declared
// with one element but used as a buffer of cwBuf characters, so sizeof(OLECMDTEXT) understates the
// real size.
struct OLECMDTEXT {
    DWORD cmdtextf;
    ULONG cwActual;
    ULONG cwBuf;
    WCHAR rgwz[1];
};

// Next copies up to celt entries into rgelt and reports how many through pceltFetched; Skip, Reset
// and Clone advance, restart and duplicate the position.
struct IEnumOLEVERB : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, LPOLEVERB rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumOLEVERB** ppenum) = 0;
};
SARNET_DEFINE_IID(IEnumOLEVERB, 0x00000104, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x46);

struct IParseDisplayName : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx* pbc, LPOLESTR pszDisplayName,
                                                       ULONG* pchEaten, IMoniker** ppmkOut) = 0;
};
SARNET_DEFINE_IID(IParseDisplayName, 0x0000011A, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x46);

// EnumObjects lists the container's objects filtered by OLECONTF bits; each LockContainer(TRUE) is
// balanced by a LockContainer(FALSE).
struct IOleContainer : public IParseDisplayName {
    virtual HRESULT STDMETHODCALLTYPE EnumObjects(DWORD grfFlags, IEnumUnknown** ppenum) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockContainer(BOOL fLock) = 0;
};
SARNET_DEFINE_IID(IOleContainer, 0x0000011B, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x46);

// The site through which an object reaches its container; it reaches the object through
// IOleObject::SetClientSite, or through QACONTAINER::pClientSite under quick activation.
struct IOleClientSite : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SaveObject() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker,
                                                 IMoniker** ppmk) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** ppContainer) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowObject() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL fShow) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() = 0;
};
using LPOLECLIENTSITE = IOleClientSite*;
SARNET_DEFINE_IID(IOleClientSite, 0x00000118, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x46);

// DoVerb takes the OLEIVERB numbers, SetExtent and GetExtent speak HIMETRIC as ObjectClass::extent
// does, and GetMiscStatus reports OLEMISC bits.
struct IOleObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* pClientSite) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** ppClientSite) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR szContainerApp,
                                                   LPCOLESTR szContainerObj) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close(DWORD dwSaveOption) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMoniker(DWORD dwWhichMoniker, IMoniker* pmk) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMoniker(DWORD dwAssign, DWORD dwWhichMoniker,
                                                 IMoniker** ppmk) = 0;
    virtual HRESULT STDMETHODCALLTYPE InitFromData(IDataObject* pDataObject, BOOL fCreation,
                                                   DWORD dwReserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD dwReserved,
                                                       IDataObject** ppDataObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoVerb(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite,
                                             LONG lindex, HWND hwndParent, LPCRECT lprcPosRect) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** ppEnumOleVerb) = 0;
    virtual HRESULT STDMETHODCALLTYPE Update() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsUpToDate() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* pClsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUserType(DWORD dwFormOfType, LPOLESTR* pszUserType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetExtent(DWORD dwDrawAspect, SIZEL* psizel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetExtent(DWORD dwDrawAspect, SIZEL* psizel) = 0;
    // Advise returns a connection cookie through pdwConnection; Unadvise takes that same cookie
    // back.
    virtual HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwConnection) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD dwAspect, DWORD* pdwStatus) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE* pLogpal) = 0;
};
using LPOLEOBJECT = IOleObject*;
SARNET_DEFINE_IID(IOleObject, 0x00000112, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x46);

// The base of every in-place interface: GetWindow reports the HWND behind whichever side
// implements it.
struct IOleWindow : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL fEnterMode) = 0;
};
SARNET_DEFINE_IID(IOleWindow, 0x00000114, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x46);

// SetObjectRects passes both the position and the clip rectangle, so an object can draw only the
// part of itself that is visible.
struct IOleInPlaceObject : public IOleWindow {
    virtual HRESULT STDMETHODCALLTYPE InPlaceDeactivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE UIDeactivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReactivateAndUndo() = 0;
};
SARNET_DEFINE_IID(IOleInPlaceObject, 0x00000113, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x46);

// Adds message routing for a control without a window: messages arrive through OnWindowMessage,
// and what the control leaves unhandled goes back through
// IOleInPlaceSiteWindowless::OnDefWindowMessage.
struct IOleInPlaceObjectWindowless : public IOleInPlaceObject {
    virtual HRESULT STDMETHODCALLTYPE OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam,
                                                      LRESULT* plResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDropTarget(IDropTarget** ppDropTarget) = 0;
};
SARNET_DEFINE_IID(IOleInPlaceObjectWindowless, 0x1C2056CC, 0x5EF4, 0x101B, 0x8B, 0xC8, 0x00, 0xAA,
                  0x00, 0x3E, 0x3B, 0x29);

// Declared ahead because IOleInPlaceActiveObject::ResizeBorder takes this type while
// IOleInPlaceUIWindow::SetActiveObject takes IOleInPlaceActiveObject, so one of the two must be
// named while still incomplete.
struct IOleInPlaceUIWindow;

struct IOleInPlaceActiveObject : public IOleWindow {
    virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG lpmsg) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL fActivate) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL fActivate) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT prcBorder,
                                                   IOleInPlaceUIWindow* pUIWindow,
                                                   BOOL fFrameWindow) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableModeless(BOOL fEnable) = 0;
};
SARNET_DEFINE_IID(IOleInPlaceActiveObject, 0x00000117, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x00, 0x46);

struct IOleInPlaceUIWindow : public IOleWindow {
    virtual HRESULT STDMETHODCALLTYPE GetBorder(LPRECT lprectBorder) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS pborderwidths) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS pborderwidths) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject* pActiveObject,
                                                      LPCOLESTR pszObjName) = 0;
};
SARNET_DEFINE_IID(IOleInPlaceUIWindow, 0x00000115, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x00, 0x46);

struct IOleInPlaceFrame : public IOleInPlaceUIWindow {
    virtual HRESULT STDMETHODCALLTYPE InsertMenus(HMENU hmenuShared,
                                                  LPOLEMENUGROUPWIDTHS lpMenuWidths) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMenu(HMENU hmenuShared, HOLEMENU holemenu,
                                              HWND hwndActiveObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU hmenuShared) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR pszStatusText) = 0;
    // Same signature as IOleInPlaceActiveObject::EnableModeless, so a class deriving from both
    // gets one override serving both; the TranslateAccelerator methods differ in parameters and
    // stay separate.
    virtual HRESULT STDMETHODCALLTYPE EnableModeless(BOOL fEnable) = 0;
    virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG lpmsg, WORD wID) = 0;
};
SARNET_DEFINE_IID(IOleInPlaceFrame, 0x00000116, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x46);

// The container side of in-place activation; the Ex and Windowless interfaces below extend it in
// turn, so a site offering IOleInPlaceSiteWindowless also answers both earlier vtables.
struct IOleInPlaceSite : public IOleWindow {
    virtual HRESULT STDMETHODCALLTYPE CanInPlaceActivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnInPlaceActivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnUIActivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** ppFrame,
                                                       IOleInPlaceUIWindow** ppDoc,
                                                       LPRECT lprcPosRect, LPRECT lprcClipRect,
                                                       LPOLEINPLACEFRAMEINFO lpFrameInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE Scroll(SIZE scrollExtant) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL fUndoable) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() = 0;
    virtual HRESULT STDMETHODCALLTYPE DiscardUndoState() = 0;
    virtual HRESULT STDMETHODCALLTYPE DeactivateAndUndo() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT lprcPosRect) = 0;
};
SARNET_DEFINE_IID(IOleInPlaceSite, 0x00000119, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x46);

struct IOleInPlaceSiteEx : public IOleInPlaceSite {
    virtual HRESULT STDMETHODCALLTYPE OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD dwFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnInPlaceDeactivateEx(BOOL fNoRedraw) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestUIActivate() = 0;
};
SARNET_DEFINE_IID(IOleInPlaceSiteEx, 0x9C2CAD80, 0x3424, 0x11CF, 0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C,
                  0xD6, 0xD8);

struct IOleInPlaceSiteWindowless : public IOleInPlaceSiteEx {
    virtual HRESULT STDMETHODCALLTYPE CanWindowlessActivate() = 0;
    // GetCapture and GetFocus have no out parameter: the answer is the HRESULT itself, so callers
    // compare it with S_OK rather than only testing for failure.
    virtual HRESULT STDMETHODCALLTYPE GetCapture() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCapture(BOOL fCapture) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocus() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFocus(BOOL fFocus) = 0;
    // A DC obtained here, prepared as the OLEDC bits ask, goes back through ReleaseDC.
    virtual HRESULT STDMETHODCALLTYPE GetDC(LPCRECT pRect, DWORD grfFlags, HDC* phDC) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseDC(HDC hDC) = 0;
    virtual HRESULT STDMETHODCALLTYPE InvalidateRect(LPCRECT pRect, BOOL fErase) = 0;
    virtual HRESULT STDMETHODCALLTYPE InvalidateRgn(HRGN hRGN, BOOL fErase) = 0;
    virtual HRESULT STDMETHODCALLTYPE ScrollRect(INT dx, INT dy, LPCRECT pRectScroll,
                                                 LPCRECT pRectClip) = 0;
    virtual HRESULT STDMETHODCALLTYPE AdjustRect(LPRECT prc) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam,
                                                         LRESULT* plResult) = 0;
};
SARNET_DEFINE_IID(IOleInPlaceSiteWindowless, 0x922EADA0, 0x3424, 0x11CF, 0xB6, 0x70, 0x00, 0xAA,
                  0x00, 0x4C, 0xD6, 0xD8);

struct IOleControl : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* pCI) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMnemonic(MSG* pMsg) = 0;
    // dispID names the ambient property that changed.
    virtual HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID dispID) = 0;
    // ObjectBase keeps a count of these calls and treats events as frozen while it is above zero,
    // so two freezes followed by one thaw leave events frozen.
    virtual HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL bFreeze) = 0;
};
SARNET_DEFINE_IID(IOleControl, 0xB196B288, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D,
                  0x07);

struct IOleControlSite : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnControlInfoChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE LockInPlaceActive(BOOL fLock) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetExtendedControl(IDispatch** ppDisp) = 0;
    // The XFORMCOORDS bits choose the direction, so each of pPtlHimetric and pPtfContainer is
    // either input or output depending on the call.
    virtual HRESULT STDMETHODCALLTYPE TransformCoords(POINTL* pPtlHimetric, POINTF* pPtfContainer,
                                                      DWORD dwFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* pMsg, DWORD grfModifiers) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnFocus(BOOL fGotFocus) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowPropertyFrame() = 0;
};
SARNET_DEFINE_IID(IOleControlSite, 0xB196B289, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34,
                  0x1D, 0x07);

struct ISpecifyPropertyPages : public IUnknown {
    // Fills a CAUUID with one GUID per page the object offers.
    virtual HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pPages) = 0;
};
SARNET_DEFINE_IID(ISpecifyPropertyPages, 0xB196B28B, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00,
                  0x34, 0x1D, 0x07);

// Everything a container hands a control in one QuickActivate call: cbSize holds the size the
// container filled, the pointers carry the site, the sinks and ambient values, and dwAmbientFlags
// takes QACONTAINER bits.
struct QACONTAINER {
    ULONG cbSize;
    IOleClientSite* pClientSite;
    IAdviseSinkEx* pAdviseSink;
    IPropertyNotifySink* pPropertyNotifySink;
    IUnknown* pUnkEventSink;
    DWORD dwAmbientFlags;
    OLE_COLOR colorFore;
    OLE_COLOR colorBack;
    IFont* pFont;
    IOleUndoManager* pUndoMgr;
    DWORD dwAppearance;
    LONG lcid;
    HPALETTE hpal;
    IBindHost* pBindHost;
    IOleControlSite* pOleControlSite;
    IServiceProvider* pServiceProvider;
};

// The control's reply: dwMiscStatus and dwViewStatus take OLEMISC and VIEWSTATUS masks like
// ObjectClass::miscStatus and viewStatus, and the two cookies identify the connections made for
// pUnkEventSink and pPropertyNotifySink.
struct QACONTROL {
    ULONG cbSize;
    DWORD dwMiscStatus;
    DWORD dwViewStatus;
    DWORD dwEventCookie;
    DWORD dwPropNotifyCookie;
    DWORD dwPointerActivationPolicy;
};

struct IQuickActivate : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QuickActivate(QACONTAINER* pQaContainer,
                                                    QACONTROL* pQaControl) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetContentExtent(LPSIZEL pSizel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContentExtent(LPSIZEL pSizel) = 0;
};
SARNET_DEFINE_IID(IQuickActivate, 0xCF51ED10, 0x62FE, 0x11CF, 0xBF, 0x86, 0x00, 0xA0, 0xC9, 0x03,
                  0x48, 0x36);

// pguidCmdGroup selects the group in which command numbers are read; QueryStatus fills cmdf for
// each of the cCmds entries of prgCmds and, when pCmdText is given, the text that cmdtextf asks
// for.
struct IOleCommandTarget : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryStatus(const GUID* pguidCmdGroup, ULONG cCmds,
                                                  OLECMD prgCmds[], OLECMDTEXT* pCmdText) = 0;
    virtual HRESULT STDMETHODCALLTYPE Exec(const GUID* pguidCmdGroup, DWORD nCmdID,
                                           DWORD nCmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut) = 0;
};
SARNET_DEFINE_IID(IOleCommandTarget, 0xB722BCCB, 0x4E68, 0x101B, 0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40,
                  0x47, 0x70);
