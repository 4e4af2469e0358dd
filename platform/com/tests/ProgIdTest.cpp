/*
 * Checks the program-identifier lookups CLSIDFromProgID, CLSIDFromString and ProgIDFromCLSID
 * against keys the tests write under HKEY_CLASSES_ROOT. Each test first writes default values with
 * setDefault, then looks a name up and compares the result with kClass. The fixture's TempPrefix
 * lives for the whole of each test.
 */
#include "platform/com/Com.h"
#include "platform/registry/Registry.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Holds the same identifier in two forms: as the text written into the registry, and as the GUID
// fields the lookups must return.
constexpr const char* kClsid = "{EAEB9360-EC68-11D3-AE41-0050DA39FE5C}";
constexpr GUID kClass = {
    0xEAEB9360, 0xEC68, 0x11D3, {0xAE, 0x41, 0x00, 0x50, 0xDA, 0x39, 0xFE, 0x5C}};

// Creates the key along with any parents it lacks, and stores value as the key's unnamed default
// REG_SZ; the size counts the terminating NUL.
void setDefault(const std::string& key, const std::string& value) {
    HKEY handle = nullptr;
    // An ASSERT inside a void helper returns only from the helper, so the calling test carries on
    // after a failed write.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(handle, nullptr, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

class ProgIdTest : public ::testing::Test {
protected:
    sarnet::test::TempPrefix prefix;
};

TEST_F(ProgIdTest, VersionedIdentifierNamesItsClass) {
    setDefault("zavUruDovizi.StringCache.1\\CLSID", kClsid);
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"zavUruDovizi.StringCache.1", &clsid), S_OK);
    EXPECT_EQ(clsid, kClass);
    // CLSIDFromString takes program identifiers too.
    clsid = GUID_NULL;
    ASSERT_EQ(CLSIDFromString(u"zavUruDovizi.StringCache.1", &clsid), S_OK);
    EXPECT_EQ(clsid, kClass);
}

TEST_F(ProgIdTest, IndependentIdentifierFollowsCurVer) {
    setDefault("ShowHelp.ShowHelp.1\\CLSID", kClsid);
    // The version-independent name has no CLSID of its own, so the lookup must go through CurVer
    // to the .1 key.
    setDefault("ShowHelp.ShowHelp\\CurVer", "ShowHelp.ShowHelp.1");
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"ShowHelp.ShowHelp", &clsid), S_OK);
    EXPECT_EQ(clsid, kClass);
}

TEST_F(ProgIdTest, OwnClassWinsOverCurVer) {
    setDefault("Pellago.VODuridControl\\CLSID", kClsid);
    // Here both paths exist and lead to different classes; the name's own CLSID must win.
    setDefault("Pellago.VODuridControl\\CurVer", "Pellago.VODuridControl.1");
    setDefault("Pellago.VODuridControl.1\\CLSID", "{5D5F097C-295C-4065-9F6E-C9B96A018310}");
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(u"Pellago.VODuridControl", &clsid), S_OK);
    EXPECT_EQ(clsid, kClass);
}

TEST_F(ProgIdTest, UnknownOrBrokenIdentifiersFail) {
    setDefault("Broken.Class\\CLSID", "not a guid");
    // A CurVer that names its own key would loop without end if followed unchecked.
    setDefault("Loop.Class\\CurVer", "Loop.Class");
    setDefault("Dangling.Class\\CurVer", "Missing.Class.1");
    for (const char16_t* name : {u"No.Such.Class", u"Broken.Class", u"Loop.Class",
                                 u"Dangling.Class", u"", u"CLSID\\..\\Broken.Class"}) {
        // Starting from kClass rather than GUID_NULL shows that a failed lookup clears the output.
        CLSID clsid = kClass;
        EXPECT_EQ(CLSIDFromProgID(name, &clsid), CO_E_CLASSSTRING);
        EXPECT_EQ(clsid, GUID_NULL);
    }
    EXPECT_EQ(CLSIDFromProgID(nullptr, nullptr), E_INVALIDARG);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromString(u"No.Such.Class", &clsid), CO_E_CLASSSTRING);
}

TEST_F(ProgIdTest, ProgIdOfClass) {
    setDefault(std::string("CLSID\\") + kClsid + "\\ProgID", "zavUruDovizi.StringCache.1");
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(kClass, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"zavUruDovizi.StringCache.1");
    // ProgIDFromCLSID allocates the returned string with the task allocator, so the caller frees
    // it.
    CoTaskMemFree(progId);
    // No ProgID key was written for IID_IDispatch; the failure also sets the out pointer back to
    // null.
    EXPECT_EQ(ProgIDFromCLSID(IID_IDispatch, &progId), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(progId, nullptr);
}

} // namespace
