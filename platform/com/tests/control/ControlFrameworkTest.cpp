// The control framework as a container meets it: a control of the test server, created through
// its module's class object, sited in a test container and activated in place.
#include "EventRecorder.h"
#include "TestContainer.h"
#include "Widget.h"

#include "platform/com/Com.h"
#include "platform/com/ComPtr.h"
#include "platform/com/MemoryStream.h"
#include "platform/fs/PathMapper.h"
#include "platform/kernel/Kernel.h"
#include "platform/registry/Registry.h"
#include "platform/user/Gdi.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using sarnet::com::ComPtr;

namespace {

using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNow = HRESULT (*)();

// The site position for the in-place tests: left 10, top 20, 100 wide and 50 high.
const RECT kPosition = {10, 20, 110, 70};

class ControlFramework : public testing::Test {
protected:
    void SetUp() override {
        // Loads the built module directly by its Windows path, without registering it, and reaches
        // its exports through GetProcAddress.
        module = LoadLibraryA(sarnet::PathMapper::toWindows(SARNET_CONTROL_TEST_MODULE).c_str());
        ASSERT_NE(module, nullptr);
        getClassObject =
            reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
        canUnloadNow = reinterpret_cast<CanUnloadNow>(GetProcAddress(module, "DllCanUnloadNow"));
        ASSERT_TRUE(getClassObject && canUnloadNow);
        // The class object creates the IWidget reference that every test starts with.
        ASSERT_EQ(getClassObject(CLSID_Widget, IID_IClassFactory, factory.putVoid()), S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IWidget, widget.putVoid()), S_OK);
    }
    void TearDown() override {
        // Both references are dropped before FreeLibrary, since their code lives in the module.
        widget.reset();
        factory.reset();
        if (module)
            FreeLibrary(module);
    }

    // Drops the test's references: the control goes, and with it its references to the sinks
    // and sites the test keeps on its stack.
    void releaseControl() {
        widget.reset();
        factory.reset();
    }

    template <typename I>
    ComPtr<I> as() {
        // If the interface is not answered, the expectation fails and a null pointer comes back.
        ComPtr<I> result;
        EXPECT_EQ(widget.as(result), S_OK);
        return result;
    }

    // Advises `sink` to the connection point of `iid`; the cookie, or 0.
    DWORD advise(REFIID iid, IUnknown* sink) {
        // The cookie stays 0 when no connection point matches. Advise's result is not checked, so
        // callers assert that the cookie is nonzero.
        ComPtr<IConnectionPoint> point;
        DWORD cookie = 0;
        if (SUCCEEDED(as<IConnectionPointContainer>()->FindConnectionPoint(iid, point.put())))
            point->Advise(sink, &cookie);
        return cookie;
    }

    // Declared first, so it is destroyed after every COM reference the fixture holds.
    sarnet::test::TempPrefix prefix;
    HMODULE module = nullptr;
    GetClassObject getClassObject = nullptr;
    CanUnloadNow canUnloadNow = nullptr;
    ComPtr<IClassFactory> factory;
    ComPtr<IWidget> widget;
};

// Every declared interface is there and leads back to one identity; others are not.
TEST_F(ControlFramework, AnswersExactlyTheDeclaredInterfacesWithOneIdentity) {
    // The control's identity: the IUnknown pointer that every interface must lead back to.
    ComPtr<IUnknown> identity;
    ASSERT_EQ(widget.as(identity), S_OK);
    const IID declared[] = {IID_IWidget,
                            IID_IDispatch,
                            IID_IViewObjectEx,
                            IID_IViewObject2,
                            IID_IViewObject,
                            IID_IOleInPlaceObjectWindowless,
                            IID_IOleInPlaceObject,
                            IID_IOleWindow,
                            IID_IOleInPlaceActiveObject,
                            IID_IOleControl,
                            IID_IOleObject,
                            IID_IQuickActivate,
                            IID_IPersistStorage,
                            IID_IPersistStreamInit,
                            IID_IPersist,
                            IID_ISpecifyPropertyPages,
                            IID_IDataObject,
                            IID_IProvideClassInfo,
                            IID_IProvideClassInfo2,
                            IID_ISupportErrorInfo,
                            IID_IConnectionPointContainer,
                            IID_IObjectSafety};
    // For each declared interface, asking it for IUnknown must return the same pointer, following
    // the COM identity rule.
    for (const IID& iid : declared) {
        ComPtr<IUnknown> itf;
        ASSERT_EQ(widget->QueryInterface(iid, itf.putVoid()), S_OK)
            << sarnet::com::guidToString(iid);
        ComPtr<IUnknown> back;
        ASSERT_EQ(itf->QueryInterface(IID_IUnknown, back.putVoid()), S_OK);
        EXPECT_EQ(back.get(), identity.get());
    }
    for (const IID& iid : {IID_IPersistPropertyBag, IID_IOleInPlaceSite, IID_IClassFactory}) {
        // The out pointer starts nonzero, so the check below proves that a refused QueryInterface
        // writes nullptr.
        void* itf = reinterpret_cast<void*>(1);
        EXPECT_EQ(widget->QueryInterface(iid, &itf), E_NOINTERFACE);
        EXPECT_EQ(itf, nullptr);
    }
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(widget.as(dispatch), S_OK);
    // IDispatch and IWidget are answered with the same pointer.
    EXPECT_EQ(static_cast<void*>(dispatch.get()), static_cast<void*>(widget.get()));
}

