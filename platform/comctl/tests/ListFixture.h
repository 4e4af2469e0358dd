// A parent window that records the list view's notifications, and a report-view list in it.
#pragma once

#include "platform/comctl/CommCtrl.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace sarnet::test {

struct Notification {
    UINT code;
    int item;
    int subItem;
    UINT newState;
    UINT oldState;
    WORD key;
};

class ListFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Columns "c0".."c{n-1}" of 50 pixels, then rows with the given keys whose cell 0 reads
    // "r<key>".
    void addColumns(int count);
    void addRows(const std::vector<LPARAM>& keys);
    int insertRow(int at, LPARAM key, const char16_t* text);
    std::u16string cellText(int item, int subItem);
    std::vector<LPARAM> keys();
    int find(LPARAM key, int start = -1);
    UINT state(int item) {
        return static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, item, 0xF));
    }
    void setState(int item, UINT mask, UINT value);
    std::u16string text();
    // Codes of the notifications so far, ignoring insertions and deletions.
    std::vector<UINT> codes();
    std::vector<Notification> changes(); // the LVN_ITEMCHANGED ones

    static std::vector<Notification>& received();
    static LRESULT CALLBACK parentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND parent = nullptr;
    HWND list = nullptr;
};

} // namespace sarnet::test
