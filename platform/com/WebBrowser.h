// The browser as a control sees it from its site: the window it lives in and the address of
// the page that holds it. A control reaches it through the site's IServiceProvider with
// SID_SWebBrowserApp.
#pragma once

#include "platform/com/OleInterfaces.h"

using SHANDLE_PTR = LONG_PTR;
using OLECMDID = LONG;
using OLECMDF = LONG;
using OLECMDEXECOPT = LONG;

// The states a browser reports through get_ReadyState, numbered in the order a page load passes
// through them. These numbers cross the interface as plain values, so each must keep exactly the
// value shown.
enum READYSTATE {
    READYSTATE_UNINITIALIZED = 0,
    READYSTATE_LOADING = 1,
    READYSTATE_LOADED = 2,
    READYSTATE_INTERACTIVE = 3,
    READYSTATE_COMPLETE = 4,
};

// The declaration order of these pure virtual members is the vtable layout that a caller compiled
// against the interface uses, directly after IDispatch's slots. Adding, removing or reordering a
// member shifts every later slot, and callers then reach the wrong method.
struct IWebBrowser : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoHome() = 0;
    virtual HRESULT STDMETHODCALLTYPE GoSearch() = 0;
    // Only the address is a BSTR. The other four arguments are VARIANT pointers, so each can carry
    // whatever type the caller chooses.
    virtual HRESULT STDMETHODCALLTYPE Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName,
                                               VARIANT* PostData, VARIANT* Headers) = 0;
    virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;
    virtual HRESULT STDMETHODCALLTYPE Refresh2(VARIANT* Level) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Application(IDispatch** ppDisp) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Parent(IDispatch** ppDisp) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Container(IDispatch** ppDisp) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Document(IDispatch** ppDisp) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TopLevelContainer(VARIANT_BOOL* pBool) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Type(BSTR* Type) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Left(LONG* pl) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Left(LONG Left) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Top(LONG* pl) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Top(LONG Top) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Width(LONG* pl) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Width(LONG Width) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Height(LONG* pl) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Height(LONG Height) = 0;
    // Each BSTR getter hands back a string that the caller then owns and must free with
    // SysFreeString, as the COM rule for out strings requires.
    virtual HRESULT STDMETHODCALLTYPE get_LocationName(BSTR* LocationName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LocationURL(BSTR* LocationURL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* pBool) = 0;
};
// Gives IWebBrowser the identifier that callers pass to QueryInterface. The constant it defines is
// named after the type, as the later use of IID_IWebBrowserApp shows.
SARNET_DEFINE_IID(IWebBrowser, 0xEAB22AC1, 0x30C1, 0x11CF, 0xA7, 0xEB, 0x00, 0x00, 0xC0, 0x5B, 0xAE,
                  0x0B);

// Its slots continue after all of IWebBrowser's, so the base must stay exactly as declared for
// these members to land where callers expect them.
struct IWebBrowserApp : public IWebBrowser {
    virtual HRESULT STDMETHODCALLTYPE Quit() = 0;
    virtual HRESULT STDMETHODCALLTYPE ClientToWindow(int* pcx, int* pcy) = 0;
    virtual HRESULT STDMETHODCALLTYPE PutProperty(BSTR Property, VARIANT vtValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperty(BSTR Property, VARIANT* pvtValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* Name) = 0;
    // The window comes back as SHANDLE_PTR, an alias of LONG_PTR, so the value is pointer-sized
    // and the caller casts it to a window handle.
    virtual HRESULT STDMETHODCALLTYPE get_HWND(SHANDLE_PTR* pHWND) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FullName(BSTR* FullName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Path(BSTR* Path) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Visible(VARIANT_BOOL* pBool) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Visible(VARIANT_BOOL Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StatusBar(VARIANT_BOOL* pBool) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_StatusBar(VARIANT_BOOL Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_StatusText(BSTR* StatusText) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_StatusText(BSTR StatusText) = 0;
    // Unlike its neighbours, the toolbar setting is an int rather than a VARIANT_BOOL, so callers
    // must use the declared type.
    virtual HRESULT STDMETHODCALLTYPE get_ToolBar(int* Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ToolBar(int Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MenuBar(VARIANT_BOOL* Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_MenuBar(VARIANT_BOOL Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FullScreen(VARIANT_BOOL* pbFullScreen) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FullScreen(VARIANT_BOOL bFullScreen) = 0;
};
// This identifier also serves as SID_SWebBrowserApp, so the service a control asks its site for
// and the interface it gets back share one GUID. Changing it changes both.
SARNET_DEFINE_IID(IWebBrowserApp, 0x0002DF05, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                  0x00, 0x46);

// The service under which a page's host offers its browser object.
inline constexpr GUID SID_SWebBrowserApp = IID_IWebBrowserApp;

// Adds its slots after IWebBrowserApp's, so a pointer to it also serves wherever either older
// interface is expected.
struct IWebBrowser2 : public IWebBrowserApp {
    virtual HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* URL, VARIANT* Flags,
                                                VARIANT* TargetFrameName, VARIANT* PostData,
                                                VARIANT* Headers) = 0;
    // Command identifiers, flags and execution options are the LONG aliases declared at the top,
    // so they pass as plain numbers.
    virtual HRESULT STDMETHODCALLTYPE QueryStatusWB(OLECMDID cmdID, OLECMDF* pcmdf) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt,
                                             VARIANT* pvaIn, VARIANT* pvaOut) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowBrowserBar(VARIANT* pvaClsid, VARIANT* pvarShow,
                                                     VARIANT* pvarSize) = 0;
    // Writes one of the READYSTATE values declared above into the caller's variable.
    virtual HRESULT STDMETHODCALLTYPE get_ReadyState(READYSTATE* plReadyState) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Offline(VARIANT_BOOL* pbOffline) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Offline(VARIANT_BOOL bOffline) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Silent(VARIANT_BOOL* pbSilent) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Silent(VARIANT_BOOL bSilent) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RegisterAsBrowser(VARIANT_BOOL* pbRegister) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RegisterAsBrowser(VARIANT_BOOL bRegister) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RegisterAsDropTarget(VARIANT_BOOL* pbRegister) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RegisterAsDropTarget(VARIANT_BOOL bRegister) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TheaterMode(VARIANT_BOOL* pbRegister) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TheaterMode(VARIANT_BOOL bRegister) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AddressBar(VARIANT_BOOL* Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AddressBar(VARIANT_BOOL Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Resizable(VARIANT_BOOL* Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Resizable(VARIANT_BOOL Value) = 0;
};
SARNET_DEFINE_IID(IWebBrowser2, 0xD30C1661, 0xCDAF, 0x11D0, 0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9,
                  0xE2, 0x6E);
