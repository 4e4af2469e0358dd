/*
 * Renders a list view's header and rows as text, reading the model through ListViewWindow and
 * resolving image indices to names through the window's small image list.
 */
#include "platform/comctl/ListViewText.h"

#include <algorithm>

namespace sarnet {
namespace {

// An index with no name in the small image list prints as [?].
void appendImage(std::u16string& out, const ListViewWindow& window, int image) {
    const std::u16string name = window.imageName(image);
    out += u"[";
    out += name.empty() ? u"?" : name;
    out += u"]";
}

} // namespace

// Header line first, two spaces wide to line up with the rows' focus and selection marks.
std::u16string ListViewText::render(const ListViewWindow& window) {
    const ListView& list = window.list();
    std::u16string out = u"  ";
    for (int c = 0; c < list.columnCount(); ++c) {
        const ListView::Column* column = list.column(c);
        if (c > 0)
            out += u" | ";
        out += column->text;
        if ((column->fmt & LVCFMT_IMAGE) != 0 && column->image >= 0) {
            out += u" ";
            appendImage(out, window, column->image);
        }
    }
    out += u"\n";
    const bool subItemImages = (list.extendedStyle & LVS_EX_SUBITEMIMAGES) != 0;
    for (int i = 0; i < list.itemCount(); ++i) {
        const UINT state = list.item(i)->state;
        out += (state & LVIS_FOCUSED) != 0 ? u">" : u" ";
        out += (state & LVIS_SELECTED) != 0 ? u"*" : u" ";
        // A list with no columns still prints cell 0 of each row.
        for (int c = 0; c < std::max(1, list.columnCount()); ++c) {
            const ListView::Cell* cell = list.cell(i, c);
            if (c > 0)
                out += u" | ";
            // Unlike header images, row images whose name is unknown are left out entirely;
            // subitem images show only with LVS_EX_SUBITEMIMAGES. A focused, selected row whose
            // image is named doc and text is a reads ">*[doc] a".
            if (cell->image >= 0 && (c == 0 || subItemImages) &&
                !window.imageName(cell->image).empty()) {
                appendImage(out, window, cell->image);
                if (!cell->text.empty())
                    out += u" ";
            }
            out += cell->text;
        }
        out += u"\n";
    }
    return out;
}

} // namespace sarnet
