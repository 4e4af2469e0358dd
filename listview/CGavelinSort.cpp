/*
 * Sorts a list-view control by one column and marks that column's header with a direction image.
 * SortRows reads each row's key (the item lParam), along with the sorted column's text and image,
 * once. It turns each into a float: the parsed number for numeric columns, or a rank from
 * CompareCells for text columns. LVM_SORTITEMS then calls compareRows, which only looks these
 * floats up in an open-addressing table. The setters and header clicks update m_column or
 * m_ascending, then sort and redraw the indicator in that order, and DisableSort stops both.
 */
#include "listview/CGavelinSort.h"

#include "listview/CStatusIcons.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The sort value of every row by key, by open addressing in one compact table, since a sort
// looks up two keys per comparison: numeric columns keep the number, text columns a rank.
class SortValues {
public:
    // The size is the smallest power of two, at least 16, that is not below 1.5 times the row
    // count; for example, 100 rows gives 150, which becomes 256. The power of two lets probing
    // wrap with a mask. Because each key is added once, at most `rows` slots are used, so a free
    // slot always ends the probe loops.
    explicit SortValues(std::size_t rows) {
        std::size_t size = 16;
        while (size < rows + rows / 2)
            size *= 2;
        m_slots.assign(size, Slot{});
    }
    // False when the key is present already: the first row with a key keeps its value.
    bool add(LONG key, float value) {
        // Linear probing: the next slot is taken, wrapping to 0 through the mask.
        for (std::size_t i = hash(key);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& slot = m_slots[i];
            if (!slot.used) {
                slot = Slot{key, value, true};
                return true;
            }
            if (slot.key == key)
                return false;
        }
    }
    bool contains(LONG key) const { return find(key) != nullptr; }
    // The value of a row, 0 for a key without one.
    float value(LONG key) const {
        const Slot* slot = find(key);
        return slot != nullptr ? slot->value : 0.0f;
    }

private:
    struct Slot {
        LONG key = 0;
        float value = 0;
        bool used = false;
    };
    const Slot* find(LONG key) const {
        for (std::size_t i = hash(key);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot& slot = m_slots[i];
            // No slot is ever cleared, so an unused slot proves that the key is absent.
            if (!slot.used)
                return nullptr;
            if (slot.key == key)
                return &slot;
        }
    }
    std::size_t hash(LONG key) const {
        // The key's 32 bits are multiplied into 64 bits, the lowest 20 bits are dropped, and the
        // rest is masked to a slot index.
        return static_cast<std::size_t>(
                   (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key)) *
                    0x9E3779B97F4A7C15ull) >>
                   20) &
               (m_slots.size() - 1);
    }
    std::vector<Slot> m_slots;
};

// What a sort compares by, read from the list once before it sorts.
struct SortData {
    // compareRows receives this by address through LVM_SORTITEMS. It lives on SortRows' stack,
    // which is valid because the message returns only after the sort.
    SortContext context;
    SortValues values;
};

struct SortCell {
    LONG key = 0;
    std::u16string text;
    int image = 0;
};

// Only ASCII letters fold; any other code unit compares by its value.
char16_t fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// The number at the start of the text as wcstod reads it; 0 without one.
double numberOf(const std::u16string& text) {
    // Reading stops at the first NUL or non-ASCII unit, so "12.5 kB" gives 12.5, while a text that
    // starts with a non-ASCII letter gives 0.
    std::string narrow;
    for (const char16_t c : text) {
        if (c == 0 || c > 0x7F)
            break;
        narrow += static_cast<char>(c);
    }
    return std::strtod(narrow.c_str(), nullptr);
}