TEST_F(ControlFramework, ObjectsHoldTheModuleUntilTheirLastRelease) {
    // With the factory gone, the widget alone must keep the module. After the widget goes, the
    // IOleObject reference still keeps it, and only the last release frees it.
    factory.reset();
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    ComPtr<IOleObject> object = as<IOleObject>();
    widget.reset();
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    object.reset();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

// An outer object that aggregates the control and hands out its interfaces as its own.
class Outer final : public IUnknown {
public:
    // IUnknown is answered by the outer object itself. Every other request goes to the inner
    // object's own IUnknown.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(riid, ppv);
    }
    // The count only changes and nothing is deleted: the object lives on the test's stack, and the
    // initial 1 belongs to that owner.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    ULONG refs = 1;
    ComPtr<IUnknown> inner;
};

TEST_F(ControlFramework, AggregatedControlAnswersThroughItsOuterObject) {
    Outer outer;
    void* refused = reinterpret_cast<void*>(1);
    // An aggregated object may only be asked for IID_IUnknown. Any other IID is refused and the
    // out pointer is set to null.
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IWidget, &refused), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, outer.inner.putVoid()), S_OK);
    // Creating the inner object took no reference on the outer one.
    EXPECT_EQ(outer.refs, 1u);

    ComPtr<IOleObject> object;
    ASSERT_EQ(outer.QueryInterface(IID_IOleObject, object.putVoid()), S_OK);
    // The aggregated control's interfaces forward AddRef to the outer object, so this reference
    // raised outer.refs from 1 to 2.
    EXPECT_EQ(outer.refs, 2u); // counted by the outer object
    ComPtr<IUnknown> identity;
    ASSERT_EQ(object->QueryInterface(IID_IUnknown, identity.putVoid()), S_OK);
    // Asking an inner interface for IUnknown leads back to the outer object.
    EXPECT_EQ(identity.get(), &outer);
    identity.reset();
    object.reset();
    // Both references that were counted on the outer object have been returned, leaving 1.
    EXPECT_EQ(outer.refs, 1u);
    // Releasing inner destroys the aggregated control; once widget and factory are gone as well,
    // the module may unload.
    outer.inner.reset();
    widget.reset();
    factory.reset();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

