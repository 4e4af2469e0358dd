// The advise sinks a container gave an object (IOleObject::Advise, IDataObject::DAdvise), by
// cookie, in the order they came.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/ViewObject.h"

#include <functional>
#include <vector>

namespace sarnet::com {

class AdviseSinks {
public:
    HRESULT add(IAdviseSink* sink, DWORD* cookie);
    // OLE_E_NOCONNECTION for an unknown cookie.
    HRESULT remove(DWORD cookie);
    // Calls `notify` with each sink; sinks may come and go meanwhile.
    void forEach(const std::function<void(IAdviseSink*)>& notify) const;
    void clear();
    bool empty() const { return m_sinks.empty(); }

private:
    struct Entry {
        DWORD cookie;
        ComPtr<IAdviseSink> sink;
    };
    std::vector<Entry> m_sinks;
    DWORD m_nextCookie = 1;
};

} // namespace sarnet::com
