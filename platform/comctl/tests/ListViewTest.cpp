/*
 * Tests the report-view list through the messages and simulated input it accepts. Each test adds
 * columns and rows through the fixture helpers, then drives the list with SendMessageW or the
 * simulated clicks and keys. It then checks the list's answers and the notifications its parent
 * recorded. The expected numbers rest on a 20-pixel header, 17-pixel rows and six rows per page,
 * as the computed points and counts below show. Tests that look at the notifications of one action
 * clear received() first, so that only that action's notifications remain.
 */
#include "ListFixture.h"

#include "platform/user/Gdi.h"

#include <algorithm>

using sarnet::test::ListFixture;

using ListView = ListFixture;

TEST_F(ListView, ColumnsKeepTheirCellsWhenColumnsAreInsertedOrDeleted) {
    addColumns(2);
    addRows({1});
    std::u16string second = u"second";
    LVITEMW lv{};
    lv.iSubItem = 1;
    lv.pszText = second.data();
    // Sets cell 1 of row 0. The same structure is reused below with only iSubItem changed, so
    // pszText still points at "second".
    ASSERT_TRUE(SendMessageW(list, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&lv)));
    lv.iSubItem = 2; // beyond the columns
    EXPECT_FALSE(SendMessageW(list, LVM_SETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&lv)));

    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 30;
    // Inserting at 1 returns the new column's index. Cell 0 stays "r1", the new cell 1 is empty
    // and "second" shifts to cell 2.
    EXPECT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)), 1);
    EXPECT_EQ(cellText(0, 0), u"r1");
    EXPECT_EQ(cellText(0, 1), u"");
    EXPECT_EQ(cellText(0, 2), u"second");

    // Deleting column 0 takes "r1" with it and shifts the remaining cells left by one, so "second"
    // is back at 1.
    EXPECT_TRUE(SendMessageW(list, LVM_DELETECOLUMN, 0, 0));
    EXPECT_EQ(cellText(0, 1), u"second");
    // Deletes column 0 until the call fails, that is, until no column is left. Reading a column
    // then fails, and row 0 has no text even in cell 0.
    while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0)) {
    }
    column.mask = LVCF_WIDTH;
    EXPECT_FALSE(SendMessageW(list, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)));
    EXPECT_EQ(cellText(0, 0), u"");
}

TEST_F(ListView, ColumnFieldsReadBackAsSet) {
    addColumns(2);
    LVCOLUMNW set{};
    set.mask = LVCF_FMT | LVCF_IMAGE;
    set.fmt = LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT | LVCFMT_COL_HAS_IMAGES;
    set.iImage = 2;
    // Only the format and image of column 1 are set; its width and caption stay as addColumns left
    // them.
    ASSERT_TRUE(SendMessageW(list, LVM_SETCOLUMNW, 1, reinterpret_cast<LPARAM>(&set)));
    WCHAR caption[2] = {};
    LVCOLUMNW get{};
    get.mask = LVCF_FMT | LVCF_IMAGE | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    get.pszText = caption;
    get.cchTextMax = 2; // room for one character
    // The read asks for every field. Width 50 and caption "c1" come from addColumns, and the
    // two-character buffer cuts the caption to "c" plus its terminator.
    ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(get.fmt, 0x9800);
    EXPECT_EQ(get.iImage, 2);
    EXPECT_EQ(get.cx, 50);
    EXPECT_EQ(get.iSubItem, 1);
    EXPECT_EQ(std::u16string(caption), u"c");
    // Only columns 0 and 1 exist, so reading column 2 fails.
    EXPECT_FALSE(SendMessageW(list, LVM_GETCOLUMNW, 2, reinterpret_cast<LPARAM>(&get)));
}

