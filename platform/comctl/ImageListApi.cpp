// Image lists by handle.
#include "platform/comctl/CommCtrl.h"

#include "platform/comctl/ImageList.h"
#include "platform/kernel/LastError.h"
#include "platform/user/Icon.h"

#include <algorithm>

using sarnet::ImageList;

namespace {

// Largest width or height, in pixels, accepted for an image list.
constexpr int kMaxImageSize = 256;

// Resolves a handle and sets ERROR_INVALID_HANDLE when it is unknown, so every entry point below
// reports a bad handle the same way.
std::shared_ptr<ImageList> listOf(HIMAGELIST handle) {
    auto list = ImageList::find(handle);
    if (!list)
        SetLastError(ERROR_INVALID_HANDLE);
    return list;
}

// Both sides must lie in 1 to 256: 16 by 16 passes, 0 by 16 and 300 by 16 fail.
bool validSize(int cx, int cy) {
    return cx > 0 && cy > 0 && cx <= kMaxImageSize && cy <= kMaxImageSize;
}

} // namespace

// Rejects bad sizes and negative counts with ERROR_INVALID_PARAMETER and returns null; otherwise
// the new list starts empty.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
    if (!validSize(cx, cy) || initial < 0 || grow < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return ImageList::add(std::make_shared<ImageList>(cx, cy, flags));
}

BOOL ImageList_Destroy(HIMAGELIST list) {
    if (!ImageList::destroy(list)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) {
    const auto images = listOf(list);
    return images ? images->count() : 0;
}

// Only the icon's name is stored, so the image list keeps no reference to the icon afterwards.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
    const auto images = listOf(list);
    const auto source = sarnet::Icon::find(icon);
    if (!images || !source) {
        // When both handles are bad, the image-list error is the one reported.
        SetLastError(images ? ERROR_INVALID_ICON_HANDLE : ERROR_INVALID_HANDLE);
        return -1;
    }
    return images->replace(index, ImageList::Image{source->name});
}

// Index -1 removes every image; an unknown handle or an index out of range returns FALSE.
BOOL ImageList_Remove(HIMAGELIST list, int index) {
    const auto images = listOf(list);
    return images && images->remove(index) ? TRUE : FALSE;
}

// A size out of range leaves the list as it was; a valid one empties it, as ImageList::resize
// drops its images.
BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy) {
    const auto images = listOf(list);
    if (!images || !validSize(cx, cy))
        return FALSE;
    images->resize(cx, cy);
    return TRUE;
}

// Both out pointers are required; either being null returns FALSE without writing the other.
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
    const auto images = listOf(list);
    if (!images || cx == nullptr || cy == nullptr)
        return FALSE;
    const SIZE size = images->size();
    *cx = size.cx;
    *cy = size.cy;
    return TRUE;
}

// Copies the name of an image with the usual truncation and returns 0 for an unknown handle or
// index, which cannot be told apart from an empty name.
int SarnetImageListGetName(HIMAGELIST list, int index, LPWSTR buffer, int size) {
    const auto images = listOf(list);
    const auto image = images ? images->image(index) : std::nullopt;
    if (!image)
        return 0;
    if (buffer != nullptr && size > 0) {
        const auto n =
            std::min<std::size_t>(image->name.size(), static_cast<std::size_t>(size - 1));
        std::copy_n(image->name.data(), n, buffer);
        buffer[n] = u'\0';
    }
    // The full name length, even when the buffer held only part of it.
    return static_cast<int>(image->name.size());
}
