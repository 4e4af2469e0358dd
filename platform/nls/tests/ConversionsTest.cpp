/*
 * Tests the code page conversion functions inside a temporary prefix, whose ANSI code page
 * defaults to 1252 and can be changed through the ACP value under the Nls CodePage registry key.
 * The toWide and toBytes helpers make the usual two calls: a size query with no buffer, then the
 * conversion into a buffer of exactly that size. They turn a failed query into nullopt, so failure
 * cases compare against it. The tests cover table lookups, lenient and strict UTF-8 decoding and
 * encoding, default characters, buffer-size arithmetic, and bad arguments with the last error each
 * sets.
 */
#include "platform/nls/Conversions.h"

#include "platform/kernel/LastError.h"
#include "platform/registry/Registry.h"
#include "tests/support/TempPrefix.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// Every conversion may consult the prefix for its ANSI code page.
class ConversionsTest : public ::testing::Test {
protected:
    sarnet::test::TempPrefix prefix;
};

std::optional<std::u16string> toWide(UINT page, DWORD flags, const std::string& bytes) {
    // The source is passed with its size rather than -1, so no terminator is converted and the
    // result holds exactly the converted units; a count of zero means the query failed.
    const int needed =
        MultiByteToWideChar(page, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (needed == 0) {
        return std::nullopt;
    }
    std::u16string out(static_cast<std::size_t>(needed), u'\0');
    // The writing call must return the same count the query reported; a mismatch fails the test,
    // but the buffer is still returned.
    EXPECT_EQ(MultiByteToWideChar(page, flags, bytes.data(), static_cast<int>(bytes.size()),
                                  out.data(), needed),
              needed);
    return out;
}

std::optional<std::string> toBytes(UINT page, DWORD flags, const std::u16string& wide,
                                   const char* defaultChar = nullptr, BOOL* usedDefault = nullptr) {
    // defaultChar and usedDefault go to both calls, so usedDefault ends up as the writing call
    // left it.
    const int needed = WideCharToMultiByte(page, flags, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, defaultChar, usedDefault);
    if (needed == 0) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(needed), '\0');
    EXPECT_EQ(WideCharToMultiByte(page, flags, wide.data(), static_cast<int>(wide.size()),
                                  out.data(), needed, defaultChar, usedDefault),
              needed);
    return out;
}

TEST_F(ConversionsTest, AnsiCodePageIsWindows1252) {
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_TRUE(IsValidCodePage(1252));
    EXPECT_TRUE(IsValidCodePage(CP_UTF8));
    // 1251 is refused here, and the registry test below shows that it also falls back to 1252 when
    // set as the ACP value.
    EXPECT_FALSE(IsValidCodePage(1251));
}

TEST_F(ConversionsTest, AnsiCodePageComesFromTheRegistry) {
    // The REG_SZ strings are stored with their terminators (sizes 6 and 5); a page that is
    // unsupported or not a number leaves GetACP at 1252, while the REG_DWORD entry is read as a
    // number, not as text.
    const struct {
        DWORD type;
        std::string data;
        UINT expected;
    } cases[] = {
        {REG_SZ, std::string("65001", 6), 65001},
        {REG_SZ, std::string("28591", 6), 28591},
        {REG_SZ, std::string("1251", 5), 1252}, // not supported here
        {REG_SZ, std::string("junk", 5), 1252},
        {REG_DWORD, std::string("\xe9\xfd\x00\x00", 4), 65001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        sarnet::test::TempPrefix own; // the page is read once per prefix
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                                  "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", 0,
                                  nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "ACP", 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                       static_cast<DWORD>(c.data.size()));
        RegCloseKey(key);
        EXPECT_EQ(GetACP(), c.expected);
    }
}

TEST_F(ConversionsTest, Utf8AnsiCodePageConvertsAsUtf8) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                              "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", 0, nullptr,
                              0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Six bytes: the five digits plus the literal's terminator.
    RegSetValueExA(key, "ACP", 0, REG_SZ, reinterpret_cast<const BYTE*>("65001"), 6);
    RegCloseKey(key);
    // CP_ACP and CP_THREAD_ACP both follow the registry page, so UTF-8 bytes decode and the euro
    // sign encodes as three bytes.
    EXPECT_EQ(toWide(CP_ACP, 0, "caf\xc3\xa9"), u"caf\u00E9");
    EXPECT_EQ(toBytes(CP_THREAD_ACP, 0, u"\u20AC"), "\xe2\x82\xac");
}