// In place: a child window of the container's window at the site's position, whose creation
// and destruction reach the control; positioning moves it; deactivation destroys it.
TEST_F(ControlFramework, InPlaceActivationMakesAChildWindowThatDeactivationDestroys) {
    TestContainer container(kPosition);
    container.allowWindowless = true; // the class never goes windowless
    std::vector<std::string> log;
    EventRecorder events(DIID__IWidgetEvents, log);
    ASSERT_NE(advise(DIID__IWidgetEvents, static_cast<IDispatch*>(&events)), 0u);

    ComPtr<IOleObject> object = as<IOleObject>();
    ComPtr<IOleInPlaceObject> inPlace = as<IOleInPlaceObject>();
    HWND hwnd = nullptr;
    // Before activation there is no window to report.
    EXPECT_EQ(inPlace->GetWindow(&hwnd), E_FAIL);
    // Without a client site the verb is refused.
    EXPECT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, nullptr, &kPosition),
              E_UNEXPECTED);

    ASSERT_EQ(object->SetClientSite(&container), S_OK);
    ComPtr<IOleClientSite> site;
    ASSERT_EQ(object->GetClientSite(site.put()), S_OK);
    // GetClientSite returns the site just set, through its IOleClientSite base.
    EXPECT_EQ(site.get(), static_cast<IOleClientSite*>(&container));
    site.reset();

    ASSERT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &container, 0, container.window(),
                             &kPosition),
              S_OK);
    // activations counts the in-place activations reported to the site. Flags of 0 mean no
    // windowless activation was taken, even though the container allows one.
    EXPECT_EQ(container.activations, 1);
    EXPECT_EQ(container.activationFlags, 0u);
    ASSERT_EQ(inPlace->GetWindow(&hwnd), S_OK);
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(GetParent(hwnd), container.window());
    // Only these four style bits are checked; other bits may be set.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) &
                  (WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    WCHAR text[32] = {};
    GetWindowTextW(hwnd, text, 32);
    // The text is set by the control when its window is created.
    EXPECT_EQ(std::u16string(text), u"created");

    // Converts the window rectangle from screen coordinates to the container window's client
    // coordinates, as left, top, width and height.
    auto placement = [&] {
        RECT r{};
        GetWindowRect(hwnd, &r);
        POINT topLeft{r.left, r.top};
        ScreenToClient(container.window(), &topLeft);
        return std::vector<LONG>{topLeft.x, topLeft.y, r.right - r.left, r.bottom - r.top};
    };
    // kPosition {10, 20, 110, 70} gives left 10, top 20, width 110 - 10 = 100 and height 70 - 20 =
    // 50.
    EXPECT_EQ(placement(), (std::vector<LONG>{10, 20, 100, 50}));
    const RECT moved = {5, 6, 305, 206};
    // {5, 6, 305, 206} moves the window to 5, 6 and makes it 300 by 200.
    ASSERT_EQ(inPlace->SetObjectRects(&moved, &moved), S_OK);
    EXPECT_EQ(placement(), (std::vector<LONG>{5, 6, 300, 200}));

    // A second activation keeps the window; UI activation tells the site once.
    ASSERT_EQ(
        object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, &container, 0, container.window(), &kPosition),
        S_OK);
    ASSERT_EQ(
        object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, &container, 0, container.window(), &kPosition),
        S_OK);
    HWND again = nullptr;
    inPlace->GetWindow(&again);
    EXPECT_EQ(again, hwnd);
    // Neither UI activation caused another in-place activation of the site.
    EXPECT_EQ(container.activations, 1);
    EXPECT_EQ(container.uiActivations, 1);
    // Activating and moving fired no events.
    EXPECT_TRUE(log.empty());

    // Deactivation reports the end of UI activation and the end of in-place activation, once each.
    ASSERT_EQ(inPlace->InPlaceDeactivate(), S_OK);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(log, (std::vector<std::string>{"2()"})); // WM_DESTROY reached the control
    EXPECT_EQ(container.uiDeactivations, 1);
    EXPECT_EQ(container.deactivations, 1);
    EXPECT_EQ(inPlace->GetWindow(&hwnd), E_FAIL);

    // Close after a new activation takes the window down too.
    ASSERT_EQ(object->DoVerb(OLEIVERB_SHOW, nullptr, &container, 0, container.window(), &kPosition),
              S_OK);
    // OLEIVERB_SHOW activated the control in place again, so a window exists.
    ASSERT_EQ(inPlace->GetWindow(&hwnd), S_OK);
    ASSERT_EQ(object->Close(OLECLOSE_NOSAVE), S_OK);
    EXPECT_FALSE(IsWindow(hwnd));
    // Close deactivated the control once more, bringing the count to 2.
    EXPECT_EQ(container.deactivations, 2);
    ASSERT_EQ(object->SetClientSite(nullptr), S_OK);
    EXPECT_EQ(container.refs(), 1u);
    object.reset();
    inPlace.reset();
    releaseControl();
    // The control released the event sink when it was destroyed.
    EXPECT_EQ(events.refs(), 1u);
}

TEST_F(ControlFramework, ReleasingAnActiveControlDestroysItsWindowWhileTheControlStillHandlesIt) {
    TestContainer container(kPosition);
    std::vector<std::string> log;
    EventRecorder events(DIID__IWidgetEvents, log);
    advise(DIID__IWidgetEvents, static_cast<IDispatch*>(&events));
    ComPtr<IOleObject> object = as<IOleObject>();
    object->SetClientSite(&container);
    // No parent window or position is passed to DoVerb, and activation still succeeds with only
    // the site.
    ASSERT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &container, 0, nullptr, nullptr),
              S_OK);
    HWND hwnd = nullptr;
    as<IOleWindow>()->GetWindow(&hwnd);
    // Dropping the last references while the control is active destroys its window. The "2()"
    // event shows the control's code still handled WM_DESTROY during its own release.
    object.reset();
    widget.reset();
    factory.reset();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(log, (std::vector<std::string>{"2()"}));
    // The site and the sink were released without Close or SetClientSite(nullptr).
    EXPECT_EQ(container.refs(), 1u);
    EXPECT_EQ(events.refs(), 1u);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

