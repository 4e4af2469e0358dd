/*
 * Tests GUID text conversion and creation. StringFromGUID2, CLSIDFromString, IIDFromString,
 * StringFromCLSID and the guidToString and guidFromString helpers are checked against one sample
 * value in braced upper-case 8-4-4-4-12 form. They are also checked against a table of malformed
 * texts and against null input. CoCreateGuid is checked for the random-GUID version and variant
 * bits and for uniqueness, and uuidOf is checked for the identifier bound to each interface type.
 */
#include "platform/com/Com.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

constexpr GUID kSample = {
    0x0CAE03A4, 0x2020, 0x4D69, {0x9B, 0xFA, 0xC6, 0xBB, 0x88, 0xA6, 0x30, 0xE5}};

// Widens by copying each char as one code unit, which is correct only for the ASCII test texts.
std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

TEST(GuidTest, TextRoundTrip) {
    OLECHAR text[39];
    // 39 units hold the 38 characters of the braced form plus the terminating null, and the
    // returned count includes that null.
    ASSERT_EQ(StringFromGUID2(kSample, text, 39), 39);
    EXPECT_EQ(std::u16string(text), u"{0CAE03A4-2020-4D69-9BFA-C6BB88A630E5}");
    GUID back{};
    ASSERT_EQ(CLSIDFromString(text, &back), S_OK);
    EXPECT_TRUE(IsEqualGUID(back, kSample));
    ASSERT_EQ(IIDFromString(text, &back), S_OK);
    EXPECT_EQ(back, kSample);
    EXPECT_EQ(sarnet::com::guidToString(kSample), "{0CAE03A4-2020-4D69-9BFA-C6BB88A630E5}");
}

TEST(GuidTest, BufferTooSmallWritesNothing) {
    OLECHAR text[38] = {u'x'};
    // With 38 units there is no room for the null, so the call returns 0 and leaves the buffer
    // untouched.
    EXPECT_EQ(StringFromGUID2(kSample, text, 38), 0);
    EXPECT_EQ(text[0], u'x');
}

TEST(GuidTest, StringFromClsidAllocatesWithTaskAllocator) {
    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(kSample, &text), S_OK);
    EXPECT_EQ(std::u16string(text), u"{0CAE03A4-2020-4D69-9BFA-C6BB88A630E5}");
    // Freed with CoTaskMemFree because StringFromCLSID allocates the text with the task allocator.
    CoTaskMemFree(text);
}

TEST(GuidTest, LowerCaseDigitsAreAccepted) {
    GUID back{};
    std::u16string text = u"{0cae03a4-2020-4d69-9bfa-c6bb88a630e5}";
    // Parsing accepts lower-case hex even though formatting always produces upper case.
    ASSERT_EQ(CLSIDFromString(text.c_str(), &back), S_OK);
    EXPECT_EQ(back, kSample);
}

struct MalformedCase {
    const char* text;
};

class MalformedGuidTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedGuidTest, IsRejected) {
    std::u16string text = wide(GetParam().text);
    // guid starts as kSample so the test can see that a failed CLSIDFromString clears it to
    // GUID_NULL instead of leaving it as it was.
    GUID guid = kSample;
    EXPECT_EQ(CLSIDFromString(text.c_str(), &guid), CO_E_CLASSSTRING);
    EXPECT_EQ(guid, GUID_NULL);
    // The two parsers report different codes for the same bad text: CO_E_CLASSSTRING from
    // CLSIDFromString, E_INVALIDARG from IIDFromString.
    EXPECT_EQ(IIDFromString(text.c_str(), &guid), E_INVALIDARG);
    // Only the false result of guidFromString is checked, not what it leaves in guid.
    EXPECT_FALSE(sarnet::com::guidFromString(std::string(GetParam().text), guid));
}

