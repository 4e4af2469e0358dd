/*
 * Hosts a report-style list view as a COM control and maps its methods and events onto the table,
 * sort and status-icon helpers. WM_CREATE builds the list window and attaches it to the table and
 * icons, and WM_NCDESTROY detaches it again. Notifications from the list become script events:
 * clicks, double clicks, Enter, navigation keys and header clicks, the last also re-sorting
 * through CGavelinSort. Most interface methods pass straight on to CGavelinTable or CGavelinSort.
 * Selection and focus are handled here, each time by scanning the rows' states.
 */
#include "listview/CGavelinView.h"

#include "platform/kernel/Module.h"
#include "platform/kernel/SystemTime.h"

using sarnet::com::ObjectClass;

namespace {

constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS;

std::u16string textOf(BSTR text) {
    return text != nullptr ? std::u16string(text, SysStringLen(text)) : std::u16string();
}

// The module that holds this code: the icons are its resources.
HINSTANCE thisModule() {
    // Taking the address of this function finds the module holding this code, not the host
    // process.
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCSTR>(&thisModule), &module);
    return module;
}

const ObjectClass kGavelinViewClass = [] {
    ObjectClass c;
    c.clsid = CLSID_GavelinView;
    c.typeLib = &GAVELINLib_TypeLibDescriptor;
    c.connectionPoints = {DIID_DIGavelinViewEvents, IID_IPropertyNotifySink};
    c.miscStatus = 131473;
    return c;
}();

bool isNavigationKey(WORD key) {
    return key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_END ||
           key == VK_HOME;
}

} // namespace

const ObjectClass& CGavelinView::objectClass() {
    return kGavelinViewClass;
}

// m_table keeps a reference to m_icons, and m_sort keeps one to m_table, so these members must be
// constructed in this order.
CGavelinView::CGavelinView() : m_icons(thisModule()), m_table(m_icons), m_sort(m_table) {}

DWORD CGavelinView::windowStyle() const {
    return WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
}

bool CGavelinView::onMessage(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_CREATE:
        OnCreate();
        return false; // the framework's handling goes on
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Only notifications from this control's own list are handled; all others go on to the
        // framework.
        if (header == nullptr || header->hwndFrom != m_list || m_list == nullptr)
            return false;
        OnNotify(*header);
        result = 0;
        return true;
    }
    case WM_DESTROY:
        m_icons.Destroy();
        return false;
    case WM_NCDESTROY:
        // Clears both handles so that later calls send their messages to a null window instead of
        // a destroyed one.
        m_list = nullptr;
        m_table.Attach(nullptr);
        return false;
    default:
        return false;
    }
}

void CGavelinView::OnCreate() {
    RECT rect{};
    // The list is placed at 0,0 in the control's client area and is as big as the control's window
    // rectangle.
    GetWindowRect(window(), &rect);
    const INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&init);
    m_list = CreateWindowExW(0, WC_LISTVIEWW, nullptr, kListStyle, 0, 0, rect.right - rect.left,
                             rect.bottom - rect.top, window(), nullptr, thisModule(), nullptr);
    m_table.Attach(m_list);
    m_icons.Create(m_list);
}

