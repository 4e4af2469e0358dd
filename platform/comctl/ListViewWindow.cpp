/*
 * Binds a list-view window to a ListView model. The window procedure creates a ListViewWindow on
 * WM_NCCREATE, keeps its pointer in the window's extra bytes and deletes it on WM_NCDESTROY;
 * messages go first to painting, mouse and keyboard handlers, then to the list, item and column
 * message handlers in turn, and unhandled ones to DefWindowProcW. Model changes are followed by
 * invalidate, and state changes, clicks and keys are reported to the parent by WM_NOTIFY. Because
 * the parent's handler can destroy the window, and this object with it, notify reports whether the
 * window still exists, and callers with work left afterwards stop when it does not. Row, header
 * and column geometry is derived on demand from column widths, topIndex, the small image list and
 * the font.
 */
#include "platform/comctl/ListViewWindow.h"

#include "platform/comctl/ImageList.h"
#include "platform/user/Gdi.h"
#include "platform/user/GdiObjects.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace sarnet {
namespace {

// Gap in pixels between a header caption or cell text and the edge of its rectangle.
constexpr int kTextMargin = 2;
// Sizes beyond these are taken as these, so that positions stay within 32 bits.
constexpr int kMaxColumnWidth = 100000;
constexpr long long kMaxFontHeight = 1000;

// Negative widths become 0, so column sums never shrink and columnAt stays monotonic.
int columnWidth(int requested) {
    return std::clamp(requested, 0, kMaxColumnWidth);
}

// Clamping to half the int range lets callers add or average two positions, as the click helpers
// do, without overflow.
LONG clampPosition(long long value) {
    return static_cast<LONG>(std::clamp<long long>(value, INT_MIN / 2, INT_MAX / 2));
}
constexpr COLORREF kTextColor = RGB(0, 0, 0);
constexpr COLORREF kSelectedTextColor = RGB(255, 255, 255);

// The callback marker is stored as empty text, like a null pointer.
std::u16string textOf(LPCWSTR text) {
    if (text == nullptr || text == LPSTR_TEXTCALLBACKW)
        return {};
    return std::u16string(text);
}

// Copies up to size - 1 characters and a terminator; the number of characters copied.
int copyText(const std::u16string& text, LPWSTR out, int size) {
    // Returns 0 and writes nothing when there is no usable buffer; the callback marker is refused
    // as a destination.
    if (out == nullptr || out == LPSTR_TEXTCALLBACKW || size <= 0)
        return 0;
    const auto n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
    std::copy_n(text.data(), n, out);
    out[n] = u'\0';
    return static_cast<int>(n);
}

} // namespace

// CS_DBLCLKS is what makes the system send WM_LBUTTONDBLCLK, which handle treats as a double
// click; one pointer-sized extra slot holds the window's ListViewWindow.
void ListViewWindow::registerClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
        wc.lpfnWndProc = &ListViewWindow::procedure;
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.lpszClassName = WC_LISTVIEWW;
        RegisterClassExW(&wc);
    });
}

// The class name is checked first, so the extra slot of a window of another class is never read as
// a pointer; null also comes back before WM_NCCREATE or after WM_NCDESTROY.
ListViewWindow* ListViewWindow::of(HWND hwnd) {
    WCHAR name[32] = {};
    if (GetClassNameW(hwnd, name, 32) == 0 || std::u16string(name) != WC_LISTVIEWW)
        return nullptr;
    return reinterpret_cast<ListViewWindow*>(GetWindowLongPtrW(hwnd, 0));
}

// WM_NCCREATE is the first message that reaches the procedure for a new window, so the object
// exists for every later message.
LRESULT ListViewWindow::procedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(new ListViewWindow(hwnd)));
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    auto* self = reinterpret_cast<ListViewWindow*>(GetWindowLongPtrW(hwnd, 0));
    // The slot is cleared before deleting, so any message arriving afterwards finds null and goes
    // to DefWindowProcW.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, 0, 0);
        delete self;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    if (self == nullptr)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    return self->handle(msg, wParam, lParam);
}

