// A COM object of the framework: `Derived` implements its dual interface `Primary` and gets
// IUnknown (reference counting tied to its module's lock, aggregation), IDispatch from the
// interface's generated description, and the defaults of `Base`: ObjectBase for a plain
// automation object, ControlBase for a control.
//
//     class CThing : public sarnet::com::ComObject<CThing, IThing> {
//     public:
//         using Interfaces = sarnet::com::InterfaceList<IThing, IDispatch, IObjectSafety>;
//         static const sarnet::com::ObjectClass& objectClass();
//         ... IThing's methods ...
//     };
//
// ServerModule::classEntry<CThing>(CLSID_Thing) makes its class object; the factory creates
// it standalone or as the inner object of an aggregate.
#pragma once

#include "platform/com/DispatchImpl.h"
#include "platform/com/InterfaceList.h"
#include "platform/com/ObjectBase.h"

#include <new>

namespace sarnet::com {

template <typename Derived, typename Primary, typename Base = ObjectBase>
class ComObject : public DispatchImpl<Primary>, public Base {
public:
    // Every interface answers for the aggregate when there is one.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        IUnknown* outer = this->outerUnknown();
        return outer ? outer->QueryInterface(riid, ppv) : this->internalQueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        IUnknown* outer = this->outerUnknown();
        return outer ? outer->AddRef() : this->internalAddRef();
    }
    ULONG STDMETHODCALLTYPE Release() override {
        IUnknown* outer = this->outerUnknown();
        return outer ? outer->Release() : this->internalRelease();
    }

    // The class object's way to make one: `outer` non-null makes it the inner object of an
    // aggregate, which is then only handed out as its non-delegating IUnknown.
    static HRESULT createInstance(ModuleLock* module, IUnknown* outer, REFIID riid, void** ppv) {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer && riid != IID_IUnknown)
            return CLASS_E_NOAGGREGATION;
        auto* object = new (std::nothrow) Derived();
        if (!object)
            return E_OUTOFMEMORY;
        object->attach(module, outer);
        HRESULT hr = object->finalConstruct();
        if (SUCCEEDED(hr))
            hr = object->internalQueryInterface(riid, ppv);
        object->internalRelease();
        return hr;
    }

protected:
    ComObject() : Base(Derived::objectClass()) {}

    void* findInterface(REFIID riid) override {
        if (riid == IID_IUnknown)
            return static_cast<IUnknown*>(static_cast<Primary*>(this));
        return Derived::Interfaces::template find<Primary>(static_cast<Derived*>(this), riid);
    }
};

} // namespace sarnet::com
