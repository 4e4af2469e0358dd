/*
 * Builds one SinkConnectionPoint per declared IID in order and finds points by a linear search on
 * IID. Firing first takes sinks(), a vector of owning pointers copied out of the point. As a
 * result, each sink stays alive during its call, and connections made or dropped meanwhile do not
 * change the current loop.
 */
#include "platform/com/ConnectionPoints.h"

#include "platform/com/SnapshotEnumerator.h"

namespace sarnet::com {

ConnectionPoints::ConnectionPoints(IConnectionPointContainer* owner,
                                   const std::vector<IID>& interfaces) {
    m_points.reserve(interfaces.size());
    for (const IID& iid : interfaces)
        m_points.push_back(std::make_unique<SinkConnectionPoint>(owner, iid));
}

// The first match wins, so a point for a repeated IID is never reached.
const SinkConnectionPoint* ConnectionPoints::point(REFIID iid) const {
    for (const auto& point : m_points) {
        if (point->iid() == iid)
            return point.get();
    }
    return nullptr;
}

HRESULT ConnectionPoints::findConnectionPoint(REFIID riid, IConnectionPoint** ppCP) const {
    if (!ppCP)
        return E_POINTER;
    *ppCP = nullptr;
    // The caller receives a reference of its own, hence the AddRef.
    auto* found = const_cast<SinkConnectionPoint*>(point(riid));
    // An IID the object did not declare gives CONNECT_E_NOCONNECTION.
    if (!found)
        return CONNECT_E_NOCONNECTION;
    found->AddRef();
    *ppCP = found;
    return S_OK;
}

HRESULT ConnectionPoints::enumConnectionPoints(IEnumConnectionPoints** ppEnum) const {
    std::vector<IConnectionPoint*> points;
    points.reserve(m_points.size());
    for (const auto& point : m_points)
        points.push_back(point.get());
    return SnapshotEnumerator<IEnumConnectionPoints, IConnectionPoint*>::create(points, ppEnum);
}

std::vector<ComPtr<IUnknown>> ConnectionPoints::sinks(REFIID iid) const {
    const SinkConnectionPoint* found = point(iid);
    return found ? found->sinks() : std::vector<ComPtr<IUnknown>>{};
}

size_t ConnectionPoints::fire(REFIID iid, const std::function<HRESULT(IDispatch*)>& raise) const {
    size_t taken = 0;
    // A dispinterface sink was asked for the dispinterface: its pointer is an IDispatch.
    for (const ComPtr<IUnknown>& sink : sinks(iid)) {
        // The cast relies on the sink having been advised for the dispinterface `iid`; only
        // raise's result decides the count.
        if (SUCCEEDED(raise(reinterpret_cast<IDispatch*>(sink.get()))))
            ++taken;
    }
    return taken;
}

void ConnectionPoints::propertyChanged(DISPID dispid) const {
    for (const ComPtr<IUnknown>& sink : sinks(IID_IPropertyNotifySink))
        reinterpret_cast<IPropertyNotifySink*>(sink.get())->OnChanged(dispid);
}

bool ConnectionPoints::requestEdit(DISPID dispid) const {
    for (const ComPtr<IUnknown>& sink : sinks(IID_IPropertyNotifySink)) {
        // Only S_FALSE refuses; a failing sink counts as consent, and sinks after a refusal are
        // not asked.
        if (reinterpret_cast<IPropertyNotifySink*>(sink.get())->OnRequestEdit(dispid) == S_FALSE)
            return false;
    }
    return true;
}

} // namespace sarnet::com
