// Morvane.dll as a page reaches it: registered with regsvr32 into a fresh prefix, created by
// ProgID, driven by name through IDispatch; its keys as reg shows them, and removal.
#include "ViewerLog.h"
#include "platform/com/Com.h"
#include "platform/com/tests/DispatchArgs.h"
#include "platform/fs/PathMapper.h"
#include "platform/fs/Prefix.h"
#include "platform/kernel/Module.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using sarnet::com::BString;
using sarnet::com::ComPtr;
using sarnet::com::test::DispatchArgs;
using sarnet::test::ProgramRun;

// The class and library identifiers as text, matched against reg's output and used to build key
// paths.
constexpr const char* kShowHelpClsid = "{7582DC46-4427-11D3-8623-0050046AA2BA}";
constexpr const char* kStringCacheClsid = "{EAEB9360-EC68-11D3-AE41-0050DA39FE5C}";
constexpr const char* kLibid = "{AA448166-DB77-11D1-818F-006097C4BDE0}";

// Each test gets a fresh prefix and an initialized COM apartment. The built Morvane.dll is reached
// through regsvr32, reg and IDispatch.
class MorvaneServerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        sarnet::Prefix::root(); // the prefix's folders, made on first use
    }
    void TearDown() override { CoUninitialize(); }

    // This is a host path. Tests convert it with PathMapper where the Windows form is expected.
    static std::filesystem::path builtModule() { return sarnet::test::buildBin() / "Morvane.dll"; }
    static ProgramRun regsvr32(const std::vector<std::string>& arguments) {
        return ProgramRun(sarnet::test::buildBin() / "regsvr32", arguments);
    }
    static ProgramRun reg(const std::vector<std::string>& arguments) {
        return ProgramRun(sarnet::test::buildBin() / "reg", arguments);
    }
    // `reg query KEY /s`, or its error.
    static std::string query(const std::string& key) {
        // Any nonzero exit becomes "(missing)", so checks for absent keys do not depend on reg's
        // error text.
        const ProgramRun run = reg({"query", "HKCR\\" + key, "/s"});
        return run.exitCode() == 0 ? run.output() : "(missing)";
    }

    // Resolves the ProgID and creates the object in-process. On failure the test continues with a
    // null pointer, which callers check with ASSERT_TRUE.
    ComPtr<IDispatch> create(const char16_t* progId) {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        ComPtr<IDispatch> object;
        EXPECT_EQ(
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, object.putVoid()),
            S_OK);
        return object;
    }
    // Calls a method by name; its result.
    static HRESULT call(IDispatch* object, const char16_t* name, DispatchArgs& args,
                        VARIANT* result) {
        // Unlike a call that reorders its arguments, this one passes DispatchArgs' parameters as
        // built and supports only DISPATCH_METHOD.
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = DISPID_UNKNOWN;
        const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(hr))
            return hr;
        return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, args.params(),
                              result, nullptr, nullptr);
    }

    // Constructed before SetUp runs, so the registry and files used by each test start empty.
    sarnet::test::TempPrefix m_prefix;
};

