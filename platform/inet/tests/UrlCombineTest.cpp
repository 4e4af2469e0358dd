/*
 * Checks InternetCombineUrlA. A parameterised table gives a base, a relative URL and flags,
 * together with the exact result. Separate tests cover the buffer-size rules and null arguments.
 * Each table row must succeed and report its length without the terminator. A buffer that is too
 * small must fail with ERROR_INSUFFICIENT_BUFFER and report the length including the terminator.
 */
#include "platform/inet/WinInet.h"
#include "platform/kernel/LastError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CombineCase {
    const char* base;
    const char* relative;
    DWORD flags;
    const char* expected;
};

class CombineTable : public testing::TestWithParam<CombineCase> {};

TEST_P(CombineTable, Resolves) {
    const CombineCase& c = GetParam();
    char buffer[2048] = {};
    DWORD length = sizeof buffer;
    // length starts as the full 2048-byte capacity; on success it must come back as the result's
    // length.
    ASSERT_TRUE(InternetCombineUrlA(c.base, c.relative, buffer, &length, c.flags))
        << c.base << " + " << c.relative;
    EXPECT_STREQ(buffer, c.expected) << c.base << " + " << c.relative;
    EXPECT_EQ(length, std::string(c.expected).size());
}

// ICU_NO_ENCODE keeps characters as given, so most rows test only how the path is resolved.
constexpr DWORD kAsGiven = ICU_NO_ENCODE;
constexpr const char* kBase = "http://h/a/b/c.html";

// Notable rows: dot segments that climb above the root stop at the root, and a backslash counts as
// a separator. A relative URL with a query drops the base's query. ICU_NO_META leaves ..
// unresolved. The last encoding rows compare full encoding, spaces only, ICU_DECODE, and browser
// mode, which encodes the path's space but not the query's.
INSTANTIATE_TEST_SUITE_P(
    Urls, CombineTable,
    testing::Values(CombineCase{kBase, "d.html", kAsGiven, "http://h/a/b/d.html"},
                    CombineCase{kBase, "/x/y", kAsGiven, "http://h/x/y"},
                    CombineCase{kBase, "../d", kAsGiven, "http://h/a/d"},
                    CombineCase{kBase, "../../../../d", kAsGiven, "http://h/d"},
                    CombineCase{kBase, "./d", kAsGiven, "http://h/a/b/d"},
                    CombineCase{kBase, ".", kAsGiven, "http://h/a/b/"},
                    CombineCase{kBase, "..", kAsGiven, "http://h/a/"},
                    CombineCase{kBase, "?q=1", kAsGiven, "http://h/a/b/c.html?q=1"},
                    CombineCase{kBase, "#f", kAsGiven, "http://h/a/b/c.html#f"},
                    CombineCase{"http://h/a/b?x=1", "#f", kAsGiven, "http://h/a/b?x=1#f"},
                    CombineCase{"http://h/a/b?x=1", "c", kAsGiven, "http://h/a/c"},
                    CombineCase{kBase, "", kAsGiven, kBase},
                    CombineCase{kBase, "https://other:8443/z", kAsGiven, "https://other:8443/z"},
                    CombineCase{kBase, "//other/z", kAsGiven, "http://other/z"},
                    CombineCase{"http://h:8080", "svc/Request.asp", kAsGiven,
                                "http://h:8080/svc/Request.asp"},
                    CombineCase{"http://h:8080/", "", kAsGiven, "http://h:8080/"},
                    CombineCase{"http://h/a/", "b/../c/./d", kAsGiven, "http://h/a/c/d"},
                    CombineCase{kBase, "..\\x", kAsGiven, "http://h/a/x"},
                    CombineCase{kBase, "../d", ICU_NO_META | kAsGiven, "http://h/a/b/../d"},
                    CombineCase{"http://h/dir/", "a b.txt", kAsGiven, "http://h/dir/a b.txt"},
                    CombineCase{"http://h/dir/", "a b<c>.txt", 0, "http://h/dir/a%20b%3Cc%3E.txt"},
                    CombineCase{"http://h/dir/", "a b<c>.txt", ICU_ENCODE_SPACES_ONLY,
                                "http://h/dir/a%20b<c>.txt"},
                    CombineCase{"http://h/dir/", "a%20b.txt", 0, "http://h/dir/a%20b.txt"},
                    CombineCase{"http://h/dir/", "a%20b.txt", ICU_DECODE, "http://h/dir/a b.txt"},
                    CombineCase{"http://h/", "a b?x y", ICU_BROWSER_MODE, "http://h/a%20b?x y"},
                    CombineCase{"", "http://h/x", kAsGiven, "http://h/x"}));

// The expected result is 19 characters long. A room of 0 or 19 fails and reports 20; a room of 20
// fits and reports 19.
TEST(CombineUrl, TooSmallABufferTellsTheLengthNeeded) {
    const std::string expected = "http://h/a/b/d.html";
    struct Case {
        DWORD room;
        bool fits;
    };
    for (const Case c : {Case{0, false}, Case{static_cast<DWORD>(expected.size()), false},
                         Case{static_cast<DWORD>(expected.size() + 1), true}}) {
        char buffer[64] = {};
        DWORD length = c.room;
        SetLastError(0);
        const BOOL ok = InternetCombineUrlA(kBase, "d.html", buffer, &length, kAsGiven);
        EXPECT_EQ(ok != FALSE, c.fits) << c.room;
        if (c.fits) {
            EXPECT_EQ(buffer, expected);
            EXPECT_EQ(length, expected.size());
        } else {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
            EXPECT_EQ(length, expected.size() + 1);
        }
    }
}

// The base is 9 characters, so relatives of 2038 and 2039 characters give results of 2047 and
// 2048. Only the 2047-character result fits a 2048-byte buffer together with its terminator.
TEST(CombineUrl, ResultOfTheRelaysBufferSizeDoesNotFit) {
    const std::string base = "http://h/";
    for (const size_t total : {size_t{2047}, size_t{2048}}) {
        const std::string relative(total - base.size(), 'r');
        std::string buffer(2048, '\0');
        DWORD length = 2048;
        const BOOL ok =
            InternetCombineUrlA(base.c_str(), relative.c_str(), buffer.data(), &length, kAsGiven);
        EXPECT_EQ(ok != FALSE, total == 2047) << total;
    }
}

// A null base, a null relative URL or a null length pointer each make the call fail.
TEST(CombineUrl, NullArgumentsFail) {
    char buffer[16];
    DWORD length = sizeof buffer;
    EXPECT_FALSE(InternetCombineUrlA(nullptr, "x", buffer, &length, 0));
    EXPECT_FALSE(InternetCombineUrlA("http://h/", nullptr, buffer, &length, 0));
    EXPECT_FALSE(InternetCombineUrlA("http://h/", "x", buffer, nullptr, 0));
}

} // namespace
