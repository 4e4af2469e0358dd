// The whole way a page meets a control: the server registered with the registration tool into
// the prefix, created by ProgID, called by name through IDispatch, its events received, its type
// information read back, unloaded once released and unregistered without a trace.
#include "EventRecorder.h"
#include "TestContainer.h"
#include "Widget.h"

#include "platform/com/Com.h"
#include "platform/com/ComPtr.h"
#include "platform/com/InprocServers.h"
#include "platform/com/ProxyStub.h"
#include "platform/com/TypeLibFunctions.h"
#include "platform/com/tests/RegistryDump.h"
#include "platform/fs/PathMapper.h"
#include "platform/kernel/Kernel.h"
#include "platform/user/Marshaling.h"
#include "platform/user/Messages.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using sarnet::com::ComPtr;

namespace {

// The Windows path the server is installed and registered under. SetUp copies the built module to
// the matching Unix location, so registration records this path.
const char* const kInstalledAs = "C:\\Program Files\\Sarnet Control Test\\ControlTest.dll";

// Runs the built registration tool and returns its exit code. Any output at all fails the calling
// test.
int regsvr32(const std::vector<std::string>& arguments) {
    const sarnet::test::ProgramRun run(sarnet::test::buildBin() / "regsvr32", arguments);
    EXPECT_EQ(run.output(), ""); // silent
    return run.exitCode();
}

bool moduleMapped(const std::filesystem::path& path) {
    // With RTLD_NOLOAD, dlopen returns a handle only for a module already in the process, so the
    // probe never maps it. The dlclose drops the reference that a successful probe added.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

// Looks up one name's DISPID. On failure the expectation reports the name, narrowed unit by unit
// to char, and DISPID_UNKNOWN comes back, so the Invoke that follows fails as well.
DISPID dispidOf(IDispatch* dispatch, const char16_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK)
        << std::string(name, name + std::char_traits<char16_t>::length(name));
    return id;
}

// The VARIANT owns a freshly allocated BSTR, so the caller must VariantClear it.
VARIANT bstrArg(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// Holds no allocation, so clearing it is harmless but not required.
VARIANT longArg(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Reads the default value of a key under HKEY_CLASSES_ROOT, up to MAX_PATH bytes. A missing key
// yields "<missing>", which no expected value equals.
std::string classesRootValue(const std::string& key) {
    char data[MAX_PATH] = {};
    LONG size = sizeof data;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), data, &size) != ERROR_SUCCESS)
        return "<missing>";
    return data;
}

class ComEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        installed = *sarnet::PathMapper::toUnix(kInstalledAs);
        std::filesystem::create_directories(installed.parent_path());
        std::filesystem::copy_file(SARNET_CONTROL_TEST_MODULE, installed);
        // The shared parents exist on every workstation and stay.
        for (const char* parent : {"CLSID", "TypeLib", "Interface"}) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, parent, &key), ERROR_SUCCESS);
            RegCloseKey(key);
        }
        // An apartment-threaded test thread is what lets the proxy test deliver a worker's calls
        // to this thread through its message queue. TearDown balances this call.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    }
    void TearDown() override { CoUninitialize(); }

    sarnet::test::TempPrefix prefix;
    std::filesystem::path installed;
};