// The difference truncated toward zero, kept within 32 bits with its sign.
int truncatedDifference(float a, float b) {
    // Because of truncation, values less than 1 apart compare equal: 0.9 - 0.2 = 0.7 becomes 0.
    // Out-of-range differences are clamped, and a NaN gives 0.
    const float difference = a - b;
    if (std::isnan(difference))
        return 0;
    if (difference >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (difference <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(difference);
}

int compareRows(LPARAM key1, LPARAM key2, LPARAM sortData) {
    // The keys are the item lParams, cut to LONG the same way SortRows cut them. A key without a
    // value compares as 0.
    const auto& data = *reinterpret_cast<const SortData*>(sortData);
    const SortContext& context = data.context;
    const float v1 = data.values.value(static_cast<LONG>(key1));
    const float v2 = data.values.value(static_cast<LONG>(key2));
    if (context.numeric)
        return context.ascending ? truncatedDifference(v1, v2) : truncatedDifference(v2, v1);
    // Text ranks were built with the sort direction already applied, so only their order is needed
    // here.
    return (v1 > v2) - (v1 < v2);
}

// Ranks of text cells: cells sorted by the comparison (an ordering of whole texts and images,
// so that ranks give every comparison its sign), equal cells sharing a rank.
std::vector<float> ranksOf(const std::vector<SortCell>& cells, const SortContext& context) {
    // Indices are sorted rather than the cells, so each rank can be written back at its cell's own
    // position.
    std::vector<std::uint32_t> order(cells.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto compare = [&](std::uint32_t a, std::uint32_t b) {
        return CGavelinSort::CompareCells(cells[a].text, cells[a].image, cells[b].text,
                                          cells[b].image, context);
    };
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
    std::vector<float> rank(cells.size());
    float current = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Neighbours that compare equal share a rank. For example, ascending "b", "A", "a" with
        // equal images gives "A" and "a" rank 0 and "b" rank 1.
        if (i > 0 && compare(order[i - 1], order[i]) != 0)
            ++current;
        rank[order[i]] = current;
    }
    return rank;
}

} // namespace

HRESULT CGavelinSort::GetSortCol(LONG* column) const {
    if (column == nullptr)
        return E_POINTER;
    *column = m_column;
    return S_OK;
}

HRESULT CGavelinSort::GetSortDir(LONG* direction) const {
    if (direction == nullptr)
        return E_POINTER;
    *direction = m_ascending ? 0 : 1;
    return S_OK;
}

HRESULT CGavelinSort::SetSortCol(LONG column) {
    // The direction is kept as it is; only the column changes.
    m_column = column;
    SortRows();
    UpdateSortIndicator();
    return S_OK;
}

HRESULT CGavelinSort::SetSortDir(LONG direction) {
    // Only 0 means ascending; any other value sorts descending.
    m_ascending = direction == 0;
    SortRows();
    UpdateSortIndicator();
    return S_OK;
}

HRESULT CGavelinSort::DisableSort() {
    // Later sorts and indicator updates return at once. Header marks that are already drawn stay
    // as they are.
    m_disabled = true;
    return S_OK;
}

void CGavelinSort::OnColumnHeaderClick(LONG column) {
    // Clicking the sorted column flips the direction, and any other column starts ascending.
    m_ascending = column == m_column ? !m_ascending : true;
    m_column = column;
    SortRows();
    UpdateSortIndicator();
}

int CGavelinSort::CompareFolded(const std::u16string& a, const std::u16string& b) {
    // Past its end, a string reads as NUL, so a prefix sorts first: "ab" against "abc" gives 0 -
    // 'c', which is negative. A NUL inside a string also ends the comparison.
    for (std::size_t i = 0;; ++i) {
        const char16_t x = i < a.size() ? fold(a[i]) : u'\0';
        const char16_t y = i < b.size() ? fold(b[i]) : u'\0';
        if (x != y)
            return static_cast<int>(x) - static_cast<int>(y);
        if (x == u'\0')
            return 0;
    }
}

int CGavelinSort::CompareCells(const std::u16string& text1, int image1, const std::u16string& text2,
                               int image2, const SortContext& context) {
    if (context.disabled)
        return 0;
    // Numeric columns ignore images and use the truncated difference, so numbers less than 1 apart
    // are equal.
    if (context.numeric) {
        const auto f1 = static_cast<float>(numberOf(text1));
        const auto f2 = static_cast<float>(numberOf(text2));
        return context.ascending ? truncatedDifference(f1, f2) : truncatedDifference(f2, f1);
    }
    if (context.ascending) {
        const int r = CompareFolded(text1, text2);
        if (r != 0 || image1 == image2)
            return r;
        return image1 > image2 ? -1 : 1; // the higher image first
    }
    // Descending swaps the texts, and text ties then put the lower image first.
    const int r = CompareFolded(text2, text1);
    if (r != 0 || image1 == image2)
        return r;
    return image1 < image2 ? -1 : 1;
}

void CGavelinSort::SortRows() const {
    const HWND list = m_table.List();
    LVCOLUMNW column{};
    // The column query only tests whether the column exists; the width it fills in is not used.
    column.mask = LVCF_WIDTH;
    // Every comparison would report equal, and a column the list lacks has no cells to compare:
    // the stable sort would leave the order as it is.
    if (m_disabled || m_column < 0 ||
        SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(m_column),
                     reinterpret_cast<LPARAM>(&column)) == FALSE)
        return;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    if (count < 2)
        return;
    // data.values receives the numbers or ranks below and is what compareRows reads during the
    // sort.
    SortData data{SortContext{}, SortValues(static_cast<std::size_t>(count))};
    const LONG property = m_table.PropertyOf(m_column);
    data.context.column = m_column;
    // Only these two column properties sort by number; every other column sorts as text.
    data.context.numeric = property == kNumericReplace || property == kNumericSum;
    data.context.ascending = m_ascending;
    data.context.list = list;
    // Each key's cell, from the first row that holds the key.
    std::vector<SortCell> cells;
    cells.reserve(static_cast<std::size_t>(count));
    // A separate table detects repeated keys. Rows that share a key get the first row's cell, so
    // compareRows treats them as equal.
    SortValues seen(static_cast<std::size_t>(count));
    // The control truncates longer texts to fit, so only the first kMaxCompared units take part in
    // a comparison.
    std::u16string buffer(kMaxCompared + 1, u'\0');
    for (int row = 0; row < count; ++row) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        // A row whose key cannot be read gets no value and compares as 0.
        if (SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) == FALSE)
            continue;
        SortCell cell;
        cell.key = static_cast<LONG>(item.lParam);
        if (!seen.add(cell.key, 0))
            continue;
        // Cleared before each read so that a cell whose text is not written reads as empty, not as
        // the previous row's text.
        buffer[0] = u'\0';
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iSubItem = m_column;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(buffer.size());
        item.iImage = 0;
        if (SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != FALSE) {
            cell.text.assign(buffer.data());
            cell.image = item.iImage;
        }
        cells.push_back(std::move(cell));
    }
    if (data.context.numeric) {
        for (const SortCell& cell : cells)
            data.values.add(cell.key, static_cast<float>(numberOf(cell.text)));
    } else {
        const std::vector<float> ranks = ranksOf(cells, data.context);
        for (std::size_t i = 0; i < cells.size(); ++i)
            data.values.add(cells[i].key, ranks[i]);
    }
    // LVM_SORTITEMS passes the WPARAM to compareRows as sortData and each item's lParam as its
    // key.
    SendMessageW(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&data),
                 reinterpret_cast<LPARAM>(&compareRows));
}

void CGavelinSort::UpdateSortIndicator() const {
    if (m_disabled)
        return;
    const HWND list = m_table.List();
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    // Walks the columns until the query fails, resetting each one to a plain left format that
    // drops any image.
    for (int i = 0; SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(i),
                                 reinterpret_cast<LPARAM>(&column)) != FALSE;
         ++i) {
        LVCOLUMNW plain{};
        plain.mask = LVCF_FMT;
        plain.fmt = LVCFMT_LEFT;
        SendMessageW(list, LVM_SETCOLUMNW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&plain));
        column.mask = LVCF_WIDTH;
    }
    LVCOLUMNW sorted{};
    sorted.mask = LVCF_FMT | LVCF_IMAGE;
    // After every column has been reset, only the sorted column shows the image, drawn to the
    // right of its title.
    sorted.fmt = LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT | LVCFMT_COL_HAS_IMAGES;
    sorted.iImage = m_ascending ? CStatusIcons::kAscendingImage : CStatusIcons::kDescendingImage;
    SendMessageW(list, LVM_SETCOLUMNW, static_cast<WPARAM>(m_column),
                 reinterpret_cast<LPARAM>(&sorted));
}
