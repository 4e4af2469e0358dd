// Sorting of the list by one column, ascending or descending, as text or as numbers by the
// column's property, with the sort column's header image.
#pragma once

#include "listview/CGavelinTable.h"

#include <string>

// What one sort compares by; lives for one sort.
struct SortContext {
    LONG column = -1;
    bool numeric = false;
    bool ascending = true;
    bool disabled = false;
    HWND list = nullptr;
};

class CGavelinSort {
public:
    // Cell texts take part in a comparison up to this many characters.
    static constexpr std::size_t kMaxCompared = 4095;

    explicit CGavelinSort(const CGavelinTable& table) : m_table(table) {}

    HRESULT GetSortCol(LONG* column) const;
    HRESULT GetSortDir(LONG* direction) const;
    HRESULT SetSortCol(LONG column);
    HRESULT SetSortDir(LONG direction);
    HRESULT DisableSort();
    // A click on a column header: a new column sorts ascending, the same one turns around.
    void OnColumnHeaderClick(LONG column);

    void SortRows() const;
    void UpdateSortIndicator() const;

    // The comparison of two rows' sort cells: negative when row 1 belongs first.
    static int CompareCells(const std::u16string& text1, int image1, const std::u16string& text2,
                            int image2, const SortContext& context);
    // Case-insensitive for A-Z only, by UTF-16 code units: the difference of the first pair
    // that differs, or 0.
    static int CompareFolded(const std::u16string& a, const std::u16string& b);

private:
    const CGavelinTable& m_table;
    LONG m_column = -1;
    bool m_ascending = true;
    bool m_disabled = false;
};
