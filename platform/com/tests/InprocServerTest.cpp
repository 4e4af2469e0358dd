/*
 * Tests in-process server activation. SetUp registers the test server module under two classes,
 * with a TempPrefix held for each test, and CoCreateInstance and CoGetClassObject are expected to
 * read the InprocServer32 path, load the module once and return objects or factories. Further
 * tests cover the error code for each registration fault, aggregation, and unloading through
 * CoFreeUnusedLibraries once no object or server lock remains. They also cover classes registered
 * in-process without the registry and routing by threading model to a cross-apartment activator.
 * InprocServers::loadedCount shows how many server modules are currently loaded.
 */
#include "platform/com/ClassFactory.h"
#include "platform/com/Com.h"
#include "platform/com/InprocServers.h"
#include "platform/com/PlatformClasses.h"
#include "platform/com/tests/server/TestServer.h"
#include "platform/fs/PathMapper.h"
#include "platform/registry/Registry.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <thread>

using sarnet::com::ComPtr;
using sarnet::com::InprocServers;

namespace {

// Creates the key under HKEY_CLASSES_ROOT if it is missing and writes a string value; a null name
// sets the key's default value. A failed ASSERT returns only from this helper, not from the
// calling test.
void setValue(const std::string& key, const char* name, const std::string& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    // The size includes the terminating null, as REG_SZ data expects.
    ASSERT_EQ(RegSetValueExA(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(handle);
}

std::string classKey(REFCLSID clsid) {
    return "CLSID\\" + sarnet::com::guidToString(clsid);
}

// The module path is stored in Windows form, converted from the Unix path; a null model leaves
// ThreadingModel unwritten.
void registerServer(REFCLSID clsid, const std::string& unixPath, const char* model = "Apartment") {
    std::string key = classKey(clsid) + "\\InprocServer32";
    setValue(key, nullptr, sarnet::PathMapper::toWindows(unixPath));
    if (model)
        setValue(key, "ThreadingModel", model);
}

bool moduleMapped(const char* path) {
    // RTLD_NOLOAD succeeds only for a library that is already mapped, so a handle means the module
    // is still loaded; the extra reference is dropped straight away.
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

class InprocServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // CoInitialize puts the test thread in a single-threaded apartment, which the
        // threading-model test relies on.
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        registerServer(kPlainClass, COM_TEST_SERVER);
        registerServer(kInnerClass, COM_TEST_SERVER);
    }
    void TearDown() override {
        // Unused modules are freed before uninitializing so that a module loaded by one test is
        // not still counted in the next.
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    sarnet::test::TempPrefix prefix;
};

// Returns an all-zero CLSID if the object has no IPersist; the failed query is recorded by EXPECT.
CLSID classOf(IUnknown* object) {
    ComPtr<IPersist> persist;
    EXPECT_EQ(object->QueryInterface(IID_IPersist, persist.putVoid()), S_OK);
    CLSID clsid{};
    if (persist)
        persist->GetClassID(&clsid);
    return clsid;
}

TEST_F(InprocServerTest, CreatesFromTheRegisteredModuleLoadedOnce) {
    ComPtr<IPersist> first, second;
    ASSERT_EQ(
        CoCreateInstance(kPlainClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist, first.putVoid()),
        S_OK);
    ASSERT_EQ(CoCreateInstance(kPlainClass, nullptr, CLSCTX_ALL, IID_IPersist, second.putVoid()),
              S_OK);
    // Two creations give two distinct objects, yet the count of loaded modules stays at 1.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(classOf(first.get()), kPlainClass);
    EXPECT_EQ(InprocServers::loadedCount(), 1u);
}

TEST_F(InprocServerTest, ClassObjectCreatesInstances) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(kInnerClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.putVoid()),
              S_OK);
    ComPtr<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, object.putVoid()), S_OK);
    EXPECT_EQ(classOf(object.get()), kInnerClass);
    // The factory refuses an interface its objects lack and returns E_NOINTERFACE.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, object.putVoid()), E_NOINTERFACE);
}

struct FailureCase {
    const char* name;
    HRESULT expected;
};

