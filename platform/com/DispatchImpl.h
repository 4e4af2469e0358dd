// IDispatch for a dual interface, from the interface's generated description: a class derives
// from DispatchImpl<IFoo>, implements IUnknown and IFoo's methods, and scripts reach those
// methods by name through GetIDsOfNames and Invoke.
#pragma once

#include "platform/com/DescriptorTypeInfo.h"
#include "platform/com/Dispatcher.h"
#include "platform/com/Guid.h"

namespace sarnet::com {

// Derives from Interface itself, so the class deriving from DispatchImpl still has to implement
// IUnknown and Interface's own methods. Only the four IDispatch methods are filled in here, all
// from InterfaceTraits<Interface>::descriptor().
template <typename Interface>
class DispatchImpl : public Interface {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
        if (!pctinfo) {
            return E_POINTER;
        }
        *pctinfo = 1;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override {
        if (!ppTInfo) {
            return E_POINTER;
        }
        *ppTInfo = nullptr;
        if (iTInfo != 0) {
            return DISP_E_BADINDEX;
        }
        return DescriptorTypeInfo::create(descriptor(), ppTInfo);
    }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                            LCID lcid, DISPID* rgDispId) override {
        // Only IID_NULL is accepted, as for Invoke. The lcid is not passed on, so names resolve
        // the same way for every locale.
        if (riid != IID_NULL) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        return Dispatcher::getIDsOfNames(descriptor(), rgszNames, cNames, rgDispId);
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
        if (riid != IID_NULL) {
            return DISP_E_UNKNOWNINTERFACE;
        }
        // The static_cast gives the Interface pointer that the descriptor's thunks are called
        // with. Without it, `this` could point at a different base subobject.
        return Dispatcher::invoke(descriptor(), static_cast<Interface*>(this), dispIdMember, wFlags,
                                  pDispParams, pVarResult, pExcepInfo, puArgErr);
    }

protected:
    static const TypeDescriptor& descriptor() { return InterfaceTraits<Interface>::descriptor(); }
};

} // namespace sarnet::com
