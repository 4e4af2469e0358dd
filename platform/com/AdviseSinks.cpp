/*
 * Sinks are kept in a vector in arrival order. Each entry holds a reference and a cookie counted
 * up from 1. forEach and clear work on a copy or a swapped-out list, so a notification or release
 * that calls back into this list does not disturb the loop.
 */
#include "platform/com/AdviseSinks.h"

#include "platform/com/ComErrors.h"

#include <algorithm>

namespace sarnet::com {

// The cookie is zeroed before the sink is checked, so a null sink leaves the caller with 0.
HRESULT AdviseSinks::add(IAdviseSink* sink, DWORD* cookie) {
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_INVALIDARG;
    *cookie = m_nextCookie++;
    m_sinks.push_back({*cookie, ComPtr<IAdviseSink>(sink)});
    return S_OK;
}

HRESULT AdviseSinks::remove(DWORD cookie) {
    auto found = std::find_if(m_sinks.begin(), m_sinks.end(),
                              [&](const Entry& e) { return e.cookie == cookie; });
    if (found == m_sinks.end())
        return OLE_E_NOCONNECTION;
    // Released after it has left the list: the release may call back.
    ComPtr<IAdviseSink> sink = std::move(found->sink);
    m_sinks.erase(found);
    return S_OK;
}

void AdviseSinks::forEach(const std::function<void(IAdviseSink*)>& notify) const {
    // The snapshot holds its own references. A sink removed during `notify` stays alive until the
    // loop ends, and a sink added during the loop is not called.
    std::vector<ComPtr<IAdviseSink>> snapshot;
    snapshot.reserve(m_sinks.size());
    for (const Entry& entry : m_sinks)
        snapshot.push_back(entry.sink);
    for (const ComPtr<IAdviseSink>& sink : snapshot)
        notify(sink.get());
}

void AdviseSinks::clear() {
    // The list is emptied by the swap before `gone` releases the sinks, so a release that calls
    // back sees an empty list.
    std::vector<Entry> gone;
    gone.swap(m_sinks);
}

} // namespace sarnet::com