LRESULT ListViewWindow::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only the mouse messages use this point; for the others it is computed but unused.
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (msg) {
    case WM_SETFONT:
        m_list.font = reinterpret_cast<HFONT>(wParam);
        // Repaints only when the sender asks for it in lParam's low word.
        if (LOWORD(lParam) != 0)
            invalidate();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m_list.font);
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        if (BeginPaint(m_hwnd, &ps) != nullptr) {
            paint(ps.hdc);
            EndPaint(m_hwnd, &ps);
        }
        return 0;
    }
    case WM_PRINTCLIENT:
        paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        buttonDown(false, point, false);
        return 0;
    case WM_LBUTTONDBLCLK:
        buttonDown(false, point, true);
        return 0;
    case WM_RBUTTONDOWN:
        buttonDown(true, point, false);
        return 0;
    case WM_LBUTTONUP:
        buttonUp(false, point);
        return 0;
    case WM_RBUTTONUP:
        buttonUp(true, point);
        return 0;
    case WM_KEYDOWN:
        keyDown(static_cast<UINT>(wParam));
        return 0;
    default:
        break;
    }
    // Each helper clears handled for messages it does not know, passing them to the next one.
    bool handled = true;
    LRESULT result = handleListMessage(msg, wParam, lParam, handled);
    if (!handled) {
        handled = true;
        result = handleItemMessage(msg, wParam, lParam, handled);
    }
    if (!handled) {
        handled = true;
        result = handleColumnMessage(msg, wParam, lParam, handled);
    }
    return handled ? result : DefWindowProcW(m_hwnd, msg, wParam, lParam);
}

LRESULT ListViewWindow::handleListMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    switch (msg) {
    case LVM_GETITEMCOUNT:
        return m_list.itemCount();
    // The parent is told before anything is deleted; if that notification destroys the window, the
    // items are left alone and FALSE returns.
    case LVM_DELETEALLITEMS: {
        NMLISTVIEW nm{};
        nm.iItem = -1;
        if (!notify(nm.hdr, LVN_DELETEALLITEMS))
            return FALSE;
        m_list.deleteAll();
        invalidate();
        return TRUE;
    }
    // lParam carries the comparison and wParam its context value.
    case LVM_SORTITEMS: {
        const bool sorted =
            m_list.sort(reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam));
        // The window is checked because the comparison runs application code.
        if (IsWindow(m_hwnd) && sorted)
            invalidate();
        return sorted ? TRUE : FALSE;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD old = m_list.extendedStyle;
        // A zero mask changes every bit. Example: old 0x21, mask 0x20, value 0 gives 0x01 and
        // returns 0x21.
        const DWORD mask = wParam == 0 ? 0xFFFFFFFFu : static_cast<DWORD>(wParam);
        m_list.extendedStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        invalidate();
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return m_list.extendedStyle;
    // Only the handle is stored: lists are looked up by handle when sizing or drawing, so a
    // destroyed list simply yields no images. Returns the previous handle, or 0 for an unknown
    // kind.
    case LVM_SETIMAGELIST: {
        const auto images = reinterpret_cast<HIMAGELIST>(lParam);
        HIMAGELIST* slot = wParam == LVSIL_SMALL    ? &m_list.smallImages
                           : wParam == LVSIL_NORMAL ? &m_list.normalImages
                           : wParam == LVSIL_STATE  ? &m_list.stateImages
                                                    : nullptr;
        if (slot == nullptr)
            return 0;
        const HIMAGELIST old = std::exchange(*slot, images);
        invalidate();
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == LVSIL_SMALL    ? m_list.smallImages
                                         : wParam == LVSIL_NORMAL ? m_list.normalImages
                                         : wParam == LVSIL_STATE  ? m_list.stateImages
                                                                  : nullptr);
    case LVM_GETSELECTEDCOUNT:
        return m_list.selectedCount();
    case LVM_GETNEXTITEM:
        return m_list.nextItem(static_cast<int>(wParam), static_cast<UINT>(lParam));
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST:
        return hitTest(reinterpret_cast<LVHITTESTINFO*>(lParam));
    // Fails for a missing item, which SarnetListViewClickItem relies on to reject bad indices.
    case LVM_ENSUREVISIBLE:
        if (m_list.item(static_cast<int>(wParam)) == nullptr)
            return FALSE;
        ensureVisible(static_cast<int>(wParam));
        return TRUE;
    case LVM_GETTOPINDEX:
        return m_list.topIndex;
    case LVM_GETCOUNTPERPAGE:
        return countPerPage();
    default:
        handled = false;
        return 0;
    }
}