TEST_F(ListView, ItemTextIsCutToTheCallersBuffer) {
    addColumns(1);
    insertRow(0, 1, u"abcdef");
    WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
    LVITEMW lv{};
    lv.pszText = buffer;
    lv.cchTextMax = 4;
    // The buffer holds four characters, so "abcdef" comes back as "abc" plus a terminator, and the
    // call returns the 3 characters copied.
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&lv)), 3);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    // Row 5 does not exist and the second call passes no LVITEMW; both return 0 characters.
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 5, reinterpret_cast<LPARAM>(&lv)), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 0, 0), 0);
}

TEST_F(ListView, ItemsReadBackImageParamAndStateAndDefaultToImageZero) {
    addColumns(2);
    addRows({4});
    LVITEMW lv{};
    lv.mask = LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
    lv.stateMask = 0xF;
    // Row 0 was added without an image. It reads back image 0, its key from addRows as the
    // parameter, and no state bits under the 0xF mask.
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv)));
    EXPECT_EQ(lv.iImage, 0);
    EXPECT_EQ(lv.lParam, 4);
    EXPECT_EQ(lv.state, 0u);
    // A subitem never given an image reads back I_IMAGENONE rather than 0.
    lv.iSubItem = 1;
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv)));
    EXPECT_EQ(lv.iImage, I_IMAGENONE);

    LVITEMW set{};
    set.mask = LVIF_IMAGE | LVIF_TEXT;
    set.iSubItem = 1;
    std::u16string t = u"x";
    set.pszText = t.data();
    set.iImage = 7;
    // Sets both the image and the text of cell 1. The read that follows reuses lv, which still
    // names subitem 1.
    ASSERT_TRUE(SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv)));
    EXPECT_EQ(lv.iImage, 7);
    EXPECT_EQ(cellText(0, 1), u"x");
    // The list has one row, so row 1 cannot be read.
    lv.iItem = 1;
    EXPECT_FALSE(SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv)));
}

TEST_F(ListView, FindByParamGivesTheFirstMatchAfterTheStart) {
    addColumns(1);
    addRows({5, 7, 5, 9});
    struct Case {
        LPARAM key;
        int start;
        bool wrap;
        int expected;
    };
    // Rows hold keys 5, 7, 5, 9. A start of -1 searches from row 0; any other start searches only
    // the rows after it. So key 5 from row 0 finds row 2, and from row 2 it finds nothing unless
    // LVFI_WRAP brings the search back to row 0. With wrapping, key 7 from row 1 comes round to
    // row 1 itself. A start of 10, past the end, finds nothing.
    const Case cases[] = {
        {5, -1, false, 0}, {5, 0, false, 2},   {5, 2, false, -1}, {5, 2, true, 0},
        {9, -1, false, 3}, {8, -1, false, -1}, {7, 1, true, 1},   {9, 10, false, -1},
    };
    for (const auto& c : cases) {
        LVFINDINFOW info{};
        info.flags = LVFI_PARAM | (c.wrap ? LVFI_WRAP : 0);
        info.lParam = c.key;
        EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(c.start),
                               reinterpret_cast<LPARAM>(&info)),
                  c.expected)
            << "key " << c.key << " start " << c.start;
    }
}

TEST_F(ListView, FindByParamFollowsInsertionsDeletionsSortsAndNewValues) {
    addColumns(1);
    addRows({1, 2, 3, 4});
    // Keys become 9, 1, 2, 3, 4. Inserting at the front shifts every row down by one, so key 4 is
    // now found at 4.
    insertRow(0, 9, u"front");
    EXPECT_EQ(find(9), 0);
    EXPECT_EQ(find(4), 4);
    ASSERT_TRUE(SendMessageW(list, LVM_DELETEITEM, 2, 0)); // key 2
    EXPECT_EQ(find(2), -1);
    // After the deletion the rows read 9, 1, 3, 4, so key 3 is at 2.
    EXPECT_EQ(find(3), 2);
    // Returns b - a so that larger keys come first: 9, 1, 3, 4 sorts to 9, 4, 3, 1.
    const PFNLVCOMPARE descending = [](LPARAM a, LPARAM b, LPARAM) {
        return static_cast<int>(b - a);
    };
    ASSERT_TRUE(SendMessageW(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(descending)));
    EXPECT_EQ(keys(), (std::vector<LPARAM>{9, 4, 3, 1}));
    EXPECT_EQ(find(1), 3);
    EXPECT_EQ(find(9), 0);
    LVITEMW lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = 1;
    lv.lParam = 40;
    // Changing row 1's parameter from 4 to 40 must drop the old key from the search and find the
    // new one at the same row.
    ASSERT_TRUE(SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lv)));
    EXPECT_EQ(find(4), -1);
    EXPECT_EQ(find(40), 1);
    // Once every row is gone, no key is found.
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(find(40), -1);
}

