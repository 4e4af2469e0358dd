#include "platform/com/ErrorInfo.h"

#include "platform/com/ComPtr.h"
#include "platform/com/ErrorObject.h"

#include <new>

namespace {

// The thread's current error object; released when the thread ends.
thread_local sarnet::com::ComPtr<IErrorInfo> t_current;

} // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
    if (!pperrinfo)
        return E_INVALIDARG;
    auto* object = new (std::nothrow) sarnet::com::ErrorObject();
    *pperrinfo = object;
    return object ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
    if (dwReserved != 0)
        return E_INVALIDARG;
    // Take the new reference before dropping the old one: they may be the same object.
    sarnet::com::ComPtr<IErrorInfo> replacement(perrinfo);
    t_current = std::move(replacement);
    return S_OK;
}

HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
    if (!pperrinfo || dwReserved != 0)
        return E_INVALIDARG;
    *pperrinfo = t_current.detach();
    return *pperrinfo ? S_OK : S_FALSE;
}
