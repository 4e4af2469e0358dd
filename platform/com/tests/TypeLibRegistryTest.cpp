/*
 * Checks RegisterTypeLib, UnRegisterTypeLib and LoadRegTypeLib by snapshotting all of
 * HKEY_CLASSES_ROOT into a set of strings and comparing the sets before and after each call. The
 * fixture loads the type library carried by the running test executable, so registration has a
 * real ITypeLib to describe, and it releases that library after each test. Because the comparisons
 * are exact, each test must start with no keys in the classes root other than those it creates
 * itself.
 */
#include "Widget.h"

#include "platform/com/Bstr.h"
#include "platform/com/Guid.h"
#include "platform/com/TypeLibFunctions.h"
#include "platform/fs/PathMapper.h"
#include "platform/nls/Ansi.h"
#include "platform/registry/Registry.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

using sarnet::Ansi;

// Every key under HKEY_CLASSES_ROOT as "path", and every value as "path|name=data".
void dump(HKEY root, const std::string& path, std::set<std::string>& out) {
    HKEY key = nullptr;
    // A path that cannot be opened adds nothing, so the snapshot of a missing subtree is empty.
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return;
    }
    // The root itself, opened with the empty path, is not listed; only real subkeys appear.
    if (!path.empty()) {
        out.insert(path);
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameLength = sizeof name;
        char data[1024];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data),
                          &dataSize) != ERROR_SUCCESS) {
            break;
        }
        // The default value has an empty name, which gives entries such as kLib + "\\1.0|=Widget
        // 1.0 Type Library"; data is read only up to its first zero, so only string values print
        // meaningfully.
        out.insert(path + "|" + std::string(name, nameLength) + "=" + std::string(data));
    }
    // Child names are collected first and the key is closed before recursing, so the parent handle
    // is never held open while the children are walked.
    std::vector<std::string> children;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        children.emplace_back(name, nameLength);
    }
    RegCloseKey(key);
    for (const auto& child : children) {
        // Children of the root get no leading backslash, so the paths run "TypeLib", then
        // "TypeLib\\{...}", and so on.
        dump(root, path.empty() ? child : path + "\\" + child, out);
    }
}

std::set<std::string> classesRoot() {
    std::set<std::string> keys;
    dump(HKEY_CLASSES_ROOT, "", keys);
    return keys;
}

class TypeLibRegistry : public testing::Test {
protected:
    void SetUp() override {
        // The library is read from the running executable; PathMapper turns its canonical POSIX
        // path into Windows form, and that form is converted to UTF-16 because LoadTypeLib takes a
        // wide path.
        std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
        modulePath = Ansi::utf8ToUtf16(sarnet::PathMapper::toWindows(exe));
        ASSERT_EQ(LoadTypeLib(modulePath.c_str(), &library), S_OK);
    }
    void TearDown() override {
        if (library) {
            library->Release();
        }
    }

    sarnet::test::TempPrefix prefix;
    std::u16string modulePath;
    // Stays null if LoadTypeLib fails, which is why TearDown checks it before releasing.
    ITypeLib* library = nullptr;
};

// Subkey paths for the library and its two interfaces; they have to match the LIBID and IIDs
// declared in the library that SetUp loads.
const std::string kLib = "TypeLib\\{6A0F5C10-3E2B-4C55-9F21-0B7D2E1A9C00}";
const std::string kWidget = "Interface\\{6A0F5C10-3E2B-4C55-9F21-0B7D2E1A9C01}";
const std::string kEvents = "Interface\\{6A0F5C10-3E2B-4C55-9F21-0B7D2E1A9C02}";

// With no help directory given, HELPDIR is the module path without its file name, so "C:\\Program
// Files\\Widget\\Widget.dll" gives "C:\\Program Files\\Widget"; the path itself is written under
// version 1.0, locale 0 and platform win32, with FLAGS 0.
TEST_F(TypeLibRegistry, RegisterWritesExactlyTheLibraryAndInterfaceKeys) {
    ASSERT_EQ(RegisterTypeLib(library, u"C:\\Program Files\\Widget\\Widget.dll", nullptr), S_OK);
    // In the expected set, ProxyStubClsid and ProxyStubClsid32 both hold the GUID named automation
    // for the dual IWidget, and both hold the one named dispatch for the _IWidgetEvents
    // dispinterface.
    const std::string automation = "{00020424-0000-0000-C000-000000000046}";
    const std::string dispatch = "{00020420-0000-0000-C000-000000000046}";
    // Each interface key holds its name as its default value and has a TypeLib subkey pointing
    // back to the LIBID with Version 1.0; any extra or missing entry fails the equality below.
    std::set<std::string> expected = {
        "TypeLib",
        kLib,
        kLib + "\\1.0",
        kLib + "\\1.0|=Widget 1.0 Type Library",
        kLib + "\\1.0\\0",
        kLib + "\\1.0\\0\\win32",
        kLib + "\\1.0\\0\\win32|=C:\\Program Files\\Widget\\Widget.dll",
        kLib + "\\1.0\\FLAGS",
        kLib + "\\1.0\\FLAGS|=0",
        kLib + "\\1.0\\HELPDIR",
        kLib + "\\1.0\\HELPDIR|=C:\\Program Files\\Widget",
        "Interface",
        kWidget,
        kWidget + "|=IWidget",
        kWidget + "\\ProxyStubClsid",
        kWidget + "\\ProxyStubClsid|=" + automation,
        kWidget + "\\ProxyStubClsid32",
        kWidget + "\\ProxyStubClsid32|=" + automation,
        kWidget + "\\TypeLib",
        kWidget + "\\TypeLib|={6A0F5C10-3E2B-4C55-9F21-0B7D2E1A9C00}",
        kWidget + "\\TypeLib|Version=1.0",
        kEvents,
        kEvents + "|=_IWidgetEvents",
        kEvents + "\\ProxyStubClsid",
        kEvents + "\\ProxyStubClsid|=" + dispatch,
        kEvents + "\\ProxyStubClsid32",
        kEvents + "\\ProxyStubClsid32|=" + dispatch,
        kEvents + "\\TypeLib",
        kEvents + "\\TypeLib|={6A0F5C10-3E2B-4C55-9F21-0B7D2E1A9C00}",
        kEvents + "\\TypeLib|Version=1.0",
    };
    EXPECT_EQ(classesRoot(), expected);
}