TEST_F(ListView, FindByTextIgnoresCaseAndMatchesPrefixesWhenPartial) {
    addColumns(1);
    insertRow(0, 1, u"Alpha");
    insertRow(1, 2, u"beta");
    struct Case {
        const char16_t* text;
        UINT flags;
        int expected;
    };
    // Rows read "Alpha" and "beta". LVFI_STRING needs the whole text in any case, so "BETA" finds
    // row 1 while "al" finds nothing. LVFI_PARTIAL accepts "al" as a prefix of "Alpha".
    const Case cases[] = {{u"BETA", LVFI_STRING, 1},
                          {u"al", LVFI_STRING, -1},
                          {u"al", LVFI_PARTIAL, 0},
                          {u"gamma", LVFI_STRING, -1}};
    for (const auto& c : cases) {
        LVFINDINFOW info{};
        info.flags = c.flags;
        info.psz = c.text;
        EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(&info)),
                  c.expected);
    }
}

TEST_F(ListView, SortKeepsTheOrderOfRowsThatCompareEqual) {
    addColumns(1);
    addRows({31, 12, 40, 22, 10, 41, 2});
    // A comparison that always answers 0 must leave the seven rows exactly as they were added.
    const PFNLVCOMPARE equal = [](LPARAM, LPARAM, LPARAM) { return 0; };
    ASSERT_TRUE(SendMessageW(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(equal)));
    EXPECT_EQ(keys(), (std::vector<LPARAM>{31, 12, 40, 22, 10, 41, 2}));
    // By the last digit only: rows with the same digit keep their order.
    const PFNLVCOMPARE byDigit = [](LPARAM a, LPARAM b, LPARAM context) {
        // The sort's context argument of 10 arrives here, so keys compare by their last digit.
        // Keys 31, 12, 40, 22, 10, 41, 2 have digits 1, 2, 0, 2, 0, 1, 2, and sort to 40, 10, then
        // 31, 41, then 12, 22, 2.
        return static_cast<int>((a % context) - (b % context));
    };
    ASSERT_TRUE(SendMessageW(list, LVM_SORTITEMS, 10, reinterpret_cast<LPARAM>(byDigit)));
    EXPECT_EQ(keys(), (std::vector<LPARAM>{40, 10, 31, 41, 12, 22, 2}));
}

TEST_F(ListView, SortComparisonMayReadTheListButNotChangeIt) {
    addColumns(1);
    addRows({3, 1, 2});
    // Static because the comparisons are captureless lambdas used as plain function pointers, so
    // they reach the list only through this variable.
    static HWND sorted;
    sorted = list;
    // Compares by position, read from the list while it sorts: it sees the order before the sort.
    const PFNLVCOMPARE byPositionReversed = [](LPARAM a, LPARAM b, LPARAM) {
        LVFINDINFOW info{};
        info.flags = LVFI_PARAM;
        info.lParam = a;
        const auto pa = SendMessageW(sorted, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(&info));
        info.lParam = b;
        const auto pb = SendMessageW(sorted, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(&info));
        // Keys 3, 1, 2 sit at positions 0, 1, 2. Answering pb - pa orders them by position
        // reversed, giving 2, 1, 3.
        return static_cast<int>(pb - pa);
    };
    ASSERT_TRUE(SendMessageW(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(byPositionReversed)));
    EXPECT_EQ(keys(), (std::vector<LPARAM>{2, 1, 3}));

    const PFNLVCOMPARE deleting = [](LPARAM a, LPARAM b, LPARAM) {
        // Deletes row 0 on every call of the comparison.
        SendMessageW(sorted, LVM_DELETEITEM, 0, 0);
        return static_cast<int>(a - b);
    };
    // A sort whose comparison changes the list reports failure. The rows the comparison removed
    // stay removed, which leaves this list empty.
    EXPECT_FALSE(SendMessageW(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(deleting)));
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
    // A null comparison is refused.
    EXPECT_FALSE(SendMessageW(list, LVM_SORTITEMS, 0, 0));
}