// Events go to every sink in connection order, through Invoke with the event's DISPID and its
// arguments; a sink that left gets nothing more.
TEST_F(ControlFramework, EventsReachEverySinkInConnectionOrder) {
    std::vector<std::string> log;
    // The third argument prefixes each log entry, which tells the two sinks apart.
    EventRecorder first(DIID__IWidgetEvents, log, "a");
    EventRecorder second(DIID__IWidgetEvents, log, "b");
    const DWORD cookieA = advise(DIID__IWidgetEvents, static_cast<IDispatch*>(&first));
    const DWORD cookieB = advise(DIID__IWidgetEvents, static_cast<IDispatch*>(&second));
    ASSERT_NE(cookieA, 0u);
    ASSERT_NE(cookieB, 0u);
    BSTR name = SysAllocString(u"key");
    ASSERT_EQ(widget->Store(name, 7, 0, VARIANT_TRUE), S_OK);
    // Each event reaches every sink before the next event fires: a, then b, for event 1, then a,
    // then b, for event 3.
    EXPECT_EQ(log, (std::vector<std::string>{"a1(7)", "b1(7)", "a3(key,-1)", "b3(key,-1)"}));

    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(
        as<IConnectionPointContainer>()->FindConnectionPoint(DIID__IWidgetEvents, point.put()),
        S_OK);
    ASSERT_EQ(point->Unadvise(cookieA), S_OK);
    // A cookie works only once; the second Unadvise finds no connection.
    EXPECT_EQ(point->Unadvise(cookieA), CONNECT_E_NOCONNECTION);
    log.clear();
    widget->Store(name, 8, 0, VARIANT_FALSE);
    // Only b remains. VARIANT_FALSE is logged as 0.
    EXPECT_EQ(log, (std::vector<std::string>{"b1(8)", "b3(key,0)"}));
    SysFreeString(name);
    // Unadvise released first at once, while second is released only when the control goes.
    EXPECT_EQ(first.refs(), 1u);
    point.reset();
    releaseControl();
    EXPECT_EQ(second.refs(), 1u);
}

TEST_F(ControlFramework, ConnectionPointsAreTheDeclaredOnesInOrder) {
    auto container = as<IConnectionPointContainer>();
    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(container->EnumConnectionPoints(points.put()), S_OK);
    IConnectionPoint* found[3] = {};
    ULONG fetched = 0;
    // Asking for three points when only two exist returns S_FALSE, with fetched set to 2.
    EXPECT_EQ(points->Next(3, found, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    std::vector<IID> iids(2);
    for (ULONG i = 0; i < fetched; ++i) {
        found[i]->GetConnectionInterface(&iids[i]);
        // Each enumerated point arrives with a reference, which is released here.
        found[i]->Release();
    }
    EXPECT_EQ(iids, (std::vector<IID>{DIID__IWidgetEvents, IID_IPropertyNotifySink}));
    ComPtr<IConnectionPoint> none;
    // An interface the control does not source has no connection point.
    EXPECT_EQ(container->FindConnectionPoint(IID_IWidget, none.put()), CONNECT_E_NOCONNECTION);
}

// The stock BackColor: a refused edit changes nothing; an accepted one is stored, reported,
// marks the control dirty and tells the data sinks; frozen events skip the notifications.
class DataSink final : public IAdviseSink {
public:
    // Answers only IUnknown and IAdviseSink.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IID_IAdviseSink) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        AddRef();
        return S_OK;
    }
    // The count only changes and nothing is deleted: the sink lives on the stack, and the initial
    // 1 belongs to its owner.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    // The counters let the BackColor test see data and view notifications separately.
    void STDMETHODCALLTYPE OnDataChange(FORMATETC*, STGMEDIUM*) override { ++dataChanges; }
    void STDMETHODCALLTYPE OnViewChange(DWORD, LONG) override { ++viewChanges; }
    void STDMETHODCALLTYPE OnRename(IMoniker*) override {}
    void STDMETHODCALLTYPE OnSave() override {}
    void STDMETHODCALLTYPE OnClose() override { ++closes; }

    ULONG refs = 1;
    int dataChanges = 0;
    int viewChanges = 0;
    int closes = 0;
};

TEST_F(ControlFramework, StockBackColorAsksReportsAndMarksDirty) {
    std::vector<std::string> log;
    // Advised as IPropertyNotifySink, this recorder logs the edit request and the change, each
    // with the property's DISPID, which is -501 for BackColor here.
    EventRecorder notify(IID_IPropertyNotifySink, log);
    ASSERT_NE(advise(IID_IPropertyNotifySink, static_cast<IPropertyNotifySink*>(&notify)), 0u);
    DataSink data;
    DWORD cookie = 0;
    // One sink takes both data changes, through DAdvise, and view changes, through SetAdvise.
    ASSERT_EQ(as<IDataObject>()->DAdvise(nullptr, 0, &data, &cookie), S_OK);
    ASSERT_EQ(as<IViewObject>()->SetAdvise(DVASPECT_CONTENT, 0, &data), S_OK);
    auto persist = as<IPersistStreamInit>();
    // Starts a fresh state; after the refused edit below, IsDirty still reports S_FALSE.
    ASSERT_EQ(persist->InitNew(), S_OK);

    OLE_COLOR color = 0;
    ASSERT_EQ(widget->get_BackColor(&color), S_OK);
    const OLE_COLOR initial = color;
    // A null out pointer is refused.
    EXPECT_EQ(widget->get_BackColor(nullptr), E_POINTER);

    // With edits refused, put_BackColor returns S_FALSE and stores nothing; only the request
    // reaches the log.
    notify.refuseEdits = true;
    EXPECT_EQ(widget->put_BackColor(0x0000FF), S_FALSE);
    widget->get_BackColor(&color);
    EXPECT_EQ(color, initial);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    EXPECT_EQ(log, (std::vector<std::string>{"request -501"}));

    notify.refuseEdits = false;
    log.clear();
    // An accepted edit is stored, marks the control dirty, logs the request and the change, and
    // sends one data change and one view change.
    EXPECT_EQ(widget->put_BackColor(0x0000FF), S_OK);
    widget->get_BackColor(&color);
    EXPECT_EQ(color, 0x0000FFu);
    EXPECT_EQ(persist->IsDirty(), S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"request -501", "changed -501"}));
    EXPECT_EQ(data.dataChanges, 1);
    EXPECT_EQ(data.viewChanges, 1);

    log.clear();
    // While events are frozen, the put still succeeds, but no notifications are logged.
    ASSERT_EQ(as<IOleControl>()->FreezeEvents(TRUE), S_OK);
    EXPECT_EQ(widget->put_BackColor(0x00FF00), S_OK);
    EXPECT_TRUE(log.empty());
    as<IOleControl>()->FreezeEvents(FALSE);
    EXPECT_EQ(widget->put_BackColor(0xFF0000), S_OK);
    // After unfreezing, one put logs its request and its change again.
    EXPECT_EQ(log.size(), 2u);
    // Disconnecting both advisories leaves the data sink with only its own reference.
    as<IDataObject>()->DUnadvise(cookie);
    as<IViewObject>()->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
    EXPECT_EQ(data.refs, 1u);
    persist.reset();
    releaseControl();
    EXPECT_EQ(notify.refs(), 1u);
}

