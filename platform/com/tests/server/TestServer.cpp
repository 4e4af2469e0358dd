// A small in-process server: two classes, module lock, DllGetClassObject and DllCanUnloadNow.
#include "platform/com/tests/server/TestServer.h"

#include "platform/com/ClassFactory.h"
#include "platform/com/Com.h"

#include <atomic>

namespace {

// g_module is shared by both classes and their factories. Each object locks it in its constructor
// and unlocks it in its destructor, so DllCanUnloadNow, which forwards to it, reflects every live
// object.
sarnet::com::ModuleLock g_module;

// Reports its class through IPersist so tests can tell which class they got.
class PlainObject final : public IPersist {
public:
    PlainObject() { g_module.lock(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IPersist) {
            *ppv = static_cast<IPersist*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    // The object deletes itself at zero. The destructor is private, so only Release destroys the
    // object, which also releases its module lock.
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
        if (!clsid)
            return E_POINTER;
        *clsid = kPlainClass;
        return S_OK;
    }

private:
    ~PlainObject() { g_module.unlock(); }
    // The count starts at 1 because the creator owns the first reference.
    std::atomic<ULONG> m_refs{1};
};

// Hands out IPersist whose IUnknown part belongs to the controlling (outer) object.
class InnerObject final : public IPersist {
public:
    // The object starts with one reference on its non-delegating IUnknown and takes the caller's
    // reference through it, then drops the first. On success the count goes from 1 to 2 and back
    // to 1, held by the caller. If QueryInterface fails, the count drops from 1 to 0 and the
    // object deletes itself before hr is returned.
    static HRESULT createInstance(IUnknown* outer, REFIID riid, void** ppv) {
        auto* object = new InnerObject(outer);
        HRESULT hr = object->m_inner.QueryInterface(riid, ppv);
        object->m_inner.Release();
        return hr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        // Calls go to the controller: the outer object when aggregated, otherwise m_inner, so a
        // standalone object shares m_inner's count.
        return m_controller->QueryInterface(riid, ppv);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_controller->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_controller->Release(); }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
        if (!clsid)
            return E_POINTER;
        *clsid = kInnerClass;
        return S_OK;
    }

private:
    // The object's own IUnknown, which never delegates.
    struct Inner final : IUnknown {
        InnerObject* self;
        std::atomic<ULONG> refs{1};
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
            if (!ppv)
                return E_POINTER;
            if (riid == IID_IUnknown)
                *ppv = static_cast<IUnknown*>(this);
            else if (riid == IID_IPersist)
                *ppv = static_cast<IPersist*>(self);
            else {
                *ppv = nullptr;
                return E_NOINTERFACE;
            }
            // Both possible results begin with the IUnknown methods. For IUnknown this AddRef
            // reaches m_inner directly; for IPersist it goes through the controller, so when
            // aggregated the outer object receives that reference.
            static_cast<IUnknown*>(*ppv)->AddRef();
            return S_OK;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
        ULONG STDMETHODCALLTYPE Release() override {
            ULONG left = --refs;
            if (left == 0)
                delete self;
            return left;
        }
    };

    explicit InnerObject(IUnknown* outer) {
        m_inner.self = this;
        // Without an outer object, the object controls itself through m_inner.
        m_controller = outer ? outer : static_cast<IUnknown*>(&m_inner);
        g_module.lock();
    }
    ~InnerObject() { g_module.unlock(); }

    Inner m_inner;
    IUnknown* m_controller;
};

} // namespace

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (rclsid == kPlainClass)
        return sarnet::com::ClassFactory<PlainObject>::create(g_module, riid, ppv);
    if (rclsid == kInnerClass)
        return sarnet::com::ClassFactory<InnerObject>::create(g_module, riid, ppv);
    if (ppv)
        *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
    return g_module.canUnloadNow();
}