LRESULT ListViewWindow::handleItemMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    const int index = static_cast<int>(wParam);
    switch (msg) {
    case LVM_INSERTITEMW:
        return insertItem(reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMW:
        return getItem(reinterpret_cast<LVITEMW*>(lParam)) ? TRUE : FALSE;
    case LVM_SETITEMW:
        return setItem(reinterpret_cast<const LVITEMW*>(lParam)) ? TRUE : FALSE;
    case LVM_GETITEMTEXTW:
        return getItemText(index, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMTEXTW:
        return setItemText(index, reinterpret_cast<const LVITEMW*>(lParam)) ? TRUE : FALSE;
    case LVM_DELETEITEM:
        if (!m_list.deleteItem(index))
            return FALSE;
        invalidate();
        return TRUE;
    case LVM_FINDITEMW:
        return findItem(index, reinterpret_cast<const LVFINDINFOW*>(lParam));
    // Only the bits asked for in lParam come back.
    case LVM_GETITEMSTATE: {
        const ListView::Item* item = m_list.item(index);
        return item != nullptr ? item->state & static_cast<UINT>(lParam) : 0;
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        if (item == nullptr)
            return FALSE;
        // Index -1 applies the change to every item in turn.
        if (index == -1)
            return changeAllStates(item->stateMask, item->state) ? TRUE : FALSE;
        if (m_list.item(index) == nullptr)
            return FALSE;
        return changeState(index, item->stateMask, item->state) ? TRUE : FALSE;
    }
    case LVM_UPDATE:
        if (m_list.item(index) == nullptr)
            return FALSE;
        invalidate();
        return TRUE;
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (rect == nullptr || m_list.item(index) == nullptr)
            return FALSE;
        *rect = itemRect(index);
        return TRUE;
    }
    default:
        handled = false;
        return 0;
    }
}

LRESULT ListViewWindow::handleColumnMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
    const int index = static_cast<int>(wParam);
    switch (msg) {
    case LVM_INSERTCOLUMNW:
        return insertColumn(index, reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_DELETECOLUMN:
        if (!m_list.deleteColumn(index))
            return FALSE;
        invalidate();
        return TRUE;
    case LVM_GETCOLUMNW:
        return getColumn(index, reinterpret_cast<LVCOLUMNW*>(lParam)) ? TRUE : FALSE;
    case LVM_SETCOLUMNW:
        return setColumn(index, reinterpret_cast<const LVCOLUMNW*>(lParam)) ? TRUE : FALSE;
    case LVM_GETCOLUMNWIDTH: {
        const ListView::Column* column = m_list.column(index);
        return column != nullptr ? column->width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        ListView::Column* column = m_list.column(index);
        if (column == nullptr)
            return FALSE;
        // The width is the signed low word, so 0xFFFF reads as -1 and is stored as 0.
        column->width = columnWidth(static_cast<short>(LOWORD(lParam)));
        invalidate();
        return TRUE;
    }
    default:
        handled = false;
        return 0;
    }
}

// Only subitem 0 can be inserted; any other returns -1.
LRESULT ListViewWindow::insertItem(const LVITEMW* item) {
    if (item == nullptr || item->iSubItem != 0)
        return -1;
    ListView::Item added;
    added.cells.resize(1);
    // Without LVIF_IMAGE the new item shows image 0 of the small image list.
    added.cells[0].image = 0;
    if ((item->mask & LVIF_TEXT) != 0)
        added.cells[0].text = textOf(item->pszText);
    if ((item->mask & LVIF_IMAGE) != 0)
        added.cells[0].image = item->iImage;
    if ((item->mask & LVIF_PARAM) != 0)
        added.param = item->lParam;
    if ((item->mask & LVIF_INDENT) != 0)
        added.indent = item->iIndent;
    if ((item->mask & LVIF_STATE) != 0) {
        // Only selection, cut and drop-highlight bits are taken directly; the focus bit needs the
        // old holder cleared first.
        added.state = item->state & item->stateMask & (LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED);
        // The focus moves to the new item; the old one loses it.
        if ((item->state & item->stateMask & LVIS_FOCUSED) != 0) {
            const int old = m_list.focusedItem();
            // Clearing the old focus notifies the parent, which may destroy the window; then
            // nothing is inserted.
            if (old >= 0 && !changeState(old, LVIS_FOCUSED, 0))
                return -1;
            added.state |= LVIS_FOCUSED;
        }
    }
    // The returned index can differ from iItem, as the model clamps it.
    const int index = m_list.insertItem(item->iItem, std::move(added));
    // If the parent destroys the window during this notification, -1 is returned after the item
    // was already inserted.
    if (!notifyItem(LVN_INSERTITEM, index, 0, POINT{}))
        return -1;
    invalidate();
    return index;
}

