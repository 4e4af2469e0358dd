/*
 * Implements the proxy/stub class object. NdrDllGetClassObject creates it, and CreateProxy builds
 * a proxy from the module's list whose calls run on the owner thread through Apartment::callOn.
 * createRegisteredProxy reaches a module's factory through the registry and CoGetClassObject. Each
 * factory, each server lock and each CreateProxy call adds one to the module's CStdPSFactoryBuffer
 * count, which NdrDllCanUnloadNow reads; a CreateProxy count lasts while any copy of its executor
 * lives.
 */
#include "platform/com/ProxyStubFactory.h"

#include "platform/com/ClassesRoot.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComErrors.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"
#include "platform/user/Apartment.h"

#include <memory>

namespace sarnet::com {

namespace {

// The type-library marshalers: their interfaces are served by the platform's own proxies.
constexpr CLSID kUniversalMarshaler = {
    0x00020424, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr CLSID kDispatchMarshaler = {
    0x00020420, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Counts a proxy in its module's buffer for as long as the proxy's executor exists.
class BufferHold {
public:
    // Raised on construction and lowered on destruction, so the shared_ptr in CreateProxy lowers
    // it exactly once, when the last executor copy goes.
    explicit BufferHold(CStdPSFactoryBuffer* buffer) : m_buffer(buffer) { ++m_buffer->refCount; }
    ~BufferHold() { --m_buffer->refCount; }
    BufferHold(const BufferHold&) = delete;
    BufferHold& operator=(const BufferHold&) = delete;

private:
    CStdPSFactoryBuffer* m_buffer;
};

} // namespace

ProxyStubFactory* ProxyStubFactory::create(const ProxyFileInfo** files,
                                           CStdPSFactoryBuffer* buffer) {
    return new (std::nothrow) ProxyStubFactory(files, buffer);
}

ProxyStubFactory::ProxyStubFactory(const ProxyFileInfo** files, CStdPSFactoryBuffer* buffer)
    : m_files(files), m_buffer(buffer) {
    ++m_buffer->refCount;
}

ProxyStubFactory::~ProxyStubFactory() {
    --m_buffer->refCount;
}

const ProxyInterfaceInfo* ProxyStubFactory::find(const ProxyFileInfo** files, REFIID iid) {
    // A null list finds nothing. Within a list, the first entry with a matching IID wins, and
    // entries with a null iid are passed over.
    for (const ProxyFileInfo** file = files; file && *file; ++file) {
        for (ULONG i = 0; i < (*file)->count; ++i) {
            const ProxyInterfaceInfo& info = (*file)->interfaces[i];
            if (info.iid && *info.iid == iid)
                return &info;
        }
    }
    return nullptr;
}

HRESULT ProxyStubFactory::createRegisteredProxy(REFIID iid, IUnknown* target, DWORD ownerThreadId,
                                                void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    const auto text =
        ClassesRoot::readString("Interface\\" + guidToString(iid) + "\\ProxyStubClsid32", nullptr);
    CLSID clsid{};
    // A missing or unparsable registration and the two type-library marshalers all give
    // E_NOINTERFACE rather than a lookup error.
    if (!text || !guidFromString(*text, clsid) || clsid == kUniversalMarshaler ||
        clsid == kDispatchMarshaler)
        return E_NOINTERFACE;
    ComPtr<IInterfaceProxyFactory> factory;
    // The registered class must answer IInterfaceProxyFactory; for a module using
    // NdrDllGetClassObject, that is a ProxyStubFactory over its own list.
    const HRESULT hr = CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr,
                                        IID_IInterfaceProxyFactory, factory.putVoid());
    if (FAILED(hr))
        return hr;
    return factory->CreateProxy(iid, target, ownerThreadId, ppv);
}

HRESULT ProxyStubFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IInterfaceProxyFactory)
        *ppv = static_cast<IInterfaceProxyFactory*>(this);
    else if (riid == IID_IClassFactory)
        *ppv = static_cast<IClassFactory*>(this);
    else
        return *ppv = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG ProxyStubFactory::AddRef() {
    return ++m_refs;
}

ULONG ProxyStubFactory::Release() {
    const ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT ProxyStubFactory::CreateProxy(REFIID riid, IUnknown* target, DWORD ownerThreadId,
                                      void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!target)
        return E_INVALIDARG;
    const ProxyInterfaceInfo* info = find(m_files, riid);
    if (!info || !info->createProxy)
        return E_NOINTERFACE;
    // The hold is captured by value in the executor, so every copy the proxy keeps shares it, and
    // the module counts as busy until the last copy is destroyed.
    auto hold = std::make_shared<BufferHold>(m_buffer);
    CallExecutor executor = [ownerThreadId, hold](const std::function<HRESULT()>& call) {
        return Apartment::callOn(ownerThreadId, call);
    };
    return info->createProxy(target, executor, ppv);
}

HRESULT ProxyStubFactory::CreateInstance(IUnknown*, REFIID, void** ppv) {
    if (ppv)
        *ppv = nullptr;
    return E_NOTIMPL;
}

HRESULT ProxyStubFactory::LockServer(BOOL lock) {
    // Locks count in the module's buffer, not in m_refs, so they keep the module loaded but do not
    // keep this factory alive.
    if (lock)
        ++m_buffer->refCount;
    else
        --m_buffer->refCount;
    return S_OK;
}

} // namespace sarnet::com
