// A class factory for a plain C++ COM class T, for DllGetClassObject.
//
// T is created with `new T(args...)` and starts with one reference, which the factory hands
// over through QueryInterface and then drops. A class that can be aggregated provides
// `static HRESULT createInstance(IUnknown* outer, REFIID riid, void** ppv)` instead; the
// factory then leaves creation (standalone or as inner object) to it. The factory holds the
// module lock while it exists and while LockServer(TRUE) is in effect.
#pragma once

#include "platform/com/ModuleLock.h"
#include "platform/com/Unknown.h"

#include <new>

namespace sarnet::com {

template <typename T>
concept AggregatableClass = requires(IUnknown* outer, const IID& riid, void** ppv) {
    { T::createInstance(outer, riid, ppv) } -> std::same_as<HRESULT>;
};

// A framework object (ComObject) also takes the module it belongs to, which it keeps locked.
template <typename T>
concept ModuleBoundClass = requires(ModuleLock* module, IUnknown* outer, const IID& riid,
                                    void** ppv) {
    { T::createInstance(module, outer, riid, ppv) } -> std::same_as<HRESULT>;
};

template <typename T>
class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(ModuleLock& module) : m_module(module) { m_module.lock(); }

    // Creates a factory and hands out its riid interface.
    static HRESULT create(ModuleLock& module, REFIID riid, void** ppv) {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        auto* factory = new (std::nothrow) ClassFactory(module);
        if (!factory)
            return E_OUTOFMEMORY;
        HRESULT hr = factory->QueryInterface(riid, ppv);
        factory->Release();
        return hr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // An aggregate's inner object is only ever handed out as its own IUnknown.
        if (outer && riid != IID_IUnknown)
            return CLASS_E_NOAGGREGATION;
        if constexpr (ModuleBoundClass<T>) {
            return T::createInstance(&m_module, outer, riid, ppv);
        } else if constexpr (AggregatableClass<T>) {
            return T::createInstance(outer, riid, ppv);
        } else {
            if (outer)
                return CLASS_E_NOAGGREGATION;
            T* object = new (std::nothrow) T();
            if (!object)
                return E_OUTOFMEMORY;
            HRESULT hr = object->QueryInterface(riid, ppv);
            object->Release();
            return hr;
        }
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock)
            m_module.lock();
        else
            m_module.unlock();
        return S_OK;
    }

private:
    ~ClassFactory() { m_module.unlock(); }

    ModuleLock& m_module;
    std::atomic<ULONG> m_refs{1};
};

} // namespace sarnet::com
