/*
 * Checks InternetCrackUrlA. A table of URLs is cracked into caller buffers for every part,
 * comparing each part and its length or the expected error. Separate tests cover the one-byte
 * terminator rule, the 2048-byte path limit, pointers back into the URL when no buffer is given,
 * the length argument that cuts the URL, and checks on the structure size.
 */
#include "platform/inet/WinInet.h"
#include "platform/kernel/LastError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The parts default to empty strings and port 0, so error rows give only url, flags and error.
struct CrackCase {
    const char* url;
    DWORD flags;
    DWORD error; // ERROR_SUCCESS when the URL cracks
    INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
    const char* host = "";
    INTERNET_PORT port = 0;
    const char* user = "";
    const char* password = "";
    const char* path = "";
    const char* extra = "";
};

class CrackTable : public testing::TestWithParam<CrackCase> {};

// Every part asked for in its own buffer, as the relay does.
TEST_P(CrackTable, FillsTheParts) {
    const CrackCase& c = GetParam();
    char scheme[64] = {}, host[256] = {}, user[64] = {}, password[64] = {}, path[2048] = {},
         extra[2048] = {};
    URL_COMPONENTSA parts{};
    // Uses URL_COMPONENTSA_SIZE_32, not sizeof. StructureSizeIsChecked shows that sizes 0, 59 and
    // 61 are rejected.
    parts.dwStructSize = URL_COMPONENTSA_SIZE_32;
    parts.lpszScheme = scheme;
    parts.dwSchemeLength = sizeof scheme;
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof host;
    parts.lpszUserName = user;
    parts.dwUserNameLength = sizeof user;
    parts.lpszPassword = password;
    parts.dwPasswordLength = sizeof password;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof path;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = sizeof extra;

    SetLastError(0);
    // A length of 0 means url is read up to its terminator; LengthLimitsTheUrl shows what a
    // nonzero length does.
    const BOOL ok = InternetCrackUrlA(c.url, 0, c.flags, &parts);
    if (c.error != ERROR_SUCCESS) {
        EXPECT_FALSE(ok) << c.url;
        EXPECT_EQ(GetLastError(), c.error) << c.url;
        return;
    }
    ASSERT_TRUE(ok) << c.url << " error " << GetLastError();
    EXPECT_EQ(parts.nScheme, c.scheme);
    EXPECT_STREQ(host, c.host);
    // On success each length holds the copied length without the terminator, so lengths are
    // checked alongside the strings.
    EXPECT_EQ(parts.dwHostNameLength, std::string(c.host).size());
    EXPECT_EQ(parts.nPort, c.port);
    EXPECT_STREQ(user, c.user);
    EXPECT_STREQ(password, c.password);
    EXPECT_STREQ(path, c.path);
    EXPECT_EQ(parts.dwUrlPathLength, std::string(c.path).size());
    EXPECT_STREQ(extra, c.extra);
    EXPECT_EQ(parts.dwExtraInfoLength, std::string(c.extra).size());
}

