/*
 * Checks that Ansi converts among the ANSI code page, UTF-16 and UTF-8, each test in a fresh
 * TempPrefix whose ANSI page the expected bytes treat as 1252.
 */
#include "platform/nls/Ansi.h"

#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

namespace {

using sarnet::Ansi;

class AnsiTest : public ::testing::Test {
protected:
    sarnet::test::TempPrefix prefix;
};

TEST_F(AnsiTest, ConvertsBetweenAnsiAndUtf16) {
    const struct {
        std::string ansi;
        std::u16string wide;
    } cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\xc9t\xe9 \x80", u"\u00C9t\u00E9 \u20AC"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    // Each case must round-trip both ways; the embedded NUL shows that lengths come from the
    // string size, not from a terminator.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ansi);
        EXPECT_EQ(Ansi::toUtf16(c.ansi), c.wide);
        EXPECT_EQ(Ansi::fromUtf16(c.wide), c.ansi);
    }
    // A character the page cannot hold becomes '?' instead of making the conversion fail.
    EXPECT_EQ(Ansi::fromUtf16(u"\u4E2D!"), "?!");
}

TEST_F(AnsiTest, ConvertsBetweenUtf8AndUtf16) {
    EXPECT_EQ(Ansi::utf8ToUtf16("caf\xc3\xa9 \xf0\x9f\x98\x80"), u"caf\u00E9 \xD83D\xDE00");
    EXPECT_EQ(Ansi::utf16ToUtf8(u"caf\u00E9 \xD83D\xDE00"), "caf\xc3\xa9 \xf0\x9f\x98\x80");
    // Malformed UTF-8 becomes U+FFFD rather than an error.
    EXPECT_EQ(Ansi::utf8ToUtf16("bad\xff"), u"bad\uFFFD");
    EXPECT_EQ(Ansi::utf8ToUtf16(""), u"");
    EXPECT_EQ(Ansi::utf16ToUtf8(u""), "");
}

TEST_F(AnsiTest, ConvertsBetweenAnsiAndUtf8) {
    EXPECT_EQ(Ansi::toUtf8("caf\xe9 \x80"), "caf\xc3\xa9 \xe2\x82\xac");
    EXPECT_EQ(Ansi::fromUtf8("caf\xc3\xa9 \xe2\x82\xac"), "caf\xe9 \x80");
    EXPECT_EQ(Ansi::fromUtf8("\xe4\xb8\xad"), "?");
}

} // namespace
