#include "listview/CGavelinSort.h"

#include "listview/CStatusIcons.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace {

struct SortCell {
    std::u16string text;
    int image = 0;
};

// The sort cells of every row by key, read once before the list sorts. A key held by two rows
// gives the first row's cell, as a search of the list by key would.
struct SortData {
    SortContext context;
    std::unordered_map<LPARAM, SortCell> cells;
};

char16_t fold(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// The number at the start of the text as wcstod reads it; 0 without one.
double numberOf(const std::u16string& text) {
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
    const auto& data = *reinterpret_cast<const SortData*>(sortData);
    const auto first = data.cells.find(key1);
    const auto second = data.cells.find(key2);
    static const SortCell missing{};
    const SortCell& c1 = first != data.cells.end() ? first->second : missing;
    const SortCell& c2 = second != data.cells.end() ? second->second : missing;
    return CGavelinSort::CompareCells(c1.text, c1.image, c2.text, c2.image, data.context);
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
    m_column = column;
    SortRows();
    UpdateSortIndicator();
    return S_OK;
}

HRESULT CGavelinSort::SetSortDir(LONG direction) {
    m_ascending = direction == 0;
    SortRows();
    UpdateSortIndicator();
    return S_OK;
}

HRESULT CGavelinSort::DisableSort() {
    m_disabled = true;
    return S_OK;
}

void CGavelinSort::OnColumnHeaderClick(LONG column) {
    m_ascending = column == m_column ? !m_ascending : true;
    m_column = column;
    SortRows();
    UpdateSortIndicator();
}

int CGavelinSort::CompareFolded(const std::u16string& a, const std::u16string& b) {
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
    const int r = CompareFolded(text2, text1);
    if (r != 0 || image1 == image2)
        return r;
    return image1 < image2 ? -1 : 1;
}

void CGavelinSort::SortRows() const {
    const HWND list = m_table.List();
    SortData data;
    data.context.column = m_column;
    const LONG property = m_table.PropertyOf(m_column);
    data.context.numeric = property == kNumericReplace || property == kNumericSum;
    data.context.ascending = m_ascending;
    data.context.disabled = m_disabled;
    data.context.list = list;
    LVCOLUMNW column{};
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
    data.cells.reserve(static_cast<std::size_t>(count));
    std::u16string buffer(kMaxCompared + 1, u'\0');
    for (int row = 0; row < count; ++row) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = row;
        if (SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) == FALSE)
            continue;
        const LPARAM key = item.lParam;
        if (data.cells.contains(key))
            continue;
        buffer[0] = u'\0';
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iSubItem = m_column;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(buffer.size());
        item.iImage = 0;
        SortCell cell;
        if (SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) != FALSE) {
            cell.text = UpToNull(buffer);
            cell.image = item.iImage;
        }
        data.cells.emplace(key, std::move(cell));
    }
    SendMessageW(list, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&data),
                 reinterpret_cast<LPARAM>(&compareRows));
}

void CGavelinSort::UpdateSortIndicator() const {
    if (m_disabled)
        return;
    const HWND list = m_table.List();
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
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
    sorted.fmt = LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT | LVCFMT_COL_HAS_IMAGES;
    sorted.iImage = m_ascending ? CStatusIcons::kAscendingImage : CStatusIcons::kDescendingImage;
    SendMessageW(list, LVM_SETCOLUMNW, static_cast<WPARAM>(m_column),
                 reinterpret_cast<LPARAM>(&sorted));
}