// Fails unless the item exists and the subitem is within the columns; each field is filled only
// when its mask bit is set.
bool ListViewWindow::getItem(LVITEMW* item) const {
    if (item == nullptr)
        return false;
    const ListView::Item* it = m_list.item(item->iItem);
    const ListView::Cell* cell = m_list.cell(item->iItem, item->iSubItem);
    if (it == nullptr || cell == nullptr)
        return false;
    if ((item->mask & LVIF_TEXT) != 0)
        copyText(cell->text, item->pszText, item->cchTextMax);
    if ((item->mask & LVIF_IMAGE) != 0)
        item->iImage = cell->image;
    if ((item->mask & LVIF_PARAM) != 0)
        item->lParam = it->param;
    // Only the state bits in stateMask are returned.
    if ((item->mask & LVIF_STATE) != 0)
        item->state = it->state & item->stateMask;
    if ((item->mask & LVIF_INDENT) != 0)
        item->iIndent = it->indent;
    return true;
}

bool ListViewWindow::setItem(const LVITEMW* item) {
    if (item == nullptr)
        return false;
    const int index = item->iItem;
    // Creates the cell if the item has fewer cells, so setting subitem 2 of a one-cell item stores
    // it.
    ListView::Cell* cell = m_list.mutableCell(index, item->iSubItem);
    if (cell == nullptr)
        return false;
    if ((item->mask & LVIF_TEXT) != 0)
        cell->text = textOf(item->pszText);
    if ((item->mask & LVIF_IMAGE) != 0)
        cell->image = item->iImage;
    // Value and indent belong to the item, so they are set only through subitem 0.
    if (item->iSubItem == 0) {
        if ((item->mask & LVIF_PARAM) != 0)
            m_list.setParam(index, item->lParam);
        if ((item->mask & LVIF_INDENT) != 0)
            m_list.item(index)->indent = item->iIndent;
    }
    // Invalidated before the state change, whose notification may destroy the window.
    invalidate();
    if (item->iSubItem == 0 && (item->mask & LVIF_STATE) != 0)
        return changeState(index, item->stateMask, item->state);
    return true;
}

// Returns the number of characters copied. For a missing item or subitem an empty string is still
// written, so a valid buffer is always terminated.
int ListViewWindow::getItemText(int index, LVITEMW* item) const {
    if (item == nullptr)
        return 0;
    const ListView::Cell* cell = m_list.cell(index, item->iSubItem);
    if (cell == nullptr) {
        copyText(std::u16string(), item->pszText, item->cchTextMax);
        return 0;
    }
    return copyText(cell->text, item->pszText, item->cchTextMax);
}

bool ListViewWindow::setItemText(int index, const LVITEMW* item) {
    if (item == nullptr)
        return false;
    ListView::Cell* cell = m_list.mutableCell(index, item->iSubItem);
    if (cell == nullptr)
        return false;
    cell->text = textOf(item->pszText);
    invalidate();
    return true;
}

// LVFI_PARAM takes precedence over the string flags; with neither, or with no string, -1 returns.
int ListViewWindow::findItem(int start, const LVFINDINFOW* info) const {
    if (info == nullptr)
        return -1;
    const bool wrap = (info->flags & LVFI_WRAP) != 0;
    if ((info->flags & LVFI_PARAM) != 0)
        return m_list.findParam(info->lParam, start, wrap);
    if ((info->flags & (LVFI_STRING | LVFI_PARTIAL)) != 0 && info->psz != nullptr)
        return m_list.findText(info->psz, start, (info->flags & LVFI_PARTIAL) != 0, wrap);
    return -1;
}

