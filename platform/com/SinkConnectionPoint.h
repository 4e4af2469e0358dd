// One connection point of an object: the sinks advised for one outgoing interface, kept in the
// order they connected. The point is part of its object: its references are the object's, so
// it lives exactly as long as the object does.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoint.h"

#include <vector>

namespace sarnet::com {

class SinkConnectionPoint final : public IConnectionPoint {
public:
    SinkConnectionPoint(IConnectionPointContainer* owner, const IID& iid);
    ~SinkConnectionPoint();
    SinkConnectionPoint(const SinkConnectionPoint&) = delete;
    SinkConnectionPoint& operator=(const SinkConnectionPoint&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) override;
    HRESULT STDMETHODCALLTYPE
    GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
    // The sink is asked for the outgoing interface; the pointer it gives is the one called.
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** ppEnum) override;

    const IID& iid() const { return m_iid; }
    // The sinks' outgoing-interface pointers in connection order: a copy, so that sinks may
    // come and go while the caller calls them.
    std::vector<ComPtr<IUnknown>> sinks() const;

private:
    IConnectionPointContainer* m_owner;
    IID m_iid;
    std::vector<CONNECTDATA> m_connections;
    DWORD m_nextCookie = 1;
};

} // namespace sarnet::com
