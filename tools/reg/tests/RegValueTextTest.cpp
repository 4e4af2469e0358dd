/*
 * Tests the conversion of registry value data in both directions. typeName and format turn a type
 * code and its raw bytes into the type name and text the reg tool prints. typeFromName and parse
 * turn a type name and command-line text back into the stored bytes. A failed parse must return
 * false and quote the rejected text in its error message.
 */
#include "tools/reg/RegValueText.h"

#include <gtest/gtest.h>

using sarnet::reg::RegValueText;

namespace {

std::string bytes(const char* data, std::size_t size) {
    return std::string(data, size);
}

// A REG_SZ without a trailing NUL still formats whole, and a DWORD shorter than 4 bytes is read
// from the bytes present: 0x02 alone gives 0x2. Binary prints upper-case hex while DWORD and QWORD
// print lower-case. An unknown type code is named by its hex number and shows its data like
// binary.
TEST(RegValueText, FormatsEachType) {
    struct Case {
        DWORD type;
        std::string data;
        const char* typeName;
        const char* text;
    };
    const Case cases[] = {
        {REG_SZ, bytes("hello\0", 6), "REG_SZ", "hello"},
        {REG_SZ, bytes("no end", 6), "REG_SZ", "no end"},
        {REG_EXPAND_SZ, bytes("%TEMP%\0", 7), "REG_EXPAND_SZ", "%TEMP%"},
        {REG_DWORD, bytes("\x1a\0\0\0", 4), "REG_DWORD", "0x1a"},
        {REG_DWORD, bytes("\xff\xff\xff\xff", 4), "REG_DWORD", "0xffffffff"},
        {REG_DWORD, bytes("\x02", 1), "REG_DWORD", "0x2"},
        {REG_QWORD, bytes("\0\0\0\0\x01\0\0\0", 8), "REG_QWORD", "0x100000000"},
        {REG_BINARY, bytes("\x0a\x00\xff", 3), "REG_BINARY", "0A00FF"},
        {REG_BINARY, "", "REG_BINARY", ""},
        {REG_MULTI_SZ, bytes("a\0bc\0\0", 6), "REG_MULTI_SZ", "a\\0bc"},
        {REG_MULTI_SZ, bytes("\0", 1), "REG_MULTI_SZ", ""},
        {REG_NONE, bytes("\x01", 1), "REG_NONE", "01"},
        {0x1234, bytes("\x01", 1), "0x1234", "01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RegValueText::typeName(c.type), c.typeName);
        EXPECT_EQ(RegValueText::format(c.type, c.data), c.text) << c.typeName << " " << c.text;
    }
}

// REG_DWORD accepts decimal or 0x hex up to 32 bits; overflow, a sign, trailing letters or a bare
// 0x fail. Binary needs an even number of hex digits in either case. REG_MULTI_SZ splits on the
// given separator, or on the two characters backslash and zero when the separator is NUL.
TEST(RegValueText, ParsesDataOfEachType) {
    struct Case {
        const char* typeName;
        const char* text;
        char separator;
        bool valid;
        std::string data;
    };
    const Case cases[] = {
        {"REG_SZ", "text", '\0', true, bytes("text\0", 5)},
        {"reg_sz", "", '\0', true, bytes("\0", 1)},
        {"REG_EXPAND_SZ", "%PATH%", '\0', true, bytes("%PATH%\0", 7)},
        {"REG_DWORD", "26", '\0', true, bytes("\x1a\0\0\0", 4)},
        {"REG_DWORD", "0x1A", '\0', true, bytes("\x1a\0\0\0", 4)},
        {"REG_DWORD", "4294967295", '\0', true, bytes("\xff\xff\xff\xff", 4)},
        {"REG_DWORD", "4294967296", '\0', false, ""},
        {"REG_DWORD", "-1", '\0', false, ""},
        {"REG_DWORD", "12abc", '\0', false, ""},
        {"REG_DWORD", "0x", '\0', false, ""},
        {"REG_QWORD", "0x100000000", '\0', true, bytes("\0\0\0\0\x01\0\0\0", 8)},
        {"REG_BINARY", "0aFF00", '\0', true, bytes("\x0a\xff\x00", 3)},
        {"REG_BINARY", "", '\0', true, ""},
        {"REG_BINARY", "abc", '\0', false, ""},
        {"REG_BINARY", "zz", '\0', false, ""},
        {"REG_MULTI_SZ", "one\\0two", '\0', true, bytes("one\0two\0\0", 9)},
        {"REG_MULTI_SZ", "one#two", '#', true, bytes("one\0two\0\0", 9)},
        {"REG_MULTI_SZ", "", '\0', true, bytes("\0", 1)},
    };
    for (const auto& c : cases) {
        DWORD type = 0;
        ASSERT_TRUE(RegValueText::typeFromName(c.typeName, type)) << c.typeName;
        std::string data;
        std::string error;
        EXPECT_EQ(RegValueText::parse(type, c.text, c.separator, data, error), c.valid)
            << c.typeName << " " << c.text;
        if (c.valid) {
            EXPECT_EQ(data, c.data) << c.typeName << " " << c.text;
        } else {
            // Every rejected input must be quoted back in the error text.
            EXPECT_NE(error.find(c.text), std::string::npos) << error;
        }
    }
    // REG_LINK is refused as a name although it is a registry type, and so are a longer near-match
    // and the empty name.
    DWORD type = 0;
    EXPECT_FALSE(RegValueText::typeFromName("REG_LINK", type));
    EXPECT_FALSE(RegValueText::typeFromName("REG_SZX", type));
    EXPECT_FALSE(RegValueText::typeFromName("", type));
}

} // namespace