// The extent goes out as "_cx" and "_cy" and comes back; a cut or foreign stream is refused
// and leaves the extent alone.
TEST_F(ControlFramework, ExtentPersistsThroughStreamsAndStorages) {
    auto object = as<IOleObject>();
    auto persist = as<IPersistStreamInit>();
    SIZEL extent{};
    ASSERT_EQ(object->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
    // The width before any SetExtent call.
    EXPECT_EQ(extent.cx, 5080);
    SIZEL wanted{1234, 567};
    ASSERT_EQ(object->SetExtent(DVASPECT_CONTENT, &wanted), S_OK);
    // Only the content aspect takes an extent.
    EXPECT_EQ(object->SetExtent(DVASPECT_ICON, &wanted), DV_E_DVASPECT);
    EXPECT_EQ(persist->IsDirty(), S_OK);

    ComPtr<IStream> stream = ComPtr<IStream>::adopt(sarnet::com::MemoryStream::create());
    // Saving with fClearDirty TRUE makes the control clean again.
    ASSERT_EQ(persist->Save(stream.get(), TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    ULARGE_INTEGER max{};
    persist->GetSizeMax(&max);
    // GetSizeMax matches exactly the bytes that Save wrote.
    EXPECT_EQ(stat.cbSize.QuadPart, max.QuadPart);
    std::vector<char> bytes(stat.cbSize.QuadPart);
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    // The property name "_cx" starts 10 bytes into the saved data, as three UTF-16 units.
    const std::u16string names(reinterpret_cast<const char16_t*>(bytes.data() + 10), 3);
    EXPECT_EQ(names, u"_cx");

    ComPtr<IWidget> other;
    // A second instance from the same factory loads the saved extent of 1234 by 567.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IWidget, other.putVoid()), S_OK);
    ComPtr<IPersistStreamInit> otherPersist;
    other.as(otherPersist);
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(otherPersist->Load(stream.get()), S_OK);
    ComPtr<IOleObject> otherObject;
    other.as(otherObject);
    otherObject->GetExtent(DVASPECT_CONTENT, &extent);
    EXPECT_EQ(std::vector<LONG>({extent.cx, extent.cy}), std::vector<LONG>({1234, 567}));

    struct Case {
        const char* what;
        size_t keep;
        HRESULT expected;
    };
    // The first case keeps all but the last two bytes, and the second keeps nothing.
    for (const Case& c : {Case{"cut in the value", bytes.size() - 2, STG_E_READFAULT},
                          Case{"empty", 0, STG_E_READFAULT}}) {
        ComPtr<IStream> cut = ComPtr<IStream>::adopt(sarnet::com::MemoryStream::create());
        cut->Write(bytes.data(), static_cast<ULONG>(c.keep), nullptr);
        cut->Seek(start, STREAM_SEEK_SET, nullptr);
        // InitNew resets the extent to 5080 before each load, so the check shows that a failed
        // load left it unchanged.
        ASSERT_EQ(persist->InitNew(), S_OK);
        EXPECT_EQ(persist->Load(cut.get()), c.expected) << c.what;
        object->GetExtent(DVASPECT_CONTENT, &extent);
        EXPECT_EQ(extent.cx, 5080) << c.what;
    }
    std::vector<char> foreign = bytes;
    // Changing only the first byte makes the stream unrecognized, and it is refused as a bad
    // header rather than as a read fault.
    foreign[0] = 'X';
    ComPtr<IStream> bad = ComPtr<IStream>::adopt(sarnet::com::MemoryStream::create());
    bad->Write(foreign.data(), static_cast<ULONG>(foreign.size()), nullptr);
    bad->Seek(start, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(persist->Load(bad.get()), STG_E_INVALIDHEADER);

    CLSID clsid{};
    ASSERT_EQ(persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Widget);
}

TEST_F(ControlFramework, SafetyClassInfoAndErrorInfo) {
    auto safety = as<IObjectSafety>();
    DWORD supported = 0, enabled = 0;
    // Asked about IPersistPropertyBag, the options come back as 3 supported and 3 enabled.
    ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IPersistPropertyBag, &supported, &enabled),
              S_OK);
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 3u);
    // A mask wider than the supported options, with nothing enabled, is still accepted.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 0xFF, 0), S_OK);
    // A null pointer for the supported options is refused, even though the enabled pointer is
    // given.
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &enabled), E_POINTER);

    auto classInfo = as<IProvideClassInfo2>();
    GUID source{};
    ASSERT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, DIID__IWidgetEvents);
    // A GUID kind other than the default source dispinterface is refused.
    EXPECT_EQ(classInfo->GetGUID(2, &source), E_INVALIDARG);
    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(classInfo->GetClassInfo(coclass.put()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, CLSID_Widget);
    EXPECT_EQ(attr->typekind, TKIND_COCLASS);
    // The TYPEATTR belongs to the type information and is handed back through ReleaseTypeAttr.
    coclass->ReleaseTypeAttr(attr);

    auto support = as<ISupportErrorInfo>();
    // Error information is declared for IWidget only.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IWidget), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IOleObject), S_FALSE);
    // Fail sets an error object for this thread, which GetErrorInfo takes; its description is the
    // control's message.
    EXPECT_EQ(widget->Fail(1), E_FAIL);
    ComPtr<IErrorInfo> error;
    ASSERT_EQ(GetErrorInfo(0, error.put()), S_OK);
    BSTR description = nullptr;
    error->GetDescription(&description);
    EXPECT_EQ(std::u16string(description), u"The widget broke.");
    SysFreeString(description);
}

