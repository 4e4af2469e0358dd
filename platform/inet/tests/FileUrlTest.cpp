/*
 * Checks that file: URLs opened through InternetOpenUrlA read files the test writes under drive C
 * of a temporary prefix, accepting several spellings of one path. SetUp writes a 705-byte file
 * (700 'a', CR LF, "end") and opens a session that TearDown closes. The tests then read the file
 * in chunks, seek in it, and open paths that do not exist.
 */
#include "platform/fs/PathMapper.h"
#include "platform/inet/WinInet.h"
#include "platform/kernel/LastError.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class FileUrlTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_prefix.driveC() / "Web Client");
        // Binary mode keeps the CR LF as written, so the body read back must match m_content byte
        // for byte.
        std::ofstream(m_prefix.driveC() / "Web Client" / "install.txt", std::ios::binary)
            << m_content;
        m_session = InternetOpenA("t", 0, nullptr, nullptr, 0);
    }
    void TearDown() override { InternetCloseHandle(m_session); }

    sarnet::test::TempPrefix m_prefix;
    std::string m_content = std::string(700, 'a') + "\r\nend";
    HINTERNET m_session = nullptr;
};

TEST_F(FileUrlTest, FileUrlsReadLocalFilesThroughThePrefix) {
    // The same file spelled with an escaped space, with backslashes, in other letter case, with an
    // upper-case scheme and host localhost, and with a "C|" drive; each spelling must open.
    for (const char* url :
         {"file:///C:/Web%20Client/install.txt", "file://C:\\Web Client\\install.txt",
          "file:C:/web client/INSTALL.TXT", "FILE://localhost/C:/Web Client/install.txt",
          "file:///C|/Web Client/install.txt"}) {
        HINTERNET file = InternetOpenUrlA(m_session, url, nullptr, 0, INTERNET_FLAG_RELOAD, 0);
        ASSERT_NE(file, nullptr) << url << " error " << GetLastError();
        std::string body;
        char buffer[512];
        DWORD read = 0;
        // 705 bytes in 512-byte reads takes at least two reads before the empty read that ends the
        // loop.
        while (InternetReadFile(file, buffer, sizeof buffer, &read) && read > 0) {
            EXPECT_LE(read, sizeof buffer);
            body.append(buffer, read);
        }
        EXPECT_EQ(body, m_content) << url;
        EXPECT_TRUE(InternetCloseHandle(file));
    }
}

TEST_F(FileUrlTest, SetFilePointerToTheEndGivesTheFileSize) {
    HINTERNET file =
        InternetOpenUrlA(m_session, "file://C:\\Web Client\\install.txt", nullptr, 0, 0, 0);
    ASSERT_NE(file, nullptr);
    // Moving 0 from FILE_END gives the file size, 705.
    EXPECT_EQ(InternetSetFilePointer(file, 0, nullptr, FILE_END, 0), m_content.size());
    EXPECT_EQ(InternetSetFilePointer(file, 3, nullptr, FILE_BEGIN, 0), 3u);
    // Zero-filled with room for a terminator, so three bytes read leave a C string.
    char buffer[4] = {};
    DWORD read = 0;
    ASSERT_TRUE(InternetReadFile(file, buffer, 3, &read));
    EXPECT_STREQ(buffer, "aaa");
}

TEST_F(FileUrlTest, MissingFilesFailToOpen) {
    // A missing file, a missing folder, a server share and a relative path must each fail and
    // leave a nonzero last error.
    for (const char* url : {"file:///C:/Web Client/none.txt", "file:///C:/No Folder/x.txt",
                            "file://server/share/x.txt", "file:relative.txt"}) {
        SetLastError(0);
        EXPECT_EQ(InternetOpenUrlA(m_session, url, nullptr, 0, 0, 0), nullptr) << url;
        EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << url;
    }
}

} // namespace
