// The relay control as a page reaches it: Pellago.dll registered with the registration tool
// into the test's prefix, created by ProgID and driven by name through IDispatch.
#include "relay/tests/MessageBoxRecorder.h"
#include "relay/tests/PageObject.h"
#include "relay/tests/RelayServer.h"

#include "Pellago.h"
#include "platform/com/ControlBase.h"
#include "platform/com/InprocServers.h"
#include "platform/com/TypeLibFunctions.h"
#include "platform/com/tests/RegistryDump.h"
#include "platform/inet/tests/ScriptedServer.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Resource.h"
#include "platform/kernel/Threading.h"
#include "platform/user/Marshaling.h"
#include "platform/user/Messages.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;
using relay::test::MessageBoxRecorder;
using relay::test::PageObject;
using relay::test::RelayServer;
using relay::test::Value;
using sarnet::com::ComPtr;
using sarnet::test::ProgramRun;
using sarnet::test::ScriptedServer;

// The class's key under HKEY_CLASSES_ROOT, which is queried and expected gone after removal.
const std::string kClassKey = "CLSID\\{5D5F097C-295C-4065-9F6E-C9B96A018310}";
// The application identifier that both the class key and the module's AppID entry name.
constexpr char kAppId[] = "{5357255F-CD33-45CF-8C8A-246F60F65A78}";
// Serves both as the interface's identifier and as the class of its proxy/stub factory, as the
// registry table expects.
const std::string kInterface = "{0CAE03A4-2020-4D69-9BFA-C6BB88A630E5}";

// Runs a program from the build's binary folder; the result gives its exit code and output.
ProgramRun tool(const char* name, const std::vector<std::string>& arguments) {
    return ProgramRun(sarnet::test::buildBin() / name, arguments);
}

std::string pellago() {
    return (sarnet::test::buildBin() / "Pellago.dll").string();
}

// Widens byte by byte, which keeps ASCII text such as the server's URLs unchanged.
std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

class RelayControlTest : public testing::Test {
protected:
    void SetUp() override {
        // The shared parents exist on every workstation and stay.
        for (const char* parent : {"CLSID", "AppID", "TypeLib", "Interface"}) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, parent, &key), ERROR_SUCCESS);
            RegCloseKey(key);
        }
        // Taken after the parents exist and before registration, so the registry test can compare
        // the state after removal with it.
        m_before = sarnet::test::RegistryDump::all();
        // Registers the module silently into the registry that the later steps read.
        ASSERT_EQ(tool("regsvr32", {"/s", pellago()}).exitCode(), 0);
        // A single-threaded apartment, matching the class's Apartment threading model; the proxy
        // test relies on this thread pumping messages.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        m_control = create();
        // create() only records failures, so this check stops a test that has no control.
        ASSERT_NE(m_control.get(), nullptr);
    }
    void TearDown() override {
        // Held exchanges are let go first, since releasing the last control waits for its workers.
        m_server.releaseHeld();
        m_control.reset();
        // The control is released while COM is still initialized on this thread.
        CoUninitialize();
    }

    // A new control, created as a page creates it.
    PageObject create() {
        CLSID clsid{};
        // Goes by the version-independent ProgID that the registration writes.
        EXPECT_EQ(CLSIDFromProgID(u"Pellago.VODuridControl", &clsid), S_OK);
        ComPtr<IDispatch> object;
        EXPECT_EQ(
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.putVoid()),
            S_OK);
        return PageObject(std::move(object));
    }

    void start(const std::u16string& id, const std::u16string& url,
               const std::u16string& data = u"", LONG mode = 0) {
        // Arguments go in the page's order: ID, context, URL, data, mode. The context is the
        // server's /app/ folder.
        m_control.call(u"startRequest", {Value(id), Value(wide(m_server.url("/app/"))), Value(url),
                                         Value(data), Value(mode)});
    }

    struct Response {
        std::u16string id;
        LONG status;
        std::u16string data;
        std::u16string message;
    };

    // Waits for the front response, reads it and ends it.
    Response next() {
        Response response{};
        // On any other answer the response stays value-initialized, with status 0.
        const Value ready = m_control.call(u"waitForResponse");
        EXPECT_EQ(ready.variant().vt, VT_BOOL);
        if (ready.variant().boolVal != VARIANT_TRUE) {
            ADD_FAILURE() << "no response";
            return response;
        }
        // The getters all read the front response, which only endResponse removes.
        response.id = m_control.call(u"getRequestID").text();
        response.status = m_control.call(u"getStatus").variant().lVal;
        response.data = m_control.call(u"getData").text();
        response.message = m_control.call(u"getMessage").text();
        m_control.call(u"endResponse");
        return response;
    }

    bool hasResponse() { return m_control.call(u"hasResponse").variant().boolVal == VARIANT_TRUE; }

    sarnet::test::TempPrefix m_prefix;
    MessageBoxRecorder m_boxes;
    RelayServer m_server;
    std::string m_before;
    PageObject m_control;
};

