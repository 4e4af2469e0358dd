/*
 * Exercises the emulated Windows folder and environment calls through a FileFixture, whose write,
 * read, exists and prefix helpers reach the same drive C tree that the Windows-style paths resolve
 * to. It covers the system folder names, the temp path chosen from TMP and TEMP, shell folder ids,
 * the process's current directory, ANSI environment variables and disk space. Several of these
 * calls share one length rule. On success they return the characters copied, without the
 * terminator. When the buffer is too small they return the size needed, terminator included, and
 * write nothing.
 */
#include "platform/fs/Folders.h"

#include "platform/fs/Environment.h"
#include "platform/fs/tests/FileFixture.h"
#include "platform/kernel/LastError.h"

#include <cstdlib>
#include <sys/statvfs.h>

namespace {

class FoldersTest : public sarnet::test::FileFixture {
protected:
    // The base setup runs first. TMP and TEMP are then removed so that no test inherits the values
    // of the shell that launched it.
    void SetUp() override {
        FileFixture::SetUp();
        ::unsetenv("TMP");
        ::unsetenv("TEMP");
    }
};

TEST_F(FoldersTest, NamesTheWindowsFolders) {
    const struct {
        const char* what;
        UINT (*call)(LPSTR, UINT);
        std::string expected;
    } cases[] = {
        {"system", GetSystemDirectoryA, "C:\\WINDOWS\\system32"},
        {"windows", GetWindowsDirectoryA, "C:\\WINDOWS"},
        {"system windows", GetSystemWindowsDirectoryA, "C:\\WINDOWS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[MAX_PATH] = {};
        EXPECT_EQ(c.call(buffer, MAX_PATH), c.expected.size());
        EXPECT_EQ(buffer, c.expected);
        // Too small a buffer: the size needed, terminator included, and nothing written.
        char small[4] = "xyz";
        // For C:\WINDOWS, a four-byte buffer gets 11 back, and "xyz" left intact shows that
        // nothing was copied.
        EXPECT_EQ(c.call(small, sizeof small), c.expected.size() + 1);
        EXPECT_STREQ(small, "xyz");
        EXPECT_EQ(c.call(nullptr, 0), c.expected.size() + 1);
        // Length plus one is the smallest buffer that fits, so the return drops back to the plain
        // length, which checks the boundary between the two conventions.
        const auto exact = static_cast<UINT>(c.expected.size() + 1);
        EXPECT_EQ(c.call(buffer, exact), c.expected.size());
    }
}

TEST_F(FoldersTest, TempPathFollowsTmpAndTempWhenTheyHoldWindowsPaths) {
    // TMP is tried before TEMP. A value is taken only when it is a drive path, so "/tmp" is passed
    // over. With neither usable, the result is C:\WINDOWS\Temp\. The chosen value gains a trailing
    // backslash and keeps its drive letter's case, as in c:\other\.
    const struct {
        const char* tmp;
        const char* temp;
        const char* expected;
    } cases[] = {
        {nullptr, nullptr, "C:\\WINDOWS\\Temp\\"},
        {nullptr, "/tmp", "C:\\WINDOWS\\Temp\\"},
        {nullptr, "C:\\MyTemp", "C:\\MyTemp\\"},
        {"Z:\\var\\tmp\\", "C:\\MyTemp", "Z:\\var\\tmp\\"},
        {"/tmp", "c:\\other", "c:\\other\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.tmp ? c.tmp : "-") << " " << (c.temp ? c.temp : "-"));
        // A null value deletes the variable, so nullptr in a case means unset.
        SetEnvironmentVariableA("TMP", c.tmp);
        SetEnvironmentVariableA("TEMP", c.temp);
        char buffer[MAX_PATH] = {};
        const DWORD length = GetTempPathA(MAX_PATH, buffer);
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(length, std::string(c.expected).size());
    }
}

TEST_F(FoldersTest, KnownFolders) {
    const struct {
        int folder;
        HRESULT result;
        const char* expected;
    } cases[] = {
        {CSIDL_PROGRAM_FILES, S_OK, "C:\\Program Files"},
        {CSIDL_PROGRAM_FILES | CSIDL_FLAG_CREATE, S_OK, "C:\\Program Files"},
        {CSIDL_WINDOWS, S_OK, "C:\\WINDOWS"},
        {CSIDL_SYSTEM, S_OK, "C:\\WINDOWS\\system32"},
        {CSIDL_PROGRAM_FILES_COMMON, S_OK, "C:\\Program Files\\Common Files"},
        {0x7F, E_INVALIDARG, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // The "junk" preload shows that each call writes the buffer: a success writes the folder,
        // and the refused last id writes an empty string. ORing CSIDL_FLAG_CREATE into an id
        // leaves the path unchanged.
        char path[MAX_PATH] = "junk";
        EXPECT_EQ(SHGetFolderPathA(nullptr, c.folder, nullptr, SHGFP_TYPE_CURRENT, path), c.result);
        EXPECT_STREQ(path, c.expected);
    }
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_WINDOWS, nullptr, 0, nullptr), E_INVALIDARG);
    char path[MAX_PATH];
    // With CSIDL_FLAG_CREATE the folder must be on disk afterwards. ASSERT is used because testing
    // exists on an unfilled buffer would mean nothing.
    ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path),
              S_OK);
    EXPECT_TRUE(exists(path));
}

