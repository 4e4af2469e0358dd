// The seam between a caller and the thread that owns an object: a proxy implements the
// object's interface and hands every call, as a closure, to an executor that runs it where
// the object lives (for an apartment: on its thread, waiting for the result). idlgen writes one
// proxy class per interface on this base when asked for proxies.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/Guid.h"

#include <atomic>
#include <functional>
#include <type_traits>
#include <utility>

namespace sarnet::com {

// Runs `call` (on the owner's side) and returns what it returned.
using CallExecutor = std::function<HRESULT(const std::function<HRESULT()>& call)>;

template <typename Interface>
class ForwardingProxy : public Interface {
public:
    // Holds a reference on `target`, released through the executor too.
    ForwardingProxy(Interface* target, CallExecutor executor)
        : m_target(target), m_executor(std::move(executor)) {
        m_target->AddRef();
    }
    ForwardingProxy(const ForwardingProxy&) = delete;
    ForwardingProxy& operator=(const ForwardingProxy&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (!ppvObject) {
            return E_POINTER;
        }
        bool dispatch = std::is_base_of_v<IDispatch, Interface> && riid == IID_IDispatch;
        if (riid == IID_IUnknown || riid == ::sarnet::uuidOf<Interface>() || dispatch) {
            *ppvObject = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }

    ULONG STDMETHODCALLTYPE Release() override {
        ULONG refs = --m_refs;
        if (refs == 0) {
            delete this;
        }
        return refs;
    }

protected:
    virtual ~ForwardingProxy() {
        Interface* target = m_target;
        m_executor([target] {
            target->Release();
            return S_OK;
        });
    }

    Interface* target() const { return m_target; }
    HRESULT forward(const std::function<HRESULT()>& call) { return m_executor(call); }

private:
    Interface* m_target;
    CallExecutor m_executor;
    std::atomic<ULONG> m_refs{1};
};

} // namespace sarnet::com
