/*
 * Checks the BSTR functions against the string layout: a four-byte byte count just before the
 * returned pointer, the characters, then a zero terminator, with embedded zeros counted as
 * characters. The tests cover null as the empty string, zero-filled allocation without text, odd
 * byte lengths, reallocation (including from the string's own text), and lengths too large to
 * allocate. The last test exercises the BString owner: copying gives a separate allocation, detach
 * and adopt pass ownership out and back, put replaces the held string, and moving leaves the
 * source null.
 */
#include "platform/com/BString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Reads the length prefix that sits four bytes before the text. memcpy avoids an unaligned or
// type-punned load; "Pellago" gives 14, two bytes for each of its 7 characters.
DWORD prefixOf(BSTR bstr) {
    DWORD bytes;
    std::memcpy(&bytes, reinterpret_cast<const BYTE*>(bstr) - 4, 4);
    return bytes;
}

TEST(BstrTest, LengthPrefixAndTerminator) {
    BSTR text = SysAllocString(u"Pellago");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 7u);
    EXPECT_EQ(SysStringByteLen(text), 14u);
    EXPECT_EQ(prefixOf(text), 14u);
    EXPECT_EQ(text[7], u'\0');
    SysFreeString(text);
}

TEST(BstrTest, EmbeddedZerosCount) {
    const OLECHAR data[] = {u'a', u'\0', u'b', u'\0', u'c'};
    BSTR text = SysAllocStringLen(data, 5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 5u);
    EXPECT_EQ(std::memcmp(text, data, sizeof data), 0);
    EXPECT_EQ(text[5], u'\0');
    // Reallocating from its own text keeps the embedded zeros.
    ASSERT_TRUE(SysReAllocStringLen(&text, text, 3));
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(text[2], u'b');
    SysFreeString(text);
}

TEST(BstrTest, NullIsTheEmptyString) {
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
}

TEST(BstrTest, LengthWithoutTextIsZeroed) {
    // A null source still allocates 4 characters, all zero, and the loop also checks the
    // terminator at index 4.
    BSTR text = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 4u);
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(text[i], u'\0');
    SysFreeString(text);
}

TEST(BstrTest, ByteLengthKeepsOddSizes) {
    // Three bytes are kept exactly. The character length rounds down to 3 / 2 = 1, and two zero
    // bytes follow at offsets 3 and 4.
    BSTR bytes = SysAllocStringByteLen("abc", 3);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    EXPECT_EQ(SysStringLen(bytes), 1u);
    const char* raw = reinterpret_cast<const char*>(bytes);
    EXPECT_EQ(std::string(raw, 3), "abc");
    EXPECT_EQ(raw[3], '\0');
    EXPECT_EQ(raw[4], '\0');
    SysFreeString(bytes);
}

TEST(BstrTest, ReallocReplacesAndFrees) {
    BSTR text = SysAllocString(u"old");
    ASSERT_TRUE(SysReAllocString(&text, u"a longer text"));
    EXPECT_EQ(std::u16string(text, SysStringLen(text)), u"a longer text");
    // Reallocating to null frees the old string, leaves null in the caller's variable and still
    // reports success.
    ASSERT_TRUE(SysReAllocString(&text, nullptr));
    EXPECT_EQ(text, nullptr);
    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
}

TEST(BstrTest, ImpossibleLengthsFailCleanly) {
    // A request this large cannot fit a four-byte byte count plus its terminator, so both calls
    // must return null rather than overflow.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
    EXPECT_EQ(SysAllocStringByteLen(nullptr, 0xFFFFFFFFu), nullptr);
}

} // namespace

namespace {

TEST(BStringTest, OwnsCopiesAndHandsOver) {
    const OLECHAR data[] = {u'k', u'\0', u'y'};
    sarnet::com::BString a(std::u16string_view(data, 3));
    EXPECT_EQ(a.length(), 3u);
    // Copy construction makes a separate allocation with the same contents, embedded zero
    // included.
    sarnet::com::BString b = a;
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(b.view(), std::u16string_view(data, 3));
    BSTR out = b.detach();
    EXPECT_EQ(b.get(), nullptr);
    EXPECT_TRUE(b.empty());
    sarnet::com::BString back = sarnet::com::BString::adopt(out);
    EXPECT_EQ(back.get(), out);
    *back.put() = SysAllocString(u"replaced");
    EXPECT_EQ(back.str(), u"replaced");
    sarnet::com::BString moved = std::move(back);
    EXPECT_EQ(back.get(), nullptr);
    EXPECT_EQ(moved.str(), u"replaced");
}

} // namespace