// Negative indices fail here although the model would clamp them; indices past the end append.
int ListViewWindow::insertColumn(int index, const LVCOLUMNW* column) {
    if (column == nullptr || index < 0)
        return -1;
    ListView::Column added;
    if ((column->mask & LVCF_FMT) != 0)
        added.fmt = column->fmt;
    if ((column->mask & LVCF_WIDTH) != 0)
        added.width = columnWidth(column->cx);
    if ((column->mask & LVCF_TEXT) != 0)
        added.text = textOf(column->pszText);
    if ((column->mask & LVCF_SUBITEM) != 0)
        added.subItem = column->iSubItem;
    if ((column->mask & LVCF_IMAGE) != 0)
        added.image = column->iImage;
    if ((column->mask & LVCF_ORDER) != 0)
        added.order = column->iOrder;
    const int at = m_list.insertColumn(index, std::move(added));
    invalidate();
    return at;
}

// Fills only the fields whose mask bits are set; text follows copyText's truncation.
bool ListViewWindow::getColumn(int index, LVCOLUMNW* column) const {
    const ListView::Column* c = m_list.column(index);
    if (column == nullptr || c == nullptr)
        return false;
    if ((column->mask & LVCF_FMT) != 0)
        column->fmt = c->fmt;
    if ((column->mask & LVCF_WIDTH) != 0)
        column->cx = c->width;
    if ((column->mask & LVCF_TEXT) != 0)
        copyText(c->text, column->pszText, column->cchTextMax);
    if ((column->mask & LVCF_SUBITEM) != 0)
        column->iSubItem = c->subItem;
    if ((column->mask & LVCF_IMAGE) != 0)
        column->iImage = c->image;
    if ((column->mask & LVCF_ORDER) != 0)
        column->iOrder = c->order;
    return true;
}

// Widths are clamped just as on insertion.
bool ListViewWindow::setColumn(int index, const LVCOLUMNW* column) {
    ListView::Column* c = m_list.column(index);
    if (column == nullptr || c == nullptr)
        return false;
    if ((column->mask & LVCF_FMT) != 0)
        c->fmt = column->fmt;
    if ((column->mask & LVCF_WIDTH) != 0)
        c->width = columnWidth(column->cx);
    if ((column->mask & LVCF_TEXT) != 0)
        c->text = textOf(column->pszText);
    if ((column->mask & LVCF_SUBITEM) != 0)
        c->subItem = column->iSubItem;
    if ((column->mask & LVCF_IMAGE) != 0)
        c->image = column->iImage;
    if ((column->mask & LVCF_ORDER) != 0)
        c->order = column->iOrder;
    invalidate();
    return true;
}

int ListViewWindow::headerHeight() const {
    return (GetWindowLongW(m_hwnd, GWL_STYLE) & LVS_NOCOLUMNHEADER) != 0 ? 0 : kHeaderHeight;
}

// The tallest of the minimum row height, the small images plus 1 and the font's height plus 4:
// 16-pixel images give 17; a font height of -12 gives 16.
int ListViewWindow::rowHeight() const {
    int height = kMinRowHeight;
    if (const auto images = ImageList::find(m_list.smallImages))
        height = std::max<int>(height, images->size().cy + 1);
    // The font height's sign is ignored and capped at 1000, so a huge font cannot overflow row
    // positions.
    if (const auto font = GdiObjects::font(m_list.font))
        height = std::max<int>(
            height,
            static_cast<int>(std::min<long long>(std::llabs(font->height), kMaxFontHeight) + 4));
    return height;
}

// At least 1 even for a window shorter than its header. A 200-pixel client with a 20-pixel header
// and 17-pixel rows gives 180 / 17 = 10.
int ListViewWindow::countPerPage() const {
    RECT client{};
    GetClientRect(m_hwnd, &client);
    return std::max(1, (client.bottom - headerHeight()) / rowHeight());
}

