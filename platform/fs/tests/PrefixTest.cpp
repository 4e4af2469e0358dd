/*
 * Tests Prefix. root() builds the folder tree under the temporary prefix, toolDirectory() locates
 * the tool programs, and linkTools() places symlinks from Windows program paths in drive_c to
 * programs in a given tool folder. Each linkTools test first runs root() and then reshapes the
 * tool paths it needs.
 */
#include "platform/fs/Prefix.h"

#include "tests/support/TempPrefix.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using sarnet::Prefix;

class PrefixTest : public ::testing::Test {
protected:
    // A stand-in tool folder holding the named programs.
    fs::path toolFolder(const std::string& name, std::initializer_list<const char*> tools) {
        // Each named tool becomes a small shell script, which gives linkTools real targets to link
        // to.
        const auto dir = prefix.path() / name;
        fs::create_directories(dir);
        for (const char* tool : tools) {
            std::ofstream(dir / tool) << "#!/bin/sh\n";
        }
        return dir;
    }

    sarnet::test::TempPrefix prefix;
};

TEST_F(PrefixTest, CreatesTheWorkstationFolders) {
    EXPECT_EQ(Prefix::root(), prefix.path());
    for (const char* dir : {"drive_c/WINDOWS/system32", "drive_c/WINDOWS/Temp",
                            "drive_c/Program Files", "urlcache"}) {
        EXPECT_TRUE(fs::is_directory(prefix.path() / dir)) << dir;
    }
}

TEST_F(PrefixTest, ToolsLieBesideThePlatformLibrary) {
    // Both sides are in canonical form, so links in the build path don't matter.
    EXPECT_EQ(Prefix::toolDirectory(), fs::canonical(sarnet::test::buildBin()));
}

TEST_F(PrefixTest, LinksOnlyTheToolsThatExist) {
    Prefix::root();
    const auto windows = prefix.driveC() / "WINDOWS";
    // The two tool paths are removed so that linkTools decides them from nothing.
    fs::remove(windows / "hh.exe");
    fs::remove(windows / "system32" / "Regsvr32.exe");

    const auto tools = toolFolder("bin", {"hh"});
    Prefix::linkTools(prefix.path(), tools);
    ASSERT_TRUE(fs::is_symlink(windows / "hh.exe"));
    EXPECT_EQ(fs::read_symlink(windows / "hh.exe"), tools / "hh");
    // symlink_status looks at the link itself, so this also rules out a dangling link for a tool
    // missing from the folder.
    EXPECT_FALSE(fs::exists(fs::symlink_status(windows / "system32" / "Regsvr32.exe")));
}

TEST_F(PrefixTest, ReplacesLinksToToolsThatAreGone) {
    Prefix::root();
    const auto windows = prefix.driveC() / "WINDOWS";
    fs::remove(windows / "hh.exe");
    fs::remove(windows / "system32" / "Regsvr32.exe");
    const auto old = toolFolder("old", {"hh", "regsvr32"});
    Prefix::linkTools(prefix.path(), old);
    // Deleting old/hh leaves hh.exe as a dangling link, which the next call must replace.
    fs::remove(old / "hh");

    const auto fresh = toolFolder("new", {"hh", "regsvr32"});
    Prefix::linkTools(prefix.path(), fresh);
    EXPECT_EQ(fs::read_symlink(windows / "hh.exe"), fresh / "hh");
    // A link that still works is left alone.
    EXPECT_EQ(fs::read_symlink(windows / "system32" / "Regsvr32.exe"), old / "regsvr32");
}

TEST_F(PrefixTest, KeepsARealFileWhereAToolWouldGo) {
    Prefix::root();
    const auto hh = prefix.driveC() / "WINDOWS" / "hh.exe";
    fs::remove(hh);
    std::ofstream(hh) << "own";
    Prefix::linkTools(prefix.path(), toolFolder("bin", {"hh"}));
    // A regular file at a tool path is kept and not overwritten by a link.
    EXPECT_FALSE(fs::is_symlink(hh));
}

} // namespace