// MiscStatus comes from the class's registration when there is one.
TEST_F(ControlFramework, MiscStatusFromTheRegistryElseTheClassDefault) {
    auto object = as<IOleObject>();
    DWORD status = 0;
    ASSERT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
    // Without a MiscStatus key, the class default applies.
    EXPECT_EQ(status, static_cast<DWORD>(OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE));

    const std::string key = "CLSID\\" + sarnet::com::guidToString(CLSID_Widget) + "\\MiscStatus";
    // The key's default value "0" serves aspects that have no subkey of their own, and subkey "1"
    // holds the content aspect's value. The lengths 1 and 6 are the bytes of "0" and "132497"
    // without the terminator.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, "0", 1), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, (key + "\\1").c_str(), REG_SZ, "132497", 6),
              ERROR_SUCCESS);
    ASSERT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
    EXPECT_EQ(status, 132497u);
    // The icon aspect has no subkey and falls back to the default value "0".
    ASSERT_EQ(object->GetMiscStatus(DVASPECT_ICON, &status), S_OK);
    EXPECT_EQ(status, 0u);
}

TEST_F(ControlFramework, QuickActivationSitesTheControlAndConnectsTheContainersSinks) {
    TestContainer container(kPosition);
    std::vector<std::string> log;
    EventRecorder events(DIID__IWidgetEvents, log);
    EventRecorder notify(IID_IPropertyNotifySink, log, "n");
    DataSink view;
    QACONTAINER qa{};
    qa.cbSize = sizeof qa;
    qa.pClientSite = &container;
    qa.pUnkEventSink = static_cast<IDispatch*>(&events);
    qa.pPropertyNotifySink = &notify;
    // No advise sink is handed over.
    qa.pAdviseSink = nullptr;
    QACONTROL result{};
    result.cbSize = sizeof result;
    auto quick = as<IQuickActivate>();
    // One call sets the site and connects the event and property-notify sinks, returning their
    // cookies.
    ASSERT_EQ(quick->QuickActivate(&qa, &result), S_OK);
    EXPECT_NE(result.dwEventCookie, 0u);
    EXPECT_NE(result.dwPropNotifyCookie, 0u);
    EXPECT_EQ(result.dwViewStatus, 3u);
    ComPtr<IOleClientSite> site;
    as<IOleObject>()->GetClientSite(site.put());
    EXPECT_EQ(site.get(), static_cast<IOleClientSite*>(&container));
    site.reset();

    BSTR name = SysAllocString(u"q");
    widget->Store(name, 1, 0, VARIANT_FALSE);
    widget->put_BackColor(5);
    SysFreeString(name);
    // First Store's two events through the event sink, then BackColor's request and change through
    // the notify recorder, whose entries carry the "n" prefix.
    EXPECT_EQ(log, (std::vector<std::string>{"1(1)", "3(q,0)", "nrequest -501", "nchanged -501"}));
    QACONTROL small{};
    // A QACONTROL whose cbSize is too small is refused.
    small.cbSize = 4;
    EXPECT_EQ(quick->QuickActivate(&qa, &small), E_INVALIDARG);
    quick.reset();
    releaseControl();
    // Releasing the control released both sinks and the site.
    EXPECT_EQ(events.refs(), 1u);
    EXPECT_EQ(notify.refs(), 1u);
    EXPECT_EQ(container.refs(), 1u);
}

