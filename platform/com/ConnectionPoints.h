// The connection points of one object, for its IConnectionPointContainer: one per outgoing
// interface the object declares, in declared order, and the firing of events to their sinks.
//
// The object owns one ConnectionPoints and forwards FindConnectionPoint and
// EnumConnectionPoints to it. Events reach every sink in connection order; a sink that fails
// does not keep the event from the others.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/SinkConnectionPoint.h"

#include <functional>
#include <memory>
#include <vector>

namespace sarnet::com {

class ConnectionPoints {
public:
    // `owner` is the object's container interface; the points' references are its references.
    ConnectionPoints(IConnectionPointContainer* owner, const std::vector<IID>& interfaces);
    ConnectionPoints(const ConnectionPoints&) = delete;
    ConnectionPoints& operator=(const ConnectionPoints&) = delete;

    HRESULT findConnectionPoint(REFIID riid, IConnectionPoint** ppCP) const;
    HRESULT enumConnectionPoints(IEnumConnectionPoints** ppEnum) const;

    // The sinks of `iid` in connection order (none for an interface not declared).
    std::vector<ComPtr<IUnknown>> sinks(REFIID iid) const;
    // Calls `raise` with each sink of the dispinterface `iid`, as the generated event raisers
    // expect. Returns how many sinks took the event without failing.
    size_t fire(REFIID iid, const std::function<HRESULT(IDispatch*)>& raise) const;
    // Tells the IPropertyNotifySink sinks that property `dispid` changed.
    void propertyChanged(DISPID dispid) const;
    // Asks the IPropertyNotifySink sinks whether property `dispid` may change: false as soon as
    // one says no (S_FALSE).
    bool requestEdit(DISPID dispid) const;

private:
    const SinkConnectionPoint* point(REFIID iid) const;

    std::vector<std::unique_ptr<SinkConnectionPoint>> m_points;
};

} // namespace sarnet::com