// The default port comes from the scheme (80, 443, 21), and an empty port keeps it. An explicit
// port overrides it, even 443 on HTTP. ICU_ESCAPE decodes percent escapes in the path and the
// extra part; without it they stay. Scheme names match in any case, IPv6 brackets are removed from
// the host, and the extra part holds both query and fragment.
INSTANTIATE_TEST_SUITE_P(
    Urls, CrackTable,
    testing::Values(CrackCase{"http://host/dir/file.txt?x=1#frag", 0, ERROR_SUCCESS,
                              INTERNET_SCHEME_HTTP, "host", 80, "", "", "/dir/file.txt",
                              "?x=1#frag"},
                    CrackCase{"https://user:pw@Host.example:8443/a%20b?q=%41", ICU_ESCAPE,
                              ERROR_SUCCESS, INTERNET_SCHEME_HTTPS, "Host.example", 8443, "user",
                              "pw", "/a b", "?q=A"},
                    CrackCase{"https://server/a%20b", 0, ERROR_SUCCESS, INTERNET_SCHEME_HTTPS,
                              "server", 443, "", "", "/a%20b", ""},
                    CrackCase{"http://host", 0, ERROR_SUCCESS, INTERNET_SCHEME_HTTP, "host", 80, "",
                              "", "", ""},
                    CrackCase{"http://host:/x", 0, ERROR_SUCCESS, INTERNET_SCHEME_HTTP, "host", 80,
                              "", "", "/x", ""},
                    CrackCase{"http://host#top", 0, ERROR_SUCCESS, INTERNET_SCHEME_HTTP, "host", 80,
                              "", "", "", "#top"},
                    CrackCase{"HTTP://host:443/", 0, ERROR_SUCCESS, INTERNET_SCHEME_HTTP, "host",
                              443, "", "", "/", ""},
                    CrackCase{"ftp://files.example/pub", 0, ERROR_SUCCESS, INTERNET_SCHEME_FTP,
                              "files.example", 21, "", "", "/pub", ""},
                    CrackCase{"http://[::1]:8080/x", 0, ERROR_SUCCESS, INTERNET_SCHEME_HTTP, "::1",
                              8080, "", "", "/x", ""},
                    CrackCase{"mailto:someone@example.com", 0, ERROR_SUCCESS,
                              INTERNET_SCHEME_MAILTO, "", 0, "", "", "someone@example.com", ""},
                    CrackCase{"file:///C:/dir/a.txt", 0, ERROR_SUCCESS, INTERNET_SCHEME_FILE, "", 0,
                              "", "", "/C:/dir/a.txt", ""},
                    CrackCase{"host/path", 0, ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                    CrackCase{"C:\\dir\\file.txt", 0, ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                    CrackCase{"foo://x/y", 0, ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                    CrackCase{"", 0, ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                    CrackCase{"http://", 0, ERROR_INTERNET_INVALID_URL},
                    CrackCase{"http:/host/x", 0, ERROR_INTERNET_INVALID_URL},
                    CrackCase{"http://host:99999/", 0, ERROR_INTERNET_INVALID_URL},
                    CrackCase{"http://host:8a/", 0, ERROR_INTERNET_INVALID_URL}));

// Asks only for host and path, with dwStructSize set to the full structure. Every other part has a
// null pointer and zero length, so it is not returned.
URL_COMPONENTSA hostAndPath(char* host, DWORD hostLength, char* path, DWORD pathLength) {
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = hostLength;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = pathLength;
    return parts;
}

// "abcd" needs 5 bytes with its terminator. A room of 4 fails with ERROR_INSUFFICIENT_BUFFER and
// reports at least 5; rooms of 5 and 64 succeed with length 4.
TEST(CrackUrl, ABufferMustHoldThePartAndItsTerminator) {
    struct Case {
        DWORD hostRoom;
        bool fits;
    };
    for (const Case c : {Case{4, false}, Case{5, true}, Case{64, true}}) {
        char host[64] = {};
        char path[64] = {};
        URL_COMPONENTSA parts = hostAndPath(host, c.hostRoom, path, sizeof path);
        SetLastError(0);
        const BOOL ok = InternetCrackUrlA("http://abcd/x", 0, 0, &parts);
        EXPECT_EQ(ok != FALSE, c.fits) << c.hostRoom;
        if (c.fits) {
            EXPECT_STREQ(host, "abcd");
            EXPECT_EQ(parts.dwHostNameLength, 4u);
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
            EXPECT_GE(parts.dwHostNameLength, 5u);
        }
    }
}

TEST(CrackUrl, PathOfTheRelaysBufferSize) {
    // 2048-byte buffers take a 2047-character path and refuse a 2048-character one.
    for (const size_t length : {size_t{2047}, size_t{2048}}) {
        // The path is a slash plus length-1 letters, so its length is exactly length.
        const std::string url = "http://h/" + std::string(length - 1, 'p');
        std::string host(2048, '\0');
        std::string path(2048, '\0');
        URL_COMPONENTSA parts = hostAndPath(host.data(), 2048, path.data(), 2048);
        const BOOL ok = InternetCrackUrlA(url.c_str(), 0, ICU_ESCAPE, &parts);
        EXPECT_EQ(ok != FALSE, length == 2047) << length;
    }
}

TEST(CrackUrl, NullBufferWithLengthPointsIntoTheUrl) {
    const char* url = "http://example.org:81/a/b?c=d";
    URL_COMPONENTSA parts{};
    parts.dwStructSize = URL_COMPONENTSA_SIZE_32;
    parts.dwHostNameLength = 1;
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = 1;
    ASSERT_TRUE(InternetCrackUrlA(url, 0, 0, &parts));
    EXPECT_EQ(parts.lpszHostName, url + 7);
    EXPECT_EQ(parts.dwHostNameLength, 11u);
    EXPECT_EQ(std::string(parts.lpszUrlPath, parts.dwUrlPathLength), "/a/b");
    EXPECT_EQ(std::string(parts.lpszExtraInfo, parts.dwExtraInfoLength), "?c=d");
    EXPECT_EQ(parts.nPort, 81);
    // Parts not asked for stay untouched.
    EXPECT_EQ(parts.lpszScheme, nullptr);
    EXPECT_EQ(parts.dwSchemeLength, 0u);
}

TEST(CrackUrl, LengthLimitsTheUrl) {
    const char* url = "http://host/abc/def";
    char path[64] = {};
    URL_COMPONENTSA parts = hostAndPath(nullptr, 0, path, sizeof path);
    ASSERT_TRUE(InternetCrackUrlA(url, 15, 0, &parts));
    EXPECT_STREQ(path, "/abc");
}

TEST(CrackUrl, StructureSizeIsChecked) {
    // Sizes 0, 59 and 61 must each fail with ERROR_INVALID_PARAMETER.
    for (const DWORD size : {DWORD{0}, DWORD{59}, DWORD{61}}) {
        URL_COMPONENTSA parts{};
        parts.dwStructSize = size;
        SetLastError(0);
        EXPECT_FALSE(InternetCrackUrlA("http://h/", 0, 0, &parts)) << size;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // A null URL with a null structure also fails.
    EXPECT_FALSE(InternetCrackUrlA(nullptr, 0, 0, nullptr));
}

} // namespace
