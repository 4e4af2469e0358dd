/*
 * Test fixture that puts a report list view inside a parent window whose procedure records each
 * WM_NOTIFY into one process-wide vector. SetUp clears that vector and builds both windows. The
 * helpers then send list-view messages to insert columns and rows, set states, search and read
 * text. codes and changes filter the recorded notifications so tests can compare them in the order
 * they arrived.
 */
#include "ListFixture.h"

namespace sarnet::test {

// The vector is a function-local static because the static window procedure has no fixture
// pointer; SetUp clears it for each test.
std::vector<Notification>& ListFixture::received() {
    static std::vector<Notification> all;
    return all;
}

LRESULT ListFixture::parentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_NOTIFY)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Fields that a notification does not carry stay at -1 for item and sub-item and at 0
    // otherwise.
    Notification n{header->code, -1, -1, 0, 0, 0};
    // LVN_KEYDOWN carries a key, NM_RETURN carries only the header, and every other code is read
    // as NMLISTVIEW.
    if (header->code == LVN_KEYDOWN) {
        n.key = reinterpret_cast<const NMLVKEYDOWN*>(lParam)->wVKey;
    } else if (header->code != NM_RETURN) {
        const auto* nm = reinterpret_cast<const NMLISTVIEW*>(lParam);
        n.item = nm->iItem;
        n.subItem = nm->iSubItem;
        n.newState = nm->uNewState;
        n.oldState = nm->uOldState;
    }
    received().push_back(n);
    // Every notification is answered with 0.
    return 0;
}

void ListFixture::SetUp() {
    received().clear();
    INITCOMMONCONTROLSEX init{sizeof init, ICC_LISTVIEW_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&init));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &ListFixture::parentProc;
    wc.lpszClassName = u"ListFixtureParent";
    RegisterClassExW(&wc); // a second registration in one process fails harmlessly
    parent = CreateWindowExW(0, u"ListFixtureParent", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400,
                             300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    // Header 20 pixels, rows 17: six rows fit.
    list = CreateWindowExW(0, WC_LISTVIEWW, nullptr,
                           WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 300,
                           20 + 6 * 17, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
}

void ListFixture::TearDown() {
    // Destroying the parent also destroys the child list.
    DestroyWindow(parent);
}

void ListFixture::addColumns(int count) {
    for (int i = 0; i < count; ++i) {
        // Captions are "c" plus one digit: c0, c1 and so on.
        std::u16string caption = u"c" + std::u16string(1, static_cast<char16_t>(u'0' + i));
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.cx = 50;
        column.pszText = caption.data();
        column.iSubItem = i;
        // ASSERT_EQ returns from this void helper at the first column that is not inserted at
        // index i.
        ASSERT_EQ(SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column)), i);
    }
}

int ListFixture::insertRow(int at, LPARAM key, const char16_t* text) {
    // The copy gives pszText the writable buffer it needs.
    std::u16string copy(text);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = copy.data();
    item.lParam = key;
    return static_cast<int>(
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void ListFixture::addRows(const std::vector<LPARAM>& rows) {
    for (const LPARAM key : rows) {
        const std::u16string text =
            u"r" + std::u16string(1, static_cast<char16_t>(u'0' + key % 10));
        // An index far past the count appends, and the text is "r" plus the key's last digit, so
        // key 23 gives "r3".
        insertRow(1 << 30, key, text.c_str());
    }
}

std::u16string ListFixture::cellText(int item, int subItem) {
    WCHAR buffer[64] = {};
    LVITEMW lv{};
    lv.iSubItem = subItem;
    lv.pszText = buffer;
    lv.cchTextMax = 64;
    // The item index travels in wParam, and the sub-item travels in the structure.
    SendMessageW(list, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv));
    return buffer;
}

std::vector<LPARAM> ListFixture::keys() {
    std::vector<LPARAM> out;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        LVITEMW lv{};
        lv.mask = LVIF_PARAM;
        lv.iItem = i;
        SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lv));
        out.push_back(lv.lParam);
    }
    return out;
}

int ListFixture::find(LPARAM key, int start) {
    LVFINDINFOW info{};
    info.flags = LVFI_PARAM;
    info.lParam = key;
    // A start of -1 searches from the first row, and the result is the found index or -1.
    return static_cast<int>(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(start),
                                         reinterpret_cast<LPARAM>(&info)));
}

void ListFixture::setState(int item, UINT mask, UINT value) {
    LVITEMW lv{};
    lv.stateMask = mask;
    lv.state = value;
    // Only the bits in the mask change, and an item of -1 applies the change to every row.
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&lv));
}

std::u16string ListFixture::text() {
    // The first call asks only for the length; the second call gets one extra slot for the
    // terminator, which resize then drops.
    const int length = SarnetListViewGetText(list, nullptr, 0);
    std::u16string out(static_cast<std::size_t>(length) + 1, u'\0');
    SarnetListViewGetText(list, out.data(), length + 1);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::vector<UINT> ListFixture::codes() {
    std::vector<UINT> out;
    for (const auto& n : received()) {
        // Insert and delete-all notifications are left out so that tests compare only the other
        // codes.
        if (n.code != LVN_INSERTITEM && n.code != LVN_DELETEALLITEMS)
            out.push_back(n.code);
    }
    return out;
}

std::vector<Notification> ListFixture::changes() {
    std::vector<Notification> out;
    for (const auto& n : received()) {
        if (n.code == LVN_ITEMCHANGED)
            out.push_back(n);
    }
    return out;
}

} // namespace sarnet::test
