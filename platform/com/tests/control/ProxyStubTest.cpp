// A module's proxy/stub entry points: the registry entries they write and remove, the class
// object they hand out, and the count that keeps the module while proxies live.
#include "Widget.h"

#include "platform/com/Com.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ProxyStub.h"
#include "platform/com/tests/RegistryDump.h"
#include "platform/kernel/Kernel.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

using sarnet::com::ComPtr;

namespace {

constexpr CLSID kProxyClass = {
    0x6A0F5C10, 0x3E2B, 0x4C55, {0x9F, 0x21, 0x0B, 0x7D, 0x2E, 0x1A, 0x9C, 0x21}};

// The single entry gives the interface's IID and name, a method count of 20 and the function that
// builds the proxy. Registration writes the method count as NumMethods.
const ProxyInterfaceInfo kProxies[] = {
    {&IID_IWidget, "IWidget", 20, &sarnet::com::createForwardingProxy<IWidgetProxy, IWidget>}};
const ProxyFileInfo kProxyFile = {kProxies, 1};
// The list of proxy files ends at the null entry.
const ProxyFileInfo* kProxyFiles[] = {&kProxyFile, nullptr};

// Reads the default value when name is null, or else the named value under HKEY_CLASSES_ROOT. A
// missing key and a missing value both yield "<missing>". The data is read into a zeroed MAX_PATH
// buffer and returned as a string.
std::string value(const std::string& key, const char* name = nullptr) {
    char data[MAX_PATH] = {};
    DWORD size = sizeof data;
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return "<missing>";
    const LONG result =
        RegQueryValueExA(handle, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(handle);
    return result == ERROR_SUCCESS ? data : "<missing>";
}

// An IWidget that does nothing; the proxy only needs something to hold.
class Target final : public IWidget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_BackColor(OLE_COLOR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_BackColor(OLE_COLOR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Store(BSTR, LONG, SHORT, VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Fetch(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Count(LONG* plCount) override {
        *plCount = 5;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Objects(IUnknown*, IDispatch*, VARIANT_BOOL*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Echo(VARIANT, VARIANT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Swap(LONG, LONG*, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Title(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Title(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Fail(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Sizes(ULONG, INT, DOUBLE, DOUBLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Label(BSTR*) override { return E_NOTIMPL; }

    // refs starts at 1 for the test that owns the object on its stack. A proxy's AddRef and
    // Release show up here.
    ULONG refs = 1;
};

TEST(ProxyStub, RegistersTheInterfacesAndTheClassThenRemovesExactlyThat) {
    sarnet::test::TempPrefix prefix;
    // The parent keys are created before the snapshot, so the comparison after unregistering
    // covers only the entries below them.
    for (const char* parent : {"CLSID", "Interface"}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, parent, &key), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    const std::string before = sarnet::test::RegistryDump::all();
    // A null name gives the test executable itself. Its path is what InprocServer32 is expected to
    // hold.
    const HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_EQ(NdrDllRegisterProxy(self, kProxyFiles, &kProxyClass), S_OK);

    const std::string itf = "Interface\\" + sarnet::com::guidToString(IID_IWidget);
    const std::string cls = "CLSID\\" + sarnet::com::guidToString(kProxyClass);
    // Registration writes the interface key with its name, method count and proxy class. The class
    // key gets PSFactoryBuffer, the module path and ThreadingModel "Both".
    EXPECT_EQ(value(itf), "IWidget");
    EXPECT_EQ(value(itf + "\\NumMethods"), "20");
    EXPECT_EQ(value(itf + "\\ProxyStubClsid32"), sarnet::com::guidToString(kProxyClass));
    EXPECT_EQ(value(cls), "PSFactoryBuffer");
    char path[MAX_PATH] = {};
    GetModuleFileNameA(self, path, MAX_PATH);
    EXPECT_EQ(value(cls + "\\InprocServer32"), path);
    EXPECT_EQ(value(cls + "\\InprocServer32", "ThreadingModel"), "Both");

    ASSERT_EQ(NdrDllUnregisterProxy(self, kProxyFiles, &kProxyClass), S_OK);
    EXPECT_EQ(sarnet::test::RegistryDump::all(), before);
    // Removing what is not there is no failure.
    EXPECT_EQ(NdrDllUnregisterProxy(self, kProxyFiles, &kProxyClass), S_OK);
    // Without a class the first interface names it.
    ASSERT_EQ(NdrDllRegisterProxy(self, kProxyFiles, nullptr), S_OK);
    EXPECT_EQ(value(itf + "\\ProxyStubClsid32"), sarnet::com::guidToString(IID_IWidget));
    // A null list of proxy files is rejected rather than read.
    EXPECT_EQ(NdrDllRegisterProxy(self, nullptr, &kProxyClass), E_INVALIDARG);
}

TEST(ProxyStub, ClassObjectAndProxiesHoldTheModule) {
    CStdPSFactoryBuffer buffer;
    // The non-null sentinel shows that a failed lookup clears the output pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(
        NdrDllGetClassObject(CLSID_Widget, IID_IUnknown, &none, kProxyFiles, &kProxyClass, &buffer),
        CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
    // No class object has been handed out yet, so the buffer's count permits unloading.
    EXPECT_EQ(NdrDllCanUnloadNow(&buffer), S_OK);

    ComPtr<IInterfaceProxyFactory> factory;
    ASSERT_EQ(NdrDllGetClassObject(kProxyClass, IID_IInterfaceProxyFactory, factory.putVoid(),
                                   kProxyFiles, &kProxyClass, &buffer),
              S_OK);
    // The class object just handed out holds the module.
    EXPECT_EQ(NdrDllCanUnloadNow(&buffer), S_FALSE);

    Target target;
    ComPtr<IUnknown> unknownProxy;
    // IOleObject is not in kProxies, so no proxy can be built for it.
    EXPECT_EQ(
        factory->CreateProxy(IID_IOleObject, &target, GetCurrentThreadId(), unknownProxy.putVoid()),
        E_NOINTERFACE);
    ComPtr<IWidget> proxy;
    ASSERT_EQ(factory->CreateProxy(IID_IWidget, &target, GetCurrentThreadId(), proxy.putVoid()),
              S_OK);
    // The proxy holds the target, which raises refs from 1 to 2.
    EXPECT_EQ(target.refs, 2u);
    LONG count = 0;
    EXPECT_EQ(proxy->Count(&count), S_OK); // reaches the target
    EXPECT_EQ(count, 5);
    factory.reset();
    // With the factory released, the live proxy alone keeps unloading refused.
    EXPECT_EQ(NdrDllCanUnloadNow(&buffer), S_FALSE); // the proxy still runs the module's code
    proxy.reset();
    // Releasing the proxy drops the target back to 1 and the buffer's count to zero.
    EXPECT_EQ(target.refs, 1u);
    EXPECT_EQ(NdrDllCanUnloadNow(&buffer), S_OK);
}

} // namespace
