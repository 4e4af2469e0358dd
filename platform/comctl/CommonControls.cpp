// Initialisation of the common controls and the list view's calls for tests and the page host.
#include "platform/comctl/CommCtrl.h"

#include "platform/comctl/ListViewText.h"
#include "platform/kernel/LastError.h"

#include <algorithm>

using sarnet::ListViewText;
using sarnet::ListViewWindow;

// Fails with ERROR_INVALID_PARAMETER unless the structure is present and its dwSize matches this
// build's INITCOMMONCONTROLSEX; the requested class flags are never read.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    if (init == nullptr || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The list view is the only class of ours; every request makes it available.
    ListViewWindow::registerClass();
    return TRUE;
}

// Registers the list-view class with no argument check; registerClass runs its body once, so
// repeated calls from either entry point are harmless.
void InitCommonControls() {
    ListViewWindow::registerClass();
}

// Fails with ERROR_INVALID_WINDOW_HANDLE when the handle is not a list-view window of this
// library, returning -1 so callers can tell it from an empty rendering.
int SarnetListViewGetText(HWND list, LPWSTR buffer, int size) {
    const ListViewWindow* window = ListViewWindow::of(list);
    if (window == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    // The whole rendering is built on each call, whatever the buffer size.
    const std::u16string text = ListViewText::render(*window);
    // A null buffer or non-positive size copies nothing, so a first call with no buffer learns the
    // length to allocate.
    if (buffer != nullptr && size > 0) {
        const auto n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
        std::copy_n(text.data(), n, buffer);
        buffer[n] = u'\0';
    }
    // Returns the full length even when the copy was cut short: a 10-character rendering with size
    // 4 copies 3 characters plus a terminator and still returns 10.
    return static_cast<int>(text.size());
}

// LVM_ENSUREVISIBLE both checks the index and scrolls the row into view, so the rectangle taken
// next lies within the visible rows.
BOOL SarnetListViewClickItem(HWND list, int item, UINT kind) {
    if (ListViewWindow::of(list) == nullptr ||
        SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), FALSE) == FALSE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Looked up again after the SendMessageW, because the message ran through the window
    // procedure.
    const ListViewWindow* window = ListViewWindow::of(list);
    const RECT row = window->itemRect(item);
    // The row's width is the sum of the column widths, so a list with no columns, or only
    // zero-width ones, cannot be clicked.
    if (row.right <= row.left) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Clicks 4 pixels in from the row's left edge, or on its last pixel when narrower: a 3-pixel
    // row gives min(4, 2) = 2. The click lands on column 0 at the row's vertical middle.
    return SarnetSimulateClick(list, row.left + std::min(4, row.right - row.left - 1),
                               (row.top + row.bottom) / 2, kind);
}

// Fails when the column does not exist or the header is hidden by LVS_NOCOLUMNHEADER, since there
// is nothing to click then.
BOOL SarnetListViewClickHeader(HWND list, int column, UINT kind) {
    const ListViewWindow* window = ListViewWindow::of(list);
    if (window == nullptr || window->list().column(column) == nullptr ||
        window->headerHeight() == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A zero-width column gives an empty rectangle and is refused below.
    const RECT r = window->headerRect(column);
    if (r.right <= r.left) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Clicks the centre of the caption, which buttonUp then checks falls inside the same column as
    // the press.
    return SarnetSimulateClick(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2, kind);
}
