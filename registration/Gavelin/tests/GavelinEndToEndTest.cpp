// Gavelin.dll as a page meets it: registered with the registration tool into the prefix, created
// by ProgID, activated in place in a container, driven by name through IDispatch, its events
// received through its connection point, and unregistered without a trace.
#include "EventRecorder.h"
#include "TestContainer.h"

#include "platform/com/Com.h"
#include "platform/com/ComPtr.h"
#include "platform/com/TypeLibFunctions.h"
#include "platform/com/tests/RegistryDump.h"
#include "platform/comctl/CommCtrl.h"
#include "platform/fs/PathMapper.h"
#include "platform/registry/Registry.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using sarnet::com::BString;
using sarnet::com::ComPtr;

namespace {

// These are the identifiers of the class, its event interface and its type library. They are
// compared with what registration and the library report, and kEvents also finds the connection
// point.
const GUID kClsid = {0x1115D8B6, 0x0889, 0x11D3, {0x85, 0xDA, 0x00, 0x60, 0x97, 0xC4, 0xBD, 0xE0}};
const GUID kEvents = {0xBE481698, 0x0D0E, 0x11D3, {0x85, 0xDF, 0x00, 0x60, 0x97, 0xC4, 0xBD, 0xE0}};
const GUID kLibId = {0x1115D8A8, 0x0889, 0x11D3, {0x85, 0xDA, 0x00, 0x60, 0x97, 0xC4, 0xBD, 0xE0}};

// This is the Windows form of the built DLL's path, which is the text expected under
// InprocServer32 and, with ", 1", under ToolboxBitmap32.
std::string modulePath() {
    return sarnet::PathMapper::toWindows(sarnet::test::buildBin() / "Gavelin.dll");
}

// The tool runs from the build's bin folder. Any output counts as a failure, because every call
// here passes /s; the exit code is returned for the caller to assert.
int regsvr32(const std::vector<std::string>& arguments) {
    const sarnet::test::ProgramRun run(sarnet::test::buildBin() / "regsvr32", arguments);
    EXPECT_EQ(run.output(), "");
    return run.exitCode();
}

// A null name reads the key's default value. It returns "<missing>" if the key cannot be opened
// and "<no value>" if the query fails. The zeroed 512-byte buffer makes std::string(data) stop at
// the value's terminator; a value too large for it fails the query and also gives "<no value>".
std::string value(const std::string& key, const char* name = nullptr) {
    char data[512] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return "<missing>";
    const LONG result =
        RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(handle);
    return result == ERROR_SUCCESS ? std::string(data) : "<no value>";
}

// True only if the key opens for reading under HKEY_CLASSES_ROOT. This is used for marker keys
// that carry no value.
bool exists(const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

// Calls a member by name with arguments in their natural order; the result, if any.
HRESULT call(IDispatch* object, const char16_t* name, std::vector<VARIANT> args,
             VARIANT* result = nullptr, WORD flags = DISPATCH_METHOD) {
    // GetIDsOfNames wants a non-const array of names, so the const name is cast for this read-only
    // use.
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        return hr;
    // IDispatch::Invoke takes arguments last first. For example, SetHeader(0, "Patient", 120) goes
    // out as rgvarg {120, "Patient", 0}.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID put = DISPID_PROPERTYPUT;
    // A property put must name its single value DISPID_PROPERTYPUT, with one named argument.
    // Methods pass no names.
    DISPPARAMS params{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &put : nullptr,
                      static_cast<UINT>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    hr =
        object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, nullptr);
    // call owns its arguments and clears the reversed copies, which frees every BSTR made by
    // textArg. args holds the same shallow VARIANTs and is not cleared, so nothing is freed twice.
    for (auto& v : reversed)
        VariantClear(&v);
    return hr;
}

// Builds a VT_I4 argument, which needs no clearing.
VARIANT longArg(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

// The BSTR allocated here is freed by call's VariantClear once the argument has been passed.
VARIANT textArg(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// Fails the test unless the call returns S_OK with a VT_I4. Nothing needs clearing, so lVal is
// returned directly.
LONG longResult(IDispatch* object, const char16_t* name, std::vector<VARIANT> args = {}) {
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(call(object, name, std::move(args), &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    return result.lVal;
}

} // namespace

// The fixture constructs prefix before SetUp. Each test then creates the three HKEY_CLASSES_ROOT
// parents that registration writes under, so they exist before the first registry dump and any
// registration.
class GavelinEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        for (const char* parent : {"CLSID", "TypeLib", "Interface"}) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, parent, &key), ERROR_SUCCESS);
            RegCloseKey(key);
        }
        // A single-threaded apartment matches the Apartment threading model the registration
        // declares. TearDown balances it with CoUninitialize.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    }
    void TearDown() override { CoUninitialize(); }

    sarnet::test::TempPrefix prefix;
};

TEST_F(GavelinEndToEnd, RegistrationWritesTheClassAndItsProgIds) {
    // The whole registry is captured before registering. After unregistration it must read the
    // same again.
    const std::string before = sarnet::test::RegistryDump::all();
    ASSERT_EQ(regsvr32({"/s", modulePath()}), 0);
    const std::string clsid = "CLSID\\{1115D8B6-0889-11D3-85DA-006097C4BDE0}";
    struct Case {
        std::string key;
        const char* name;
        std::string expected;
    };
    // Each row gives a key, a value name (null for the default) and the expected text. The
    // version-independent ProgID has CurVer but no CLSID subkey, hence "<missing>". MiscStatus
    // values are compared as the strings stored.
    const Case cases[] = {
        {"GavelinView.GavelinView.1", nullptr, "GavelinView Class"},
        {"GavelinView.GavelinView.1\\CLSID", nullptr, "{1115D8B6-0889-11D3-85DA-006097C4BDE0}"},
        {"GavelinView.GavelinView", nullptr, "GavelinView Class"},
        {"GavelinView.GavelinView\\CurVer", nullptr, "GavelinView.GavelinView.1"},
        {"GavelinView.GavelinView\\CLSID", nullptr, "<missing>"},
        {clsid, nullptr, "GavelinView Class"},
        {clsid + "\\ProgID", nullptr, "GavelinView.GavelinView.1"},
        {clsid + "\\VersionIndependentProgID", nullptr, "GavelinView.GavelinView"},
        {clsid + "\\InprocServer32", nullptr, modulePath()},
        {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {clsid + "\\ToolboxBitmap32", nullptr, modulePath() + ", 1"},
        {clsid + "\\MiscStatus", nullptr, "0"},
        {clsid + "\\MiscStatus\\1", nullptr, "131473"},
        {clsid + "\\TypeLib", nullptr, "{1115D8A8-0889-11D3-85DA-006097C4BDE0}"},
        {clsid + "\\Version", nullptr, "1.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value(c.key, c.name), c.expected) << c.key;
    // These marker keys hold no value, so only their existence is checked.
    for (const char* flag : {"Programmable", "Control", "Insertable"})
        EXPECT_TRUE(exists(clsid + "\\" + flag)) << flag;
    EXPECT_TRUE(exists("TypeLib\\{1115D8A8-0889-11D3-85DA-006097C4BDE0}\\1.0"));

    ASSERT_EQ(regsvr32({"/u", "/s", modulePath()}), 0);
    // Lines are sorted on both sides so key order does not matter. Unregistering must remove
    // exactly what registering added and nothing more.
    EXPECT_EQ(sarnet::test::RegistryDump::sortedLines(sarnet::test::RegistryDump::all()),
              sarnet::test::RegistryDump::sortedLines(before));
}

// Names and help strings as tools and containers read them from the registered library.
TEST_F(GavelinEndToEnd, RegisteredTypeLibraryNamesEveryMember) {
    ASSERT_EQ(regsvr32({"/s", modulePath()}), 0);
    ComPtr<ITypeLib> library;
    // Loads version 1.0, locale 0, through the registry entries just written, so a missing TypeLib
    // key fails here.
    ASSERT_EQ(LoadRegTypeLib(kLibId, 1, 0, 0, library.put()), S_OK);
    // Returns "name|help", with a null BSTR read as empty, and frees both strings. Works for both
    // ITypeLib and ITypeInfo through the generic parameter.
    const auto doc = [](auto* owner, MEMBERID id) {
        BSTR name = nullptr;
        BSTR help = nullptr;
        EXPECT_EQ(owner->GetDocumentation(id, &name, &help, nullptr, nullptr), S_OK) << id;
        const std::u16string out = std::u16string(name ? name : u"") + u"|" + (help ? help : u"");
        SysFreeString(name);
        SysFreeString(help);
        return out;
    };
    // Index -1 asks for the library's own name and help string.
    EXPECT_EQ(doc(library.get(), -1), u"GAVELINLib|Gavelin 1.0 Type Library");
    const auto typeInfo = [&](const GUID& guid) {
        ComPtr<ITypeInfo> info;
        EXPECT_EQ(library->GetTypeInfoOfGuid(guid, info.put()), S_OK);
        return info;
    };
    EXPECT_EQ(doc(typeInfo(kClsid).get(), MEMBERID_NIL), u"GavelinView|GavelinView Class");

    const GUID iid = {0x1115D8B5, 0x0889, 0x11D3, {0x85, 0xDA, 0x00, 0x60, 0x97, 0xC4, 0xBD, 0xE0}};
    const auto view = typeInfo(iid);
    EXPECT_EQ(doc(view.get(), MEMBERID_NIL), u"IGavelinView|IGavelinView Interface");
    const char16_t* const methods[] = {
        u"SetHeader",         u"ClearHeader",         u"InsertTable",     u"AddBadCol",
        u"ClearBadCols",      u"Separator",           u"SelectNext",      u"SelectPrev",
        u"GetFocusedItem",    u"GetHeaderWidth",      u"GetSortCol",      u"GetSortDir",
        u"SetSortCol",        u"SetSortDir",          u"ClearTable",      u"GetItemByKey",
        u"GetCount",          u"IsSelected",          u"GetKey",          u"SetItemByKey",
        u"GetSelectedCount",  u"SetFocusByKey",       u"SetFocusByIndex", u"AddItem",
        u"ClearSelection",    u"SingleSelectionMode", u"ReSort",          u"ReplaceItemByKey",
        u"SetColumnProperty", u"DisableSort",         u"SetYesNoStr",     u"SetFont",
        u"AddItemNoUpdate"};
    // Dispatch ids 1 to 33 follow the methods table in order. Each help string is "method " plus
    // the name, except id 6, Separator, which is documented as a property.
    for (MEMBERID id = 1; id <= 33; ++id) {
        const std::u16string name = methods[id - 1];
        const std::u16string kind = id == 6 ? u"property " : u"method ";
        EXPECT_EQ(doc(view.get(), id), name + u"|" + kind + name);
    }
    // The stock BackColor property is listed with an empty help string.
    EXPECT_EQ(doc(view.get(), DISPID_BACKCOLOR), u"BackColor|");

    const char16_t* const events[] = {u"DblClick", u"KeyPress", u"Click", u"ColumnClick"};
    const GUID dual = {
        0xB2CC631E, 0x0D0E, 0x11D3, {0x85, 0xDF, 0x00, 0x60, 0x97, 0xC4, 0xBD, 0xE0}};
    // The event interface and the second events interface must both name ids 1 to 4 in the same
    // order, with no help strings.
    for (const GUID& eventsIid : {kEvents, dual}) {
        const auto info = typeInfo(eventsIid);
        for (MEMBERID id = 1; id <= 4; ++id)
            EXPECT_EQ(doc(info.get(), id), std::u16string(events[id - 1]) + u"|");
    }
    // The library reference is dropped before unregistering, so no loaded library is held during
    // removal.
    library = nullptr;
    ASSERT_EQ(regsvr32({"/u", "/s", modulePath()}), 0);
}

TEST_F(GavelinEndToEnd, PageCreatesDrivesAndHearsTheControl) {
    ASSERT_EQ(regsvr32({"/s", modulePath()}), 0);
    CLSID clsid{};
    // The version-independent key has no CLSID subkey, so a match with kClsid shows resolution
    // going through CurVer.
    ASSERT_EQ(CLSIDFromProgID(u"GavelinView.GavelinView", &clsid), S_OK);
    EXPECT_EQ(clsid, kClsid);
    ComPtr<IDispatch> view;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, view.putVoid()),
              S_OK);

    // The container's 400 by 200 rectangle is where the control is activated below.
    TestContainer container(RECT{0, 0, 400, 200});
    {
        ComPtr<IOleObject> ole;
        ASSERT_EQ(view.as(ole), S_OK);
        ASSERT_EQ(ole->SetClientSite(&container), S_OK);
        // In-place activation is what gives the control its window, which the click steps below
        // need.
        ASSERT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &container, 0, container.window(),
                              &container.position),
                  S_OK);
    }
    std::vector<std::string> events;
    // The sink appends one string per event it receives to events.
    EventRecorder sink(kEvents, events);
    ComPtr<IConnectionPointContainer> points;
    ASSERT_EQ(view.as(points), S_OK);
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(points->FindConnectionPoint(kEvents, point.put()), S_OK);
    DWORD cookie = 0;
    // The cookie is kept for the Unadvise before teardown.
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(&sink), &cookie), S_OK);

    EXPECT_EQ(call(view.get(), u"SetHeader", {longArg(0), textArg(u"Patient"), longArg(120)}),
              S_OK);
    EXPECT_EQ(call(view.get(), u"SetHeader", {longArg(1), textArg(u"State"), longArg(80)}), S_OK);
    EXPECT_EQ(call(view.get(), u"ClearTable", {}), S_OK);
    // Keys are added out of order (30, 10, 20), so sorting is observable. After SetSortCol(0),
    // index 0 holds 10 (Adams), which GetKey confirms below.
    for (const LONG key : {30, 10, 20}) {
        EXPECT_EQ(call(view.get(), u"AddItem", {longArg(key)}), S_OK);
        const std::u16string name = key == 30 ? u"Carter" : key == 10 ? u"Adams" : u"Baker";
        EXPECT_EQ(
            call(view.get(), u"SetItemByKey", {longArg(key), longArg(0), textArg(name.c_str())}),
            S_OK);
    }
    // Column 1 of key 20 gets a value with an <ICON> prefix. GetItemByKey returns only "signed",
    // and the list shows the icon as [#215].
    EXPECT_EQ(call(view.get(), u"ReplaceItemByKey",
                   {longArg(20), longArg(1), textArg(u"<ICON TYPE=SIGNED>signed")}),
              S_OK);
    // Separator is set as a property, through call's named-argument path.
    EXPECT_EQ(call(view.get(), u"Separator", {textArg(u" / ")}, nullptr, DISPATCH_PROPERTYPUT),
              S_OK);
    EXPECT_EQ(call(view.get(), u"SetSortCol", {longArg(0)}), S_OK);
    EXPECT_EQ(longResult(view.get(), u"GetCount"), 3);
    EXPECT_EQ(longResult(view.get(), u"GetKey", {longArg(0)}), 10);
    VARIANT text;
    VariantInit(&text);
    ASSERT_EQ(call(view.get(), u"GetItemByKey", {longArg(20), longArg(1)}, &text), S_OK);
    ASSERT_EQ(text.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(text.bstrVal), u"signed");
    VariantClear(&text);

    // The user clicks the second row, then a header; the page sees the events.
    HWND control = nullptr;
    {
        ComPtr<IOleWindow> window;
        ASSERT_EQ(view.as(window), S_OK);
        ASSERT_EQ(window->GetWindow(&control), S_OK);
    }
    // A point at 5,5 inside the control lands on its child list, which must be a window other than
    // the control itself.
    const HWND list = ChildWindowFromPoint(control, POINT{5, 5});
    ASSERT_NE(list, control);
    WCHAR shown[512] = {};
    // The text dump shows the header row and then each row, with [#n] marking icons, in the
    // current sort order.
    SarnetListViewGetText(list, shown, 512);
    EXPECT_EQ(std::u16string(shown),
              u"  Patient [#201] | State\n  [#209] Adams | \n  [#209] Baker | "
              u"[#215] signed\n  [#209] Carter | \n");
    // Row 1 is Baker, key 20. The down key then moves focus to row 2, Carter, key 30. The header
    // click re-sorts column 0.
    ASSERT_TRUE(SarnetListViewClickItem(list, 1, SARNET_CLICK_LEFT));
    ASSERT_TRUE(SarnetSimulateKey(list, VK_DOWN));
    ASSERT_TRUE(SarnetListViewClickHeader(list, 0, SARNET_CLICK_LEFT));
    // Read with the type library's event numbering: Click with key 20, KeyPress with 0, then
    // ColumnClick with no arguments.
    EXPECT_EQ(events, (std::vector<std::string>{"3(20)", "2(0)", "4()"}));
    // Clicking the already sorted column reverses the order to direction 1. Carter (30) moves to
    // index 0 and keeps the focus it got from the down key.
    EXPECT_EQ(longResult(view.get(), u"GetSortDir"), 1);
    EXPECT_EQ(longResult(view.get(), u"GetKey", {longArg(0)}), 30);
    EXPECT_EQ(longResult(view.get(), u"GetFocusedItem"), 30);

    // Teardown runs in order: disconnect the sink, close and detach the site, then release every
    // reference before unregistering, so the DLL is not in use during removal.
    point->Unadvise(cookie);
    {
        ComPtr<IOleObject> ole;
        ASSERT_EQ(view.as(ole), S_OK);
        ole->Close(OLECLOSE_NOSAVE);
        ole->SetClientSite(nullptr);
    }
    point = nullptr;
    points = nullptr;
    view = nullptr;
    ASSERT_EQ(regsvr32({"/u", "/s", modulePath()}), 0);
}
