/*
 * Receives a COM object's outgoing event calls as an IDispatch and runs the script handlers
 * registered for each DISPID. connect advises on the connection point of the given IID; add and
 * remove keep engine references to handler functions, and Invoke pushes each handler with its
 * arguments and calls it. A liveness flag shared with the engine guards uses of the engine after
 * it has gone. disconnect, also run by the destructor, unadvises and releases the handler
 * references.
 */
#include "host/EventSink.h"

#include "host/ScriptValues.h"
#include "platform/kernel/Kernel.h"

#include <algorithm>

namespace sarnet::host {

EventSink* EventSink::create(ScriptEngine& engine, const IID& events) {
    return new EventSink(engine, events);
}

// Records the creating thread; Invoke refuses calls from any other thread.
EventSink::EventSink(ScriptEngine& engine, const IID& events)
    : m_engine(engine), m_alive(engine.liveness()), m_thread(GetCurrentThreadId()),
      m_events(events) {}

EventSink::~EventSink() {
    disconnect();
}

HRESULT EventSink::connect(IUnknown* source) {
    com::ComPtr<IConnectionPointContainer> container;
    HRESULT hr = source->QueryInterface(container.put());
    if (FAILED(hr))
        return hr;
    com::ComPtr<IConnectionPoint> point;
    hr = container->FindConnectionPoint(m_events, point.put());
    if (FAILED(hr))
        return hr;
    // The cookie is kept for Unadvise; m_point is set only on success, so disconnect skips the
    // unadvise after a failed connect.
    hr = point->Advise(static_cast<IDispatch*>(this), &m_cookie);
    if (FAILED(hr))
        return hr;
    m_point = point;
    return S_OK;
}

void EventSink::disconnect() {
    if (m_point) {
        // The object may hold the last reference to this sink.
        com::ComPtr<EventSink> keep(this);
        // Moving clears m_point first, so a reentrant disconnect during Unadvise skips this block.
        com::ComPtr<IConnectionPoint> point = std::move(m_point);
        point->Unadvise(m_cookie);
        m_cookie = 0;
    }
    // Script references are released only while the engine is alive; otherwise they are just
    // forgotten.
    if (*m_alive) {
        for (auto& [id, handlers] : m_handlers)
            for (int reference : handlers)
                m_engine.release(reference);
    }
    m_handlers.clear();
}

void EventSink::add(DISPID id, duk_idx_t index) {
    m_handlers[id].push_back(m_engine.retain(index));
}

bool EventSink::remove(DISPID id, duk_idx_t index) {
    duk_context* ctx = m_engine.context();
    // Normalised because pushing each stored handler below would shift a negative index.
    index = duk_normalize_index(ctx, index);
    auto found = m_handlers.find(id);
    if (found == m_handlers.end())
        return false;
    auto& handlers = found->second;
    // Only the first match is removed, using strict equality, so only the same function object
    // detaches a handler.
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        m_engine.push(*it);
        const bool same = duk_strict_equals(ctx, -1, index);
        duk_pop(ctx);
        if (same) {
            m_engine.release(*it);
            handlers.erase(it);
            return true;
        }
    }
    return false;
}

HRESULT EventSink::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // Also answers for the event IID, so the source can query its outgoing interface on the sink.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == m_events) {
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG EventSink::AddRef() {
    return ++m_refs;
}

ULONG EventSink::Release() {
    const ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT EventSink::Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams,
                          VARIANT* pVarResult, EXCEPINFO*, UINT*) {
    if (GetCurrentThreadId() != m_thread)
        return RPC_E_WRONG_THREAD;
    if (pVarResult)
        VariantInit(pVarResult);
    if (!*m_alive)
        return S_OK;
    auto found = m_handlers.find(dispIdMember);
    if (found == m_handlers.end())
        return S_OK;
    // A handler may attach or detach others while it runs.
    const std::vector<int> handlers = found->second;
    // A handler may disconnect the object and drop the last outside reference to this sink.
    com::ComPtr<EventSink> keep(this);
    duk_context* ctx = m_engine.context();
    const UINT count = pDispParams ? pDispParams->cArgs : 0;
    for (int reference : handlers) {
        m_engine.push(reference);
        // Arguments come last first.
        for (UINT i = count; i > 0; --i)
            ScriptValues::push(ctx, pDispParams->rgvarg[i - 1]);
        m_engine.call(static_cast<duk_idx_t>(count));
    }
    return S_OK;
}

} // namespace sarnet::host