TEST_F(RelayControlTest, PageStartsRequestsAndReadsEachResponseInTurn) {
    EXPECT_FALSE(hasResponse());
    // The relative URL and its query combine with /app/ into a request for /app/echo. The é and €
    // go out as one byte each and come back as the same text.
    start(u"first", u"echo?ignored=1", u"a=\u00e9\u20ac&b=2", 7);
    const Response first = next();
    EXPECT_EQ(first.id, u"first");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.message, u"Request Completed.");
    EXPECT_EQ(first.data, u"a=\u00e9\u20ac&b=2");
    // The page's text went out in the ANSI code page, to the path alone.
    EXPECT_EQ(m_server.seen().back().body, "a=\xe9\x80&b=2");
    EXPECT_EQ(m_server.seen().back().target, "/app/echo");
    EXPECT_FALSE(hasResponse());

    // One ID twice: two responses. The mode changes nothing.
    start(u"twice", u"echo", u"x", 0);
    start(u"twice", u"echo", u"x", -5);
    for (int i = 0; i < 2; ++i) {
        const Response again = next();
        EXPECT_EQ(again.id, u"twice");
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(again.data, u"x");
    }
    EXPECT_FALSE(hasResponse());
    // No outcome here showed a message box.
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(RelayControlTest, OutcomesArriveAsStatusMessageAndData) {
    const std::u16string closed =
        wide("http://127.0.0.1:" + std::to_string(ScriptedServer::closedPort()) + "/svc");
    // The combined address holds 2048 characters: one too many for its buffer.
    const std::u16string tooLong(2048 - m_server.url("/app/").size(), u'u');
    start(u"zero", u"/zero");
    EXPECT_EQ(next().data, u"abc"); // the text ends at the body's zero byte
    // If the context were 27 characters long, this URL would be 2021 of them, giving 2048
    // together.
    start(u"long", tooLong);
    const Response uncombined = next();
    EXPECT_EQ(uncombined.status, 1);
    EXPECT_EQ(uncombined.message, u"Combine URL Failed!");
    EXPECT_EQ(uncombined.data, u"");
    start(u"closed", closed);
    const Response failed = next();
    EXPECT_EQ(failed.status, -1);
    EXPECT_EQ(failed.message, u"Request Failed!");
    EXPECT_EQ(failed.data, u"");
    // Only the closed port showed a box; the zero-byte body and the uncombined URL gave none.
    ASSERT_EQ(m_boxes.boxes().size(), 1u);
    EXPECT_EQ(m_boxes.boxes()[0].caption, "ERROR");
    EXPECT_EQ(m_boxes.boxes()[0].text, "InternetReadFile failed!");
}

