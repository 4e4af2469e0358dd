/*
 * Keeps a process-wide table from interface id to proxy factory and builds proxies that run calls
 * on another thread. create clears *ppv, then tries the table, then a module-registered proxy/stub
 * class, then the platform's IDispatch proxy. Table factories and the IDispatch proxy get an
 * executor that routes each call through Apartment::callOn for the owner thread.
 */
#include "platform/user/ProxyFactories.h"

#include "platform/com/ProxyStubFactory.h"
#include "platform/user/Apartment.h"
#include "platform/user/DispatchProxy.h"

#include <mutex>
#include <vector>

namespace sarnet {
namespace {

struct Entry {
    IID iid;
    ProxyFactories::Factory factory;
};

struct Table {
    std::mutex mutex;
    std::vector<Entry> entries;
};

Table& table() {
    static Table* instance = new Table;
    return *instance;
}

} // namespace

void ProxyFactories::add(REFIID iid, Factory factory) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    // A later registration for the same interface replaces the earlier one, so the table holds at
    // most one factory per iid.
    std::erase_if(t.entries, [&](const Entry& e) { return e.iid == iid; });
    t.entries.push_back(Entry{iid, std::move(factory)});
}

HRESULT ProxyFactories::create(REFIID iid, IUnknown* target, DWORD ownerThreadId, void** ppv) {
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (target == nullptr)
        return E_INVALIDARG;
    // Copied out under the lock and called after it is released, so a factory may itself register
    // or create proxies.
    Factory factory;
    {
        auto& t = table();
        std::lock_guard lock(t.mutex);
        for (const auto& entry : t.entries) {
            if (entry.iid == iid)
                factory = entry.factory;
        }
    }
    com::CallExecutor executor = [ownerThreadId](const std::function<HRESULT()>& call) {
        return Apartment::callOn(ownerThreadId, call);
    };
    if (factory)
        return factory(target, std::move(executor), ppv);
    // The proxy/stub class a module registered for the interface.
    if (com::ProxyStubFactory::createRegisteredProxy(iid, target, ownerThreadId, ppv) == S_OK)
        return S_OK;
    if (iid == IID_IDispatch) {
        *ppv = static_cast<IDispatch*>(
            new DispatchProxy(static_cast<IDispatch*>(target), std::move(executor)));
        return S_OK;
    }
    return E_NOINTERFACE;
}

} // namespace sarnet
