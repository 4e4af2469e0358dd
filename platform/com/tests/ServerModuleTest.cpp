/*
 * Loads the test server module from a Windows path inside a per-test prefix and drives it through
 * exports found by name with GetProcAddress. Each test checks one rule: the module knows its path;
 * registration writes the expected keys and unregistration restores the registry dump exactly; a
 * missing script resource fails before writing anything; class objects exist only for the module's
 * class; and unloading waits until nothing holds the module. TearDown frees the module after each
 * test.
 */
#include "RegistryDump.h"

#include "platform/com/Com.h"
#include "platform/fs/PathMapper.h"
#include "platform/kernel/Kernel.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Same GUID as the one kClassKey names. kOther differs only in the last byte, so it is a class the
// module's table lacks.
constexpr CLSID kWidget = {
    0x6A0F5C10, 0x3E2B, 0x4C55, {0x9F, 0x21, 0x0B, 0x7D, 0x2E, 0x1A, 0x9C, 0x03}};
constexpr CLSID kOther = {
    0x6A0F5C10, 0x3E2B, 0x4C55, {0x9F, 0x21, 0x0B, 0x7D, 0x2E, 0x1A, 0x9C, 0x04}};
const char* const kInstalledAs = "C:\\Program Files\\Sarnet Test\\ServerTest.dll";
const std::string kClassKey = "CLSID\\{6A0F5C10-3E2B-4C55-9F21-0B7D2E1A9C03}";

using EntryPoint = HRESULT (*)();
using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
using RegisterOne = HRESULT (*)(WORD);
using ModulePath = DWORD (*)(LPSTR, DWORD);

// The test server copied into the prefix under a Windows path with a space in it, and loaded.
class ServerModuleTest : public testing::Test {
protected:
    void SetUp() override {
        const auto target = sarnet::PathMapper::toUnix(kInstalledAs);
        ASSERT_TRUE(target);
        fs::create_directories(target->parent_path());
        // The copy is loaded by its Windows path, so the module sees kInstalledAs, space included,
        // as its own location.
        fs::copy_file(SARNET_SERVER_TEST_MODULE, *target, fs::copy_options::overwrite_existing);
        module = LoadLibraryA(kInstalledAs);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        if (module)
            FreeLibrary(module);
    }

    // The template argument must match the export's real signature, because the pointer is cast
    // without any check.
    template <typename F>
    F entry(const char* name) {
        return reinterpret_cast<F>(GetProcAddress(module, name));
    }

    // Reads the default value of a subkey under HKCR. On failure it returns "<missing>", which
    // cannot equal any expected value.
    std::string value(const std::string& key) {
        char data[MAX_PATH] = {};
        LONG size = sizeof data;
        if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), data, &size) != ERROR_SUCCESS)
            return "<missing>";
        return data;
    }

    sarnet::test::TempPrefix prefix;
    HMODULE module = nullptr;
};

TEST_F(ServerModuleTest, KnowsItsOwnWindowsPath) {
    char path[MAX_PATH] = {};
    ASSERT_GT(entry<ModulePath>("TestModulePath")(path, MAX_PATH), 0u);
    EXPECT_STRCASEEQ(path, kInstalledAs);
}

TEST_F(ServerModuleTest, RegistersScriptsWithReplacementsAndTypeLibThenRemovesExactlyThat) {
    // The shared parent keys exist on any system and stay.
    for (const char* parent : {"CLSID", "AppID", "TypeLib", "Interface"}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, parent, &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // The parents already exist when this snapshot is taken, so the final comparison demands that
    // unregistration removes exactly what registration added.
    const std::string before = sarnet::test::RegistryDump::all();
    ASSERT_EQ(entry<EntryPoint>("DllRegisterServer")(), S_OK);

    EXPECT_STRCASEEQ(value(kClassKey + "\\InprocServer32").c_str(), kInstalledAs);
    // 131473 comes from the OLEMISC replacement in the module's script table, and the AppID GUID
    // below comes from its APPID replacement.
    EXPECT_EQ(value(kClassKey + "\\MiscStatus\\1"), "131473");
    EXPECT_EQ(value("SarnetTest.Widget.1\\CLSID"), "{6A0F5C10-3E2B-4C55-9F21-0B7D2E1A9C03}");
    EXPECT_EQ(value("AppID\\{6A0F5C10-3E2B-4C55-9F21-0B7D2E1A9C10}"), "SarnetTest");
    EXPECT_EQ(value("TypeLib\\{6A0F5C10-3E2B-4C55-9F21-0B7D2E1A9C00}\\1.0"),
              "Widget 1.0 Type Library");

    ASSERT_EQ(entry<EntryPoint>("DllUnregisterServer")(), S_OK);
    // Compares whole dumps in enumeration order, not through sortedLines.
    EXPECT_EQ(sarnet::test::RegistryDump::all(), before);
}

TEST_F(ServerModuleTest, MissingScriptResourceFailsWithoutWriting) {
    const std::string before = sarnet::test::RegistryDump::all();
    // No resource has id 999, so the call must fail with a Win32-facility code and leave the dump
    // unchanged.
    const HRESULT hr = entry<RegisterOne>("TestRegisterScript")(999);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(HRESULT_FACILITY(hr), static_cast<DWORD>(FACILITY_WIN32));
    EXPECT_EQ(sarnet::test::RegistryDump::all(), before);
}

TEST_F(ServerModuleTest, ClassObjectsOnlyForTheClassesOfTheTable) {
    auto getClassObject = entry<GetClassObject>("DllGetClassObject");
    // Starts non-null, so the check below shows that a failed call clears the output.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(kOther, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(getClassObject(kWidget, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(getClassObject(kWidget, IID_IStream, &object), E_NOINTERFACE);
}

// The module stays while a class object, an object or a server lock exists.
TEST_F(ServerModuleTest, CanUnloadOnlyWhenNothingHoldsTheModule) {
    auto canUnload = entry<EntryPoint>("DllCanUnloadNow");
    auto getClassObject = entry<GetClassObject>("DllGetClassObject");
    // The holders are taken in order: factory, then object, then server lock. Each release leaves
    // canUnload at S_FALSE while another holder remains.
    EXPECT_EQ(canUnload(), S_OK);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(kWidget, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    IUnknown* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(canUnload(), S_FALSE);
    object->Release();
    EXPECT_EQ(canUnload(), S_FALSE);
    // The lock outlives the factory; a new factory takes it back.
    ASSERT_EQ(getClassObject(kWidget, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(canUnload(), S_OK);
}

} // namespace