TEST_F(MorvaneServerTest, RegistrationWritesEveryKeyAndRemovalTakesThemAway) {
    // The canonical path in Windows form, which is what InprocServer32 and the type library entry
    // must hold.
    const std::string module =
        sarnet::PathMapper::toWindows(std::filesystem::canonical(builtModule()));
    const ProgramRun registered = regsvr32({"/s", builtModule().string()});
    ASSERT_EQ(registered.exitCode(), 0) << registered.output() << registered.errors();

    // reg query /s prints a blank line, the key path, then four-space-indented values, with a
    // blank line after each key. Subkeys follow their parent alphabetically.
    EXPECT_EQ(query("ShowHelp.ShowHelp.1"), "\nHKEY_CLASSES_ROOT\\ShowHelp.ShowHelp.1\n"
                                            "    (Default)    REG_SZ    ShowHelp Class\n\n"
                                            "HKEY_CLASSES_ROOT\\ShowHelp.ShowHelp.1\\CLSID\n"
                                            "    (Default)    REG_SZ    " +
                                                std::string(kShowHelpClsid) + "\n\n");
    EXPECT_EQ(query("ShowHelp.ShowHelp"), "\nHKEY_CLASSES_ROOT\\ShowHelp.ShowHelp\n"
                                          "    (Default)    REG_SZ    ShowHelp Class\n\n"
                                          "HKEY_CLASSES_ROOT\\ShowHelp.ShowHelp\\CurVer\n"
                                          "    (Default)    REG_SZ    ShowHelp.ShowHelp.1\n\n");
    // ShowHelp's class key has no TypeLib subkey, while StringCache's has one below. Otherwise the
    // layouts match.
    EXPECT_EQ(query(std::string("CLSID\\") + kShowHelpClsid),
              "\nHKEY_CLASSES_ROOT\\CLSID\\" + std::string(kShowHelpClsid) +
                  "\n"
                  "    (Default)    REG_SZ    ShowHelp Class\n\n"
                  "HKEY_CLASSES_ROOT\\CLSID\\" +
                  kShowHelpClsid +
                  "\\InprocServer32\n"
                  "    (Default)    REG_SZ    " +
                  module +
                  "\n"
                  "    ThreadingModel    REG_SZ    Apartment\n\n"
                  "HKEY_CLASSES_ROOT\\CLSID\\" +
                  kShowHelpClsid +
                  "\\ProgID\n"
                  "    (Default)    REG_SZ    ShowHelp.ShowHelp.1\n\n"
                  "HKEY_CLASSES_ROOT\\CLSID\\" +
                  kShowHelpClsid +
                  "\\Programmable\n\n"
                  "HKEY_CLASSES_ROOT\\CLSID\\" +
                  kShowHelpClsid +
                  "\\VersionIndependentProgID\n"
                  "    (Default)    REG_SZ    ShowHelp.ShowHelp\n\n");
    EXPECT_EQ(query("zavUruDovizi.StringCache.1"),
              "\nHKEY_CLASSES_ROOT\\zavUruDovizi.StringCache.1\n"
              "    (Default)    REG_SZ    StringCache Class\n\n"
              "HKEY_CLASSES_ROOT\\zavUruDovizi.StringCache.1\\CLSID\n"
              "    (Default)    REG_SZ    " +
                  std::string(kStringCacheClsid) + "\n\n");
    // Unlike ShowHelp.ShowHelp, the version-independent StringCache key also carries a CLSID
    // subkey.
    EXPECT_EQ(query("zavUruDovizi.StringCache"),
              "\nHKEY_CLASSES_ROOT\\zavUruDovizi.StringCache\n"
              "    (Default)    REG_SZ    StringCache Class\n\n"
              "HKEY_CLASSES_ROOT\\zavUruDovizi.StringCache\\CLSID\n"
              "    (Default)    REG_SZ    " +
                  std::string(kStringCacheClsid) +
                  "\n\n"
                  "HKEY_CLASSES_ROOT\\zavUruDovizi.StringCache\\CurVer\n"
                  "    (Default)    REG_SZ    zavUruDovizi.StringCache.1\n\n");
    EXPECT_EQ(query(std::string("CLSID\\") + kStringCacheClsid),
              "\nHKEY_CLASSES_ROOT\\CLSID\\" + std::string(kStringCacheClsid) +
                  "\n"
                  "    (Default)    REG_SZ    StringCache Class\n\n"
                  "HKEY_CLASSES_ROOT\\CLSID\\" +
                  kStringCacheClsid +
                  "\\InprocServer32\n"
                  "    (Default)    REG_SZ    " +
                  module +
                  "\n"
                  "    ThreadingModel    REG_SZ    Apartment\n\n"
                  "HKEY_CLASSES_ROOT\\CLSID\\" +
                  kStringCacheClsid +
                  "\\ProgID\n"
                  "    (Default)    REG_SZ    zavUruDovizi.StringCache.1\n\n"
                  "HKEY_CLASSES_ROOT\\CLSID\\" +
                  kStringCacheClsid +
                  "\\Programmable\n\n"
                  "HKEY_CLASSES_ROOT\\CLSID\\" +
                  kStringCacheClsid +
                  "\\TypeLib\n"
                  "    (Default)    REG_SZ    " +
                  kLibid +
                  "\n\n"
                  "HKEY_CLASSES_ROOT\\CLSID\\" +
                  kStringCacheClsid +
                  "\\VersionIndependentProgID\n"
                  "    (Default)    REG_SZ    zavUruDovizi.StringCache\n\n");
    // Only the version key with its library name, and the module path somewhere below, are
    // checked, not the whole listing.
    const std::string typeLib = query(std::string("TypeLib\\") + kLibid);
    EXPECT_NE(typeLib.find("\\1.0\n    (Default)    REG_SZ    MORVANE 1.0 Type Library\n"),
              std::string::npos)
        << typeLib;
    EXPECT_NE(typeLib.find(module), std::string::npos) << typeLib;
    // Both interfaces must have Interface keys after registration.
    for (const char* iid :
         {"{7582DC45-4427-11D3-8623-0050046AA2BA}", "{EAEB935F-EC68-11D3-AE41-0050DA39FE5C}"}) {
        EXPECT_NE(query(std::string("Interface\\") + iid), "(missing)") << iid;
    }

    const ProgramRun removed = regsvr32({"/s", "/u", builtModule().string()});
    ASSERT_EQ(removed.exitCode(), 0) << removed.output() << removed.errors();
    // After removal every key listed must be gone, including an interface key.
    for (const std::string& key :
         {std::string("ShowHelp.ShowHelp.1"), std::string("ShowHelp.ShowHelp"),
          std::string("zavUruDovizi.StringCache.1"), std::string("zavUruDovizi.StringCache"),
          std::string("CLSID\\") + kShowHelpClsid, std::string("CLSID\\") + kStringCacheClsid,
          std::string("TypeLib\\") + kLibid,
          std::string("Interface\\{EAEB935F-EC68-11D3-AE41-0050DA39FE5C}")}) {
        EXPECT_EQ(query(key), "(missing)") << key;
    }
    // HKCR\CLSID itself must still exist: removal deletes only the module's own subkeys.
    EXPECT_EQ(reg({"query", "HKCR\\CLSID"}).exitCode(), 0);
}

