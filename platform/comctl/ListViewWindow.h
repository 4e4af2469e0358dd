// The list-view window: turns list-view messages into changes of its ListView, turns mouse and
// keyboard input into selection changes and notifications to the parent, and paints its rows
// into a device context. Report view only: the other views show as the report view does.
#pragma once

#include "platform/comctl/ListView.h"

#include <string>

namespace sarnet {

class ListViewWindow {
public:
    static constexpr int kHeaderHeight = 20;
    static constexpr int kMinRowHeight = 17;

    // Registers "SysListView32" once per process.
    static void registerClass();
    // The list view of a window of that class, else null.
    static ListViewWindow* of(HWND hwnd);

    explicit ListViewWindow(HWND hwnd) : m_hwnd(hwnd) {}

    const ListView& list() const { return m_list; }
    // The rows' area starts below the header; a row's rectangle is in client coordinates.
    int headerHeight() const;
    int rowHeight() const;
    int countPerPage() const;
    RECT itemRect(int item) const;
    RECT headerRect(int column) const;
    void ensureVisible(int item);
    std::u16string imageName(int image) const;

private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT handleListMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT handleItemMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    LRESULT handleColumnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);

    LRESULT insertItem(const LVITEMW* item);
    bool getItem(LVITEMW* item) const;
    bool setItem(const LVITEMW* item);
    int getItemText(int index, LVITEMW* item) const;
    bool setItemText(int index, const LVITEMW* item);
    int findItem(int start, const LVFINDINFOW* info) const;
    int insertColumn(int index, const LVCOLUMNW* column);
    bool getColumn(int index, LVCOLUMNW* column) const;
    bool setColumn(int index, const LVCOLUMNW* column);
    int hitTest(LVHITTESTINFO* info) const;
    int columnAt(int x) const;

    // State changes with LVN_ITEMCHANGED; false when the window went away meanwhile.
    bool changeState(int item, UINT mask, UINT state);
    bool changeAllStates(UINT mask, UINT state);
    bool selectOnly(int item);

    void buttonDown(bool right, POINT point, bool doubleClick);
    void buttonUp(bool right, POINT point);
    void keyDown(UINT key);
    // Sends the notification to the parent; false when this window is gone afterwards.
    bool notify(NMHDR& header, UINT code) const;
    bool notifyItem(UINT code, int item, int subItem, POINT point) const;

    void paint(HDC dc) const;
    void invalidate() const;

    HWND m_hwnd;
    ListView m_list;
    int m_pressedColumn = -1;
    int m_pressedButton = -1; // 0 left, 1 right, -1 none
};

} // namespace sarnet
