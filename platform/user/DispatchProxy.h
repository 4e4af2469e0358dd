// The proxy for IDispatch: each call runs on the thread that owns the object.
#pragma once

#include "platform/com/ForwardingProxy.h"

namespace sarnet {

// Proxies IDispatch through ForwardingProxy, reusing its constructors; only the four IDispatch
// methods are overridden here, each routed through the base's forwarding.
class DispatchProxy final : public com::ForwardingProxy<IDispatch> {
public:
    using com::ForwardingProxy<IDispatch>::ForwardingProxy;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                            LCID lcid, DISPID* rgDispId) override;
    // The argument arrays and output pointers are passed to the target as they are, so their
    // ownership rules are the target's.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
};

} // namespace sarnet
