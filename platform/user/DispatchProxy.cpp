/*
 * Implements the four IDispatch methods by passing forward() a lambda that calls the same method
 * on target() with every argument captured by reference; the base class decides how and where that
 * lambda runs, and its result is what each method returns.
 */
#include "platform/user/DispatchProxy.h"

namespace sarnet {

HRESULT DispatchProxy::GetTypeInfoCount(UINT* pctinfo) {
    return forward([&] { return target()->GetTypeInfoCount(pctinfo); });
}

HRESULT DispatchProxy::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) {
    return forward([&] { return target()->GetTypeInfo(iTInfo, lcid, ppTInfo); });
}

HRESULT DispatchProxy::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                     DISPID* rgDispId) {
    return forward(
        [&] { return target()->GetIDsOfNames(riid, rgszNames, cNames, lcid, rgDispId); });
}

HRESULT DispatchProxy::Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                              DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                              UINT* puArgErr) {
    // Output pointers such as pVarResult and pExcepInfo go to the target as given.
    return forward([&] {
        return target()->Invoke(dispIdMember, riid, lcid, wFlags, pDispParams, pVarResult,
                                pExcepInfo, puArgErr);
    });
}

} // namespace sarnet
