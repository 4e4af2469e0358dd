/*
 * Implements a connection point that keeps a list of CONNECTDATA entries. Each entry holds a
 * reference to a sink's outgoing-interface pointer and its cookie. Advise appends an entry,
 * Unadvise removes one by cookie, and EnumConnections and sinks() hand out copies of the list. The
 * destructor releases whatever entries remain. AddRef and Release are forwarded to the owning
 * container.
 */
#include "platform/com/SinkConnectionPoint.h"

#include "platform/com/SnapshotEnumerator.h"

#include <algorithm>

namespace sarnet::com {

SinkConnectionPoint::SinkConnectionPoint(IConnectionPointContainer* owner, const IID& iid)
    : m_owner(owner), m_iid(iid) {}

// Gives back the reference that Advise took for each sink still connected.
SinkConnectionPoint::~SinkConnectionPoint() {
    for (CONNECTDATA& connection : m_connections)
        connection.pUnk->Release();
}

HRESULT SinkConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *ppv = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG SinkConnectionPoint::AddRef() {
    // The count returned is the owner's, not the point's.
    return m_owner->AddRef();
}

ULONG SinkConnectionPoint::Release() {
    return m_owner->Release();
}

HRESULT SinkConnectionPoint::GetConnectionInterface(IID* pIID) {
    if (!pIID)
        return E_POINTER;
    *pIID = m_iid;
    return S_OK;
}

HRESULT SinkConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
    if (!ppCPC)
        return E_POINTER;
    m_owner->AddRef();
    *ppCPC = m_owner;
    return S_OK;
}

HRESULT SinkConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
    if (!pdwCookie)
        return E_POINTER;
    *pdwCookie = 0;
    if (!pUnkSink)
        return E_POINTER;
    IUnknown* sink = nullptr;
    // The reference that QueryInterface returns is the one the list keeps until Unadvise or
    // destruction.
    if (FAILED(pUnkSink->QueryInterface(m_iid, reinterpret_cast<void**>(&sink))) || !sink)
        return CONNECT_E_CANNOTCONNECT;
    // Cookies count up from 1 and are not reused: the first Advise gets 1 and the next gets 2,
    // even after 1 is unadvised.
    const DWORD cookie = m_nextCookie++;
    m_connections.push_back({sink, cookie});
    *pdwCookie = cookie;
    return S_OK;
}

HRESULT SinkConnectionPoint::Unadvise(DWORD dwCookie) {
    auto found = std::find_if(m_connections.begin(), m_connections.end(),
                              [&](const CONNECTDATA& c) { return c.dwCookie == dwCookie; });
    // 0 is rejected because it is the cookie Advise reports on failure.
    if (dwCookie == 0 || found == m_connections.end())
        return CONNECT_E_NOCONNECTION;
    IUnknown* sink = found->pUnk;
    m_connections.erase(found);
    // Last: the sink's release may call back into this object.
    sink->Release();
    return S_OK;
}

HRESULT SinkConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
    // The enumerator copies the list and takes its own references when it is made, so later Advise
    // or Unadvise calls do not change what it returns.
    return SnapshotEnumerator<IEnumConnections, CONNECTDATA>::create(m_connections, ppEnum);
}

std::vector<ComPtr<IUnknown>> SinkConnectionPoint::sinks() const {
    std::vector<ComPtr<IUnknown>> result;
    result.reserve(m_connections.size());
    for (const CONNECTDATA& connection : m_connections)
        result.emplace_back(connection.pUnk);
    return result;
}

} // namespace sarnet::com