TEST_F(ComEndToEnd, RegisteredServerIsCreatedByProgIdCalledByNameAndUnloaded) {
    // The snapshot is taken after SetUp created the shared parents. The final comparison therefore
    // checks that unregistering removes exactly what registering added.
    const std::string before = sarnet::test::RegistryDump::all();
    ASSERT_EQ(regsvr32({"/s", kInstalledAs}), 0);

    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"SarnetTest.WidgetControl", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Widget);
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, dispatch.putVoid()),
        S_OK);
    // Creation mapped the copy at the installed path, which is the path the registration recorded.
    EXPECT_TRUE(moduleMapped(installed));

    // An event sink, connected through the object's connection point.
    std::vector<std::string> log;
    // The sink appends each event it receives to log. Its refs() count lets the test check later
    // that the connection point let it go.
    EventRecorder sink(DIID__IWidgetEvents, log);
    ComPtr<IConnectionPointContainer> points;
    ASSERT_EQ(dispatch.as(points), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(points->FindConnectionPoint(DIID__IWidgetEvents, point.put()), S_OK);
    DWORD cookie = 0;
    // The cookie identifies this connection for the later Unadvise.
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(&sink), &cookie), S_OK);

    // A method with string, long, short and boolean arguments, given last first; the short
    // comes as a string that converts.
    VARIANT storeArgs[4] = {longArg(0), bstrArg(u"3"), longArg(40), bstrArg(u"key")};
    // rgvarg holds the arguments in reverse order: [3] "key" is the string, [2] 40 is the long,
    // [1] "3" goes to the short, and [0] is turned into the boolean here, replacing longArg's
    // VT_I4.
    storeArgs[0].vt = VT_BOOL;
    storeArgs[0].boolVal = VARIANT_TRUE;
    DISPPARAMS store = {storeArgs, nullptr, 4, 0};
    ASSERT_EQ(dispatch->Invoke(dispidOf(dispatch.get(), u"store"), IID_NULL, LOCALE_USER_DEFAULT,
                               DISPATCH_METHOD, &store, nullptr, nullptr, nullptr),
              S_OK);
    // Store fires event 1 with the long and event 3 with the string and the boolean; VARIANT_TRUE
    // is logged as -1.
    EXPECT_EQ(log, (std::vector<std::string>{"1(40)", "3(key,-1)"}));

    // [out, retval] into the result.
    VARIANT result;
    VariantInit(&result);
    // none is reused for every call that takes no arguments.
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    ASSERT_EQ(dispatch->Invoke(dispidOf(dispatch.get(), u"Count"), IID_NULL, LOCALE_USER_DEFAULT,
                               DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 43);
    // Fetch of "k" answers with "k=key", built from the string stored above.
    VARIANT fetchArg = bstrArg(u"k");
    DISPPARAMS fetch = {&fetchArg, nullptr, 1, 0};
    ASSERT_EQ(dispatch->Invoke(dispidOf(dispatch.get(), u"Fetch"), IID_NULL, LOCALE_USER_DEFAULT,
                               DISPATCH_METHOD, &fetch, &result, nullptr, nullptr),
              S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(result.bstrVal), u"k=key");
    // Frees the returned BSTR so result can take the next answer.
    VariantClear(&result);

    // [out] parameters by reference.
    LONG doubled = 0;
    BSTR swapped = nullptr;
    // Reverse order again: [2] is the input 21, while [1] and [0] receive the long and the string
    // through their by-reference pointers.
    VARIANT swapArgs[3];
    VariantInit(&swapArgs[0]);
    swapArgs[0].vt = VT_BYREF | VT_BSTR;
    swapArgs[0].pbstrVal = &swapped;
    VariantInit(&swapArgs[1]);
    swapArgs[1].vt = VT_BYREF | VT_I4;
    swapArgs[1].plVal = &doubled;
    swapArgs[2] = longArg(21);
    DISPPARAMS swap = {swapArgs, nullptr, 3, 0};
    ASSERT_EQ(dispatch->Invoke(dispidOf(dispatch.get(), u"Swap"), IID_NULL, LOCALE_USER_DEFAULT,
                               DISPATCH_METHOD, &swap, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(doubled, 42);
    EXPECT_EQ(std::u16string(swapped), u"swapped");
    // The string written into swapped belongs to the caller.
    SysFreeString(swapped);

    // A property: put, then get.
    const DISPID title = dispidOf(dispatch.get(), u"Title");
    VARIANT titleArg = bstrArg(u"Worklist");
    // A property put must name its one argument DISPID_PROPERTYPUT, which is why the DISPPARAMS
    // below has one named argument.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put = {&titleArg, &named, 1, 1};
    ASSERT_EQ(dispatch->Invoke(title, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &put,
                               nullptr, nullptr, nullptr),
              S_OK);
    VariantClear(&titleArg);
    ASSERT_EQ(dispatch->Invoke(title, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                               &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(std::u16string(result.bstrVal), u"Worklist");
    VariantClear(&result);

    // A wrong count and an argument that does not convert fail before the method runs.
    UINT argErr = 99;
    // fetch supplies one argument where Store takes four, so the count is refused. "Store"
    // resolves to the same member as "store" above, because GetIDsOfNames matches names without
    // regard to case.
    EXPECT_EQ(dispatch->Invoke(dispidOf(dispatch.get(), u"Store"), IID_NULL, LOCALE_USER_DEFAULT,
                               DISPATCH_METHOD, &fetch, nullptr, nullptr, &argErr),
              DISP_E_BADPARAMCOUNT);
    // In reverse order, index 2 is the long parameter. It is given a string that does not convert
    // to a number, and argErr reports that index.
    VARIANT badArgs[4] = {longArg(0), longArg(0), bstrArg(u"not a number"), bstrArg(u"x")};
    DISPPARAMS bad = {badArgs, nullptr, 4, 0};
    EXPECT_EQ(dispatch->Invoke(dispidOf(dispatch.get(), u"Store"), IID_NULL, LOCALE_USER_DEFAULT,
                               DISPATCH_METHOD, &bad, nullptr, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 2u); // the position in rgvarg of the long that is not a number
    // Still only the two events of the first call, so neither refused call reached Store.
    EXPECT_EQ(log.size(), 2u);
    // Clearing all four entries of both arrays is fine: the VT_I4 and VT_BOOL entries hold
    // nothing, and the BSTR entries are freed.
    for (VARIANT* args : {storeArgs, badArgs})
        for (int i = 0; i < 4; ++i)
            VariantClear(&args[i]);
    VariantClear(&fetchArg);

    // Type information, from the object and from the registered library.
    ComPtr<ITypeInfo> info;
    // Index 0 is the only type information that IDispatch defines.
    ASSERT_EQ(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.put()), S_OK);
    BSTR name = nullptr;
    BSTR help = nullptr;
    // MEMBERID_NIL asks for the documentation of the type itself rather than of one of its
    // members.
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(name), u"IWidget");
    EXPECT_EQ(std::u16string(help), u"IWidget Interface");
    SysFreeString(name);
    SysFreeString(help);
    ComPtr<ITypeLib> library;
    // Loads version 1.0 of the library through its TypeLib registration.
    ASSERT_EQ(LoadRegTypeLib(LIBID_WidgetLib, 1, 0, 0, library.put()), S_OK);
    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_Widget, coclass.put()), S_OK);
    ComPtr<IProvideClassInfo2> classInfo;
    ASSERT_EQ(dispatch.as(classInfo), S_OK);
    GUID source{};
    ASSERT_EQ(classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
    EXPECT_EQ(source, DIID__IWidgetEvents);
    // Every type-information reference must go before the unload check, because held type
    // information keeps the module mapped, as TypeInformationKeepsTheModuleWhileHeld shows.
    classInfo.reset();
    coclass.reset();
    library.reset();
    info.reset();

    // After the last release the module may go, and goes.
    const HMODULE loaded = GetModuleHandleA(kInstalledAs);
    ASSERT_NE(loaded, nullptr);
    const auto canUnloadNow =
        reinterpret_cast<HRESULT (*)()>(GetProcAddress(loaded, "DllCanUnloadNow"));
    ASSERT_NE(canUnloadNow, nullptr);
    // Still S_FALSE, because the connection point and dispatch references are alive.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    // Unadvise goes first, so the connection point releases the sink before the last object
    // reference is dropped.
    ASSERT_EQ(point->Unadvise(cookie), S_OK);
    point.reset();
    points.reset();
    dispatch.reset();
    // Only the test's own reference to the sink is left.
    EXPECT_EQ(sink.refs(), 1u);
    EXPECT_EQ(canUnloadNow(), S_OK);
    // CoFreeUnusedLibraries asks each loaded server's DllCanUnloadNow and frees those that answer
    // S_OK.
    CoFreeUnusedLibraries();
    EXPECT_EQ(sarnet::com::InprocServers::loadedCount(), 0u);
#ifndef __SANITIZE_ADDRESS__
    // The address sanitizer's runtime keeps closed modules mapped.
    EXPECT_FALSE(moduleMapped(installed));
#endif

    // Unregisters; afterwards the registry must match the snapshot taken before registering.
    ASSERT_EQ(regsvr32({"/u", "/s", kInstalledAs}), 0);
    EXPECT_EQ(sarnet::test::RegistryDump::all(), before);
}

// A control of the registered server, activated in place in a container's window.
TEST_F(ComEndToEnd, RegisteredControlActivatesInPlaceInAContainerWindow) {
    ASSERT_EQ(regsvr32({"/s", kInstalledAs}), 0);
    ComPtr<IOleObject> object;
    CLSID clsid{};
    // The versioned ProgID leads to the same registered class.
    ASSERT_EQ(CLSIDFromProgID(u"SarnetTest.WidgetControl.1", &clsid), S_OK);
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, object.putVoid()),
        S_OK);
    DWORD misc = 0;
    ASSERT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &misc), S_OK);
    // The value comes from the registration just made.
    EXPECT_EQ(misc, 131473u); // as registered

    // The container's window and the site position are 200 by 100, and the control's client area
    // must match them.
    TestContainer container(RECT{0, 0, 200, 100});
    ASSERT_EQ(object->SetClientSite(&container), S_OK);
    ASSERT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &container, 0, container.window(),
                             &container.position),
              S_OK);
    ComPtr<IOleWindow> window;
    ASSERT_EQ(object.as(window), S_OK);
    HWND hwnd = nullptr;
    ASSERT_EQ(window->GetWindow(&hwnd), S_OK);
    // The control's window must be created inside the container's window.
    EXPECT_TRUE(IsChild(container.window(), hwnd));
    RECT client{};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 200);
    EXPECT_EQ(client.bottom, 100);

    // Closing destroys the in-place window.
    ASSERT_EQ(object->Close(OLECLOSE_NOSAVE), S_OK);
    EXPECT_FALSE(IsWindow(hwnd));
    // Clearing the site releases the control's hold on the container, leaving only the container's
    // own count of 1.
    object->SetClientSite(nullptr);
    window.reset();
    object.reset();
    EXPECT_EQ(container.refs(), 1u);
    CoFreeUnusedLibraries();
    EXPECT_EQ(sarnet::com::InprocServers::loadedCount(), 0u);
}

