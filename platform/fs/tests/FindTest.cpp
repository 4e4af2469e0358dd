/*
 * Tests the find calls on a C:\Data tree that the fixture builds before each test: one subfolder
 * and five files differing in case and extension, one with a byte above 0x7F in its name. names
 * walks FindFirstFileA and FindNextFileA to gather every reported name in order, checks that the
 * walk ends with ERROR_NO_MORE_FILES and closes the handle. The tests cover matching and order,
 * drive roots, relative patterns, sizes and attributes, links, error codes and which handles
 * FindClose and FindNextFileA accept.
 */
#include "platform/fs/Find.h"

#include "platform/fs/tests/FileFixture.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"

#include <vector>

namespace {

class FindTest : public sarnet::test::FileFixture {
protected:
    void SetUp() override {
        // The base SetUp runs first so the prefix exists before anything is written into it.
        FileFixture::SetUp();
        makeFolder("C:\\Data\\Sub");
        // alpha.txt gets five bytes so its size can be checked; the other files are empty.
        write("C:\\Data\\alpha.txt", "12345");
        write("C:\\Data\\Beta.TXT", "");
        write("C:\\Data\\gamma.log", "");
        write("C:\\Data\\noext", "");
        write("C:\\Data\\caf\xe9.txt", "");
    }

    // Every name FindFirstFileA/FindNextFileA report for the pattern, in order.
    static std::vector<std::string> names(const char* pattern) {
        std::vector<std::string> found;
        WIN32_FIND_DATAA data{};
        HANDLE h = FindFirstFileA(pattern, &data);
        // A failed FindFirstFileA yields an empty list; FailsAsThePlatformDoes checks the errors.
        if (h == INVALID_HANDLE_VALUE) {
            return found;
        }
        do {
            found.emplace_back(data.cFileName);
        } while (FindNextFileA(h, &data));
        // After the last name FindNextFileA has to fail with ERROR_NO_MORE_FILES.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return found;
    }
};

using Names = std::vector<std::string>;

TEST_F(FindTest, ListsWhatMatchesThePattern) {
    const struct {
        const char* pattern;
        Names expected;
    } cases[] = {
        {"C:\\Data\\*",
         {".", "..", "alpha.txt", "Beta.TXT", "caf\xe9.txt", "gamma.log", "noext", "Sub"}},
        {"c:/data/*.*",
         {".", "..", "alpha.txt", "Beta.TXT", "caf\xe9.txt", "gamma.log", "noext", "Sub"}},
        {"C:\\Data\\*.txt", {"alpha.txt", "Beta.TXT", "caf\xe9.txt"}},
        {"C:\\Data\\?????.*", {"alpha.txt", "gamma.log", "noext"}},
        {"C:\\Data\\CAF\xc9.*", {"caf\xe9.txt"}},
        {"C:\\DATA\\sub", {"Sub"}},
        {"C:\\Data\\beta.txt", {"Beta.TXT"}},
        {"C:\\Data\\*.none", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(names(c.pattern), c.expected);
    }
}

TEST_F(FindTest, DriveRootsHaveNoDotEntries) {
    // A drive root lists no "." or "..", only its three top folders.
    const auto root = names("C:\\*");
    EXPECT_EQ(root, (Names{"Data", "Program Files", "WINDOWS"}));
}

TEST_F(FindTest, RelativePatternsSearchTheCurrentFolder) {
    const auto previous = std::filesystem::current_path();
    // Changes the process's working folder; EXPECT rather than ASSERT lets the restore below run
    // even when the names differ.
    std::filesystem::current_path(unix("C:\\Data"));
    EXPECT_EQ(names("*.log"), Names{"gamma.log"});
    std::filesystem::current_path(previous);
}

TEST_F(FindTest, ReportsSizesAndAttributes) {
    WIN32_FIND_DATAA data{};
    HANDLE h = FindFirstFileA("C:\\Data\\alpha.txt", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // alpha.txt holds five bytes, so all of the size sits in the low word.
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    // A nonzero high part shows that a real write time was filled in.
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    FindClose(h);

    h = FindFirstFileA("C:\\Data\\Sub", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Only the directory bit is checked here.
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY,
              static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    FindClose(h);
}

TEST_F(FindTest, ReportsLinksAsReparsePoints) {
    // Three links: to a folder, to a file and to a target that does not exist.
    std::filesystem::create_directory_symlink(unix("C:\\Data\\Sub"), unix("C:\\Data\\dirlink"));
    std::filesystem::create_symlink(unix("C:\\Data\\alpha.txt"), unix("C:\\Data\\filelink"));
    std::filesystem::create_symlink(unix("C:\\Data\\absent"), unix("C:\\Data\\dangling"));
    const struct {
        const char* pattern;
        DWORD attributes;
    } cases[] = {
        {"C:\\Data\\dirlink", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
        {"C:\\Data\\filelink", FILE_ATTRIBUTE_REPARSE_POINT},
        {"C:\\Data\\dangling", FILE_ATTRIBUTE_REPARSE_POINT},
        {"C:\\Data\\Sub", FILE_ATTRIBUTE_DIRECTORY},
        {"C:\\Data\\dirlink\\..", FILE_ATTRIBUTE_DIRECTORY},
    };
    // The rows expect a link to report as a reparse point, with the directory bit only for a
    // folder target, while "dirlink\.." reports as a plain directory.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        WIN32_FIND_DATAA data{};
        HANDLE h = FindFirstFileA(c.pattern, &data);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(data.dwFileAttributes, c.attributes);
        FindClose(h);
    }
}

TEST_F(FindTest, FailsAsThePlatformDoes) {
    const struct {
        const char* pattern;
        DWORD error;
    } cases[] = {
        {"C:\\Data\\*.none", ERROR_FILE_NOT_FOUND},
        {"C:\\Data\\missing.txt", ERROR_FILE_NOT_FOUND},
        {"C:\\Data\\", ERROR_FILE_NOT_FOUND},
        {"C:\\Missing\\*", ERROR_PATH_NOT_FOUND},
        {"C:\\Data\\alpha.txt\\*", ERROR_PATH_NOT_FOUND},
        {"Q:\\*", ERROR_PATH_NOT_FOUND},
        {"", ERROR_PATH_NOT_FOUND},
        {"C:\\Da*a\\alpha.txt", ERROR_INVALID_NAME},
        {"C:\\Data\\a|b", ERROR_INVALID_NAME},
    };
    // The rows expect no match and a trailing separator to give ERROR_FILE_NOT_FOUND, a missing
    // folder, a file used as a folder, an unknown drive or an empty pattern to give
    // ERROR_PATH_NOT_FOUND, and a wildcard in the folder part or a forbidden character to give
    // ERROR_INVALID_NAME.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        WIN32_FIND_DATAA data{};
        SetLastError(0);
        EXPECT_EQ(FindFirstFileA(c.pattern, &data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(FindTest, FindCloseTakesOnlyFindHandles) {
    WIN32_FIND_DATAA data{};
    // INVALID_HANDLE_VALUE is refused by both calls with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE h = FindFirstFileA("C:\\Data\\*", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(h));
    // Once closed, the handle is refused both by a second FindClose and by FindNextFileA.
    EXPECT_FALSE(FindClose(h));
    EXPECT_FALSE(FindNextFileA(h, &data));
}

} // namespace
