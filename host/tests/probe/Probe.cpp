// The probe control: a dual interface through DispatchImpl, its events through connection
// points, class information for the host's attachEvent, and the part of IOleObject a site
// needs, so that the tests can see what the page host gives its controls.
#include "Probe.h"

#include "platform/com/Com.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/DescriptorTypeLib.h"
#include "platform/com/DispatchImpl.h"
#include "platform/com/ServerModule.h"
#include "platform/comctl/CommCtrl.h"
#include "platform/nls/Ansi.h"
#include "platform/user/Menu.h"
#include "platform/user/MessageBox.h"
#include "platform/user/Messages.h"
#include "platform/user/Notify.h"
#include "platform/user/Windowing.h"

#include <atomic>
#include <string>
#include <thread>

namespace {

// Declared here because the constructor and destructor of Probe need the lock, while g_server,
// which supplies it, can only be defined after Probe, whose class entry it holds.
sarnet::com::ModuleLock& moduleLock();

// Probes alive in the process.
std::atomic<LONG> g_live{0};

// Builds the string from the BSTR's stored length, so embedded NULs are kept. A null BSTR gives an
// empty string.
std::u16string text(BSTR bstr) {
    return bstr ? std::u16string(bstr, SysStringLen(bstr)) : std::u16string();
}

class Probe final : public sarnet::com::DispatchImpl<IProbe>,
                    public IProvideClassInfo2,
                    public IConnectionPointContainer,
                    public IOleObject,
                    public IOleInPlaceObject {
public:
    // Registers the single source interface with m_points and takes a module lock, which the
    // private destructor releases. It also counts the probe in g_live, which get_Live reports.
    Probe() : m_points(this, {DIID__IProbeEvents}) {
        moduleLock().lock();
        ++g_live;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        // IUnknown and IDispatch both go through the IProbe cast, so every request for IUnknown
        // yields the same pointer. IOleWindow goes through IOleInPlaceObject, which derives from
        // it.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IProbe)
            *ppv = static_cast<IProbe*>(this);
        else if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2)
            *ppv = static_cast<IProvideClassInfo2*>(this);
        else if (riid == IID_IConnectionPointContainer)
            *ppv = static_cast<IConnectionPointContainer*>(this);
        else if (riid == IID_IOleObject)
            *ppv = static_cast<IOleObject*>(this);
        else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject)
            *ppv = static_cast<IOleInPlaceObject*>(this);
        else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        // All casts point into one object, so this single counter covers every interface handed
        // out.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    // The decremented count is kept in a local before the delete, so the return does not read the
    // freed member.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