// The module's proxy/stub class, registered for IWidget, carries a call from another thread to
// the thread that owns the control; the call runs there while the owner pumps its messages.
TEST_F(ComEndToEnd, CallsFromAnotherThreadGoThroughTheRegisteredProxyToTheOwner) {
    ASSERT_EQ(regsvr32({"/s", kInstalledAs}), 0);
    // The interface key of IWidget is named by its IID in string form.
    const std::string itf = "Interface\\" + sarnet::com::guidToString(IID_IWidget);
    // The proxy/stub class registered for IWidget uses the IID itself as its CLSID, and the CLSID
    // lookup below relies on that.
    EXPECT_EQ(classesRootValue(itf + "\\ProxyStubClsid32"), sarnet::com::guidToString(IID_IWidget));
    EXPECT_EQ(classesRootValue(itf + "\\NumMethods"), "20");
    EXPECT_EQ(classesRootValue("CLSID\\" + sarnet::com::guidToString(IID_IWidget)),
              "PSFactoryBuffer");

    ComPtr<IWidget> widget;
    ASSERT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_INPROC_SERVER, IID_IWidget,
                               widget.putVoid()),
              S_OK);
    std::vector<std::string> log;
    EventRecorder sink(DIID__IWidgetEvents, log);
    ComPtr<IConnectionPointContainer> points;
    ASSERT_EQ(widget.as(points), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(points->FindConnectionPoint(DIID__IWidgetEvents, point.put()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(&sink), &cookie), S_OK);

    IStream* stream = nullptr;
    // The stream carries a marshaled reference from this STA thread, which owns the widget, to the
    // worker, which turns it into a proxy.
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IWidget, widget.get(), &stream), S_OK);
    std::atomic<bool> finished{false};
    HRESULT unmarshaled = E_FAIL;
    HRESULT called = E_FAIL;
    DWORD workerThread = 0;
    std::thread worker([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        workerThread = GetCurrentThreadId();
        IWidget* proxy = nullptr;
        // CoGetInterfaceAndReleaseStream releases the stream whether or not unmarshaling succeeds,
        // so stream is never used again.
        unmarshaled =
            CoGetInterfaceAndReleaseStream(stream, IID_IWidget, reinterpret_cast<void**>(&proxy));
        if (SUCCEEDED(unmarshaled)) {
            BSTR name = SysAllocString(u"far");
            // Through the proxy, the call is carried to the owner thread, and the worker waits
            // until it returns.
            called = proxy->Store(name, 9, 0, VARIANT_TRUE);
            SysFreeString(name);
            proxy->Release();
        }
        CoUninitialize();
        // Set only after CoUninitialize, so the owner keeps pumping until the worker has left COM
        // entirely.
        finished = true;
    });
    // The owner must dispatch messages while it waits: the marshaled call arrives as a message to
    // this apartment, and without the pump the worker would wait forever. Sleep(1) keeps the loop
    // from spinning.
    while (!finished) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(1);
    }
    // join orders the worker's writes to unmarshaled, called and workerThread before the reads
    // below.
    worker.join();
    ASSERT_EQ(unmarshaled, S_OK);
    EXPECT_EQ(called, S_OK);
    EXPECT_EQ(log, (std::vector<std::string>{"1(9)", "3(far,-1)"}));
    // The events were fired on the owner thread, where the control ran Store.
    EXPECT_EQ(sink.lastThread, GetCurrentThreadId());
    EXPECT_NE(workerThread, GetCurrentThreadId());

    point->Unadvise(cookie);
    point.reset();
    points.reset();
    widget.reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(sarnet::com::InprocServers::loadedCount(), 0u);
}

