// The enumeration handle of FindFirstUrlCacheEntryA: the entries as they were when the
// enumeration began, so that deleting entries while walking is safe.
#pragma once

#include "platform/inet/UrlCache.h"
#include "platform/kernel/KernelObject.h"

#include <vector>

namespace sarnet {

class UrlCacheFind : public KernelObject {
public:
    explicit UrlCacheFind(std::vector<UrlCache::Entry> entries) : m_entries(std::move(entries)) {}

    // Describes the current entry and moves on; stays on it when the buffer is too small.
    // False with ERROR_NO_MORE_ITEMS after the last one.
    bool next(LPINTERNET_CACHE_ENTRY_INFOA info, LPDWORD size);

private:
    std::vector<UrlCache::Entry> m_entries;
    size_t m_next = 0;
};

} // namespace sarnet
