// The page's sink for one COM object's default event interface: connected through the
// object's connection point, it calls the script functions attached to each event, on the
// page's thread, with the event's arguments.
#pragma once

#include "host/ScriptEngine.h"
#include "host/UntypedDispatch.h"

#include <map>
#include <memory>
#include <vector>

namespace sarnet::host {

class EventSink final : public UntypedDispatch<IDispatch> {
public:
    // A new sink with one reference, answering to `events` (the dispinterface's IID).
    static EventSink* create(ScriptEngine& engine, const IID& events);

    // Advises the object's connection point for the event interface.
    HRESULT connect(IUnknown* source);
    // Unadvises and lets go of every attached function.
    void disconnect();

    // Attaches the function at `index` to event `id`.
    void add(DISPID id, duk_idx_t index);
    // Detaches the function at `index` from event `id`; false when it was not attached.
    bool remove(DISPID id, duk_idx_t index);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

private:
    EventSink(ScriptEngine& engine, const IID& events);
    ~EventSink();

    ScriptEngine& m_engine;
    std::shared_ptr<const bool> m_alive;
    DWORD m_thread;
    IID m_events;
    ULONG m_refs = 1;
    std::map<DISPID, std::vector<int>> m_handlers;
    com::ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

} // namespace sarnet::host
