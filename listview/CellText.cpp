/*
 * Reads the leading integer of a text as wcstol would in base 10, clamped to 32 bits, and formats
 * a LONG as decimal text. MergeCellText combines a new value with a cell's present text according
 * to the column property. The sum properties use LeadingInteger and FormatLong, the append
 * properties use append, and every result is cut to kMaxMergedCell.
 */
#include "listview/CellText.h"

#include <climits>
#include <cstdint>

namespace {

bool isSpace(char16_t c) {
    // Covers the space and the characters tab through carriage return (0x09 to 0x0D).
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

std::u16string append(const std::u16string& present, const std::u16string& value,
                      const std::u16string& separator) {
    // An empty present text gives the value alone, with no leading separator.
    return present.empty() ? value : present + separator + value;
}

// The sum is taken in unsigned 32-bit arithmetic, so it wraps: 2147483647 + 1 gives -2147483648.
LONG wrappingSum(LONG a, LONG b) {
    return static_cast<LONG>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace

LONG LeadingInteger(const std::u16string& text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Holding the value at INT32_MAX + 1 lets "-2147483648" reach INT32_MIN exactly, and keeps
        // very long digit runs from overflowing long long.
        if (value > static_cast<long long>(INT32_MAX) + 1)
            value = static_cast<long long>(INT32_MAX) + 1; // saturated; more digits change nothing
    }
    if (negative)
        value = -value;
    // Worked example: "2147483648" gives INT32_MAX. "-2147483649" is held at 2147483648, negated,
    // and gives INT32_MIN.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<LONG>(value);
}

std::u16string FormatLong(LONG value) {
    // The digits and sign from to_string are ASCII, so widening each char gives the same text.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string UpToNull(const std::u16string& text) {
    // When there is no null character, find returns npos and substr keeps the whole text.
    return text.substr(0, text.find(u'\0'));
}

std::u16string MergeCellText(const std::u16string& present, const std::u16string& value,
                             LONG property, const MergeTexts& texts) {
    std::u16string result;
    switch (property) {
    case kReplace:
    case kNumericReplace:
        result = value;
        break;
    case kAppendIfDifferent:
        // The value is skipped only when it equals the whole present text; "a, b" plus "a" gives
        // "a, b, a".
        result = value == present ? present : append(present, value, texts.separator);
        break;
    case kSum:
    case kNumericSum:
        result = FormatLong(wrappingSum(LeadingInteger(present), LeadingInteger(value)));
        break;
    case kAppend:
        result = append(present, value, texts.separator);
        break;
    case kAppendIfAbsent:
        // This is a substring search, so an empty value or "b" in "a, b" counts as present and
        // leaves the text unchanged.
        result = present.find(value) != std::u16string::npos
                     ? present
                     : append(present, value, texts.separator);
        break;
    case kYesNo:
        // Once the cell equals the yes text it stays that way. The comparison is case-sensitive,
        // so "Yes" does not match "yes".
        if (present == texts.yes)
            result = present;
        else
            result = LeadingInteger(value) > 0 ? texts.yes : texts.no;
        break;
    // An unknown property leaves the cell text as it is.
    default:
        result = present;
        break;
    }
    if (result.size() > kMaxMergedCell)
        result.resize(kMaxMergedCell);
    return result;
}
