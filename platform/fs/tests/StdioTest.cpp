/*
 * Tests the _fsopen stdio layer over Windows-style paths. Text mode writes each line feed as CR LF
 * and reads CR LF back as a line feed, while binary mode keeps bytes as they are. Share flags hold
 * against both _fsopen and CreateFileA, and bad arguments fail with errno set. _access is checked
 * for its mode values and for the read-only attribute.
 */
#include "platform/fs/Stdio.h"

#include "platform/fs/Files.h"
#include "platform/fs/tests/FileFixture.h"
#include "platform/kernel/LastError.h"

#include <cerrno>

namespace {

class StdioTest : public sarnet::test::FileFixture {
protected:
    // All a stream yields until its end.
    static std::string drain(FILE* f) {
        std::string out;
        char buffer[1000];
        size_t n = 0;
        // Reads in 1000-byte chunks until fread returns 0, which covers both the end of the file
        // and an error.
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            out.append(buffer, n);
        }
        return out;
    }
};

TEST_F(StdioTest, TextModeWritesCarriageReturnLineFeed) {
    // The doubled backslash is accepted, and a mode without t or b opens in text mode.
    FILE* f = _fsopen("C:\\WINDOWS\\Temp\\\\log.txt", "a", _SH_DENYNO);
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%04d %s\n", 2024, "first");
    std::fputs("two\nlines\n", f);
    // 12 bytes for the first line and 5 and 7 for the next two make 24, so the position counts
    // each added carriage return.
    EXPECT_EQ(std::ftell(f), 24); // bytes in the file, line ends included
    std::fclose(f);
    // Opening again in append mode keeps the existing content and adds after it.
    f = _fsopen("C:\\WINDOWS\\Temp\\log.txt", "at", _SH_DENYWR);
    ASSERT_NE(f, nullptr);
    std::fputs("appended\n", f);
    std::fclose(f);
    EXPECT_EQ(read("C:\\WINDOWS\\Temp\\log.txt"), "2024 first\r\ntwo\r\nlines\r\nappended\r\n");
}

TEST_F(StdioTest, BinaryModeKeepsBytes) {
    FILE* f = _fsopen("C:\\data.bin", "wb", _SH_DENYRW);
    ASSERT_NE(f, nullptr);
    std::fputs("a\nb\r\n", f);
    std::fclose(f);
    EXPECT_EQ(read("C:\\data.bin"), "a\nb\r\n");
    f = _fsopen("C:\\data.bin", "rb", _SH_DENYNO);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(drain(f), "a\nb\r\n");
    std::fclose(f);
}

TEST_F(StdioTest, TextModeReadsLineFeeds) {
    // A lone CR is kept, and a 0x1A byte ends the text. The long cases place the CR LF pair across
    // the 4096-byte mark and just after it, and each pair must still become one line feed.
    const struct {
        std::string stored;
        std::string read;
    } cases[] = {
        {"x\r\ny\r\n", "x\ny\n"},
        {"lone\rcr\r", "lone\rcr\r"},
        {"stop\x1a after", "stop"},
        {std::string(4095, 'a') + "\r\nb", std::string(4095, 'a') + "\nb"},
        {std::string(4096, 'a') + "\r\nb", std::string(4096, 'a') + "\nb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.substr(0, 12));
        write("C:\\text.txt", c.stored);
        FILE* f = _fsopen("C:\\text.txt", "r", _SH_DENYNO);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(drain(f), c.read);
        std::fclose(f);
    }
}

TEST_F(StdioTest, UpdateModeReadsAndWrites) {
    write("C:\\update.txt", "one\r\n");
    FILE* f = _fsopen("C:\\update.txt", "r+", _SH_DENYNO);
    ASSERT_NE(f, nullptr);
    char line[16] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "one\n");
    // The C standard needs a seek between reading and writing on an update stream. Seeking to the
    // end also puts the write after "one".
    std::fseek(f, 0, SEEK_END);
    std::fputs("two\n", f);
    std::fclose(f);
    EXPECT_EQ(read("C:\\update.txt"), "one\r\ntwo\r\n");
}

