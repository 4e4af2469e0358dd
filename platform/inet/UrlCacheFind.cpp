/*
 * Hands out one snapshot entry per call, advancing only after describe succeeds, so a retry with a
 * larger buffer gets the same entry.
 */
#include "platform/inet/UrlCacheFind.h"

#include "platform/kernel/LastError.h"

namespace sarnet {

bool UrlCacheFind::next(LPINTERNET_CACHE_ENTRY_INFOA info, LPDWORD size) {
    if (m_next >= m_entries.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return false;
    }
    if (!UrlCache::describe(m_entries[m_next], info, size)) {
        return false;
    }
    ++m_next;
    return true;
}

} // namespace sarnet