TEST_F(RelayControlTest, EmptyQueueAnswersStayHarmless) {
    EXPECT_EQ(m_control.call(u"getRequestID").text(), u"");
    EXPECT_EQ(m_control.call(u"getStatus").variant().lVal, -1);
    EXPECT_EQ(m_control.call(u"getData").text(), u"");
    EXPECT_EQ(m_control.call(u"getMessage").text(), u"");
    m_control.call(u"endResponse");
    EXPECT_FALSE(hasResponse());
    // Null strings read as empty ones: the URL is then the context itself.
    ComPtr<IVODuridControl> control;
    // The vtable interface is used directly so that null BSTRs and null out-pointers can be
    // passed, which calls through Value cannot express.
    ASSERT_EQ(m_control.get()->QueryInterface(IID_IVODuridControl, control.putVoid()), S_OK);
    const Value context(wide(m_server.url("/echo")));
    // The context Value keeps ownership of its BSTR; the call only borrows it.
    ASSERT_EQ(control->startRequest(nullptr, context.variant().bstrVal, nullptr, nullptr, 0), S_OK);
    const Response response = next();
    EXPECT_EQ(response.id, u"");
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(m_server.seen().back().target, "/echo");
    EXPECT_EQ(control->cancelRequest(nullptr), S_OK);
    for (HRESULT hr : {control->getRequestID(nullptr), control->getStatus(nullptr),
                       control->getData(nullptr), control->getMessage(nullptr),
                       control->hasResponse(nullptr), control->waitForResponse(nullptr)}) {
        EXPECT_EQ(hr, E_POINTER);
    }
}

TEST_F(RelayControlTest, ControlsShareNothing) {
    PageObject second = create();
    // The context "/" and URL "hold" make a request for /hold, which the server holds.
    second.call(u"startRequest", {Value(u"theirs"), Value(wide(m_server.url("/"))), Value(u"hold"),
                                  Value(u""), Value(LONG{0})});
    ASSERT_TRUE(m_server.waitForArrivals(1));
    // This control's cancel reaches only its own requests.
    m_control.call(u"cancelRequest", {Value(u"theirs")});
    m_server.releaseHeld();
    // The first control's cancel did not drop it, and it is delivered to the second.
    EXPECT_EQ(second.call(u"waitForResponse").variant().boolVal, VARIANT_TRUE);
    EXPECT_EQ(second.call(u"getRequestID").text(), u"theirs");
    EXPECT_FALSE(hasResponse());
    start(u"mine", u"echo");
    EXPECT_EQ(next().id, u"mine");
    // The second control's front is untouched by the first control's traffic, since it never
    // called endResponse.
    EXPECT_EQ(second.call(u"getRequestID").text(), u"theirs");
}

TEST_F(RelayControlTest, CancelledRequestIsNeverDelivered) {
    // Takes the first worker and is held, so the cancel comes while it is running.
    start(u"held", u"/hold");
    ASSERT_TRUE(m_server.waitForArrivals(1));
    m_control.call(u"cancelRequest", {Value(u"held")});
    // Four requests for the other workers, then one behind the cancelled request.
    for (int i = 0; i < 4; ++i) {
        start(u"other", u"echo");
    }
    start(u"last", u"echo");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(next().id, u"other");
    }
    m_server.releaseHeld();
    // The held request finished but was dropped, so the next response from its worker is "last".
    EXPECT_EQ(next().id, u"last");
    EXPECT_FALSE(hasResponse());
    // The cancelled request still reached the server: six were sent and five delivered.
    EXPECT_EQ(m_server.seen().size(), 6u);
}

TEST_F(RelayControlTest, ReleaseLetsExchangesFinishAndDropsQueuedRequests) {
    start(u"held", u"/hold");
    ASSERT_TRUE(m_server.waitForArrivals(1));
    for (int i = 1; i < 5; ++i) {
        start(u"idle", u"/echo");
    }
    // All five workers have now taken a request, so the next one queues behind the held request.
    ASSERT_TRUE(m_server.waitForArrivals(5));
    start(u"queued", u"/echo-queued"); // behind the held request
    // Releasing the last reference blocks until the workers stop, so it runs on another thread
    // while this one lets the held exchange finish.
    std::thread page([this] { m_control.reset(); });
    // The release waits for the held exchange; the queued request never goes out.
    std::this_thread::sleep_for(300ms);
    m_server.releaseHeld();
    page.join();
    const auto seen = m_server.seen();
    // Only the held request and the four idle ones went out.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(),
                             [](const auto& request) { return request.target == "/echo-queued"; }));
}