// The window's painting and printing draw through the control's drawing over the client area.
TEST_F(ControlFramework, WindowPaintsThroughTheControlsDrawing) {
    TestContainer container(kPosition);
    ComPtr<IOleObject> object = as<IOleObject>();
    object->SetClientSite(&container);
    ASSERT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &container, 0, nullptr, nullptr),
              S_OK);
    HWND hwnd = nullptr;
    as<IOleWindow>()->GetWindow(&hwnd);
    LONG before = 0;
    // Count is the measure of drawing here: one repaint must raise it by exactly one.
    widget->Count(&before);
    InvalidateRect(hwnd, nullptr, TRUE);
    // After the whole client area is invalidated, UpdateWindow delivers WM_PAINT before it
    // returns.
    UpdateWindow(hwnd);
    LONG after = 0;
    widget->Count(&after);
    EXPECT_EQ(after, before + 1);

    const HDC dc = CreateCompatibleDC(nullptr);
    // WM_PRINTCLIENT with PRF_CLIENT has the window draw its client area into dc, a memory DC
    // whose text output is recorded.
    SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ASSERT_EQ(SarnetGetTextRecordCount(dc), 1);
    SARNET_TEXT_RECORD record{};
    ASSERT_TRUE(SarnetGetTextRecord(dc, 0, &record));
    EXPECT_EQ(std::u16string(record.text, record.length), u"created");
    // The text lands at 100, 50, which are the width and height of kPosition's area.
    EXPECT_EQ(std::vector<int>({record.x, record.y}), std::vector<int>({100, 50}));
    DeleteDC(dc);
    object->Close(OLECLOSE_NOSAVE);
    object->SetClientSite(nullptr);
}

TEST_F(ControlFramework, DrawCallsTheControlsDrawingWithBounds) {
    auto view = as<IViewObjectEx>();
    LONG before = 0;
    widget->Count(&before);
    const RECTL bounds = {0, 0, 50, 20};
    const HDC dc = CreateCompatibleDC(nullptr);
    // Only this call draws: the icon aspect and the missing bounds are refused before drawing, so
    // Count rises by one.
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr,
                         nullptr, 0),
              S_OK);
    EXPECT_EQ(
        view->Draw(DVASPECT_ICON, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0),
        DV_E_DVASPECT);
    EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, nullptr, nullptr,
                         nullptr, 0),
              E_INVALIDARG);
    LONG after = 0;
    widget->Count(&after);
    EXPECT_EQ(after, before + 1);
    SARNET_TEXT_RECORD record{};
    ASSERT_TRUE(SarnetGetTextRecord(dc, 0, &record));
    // The text lands at 50, 20, the right and bottom of bounds.
    EXPECT_EQ(std::vector<int>({record.x, record.y}), std::vector<int>({50, 20}));
    DeleteDC(dc);

    DWORD hit = 0;
    const RECT area = {0, 0, 10, 10};
    EXPECT_EQ(view->QueryHitPoint(DVASPECT_CONTENT, &area, POINT{5, 5}, 0, &hit), S_OK);
    EXPECT_EQ(hit, static_cast<DWORD>(HITRESULT_HIT));
    // The rectangle's right edge is exclusive, so x 10 lies outside {0, 0, 10, 10}.
    view->QueryHitPoint(DVASPECT_CONTENT, &area, POINT{10, 5}, 0, &hit);
    EXPECT_EQ(hit, static_cast<DWORD>(HITRESULT_OUTSIDE));

    // cElems starts at 5, so the check shows that GetPages writes 0.
    CAUUID pages{5, nullptr};
    ASSERT_EQ(as<ISpecifyPropertyPages>()->GetPages(&pages), S_OK);
    EXPECT_EQ(pages.cElems, 0u);
    ComPtr<IEnumFORMATETC> formats;
    ASSERT_EQ(as<IDataObject>()->EnumFormatEtc(DATADIR_GET, formats.put()), S_OK);
    FORMATETC format{};
    // The format enumerator is empty, so format stays zeroed, and QueryGetData refuses it.
    EXPECT_EQ(formats->Next(1, &format, nullptr), S_FALSE);
    EXPECT_EQ(as<IDataObject>()->QueryGetData(&format), DV_E_FORMATETC);
}