TEST_F(ConversionsTest, DecodesBytes) {
    const struct {
        UINT page;
        DWORD flags;
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {CP_ACP, 0, "A\x80z", u"A\u20ACz"},
        {CP_THREAD_ACP, 0, "\x80\x9f", u"\u20AC\u0178"},
        {1252, 0, "\x81\x8d\x8f\x90\x9d", u"\u0081\u008D\u008F\u0090\u009D"},
        {1252, MB_ERR_INVALID_CHARS, "\x81\x8d", u"\u0081\u008D"},
        {1252, 0, "\x8a\x8c\x99\xa0\xe9\xff", u"\u0160\u0152\u2122\u00A0\u00E9\u00FF"},
        {1252, MB_PRECOMPOSED, std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {28591, 0, "\x80\x9f\xe9", u"\u0080\u009F\u00E9"},
        {CP_UTF8, 0, "caf\xc3\xa9", u"caf\u00E9"},
        {CP_UTF8, 0, "\xe2\x82\xac", u"\u20AC"},
        {CP_UTF8, 0, "\xf0\x9f\x98\x80", u"\xD83D\xDE00"},
        {CP_UTF8, 0, "a\xffz", u"a\uFFFDz"},
        {CP_UTF8, 0, "\xc3", u"\uFFFD"},
        {CP_UTF8, 0, "\xe2\x82z", u"\uFFFDz"},
        {CP_UTF8, 0, "\xc0\xaf", u"\uFFFD\uFFFD"},
        {CP_UTF8, 0, "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {CP_UTF8, 0, "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    // Under 28591 a byte maps to the code point of the same value (0x80 to U+0080), where 1252
    // gives U+20AC; the 1252 bytes without a table entry map the same way, even under
    // MB_ERR_INVALID_CHARS. A UTF-8 sequence cut short, as in the row ending in z, becomes a
    // single U+FFFD, while the last three rows give one U+FFFD for each of their bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(toWide(c.page, c.flags, c.bytes), c.expected);
    }
}

TEST_F(ConversionsTest, StrictUtf8RefusesMalformedInput) {
    for (const char* bad : {"\xff", "ok\xc3", "\xc0\xaf", "\xed\xa0\x80"}) {
        SCOPED_TRACE(bad);
        // The last error is cleared first so a value left by an earlier call cannot satisfy the
        // check.
        SetLastError(0);
        // Each input that the lenient decoder would patch with U+FFFD must instead fail with 0 and
        // ERROR_NO_UNICODE_TRANSLATION.
        EXPECT_EQ(toWide(CP_UTF8, MB_ERR_INVALID_CHARS, bad), std::nullopt);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
    // A lone high surrogate fails the same way on the encoding side under WC_ERR_INVALID_CHARS.
    EXPECT_EQ(toBytes(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD800"), std::nullopt);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST_F(ConversionsTest, EncodesCharacters) {
    const struct {
        UINT page;
        std::u16string wide;
        std::string expected;
        BOOL usedDefault;
    } cases[] = {
        {CP_ACP, u"A\u20ACz", "A\x80z", FALSE},
        {1252, u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8d\x8f\x90\x9d", FALSE},
        {1252, u"\u0178\u00E9\u00FF", "\x9f\xe9\xff", FALSE},
        {1252, u"x\u0100y", "x?y", TRUE},
        {1252, u"\u4E2D\u6587", "??", TRUE},
        {1252, u"\xD83D\xDE00", "?", TRUE},
        {1252, u"\xDC00", "?", TRUE},
        {28591, u"\u00FF\u0080", "\xff\x80", FALSE},
        {28591, u"\u20AC", "?", TRUE},
    };
    // A surrogate pair that 1252 cannot hold becomes one '?', not two, and so does a lone low
    // surrogate; 28591 takes U+0080 and U+00FF as single bytes, but not U+20AC.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Starting at 7, which is neither TRUE nor FALSE, proves that the call writes the flag on
        // every path, including those with no replacement.
        BOOL used = 7;
        EXPECT_EQ(toBytes(c.page, 0, c.wide, nullptr, &used), c.expected);
        EXPECT_EQ(used, c.usedDefault);
    }
}

TEST_F(ConversionsTest, EncodesUtf8) {
    const struct {
        std::u16string wide;
        std::string expected;
    } cases[] = {
        {u"caf\u00E9", "caf\xc3\xa9"},         {u"\u20AC", "\xe2\x82\xac"},
        {u"\xD83D\xDE00", "\xf0\x9f\x98\x80"}, {u"\xD800x", "\xef\xbf\xbdx"},
        {u"x\xDE00", "x\xef\xbf\xbd"},
    };
    // Without strict flags, a lone surrogate of either kind encodes as the three bytes of U+FFFD
    // and the conversion goes on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(toBytes(CP_UTF8, 0, c.wide), c.expected);
    }
}

TEST_F(ConversionsTest, HonoursTheCallersDefaultCharacter) {
    BOOL used = FALSE;
    // The caller's '*' replaces the unmappable U+0400 instead of '?'.
    EXPECT_EQ(toBytes(1252, 0, u"a\u0400b", "*", &used), "a*b");
    EXPECT_TRUE(used);
    // used is still TRUE from the call above, so FALSE here shows the call resets it when nothing
    // is replaced.
    EXPECT_EQ(toBytes(1252, WC_NO_BEST_FIT_CHARS, u"plain", "*", &used), "plain");
    EXPECT_FALSE(used);
}

TEST_F(ConversionsTest, SingleBytePagesRoundTripEveryByte) {
    for (UINT page : {1252u, 28591u}) {
        SCOPED_TRACE(page);
        std::string all;
        // 255 bytes, 0x01 to 0xFF, each of which must go to UTF-16 and back unchanged with no
        // default character used.
        for (int b = 1; b < 256; ++b) {
            all.push_back(static_cast<char>(b));
        }
        const auto wide = toWide(page, 0, all);
        ASSERT_TRUE(wide.has_value());
        BOOL used = TRUE;
        EXPECT_EQ(toBytes(page, 0, *wide, nullptr, &used), all);
        EXPECT_FALSE(used);
    }
}

TEST_F(ConversionsTest, Utf8RoundTrips) {
    // The text holds characters that take one, two, three and four UTF-8 bytes.
    const std::u16string text = u"A\u00E9\u20AC\u4E2D\xD83D\xDE00z";
    const auto bytes = toBytes(CP_UTF8, 0, text);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(toWide(CP_UTF8, 0, *bytes), text);
}

TEST_F(ConversionsTest, CountsAndBufferSizes) {
    // "\xe9t\xe9" is "été" in 1252 and 3 units; in UTF-8 the same text is 5 bytes.
    const char* ansi = "\xe9t\xe9";
    const char16_t* wide = u"\u00E9t\u00E9";
    // With -1 the terminator is converted and counted, so the 1252 query gives 3 + 1 = 4 units and
    // the UTF-8 query 2 + 1 + 2 + 1 = 6 bytes; a buffer one short of what is needed gives 0 with
    // ERROR_INSUFFICIENT_BUFFER.
    const struct {
        const char* what;
        bool toWideDirection;
        UINT page;
        int sourceSize;
        int bufferSize;
        int expected;
        DWORD error;
    } cases[] = {
        {"query, terminated", true, 1252, -1, 0, 4, 0},
        {"query, counted", true, 1252, 3, 0, 3, 0},
        {"exact, terminated", true, 1252, -1, 4, 4, 0},
        {"room to spare", true, 1252, 3, 10, 3, 0},
        {"one short", true, 1252, -1, 3, 0, ERROR_INSUFFICIENT_BUFFER},
        {"query, terminated", false, 1252, -1, 0, 4, 0},
        {"exact, counted", false, 1252, 3, 3, 3, 0},
        {"one short", false, 1252, 3, 2, 0, ERROR_INSUFFICIENT_BUFFER},
        {"utf-8 query", false, CP_UTF8, -1, 0, 6, 0},
        {"utf-8 exact", false, CP_UTF8, 3, 5, 5, 0},
        {"utf-8 short", false, CP_UTF8, 3, 4, 0, ERROR_INSUFFICIENT_BUFFER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.toWideDirection ? " to wide" : " to bytes"));
        SetLastError(0);
        int result = 0;
        if (c.toWideDirection) {
            // The buffer is zeroed, and a null pointer goes in whenever bufferSize is 0, as a size
            // query requires.
            char16_t buffer[16] = {};
            result = MultiByteToWideChar(c.page, 0, ansi, c.sourceSize,
                                         c.bufferSize ? buffer : nullptr, c.bufferSize);
            // Every result of 4 comes from a -1 source, so index 3 must hold the converted
            // terminator; after a size query the buffer is untouched and still zero.
            if (result == 4) {
                EXPECT_EQ(buffer[3], u'\0');
            }
        } else {
            char buffer[16] = {};
            result =
                WideCharToMultiByte(c.page, 0, wide, c.sourceSize, c.bufferSize ? buffer : nullptr,
                                    c.bufferSize, nullptr, nullptr);
        }
        EXPECT_EQ(result, c.expected);
        // Successful calls must leave the last error at the 0 set just before.
        EXPECT_EQ(GetLastError(), c.error);
    }
}

TEST_F(ConversionsTest, RefusesBadArguments) {
    char bytes[8] = "abc";
    char16_t wide[8] = u"abc";
    BOOL used = FALSE;
    // Each call must return 0 and set the listed error. A source size of 0 is refused rather than
    // converting nothing, as are sizes below -1, a null output with a nonzero size, an output
    // overlapping the input, and the unsupported pages 1251 and 437. UTF-8 takes no
    // MB_PRECOMPOSED, no WC_NO_BEST_FIT_CHARS, no default character and no used-default pointer,
    // and 1252 takes no WC_ERR_INVALID_CHARS.
    const struct {
        const char* what;
        std::function<int()> call;
        DWORD error;
    } cases[] = {
        {"null source", [&] { return MultiByteToWideChar(1252, 0, nullptr, 3, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"empty source", [&] { return MultiByteToWideChar(1252, 0, bytes, 0, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"size -2", [&] { return MultiByteToWideChar(1252, 0, bytes, -2, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"negative buffer", [&] { return MultiByteToWideChar(1252, 0, bytes, 3, wide, -1); },
         ERROR_INVALID_PARAMETER},
        {"null buffer with size",
         [&] { return MultiByteToWideChar(1252, 0, bytes, 3, nullptr, 8); },
         ERROR_INVALID_PARAMETER},
        {"unknown page", [&] { return MultiByteToWideChar(1251, 0, bytes, 3, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"utf-8 flags",
         [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, bytes, 3, wide, 8); },
         ERROR_INVALID_FLAGS},
        {"both compose flags",
         [&] {
             return MultiByteToWideChar(1252, MB_PRECOMPOSED | MB_COMPOSITE, bytes, 3, wide, 8);
         },
         ERROR_INVALID_FLAGS},
        {"wide null source",
         [&] { return WideCharToMultiByte(1252, 0, nullptr, 3, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"wide empty source",
         [&] { return WideCharToMultiByte(1252, 0, wide, 0, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"same buffer",
         [&] {
             return WideCharToMultiByte(1252, 0, wide, 3, reinterpret_cast<char*>(wide), 8, nullptr,
                                        nullptr);
         },
         ERROR_INVALID_PARAMETER},
        {"unknown page to bytes",
         [&] { return WideCharToMultiByte(437, 0, wide, 3, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"utf-8 default char",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, wide, 3, bytes, 8, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"utf-8 used flag",
         [&] { return WideCharToMultiByte(CP_UTF8, 0, wide, 3, bytes, 8, nullptr, &used); },
         ERROR_INVALID_PARAMETER},
        {"utf-8 bad flags",
         [&] {
             return WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, wide, 3, bytes, 8, nullptr,
                                        nullptr);
         },
         ERROR_INVALID_FLAGS},
        {"ansi strict flag",
         [&] {
             return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, wide, 3, bytes, 8, nullptr,
                                        nullptr);
         },
         ERROR_INVALID_FLAGS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

} // namespace