TEST_F(RelayControlTest, AnswersExactlyItsInterfaces) {
    ComPtr<IUnknown> object;
    // Every query goes through the object's IUnknown, so each listed interface is checked on the
    // same identity.
    ASSERT_EQ(m_control.get()->QueryInterface(IID_IUnknown, object.putVoid()), S_OK);
    const IID present[] = {
        IID_IVODuridControl,   IID_IDispatch,          IID_IViewObjectEx,
        IID_IViewObject2,      IID_IViewObject,        IID_IOleInPlaceObjectWindowless,
        IID_IOleInPlaceObject, IID_IOleWindow,         IID_IOleControl,
        IID_IOleObject,        IID_IPersistStreamInit, IID_IPersist,
        IID_ISupportErrorInfo, IID_IProvideClassInfo,  IID_IProvideClassInfo2,
        IID_IObjectSafety};
    for (const IID& iid : present) {
        ComPtr<IUnknown> found;
        EXPECT_EQ(object->QueryInterface(iid, found.putVoid()), S_OK)
            << sarnet::com::guidToString(iid);
    }
    const IID absent[] = {IID_IQuickActivate,          IID_IConnectionPointContainer,
                          IID_IPersistStorage,         IID_IDataObject,
                          IID_IOleInPlaceActiveObject, IID_ISpecifyPropertyPages,
                          IID_IPersistPropertyBag};
    for (const IID& iid : absent) {
        ComPtr<IUnknown> found;
        EXPECT_EQ(object->QueryInterface(iid, found.putVoid()), E_NOINTERFACE)
            << sarnet::com::guidToString(iid);
    }
    ComPtr<ISupportErrorInfo> errors;
    ASSERT_EQ(object.as(errors), S_OK);
    // Rich error information is claimed for the control's own interface and denied for IDispatch.
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IVODuridControl), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    ComPtr<IOleObject> ole;
    ASSERT_EQ(object.as(ole), S_OK);
    DWORD misc = 0;
    EXPECT_EQ(ole->GetMiscStatus(DVASPECT_CONTENT, &misc), S_OK);
    // The same value that the registration writes under MiscStatus\1.
    EXPECT_EQ(misc, 132497u);
}

TEST_F(RelayControlTest, SafetyOptionsFollowTheContainerWithinTheTwoBits) {
    ComPtr<IObjectSafety> safety;
    ASSERT_EQ(m_control.get()->QueryInterface(IID_IObjectSafety, safety.putVoid()), S_OK);
    // Seeded with 9 so the test sees both outputs overwritten.
    DWORD supported = 9;
    DWORD enabled = 9;
    ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 0u);
    // 4 lies outside the two supported bits, so the request is refused.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 4, 4), E_FAIL);
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IDispatch, 3, 3), S_OK);
    // The options are kept once for the whole object: clearing bit 1 through IPersistStreamInit
    // turns 3 into 2, which the control's own interface then reports.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IPersistStreamInit, 1, 0), S_OK);
    ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IVODuridControl, &supported, &enabled), S_OK);
    EXPECT_EQ(enabled, 2u);
    // An interface the object lacks is refused, and the read below zeroes both outputs, which held
    // 3 and 2.
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(IID_IQuickActivate, 1, 1), E_NOINTERFACE);
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IQuickActivate, &supported, &enabled),
              E_NOINTERFACE);
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(enabled, 0u);
}

// A pointer handed to another thread arrives there as the module's proxy; its calls run on the
// page's thread while the page pumps its messages.
TEST_F(RelayControlTest, OtherThreadsCallThroughTheRegisteredProxy) {
    ComPtr<IVODuridControl> control;
    ASSERT_EQ(m_control.get()->QueryInterface(IID_IVODuridControl, control.putVoid()), S_OK);
    IStream* stream = nullptr;
    // Marshals the vtable interface for another apartment; the other thread unmarshals and
    // releases the stream.
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IVODuridControl, control.get(), &stream),
              S_OK);
    const Value context(wide(m_server.url("/")));
    std::atomic<bool> finished{false};
    HRESULT unmarshaled = E_FAIL;
    HRESULT started = E_FAIL;
    bool isProxy = false;
    std::thread other([&] {
        // A multithreaded apartment, so the unmarshaled pointer cannot be the object itself.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        IVODuridControl* proxy = nullptr;
        unmarshaled = CoGetInterfaceAndReleaseStream(stream, IID_IVODuridControl,
                                                     reinterpret_cast<void**>(&proxy));
        if (SUCCEEDED(unmarshaled)) {
            isProxy = proxy != control.get();
            BSTR id = SysAllocString(u"far");
            BSTR url = SysAllocString(u"echo");
            // The call runs on the page's thread and waits until the loop below dispatches the
            // message that carries it.
            started = proxy->startRequest(id, context.variant().bstrVal, url, nullptr, 3);
            SysFreeString(url);
            SysFreeString(id);
            proxy->Release();
        }
        CoUninitialize();
        finished = true;
    });
    // Without this pumping the other thread's call would never be served, and `finished` would
    // never be set.
    while (!finished) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
        Sleep(1);
    }
    other.join();
    ASSERT_EQ(unmarshaled, S_OK);
    EXPECT_TRUE(isProxy);
    EXPECT_EQ(started, S_OK);
    EXPECT_EQ(next().id, u"far");
}

