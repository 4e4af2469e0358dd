// The class object of a module's proxy/stub class (what NdrDllGetClassObject hands out), and the
// way from an interface's registration to a proxy for it.
#pragma once

#include "platform/com/ProxyStub.h"

namespace sarnet::com {

class ProxyStubFactory final : public IInterfaceProxyFactory, public IClassFactory {
public:
    // A new factory with one reference; it counts in `buffer` while it lives.
    static ProxyStubFactory* create(const ProxyFileInfo** files, CStdPSFactoryBuffer* buffer);

    // A proxy for `target` (a pointer of `iid`) whose calls run on `ownerThreadId`, from the
    // proxy/stub class registered under HKCR\Interface\{iid}\ProxyStubClsid32; E_NOINTERFACE
    // when the interface names none of ours.
    static HRESULT createRegisteredProxy(REFIID iid, IUnknown* target, DWORD ownerThreadId,
                                         void** ppv);
    // The interface's entry in a module's null-terminated list, or null.
    static const ProxyInterfaceInfo* find(const ProxyFileInfo** files, REFIID iid);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE CreateProxy(REFIID riid, IUnknown* target, DWORD ownerThreadId,
                                          void** ppv) override;
    // Proxy/stub classes create no objects of their own.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    ProxyStubFactory(const ProxyFileInfo** files, CStdPSFactoryBuffer* buffer);
    ~ProxyStubFactory();

    const ProxyFileInfo** m_files;
    CStdPSFactoryBuffer* m_buffer;
    std::atomic<ULONG> m_refs{1};
};

} // namespace sarnet::com
