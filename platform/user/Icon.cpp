/*
 * Keeps every icon that LoadIcon makes in one process-wide table behind a mutex, where an icon's
 * handle is kHandleBase plus its index: the first icon added gets kHandleBase, the next
 * kHandleBase + 1. Entries are never removed, so a handle stays valid and loaded can search by
 * module and name.
 */
#include "platform/user/Icon.h"

#include <mutex>
#include <vector>

namespace sarnet {
namespace {

struct Table {
    std::mutex mutex;
    std::vector<std::shared_ptr<const Icon>> icons; // handle = index + 1, scaled
};

Table& table() {
    // Allocated and never deleted, so the table outlives static destruction and still works during
    // process exit.
    static Table* instance = new Table;
    return *instance;
}

constexpr ULONG_PTR kHandleBase = 0x7000;

} // namespace

std::shared_ptr<const Icon> Icon::find(HICON icon) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto value = reinterpret_cast<ULONG_PTR>(icon);
    if (value < kHandleBase || value - kHandleBase >= t.icons.size())
        return nullptr;
    return t.icons[value - kHandleBase];
}

HICON Icon::loaded(HMODULE module, const std::u16string& name) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    for (std::size_t i = 0; i < t.icons.size(); ++i) {
        if (t.icons[i]->module == module && t.icons[i]->name == name)
            return reinterpret_cast<HICON>(kHandleBase + i);
    }
    return nullptr;
}

HICON Icon::add(Icon icon) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.icons.push_back(std::make_shared<const Icon>(std::move(icon)));
    return reinterpret_cast<HICON>(kHandleBase + t.icons.size() - 1);
}

} // namespace sarnet
