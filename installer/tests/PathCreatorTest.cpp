/*
 * Checks VoRuvoDoPathCreator's separator search and its level-by-level directory creation, and
 * DeleteTree's emptying and removal of a directory. Each case gets its own TempPrefix, so the
 * Windows paths the code takes land under prefix.driveC() on the host. Results are then checked
 * through std::filesystem, which shows the real effect as well as the return value. The DeleteTree
 * cases also confirm that files beside the tree and the prefix's WINDOWS folder survive, and that
 * links inside the tree are removed without being followed.
 */
#include "installer/DeleteTree.h"
#include "installer/VoRuvoDoPathCreator.h"

#include "tests/support/TempPrefix.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Backslash and slash both count, and the earlier one wins: "ab/c\\d" gives 2, because '/' at
// index 2 comes before '\\' at 3. A value with no separator, including the empty one, gives npos.
TEST(PathCreator, FindSeparatorTakesTheFirstOfEitherKind) {
    VoRuvoDoPathCreator creator;
    const struct {
        const char* value;
        std::size_t position;
    } cases[] = {
        {"a\\b/c", 1},
        {"ab/c\\d", 2},
        {"abc", VoRuvoDoPathCreator::npos},
        {"", VoRuvoDoPathCreator::npos},
        {"\\x", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(creator.FindSeparator(c.value), c.position);
    }
}

TEST(PathCreator, CreatesEveryMissingLevelWithEitherSeparator) {
    const struct {
        const char* path;
        fs::path created;
    } cases[] = {
        {"C:\\Sarnet\\Client\\Bin", "Sarnet/Client/Bin"},
        {"C:/Sarnet/Client/Bin", "Sarnet/Client/Bin"},
        {"C:\\Sarnet/Mixed\\Levels/Deep", "Sarnet/Mixed/Levels/Deep"},
        {"C:\\Trailing\\", "Trailing"},
        {"C:\\WINDOWS\\system32", "WINDOWS/system32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh prefix per case, so no level made by an earlier case exists here; the WINDOWS
        // case checks that a level already in the prefix is accepted.
        sarnet::test::TempPrefix prefix;
        VoRuvoDoPathCreator creator;
        EXPECT_TRUE(creator.CreatePath(c.path));
        EXPECT_TRUE(fs::is_directory(prefix.driveC() / c.created));
        std::string path = c.path;
        // PathExists is asked without trailing backslashes, so "C:\\Trailing\\" is checked as
        // "C:\\Trailing".
        while (path.ends_with('\\')) {
            path.pop_back();
        }
        EXPECT_TRUE(creator.PathExists(path));
    }
}

// A plain file where a directory level is needed makes CreatePath fail, and so do a UNC path and
// an empty path.
TEST(PathCreator, FailsWhenALevelCannotBeMade) {
    sarnet::test::TempPrefix prefix;
    // The drive directory must exist before the file can be written into it.
    fs::create_directories(prefix.driveC());
    std::ofstream(prefix.driveC() / "plainfile") << "x";
    VoRuvoDoPathCreator creator;
    EXPECT_FALSE(creator.CreatePath("C:\\plainfile\\below"));
    EXPECT_FALSE(creator.CreatePath("\\\\server\\share\\dir"));
    EXPECT_FALSE(creator.CreatePath(""));
    // The failed call must not leave the lower level behind, while the file itself still counts as
    // existing.
    EXPECT_FALSE(creator.PathExists("C:\\plainfile\\below"));
    EXPECT_TRUE(creator.PathExists("C:\\plainfile"));
}

TEST(DeleteTree, EmptiesTheTreeAndRemovesTheTopOnlyWhenAsked) {
    // Both modes run on the same tree: false must leave the top directory in place but empty, true
    // must remove it as well.
    for (const bool removeSelf : {false, true}) {
        SCOPED_TRACE(removeSelf);
        sarnet::test::TempPrefix prefix;
        const fs::path top = prefix.driveC() / "Sarnet";
        fs::create_directories(top / "sub" / "deeper");
        fs::create_directories(top / "empty");
        std::ofstream(top / "a.dll") << "a";
        std::ofstream(top / "sub" / "b.ocx") << "b";
        std::ofstream(top / "sub" / "deeper" / "c.txt") << "c";
        // A file beside the tree shows that deletion stays inside the named directory.
        std::ofstream(prefix.driveC() / "beside.txt") << "keep";

        DeleteTree("C:\\Sarnet", removeSelf);

        EXPECT_EQ(fs::exists(top), !removeSelf);
        if (!removeSelf) {
            EXPECT_TRUE(fs::is_empty(top));
        }
        EXPECT_TRUE(fs::exists(prefix.driveC() / "beside.txt"));
        EXPECT_TRUE(fs::exists(prefix.driveC() / "WINDOWS"));
    }
}

// Directory and file links point outside the tree, and their targets must survive the deletion.
TEST(DeleteTree, RemovesLinksWithoutFollowingThem) {
    sarnet::test::TempPrefix prefix;
    const fs::path top = prefix.driveC() / "Sarnet";
    const fs::path outside = prefix.driveC() / "Outside";
    fs::create_directories(top / "sub");
    fs::create_directories(outside / "inner");
    std::ofstream(outside / "data.txt") << "keep";
    std::ofstream(outside / "inner" / "deep.txt") << "keep";
    fs::create_directory_symlink(outside, top / "linked");
    fs::create_directory_symlink(outside / "inner", top / "sub" / "nested");
    fs::create_symlink(outside / "data.txt", top / "file.lnk");

    DeleteTree("C:\\Sarnet", true);

    // symlink_status does not follow links, so this checks that nothing at all is left at the top
    // path.
    EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
    EXPECT_TRUE(fs::exists(outside / "data.txt"));
    EXPECT_TRUE(fs::exists(outside / "inner" / "deep.txt"));
}

TEST(DeleteTree, MissingDirectoryIsNoError) {
    sarnet::test::TempPrefix prefix;
    // A directory that was never created; DeleteTree must return without touching the rest of the
    // drive.
    DeleteTree("C:\\Not there", true);
    EXPECT_TRUE(fs::exists(prefix.driveC() / "WINDOWS"));
}
