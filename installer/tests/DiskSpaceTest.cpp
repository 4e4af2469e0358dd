/*
 * Tests the disk-space checks: the plain comparison of a free byte count with a 32-bit
 * requirement, the free-space query for a directory compared with std::filesystem::space, and the
 * combined check over the installation directory and the TEMP directory under a temporary prefix.
 */
#include "installer/DiskSpace.h"

#include "platform/fs/Environment.h"
#include "tests/support/TempPrefix.h"

#include <filesystem>
#include <gtest/gtest.h>

TEST(DiskSpace, FourGibibytesAlwaysSufficeBelowThatTheLowWordCounts) {
    const struct {
        ULONGLONG freeBytes;
        DWORD required;
        bool suffices;
    } cases[] = {
        {0x500000, 0x500000, true},
        {0x4FFFFF, 0x500000, false},
        {0, 0, true},
        {0xFFFFFFFF, 0xFFFFFFFF, true},
        {0xFFFFFFFE, 0xFFFFFFFF, false},
        {0x100000000ull, 0xFFFFFFFF, true},
        {0x100000001ull, 0xFFFFFFFF, true},
        {0x2000000000ull, 0x2800000, true},
    };
    // Any amount from 0x100000000 (4 GiB) up passes whatever is required. Below that, the free
    // count is compared with required, so 0x4FFFFF against 0x500000 fails, while 0x100000001
    // passes although its low word is 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freeBytes);
        EXPECT_EQ(FreeSpaceSuffices(c.freeBytes, c.required), c.suffices);
    }
}

TEST(DiskSpace, FreeSpaceOfAnExistingDirectoryMatchesTheVolume) {
    sarnet::test::TempPrefix prefix;
    ULONGLONG freeBytes = 0;
    ASSERT_TRUE(GetFreeSpace("C:\\WINDOWS", freeBytes));
    const auto space = std::filesystem::space(prefix.driveC());
    // Other programs write to the same volume meanwhile.
    const auto difference =
        freeBytes > space.available ? freeBytes - space.available : space.available - freeBytes;
    // The absolute difference is formed without unsigned wrap-around, and the two readings may
    // differ by less than 512 MiB.
    EXPECT_LT(difference, 512ull * 1024 * 1024);
    // A directory that does not exist gives false rather than a figure for its volume.
    EXPECT_FALSE(GetFreeSpace("C:\\Not there", freeBytes));
}

TEST(DiskSpace, CheckMeasuresInstallationAndTemporaryDirectories) {
    sarnet::test::TempPrefix prefix;
    const struct {
        const char* installationDirectory;
        const char* temp; // nullptr: TEMP unset
        bool passes;
    } cases[] = {
        {"C:\\WINDOWS", nullptr, true},
        {"C:\\WINDOWS", "C:\\WINDOWS\\Temp", true},
        // Not there yet on a first installation: its nearest existing ancestor is measured.
        {"C:\\Program Files\\Sarnet\\Client", "C:\\WINDOWS\\Temp", true},
        {"C:\\WINDOWS", "C:\\Not there\\Temp", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installationDirectory);
        // A null value removes TEMP, which covers the unset case; every case passes, including a
        // TEMP directory that does not exist.
        SetEnvironmentVariableA("TEMP", c.temp);
        EXPECT_EQ(CheckAvailableDiskSpace(c.installationDirectory, kDefaultRequiredDiskSpace,
                                          kDefaultRequiredTempDiskSpace),
                  c.passes);
    }
}
