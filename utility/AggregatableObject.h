// Reference counting and QueryInterface for a utility object that lives alone or as the inner
// object of an aggregate. Alone, the object's IUnknown is its own; inside an aggregate, every
// interface it hands out forwards IUnknown calls to the outer object, and only the outer
// object holds the inner IUnknown. Each living object holds the deliverable's lock.
//
// Derived implements `void* findInterface(REFIID riid)` (null for an interface it lacks; never
// asked for IUnknown) and routes its interfaces' IUnknown methods to outerQueryInterface,
// outerAddRef and outerRelease.
#pragma once

#include "platform/com/ComErrors.h"
#include "platform/com/Unknown.h"
#include "utility/MorvaneModule.h"

#include <atomic>
#include <new>

template <typename Derived>
class AggregatableObject {
public:
    AggregatableObject(const AggregatableObject&) = delete;
    AggregatableObject& operator=(const AggregatableObject&) = delete;

    // The class factory's creation. An aggregate may only ask for the inner IUnknown.
    static HRESULT createInstance(IUnknown* outer, REFIID riid, void** ppv) {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer && riid != IID_IUnknown)
            return CLASS_E_NOAGGREGATION;
        Derived* object = new (std::nothrow) Derived();
        if (!object)
            return E_OUTOFMEMORY;
        if (outer)
            object->m_controlling = outer;
        const HRESULT hr = object->m_inner.QueryInterface(riid, ppv);
        object->m_inner.Release();
        return hr;
    }

protected:
    AggregatableObject() : m_inner(this) { MorvaneModuleLock().lock(); }
    ~AggregatableObject() { MorvaneModuleLock().unlock(); }

    HRESULT outerQueryInterface(REFIID riid, void** ppv) {
        return m_controlling->QueryInterface(riid, ppv);
    }
    ULONG outerAddRef() { return m_controlling->AddRef(); }
    ULONG outerRelease() { return m_controlling->Release(); }

private:
    // The object's own IUnknown, which owns its lifetime.
    class Inner final : public IUnknown {
    public:
        // The owner is only turned into Derived once it is complete.
        explicit Inner(AggregatableObject* owner) : m_owner(owner) {}

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
            if (!ppv)
                return E_POINTER;
            *ppv =
                riid == IID_IUnknown ? static_cast<IUnknown*>(this) : owner()->findInterface(riid);
            if (!*ppv)
                return E_NOINTERFACE;
            // Through the interface handed out: inside an aggregate that is the outer object.
            static_cast<IUnknown*>(*ppv)->AddRef();
            return S_OK;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
        ULONG STDMETHODCALLTYPE Release() override {
            const ULONG refs = --m_refs;
            if (refs == 0)
                delete owner();
            return refs;
        }

    private:
        Derived* owner() const { return static_cast<Derived*>(m_owner); }

        AggregatableObject* m_owner;
        std::atomic<ULONG> m_refs{1};
    };

    Inner m_inner;
    IUnknown* m_controlling = &m_inner;
};
