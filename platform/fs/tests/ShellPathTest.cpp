/*
 * Tests the ANSI shell helpers PathRemoveFileSpecA, PathAppendA and PathFileExistsA. The first two
 * edit a caller's MAX_PATH buffer in place, and the third only reads the path.
 */
#include "platform/fs/ShellPath.h"

#include "platform/fs/tests/FileFixture.h"

#include <cstring>

namespace {

TEST(ShellPath, RemovesTheLastName) {
    const struct {
        const char* path;
        const char* expected;
        // The result is TRUE whenever the buffer shrank. A trailing backslash counts as the last
        // name, and the root's backslash is kept. A bare root or an empty string stays as it is
        // and gives FALSE.
        BOOL changed;
    } cases[] = {
        {"C:\\dir\\file.txt", "C:\\dir", TRUE},
        {"C:\\dir\\", "C:\\dir", TRUE},
        {"C:\\file.txt", "C:\\", TRUE},
        {"C:\\", "C:\\", FALSE},
        {"C:file.txt", "C:", TRUE},
        {"\\file.txt", "\\", TRUE},
        {"file.txt", "", TRUE},
        {"", "", FALSE},
        {"C:\\Program Files\\Sarnet\\Morvane.dll", "C:\\Program Files\\Sarnet", TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char buffer[MAX_PATH];
        std::strcpy(buffer, c.path);
        EXPECT_EQ(PathRemoveFileSpecA(buffer), c.changed);
        EXPECT_STREQ(buffer, c.expected);
    }
    EXPECT_FALSE(PathRemoveFileSpecA(nullptr));
}

TEST(ShellPath, AppendsWithOneBackslash) {
    // Exactly one backslash joins the parts, whatever separators they carry. An empty part on
    // either side leaves the other part alone.
    const struct {
        const char* path;
        const char* more;
        const char* expected;
    } cases[] = {
        {"C:\\dir", "file.txt", "C:\\dir\\file.txt"},
        {"C:\\dir\\", "file.txt", "C:\\dir\\file.txt"},
        {"C:\\dir", "\\sub\\file.txt", "C:\\dir\\sub\\file.txt"},
        {"C:\\dir", "", "C:\\dir"},
        {"", "file.txt", "file.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " + " + c.more);
        char buffer[MAX_PATH];
        std::strcpy(buffer, c.path);
        EXPECT_TRUE(PathAppendA(buffer, c.more));
        EXPECT_STREQ(buffer, c.expected);
    }
    char buffer[MAX_PATH] = "C:\\dir";
    // MAX_PATH characters cannot fit after C:\dir, so the call fails and leaves the buffer
    // unchanged.
    const std::string tooLong(MAX_PATH, 'x');
    EXPECT_FALSE(PathAppendA(buffer, tooLong.c_str()));
    EXPECT_STREQ(buffer, "C:\\dir");
    EXPECT_FALSE(PathAppendA(buffer, nullptr));
}

class PathFileExists : public sarnet::test::FileFixture {};

TEST_F(PathFileExists, TellsFilesAndFoldersThatAreThere) {
    write("C:\\here.txt", "");
    // Names match without regard to case, and folders count as existing. An unmapped drive letter
    // gives FALSE.
    EXPECT_TRUE(PathFileExistsA("C:\\HERE.txt"));
    EXPECT_TRUE(PathFileExistsA("C:\\WINDOWS\\system32"));
    EXPECT_FALSE(PathFileExistsA("C:\\there.txt"));
    EXPECT_FALSE(PathFileExistsA("Q:\\here.txt"));
    EXPECT_FALSE(PathFileExistsA(nullptr));
}

} // namespace