TEST_F(FoldersTest, CurrentFolder) {
    // SetCurrentDirectoryA changes the process's real current directory, so the old one is saved
    // here and restored at the end.
    const auto previous = std::filesystem::current_path();
    write("C:\\file.txt", "");
    ASSERT_TRUE(SetCurrentDirectoryA("c:\\windows\\SYSTEM32"));
    char buffer[MAX_PATH] = {};
    // 19 is the length of C:\WINDOWS\system32, which the mixed-case input resolved to. A five-byte
    // buffer then gets 20, the length plus the terminator.
    EXPECT_EQ(GetCurrentDirectoryA(MAX_PATH, buffer), 19u);
    EXPECT_STREQ(buffer, "C:\\WINDOWS\\system32");
    EXPECT_EQ(GetCurrentDirectoryA(5, buffer), 20u);
    ASSERT_TRUE(SetCurrentDirectoryA(".."));
    GetCurrentDirectoryA(MAX_PATH, buffer);
    EXPECT_STREQ(buffer, "C:\\WINDOWS");

    // A missing folder fails with ERROR_FILE_NOT_FOUND, and an existing file fails with
    // ERROR_DIRECTORY.
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\absent"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\file.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
    std::filesystem::current_path(previous);
}

TEST_F(FoldersTest, EnvironmentNamesIgnoreCaseAndValuesAreAnsi) {
    // Values are ANSI bytes at this API but UTF-8 in the process environment. The byte 0xE9 is
    // stored as 0xC3 0xA9, and GetEnvironmentVariableA turns that pair back into one byte.
    ASSERT_TRUE(SetEnvironmentVariableA("Sarnet_Test", "caf\xe9"));
    EXPECT_STREQ(std::getenv("Sarnet_Test"), "caf\xc3\xa9");
    char buffer[16] = {};
    // Lookups ignore case. Here 4 is the number of bytes copied, while a null buffer or a 4-byte
    // buffer gets 5, the size with the terminator.
    EXPECT_EQ(GetEnvironmentVariableA("SARNET_TEST", buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "caf\xe9");
    EXPECT_EQ(GetEnvironmentVariableA("sarnet_test", nullptr, 0), 5u);
    EXPECT_EQ(GetEnvironmentVariableA("sarnet_test", buffer, 4), 5u);

    // Setting another spelling replaces the variable rather than adding a second one.
    ASSERT_TRUE(SetEnvironmentVariableA("SARNET_TEST", "second"));
    // The old spelling is gone from the real environment, so only one entry remains, under the new
    // spelling.
    EXPECT_EQ(std::getenv("Sarnet_Test"), nullptr);
    GetEnvironmentVariableA("sarnet_TEST", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "second");

    ASSERT_TRUE(SetEnvironmentVariableA("sarnet_test", nullptr));
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableA("SARNET_TEST", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));

    // A name holding '=' is refused with ERROR_INVALID_PARAMETER, and empty and null names are
    // refused too.
    EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetEnvironmentVariableA("", "x"));
    EXPECT_FALSE(SetEnvironmentVariableA(nullptr, "x"));
}

TEST_F(FoldersTest, DiskSpaceOfAFolder) {
    ULARGE_INTEGER free{}, total{}, totalFree{};
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &free, &total, &totalFree));
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(prefix.driveC().c_str(), &vfs), 0);
    EXPECT_EQ(total.QuadPart, static_cast<ULONGLONG>(vfs.f_frsize) * vfs.f_blocks);
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(free.QuadPart, totalFree.QuadPart);
    EXPECT_LE(totalFree.QuadPart, total.QuadPart);

    EXPECT_TRUE(GetDiskFreeSpaceExA("C:\\WINDOWS\\Temp\\", &free, nullptr, nullptr));
    EXPECT_TRUE(GetDiskFreeSpaceExA(nullptr, &free, nullptr, nullptr));
    write("C:\\file.txt", "");
    // A missing folder and a UNC share give ERROR_PATH_NOT_FOUND. A file given where a folder is
    // expected gives ERROR_DIRECTORY.
    const struct {
        const char* path;
        DWORD error;
    } failures[] = {
        {"C:\\absent\\", ERROR_PATH_NOT_FOUND},
        {"C:\\file.txt", ERROR_DIRECTORY},
        {"\\\\server\\share\\", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.path);
        EXPECT_FALSE(GetDiskFreeSpaceExA(f.path, &free, &total, &totalFree));
        EXPECT_EQ(GetLastError(), f.error);
    }
}

} // namespace
