// A list window with the list view's table, sort and status icons attached, the icons loaded
// from this test program's resources.
#pragma once

#include "listview/CGavelinSort.h"
#include "listview/CGavelinTable.h"
#include "listview/CStatusIcons.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace gavelin::test {

struct Row {
    LONG key;
    std::vector<std::u16string> cells;
    bool operator==(const Row&) const = default;
};

class ListViewFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void headers(int count);
    // Adds rows by key with the cells' texts through ReplaceItemByKey.
    void addRows(const std::vector<Row>& rows);
    std::vector<Row> rows();
    std::vector<LONG> keys();
    std::u16string cell(int row, int column);
    int image(int row, int column);
    std::u16string imageName(int image);
    DWORD extendedStyle() {
        return static_cast<DWORD>(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    }

    HWND parent = nullptr;
    HWND list = nullptr;
    std::unique_ptr<CStatusIcons> icons;
    std::unique_ptr<CGavelinTable> table;
    std::unique_ptr<CGavelinSort> sort;
};

} // namespace gavelin::test