// An explicit help directory replaces the one derived from the module path.
TEST_F(TypeLibRegistry, HelpDirectoryGivenIsWritten) {
    ASSERT_EQ(RegisterTypeLib(library, u"C:\\W\\Widget.dll", u"C:\\Help"), S_OK);
    EXPECT_EQ(classesRoot().count(kLib + "\\1.0\\HELPDIR|=C:\\Help"), 1u);
}

TEST_F(TypeLibRegistry, LoadRegTypeLibFollowsTheRegisteredPath) {
    ITypeLib* loaded = nullptr;
    // The lookup fails before registration, so loading the library alone does not make it
    // findable.
    EXPECT_EQ(LoadRegTypeLib(LIBID_WidgetLib, 1, 0, 0, &loaded), TYPE_E_LIBNOTREGISTERED);
    ASSERT_EQ(RegisterTypeLib(library, modulePath.c_str(), nullptr), S_OK);
    // Registration uses the real executable path so the win32 entry can actually be loaded; only
    // locale 0 was written, yet a request with a nonzero LCID still succeeds.
    ASSERT_EQ(LoadRegTypeLib(LIBID_WidgetLib, 1, 0, 0x409, &loaded), S_OK);
    ITypeInfo* info = nullptr;
    EXPECT_EQ(loaded->GetTypeInfoOfGuid(IID_IWidget, &info), S_OK);
    info->Release();
    loaded->Release();
    // Major version 2 has no key, so the lookup fails even though 1.0 is registered.
    EXPECT_EQ(LoadRegTypeLib(LIBID_WidgetLib, 2, 0, 0, &loaded), TYPE_E_LIBNOTREGISTERED);
}

TEST_F(TypeLibRegistry, UnregisterRemovesWhatRegisterAddedAndNothingElse) {
    // Keys that belong to others stay: another version, another library's interface.
    HKEY key = nullptr;
    // Because a 2.0 version remains under the same LIBID, kLib itself must survive the removal of
    // 1.0.
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, (kLib + "\\2.0\\0\\win32").c_str(), &key),
              ERROR_SUCCESS);
    RegCloseKey(key);
    const std::string other = "Interface\\{11111111-2222-3333-4444-555555555555}\\TypeLib";
    // The size 39 counts the 38-character braced GUID plus its terminating zero; this interface's
    // TypeLib value names a different LIBID, so unregistering must leave it in place.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, other.c_str(), REG_SZ,
                           "{11111111-2222-3333-4444-555555555556}", 39),
              ERROR_SUCCESS);
    std::set<std::string> before = classesRoot();

    ASSERT_EQ(RegisterTypeLib(library, u"C:\\W\\Widget.dll", nullptr), S_OK);
    // Registration has to add something, or the final equality would pass trivially.
    EXPECT_GT(classesRoot().size(), before.size());
    EXPECT_EQ(UnRegisterTypeLib(LIBID_WidgetLib, 1, 0, 0, SYS_WIN32), S_OK);
    EXPECT_EQ(classesRoot(), before);
    // The 1.0 entries are already gone, so a second unregister fails instead of silently
    // succeeding.
    EXPECT_EQ(UnRegisterTypeLib(LIBID_WidgetLib, 1, 0, 0, SYS_WIN32), TYPE_E_REGISTRYACCESS);
}

// When no other version is left, the LIBID key and both interface keys are removed too.
TEST_F(TypeLibRegistry, UnregisterOfTheOnlyVersionRemovesTheLibraryKey) {
    std::set<std::string> before = classesRoot();
    ASSERT_EQ(RegisterTypeLib(library, u"C:\\W\\Widget.dll", nullptr), S_OK);
    EXPECT_EQ(UnRegisterTypeLib(LIBID_WidgetLib, 1, 0, 0, SYS_WIN32), S_OK);
    std::set<std::string> after = classesRoot();
    EXPECT_EQ(after.count(kLib), 0u);
    EXPECT_EQ(after.count(kWidget), 0u);
    EXPECT_EQ(after.count(kEvents), 0u);
}

TEST_F(TypeLibRegistry, RejectsMissingArguments) {
    EXPECT_EQ(RegisterTypeLib(nullptr, u"C:\\W\\Widget.dll", nullptr), E_INVALIDARG);
    EXPECT_EQ(RegisterTypeLib(library, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(LoadRegTypeLib(LIBID_WidgetLib, 1, 0, 0, nullptr), E_INVALIDARG);
}

} // namespace