TEST_F(InprocServerTest, RegistrationFaultsGiveErrors) {
    // These CLSIDs differ only in the last byte, and each one is given a single registration fault
    // below.
    constexpr CLSID kUnregistered = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
    constexpr CLSID kNoServerKey = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 5}};
    constexpr CLSID kEmptyPath = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 6}};
    constexpr CLSID kMissingFile = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 7}};
    constexpr CLSID kNoEntry = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 8}};
    constexpr CLSID kNotServed = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 9}};
    // The class key has only a default value and no InprocServer32 subkey.
    setValue(classKey(kNoServerKey), nullptr, "A class without a server");
    setValue(classKey(kEmptyPath) + "\\InprocServer32", nullptr, "");
    setValue(classKey(kMissingFile) + "\\InprocServer32", nullptr, "C:\\WINDOWS\\Missing.dll");
    registerServer(kNoEntry, COM_TEST_NO_ENTRY);
    // Points at the real test server, which loads but does not serve this class.
    registerServer(kNotServed, COM_TEST_SERVER);

    struct {
        const CLSID& clsid;
        HRESULT expected;
    } cases[] = {
        {kUnregistered, REGDB_E_CLASSNOTREG},    {kNoServerKey, REGDB_E_CLASSNOTREG},
        {kEmptyPath, REGDB_E_CLASSNOTREG},       {kNoEntry, CO_E_ERRORINDLL},
        {kNotServed, CLASS_E_CLASSNOTAVAILABLE},
    };
    for (const auto& c : cases) {
        // Starts as a non-null marker so the loop can check that every failure writes null into
        // the output.
        IUnknown* object = reinterpret_cast<IUnknown*>(1);
        EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  c.expected)
            << sarnet::com::guidToString(c.clsid);
        EXPECT_EQ(object, nullptr);
    }
    IUnknown* object = nullptr;
    // A missing file only has to fail; any failure code is accepted.
    HRESULT missing = CoCreateInstance(kMissingFile, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                       reinterpret_cast<void**>(&object));
    EXPECT_TRUE(FAILED(missing));
    // Only in-process servers are registered, so asking for a local server gives
    // REGDB_E_CLASSNOTREG.
    EXPECT_EQ(CoCreateInstance(kPlainClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
    // A null output pointer is rejected with E_POINTER before any creation happens.
    EXPECT_EQ(CoCreateInstance(kPlainClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr),
              E_POINTER);
}

// A controlling object that owns an inner object created through COM.
class Outer final : public IUnknown {
public:
    // Starts at 1 for the stack instance; Release never deletes.
    ULONG refs = 1;
    IUnknown* inner = nullptr;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        // Every interface except IUnknown is answered by the inner object.
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
};

TEST_F(InprocServerTest, AggregationReachesTheClass) {
    Outer outer;
    // outer.inner receives the inner object's own IUnknown, the only interface that may be
    // requested when aggregating.
    ASSERT_EQ(CoCreateInstance(kInnerClass, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    // Interfaces of the inner object answer for the whole aggregate.
    ComPtr<IPersist> persist;
    ASSERT_EQ(outer.QueryInterface(IID_IPersist, persist.putVoid()), S_OK);
    ComPtr<IUnknown> identity;
    ASSERT_EQ(persist->QueryInterface(IID_IUnknown, identity.putVoid()), S_OK);
    // The IPersist obtained from the inner object forwards IUnknown queries to the controlling
    // object, so the identity is the outer object.
    EXPECT_EQ(identity.get(), &outer);
    identity.reset();
    persist.reset();
    outer.inner->Release();
    // refs back at 1 shows that every reference the inner object's interfaces took on the outer
    // object was given back.
    EXPECT_EQ(outer.refs, 1u);

    IUnknown* refused = nullptr;
    // The plain class refuses to be aggregated at all.
    EXPECT_EQ(CoCreateInstance(kPlainClass, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&refused)),
              CLASS_E_NOAGGREGATION);
    // An aggregating creation must ask for IID_IUnknown, so requesting IPersist fails even for the
    // class that supports aggregation.
    EXPECT_EQ(CoCreateInstance(kInnerClass, &outer, CLSCTX_INPROC_SERVER, IID_IPersist,
                               reinterpret_cast<void**>(&refused)),
              CLASS_E_NOAGGREGATION);
}

TEST_F(InprocServerTest, UnusedModulesAreUnloaded) {
    ComPtr<IPersist> object;
    ASSERT_EQ(CoCreateInstance(kPlainClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                               object.putVoid()),
              S_OK);
    ASSERT_TRUE(moduleMapped(COM_TEST_SERVER));
    // A live object keeps the module from being unloaded.
    CoFreeUnusedLibraries();
    EXPECT_EQ(InprocServers::loadedCount(), 1u); // an object is alive

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(kPlainClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.putVoid()),
              S_OK);
    // LockServer(TRUE) keeps the module loaded even after every object and factory has been
    // released.
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    factory.reset();
    object.reset();
    CoFreeUnusedLibraries();
    EXPECT_EQ(InprocServers::loadedCount(), 1u); // the server lock holds it

    // A fresh factory is fetched to undo the lock, because the earlier one has already been
    // released.
    ASSERT_EQ(CoGetClassObject(kPlainClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.putVoid()),
              S_OK);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    factory.reset();
    CoFreeUnusedLibraries();
    // With no object, factory or lock left, the module is unloaded and the count drops to 0.
    EXPECT_EQ(InprocServers::loadedCount(), 0u);
#ifndef __SANITIZE_ADDRESS__
    // The address sanitizer's runtime keeps closed modules mapped.
    EXPECT_FALSE(moduleMapped(COM_TEST_SERVER));
#endif

    // The next creation loads it again.
    ASSERT_EQ(CoCreateInstance(kPlainClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist,
                               object.putVoid()),
              S_OK);
    // Creating again reloads the module and brings the count back to 1.
    EXPECT_EQ(InprocServers::loadedCount(), 1u);
}

// A class of the test itself, served like the platform's own classes.
class LocalObject final : public IPersist {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IPersist) {
            *ppv = static_cast<IPersist*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    // Deletes itself when the count reaches zero.
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG refs = --m_refs;
        if (refs == 0)
            delete this;
        return refs;
    }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
        *clsid = IID_IPersist;
        return S_OK;
    }