// Rows above topIndex get negative tops. The width is the sum of all column widths, summed in 64
// bits before clamping.
RECT ListViewWindow::itemRect(int item) const {
    long long width = 0;
    for (int c = 0; c < m_list.columnCount(); ++c)
        width += m_list.column(c)->width;
    const long long top =
        headerHeight() + (static_cast<long long>(item) - m_list.topIndex) * rowHeight();
    return RECT{0, clampPosition(top), clampPosition(width), clampPosition(top + rowHeight())};
}

// For a column past the end, left is the total width and the rectangle is empty.
RECT ListViewWindow::headerRect(int column) const {
    long long left = 0;
    for (int c = 0; c < column && c < m_list.columnCount(); ++c)
        left += m_list.column(c)->width;
    const ListView::Column* c = m_list.column(column);
    return RECT{clampPosition(left), 0, clampPosition(left + (c != nullptr ? c->width : 0)),
                headerHeight()};
}

// Scrolls as little as possible. With topIndex 0 and 10 rows per page, item 15 gives topIndex 6;
// an item already visible leaves it unchanged.
void ListViewWindow::ensureVisible(int item) {
    const int perPage = countPerPage();
    if (item < m_list.topIndex)
        m_list.topIndex = item;
    else if (item >= m_list.topIndex + perPage)
        m_list.topIndex = item - perPage + 1;
    m_list.topIndex = std::max(0, m_list.topIndex);
    invalidate();
}

// An empty string stands for no small image list, an unknown index or an unnamed image.
std::u16string ListViewWindow::imageName(int image) const {
    const auto images = ImageList::find(m_list.smallImages);
    const auto found = images ? images->image(image) : std::nullopt;
    return found ? found->name : std::u16string();
}

// Half-open ranges: with widths 50 and 30, x = 50 is column 1, and x = 80 is -1.
int ListViewWindow::columnAt(int x) const {
    long long left = 0;
    for (int c = 0; c < m_list.columnCount(); ++c) {
        const int width = m_list.column(c)->width;
        if (x >= left && x < left + width)
            return c;
        left += width;
    }
    return -1;
}

// Sets iItem and iSubItem and returns the row, or -1 with flags saying where the point lies. The
// header area counts as above the items.
int ListViewWindow::hitTest(LVHITTESTINFO* info) const {
    if (info == nullptr)
        return -1;
    info->iItem = -1;
    info->iSubItem = 0;
    info->flags = LVHT_NOWHERE;
    const POINT p = info->pt;
    if (p.y < headerHeight()) {
        info->flags = LVHT_ABOVE;
        return -1;
    }
    // p.y is at least the header height here, so the row offset is never negative.
    const int item = m_list.topIndex + (p.y - headerHeight()) / rowHeight();
    const int column = columnAt(p.x);
    if (item >= m_list.itemCount()) {
        info->flags = LVHT_BELOW;
        return -1;
    }
    if (column < 0) {
        info->flags = p.x < 0 ? LVHT_TOLEFT : LVHT_TORIGHT;
        return -1;
    }
    info->iItem = item;
    info->iSubItem = column;
    info->flags = LVHT_ONITEMLABEL;
    return item;
}

// Returns false only when a notification destroyed the window; a missing item or an unchanged
// state counts as success.
bool ListViewWindow::changeState(int item, UINT mask, UINT state) {
    const ListView::Item* it = m_list.item(item);
    if (it == nullptr)
        return true;
    const UINT old = it->state;
    const UINT wanted = (old & ~mask) | (state & mask);
    if (old == wanted)
        return true;
    // Kept in a local because a handler can destroy this object during the recursive calls below.
    const HWND self = m_hwnd;
    // One item holds the focus; with LVS_SINGLESEL, one item is selected.
    if ((wanted & LVIS_FOCUSED) != 0 && (old & LVIS_FOCUSED) == 0) {
        // The previous focus holder is cleared first, with its own notification, so the parent
        // never sees two focused items.
        const int previous = m_list.focusedItem();
        if (previous >= 0 && previous != item && !changeState(previous, LVIS_FOCUSED, 0))
            return false;
    }
    // Under LVS_SINGLESEL every other selected item is deselected before this one is selected.
    if ((wanted & LVIS_SELECTED) != 0 && (old & LVIS_SELECTED) == 0 &&
        (GetWindowLongW(self, GWL_STYLE) & LVS_SINGLESEL) != 0) {
        for (int i = 0; i < m_list.itemCount(); ++i) {
            if (i != item && (m_list.item(i)->state & LVIS_SELECTED) != 0 &&
                !changeState(i, LVIS_SELECTED, 0))
                return false;
        }
    }
    if (m_list.item(item) == nullptr)
        return true; // removed by a handler meanwhile
    // The model applies the state, and the parent then gets old and new state in one
    // LVN_ITEMCHANGED.
    const UINT before = m_list.setState(item, mask, state);
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.uOldState = before;
    nm.uNewState = m_list.item(item)->state;
    nm.uChanged = LVIF_STATE;
    nm.lParam = m_list.item(item)->param;
    invalidate();
    return notify(nm.hdr, LVN_ITEMCHANGED);
}