TEST_F(ListView, StateChangesKeepOneFocusAndReportEachChange) {
    addColumns(1);
    addRows({1, 2, 3});
    setState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    // Focusing row 2 takes the focus from row 0 while both rows stay selected, since only one row
    // holds the focus.
    setState(2, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    EXPECT_EQ(state(0), static_cast<UINT>(LVIS_SELECTED));
    EXPECT_EQ(state(2), static_cast<UINT>(LVIS_FOCUSED | LVIS_SELECTED));
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 2);
    const auto seen = changes();
    ASSERT_EQ(seen.size(), 3u); // row 0 gains both, loses the focus, row 2 gains both
    EXPECT_EQ(seen[1].item, 0);
    EXPECT_EQ(seen[1].oldState, static_cast<UINT>(LVIS_FOCUSED | LVIS_SELECTED));
    EXPECT_EQ(seen[1].newState, static_cast<UINT>(LVIS_SELECTED));
    setState(2, LVIS_SELECTED, LVIS_SELECTED); // no change, no notification
    EXPECT_EQ(changes().size(), 3u);
    // Item -1 applies the change to every row, clearing focus and selection everywhere.
    setState(-1, LVIS_FOCUSED | LVIS_SELECTED, 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), -1);
}

TEST_F(ListView, SingleSelectionKeepsOnlyTheLastSelectedRow) {
    addColumns(1);
    addRows({1, 2, 3});
    // The single-selection style is switched on after the list was created; the checks below
    // expect it to govern the later state changes.
    SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) | LVS_SINGLESEL);
    setState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    setState(1, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    // Selecting row 1 clears row 0 entirely, its focus included.
    EXPECT_EQ(state(0), 0u);
    EXPECT_EQ(state(1), static_cast<UINT>(LVIS_FOCUSED | LVIS_SELECTED));
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
}

TEST_F(ListView, NavigationKeysMoveFocusAndSelection) {
    addColumns(1);
    addRows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}); // six rows per page
    struct Case {
        int focus; // -1: none
        UINT key;
        int expected;
        bool changes;
    };
    // With ten rows and six per page, VK_NEXT and VK_PRIOR move five rows, clamped at 9 and 0: 0
    // goes to 5, 7 to 9, 9 to 4 and 3 to 0. Arrows at either end change nothing, and neither do
    // VK_RETURN and VK_LEFT. With no focus, VK_DOWN lands on row 0 and VK_END on row 9.
    const Case cases[] = {
        {2, VK_DOWN, 3, true},    {2, VK_UP, 1, true},    {0, VK_UP, 0, false},
        {9, VK_DOWN, 9, false},   {5, VK_HOME, 0, true},  {2, VK_END, 9, true},
        {0, VK_NEXT, 5, true},    {7, VK_NEXT, 9, true},  {9, VK_PRIOR, 4, true},
        {3, VK_PRIOR, 0, true},   {-1, VK_DOWN, 0, true}, {-1, VK_END, 9, true},
        {4, VK_RETURN, 4, false}, {4, VK_LEFT, 4, false},
    };
    for (const auto& c : cases) {
        // Each case starts with no focus and no selection, then focuses and selects the starting
        // row. Clearing received() after that keeps only the notifications of the key itself.
        setState(-1, LVIS_FOCUSED | LVIS_SELECTED, 0);
        if (c.focus >= 0)
            setState(c.focus, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        received().clear();
        ASSERT_TRUE(SarnetSimulateKey(list, c.key));
        EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED),
                  c.focus < 0 && !c.changes ? -1 : c.expected)
            << "focus " << c.focus << " key " << c.key;
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0),
                  c.focus < 0 && !c.changes ? 0 : 1);
        // LVN_KEYDOWN must come first, before any LVN_ITEMCHANGED the key causes.
        ASSERT_FALSE(received().empty());
        EXPECT_EQ(received()[0].code, LVN_KEYDOWN);
        EXPECT_EQ(received()[0].key, c.key);
        EXPECT_EQ(!changes().empty(), c.changes) << "focus " << c.focus << " key " << c.key;
    }
}