void CGavelinView::OnNotify(const NMHDR& header) {
    switch (header.code) {
    case LVN_KEYDOWN: {
        const WORD key = reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey;
        // A navigation key only marks a pending move. The next item change then fires KeyPress
        // with value 0 once, after the focus has moved.
        if (isNavigationKey(key))
            m_keyNavigationPending = true;
        else if (key == VK_RETURN)
            FireDblClickForFocused();
        break;
    }
    case LVN_ITEMCHANGED:
        if (m_keyNavigationPending) {
            m_keyNavigationPending = false;
            FireKeyEvent(2, 0);
        }
        break;
    case NM_CLICK:
    case NM_RCLICK:
        OnListClick();
        break;
    case NM_DBLCLK:
        FireDblClickForFocused();
        break;
    case LVN_COLUMNCLICK:
        // The sort state changes before ColumnClick fires, so the event handlers see the new
        // column and direction.
        m_sort.OnColumnHeaderClick(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
        fire(DIID_DIGavelinViewEvents,
             [](IDispatch* sink) { return DIGavelinViewEvents_Raise::ColumnClick(sink); });
        break;
    default:
        break;
    }
}

// A second click within the double-click time counts as a double click, on whichever row.
void CGavelinView::OnListClick() {
    // With a frequency of 10,000,000 and a gap of 3,000,000 ticks, the gap is 0.3 s. Against a 500
    // ms double-click time, that click fires DblClick.
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    LONG key = 0;
    const bool focused = FocusedKey(key);
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    if (focused) {
        const double seconds =
            frequency.QuadPart > 0
                ? static_cast<double>(now.QuadPart - m_lastClickTime) / frequency.QuadPart
                : 0.0;
        // A zero frequency always counts as a single click, and without a focused row nothing
        // fires.
        if (frequency.QuadPart > 0 && seconds < GetDoubleClickTime() / 1000.0)
            FireKeyEvent(1, key);
        else
            FireKeyEvent(3, key);
    }
    // The time is recorded even when no row has focus.
    m_lastClickTime = now.QuadPart;
}

void CGavelinView::FireKeyEvent(DISPID event, LONG value) {
    fire(DIID_DIGavelinViewEvents, [&](IDispatch* sink) {
        // The event numbers are 1 for DblClick and 2 for KeyPress; every other value raises Click.
        switch (event) {
        case 1:
            return DIGavelinViewEvents_Raise::DblClick(sink, value);
        case 2:
            return DIGavelinViewEvents_Raise::KeyPress(sink, value);
        default:
            return DIGavelinViewEvents_Raise::Click(sink, value);
        }
    });
}

void CGavelinView::FireDblClickForFocused() {
    LONG key = 0;
    if (FocusedKey(key))
        FireKeyEvent(1, key);
}

int CGavelinView::RowCount() const {
    return static_cast<int>(SendMessageW(m_list, LVM_GETITEMCOUNT, 0, 0));
}

int CGavelinView::FocusedRow() const {
    const int count = RowCount();
    // Scans every row, so the cost grows with the row count. The first focused row wins.
    for (int row = 0; row < count; ++row) {
        if ((SendMessageW(m_list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_FOCUSED) &
             LVIS_FOCUSED) != 0)
            return row;
    }
    return -1;
}

bool CGavelinView::FocusedKey(LONG& key) const {
    const int row = FocusedRow();
    if (row < 0)
        return false;
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (SendMessageW(m_list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) == FALSE)
        return false;
    key = static_cast<LONG>(item.lParam);
    return true;
}

void CGavelinView::SetRowState(int row, UINT state) const {
    LVITEMW item{};
    item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    item.state = state;
    SendMessageW(m_list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
}

HRESULT CGavelinView::MoveSelection(int step, LONG* selected) {
    if (selected == nullptr)
        return E_POINTER;
    *selected = 1;
    const int count = RowCount();
    const int focused = FocusedRow();
    if (count > 0 && focused >= 0) {
        const int target = focused + step;
        if (target < 0 || target >= count) {
            *selected = 0;
            return S_OK;
        }
        // Only the target ends up focused and selected; every other row loses both states.
        for (int row = 0; row < count; ++row)
            SetRowState(row, row == target ? LVIS_FOCUSED | LVIS_SELECTED : 0);
    }
    // Moving the selection reports itself as a DblClick on the newly focused row.
    FireDblClickForFocused();
    return S_OK;
}

HRESULT CGavelinView::put_BackColor(OLE_COLOR clr) {
    return putBackColor(clr);
}

HRESULT CGavelinView::get_BackColor(OLE_COLOR* pclr) {
    return getBackColor(pclr);
}

HRESULT CGavelinView::SetHeader(LONG lPos, BSTR bstrText, LONG lWidth) {
    // The header text is cut at its first embedded null.
    return m_table.SetHeader(lPos, UpToNull(textOf(bstrText)), lWidth);
}

HRESULT CGavelinView::ClearHeader() {
    return m_table.ClearHeader();
}

HRESULT CGavelinView::InsertTable(IUnknown* lpunkTable, LONG lColumns) {
    return m_table.InsertTable(lpunkTable, lColumns);
}

HRESULT CGavelinView::AddBadCol(LONG lBadCol) {
    return m_table.AddBadCol(lBadCol);
}

HRESULT CGavelinView::ClearBadCols() {
    return m_table.ClearBadCols();
}

HRESULT CGavelinView::put_Separator(BSTR newVal) {
    return m_table.PutSeparator(newVal);
}

HRESULT CGavelinView::SelectNext(LONG* lSelected) {
    return MoveSelection(1, lSelected);
}

HRESULT CGavelinView::SelectPrev(LONG* lSelected) {
    return MoveSelection(-1, lSelected);
}

HRESULT CGavelinView::GetFocusedItem(LONG* lItemKey) {
    if (lItemKey == nullptr)
        return E_POINTER;
    LONG key = 0;
    if (!FocusedKey(key))
        return E_FAIL;
    *lItemKey = key;
    return S_OK;
}

HRESULT CGavelinView::GetHeaderWidth(LONG lHeaderNum, LONG* lRet) {
    return m_table.GetHeaderWidth(lHeaderNum, lRet);
}

HRESULT CGavelinView::GetSortCol(LONG* lColNum) {
    return m_sort.GetSortCol(lColNum);
}

HRESULT CGavelinView::GetSortDir(LONG* lDir) {
    return m_sort.GetSortDir(lDir);
}

HRESULT CGavelinView::SetSortCol(LONG lSortCol) {
    return m_sort.SetSortCol(lSortCol);
}

HRESULT CGavelinView::SetSortDir(LONG lSortDir) {
    return m_sort.SetSortDir(lSortDir);
}

HRESULT CGavelinView::ClearTable() {
    return m_table.ClearTable();
}

HRESULT CGavelinView::GetItemByKey(LONG lKey, LONG lCol, BSTR* bstrRet) {
    return m_table.GetItemByKey(lKey, lCol, bstrRet);
}

HRESULT CGavelinView::GetCount(LONG* lCount) {
    return m_table.GetCount(lCount);
}

HRESULT CGavelinView::IsSelected(LONG lIndex, LONG* lSelected) {
    if (lSelected == nullptr)
        return E_POINTER;
    *lSelected = 0;
    if (lIndex >= 0 && lIndex < RowCount())
        *lSelected = static_cast<LONG>(
            SendMessageW(m_list, LVM_GETITEMSTATE, static_cast<WPARAM>(lIndex), LVIS_SELECTED));
    return S_OK;
}

HRESULT CGavelinView::GetKey(LONG lIndex, LONG* lKey) {
    return m_table.GetKey(lIndex, lKey);
}

HRESULT CGavelinView::SetItemByKey(LONG lKey, LONG lCol, BSTR newVal) {
    return m_table.SetItemByKey(lKey, lCol, textOf(newVal));
}

HRESULT CGavelinView::GetSelectedCount(LONG* lCount) {
    if (lCount == nullptr)
        return E_POINTER;
    LONG selected = 0;
    const int count = RowCount();
    for (int row = 0; row < count; ++row) {
        if ((SendMessageW(m_list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) &
             LVIS_SELECTED) != 0)
            ++selected;
    }
    *lCount = selected;
    return S_OK;
}

HRESULT CGavelinView::SetFocusByKey(LONG lKey) {
    const int row = m_table.FindRowByKey(lKey);
    // Adds focus and selection without clearing the other rows. SetFocusByIndex does the same.
    if (row >= 0)
        SetRowState(row, LVIS_FOCUSED | LVIS_SELECTED);
    return S_OK;
}

HRESULT CGavelinView::SetFocusByIndex(LONG lIndex) {
    if (lIndex >= 0 && lIndex < RowCount())
        SetRowState(lIndex, LVIS_FOCUSED | LVIS_SELECTED);
    return S_OK;
}

HRESULT CGavelinView::AddItem(LONG lKey) {
    return m_table.AddItem(lKey, true);
}

HRESULT CGavelinView::ClearSelection() {
    const int count = RowCount();
    for (int row = 0; row < count; ++row)
        SetRowState(row, 0);
    return S_OK;
}

HRESULT CGavelinView::SingleSelectionMode() {
    if (m_list != nullptr)
        SetWindowLongW(m_list, GWL_STYLE, GetWindowLongW(m_list, GWL_STYLE) | LVS_SINGLESEL);
    return S_OK;
}

HRESULT CGavelinView::ReSort() {
    LONG column = -1;
    m_sort.GetSortCol(&column);
    // Goes through the IGavelinView interface so that the current sort column is set again through
    // that interface's SetSortCol.
    return static_cast<IGavelinView*>(this)->SetSortCol(column);
}

HRESULT CGavelinView::ReplaceItemByKey(LONG lKey, LONG lCol, BSTR newVal) {
    return m_table.ReplaceItemByKey(lKey, lCol, textOf(newVal));
}

HRESULT CGavelinView::SetColumnProperty(LONG lColumn, LONG lProperty) {
    return m_table.SetColumnProperty(lColumn, lProperty);
}

HRESULT CGavelinView::DisableSort() {
    return m_sort.DisableSort();
}

HRESULT CGavelinView::SetYesNoStr(BSTR bstrYes, BSTR bstrNo) {
    return m_table.SetYesNoStr(bstrYes, bstrNo);
}

HRESULT CGavelinView::SetFont(LONG lHeight, LONG lWidth, LONG lResolutionSizeID) {
    m_icons.SetFont(m_list, window(), lHeight, lWidth, lResolutionSizeID);
    return S_OK;
}

HRESULT CGavelinView::AddItemNoUpdate(LONG lKey) {
    return m_table.AddItem(lKey, false);
}

HRESULT CGavelinView::SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) {
    const HRESULT hr = ControlBase::SetObjectRects(lprcPosRect, lprcClipRect);
    // The list is resized to the new position rectangle only after the base class accepts it; the
    // list stays at 0,0.
    if (SUCCEEDED(hr) && m_list != nullptr)
        SetWindowPos(m_list, nullptr, 0, 0, lprcPosRect->right - lprcPosRect->left,
                     lprcPosRect->bottom - lprcPosRect->top, SWP_NOZORDER | SWP_NOACTIVATE);
    return hr;
}
