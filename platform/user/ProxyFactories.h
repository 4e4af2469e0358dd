// Proxies by interface: how a pointer to an object of another apartment is wrapped so that
// every call runs on the object's thread. Modules register the proxies generated for their
// interfaces; IDispatch has a proxy of the platform's own.
#pragma once

#include "platform/com/ForwardingProxy.h"

#include <functional>

namespace sarnet {

class ProxyFactories {
public:
    // Makes a proxy for `target` (a pointer of the interface `iid`) whose calls go through
    // `executor`; the proxy holds its own reference on the target.
    using Factory =
        std::function<HRESULT(IUnknown* target, com::CallExecutor executor, void** ppv)>;

    static void add(REFIID iid, Factory factory);
    // Registers a proxy class generated for `Interface` (constructed from target and executor).
    template <typename Proxy, typename Interface>
    static void add() {
        add(::sarnet::uuidOf<Interface>(),
            [](IUnknown* target, com::CallExecutor executor, void** ppv) -> HRESULT {
                *ppv = static_cast<Interface*>(
                    new Proxy(static_cast<Interface*>(target), std::move(executor)));
                return S_OK;
            });
    }

    // A proxy for `target` that runs its calls on `ownerThreadId`: from the proxies added here,
    // else from the proxy/stub class registered for the interface
    // (HKCR\Interface\{iid}\ProxyStubClsid32), else the platform's IDispatch proxy;
    // E_NOINTERFACE when none is known for the interface.
    static HRESULT create(REFIID iid, IUnknown* target, DWORD ownerThreadId, void** ppv);
};

} // namespace sarnet