// Each case breaks one property of the valid sample text: a brace, the length, a separator, a dash
// position, a digit, a blank or a sign; "{}" is too short outright.
INSTANTIATE_TEST_SUITE_P(
    Texts, MalformedGuidTest,
    ::testing::Values(MalformedCase{"{0CAE03A4-2020-4D69-9BFA-C6BB88A630E5"},   // no brace
                      MalformedCase{"0CAE03A4-2020-4D69-9BFA-C6BB88A630E5}"},   // no brace
                      MalformedCase{"{0CAE03A4-2020-4D69-9BFA-C6BB88A630E}"},   // short
                      MalformedCase{"{0CAE03A4-2020-4D69-9BFA-C6BB88A630E55}"}, // long
                      MalformedCase{"{0CAE03A4+2020-4D69-9BFA-C6BB88A630E5}"},  // separator
                      MalformedCase{"{0CAE03A4-2020-4D69-9BFAC-6BB88A630E5}"},  // dash moved
                      MalformedCase{"{0CAE03G4-2020-4D69-9BFA-C6BB88A630E5}"},  // not hex
                      MalformedCase{"{0CAE03A4-2020-4D69-9BFA-C6BB88A630 5}"},  // blank
                      MalformedCase{"{-CAE03A4-2020-4D69-9BFA-C6BB88A630E5}"},  // sign
                      MalformedCase{"{}"}));

TEST(GuidTest, NullTextIsTheNullGuid) {
    GUID guid = kSample;
    // A null string is success and yields GUID_NULL, while a null output pointer is rejected with
    // E_INVALIDARG.
    EXPECT_EQ(CLSIDFromString(nullptr, &guid), S_OK);
    EXPECT_EQ(guid, GUID_NULL);
    EXPECT_EQ(CLSIDFromString(u"{}", nullptr), E_INVALIDARG);
}

TEST(GuidTest, CreatedGuidsAreDistinctRandomIdentifiers) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        GUID guid{};
        ASSERT_EQ(CoCreateGuid(&guid), S_OK);
        // The top four bits of Data3 hold the version, 4 for random GUIDs, and the top two bits of
        // Data4[0] hold the variant, binary 10.
        EXPECT_EQ(guid.Data3 >> 12, 4);        // version
        EXPECT_EQ(guid.Data4[0] & 0xC0, 0x80); // variant
        seen.insert(sarnet::com::guidToString(guid));
    }
    // The set collapses duplicates, so 100 entries from 100 calls means that no two GUIDs were
    // equal.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(GuidTest, InterfaceIdentifiersFollowTheType) {
    // uuidOf must yield the standard identifier for each interface type listed here.
    EXPECT_EQ(sarnet::com::guidToString(sarnet::uuidOf<IUnknown>()),
              "{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(sarnet::com::guidToString(sarnet::uuidOf<IDispatch>()),
              "{00020400-0000-0000-C000-000000000046}");
    EXPECT_EQ(sarnet::com::guidToString(sarnet::uuidOf<IDispatchEx>()),
              "{A6EF9860-C720-11D0-9337-00A0C90DCAA9}");
    EXPECT_EQ(sarnet::com::guidToString(sarnet::uuidOf<IConnectionPointContainer>()),
              "{B196B284-BAB4-101A-B69C-00AA00341D07}");
    EXPECT_EQ(sarnet::com::guidToString(sarnet::uuidOf<IObjectSafety>()),
              "{CB5BDC81-93C1-11CF-8F20-00805F2CD064}");
    EXPECT_EQ(sarnet::com::guidToString(sarnet::uuidOf<IProvideClassInfo2>()),
              "{A6BC3AC0-DBAA-11CE-9DE3-00AA004BB851}");
    EXPECT_EQ(sarnet::com::guidToString(sarnet::uuidOf<IErrorInfo>()),
              "{1CF2B120-547D-101B-8E65-08002B2BD119}");
    EXPECT_EQ(sarnet::com::guidToString(sarnet::uuidOf<IStream>()),
              "{0000000C-0000-0000-C000-000000000046}");
}

} // namespace