// Releasing the last control joins its workers, so that the module can go with nothing of it
// still running; the toolbox bitmap the registry names is in the module.
TEST_F(RelayControlTest, ReleasedControlLetsTheModuleUnload) {
    start(u"done", u"echo");
    EXPECT_EQ(next().id, u"done");
    // Its response stays in the queue, and releasing the control must still let the module go.
    start(u"left", u"echo"); // its answer is never read
    // Takes another reference on the module that COM has already loaded, only to read its
    // resources.
    HMODULE module = LoadLibraryA(pellago().c_str());
    ASSERT_NE(module, nullptr);
    // 103 is the resource number that the ToolboxBitmap32 registry value names after the path.
    HRSRC bitmap = FindResourceA(module, MAKEINTRESOURCEA(103), RT_BITMAP);
    ASSERT_NE(bitmap, nullptr);
    // 808 bytes: a 40-byte header and 16 by 16 pixels of 3 bytes each.
    EXPECT_EQ(SizeofResource(module, bitmap), 40u + 16 * 16 * 3); // header and pixels
    // Drops only the reference this test added.
    FreeLibrary(module);
    m_control.reset();
    CoFreeUnusedLibraries();
    // Nothing of the module stays loaded once its last control is gone and unused libraries are
    // freed.
    EXPECT_EQ(sarnet::com::InprocServers::loadedCount(), 0u);
}

