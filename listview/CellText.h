// Texts of list cells: the leading integer of a text, "%ld" formatting, and the merge of a new
// value into a cell according to the column's property.
#pragma once

#include "platform/base/Types.h"

#include <string>

// Column properties: how SetItemByKey merges a value, and how the column sorts.
enum ColumnProperty : LONG {
    kReplace = 0,
    kAppendIfDifferent = 1,
    kSum = 2,
    kAppend = 3,
    kAppendIfAbsent = 4,
    kYesNo = 5,
    kNumericReplace = 6,
    kNumericSum = 7,
};

// Characters a cell merge may produce in SetItemByKey (a 1,024-character buffer).
constexpr std::size_t kMaxMergedCell = 1023;

// The optionally signed decimal integer at the start of the text, after white space, as wcstol
// reads it in base 10; 0 without one; saturated at the 32-bit limits.
LONG LeadingInteger(const std::u16string& text);
std::u16string FormatLong(LONG value);
// The text up to its first null character.
std::u16string UpToNull(const std::u16string& text);

struct MergeTexts {
    std::u16string separator = u", ";
    std::u16string yes = u"yes";
    std::u16string no = u"-";
};

// The cell's new text when `value` is merged into `present` under `property`, cut to
// kMaxMergedCell characters.
std::u16string MergeCellText(const std::u16string& present, const std::u16string& value,
                             LONG property, const MergeTexts& texts);