TEST_F(MorvaneServerTest, PagesDriveBothClassesByName) {
    ASSERT_EQ(regsvr32({"/s", builtModule().string()}).exitCode(), 0);
    // Records the viewer programs started in this prefix, so ShowHelp's command lines can be
    // checked.
    morvane::test::ViewerLog viewers(m_prefix);

    // Writer and reader are separate objects created from different ProgIDs. A value set through
    // one is read through the other, so the cache is shared across instances.
    auto writer = create(u"zavUruDovizi.StringCache");
    auto reader = create(u"zavUruDovizi.StringCache.1");
    ASSERT_TRUE(writer && reader);
    DispatchArgs set;
    set.bstr(u"patient").bstr(u"4711");
    EXPECT_EQ(call(writer.get(), u"set", set, nullptr), S_OK);
    DispatchArgs get;
    get.bstr(u"patient");
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(call(reader.get(), u"Get", get, &result), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    // SysStringLen bounds the copy to the BSTR's stored length.
    EXPECT_EQ(std::u16string(result.bstrVal, SysStringLen(result.bstrVal)), u"4711");
    VariantClear(&result);
    ComPtr<IObjectSafety> safety;
    EXPECT_EQ(reader->QueryInterface(IID_IObjectSafety, safety.putVoid()), S_OK);

    auto help = create(u"ShowHelp.ShowHelp");
    ASSERT_TRUE(help);
    DispatchArgs show;
    show.bstr(u"WebClient.chm::/worklist.htm");
    EXPECT_EQ(call(help.get(), u"ShowHelp", show, nullptr), S_OK);
    const auto starts = viewers.waitForStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    const std::string folder =
        sarnet::PathMapper::toWindows(std::filesystem::canonical(builtModule()).parent_path());
    // The command line is "HH ", the module's folder, one backslash and the argument unchanged.
    EXPECT_EQ(starts[0].commandLine, "HH " + folder + "\\WebClient.chm::/worklist.htm");
    DispatchArgs missing;
    // ShowHelp2 called with no arguments fails with DISP_E_BADPARAMCOUNT. The last test calls it
    // with two.
    EXPECT_EQ(call(help.get(), u"ShowHelp2", missing, nullptr), DISP_E_BADPARAMCOUNT);
}

TEST_F(MorvaneServerTest, ObjectsAndAggregatesKeepTheModuleBusy) {
    ASSERT_EQ(regsvr32({"/s", builtModule().string()}).exitCode(), 0);
    auto cache = create(u"zavUruDovizi.StringCache");
    ASSERT_TRUE(cache);
    // The test takes its own reference to the module, so the function pointer stays valid after
    // the objects are released and until FreeLibrary.
    HMODULE module = LoadLibraryA(builtModule().c_str());
    ASSERT_NE(module, nullptr);
    auto canUnloadNow =
        reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_NE(canUnloadNow, nullptr);
    // S_FALSE while cache is alive, S_OK once it is released: a live object keeps the module busy.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    cache.reset();
    EXPECT_EQ(canUnloadNow(), S_OK);

    // An aggregate gets the inner object's IUnknown, and only that.
    struct Outer : IUnknown {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
    } outer;
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"ShowHelp.ShowHelp", &clsid), S_OK);
    ComPtr<IUnknown> inner;
    // An aggregated object may only be asked for IUnknown, so requesting IDispatch with an outer
    // object must give CLASS_E_NOAGGREGATION.
    EXPECT_EQ(CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IDispatch, inner.putVoid()),
              CLASS_E_NOAGGREGATION);
    ASSERT_EQ(CoCreateInstance(clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, inner.putVoid()),
              S_OK);
    // The inner object of an aggregate also counts as a live object until it is released.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    inner.reset();
    EXPECT_EQ(canUnloadNow(), S_OK);
    FreeLibrary(module);
}

TEST_F(MorvaneServerTest, InstalledAtADriveRootTheCommandLineHasOneSeparator) {
    const auto installed = m_prefix.driveC() / "Morvane.dll";
    // A copy at the drive root makes the module's folder C: itself, which is the case this test
    // covers.
    std::filesystem::copy_file(builtModule(), installed);
    ASSERT_EQ(regsvr32({"/s", "C:\\Morvane.dll"}).exitCode(), 0);
    morvane::test::ViewerLog viewers(m_prefix);
    auto help = create(u"ShowHelp.ShowHelp");
    ASSERT_TRUE(help);
    DispatchArgs show;
    // The second argument is an empty string.
    show.bstr(u"WebClient.chm").bstr(u"");
    EXPECT_EQ(call(help.get(), u"ShowHelp2", show, nullptr), S_OK);
    const auto starts = viewers.waitForStarts(1);
    ASSERT_EQ(starts.size(), 1u);
    // Expected: one backslash between C: and the file name, and two spaces after HH when the
    // second argument is empty.
    EXPECT_EQ(starts[0].commandLine, "HH  C:\\WebClient.chm");
}

} // namespace
