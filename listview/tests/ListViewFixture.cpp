/*
 * Builds a parent window with a report-mode list view in it, without the control. It then creates
 * the status icons, table and sort over that list, in that order, since each is built from the one
 * before. The helpers read state back through list messages or the table's own methods. TearDown
 * destroys the windows first, then releases sort, table and icons in reverse order of creation.
 */
#include "ListViewFixture.h"

#include "platform/kernel/Module.h"

namespace gavelin::test {

void ListViewFixture::SetUp() {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_LISTVIEW_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&init));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &DefWindowProcW;
    wc.lpszClassName = u"GavelinFixtureParent";
    // The result is not checked: a class left registered by an earlier test in the same process
    // stays usable by the next CreateWindowExW.
    RegisterClassExW(&wc);
    parent = CreateWindowExW(0, u"GavelinFixtureParent", u"", WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
    list = CreateWindowExW(0, WC_LISTVIEWW, nullptr,
                           WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0, 400, 300,
                           parent, nullptr, nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    icons = std::make_unique<CStatusIcons>(GetModuleHandleA(nullptr));
    // The icons are created on the list before the table is built, and the table only takes them
    // by reference.
    icons->Create(list);
    table = std::make_unique<CGavelinTable>(*icons);
    table->Attach(list);
    sort = std::make_unique<CGavelinSort>(*table);
}

void ListViewFixture::TearDown() {
    DestroyWindow(parent);
    sort.reset();
    table.reset();
    icons.reset();
}

void ListViewFixture::headers(int count) {
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(table->SetHeader(i, u"h" + std::u16string(1, char16_t(u'0' + i)), 60), S_OK);
}

void ListViewFixture::addRows(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        table->AddItem(row.key);
        for (std::size_t c = 0; c < row.cells.size(); ++c)
            table->ReplaceItemByKey(row.key, static_cast<LONG>(c), row.cells[c]);
    }
}

std::u16string ListViewFixture::cell(int row, int column) {
    WCHAR buffer[4200] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 4200;
    // The row goes in wParam, so item.iItem is left at zero. Text longer than the buffer is
    // limited to 4200 characters, terminator included.
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

int ListViewFixture::image(int row, int column) {
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iSubItem = column;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.iImage;
}

std::u16string ListViewFixture::imageName(int index) {
    WCHAR name[16] = {};
    SarnetImageListGetName(icons->ImageList(), index, name, 16);
    return name;
}

std::vector<LONG> ListViewFixture::keys() {
    std::vector<LONG> out;
    LONG count = 0;
    table->GetCount(&count);
    for (LONG i = 0; i < count; ++i) {
        LONG key = 0;
        table->GetKey(i, &key);
        out.push_back(key);
    }
    return out;
}

std::vector<Row> ListViewFixture::rows() {
    std::vector<Row> out;
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    int columns = 0;
    // Columns are counted by asking for each one until the list refuses.
    while (SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(columns),
                        reinterpret_cast<LPARAM>(&column)))
        ++columns;
    const auto k = keys();
    for (std::size_t r = 0; r < k.size(); ++r) {
        Row row{k[r], {}};
        // At least one column is read, so a list without headers still reports each row's column 0
        // text.
        for (int c = 0; c < std::max(columns, 1); ++c)
            row.cells.push_back(cell(static_cast<int>(r), c));
        out.push_back(row);
    }
    return out;
}

} // namespace gavelin::test
