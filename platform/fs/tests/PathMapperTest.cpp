/*
 * Checks PathMapper against a temporary prefix. toUnix maps C: paths under the prefix's drive_c
 * and Z: paths onto the host root, resolves relative forms from the process's current directory,
 * and matches existing names without regard to case. toWindows maps host paths back. SetUp makes a
 * mixed-case tree, two folders that differ only in case, and a UTF-8 folder name, so the cases can
 * show which on-disk spelling is chosen.
 */
#include "platform/fs/PathMapper.h"

#include "platform/fs/Prefix.h"
#include "tests/support/TempPrefix.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using sarnet::PathMapper;

// Makes the current directory `dir` for the life of the object.
class CurrentDirectory {
public:
    // The old directory is read before the change and restored by the destructor, so it comes back
    // even when an ASSERT ends a test early.
    explicit CurrentDirectory(const fs::path& dir) : m_previous(fs::current_path()) {
        fs::current_path(dir);
    }
    ~CurrentDirectory() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

class PathMapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        sarnet::Prefix::root(); // creates the workstation folders
        fs::create_directories(prefix.driveC() / "Data" / "MixedCase");
        std::ofstream(prefix.driveC() / "Data" / "MixedCase" / "File.TXT") << "x";
        // Twin/aa and Twin/AA can only coexist on a case-sensitive host. The cases show that an
        // exact-case match wins and that Aa picks AA.
        fs::create_directories(prefix.driveC() / "Twin" / "aa");
        fs::create_directories(prefix.driveC() / "Twin" / "AA");
        fs::create_directories(prefix.driveC() / "Caf\xc3\xa9"); // UTF-8 on disk
    }

    // "<C>" in an expectation stands for the prefix's drive_c.
    fs::path expand(const std::string& expected) const {
        // This is a starts-with test for the marker. substr(3) drops it, so "<C>/WINDOWS" becomes
        // drive_c followed by "/WINDOWS", and "<C>" alone is drive_c.
        if (expected.rfind("<C>", 0) == 0) {
            return fs::path(prefix.driveC().string() + expected.substr(3));
        }
        return fs::path(expected);
    }

    sarnet::test::TempPrefix prefix;
};

struct ToUnixCase {
    const char* windows;
    const char* expected; // nullptr: not mappable
};

