// The contents of one list-view control: columns, items with their cells and states, and an
// index of the items' application values, so that finding a row by its value does not scan the
// list. Knows nothing of windows; ListViewWindow turns messages into calls here.
#pragma once

#include "platform/comctl/CommCtrl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sarnet {

class ListView {
public:
    struct Column {
        int fmt = LVCFMT_LEFT;
        int width = 0;
        std::u16string text;
        int subItem = 0;
        int image = I_IMAGENONE;
        int order = 0;
    };
    struct Cell {
        std::u16string text;
        int image = I_IMAGENONE;
    };
    struct Item {
        LPARAM param = 0;
        UINT state = 0;
        int indent = 0;
        std::vector<Cell> cells; // cell 0 is the item's own; missing cells are empty
        std::size_t position = 0;
    };

    // Columns.
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    const Column* column(int index) const;
    Column* column(int index);
    // Inserts before `index` (appends past the end); the new column's index.
    int insertColumn(int index, Column column);
    bool deleteColumn(int index);

    // Items.
    int itemCount() const { return static_cast<int>(m_items.size()); }
    const Item* item(int index) const;
    Item* item(int index);
    // Inserts before `index` (appends past the end); the new item's index.
    int insertItem(int index, Item item);
    bool deleteItem(int index);
    void deleteAll();
    // A cell of an existing item within the columns (cell 0 always); null otherwise.
    const Cell* cell(int item, int subItem) const;
    Cell* mutableCell(int item, int subItem);
    bool setParam(int item, LPARAM param);

    // The first item after `start` (-1: from the beginning) with the value, or -1; with `wrap`
    // the search goes on from the beginning.
    int findParam(LPARAM param, int start, bool wrap) const;
    // The first item after `start` whose text equals (or, with `partial`, begins with) the text,
    // compared without regard to case.
    int findText(const std::u16string& text, int start, bool partial, bool wrap) const;

    // Sorts stably with the comparison, which gets the application values of two items. The
    // comparison may read the list; if it changes the list, the order stays and false returns.
    bool sort(PFNLVCOMPARE compare, LPARAM context);

    // Changes the state bits in `mask`; the old state, or 0 for no item. The window keeps the
    // focus on one item at most; the item that gained it last is the focused one.
    UINT setState(int item, UINT mask, UINT state);
    int focusedItem() const;
    int selectedCount() const;
    // The next item after `start` with all the LVNI_ state flags, or -1.
    int nextItem(int start, UINT flags) const;

    DWORD extendedStyle = 0;
    HIMAGELIST smallImages = nullptr;
    HIMAGELIST normalImages = nullptr;
    HIMAGELIST stateImages = nullptr;
    HFONT font = nullptr;
    int topIndex = 0;

private:
    void renumber() const;
    void indexAdd(Item* item);
    void indexRemove(Item* item);

    std::vector<Column> m_columns;
    std::vector<std::unique_ptr<Item>> m_items;
    std::unordered_map<LPARAM, std::vector<Item*>> m_byParam;
    Item* m_focus = nullptr; // the item that last gained LVIS_FOCUSED
    mutable bool m_positionsStale = false;
    std::uint64_t m_generation = 0; // changes with every insertion, deletion and sort
};

} // namespace sarnet