TEST_F(StdioTest, ShareFlagsHoldAgainstOtherOpenings) {
    FILE* f = _fsopen("C:\\shared.txt", "w", _SH_DENYWR);
    ASSERT_NE(f, nullptr);
    // While the file is open under _SH_DENYWR, a write opening fails both through CreateFileA,
    // with ERROR_SHARING_VIOLATION, and through _fsopen, with EACCES. A reader is still let in.
    HANDLE writer = CreateFileA("C:\\shared.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    FILE* reader = _fsopen("C:\\shared.txt", "r", _SH_DENYNO);
    EXPECT_NE(reader, nullptr);
    errno = 0;
    EXPECT_EQ(_fsopen("C:\\shared.txt", "a", _SH_DENYNO), nullptr);
    EXPECT_EQ(errno, EACCES);
    std::fclose(reader);
    std::fclose(f);
    // Once both streams are closed, even an exclusive opening succeeds.
    FILE* again = _fsopen("C:\\shared.txt", "a", _SH_DENYRW);
    EXPECT_NE(again, nullptr);
    std::fclose(again);
}

TEST_F(StdioTest, RefusesBadArguments) {
    // A missing file or folder gives ENOENT, and a folder opened as a file gives EACCES. A bad
    // mode, a bad share value or a null argument gives EINVAL. The final check shows that no
    // failed "w" left x.txt behind.
    const struct {
        const char* path;
        const char* mode;
        int share;
        int error;
    } cases[] = {
        {"C:\\absent.txt", "r", _SH_DENYNO, ENOENT},
        {"C:\\absent\\x.txt", "w", _SH_DENYNO, ENOENT},
        {"C:\\WINDOWS", "r", _SH_DENYNO, EACCES},
        {"C:\\x.txt", "x", _SH_DENYNO, EINVAL},
        {"C:\\x.txt", "rq", _SH_DENYNO, EINVAL},
        {"C:\\x.txt", "wtb", _SH_DENYNO, EINVAL},
        {"C:\\x.txt", "", _SH_DENYNO, EINVAL},
        {"C:\\x.txt", nullptr, _SH_DENYNO, EINVAL},
        {"C:\\x.txt", "w", 0x50, EINVAL},
        {nullptr, "w", _SH_DENYNO, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.path ? c.path : "-") << " " << (c.mode ? c.mode : "-"));
        // errno is cleared so that each check sees only what this call set.
        errno = 0;
        EXPECT_EQ(_fsopen(c.path, c.mode, c.share), nullptr);
        EXPECT_EQ(errno, c.error);
    }
    EXPECT_FALSE(exists("C:\\x.txt"));
}

TEST_F(StdioTest, AccessTests) {
    write("C:\\plain.txt", "");
    write("C:\\locked.txt", "");
    SetFileAttributesA("C:\\locked.txt", FILE_ATTRIBUTE_READONLY);
    // Mode 0 tests existence, 2 tests write, 4 tests read and 6 tests both. Modes 1 and 8 are
    // refused with EINVAL. The read-only file passes only the read and existence checks.
    const struct {
        const char* path;
        int mode;
        int result;
        int error;
    } cases[] = {
        {"C:\\plain.txt", 0, 0, 0},        {"C:\\plain.txt", 2, 0, 0},
        {"C:\\plain.txt", 4, 0, 0},        {"C:\\PLAIN.TXT", 6, 0, 0},
        {"C:\\locked.txt", 4, 0, 0},       {"C:\\locked.txt", 2, -1, EACCES},
        {"C:\\locked.txt", 6, -1, EACCES}, {"C:\\WINDOWS", 0, 0, 0},
        {"C:\\absent.txt", 0, -1, ENOENT}, {"Q:\\x", 0, -1, ENOENT},
        {"C:\\plain.txt", 1, -1, EINVAL},  {"C:\\plain.txt", 8, -1, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " " << c.mode);
        errno = 0;
        EXPECT_EQ(_access(c.path, c.mode), c.result);
        if (c.result != 0) {
            EXPECT_EQ(errno, c.error);
        }
    }
}

} // namespace