// Stops at the first item whose notification destroyed the window.
bool ListViewWindow::changeAllStates(UINT mask, UINT state) {
    for (int i = 0; i < m_list.itemCount(); ++i) {
        if (!changeState(i, mask, state))
            return false;
    }
    return true;
}

// Deselects every other item; -1 clears the selection and stops there, otherwise the item is both
// selected and focused.
bool ListViewWindow::selectOnly(int item) {
    for (int i = 0; i < m_list.itemCount(); ++i) {
        if (i != item && (m_list.item(i)->state & LVIS_SELECTED) != 0 &&
            !changeState(i, LVIS_SELECTED, 0))
            return false;
    }
    if (item < 0)
        return true;
    return changeState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void ListViewWindow::buttonDown(bool right, POINT point, bool doubleClick) {
    const HWND self = m_hwnd;
    // SetFocus sends focus messages that may destroy the window, so its existence is checked
    // before going on.
    if (GetFocus() != self) {
        SetFocus(self);
        if (!IsWindow(self))
            return;
    }
    // Each press resets both records, so a release matches only the latest press.
    m_pressedColumn = -1;
    m_pressedButton = -1;
    if (point.y < headerHeight()) {
        // A left press on a sortable header only records the column; LVN_COLUMNCLICK waits for the
        // release.
        if (!right && (GetWindowLongW(self, GWL_STYLE) & LVS_NOSORTHEADER) == 0)
            m_pressedColumn = columnAt(point.x);
        return;
    }
    LVHITTESTINFO hit{};
    hit.pt = point;
    const int item = hitTest(&hit);
    bool alive = true;
    // A click on no row clears the selection. A right click on a selected row keeps the selection
    // and only moves the focus; any other click selects just that row.
    if (item < 0)
        alive = selectOnly(-1);
    else if (!right || (m_list.item(item)->state & LVIS_SELECTED) == 0)
        alive = selectOnly(item);
    else
        alive = changeState(item, LVIS_FOCUSED, LVIS_FOCUSED);
    if (!alive)
        return;
    // A double click notifies at once and does not record a press, so its release sends no
    // NM_CLICK.
    if (doubleClick) {
        notifyItem(NM_DBLCLK, item, hit.iSubItem, point);
        return;
    }
    // 0 records a left press and 1 a right one; -1 means none.
    m_pressedButton = right ? 1 : 0;
}

void ListViewWindow::buttonUp(bool right, POINT point) {
    // A header click counts only when released over the same column it was pressed on, still
    // inside the header.
    if (!right && m_pressedColumn >= 0) {
        const int column = std::exchange(m_pressedColumn, -1);
        if (point.y < headerHeight() && columnAt(point.x) == column)
            notifyItem(LVN_COLUMNCLICK, -1, column, point);
        return;
    }
    // A release without a matching press, such as after a double click, is ignored.
    if (m_pressedButton != (right ? 1 : 0))
        return;
    m_pressedButton = -1;
    LVHITTESTINFO hit{};
    hit.pt = point;
    const int item = hitTest(&hit);
    notifyItem(right ? NM_RCLICK : NM_CLICK, item, hit.iSubItem, point);
}

// The parent sees every key first; if that destroys the window nothing more happens.
void ListViewWindow::keyDown(UINT key) {
    NMLVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(key);
    if (!notify(nm.hdr, LVN_KEYDOWN))
        return;
    const int count = m_list.itemCount();
    // Enter is reported even when the list is empty.
    if (key == VK_RETURN) {
        NMHDR header{};
        notify(header, NM_RETURN);
        return;
    }
    if (count == 0)
        return;
    const int focus = m_list.focusedItem();
    // A page moves one row less than a full page, and at least one: 10 rows per page moves 9.
    const int page = std::max(1, countPerPage() - 1);
    int target = 0;
    switch (key) {
    case VK_UP:
        // With no focused item every movement key except End goes to row 0.
        target = focus < 0 ? 0 : focus - 1;
        break;
    case VK_DOWN:
        target = focus < 0 ? 0 : focus + 1;
        break;
    case VK_PRIOR:
        target = focus < 0 ? 0 : focus - page;
        break;
    case VK_NEXT:
        target = focus < 0 ? 0 : focus + page;
        break;
    case VK_HOME:
        target = 0;
        break;
    case VK_END:
        target = count - 1;
        break;
    default:
        return;
    }
    // Targets past either end are clamped: focus 5 with page 9 in a 10-item list gives row 9.
    target = std::clamp(target, 0, count - 1);
    // Scrolls only if the selection notifications left the window and the row in place.
    if (selectOnly(target) && m_list.item(target) != nullptr)
        ensureVisible(target);
}

// Parents identify the control by its dialog ID. Returns false when the window no longer exists
// afterwards, in which case this object has been deleted and the caller must not touch its
// members.
bool ListViewWindow::notify(NMHDR& header, UINT code) const {
    const HWND self = m_hwnd;
    header.hwndFrom = self;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(self));
    header.code = code;
    if (HWND parent = GetParent(self))
        SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
    return IsWindow(self) != FALSE;
}

