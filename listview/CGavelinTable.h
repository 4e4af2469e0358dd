// The table of a list view: columns with their merge properties, rows keyed by the page, cell
// texts, and the import of a whole table from a script array. Rows and cells live only in the
// list window; this class keeps the column properties, bad columns, separator and yes/no texts.
#pragma once

#include "listview/CStatusIcons.h"
#include "listview/CellText.h"
#include "platform/com/Com.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CGavelinTable {
public:
    static constexpr int kMaxBadColumns = 20;

    explicit CGavelinTable(const CStatusIcons& icons) : m_icons(icons) {}

    void Attach(HWND list) { m_list = list; }
    HWND List() const { return m_list; }

    HRESULT SetHeader(LONG position, const std::u16string& text, LONG width);
    HRESULT ClearHeader();
    HRESULT GetHeaderWidth(LONG column, LONG* width) const;
    HRESULT SetColumnProperty(LONG column, LONG property);
    HRESULT AddBadCol(LONG column);
    HRESULT ClearBadCols();
    HRESULT PutSeparator(BSTR separator);
    HRESULT SetYesNoStr(BSTR yes, BSTR no);
    HRESULT AddItem(LONG key, bool update = true);
    HRESULT ClearTable();
    HRESULT GetCount(LONG* count) const;
    HRESULT GetKey(LONG index, LONG* key) const;
    HRESULT GetItemByKey(LONG key, LONG column, BSTR* text) const;
    HRESULT SetItemByKey(LONG key, LONG column, const std::u16string& value);
    HRESULT ReplaceItemByKey(LONG key, LONG column, const std::u16string& value);
    HRESULT InsertTable(IUnknown* table, LONG columns);

    // The column's property; columns outside the property table count as appending text (3).
    LONG PropertyOf(LONG column) const;
    // The position of the row with the key (the first one), or -1.
    int FindRowByKey(LONG key) const;
    const MergeTexts& Texts() const { return m_texts; }

private:
    int ListColumnCount() const;
    void ResetRows();
    bool ReadCell(int row, LONG column, std::size_t maxChars, std::u16string& text) const;
    void SetCellText(int row, LONG column, const std::u16string& text) const;
    HRESULT ImportRows(IDispatchEx* array, LONG length, int columns);

    const CStatusIcons& m_icons;
    mutable std::u16string m_readBuffer; // reused by cell reads
    HWND m_list = nullptr;
    LONG m_insertPosition = 0;
    // 1 + the highest header position since ClearHeader; a page may name any position, so the
    // property table holds only the entries that differ from appending text (3).
    std::int64_t m_columnCount = 0;
    std::map<LONG, LONG> m_properties;
    std::vector<LONG> m_badColumns;
    MergeTexts m_texts;
};