// A container may aggregate the control: the inner object answers for it, its workers run, and
// the module stays busy until the inner object goes.
TEST_F(RelayControlTest, ControlServesAsTheInnerObjectOfAnAggregate) {
    // A controlling unknown that counts nothing and answers no interface. It is declared before
    // `inner`, so it outlives the inner object.
    struct Outer : IUnknown {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
    } outer;
    // The fixture's control goes first, so the inner object is the only one holding the module.
    m_control.reset();
    ComPtr<IUnknown> inner;
    // Aggregated creation must ask for IUnknown, so asking for IDispatch is refused.
    EXPECT_EQ(CoCreateInstance(CLSID_VODuridControl, &outer, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               inner.putVoid()),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(CoCreateInstance(CLSID_VODuridControl, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               inner.putVoid()),
              S_OK);
    ComPtr<IDispatch> dispatch;
    // This IDispatch delegates its reference counting to the outer stub, so releasing it does not
    // end the inner object.
    ASSERT_EQ(inner->QueryInterface(IID_IDispatch, dispatch.putVoid()), S_OK);
    m_control = PageObject(std::move(dispatch));
    start(u"inner", u"echo", u"aggregated");
    const Response response = next();
    EXPECT_EQ(response.id, u"inner");
    EXPECT_EQ(response.data, u"aggregated");
    m_control.reset();
    CoFreeUnusedLibraries();
    // The module stays loaded, since the inner object's own IUnknown still holds it.
    EXPECT_EQ(sarnet::com::InprocServers::loadedCount(), 1u);
    inner.reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(sarnet::com::InprocServers::loadedCount(), 0u);
}

// Name and help string of a library (MEMBERID_NIL on an ITypeLib) or of a type or member.
std::pair<std::u16string, std::u16string> documentation(ITypeInfo* info, MEMBERID id) {
    BSTR name = nullptr;
    BSTR help = nullptr;
    EXPECT_EQ(info->GetDocumentation(id, &name, &help, nullptr, nullptr), S_OK) << id;
    // Either string may come back null and then reads as empty; both are freed after copying.
    std::pair<std::u16string, std::u16string> out{name ? name : u"", help ? help : u""};
    SysFreeString(name);
    SysFreeString(help);
    return out;
}

// What tools and containers read from the registered type library: names, help strings,
// dispatch identifiers and the interface's slots.
TEST_F(RelayControlTest, RegisteredTypeLibraryDescribesTheControl) {
    ComPtr<ITypeLib> library;
    // Version 1.0 with locale 0, as registered under the class's Version key.
    ASSERT_EQ(LoadRegTypeLib(LIBID_PellagoLib, 1, 0, 0, library.put()), S_OK);
    BSTR name = nullptr;
    BSTR help = nullptr;
    // -1 asks for the library's own name and help string.
    ASSERT_EQ(library->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(name), u"PellagoLib");
    EXPECT_EQ(std::u16string(help), u"Pellago 1.0 Type Library");
    SysFreeString(name);
    SysFreeString(help);

    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_VODuridControl, coclass.put()), S_OK);
    EXPECT_EQ(
        documentation(coclass.get(), MEMBERID_NIL),
        std::make_pair(std::u16string(u"VODuridControl"), std::u16string(u"VODuridControl Class")));

    ComPtr<ITypeInfo> dispatch;
    ASSERT_EQ(library->GetTypeInfoOfGuid(IID_IVODuridControl, dispatch.put()), S_OK);
    EXPECT_EQ(documentation(dispatch.get(), MEMBERID_NIL),
              std::make_pair(std::u16string(u"IVODuridControl"),
                             std::u16string(u"IVODuridControl Interface")));
    // The interface side of the dual interface carries the slots.
    HREFTYPE reference = 0;
    // Index -1 on a dual dispinterface yields the vtable interface it is paired with.
    ASSERT_EQ(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &reference), S_OK);
    ComPtr<ITypeInfo> vtable;
    ASSERT_EQ(dispatch->GetRefTypeInfo(reference, vtable.put()), S_OK);
    const std::u16string methods[] = {u"waitForResponse", u"hasResponse",  u"getRequestID",
                                      u"cancelRequest",   u"startRequest", u"getStatus",
                                      u"getData",         u"getMessage",   u"endResponse"};
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(vtable->GetTypeAttr(&attributes), S_OK);
    // Nine functions; with the seven inherited slots that makes the 16 that the registry's
    // NumMethods gives.
    EXPECT_EQ(attributes->cFuncs, std::size(methods));
    vtable->ReleaseTypeAttr(attributes);
    for (UINT i = 0; i < std::size(methods); ++i) {
        FUNCDESC* function = nullptr;
        ASSERT_EQ(vtable->GetFuncDesc(i, &function), S_OK);
        const MEMBERID id = function->memid;
        // Dispatch identifiers run from 1 in declaration order. On a 64-bit build the slot offset
        // of waitForResponse is 7 * 8 = 56 and that of endResponse is 15 * 8 = 120.
        EXPECT_EQ(id, static_cast<MEMBERID>(i + 1)) << i;
        // After IUnknown's three slots and IDispatch's four.
        EXPECT_EQ(function->oVft, static_cast<SHORT>((7 + i) * sizeof(void*))) << i;
        vtable->ReleaseFuncDesc(function);
        // Help strings are read through the dispinterface, using the member IDs that the vtable
        // side gave.
        EXPECT_EQ(documentation(dispatch.get(), id),
                  std::make_pair(methods[i], u"method " + methods[i]));
    }
}