TEST_F(ListView, KeyboardScrollsTheFocusedRowIntoView) {
    addColumns(1);
    addRows({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_EQ(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0), 6);
    SarnetSimulateKey(list, VK_END);
    // With six rows per page, showing row 9 at the bottom puts row 10 - 6 = 4 at the top.
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 4);
    SarnetSimulateKey(list, VK_HOME);
    EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
    // VK_RETURN makes NM_RETURN the last notification.
    SarnetSimulateKey(list, VK_RETURN);
    EXPECT_EQ(codes().back(), NM_RETURN);
}

TEST_F(ListView, ClicksSelectTheRowAndNotifyTheParent) {
    addColumns(2);
    addRows({0, 1, 2, 3});
    struct Case {
        int row;
        UINT kind;
        std::vector<UINT> codes; // after the state changes
    };
    // A double click reports NM_CLICK before NM_DBLCLK. LVN_ITEMCHANGED notifications are filtered
    // out below, so only the click codes are compared.
    const Case cases[] = {
        {1, SARNET_CLICK_LEFT, {NM_CLICK}},
        {2, SARNET_CLICK_RIGHT, {NM_RCLICK}},
        {3, SARNET_CLICK_DOUBLE, {NM_CLICK, NM_DBLCLK}},
    };
    for (const auto& c : cases) {
        received().clear();
        ASSERT_TRUE(SarnetListViewClickItem(list, c.row, c.kind));
        std::vector<UINT> notified;
        for (const auto& n : received()) {
            if (n.code != LVN_ITEMCHANGED) {
                notified.push_back(n.code);
                EXPECT_EQ(n.item, c.row);
                EXPECT_EQ(n.subItem, 0);
            }
        }
        EXPECT_EQ(notified, c.codes);
        // Each click leaves only its row selected, deselecting the row of the previous case, and
        // gives the list the keyboard focus.
        EXPECT_EQ(state(c.row), static_cast<UINT>(LVIS_FOCUSED | LVIS_SELECTED));
        EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
        EXPECT_EQ(GetFocus(), list);
    }
    // Below the last row: the selection goes, the focus stays, the click names no row.
    received().clear();
    // y = 20 + 5 * 17 + 3 = 108 lies past the four rows, which end at 20 + 4 * 17 = 88.
    ASSERT_TRUE(SarnetSimulateClick(list, 10, 20 + 5 * 17 + 3, SARNET_CLICK_LEFT));
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 3);
    EXPECT_EQ(codes().back(), NM_CLICK);
    // The last notification, the NM_CLICK, carries item -1.
    EXPECT_EQ(received().back().item, -1);
}

TEST_F(ListView, RightClickOnASelectedRowKeepsTheSelection) {
    addColumns(1);
    addRows({0, 1, 2});
    setState(0, LVIS_SELECTED, LVIS_SELECTED);
    setState(2, LVIS_SELECTED, LVIS_SELECTED);
    // Row 2 is already selected. Right-clicking it moves the focus there but leaves rows 0 and 2
    // selected.
    ASSERT_TRUE(SarnetListViewClickItem(list, 2, SARNET_CLICK_RIGHT));
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 2);
}

