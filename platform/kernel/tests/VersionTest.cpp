/*
 * Checks GetVersionExA and GetVersion against version values written into the prefix registry.
 * Each case writes some of CurrentVersion, CurrentBuildNumber, CSDVersion and ProductType and
 * leaves the rest absent, then compares every field. The structure is first filled with 0x55, so
 * any field the call fails to write shows up. Further tests check that the plain structure is
 * filled without touching bytes past it, and that other structure sizes are refused.
 */
#include "platform/kernel/Version.h"
#include "platform/kernel/LastError.h"
#include "platform/registry/Registry.h"
#include "tests/support/TempPrefix.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// Creates the key if needed and stores the value as REG_SZ, with a size that counts the
// terminating NUL.
void setString(const char* keyName, const char* valueName, const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                             static_cast<DWORD>(std::strlen(value) + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kProductOptions = "SYSTEM\\CurrentControlSet\\Control\\ProductOptions";

} // namespace

TEST(Version, ReportsWhatThePrefixRegistryHolds) {
    struct Case {
        const char* version; // null: value absent
        const char* build;
        const char* servicePack;
        const char* productType;
        DWORD major;
        DWORD minor;
        DWORD buildNumber;
        const char* csd;
        WORD servicePackMajor;
        BYTE product;
    };
    // With no values, the call reports 5.1 build 2600 as a workstation without a service pack. An
    // unparsable version such as "garbage" falls back to the same values. The service pack number
    // comes from the CSDVersion text, so "Service Pack 3" gives 3. Lowercase "winnt" and "Unknown"
    // both come out as a workstation.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 5, 1, 2600, "", 0, VER_NT_WORKSTATION},
        {"5.1", "2600", "Service Pack 3", "WinNT", 5, 1, 2600, "Service Pack 3", 3,
         VER_NT_WORKSTATION},
        {"5.2", "3790", "Service Pack 2", "ServerNT", 5, 2, 3790, "Service Pack 2", 2,
         VER_NT_SERVER},
        {"6.0", "6001", nullptr, "LanmanNT", 6, 0, 6001, "", 0, VER_NT_DOMAIN_CONTROLLER},
        {"4.0", "1381", "Service Pack 6", "winnt", 4, 0, 1381, "Service Pack 6", 6,
         VER_NT_WORKSTATION},
        {"garbage", "x", nullptr, "Unknown", 5, 1, 2600, "", 0, VER_NT_WORKSTATION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "(absent)");
        // Each case gets its own TempPrefix before writing, so values from an earlier row are not
        // seen.
        sarnet::test::TempPrefix prefix;
        if (c.version) {
            setString(kCurrentVersion, "CurrentVersion", c.version);
        }
        if (c.build) {
            setString(kCurrentVersion, "CurrentBuildNumber", c.build);
        }
        if (c.servicePack) {
            setString(kCurrentVersion, "CSDVersion", c.servicePack);
        }
        if (c.productType) {
            setString(kProductOptions, "ProductType", c.productType);
        }
        OSVERSIONINFOEXA info;
        std::memset(&info, 0x55, sizeof(info));
        info.dwOSVersionInfoSize = sizeof(info);
        ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info)));
        EXPECT_EQ(info.dwMajorVersion, c.major);
        EXPECT_EQ(info.dwMinorVersion, c.minor);
        EXPECT_EQ(info.dwBuildNumber, c.buildNumber);
        EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
        EXPECT_STREQ(info.szCSDVersion, c.csd);
        EXPECT_EQ(info.wServicePackMajor, c.servicePackMajor);
        EXPECT_EQ(info.wServicePackMinor, 0);
        EXPECT_EQ(info.wProductType, c.product);
        // The low byte is major, the next byte minor and the high word the build. For 5.1 build
        // 2600 that is 5 | 1<<8 | 2600<<16, i.e. 0x0A280105.
        EXPECT_EQ(GetVersion(), c.major | (c.minor << 8) | (c.buildNumber << 16));
    }
}

TEST(Version, PlainStructureIsFilledAndNothingBeyondIt) {
    sarnet::test::TempPrefix prefix;
    setString(kCurrentVersion, "CurrentVersion", "5.2");
    // The buffer is sized for the extended structure but passed as the plain one. Its 0x55 tail
    // shows whether anything past the plain fields was written.
    unsigned char buffer[sizeof(OSVERSIONINFOEXA)];
    std::memset(buffer, 0x55, sizeof(buffer));
    auto* info = reinterpret_cast<LPOSVERSIONINFOA>(buffer);
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    ASSERT_TRUE(GetVersionExA(info));
    EXPECT_EQ(info->dwMajorVersion, 5u);
    EXPECT_EQ(info->dwMinorVersion, 2u);
    for (std::size_t i = sizeof(OSVERSIONINFOA); i < sizeof(buffer); ++i) {
        EXPECT_EQ(buffer[i], 0x55) << i;
    }
}

TEST(Version, OtherStructureSizesAreRefused) {
    sarnet::test::TempPrefix prefix;
    OSVERSIONINFOEXA info{};
    // 147 and 149 bracket the plain structure's 148 bytes, while 0 and 200 are far off. Each must
    // fail with ERROR_INSUFFICIENT_BUFFER.
    for (DWORD size : {0u, 147u, 149u, 200u}) {
        info.dwOSVersionInfoSize = size;
        SetLastError(0);
        EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info))) << size;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    }
    EXPECT_FALSE(GetVersionExA(nullptr));
}