    // IProbe
    HRESULT STDMETHODCALLTYPE Echo(VARIANT vValue, VARIANT* pvResult) override {
        // m_calls counts only Echo and Add calls; get_Calls reports it. VariantCopy copies the
        // argument into pvResult.
        ++m_calls;
        return VariantCopy(pvResult, &vValue);
    }
    HRESULT STDMETHODCALLTYPE Add(LONG lFirst, LONG lSecond, LONG* plSum) override {
        ++m_calls;
        *plSum = lFirst + lSecond;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Title(BSTR* pbstrTitle) override {
        *pbstrTitle = SysAllocStringLen(m_title.data(), static_cast<UINT>(m_title.size()));
        return S_OK;
    }
    // A null BSTR becomes an empty title, and get_Title then returns a zero-length BSTR.
    HRESULT STDMETHODCALLTYPE put_Title(BSTR bstrTitle) override {
        m_title = text(bstrTitle);
        return S_OK;
    }
    // Sets the thread's error info with a source and a description before returning, so a caller
    // can read the description. A zero code becomes E_FAIL, and any other value is returned
    // unchanged as the HRESULT.
    HRESULT STDMETHODCALLTYPE Fail(LONG lCode) override {
        ICreateErrorInfo* create = nullptr;
        if (SUCCEEDED(CreateErrorInfo(&create))) {
            create->SetSource(const_cast<LPOLESTR>(u"Sarnet.Probe"));
            create->SetDescription(const_cast<LPOLESTR>(u"The probe failed on purpose"));
            IErrorInfo* error = nullptr;
            if (SUCCEEDED(
                    create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&error)))) {
                // SetErrorInfo keeps its own reference, so the local one is released right after.
                SetErrorInfo(0, error);
                error->Release();
            }
            create->Release();
        }
        return lCode ? static_cast<HRESULT>(lCode) : E_FAIL;
    }
    // Reads the object's "length" property and converts it in place to VT_I4, e.g. VT_R8 3.0
    // becomes VT_I4 3. VariantClear frees whatever the read produced, even on failure.
    HRESULT STDMETHODCALLTYPE Length(IDispatch* pdispArray, LONG* plLength) override {
        VARIANT value;
        VariantInit(&value);
        HRESULT hr = read(pdispArray, u"length", &value);
        if (SUCCEEDED(hr))
            hr = VariantChangeType(&value, &value, 0, VT_I4);
        if (SUCCEEDED(hr))
            *plLength = value.lVal;
        VariantClear(&value);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Element(IDispatch* pdispArray, LONG lIndex,
                                      VARIANT* pvResult) override {
        // Reads the element as a property named by the index in decimal, so index 12 is looked up
        // as "12".
        const std::u16string name = sarnet::Ansi::utf8ToUtf16(std::to_string(lIndex));
        return read(pdispArray, name.c_str(), pvResult);
    }
    // Raises Ticked with counts 1 through lCount, then Done once. For example, lCount 3 gives
    // Ticked 1, 2, 3 and then Done, and a count of zero or less gives only Done.
    HRESULT STDMETHODCALLTYPE Fire(BSTR bstrText, LONG lCount) override {
        for (LONG i = 1; i <= lCount; ++i)
            m_points.fire(DIID__IProbeEvents, [&](IDispatch* sink) {
                return _IProbeEvents_Raise::Ticked(sink, bstrText, i);
            });
        m_points.fire(DIID__IProbeEvents,
                      [](IDispatch* sink) { return _IProbeEvents_Raise::Done(sink); });
        return S_OK;
    }
    // Asks the client site for the container's moniker and returns its display name. Without a
    // site it returns E_UNEXPECTED, and pbstrUrl is already null.
    HRESULT STDMETHODCALLTYPE get_PageUrl(BSTR* pbstrUrl) override {
        *pbstrUrl = nullptr;
        if (!m_site)
            return E_UNEXPECTED;
        IMoniker* moniker = nullptr;
        HRESULT hr = m_site->GetMoniker(OLEGETMONIKER_TEMPFORUSER, OLEWHICHMK_CONTAINER, &moniker);
        if (FAILED(hr))
            return hr;
        LPOLESTR name = nullptr;
        hr = moniker->GetDisplayName(nullptr, nullptr, &name);
        moniker->Release();
        if (FAILED(hr))
            return hr;
        *pbstrUrl = SysAllocString(name);
        // GetDisplayName allocates the name with the task allocator, so it is freed here after
        // being copied into the BSTR.
        CoTaskMemFree(name);
        return S_OK;
    }
    // Follows the chain from the site to IServiceProvider to the browser application service to
    // its window handle. It reports only whether a handle exists, as 1 or 0, never the handle
    // itself.
    HRESULT STDMETHODCALLTYPE get_BrowserWindow(LONG* plWindow) override {
        *plWindow = 0;
        if (!m_site)
            return E_UNEXPECTED;
        IServiceProvider* services = nullptr;
        HRESULT hr =
            m_site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&services));
        if (FAILED(hr))
            return hr;
        IWebBrowserApp* browser = nullptr;
        hr = services->QueryService(SID_SWebBrowserApp, IID_IWebBrowserApp,
                                    reinterpret_cast<void**>(&browser));
        services->Release();
        if (FAILED(hr))
            return hr;
        SHANDLE_PTR window = 0;
        hr = browser->get_HWND(&window);
        browser->Release();
        *plWindow = window ? 1 : 0;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE get_Activated(VARIANT_BOOL* pvbActive) override {
        *pvbActive = m_activated ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // VariantInit leaves pvResult as VT_EMPTY, so the caller receives an empty value.
    HRESULT STDMETHODCALLTYPE Nothing(VARIANT* pvResult) override {
        VariantInit(pvResult);
        return S_OK;
    }
    // Any vbWorker other than VARIANT_FALSE takes the worker path. In that path the box runs on
    // its own thread, and this thread wakes every 10 ms or on input, dispatching messages so its
    // windows keep working. An answer of zero means no result yet, since the yes and no results
    // are nonzero.
    HRESULT STDMETHODCALLTYPE ShowBox(BSTR bstrCaption, BSTR bstrText, VARIANT_BOOL vbWorker,
                                      LONG* plAnswer) override {
        const std::string caption = sarnet::Ansi::utf16ToUtf8(text(bstrCaption));
        const std::string body = sarnet::Ansi::utf16ToUtf8(text(bstrText));
        if (vbWorker == VARIANT_FALSE) {
            *plAnswer = MessageBoxA(nullptr, body.c_str(), caption.c_str(), MB_YESNO);
            return S_OK;
        }
        // As a relay worker does: the box comes from another thread while this one waits,
        // pumping messages.
        std::atomic<int> answer{0};
        std::thread worker(
            [&] { answer = MessageBoxA(nullptr, body.c_str(), caption.c_str(), MB_YESNO); });
        MSG msg;
        while (answer == 0) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
        // The join must come before returning, because the lambda refers to body, caption and
        // answer on this stack.
        worker.join();
        *plAnswer = answer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Call(IDispatch* pdispFunction, VARIANT vArgument,
                                   VARIANT* pvResult) override {
        if (!pdispFunction)
            return E_POINTER;
        // One positional argument and no named ones; DISPATCH_METHOD on DISPID_VALUE calls the
        // function object itself.
        DISPPARAMS params{&vArgument, nullptr, 1, 0};
        return pdispFunction->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &params, pvResult,
                                     nullptr, nullptr);
    }
    HRESULT STDMETHODCALLTYPE Store(IDispatch* pdispObject, BSTR bstrName,
                                    VARIANT vValue) override {
        if (!pdispObject)
            return E_POINTER;
        IDispatchEx* object = nullptr;
        HRESULT hr =
            pdispObject->QueryInterface(IID_IDispatchEx, reinterpret_cast<void**>(&object));
        if (FAILED(hr))
            return hr;
        DISPID id = DISPID_UNKNOWN;
        // fdexNameEnsure creates the property when it is missing, and the name is matched
        // case-sensitively.
        hr = object->GetDispID(bstrName, fdexNameCaseSensitive | fdexNameEnsure, &id);
        if (SUCCEEDED(hr)) {
            DISPID put = DISPID_PROPERTYPUT;
            // A property put needs the one named argument DISPID_PROPERTYPUT, hence the named
            // count of 1.
            DISPPARAMS params{&vValue, &put, 1, 1};
            hr = object->InvokeEx(id, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
        }
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE get_Calls(LONG* plCalls) override {
        *plCalls = m_calls;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Live(LONG* plLive) override {
        *plLive = g_live;
        return S_OK;
    }
    // Needs the list created by in-place activation, and returns E_UNEXPECTED without it. It adds
    // two columns and then lRows rows, where row r reads "row r" and r*10, e.g. row 3 shows "row
    // 3" and "30".
    HRESULT STDMETHODCALLTYPE Fill(LONG lRows) override {
        if (!m_list)
            return E_UNEXPECTED;
        const char16_t* captions[] = {u"Name", u"Number"};
        for (int c = 0; c < 2; ++c) {
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
            column.cx = 100;
            column.pszText = const_cast<LPWSTR>(captions[c]);
            column.iSubItem = c;
            SendMessageW(m_list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c),
                         reinterpret_cast<LPARAM>(&column));
        }
        for (LONG r = 0; r < lRows; ++r) {
            std::u16string name = u"row " + sarnet::Ansi::utf8ToUtf16(std::to_string(r));
            std::u16string number = sarnet::Ansi::utf8ToUtf16(std::to_string(r * 10));
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = r;
            item.pszText = name.data();
            // The item is inserted with its first column, and then the same struct, now with
            // iSubItem 1, sets the second column of row r.
            SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            item.iSubItem = 1;
            item.pszText = number.data();
            SendMessageW(m_list, LVM_SETITEMTEXTW, static_cast<WPARAM>(r),
                         reinterpret_cast<LPARAM>(&item));
        }
        return S_OK;
    }

    // IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* phwnd) override {
        // Even when there is no window, *phwnd is written (as null) and the result is E_FAIL.
        if (!phwnd)
            return E_POINTER;
        *phwnd = m_window;
        return m_window ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    // USERDATA is cleared before destruction, so messages sent while the window dies find no Probe
    // and go to DefWindowProcA. The list is a child and is destroyed with its parent, so only its
    // handle is reset. A repeated call does nothing more than clear the flag.
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override {
        m_activated = false;
        if (m_window) {
            SetWindowLongPtrA(m_window, GWLP_USERDATA, 0);
            DestroyWindow(m_window);
        }
        m_window = nullptr;
        m_list = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UIDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT, LPCRECT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override { return E_NOTIMPL; }

    // IProvideClassInfo2
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** ppTI) override {
        // Builds the type library from its descriptor on each call and looks up the coclass type
        // info.
        if (!ppTI)
            return E_POINTER;
        auto* library = sarnet::com::DescriptorTypeLib::create(ProbeLib_TypeLibDescriptor());
        const HRESULT hr = library->GetTypeInfoOfGuid(CLSID_Probe, ppTI);
        library->Release();
        return hr;
    }
    // Only the default source dispinterface kind is answered; every other kind gets E_INVALIDARG.
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD dwGuidKind, GUID* pGUID) override {
        if (!pGUID)
            return E_POINTER;
        if (dwGuidKind != GUIDKIND_DEFAULT_SOURCE_DISP_IID)
            return E_INVALIDARG;
        *pGUID = DIID__IProbeEvents;
        return S_OK;
    }

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override {
        return m_points.enumConnectionPoints(ppEnum);
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
        return m_points.findConnectionPoint(riid, ppCP);
    }

    // IOleObject: a site, in-place activation as a record, nothing else.
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* pClientSite) override {
        // The old site is released before the new one is stored; a null argument clears the site.
        if (m_site)
            m_site->Release();
        m_site = pClientSite;
        if (m_site)
            m_site->AddRef();
        return S_OK;
    }
    // Returns an AddRef'd site, or null when there is none, with S_OK in both cases.
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** ppClientSite) override {
        *ppClientSite = m_site;
        if (m_site)
            m_site->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    // Close tears down the windows but keeps the site.
    HRESULT STDMETHODCALLTYPE Close(DWORD) override {
        InPlaceDeactivate();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DoVerb(LONG iVerb, LPMSG, IOleClientSite*, LONG, HWND hwndParent,
                                     LPCRECT lprcPosRect) override {
        // Recomputed on each call, so any other verb clears it. It is true only for in-place
        // activation with a parent and a rectangle exactly 320 wide, e.g. left 10 and right 330
        // gives true, while right 300 gives false.
        m_activated = iVerb == OLEIVERB_INPLACEACTIVATE && hwndParent && lprcPosRect &&
                      lprcPosRect->right - lprcPosRect->left == m_expectedWidth();
        // Windows are created only on the first in-place activation; later calls keep the existing
        // ones.
        if (iVerb != OLEIVERB_INPLACEACTIVATE || !hwndParent || !lprcPosRect || m_window)
            return S_OK;
        createWindows(hwndParent, *lprcPosRect);
        IOleInPlaceSite* site = nullptr;
        // The site is told about the activation only after the windows exist.
        if (m_site && SUCCEEDED(m_site->QueryInterface(IID_IOleInPlaceSite,
                                                       reinterpret_cast<void**>(&site)))) {
            site->OnInPlaceActivate();
            site->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* pClsid) override {
        *pClsid = CLSID_Probe;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    // OLEMISC_SETCLIENTSITEFIRST asks the container to call SetClientSite before initialization,
    // so the site is available early.
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD* pdwStatus) override {
        *pdwStatus = OLEMISC_SETCLIENTSITEFIRST;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

private:
    // Private, so only Release deletes a probe. It tears down the windows, releases the site and
    // finally drops the module lock.
    ~Probe() {
        --g_live;
        InPlaceDeactivate();
        if (m_site)
            m_site->Release();
        moduleLock().unlock();
    }

    // The probe's window holds a report list, whose notifications become ListEvent events.
    void createWindows(HWND parent, const RECT& position) {
        // InitCommonControls makes the list view class available. On later probes RegisterClassExA
        // fails because the class already exists, and since its result is ignored, CreateWindowExA
        // still uses that class.
        InitCommonControls();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = windowProc;
        wc.lpszClassName = "SarnetProbe";
        RegisterClassExA(&wc);
        m_window =
            CreateWindowExA(0, "SarnetProbe", "Probe", WS_CHILD | WS_VISIBLE, position.left,
                            position.top, position.right - position.left,
                            position.bottom - position.top, parent, nullptr, nullptr, nullptr);
        if (!m_window)
            return;
        // This is set after creation, so messages sent during CreateWindowExA see no Probe.
        SetWindowLongPtrA(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // The list fills the probe window from its origin, so its notifications and menu commands
        // reach windowProc.
        m_list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0,
                                 position.right - position.left, position.bottom - position.top,
                                 m_window, nullptr, nullptr, nullptr);
    }

    // Routes list notifications to notified and menu choices to a "command" ListEvent carrying
    // wParam. For a menu choice, wParam is the item id, e.g. 101.
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<Probe*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (msg == WM_NOTIFY && self)
            return self->notified(*reinterpret_cast<NMHDR*>(lParam), lParam);
        if (msg == WM_COMMAND && self) {
            self->listEvent(u"command", static_cast<LONG>(wParam));
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }

    // Clicks report the item index, header clicks the column index and key presses the virtual key
    // code. Any other code returns 0 without raising an event.
    LRESULT notified(const NMHDR& header, LPARAM lParam) {
        const char16_t* what = nullptr;
        LONG row = -1;
        switch (header.code) {
        case NM_CLICK:
        case NM_DBLCLK:
        case NM_RCLICK:
            what = header.code == NM_CLICK    ? u"click"
                   : header.code == NM_DBLCLK ? u"dblclick"
                                              : u"rclick";
            row = reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem;
            // The menu runs modally inside this handler, so the rclick event is raised only once
            // it closes.
            if (header.code == NM_RCLICK)
                showMenu();
            break;
        case LVN_COLUMNCLICK:
            what = u"column";
            row = reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem;
            break;
        case LVN_KEYDOWN:
            what = u"key";
            row = reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey;
            break;
        default:
            return 0;
        }
        listEvent(what, row);
        return 0;
    }

    // The name lives in a BSTR only while the event is being fired, and is freed after.
    void listEvent(const char16_t* what, LONG row) {
        BSTR text = SysAllocString(what);
        m_points.fire(DIID__IProbeEvents, [&](IDispatch* sink) {
            return _IProbeEvents_Raise::ListEvent(sink, text, row);
        });
        SysFreeString(text);
    }

    // The context menu of a right click; the choice comes back as WM_COMMAND.
    void showMenu() {
        // Items 101 and 103 can be chosen; 102 is grayed, and the separator has no id.
        HMENU menu = CreatePopupMenu();
        AppendMenuA(menu, MF_STRING, 101, "&Reinstall");
        AppendMenuA(menu, MF_STRING | MF_GRAYED, 102, "Remove");
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, 103, "About");
        TrackPopupMenu(menu, TPM_RIGHTBUTTON, 0, 0, 0, m_window, nullptr);
        DestroyMenu(menu);
    }

    // The tests place the page view 320 wide.
    static LONG m_expectedWidth() { return 320; }

    // Performs a case-sensitive property get through IDispatchEx. GetDispID takes a BSTR, so the
    // name is copied into one and freed after the lookup.
    static HRESULT read(IDispatch* array, const OLECHAR* name, VARIANT* result) {
        if (!array)
            return E_POINTER;
        IDispatchEx* object = nullptr;
        HRESULT hr = array->QueryInterface(IID_IDispatchEx, reinterpret_cast<void**>(&object));
        if (FAILED(hr))
            return hr;
        BSTR text = SysAllocString(name);
        DISPID id = DISPID_UNKNOWN;
        hr = object->GetDispID(text, fdexNameCaseSensitive, &id);
        SysFreeString(text);
        if (SUCCEEDED(hr)) {
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            hr = object->InvokeEx(id, 0, DISPATCH_PROPERTYGET, &none, result, nullptr, nullptr);
        }
        object->Release();
        return hr;
    }

    // Starts at 1, so the creator holds the first reference.
    std::atomic<ULONG> m_refs{1};
    sarnet::com::ConnectionPoints m_points;
    std::u16string m_title;
    IOleClientSite* m_site = nullptr;
    // Set only by DoVerb's width check and cleared by InPlaceDeactivate; get_Activated reports it.
    bool m_activated = false;
    HWND m_window = nullptr;
    // Null until in-place activation; Fill relies on it.
    HWND m_list = nullptr;
    LONG m_calls = 0;
};

// Maps CLSID_Probe to Probe; the exported entry points below all delegate here.
sarnet::com::ServerModule g_server({sarnet::com::ServerModule::classEntry<Probe>(CLSID_Probe)});

sarnet::com::ModuleLock& moduleLock() {
    return g_server.lock();
}

// The same list is passed to both registration calls, so registering and unregistering cover the
// same entries.
const std::vector<sarnet::com::ServerModule::Script> kScripts = {{101, {}}};

} // namespace

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return g_server.getClassObject(clsid, riid, ppv);
}

STDAPI DllCanUnloadNow() {
    return g_server.canUnloadNow();
}

STDAPI DllRegisterServer() {
    return g_server.registerServer(kScripts);
}

STDAPI DllUnregisterServer() {
    return g_server.unregisterServer(kScripts);
}