TEST_F(ListView, HeaderClicksNameTheColumn) {
    addColumns(3);
    addRows({0});
    for (int column = 0; column < 3; ++column) {
        received().clear();
        ASSERT_TRUE(SarnetListViewClickHeader(list, column, SARNET_CLICK_LEFT));
        ASSERT_EQ(codes(), std::vector<UINT>{LVN_COLUMNCLICK});
        // The column index arrives in subItem, while item stays -1.
        EXPECT_EQ(received()[0].subItem, column);
        EXPECT_EQ(received()[0].item, -1);
    }
    EXPECT_EQ(state(0), 0u); // a header click leaves the rows alone
    // There is no column 3, so the click cannot be made.
    EXPECT_FALSE(SarnetListViewClickHeader(list, 3, SARNET_CLICK_LEFT));
    SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) | LVS_NOSORTHEADER);
    received().clear();
    // With LVS_NOSORTHEADER the header still accepts the click, but no notification is recorded.
    ASSERT_TRUE(SarnetListViewClickHeader(list, 1, SARNET_CLICK_LEFT));
    EXPECT_TRUE(codes().empty());
}

TEST_F(ListView, HitTestsFindRowsAndColumns) {
    addColumns(2); // 0..49 and 50..99
    addRows({0, 1, 2, 3, 4, 5, 6, 7});
    // Making row 7 visible with six rows per page scrolls the top row to 7 - 6 + 1 = 2.
    SendMessageW(list, LVM_ENSUREVISIBLE, 7, FALSE); // top row 2
    struct Case {
        POINT at;
        int item;
        int subItem;
        UINT flags;
    };
    // Rows start below the 20-pixel header. y 25 is the first visible row, 2, and y 38 is the
    // next, 3, where x 60 falls in column 1. y 10 is above the rows, x 150 is past both 50-pixel
    // columns, and y 20 + 6 * 17 = 122 is just past the six visible rows.
    const Case cases[] = {
        {{5, 25}, 2, 0, LVHT_ONITEMLABEL},     {{60, 20 + 17 + 1}, 3, 1, LVHT_ONITEMLABEL},
        {{5, 10}, -1, 0, LVHT_ABOVE},          {{150, 25}, -1, 0, LVHT_TORIGHT},
        {{5, 20 + 6 * 17}, -1, 0, LVHT_BELOW},
    };
    for (const auto& c : cases) {
        LVHITTESTINFO info{};
        info.pt = c.at;
        // A miss returns -1 and sets iItem to -1 and iSubItem to 0, along with the flag for the
        // side of the miss.
        EXPECT_EQ(SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info)),
                  c.item);
        EXPECT_EQ(info.iItem, c.item);
        EXPECT_EQ(info.iSubItem, c.subItem);
        EXPECT_EQ(info.flags, c.flags);
    }
}

TEST_F(ListView, ExtendedStyleChangesOnlyTheMaskedBits) {
    struct Case {
        WPARAM mask;
        LPARAM value;
        LRESULT before;
        LRESULT after;
    };
    // A mask of 0 affects every bit, so 0 becomes 0x22. Mask 0x20 with value 0 clears only 0x20,
    // leaving 0x02. Mask 0x01 with value 0x21 sets only 0x01, giving 0x03. Mask 0 with value 0
    // clears everything. Each set returns the style it replaced.
    const Case cases[] = {
        {0, 0x22, 0, 0x22}, {0x20, 0, 0x22, 0x02}, {0x01, 0x21, 0x02, 0x03}, {0, 0, 0x03, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, c.mask, c.value), c.before);
        EXPECT_EQ(SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), c.after);
    }
}

