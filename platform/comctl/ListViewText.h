// A list view written out as text, for tests and the page host: one line of column captions
// (a header image by name in brackets after its caption), then one line per row. A row starts
// with ">" when it has the focus and "*" when it is selected (a space otherwise); its cells are
// separated by " | ", each cell's image by name in brackets before its text.
#pragma once

#include "platform/comctl/ListViewWindow.h"

#include <string>

namespace sarnet {

class ListViewText {
public:
    static std::u16string render(const ListViewWindow& window);
};

} // namespace sarnet
