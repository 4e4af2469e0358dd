/*
 * Keeps image lists and the process-wide table that hands out their handles. Each ImageList guards
 * its own size and image vector with its own mutex, while the table maps handle values to shared
 * owners under a separate mutex. A handle is created by add, resolved by find and released by
 * destroy; find hands back shared ownership, so a list stays alive for a caller holding it even
 * after destroy removes its handle.
 */
#include "platform/comctl/ImageList.h"

#include <map>

namespace sarnet {
namespace {

// Handle table: next is the value the next add hands out, and lists maps each live handle value to
// its list.
struct Table {
    std::mutex mutex;
    std::map<ULONG_PTR, std::shared_ptr<ImageList>> lists;
    ULONG_PTR next = 0x9000;
};

Table& table() {
    // Allocated once and never deleted, so the table has no destructor that could run during
    // program exit while handles are still used.
    static Table* instance = new Table;
    return *instance;
}

} // namespace

int ImageList::count() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_images.size());
}

SIZE ImageList::size() const {
    std::lock_guard lock(m_mutex);
    return SIZE{m_cx, m_cy};
}

// Index -1 appends and returns the new index: with 3 images it returns 3. Any other index outside
// 0 to count - 1 changes nothing and returns -1.
int ImageList::replace(int index, Image image) {
    std::lock_guard lock(m_mutex);
    if (index == -1) {
        m_images.push_back(std::move(image));
        return static_cast<int>(m_images.size()) - 1;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= m_images.size())
        return -1;
    m_images[static_cast<std::size_t>(index)] = std::move(image);
    return index;
}

bool ImageList::remove(int index) {
    std::lock_guard lock(m_mutex);
    if (index == -1) {
        m_images.clear();
        return true;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= m_images.size())
        return false;
    m_images.erase(m_images.begin() + index);
    return true;
}

// Changing the size drops every image, so the list never holds images of two sizes.
void ImageList::resize(int cx, int cy) {
    std::lock_guard lock(m_mutex);
    m_cx = cx;
    m_cy = cy;
    m_images.clear();
}

std::optional<ImageList::Image> ImageList::image(int index) const {
    std::lock_guard lock(m_mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= m_images.size())
        return std::nullopt;
    return m_images[static_cast<std::size_t>(index)];
}

// Handle values only grow, by 4 per list, so a destroyed handle's value is not handed out again to
// a later list.
HIMAGELIST ImageList::add(std::shared_ptr<ImageList> list) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const ULONG_PTR key = t.next;
    t.next += 4;
    t.lists.emplace(key, std::move(list));
    return reinterpret_cast<HIMAGELIST>(key);
}

// Returns null for a handle that was never added or has been destroyed; callers use this as their
// only validity check.
std::shared_ptr<ImageList> ImageList::find(HIMAGELIST handle) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.lists.find(reinterpret_cast<ULONG_PTR>(handle));
    return it != t.lists.end() ? it->second : nullptr;
}

// True only when the handle was live; destroying it twice fails the second time.
bool ImageList::destroy(HIMAGELIST handle) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    return t.lists.erase(reinterpret_cast<ULONG_PTR>(handle)) != 0;
}

} // namespace sarnet
