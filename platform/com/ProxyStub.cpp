/*
 * Implements the four proxy/stub entry points a module forwards to. Registration writes
 * HKCR\Interface and HKCR\CLSID keys from the module's null-terminated proxy file list, and
 * unregistration deletes them. Class-object lookup hands out a ProxyStubFactory for the module's
 * proxy/stub class, and the unload check reads the shared CStdPSFactoryBuffer count. proxyClass
 * picks the class ID the same way in the first three, so registration and lookup agree.
 */
#include "platform/com/ProxyStub.h"

#include "platform/com/ClassesRoot.h"
#include "platform/com/ComErrors.h"
#include "platform/com/Guid.h"
#include "platform/com/ProxyStubFactory.h"
#include "platform/com/ServerModule.h"

#include <string>

using sarnet::com::ClassesRoot;
using sarnet::com::guidToString;

namespace {

const CLSID* proxyClass(const ProxyFileInfo** files, const CLSID* pclsid) {
    if (pclsid)
        return pclsid;
    // Without an explicit class, the first interface of the first file names it. An empty list or
    // an empty first file gives null, which callers turn into E_INVALIDARG or
    // CLASS_E_CLASSNOTAVAILABLE.
    if (files && files[0] && files[0]->count > 0)
        return files[0]->interfaces[0].iid;
    return nullptr;
}

HRESULT fromWin32(LONG error) {
    return error == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(error);
}

template <typename F>
void forEachInterface(const ProxyFileInfo** files, F&& f) {
    // Stops at the null entry that ends the list; the list itself must be non-null, which both
    // callers check first.
    for (const ProxyFileInfo** file = files; *file; ++file) {
        for (ULONG i = 0; i < (*file)->count; ++i)
            f((*file)->interfaces[i]);
    }
}

} // namespace

HRESULT NdrDllRegisterProxy(HMODULE hDll, const ProxyFileInfo** pProxyFileList,
                            const CLSID* pclsid) {
    const CLSID* clsid = proxyClass(pProxyFileList, pclsid);
    if (!pProxyFileList || !clsid)
        return E_INVALIDARG;
    const std::string path = sarnet::com::ServerModule::pathOf(hDll);
    if (path.empty())
        return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    const std::string classText = guidToString(*clsid);
    LONG error = ERROR_SUCCESS;
    forEachInterface(pProxyFileList, [&](const ProxyInterfaceInfo& info) {
        const std::string key = "Interface\\" + guidToString(*info.iid);
        // Once a write fails, every later write, here and for later interfaces, is skipped, so
        // error keeps the first failure.
        if (error == ERROR_SUCCESS)
            error = ClassesRoot::writeString(key, nullptr, info.name ? info.name : "");
        if (error == ERROR_SUCCESS)
            error = ClassesRoot::writeString(key + "\\NumMethods", nullptr,
                                             std::to_string(info.numMethods));
        if (error == ERROR_SUCCESS)
            error = ClassesRoot::writeString(key + "\\ProxyStubClsid32", nullptr, classText);
    });
    const std::string classKey = "CLSID\\" + classText;
    if (error == ERROR_SUCCESS)
        error = ClassesRoot::writeString(classKey, nullptr, "PSFactoryBuffer");
    if (error == ERROR_SUCCESS)
        error = ClassesRoot::writeString(classKey + "\\InprocServer32", nullptr, path);
    if (error == ERROR_SUCCESS)
        error = ClassesRoot::writeString(classKey + "\\InprocServer32", "ThreadingModel", "Both");
    return fromWin32(error);
}

HRESULT NdrDllUnregisterProxy(HMODULE, const ProxyFileInfo** pProxyFileList, const CLSID* pclsid) {
    const CLSID* clsid = proxyClass(pProxyFileList, pclsid);
    if (!pProxyFileList || !clsid)
        return E_INVALIDARG;
    LONG error = ERROR_SUCCESS;
    forEachInterface(pProxyFileList, [&](const ProxyInterfaceInfo& info) {
        // Unlike registration, every interface key is deleted even after a failure; only the first
        // failure is kept.
        const LONG result = ClassesRoot::deleteTree("Interface\\" + guidToString(*info.iid));
        if (error == ERROR_SUCCESS)
            error = result;
    });
    const LONG result = ClassesRoot::deleteTree("CLSID\\" + guidToString(*clsid));
    // An interface key's error outranks the class key's result.
    return fromWin32(error != ERROR_SUCCESS ? error : result);
}

HRESULT NdrDllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv,
                             const ProxyFileInfo** pProxyFileList, const CLSID* pclsid,
                             CStdPSFactoryBuffer* pPSFactoryBuffer) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    const CLSID* clsid = proxyClass(pProxyFileList, pclsid);
    if (!clsid || !pPSFactoryBuffer || rclsid != *clsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = sarnet::com::ProxyStubFactory::create(pProxyFileList, pPSFactoryBuffer);
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(riid, ppv);
    // Drops create's reference: a successful QueryInterface holds its own, and after a failed one
    // the factory is deleted here.
    factory->Release();
    return hr;
}

HRESULT NdrDllCanUnloadNow(CStdPSFactoryBuffer* pPSFactoryBuffer) {
    if (!pPSFactoryBuffer)
        return E_INVALIDARG;
    // The count covers live factories, server locks and proxy executors.
    return pPSFactoryBuffer->refCount.load() == 0 ? S_OK : S_FALSE;
}