// Type information a client keeps after releasing the object keeps its module loaded, and
// lets it go when released.
TEST_F(ComEndToEnd, TypeInformationKeepsTheModuleWhileHeld) {
    ASSERT_EQ(regsvr32({"/s", kInstalledAs}), 0);
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               dispatch.putVoid()),
              S_OK);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.put()), S_OK);
    ComPtr<ITypeInfo> coclass;
    ComPtr<IProvideClassInfo> classInfo;
    ASSERT_EQ(dispatch.as(classInfo), S_OK);
    // The coclass type information is a second reference held beyond the object's lifetime.
    ASSERT_EQ(classInfo->GetClassInfo(coclass.put()), S_OK);
    classInfo.reset();
    dispatch.reset();
    // With the object gone, the in-process server count falls to 0. The module still stays mapped,
    // because info and coclass hold references into it.
    CoFreeUnusedLibraries();
    EXPECT_EQ(sarnet::com::InprocServers::loadedCount(), 0u);
    EXPECT_TRUE(moduleMapped(installed));

    BSTR name = nullptr;
    // Both type informations still answer after the object is released.
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(name), u"IWidget");
    SysFreeString(name);
    ASSERT_EQ(coclass->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(name), u"Widget");
    SysFreeString(name);
    // Releasing the last type-information references lets the module unmap.
    info.reset();
    coclass.reset();
#ifndef __SANITIZE_ADDRESS__
    EXPECT_FALSE(moduleMapped(installed));
#endif
}

} // namespace
