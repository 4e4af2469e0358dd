/*
 * Maps handle values to objects under one mutex, with each entry recording its parent value and
 * child values. insert links a new entry under its parent when that parent is present. lookup
 * hands back a shared_ptr, so an object a call is using stays alive even if another thread closes
 * its handle meanwhile. close unlinks the handle from its parent and detaches the whole subtree
 * before releasing it.
 */
#include "platform/inet/InternetHandleTable.h"

#include "platform/kernel/LastError.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace sarnet {
namespace {

struct Entry {
    std::shared_ptr<InternetHandle> object;
    // The parent is stored as given even when it names no entry; 0 stands for no parent.
    std::uintptr_t parent = 0;
    std::vector<std::uintptr_t> children;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, Entry> entries;
    // Values are multiples of 4, never 0, and apart from kernel handle values.
    std::uintptr_t next = 0xCC0004;
};

Table& table() {
    static Table* instance = new Table; // outlives every static destructor that closes handles
    return *instance;
}

// Moves the objects of `value` and its descendants out of the table.
void detach(Table& t, std::uintptr_t value, std::vector<std::shared_ptr<InternetHandle>>& out) {
    const auto it = t.entries.find(value);
    if (it == t.entries.end()) {
        return;
    }
    // The entry is moved out and erased before recursing, so the recursion never works through a
    // stale iterator. Each object is pushed after its descendants, so children come before parents
    // in `out`.
    Entry entry = std::move(it->second);
    t.entries.erase(it);
    for (const auto child : entry.children) {
        detach(t, child, out);
    }
    out.push_back(std::move(entry.object));
}

} // namespace

HINTERNET InternetHandleTable::insert(std::shared_ptr<InternetHandle> object, HINTERNET parent) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const std::uintptr_t value = t.next;
    // Values only grow by 4 and are never handed out twice unless the counter wraps.
    t.next += 4;
    const auto parentValue = reinterpret_cast<std::uintptr_t>(parent);
    // A null or already-closed parent gets no child link, so the new handle then closes only on
    // its own.
    if (const auto it = t.entries.find(parentValue); it != t.entries.end()) {
        it->second.children.push_back(value);
    }
    t.entries.emplace(value, Entry{std::move(object), parentValue, {}});
    return reinterpret_cast<HINTERNET>(value);
}

std::shared_ptr<InternetHandle> InternetHandleTable::lookup(HINTERNET handle) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.entries.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == t.entries.end() ? nullptr : it->second.object;
}

bool InternetHandleTable::close(HINTERNET handle) {
    std::vector<std::shared_ptr<InternetHandle>> closed;
    {
        auto& t = table();
        std::lock_guard lock(t.mutex);
        const auto value = reinterpret_cast<std::uintptr_t>(handle);
        const auto it = t.entries.find(value);
        if (it == t.entries.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
        // Unlinking from the parent keeps the parent's child list free of closed values.
        if (const auto parent = t.entries.find(it->second.parent); parent != t.entries.end()) {
            std::erase(parent->second.children, value);
        }
        detach(t, value, closed);
    }
    // Objects are released outside the lock, children first: a request still needs its
    // session while it ends its transfer.
    closed.clear();
    return true;
}

void InternetHandleTable::failInvalid() {
    SetLastError(ERROR_INVALID_HANDLE);
}

void InternetHandleTable::failWrongType() {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
}

} // namespace sarnet