TEST_F(ListView, FontSetsTheRowHeight) {
    addColumns(1);
    const HFONT font =
        CreateFontW(30, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, u"Arial");
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(SendMessageW(list, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
    // The expected count treats the client height as six default rows of 17 pixels, 102, and the
    // row under the new font as 34 pixels high: 102 / 34 = 3 rows.
    EXPECT_EQ(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0), (6 * 17) / 34);
    // The list is destroyed before the font, and deleting the font must then succeed.
    DestroyWindow(list);
    EXPECT_TRUE(DeleteObject(font));
}

TEST_F(ListView, PaintingRecordsHeaderAndVisibleRows) {
    addColumns(2);
    addRows({0, 1, 2, 3, 4, 5, 6, 7});
    setState(1, LVIS_SELECTED, LVIS_SELECTED);
    const HDC dc = CreateCompatibleDC(nullptr);
    // WM_PRINTCLIENT paints into a memory DC whose text records are read back in drawing order.
    SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    std::vector<std::u16string> texts;
    SARNET_TEXT_RECORD record{};
    for (int i = 0; SarnetGetTextRecord(dc, i, &record); ++i) {
        texts.emplace_back(record.text, static_cast<std::size_t>(record.length));
        if (texts.back() == u"r1") {
            // The selected row 1 is drawn in white, the unselected row 2 in black.
            EXPECT_EQ(record.color, RGB(255, 255, 255));
        }
        if (texts.back() == u"r2") {
            EXPECT_EQ(record.color, RGB(0, 0, 0));
        }
    }
    // Two captions, then six visible rows of two cells.
    ASSERT_EQ(texts.size(), 2u + 6 * 2);
    EXPECT_EQ(texts[0], u"c0");
    // The two captions come first, so the first cell of row 0 is at index 2. Row 6 lies below the
    // six visible rows and is not drawn.
    EXPECT_EQ(texts[2], u"r0");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), u"r6"), 0);
    DeleteDC(dc);
}

TEST_F(ListView, TextShowsCellsSelectionAndFocus) {
    addColumns(2);
    addRows({1, 2});
    setState(1, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    // The first two characters of each line mark the focus and selection: row 2 starts with ">*",
    // the other lines with two spaces. Cells are joined by " | ", empty cells included, and every
    // line ends in a newline.
    EXPECT_EQ(text(), u"  c0 | c1\n  r1 | \n>*r2 | \n");
    // Asked of the parent, which is not a list view, the call returns -1.
    EXPECT_EQ(SarnetListViewGetText(parent, nullptr, 0), -1);
}

TEST_F(ListView, NotificationHandlersMayDestroyTheList) {
    addColumns(1);
    addRows({1, 2});
    // Static for the same reason as in the sort test: the replacement window procedure is a
    // captureless lambda turned into a function pointer by unary +.
    static HWND victim;
    victim = list;
    // The new procedure destroys the list on the first notification it gets. The double click must
    // survive its own window vanishing and still return TRUE.
    SetWindowLongPtrW(parent, GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) {
                          if (m == WM_NOTIFY)
                              DestroyWindow(victim);
                          return DefWindowProcW(h, m, w, l);
                      }));
    EXPECT_TRUE(SarnetListViewClickItem(list, 1, SARNET_CLICK_DOUBLE));
    EXPECT_FALSE(IsWindow(list));
}

TEST_F(ListView, ExtremeSizesStayWithinBounds) {
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = 0x7FFFFFFF;
        // Each of the three columns asks for the largest int width.
        SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    addRows({1});
    // The font height is the smallest int.
    const HFONT font = CreateFontW(-2147483647 - 1, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0,
                                   0, 0, 0, u"Arial");
    SendMessageW(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    EXPECT_EQ(SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0), 1);
    RECT rect{};
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rect)));
    EXPECT_EQ(rect.right, 300000); // widths are taken as at most 100,000 pixels
    EXPECT_EQ(rect.bottom - rect.top, 1004);
    // A negative width is stored as 0.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(-5, 0));
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 0);
    LVHITTESTINFO hit{};
    // Column 1 is now 0 wide, so column 0 spans 0 to 99999 and column 2 spans 100000 to 199999. x
    // 150000 therefore hits column 2 of row 0.
    hit.pt = POINT{150000, 500};
    EXPECT_EQ(SendMessageW(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
    EXPECT_EQ(hit.iSubItem, 2);
    DestroyWindow(list);
    DeleteObject(font);
}
