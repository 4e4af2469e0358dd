#include "relay/CVODuridControl.h"

#include "platform/com/Bstr.h"
#include "platform/nls/Conversions.h"

#include <new>

namespace {

// OLEMISC_SETCLIENTSITEFIRST, ACTIVATEWHENVISIBLE, INSIDEOUT, CANTLINKINSIDE,
// RECOMPOSEONRESIZE and INVISIBLEATRUNTIME, for a registry without MiscStatus.
constexpr DWORD kMiscStatus = 132497;

} // namespace

const sarnet::com::ObjectClass& CVODuridControl::objectClass() {
    static const sarnet::com::ObjectClass objectClass = [] {
        sarnet::com::ObjectClass c;
        c.clsid = CLSID_VODuridControl;
        c.typeLib = &PellagoLib_TypeLibDescriptor;
        c.errorInfoInterfaces = {IID_IVODuridControl};
        c.safety = sarnet::com::SafetyPolicy::PerInterface;
        c.miscStatus = kMiscStatus;
        // Invisible at run time: no window of its own where the site allows it.
        c.windowless = true;
        return c;
    }();
    return objectClass;
}

HRESULT CVODuridControl::finalConstruct() {
    if (!m_pool.IsStarted()) {
        m_pool.Start(&m_responses);
    }
    return S_OK;
}

void CVODuridControl::finalRelease() {
    m_pool.Stop();
    m_responses.Clear();
    ControlBase::finalRelease();
}

std::string CVODuridControl::ToAnsi(BSTR text) {
    const int length = static_cast<int>(SysStringLen(text));
    if (length == 0) {
        return {};
    }
    // One pass into room for the widest ANSI code page (three bytes a unit in UTF-8) rather
    // than a second pass to measure: the data of every request goes through here.
    std::string converted(static_cast<size_t>(length) * 3, '\0');
    const int size = WideCharToMultiByte(CP_THREAD_ACP, 0, text, length, converted.data(),
                                         static_cast<int>(converted.size()), nullptr, nullptr);
    converted.resize(static_cast<size_t>(size > 0 ? size : 0));
    return converted;
}

HRESULT CVODuridControl::ToBstr(const std::string& text, BSTR* out) {
    // The terminator counts: the text ends at the first zero byte. The string is converted
    // straight into the new BSTR, so that a body too big for memory gives E_OUTOFMEMORY.
    const int size = MultiByteToWideChar(CP_THREAD_ACP, 0, text.c_str(), -1, nullptr, 0);
    *out = SysAllocStringLen(nullptr, static_cast<UINT>(size > 1 ? size - 1 : 0));
    if (*out == nullptr) {
        return E_OUTOFMEMORY;
    }
    if (size > 1) {
        MultiByteToWideChar(CP_THREAD_ACP, 0, text.c_str(), -1, *out, size);
    }
    return S_OK;
}

HRESULT CVODuridControl::waitForResponse(VARIANT_BOOL* vbResponse) {
    if (vbResponse == nullptr) {
        return E_POINTER;
    }
    *vbResponse = m_responses.WaitForResponse(kWaitBound) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CVODuridControl::hasResponse(VARIANT_BOOL* vbResponse) {
    if (vbResponse == nullptr) {
        return E_POINTER;
    }
    *vbResponse = m_responses.HasResponse() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// The getters read the front record outside the queue's lock: only this thread removes
// records, and workers only append. With nothing queued they give empty texts and status -1,
// so that a page that reads too early never takes it for a completed request.
HRESULT CVODuridControl::getRequestID(BSTR* bstrRequestID) {
    if (bstrRequestID == nullptr) {
        return E_POINTER;
    }
    const CRSRequest* front = m_responses.Front();
    return ToBstr(front != nullptr ? front->m_requestID : std::string(), bstrRequestID);
}

HRESULT CVODuridControl::getStatus(LONG* lretStatus) {
    if (lretStatus == nullptr) {
        return E_POINTER;
    }
    const CRSRequest* front = m_responses.Front();
    *lretStatus = front != nullptr ? front->m_status : -1;
    return S_OK;
}

HRESULT CVODuridControl::getData(BSTR* bstrretData) {
    if (bstrretData == nullptr) {
        return E_POINTER;
    }
    const CRSRequest* front = m_responses.Front();
    return ToBstr(front != nullptr ? front->m_response : std::string(), bstrretData);
}

HRESULT CVODuridControl::getMessage(BSTR* bstrretMessage) {
    if (bstrretMessage == nullptr) {
        return E_POINTER;
    }
    const CRSRequest* front = m_responses.Front();
    return ToBstr(front != nullptr ? front->m_message : std::string(), bstrretMessage);
}

HRESULT CVODuridControl::endResponse() {
    m_responses.RemoveFront();
    return S_OK;
}

HRESULT CVODuridControl::cancelRequest(BSTR bstrRequestID) {
    try {
        m_pool.Cancel(ToAnsi(bstrRequestID));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CVODuridControl::startRequest(BSTR bstrRequestID, BSTR bstrURLContext, BSTR bstrURL,
                                      BSTR bstrData, LONG lMode) {
    std::unique_ptr<CRSRequest> request;
    try {
        request = std::make_unique<CRSRequest>(ToAnsi(bstrRequestID), ToAnsi(bstrURL),
                                               ToAnsi(bstrURLContext), lMode, ToAnsi(bstrData));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // A refused request is deleted by the pool; no response ever comes for it.
    m_pool.Dispatch(std::move(request));
    return S_OK;
}