// For an item index that does not exist, such as -1, lParam stays 0.
bool ListViewWindow::notifyItem(UINT code, int item, int subItem, POINT point) const {
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = subItem;
    nm.ptAction = point;
    if (const ListView::Item* it = m_list.item(item))
        nm.lParam = it->param;
    return notify(nm.hdr, code);
}

// Header captions are drawn first, then rows from topIndex until one starts below the client area.
void ListViewWindow::paint(HDC dc) const {
    if (dc == nullptr)
        return;
    if (m_list.font != nullptr)
        SelectObject(dc, m_list.font);
    SetTextColor(dc, kTextColor);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    RECT client{};
    GetClientRect(m_hwnd, &client);
    if (headerHeight() > 0) {
        for (int c = 0; c < m_list.columnCount(); ++c) {
            const RECT r = headerRect(c);
            const auto& text = m_list.column(c)->text;
            TextOutW(dc, r.left + kTextMargin, r.top + kTextMargin, text.c_str(),
                     static_cast<int>(text.size()));
        }
    }
    // Cells with an image have their text indented by one image width; the images themselves are
    // not drawn.
    const int iconWidth = [&] {
        const auto images = ImageList::find(m_list.smallImages);
        return images ? static_cast<int>(images->size().cx) : 0;
    }();
    for (int i = std::max(0, m_list.topIndex); i < m_list.itemCount(); ++i) {
        const RECT row = itemRect(i);
        // Rows further down lie lower still, so drawing stops at the first row past the bottom.
        if (row.top >= client.bottom)
            break;
        const bool selected = (m_list.item(i)->state & LVIS_SELECTED) != 0;
        SetTextColor(dc, selected ? kSelectedTextColor : kTextColor);
        for (int c = 0; c < std::max(1, m_list.columnCount()); ++c) {
            const ListView::Cell* cell = m_list.cell(i, c);
            const bool hasImage =
                cell->image >= 0 && (c == 0 || (m_list.extendedStyle & LVS_EX_SUBITEMIMAGES) != 0);
            // A cell's x comes from its column's header rectangle, so a missing column puts it at
            // the total width.
            const int x = headerRect(c).left + kTextMargin + (hasImage ? iconWidth : 0);
            TextOutW(dc, x, row.top + 1, cell->text.c_str(), static_cast<int>(cell->text.size()));
        }
    }
}

// Repaints the whole client area, erasing the background.
void ListViewWindow::invalidate() const {
    InvalidateRect(m_hwnd, nullptr, TRUE);
}

} // namespace sarnet
