// An icon as LoadIcon made it: the standard icon size, and where its picture came from.
#pragma once

#include "platform/base/Types.h"

#include <memory>
#include <string>

namespace sarnet {

struct Icon {
    std::u16string name; // the resource's name, "#209" for a numbered one
    HMODULE module = nullptr;
    int width = 0; // the size the icon has as a handle
    int height = 0;
    int imageWidth = 0; // the resource image it was made from
    int imageHeight = 0;
    int bitCount = 0;

    // Null when the handle names no icon.
    static std::shared_ptr<const Icon> find(HICON icon);
    // The handle of an icon already loaded from `module` under `name`, else null.
    static HICON loaded(HMODULE module, const std::u16string& name);
    // Keeps the icon for the rest of the process and gives its handle.
    static HICON add(Icon icon);
};

} // namespace sarnet