// Null pointers from a container are refused with an error, never followed.
TEST_F(ControlFramework, NullPointersAreRefused) {
    auto object = as<IOleObject>();
    auto inPlace = as<IOleInPlaceObjectWindowless>();
    auto view = as<IViewObjectEx>();
    auto persist = as<IPersistStreamInit>();
    auto storage = as<IPersistStorage>();
    auto quick = as<IQuickActivate>();
    auto data = as<IDataObject>();
    auto classInfo = as<IProvideClassInfo2>();
    auto points = as<IConnectionPointContainer>();
    auto control = as<IOleControl>();
    const RECT area = {0, 0, 1, 1};
    QACONTROL qaControl{};
    qaControl.cbSize = sizeof qaControl;
    struct Case {
        const char* call;
        std::function<HRESULT()> run;
        HRESULT expected;
    };
    // Most null out pointers give E_POINTER. OnWindowMessage answers S_FALSE, Draw with no DC or
    // bounds gives E_INVALIDARG, and GetAdvise with every output null succeeds.
    const Case cases[] = {
        {"GetClientSite", [&] { return object->GetClientSite(nullptr); }, E_POINTER},
        {"GetExtent", [&] { return object->GetExtent(DVASPECT_CONTENT, nullptr); }, E_POINTER},
        {"SetExtent", [&] { return object->SetExtent(DVASPECT_CONTENT, nullptr); }, E_POINTER},
        {"GetMiscStatus", [&] { return object->GetMiscStatus(DVASPECT_CONTENT, nullptr); },
         E_POINTER},
        {"GetUserClassID", [&] { return object->GetUserClassID(nullptr); }, E_POINTER},
        {"Advise", [&] { return object->Advise(nullptr, nullptr); }, E_POINTER},
        {"GetWindow", [&] { return inPlace->GetWindow(nullptr); }, E_POINTER},
        {"SetObjectRects", [&] { return inPlace->SetObjectRects(nullptr, nullptr); }, E_POINTER},
        {"OnWindowMessage", [&] { return inPlace->OnWindowMessage(WM_NULL, 0, 0, nullptr); },
         S_FALSE},
        {"GetControlInfo", [&] { return control->GetControlInfo(nullptr); }, E_POINTER},
        {"Draw",
         [&] {
             return view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, 0);
         },
         E_INVALIDARG},
        {"GetRect", [&] { return view->GetRect(DVASPECT_CONTENT, nullptr); }, E_POINTER},
        {"GetViewStatus", [&] { return view->GetViewStatus(nullptr); }, E_POINTER},
        {"QueryHitPoint",
         [&] { return view->QueryHitPoint(DVASPECT_CONTENT, &area, POINT{}, 0, nullptr); },
         E_POINTER},
        {"QueryHitRect",
         [&] { return view->QueryHitRect(DVASPECT_CONTENT, nullptr, &area, 0, nullptr); },
         E_POINTER},
        {"GetAdvise", [&] { return view->GetAdvise(nullptr, nullptr, nullptr); }, S_OK},
        {"GetClassID", [&] { return persist->GetClassID(nullptr); }, E_POINTER},
        {"Load stream", [&] { return persist->Load(static_cast<IStream*>(nullptr)); }, E_POINTER},
        {"Save stream", [&] { return persist->Save(static_cast<IStream*>(nullptr), TRUE); },
         E_POINTER},
        {"GetSizeMax", [&] { return persist->GetSizeMax(nullptr); }, E_POINTER},
        {"Load storage", [&] { return storage->Load(nullptr); }, E_POINTER},
        {"Save storage", [&] { return storage->Save(nullptr, TRUE); }, E_POINTER},
        {"InitNew storage", [&] { return storage->InitNew(nullptr); }, E_POINTER},
        {"QuickActivate", [&] { return quick->QuickActivate(nullptr, &qaControl); }, E_POINTER},
        {"GetContentExtent", [&] { return quick->GetContentExtent(nullptr); }, E_POINTER},
        {"GetPages", [&] { return as<ISpecifyPropertyPages>()->GetPages(nullptr); }, E_POINTER},
        {"QueryGetData", [&] { return data->QueryGetData(nullptr); }, E_POINTER},
        {"EnumFormatEtc", [&] { return data->EnumFormatEtc(DATADIR_GET, nullptr); }, E_POINTER},
        {"DAdvise", [&] { return data->DAdvise(nullptr, 0, nullptr, nullptr); }, E_POINTER},
        {"GetClassInfo", [&] { return classInfo->GetClassInfo(nullptr); }, E_POINTER},
        {"GetGUID", [&] { return classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, nullptr); },
         E_POINTER},
        {"FindConnectionPoint",
         [&] { return points->FindConnectionPoint(DIID__IWidgetEvents, nullptr); }, E_POINTER},
        {"EnumConnectionPoints", [&] { return points->EnumConnectionPoints(nullptr); }, E_POINTER},
    };
    // Each failure message names the call that gave the wrong result.
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.call;
}

} // namespace
