// An image list: images of one size, each remembered by the icon it was made from.
#pragma once

#include "platform/comctl/CommCtrl.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sarnet {

class ImageList {
public:
    struct Image {
        std::u16string name; // of the icon resource it came from
    };

    ImageList(int cx, int cy, UINT flags) : m_cx(cx), m_cy(cy), m_flags(flags) {}

    int count() const;
    SIZE size() const;
    int replace(int index, Image image); // -1 appends; the index, or -1
    bool remove(int index);              // -1 removes all
    void resize(int cx, int cy);         // and removes all
    std::optional<Image> image(int index) const;

    static HIMAGELIST add(std::shared_ptr<ImageList> list);
    static std::shared_ptr<ImageList> find(HIMAGELIST handle);
    static bool destroy(HIMAGELIST handle);

private:
    mutable std::mutex m_mutex;
    int m_cx;
    int m_cy;
    UINT m_flags;
    std::vector<Image> m_images;
};

} // namespace sarnet
