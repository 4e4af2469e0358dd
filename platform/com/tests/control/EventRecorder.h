// A sink for the tests: takes the events of one dispinterface through IDispatch::Invoke and
// property notifications through IPropertyNotifySink, and writes each as a line of text
// ("1(7)", "3(name,-1)", "changed -501"), to a log it may share with other recorders.
#pragma once

#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"

#include <string>
#include <vector>

class EventRecorder final : public IDispatch, public IPropertyNotifySink {
public:
    EventRecorder(const IID& events, std::vector<std::string>& log, std::string name = "")
        : m_events(events), m_log(log), m_name(std::move(name)) {}
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    ULONG refs() const { return m_refs; }
    // OnRequestEdit answers S_FALSE while this is set.
    bool refuseEdits = false;
    // The thread of the last event.
    DWORD lastThread = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

    HRESULT STDMETHODCALLTYPE OnChanged(DISPID dispID) override;
    HRESULT STDMETHODCALLTYPE OnRequestEdit(DISPID dispID) override;

private:
    IID m_events;
    std::vector<std::string>& m_log;
    std::string m_name;
    ULONG m_refs = 1;
};
