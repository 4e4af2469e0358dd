/*
 * Checks CSystemInfo's classification of the Windows version. The registry cases write
 * CurrentVersion and ProductType under HKEY_LOCAL_MACHINE in a fresh TempPrefix and then build the
 * default CSystemInfo. The Windows 9x and Win32s cases pass a filled OSVERSIONINFOA to the other
 * constructor instead. expectInfo compares the NT flags, the names and the product type, and
 * requires the 9x and Win32s flags to stay false.
 */
#include "installer/CSystemInfo.h"

#include "platform/registry/Registry.h"
#include "tests/support/TempPrefix.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// ASSERT_EQ in a void helper returns from the helper only, so after a failed write the test goes
// on with the value missing.
void setString(const char* keyName, const char* valueName, const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // The length includes the terminating null, as REG_SZ data expects.
    ASSERT_EQ(RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                             static_cast<DWORD>(std::strlen(value) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

struct Expected {
    bool isNT4;
    bool isNT5;
    bool isWorkstation;
    bool isServer;
    const char* platformName;
    const char* productType;
};

void expectInfo(const CSystemInfo& info, const Expected& expected) {
    EXPECT_FALSE(info.isWin32s);
    EXPECT_FALSE(info.isWin95);
    EXPECT_FALSE(info.isWin98);
    EXPECT_EQ(info.isNT4, expected.isNT4);
    EXPECT_EQ(info.isNT5, expected.isNT5);
    EXPECT_EQ(info.isWorkstation, expected.isWorkstation);
    EXPECT_EQ(info.isServer, expected.isServer);
    EXPECT_EQ(info.platformName, expected.platformName);
    EXPECT_EQ(info.productType, expected.productType);
}

} // namespace

// Version 4.0 is NT4 and 5.x is NT5, while 6.x is neither and has an empty platform name.
// ProductType matches regardless of case: WinNT gives WORKSTATION and ServerNT gives SERVER.
// LanmanNT, or a missing value, sets neither flag and leaves productType empty.
TEST(SystemInfo, NtVersionAndProductTypeFromTheRegistry) {
    const struct {
        const char* version;
        const char* productType; // nullptr: value missing
        Expected expected;
    } cases[] = {
        {"4.0", "WinNT", {true, false, true, false, "NT4", "WORKSTATION"}},
        {"5.0", "ServerNT", {false, true, false, true, "NT5", "SERVER"}},
        {"5.1", "winnt", {false, true, true, false, "NT5", "WORKSTATION"}},
        {"5.2", "SERVERNT", {false, true, false, true, "NT5", "SERVER"}},
        {"5.0", "LanmanNT", {false, true, false, false, "NT5", ""}},
        {"6.0", "WinNT", {false, false, true, false, "", "WORKSTATION"}},
        {"6.1", "ServerNT", {false, false, false, true, "", "SERVER"}},
        {"5.1", nullptr, {false, true, false, false, "NT5", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + (c.productType ? c.productType : "-"));
        // A fresh prefix per case, so the ProductType written by an earlier case is gone when the
        // last case leaves it out.
        sarnet::test::TempPrefix prefix;
        setString("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", c.version);
        if (c.productType != nullptr) {
            setString("SYSTEM\\CurrentControlSet\\Control\\ProductOptions", "ProductType",
                      c.productType);
        }
        expectInfo(CSystemInfo(), c.expected);
    }
}

// These platforms come from the platform id and the version alone. Among the 9x cases, 4.0 and
// 3.95 give WIN95, while 4.10, 4.90 and 5.0 give WIN98. The unknown platform id 7 sets no flag and
// an empty name.
TEST(SystemInfo, WindowsNineAndWin32sPlatforms) {
    sarnet::test::TempPrefix prefix;
    const struct {
        DWORD platformId;
        DWORD major;
        DWORD minor;
        bool isWin32s;
        bool isWin95;
        bool isWin98;
        const char* platformName;
    } cases[] = {
        {VER_PLATFORM_WIN32s, 3, 10, true, false, false, "WIN32S"},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, false, true, false, "WIN95"},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, false, false, true, "WIN98"},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, false, false, true, "WIN98"},
        {VER_PLATFORM_WIN32_WINDOWS, 5, 0, false, false, true, "WIN98"},
        {VER_PLATFORM_WIN32_WINDOWS, 3, 95, false, true, false, "WIN95"},
        {7, 5, 0, false, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platformName);
        OSVERSIONINFOA version{};
        version.dwOSVersionInfoSize = sizeof(version);
        version.dwPlatformId = c.platformId;
        version.dwMajorVersion = c.major;
        version.dwMinorVersion = c.minor;
        const CSystemInfo info(version);
        EXPECT_EQ(info.isWin32s, c.isWin32s);
        EXPECT_EQ(info.isWin95, c.isWin95);
        EXPECT_EQ(info.isWin98, c.isWin98);
        // None of these platforms may be taken for NT, and none of them reads a product type.
        EXPECT_FALSE(info.isNT4 || info.isNT5 || info.isWorkstation || info.isServer);
        EXPECT_EQ(info.platformName, c.platformName);
        EXPECT_EQ(info.productType, "");
    }
}

// The product type is the value's text, whichever type it was written with.
TEST(SystemInfo, ProductTypeOfAnyStringType) {
    // The REG_EXPAND_SZ data keeps its null (6 bytes), REG_BINARY has none, and REG_MULTI_SZ ends
    // in two nulls; each must read as the same text.
    const struct {
        DWORD type;
        std::string data;
        const char* productType;
    } cases[] = {
        {REG_EXPAND_SZ, std::string("WinNT", 6), "WORKSTATION"},
        {REG_BINARY, "ServerNT", "SERVER"},
        {REG_MULTI_SZ, std::string("ServerNT\0\0", 10), "SERVER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.productType);
        sarnet::test::TempPrefix prefix;
        setString("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion", "5.1");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                                  "SYSTEM\\CurrentControlSet\\Control\\ProductOptions", 0, nullptr,
                                  0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        // Written directly rather than through setString, so each case keeps its own value type
        // and exact byte count.
        ASSERT_EQ(RegSetValueExA(key, "ProductType", 0, c.type,
                                 reinterpret_cast<const BYTE*>(c.data.data()),
                                 static_cast<DWORD>(c.data.size())),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        const CSystemInfo info;
        EXPECT_EQ(info.productType, c.productType);
    }
}
