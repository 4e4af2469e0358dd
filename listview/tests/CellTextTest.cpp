/*
 * Table-driven checks of LeadingInteger against wcstol-like parsing and of MergeCellText for each
 * column property, separator and length limit.
 */
#include "listview/CellText.h"

#include <gtest/gtest.h>

TEST(CellText, LeadingIntegerReadsLikeWcstol) {
    struct Case {
        const char16_t* text;
        LONG expected;
    };
    // "- 5" gives 0 because a sign must be followed directly by a digit, and "1.9" stops at the
    // dot.
    const Case cases[] = {{u"42", 42},
                          {u"  -7 apples", -7},
                          {u"+3", 3},
                          {u"x12", 0},
                          {u"", 0},
                          {u"\t\n 5", 5},
                          {u"- 5", 0},
                          {u"2147483647", 2147483647},
                          {u"2147483648", 2147483647},
                          {u"-2147483649", -2147483647 - 1},
                          {u"99999999999999999999", 2147483647},
                          {u"1.9", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(LeadingInteger(c.text), c.expected)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST(CellText, MergeFollowsTheColumnProperty) {
    const MergeTexts texts;
    struct Case {
        LONG property;
        const char16_t* present;
        const char16_t* value;
        const char16_t* expected;
    };
    // Property 2 shows the wrapping sum (2147483647 + 1 gives -2147483648). "Yes" shows that the
    // yes text must match exactly. Properties 8 and -1 show that unknown properties keep the
    // present text.
    const Case cases[] = {
        {0, u"a", u"b", u"b"},          {6, u"a", u"", u""},
        {3, u"", u"a", u"a"},           {3, u"a", u"b", u"a, b"},
        {3, u"a, b", u"b", u"a, b, b"}, {1, u"a", u"a", u"a"},
        {1, u"a", u"b", u"a, b"},       {1, u"a, b", u"a", u"a, b, a"},
        {4, u"a, b", u"b", u"a, b"},    {4, u"a, b", u"c", u"a, b, c"},
        {4, u"a, b", u"", u"a, b"},     {4, u"", u"", u""},
        {2, u"3", u"4", u"7"},          {2, u"x", u"4", u"4"},
        {7, u"-3", u"1", u"-2"},        {2, u"2147483647", u"1", u"-2147483648"},
        {5, u"", u"0", u"-"},           {5, u"-", u"2", u"yes"},
        {5, u"yes", u"0", u"yes"},      {5, u"Yes", u"0", u"-"},
        {8, u"keep", u"x", u"keep"},    {-1, u"keep", u"x", u"keep"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MergeCellText(c.present, c.value, c.property, texts), std::u16string(c.expected))
            << "property " << c.property;
}

TEST(CellText, MergeUsesTheSeparatorAndStaysWithinTheCell) {
    MergeTexts texts;
    texts.separator = u"; ";
    EXPECT_EQ(MergeCellText(u"a", u"b", kAppend, texts), u"a; b");
    // Worked example: 1020 x characters plus "; " plus "abcdef" is 1028 characters. It is cut to
    // 1023, so it ends at "a", and substr(1018) is "xx; a".
    const std::u16string full(1020, u'x');
    const std::u16string merged = MergeCellText(full, u"abcdef", kAppend, texts);
    EXPECT_EQ(merged.size(), kMaxMergedCell);
    EXPECT_EQ(merged.substr(1018), u"xx; a");
    EXPECT_EQ(MergeCellText(u"", std::u16string(2000, u'y'), kReplace, texts).size(),
              kMaxMergedCell);
}