private:
    ULONG m_refs = 1;
};

// Global because the factory lambda captures nothing and must still reach the lock.
sarnet::com::ModuleLock g_localModule;

TEST_F(InprocServerTest, PlatformClassesNeedNoRegistry) {
    constexpr CLSID kLocal = {0x22222222, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
    // The factory function receives the requested interface and returns the object through ppv; no
    // registry key is written.
    sarnet::com::registerPlatformClass(kLocal, [](REFIID riid, void** ppv) {
        return sarnet::com::ClassFactory<LocalObject>::create(g_localModule, riid, ppv);
    });
    ComPtr<IPersist> object;
    ASSERT_EQ(
        CoCreateInstance(kLocal, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist, object.putVoid()),
        S_OK);
    EXPECT_EQ(classOf(object.get()), IID_IPersist);
    EXPECT_EQ(g_localModule.count(), 0); // objects of this class do not lock
    sarnet::com::PlatformClasses::remove(kLocal);
    // Once removed, the class is unknown again, since it never had a registry entry.
    EXPECT_EQ(
        CoCreateInstance(kLocal, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist, object.putVoid()),
        REGDB_E_CLASSNOTREG);
}

// suits decides whether a class can be created directly in an apartment of the given kind; the
// cases mark Single and Apartment as STA only, Free as MTA only, and Both and Neutral as either.
TEST(ThreadingModelTest, WhichApartmentsSuit) {
    using sarnet::com::ApartmentKind;
    using sarnet::com::ThreadingModel;
    struct {
        ThreadingModel model;
        bool sta;
        bool mta;
    } cases[] = {
        {ThreadingModel::Single, true, false}, {ThreadingModel::Apartment, true, false},
        {ThreadingModel::Free, false, true},   {ThreadingModel::Both, true, true},
        {ThreadingModel::Neutral, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InprocServers::suits(c.model, ApartmentKind::SingleThreaded), c.sta);
        EXPECT_EQ(InprocServers::suits(c.model, ApartmentKind::MultiThreaded), c.mta);
    }
}

TEST_F(InprocServerTest, RegisteredThreadingModelIsReadAndRoutedToTheActivator) {
    // Re-registering overwrites the ThreadingModel that SetUp wrote, setting it to Free.
    registerServer(kPlainClass, COM_TEST_SERVER, "Free");
    sarnet::com::InprocServerRegistration registration;
    ASSERT_EQ(InprocServers::lookup(kPlainClass, registration), S_OK);
    EXPECT_EQ(registration.threadingModel, sarnet::com::ThreadingModel::Free);
    EXPECT_EQ(registration.path, sarnet::PathMapper::toWindows(COM_TEST_SERVER));

    int calls = 0;
    // The activator receives creations whose threading model does not suit the current apartment;
    // this one counts its calls and fails with E_NOTIMPL, which CoCreateInstance passes back.
    InprocServers::setCrossApartmentActivator(
        [&](const sarnet::com::InprocServerRegistration&, REFCLSID, REFIID, void** ppv) {
            ++calls;
            *ppv = nullptr;
            return E_NOTIMPL;
        });
    IUnknown* object = nullptr;
    // This thread is single-threaded; a free-threaded class belongs elsewhere.
    EXPECT_EQ(CoCreateInstance(kPlainClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              E_NOTIMPL);
    EXPECT_EQ(calls, 1);
    // Both suits a single-threaded apartment, so the next creation loads the module directly and
    // the activator count stays at 1.
    registerServer(kPlainClass, COM_TEST_SERVER, "Both");
    ComPtr<IUnknown> direct;
    EXPECT_EQ(CoCreateInstance(kPlainClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               direct.putVoid()),
              S_OK);
    EXPECT_EQ(calls, 1);
    // The activator is static state of InprocServers, so it is reset to keep later tests on the
    // default routing.
    InprocServers::setCrossApartmentActivator(nullptr);
}

} // namespace