TEST_F(PathMapperTest, MapsAbsoluteWindowsPaths) {
    const ToUnixCase cases[] = {
        {"C:\\WINDOWS\\system32", "<C>/WINDOWS/system32"},
        {"c:/windows/SYSTEM32", "<C>/WINDOWS/system32"},
        {"C:\\\\WINDOWS//system32\\", "<C>/WINDOWS/system32"},
        {"C:\\windows/Temp\\new.txt", "<C>/WINDOWS/Temp/new.txt"},
        {"C:\\data\\mixedcase\\file.txt", "<C>/Data/MixedCase/File.TXT"},
        {"C:\\DATA\\NewDir\\mixedcase", "<C>/Data/NewDir/mixedcase"},
        {"C:\\Twin\\aa", "<C>/Twin/aa"},
        {"C:\\CAF\xc9\\r\xe9sum\xe9.txt", "<C>/Caf\xc3\xa9/r\xc3\xa9sum\xc3\xa9.txt"},
        {"C:\\Twin\\AA", "<C>/Twin/AA"},
        {"C:\\Twin\\Aa", "<C>/Twin/AA"},
        {"C:\\WINDOWS\\.\\Temp\\..\\system32", "<C>/WINDOWS/system32"},
        {"C:\\..\\..\\WINDOWS", "<C>/WINDOWS"},
        {"C:\\WINDOWS\\..\\..\\..\\registry.db", "<C>/registry.db"},
        {"C:\\", "<C>"},
        {"c:/", "<C>"},
        {"\\\\?\\C:\\Program Files", "<C>/Program Files"},
        {"Z:\\", "/"},
        {"z:/tmp", "/tmp"},
        {"Z:\\ETC", "/etc"},
        {"Z:\\..\\..\\etc", "/etc"},
        {"D:\\WINDOWS", nullptr},
        {"q:\\", nullptr},
        {"", nullptr},
        {"\\\\server\\share\\file", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        const auto mapped = PathMapper::toUnix(c.windows);
        if (c.expected == nullptr) {
            EXPECT_FALSE(mapped.has_value());
        } else {
            ASSERT_TRUE(mapped.has_value());
            EXPECT_EQ(*mapped, expand(c.expected));
        }
    }
}

TEST_F(PathMapperTest, MapsRelativePathsFromTheCurrentDirectory) {
    // From drive_c/WINDOWS, a leading backslash starts at the drive root and C:Temp is relative to
    // the current folder. Z:tmp, on a drive the current directory is not on, starts at Z's root.
    CurrentDirectory cwd(prefix.driveC() / "WINDOWS");
    const ToUnixCase cases[] = {
        {"system32", "<C>/WINDOWS/system32"},
        {"SYSTEM32\\new.dll", "<C>/WINDOWS/system32/new.dll"},
        {".", "<C>/WINDOWS"},
        {"..\\program files", "<C>/Program Files"},
        {"..\\..\\..\\..", "<C>"},
        {"\\Data", "<C>/Data"},
        {"/data/MIXEDCASE", "<C>/Data/MixedCase"},
        {"C:Temp", "<C>/WINDOWS/Temp"},
        {"C:", "<C>/WINDOWS"},
        {"Z:tmp", "/tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        const auto mapped = PathMapper::toUnix(c.windows);
        ASSERT_TRUE(mapped.has_value());
        EXPECT_EQ(*mapped, expand(c.expected));
    }
}

TEST_F(PathMapperTest, RelativePathsOutsideThePrefixAreOnDriveZ) {
    // From /tmp, outside the prefix, relative and rooted paths land on the host. C:WINDOWS starts
    // from C's root.
    CurrentDirectory cwd("/tmp");
    EXPECT_EQ(PathMapper::toUnix("a\\b"), fs::path("/tmp/a/b"));
    EXPECT_EQ(PathMapper::toUnix("\\etc"), fs::path("/etc"));
    EXPECT_EQ(PathMapper::toUnix("C:WINDOWS"), prefix.driveC() / "WINDOWS");
}

TEST_F(PathMapperTest, MapsLinuxPathsToWindowsPaths) {
    // The alias case shows that toWindows follows links before choosing the drive.
    fs::create_directory_symlink(prefix.driveC(), prefix.path() / "alias");
    // A trailing empty element and ".." are resolved, and missing paths still map. UTF-8 becomes
    // single bytes, with '?' for a sequence that has no byte of its own. Anything outside drive_c,
    // including the prefix root, goes to Z:.
    const struct {
        fs::path unix;
        std::string expected;
    } cases[] = {
        {prefix.driveC() / "WINDOWS" / "system32", "C:\\WINDOWS\\system32"},
        {prefix.driveC() / "WINDOWS" / "system32" / "", "C:\\WINDOWS\\system32"},
        {prefix.driveC(), "C:\\"},
        {prefix.driveC() / "WINDOWS" / ".." / "Program Files", "C:\\Program Files"},
        {prefix.driveC() / "not" / "there.txt", "C:\\not\\there.txt"},
        {prefix.path() / "alias" / "WINDOWS", "C:\\WINDOWS"},
        {prefix.driveC() / "Caf\xc3\xa9" / "\xe2\x82\xac\xe4\xb8\xad", "C:\\Caf\xe9\\\x80?"},
        {"/", "Z:\\"},
        {"/tmp", "Z:\\tmp"},
        {"/usr/lib/x.so", "Z:\\usr\\lib\\x.so"},
        {prefix.path() / "registry.db", "Z:" + prefix.path().string() + "/registry.db"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unix);
        std::string expected = c.expected;
        // Expectations are written with '/' so that the case built from prefix.path() reads
        // naturally. Every '/' becomes a backslash before the comparison.
        for (auto& ch : expected) {
            ch = ch == '/' ? '\\' : ch;
        }
        EXPECT_EQ(PathMapper::toWindows(c.unix), expected);
    }
}

TEST_F(PathMapperTest, WindowsPathsRoundTrip) {
    // Paths already in on-disk spelling come back unchanged, and a missing tail keeps its case.
    // The last check shows that another spelling returns in the disk's spelling.
    for (const char* path : {"C:\\WINDOWS\\system32", "C:\\Data\\MixedCase\\File.TXT", "Z:\\tmp",
                             "C:\\Program Files\\New Folder\\x.txt"}) {
        SCOPED_TRACE(path);
        const auto unix = PathMapper::toUnix(path);
        ASSERT_TRUE(unix.has_value());
        EXPECT_EQ(PathMapper::toWindows(*unix), path);
    }
    EXPECT_EQ(PathMapper::toWindows(*PathMapper::toUnix("c:\\windows\\SYSTEM32")),
              "C:\\WINDOWS\\system32");
}

} // namespace