// Every key and value of the class, its program identifiers and its application identifier,
// as the registry tool shows them.
TEST_F(RelayControlTest, RegistryToolShowsTheRegistrationAndRemovalTakesItAway) {
    // Released so that only registry state is left when the module is unregistered below.
    m_control.reset();
    const std::string module =
        tool("reg", {"query", "HKCR\\" + kClassKey + "\\InprocServer32"}).output();
    // The module's path starts at its drive prefix and runs to the end of its line; later entries
    // expect it verbatim.
    const auto at = module.find("Z:\\");
    ASSERT_NE(at, std::string::npos) << module;
    const std::string path = module.substr(at, module.find('\n', at) - at);
    struct Expected {
        std::string key;
        std::vector<std::string> lines;
    };
    // Each entry is a key under HKEY_CLASSES_ROOT with fragments of its recursive query output.
    // Plain lines are values; lines starting with a backslash name a subkey followed by its
    // default value.
    const std::vector<Expected> table = {
        {kClassKey,
         {"(Default)    REG_SZ    VODuridControl Class",
          std::string("AppID    REG_SZ    ") + kAppId, "\\Control", "\\Programmable",
          "\\InprocServer32\n    (Default)    REG_SZ    " + path,
          "ThreadingModel    REG_SZ    Apartment",
          "\\ToolboxBitmap32\n    (Default)    REG_SZ    " + path + ", 103",
          "\\MiscStatus\n    (Default)    REG_SZ    0",
          "\\MiscStatus\\1\n    (Default)    REG_SZ    132497",
          "\\ProgID\n    (Default)    REG_SZ    Pellago.VODuridControl.1",
          "\\VersionIndependentProgID\n    (Default)    REG_SZ    Pellago.VODuridControl",
          "\\TypeLib\n    (Default)    REG_SZ    {0E8205AB-DB3C-4857-B1B4-1F40C907D3D8}",
          "\\Version\n    (Default)    REG_SZ    1.0"}},
        {"Pellago.VODuridControl.1",
         {"(Default)    REG_SZ    VODuridControl Class",
          "\\CLSID\n    (Default)    REG_SZ    {5D5F097C-295C-4065-9F6E-C9B96A018310}"}},
        {"Pellago.VODuridControl",
         {"(Default)    REG_SZ    VODuridControl Class",
          "\\CLSID\n    (Default)    REG_SZ    {5D5F097C-295C-4065-9F6E-C9B96A018310}",
          "\\CurVer\n    (Default)    REG_SZ    Pellago.VODuridControl.1"}},
        {std::string("AppID\\") + kAppId, {"(Default)    REG_SZ    Pellago"}},
        {"AppID\\Pellago.DLL", {std::string("AppID    REG_SZ    ") + kAppId}},
        {"TypeLib\\{0E8205AB-DB3C-4857-B1B4-1F40C907D3D8}",
         {"(Default)    REG_SZ    Pellago 1.0 Type Library"}},
        // The proxy/stub, its factory's class being the interface's identifier.
        {"Interface\\" + kInterface,
         {"(Default)    REG_SZ    IVODuridControl", "\\NumMethods\n    (Default)    REG_SZ    16",
          "\\ProxyStubClsid32\n    (Default)    REG_SZ    " + kInterface}},
        {"CLSID\\" + kInterface,
         {"(Default)    REG_SZ    PSFactoryBuffer",
          "\\InprocServer32\n    (Default)    REG_SZ    " + path}},
    };
    for (const auto& [key, lines] : table) {
        const ProgramRun query = tool("reg", {"query", "HKCR\\" + key, "/s"});
        EXPECT_EQ(query.exitCode(), 0) << key;
        for (const auto& line : lines) {
            // Fragments are searched for anywhere in the output, so their order and any extra
            // values do not matter.
            EXPECT_NE(query.output().find(line), std::string::npos) << key << ": " << line << "\n"
                                                                    << query.output();
        }
    }

    ASSERT_EQ(tool("regsvr32", {"/u", "/s", pellago()}).exitCode(), 0);
    // Removal takes away everything the registration added and leaves the shared parents as the
    // snapshot had them.
    EXPECT_EQ(sarnet::test::RegistryDump::all(), m_before);
    // The class key is gone, while the CLSID and AppID parents remain.
    EXPECT_NE(tool("reg", {"query", "HKCR\\" + kClassKey}).exitCode(), 0);
    EXPECT_EQ(tool("reg", {"query", "HKCR\\CLSID"}).exitCode(), 0);
    EXPECT_EQ(tool("reg", {"query", "HKCR\\AppID"}).exitCode(), 0);
}

} // namespace
