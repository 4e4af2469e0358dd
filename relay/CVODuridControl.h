// The request relay control: a page starts POST requests that the control's five workers carry
// out, and takes the answers from the response queue one at a time by polling. The control has
// no properties, events or drawing of its own; it is invisible at run time.
#pragma once

#include "relay/CRSResponseQueue.h"
#include "relay/CRSThreadPool.h"

#include "Pellago.h"
#include "platform/com/ComObject.h"
#include "platform/com/ControlBase.h"

#include <string>

class CVODuridControl
    : public sarnet::com::ComObject<CVODuridControl, IVODuridControl, sarnet::com::ControlBase> {
public:
    using Interfaces =
        sarnet::com::InterfaceList<IVODuridControl, IDispatch, IViewObjectEx, IViewObject2,
                                   IViewObject, IOleInPlaceObjectWindowless, IOleInPlaceObject,
                                   IOleWindow, IOleControl, IOleObject, IPersistStreamInit,
                                   IPersist, ISupportErrorInfo, IProvideClassInfo,
                                   IProvideClassInfo2, IObjectSafety>;
    static const sarnet::com::ObjectClass& objectClass();

    // How long waitForResponse waits for a response in all: 12000 times 25 ms.
    static constexpr std::chrono::milliseconds kWaitBound{12000 * 25};

    // IVODuridControl
    HRESULT STDMETHODCALLTYPE waitForResponse(VARIANT_BOOL* vbResponse) override;
    HRESULT STDMETHODCALLTYPE hasResponse(VARIANT_BOOL* vbResponse) override;
    HRESULT STDMETHODCALLTYPE getRequestID(BSTR* bstrRequestID) override;
    HRESULT STDMETHODCALLTYPE cancelRequest(BSTR bstrRequestID) override;
    HRESULT STDMETHODCALLTYPE startRequest(BSTR bstrRequestID, BSTR bstrURLContext, BSTR bstrURL,
                                           BSTR bstrData, LONG lMode) override;
    HRESULT STDMETHODCALLTYPE getStatus(LONG* lretStatus) override;
    HRESULT STDMETHODCALLTYPE getData(BSTR* bstrretData) override;
    HRESULT STDMETHODCALLTYPE getMessage(BSTR* bstrretMessage) override;
    HRESULT STDMETHODCALLTYPE endResponse() override;

    // The workers start as soon as the object exists, before the page can call it.
    HRESULT finalConstruct() override;

protected:
    // Stops the workers (each finishes its exchange), then drops every undelivered response.
    void finalRelease() override;

private:
    // A page string in the thread's ANSI code page; a null string is empty.
    static std::string ToAnsi(BSTR text);
    // A new string for the page, up to the first zero byte of `text`.
    static HRESULT ToBstr(const std::string& text, BSTR* out);

    CRSThreadPool m_pool;
    CRSResponseQueue m_responses;
};
