/*
 * Tests moving interface pointers between apartments through a stream. Owner's thread marshals its
 * Counter with CoMarshalInterThreadInterfaceInStream and pumps messages, and the test thread
 * unmarshals the stream with CoGetInterfaceAndReleaseStream. Calls through the proxy it gets must
 * then run on Owner's thread. ICounterProxy, registered with ProxyFactories::add, is the proxy for
 * the test's own interface, while IDispatch is unmarshaled with no factory added in its test.
 * Counter records the thread of each call and release and never deletes itself, so a refs value
 * back at 1 shows that every reference taken by marshaling was given back.
 */
#include "platform/user/Marshaling.h"
#include "platform/com/MemoryStream.h"
#include "platform/kernel/LastError.h"
#include "platform/user/Apartment.h"
#include "platform/user/Messages.h"
#include "platform/user/ProxyFactories.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using sarnet::Apartment;

namespace {

// An interface of the test's own, with a proxy written the way generated proxies are.
struct ICounter : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(LONG* value) = 0;
};
// Defines IID_ICounter, which QueryInterface, the marshaling calls and the proxy registration all
// use.
SARNET_DEFINE_IID(ICounter, 0x5A1E0001, 0x1234, 0x4321, 0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                  0x07);

class ICounterProxy final : public sarnet::com::ForwardingProxy<ICounter> {
public:
    using sarnet::com::ForwardingProxy<ICounter>::ForwardingProxy;
    HRESULT STDMETHODCALLTYPE Next(LONG* value) override {
        // forward is given a lambda that calls the real object; the first test checks that such a
        // call arrives on the owner thread.
        return forward([&] { return target()->Next(value); });
    }
};

// Notes the thread of every call; DISPID 1 answers the count of calls in *pVarResult's lVal.
class Counter final : public ICounter, public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        // IUnknown gives the ICounter base, so both requests return one pointer. Any other IID
        // clears *ppv and fails.
        if (riid == IID_IUnknown || riid == IID_ICounter)
            *ppv = static_cast<ICounter*>(this);
        else if (riid == IID_IDispatch)
            *ppv = static_cast<IDispatch*>(this);
        else
            return *ppv = nullptr, E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Release does not delete the object at zero, because Counter lives on the stack or inside
    // Owner. The count only serves the tests' checks.
    ULONG STDMETHODCALLTYPE Release() override {
        releasedOn = GetCurrentThreadId();
        return --refs;
    }
    HRESULT STDMETHODCALLTYPE Next(LONG* value) override {
        calledOn = GetCurrentThreadId();
        *value = ++count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        calledOn = GetCurrentThreadId();
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result,
                                     EXCEPINFO*, UINT*) override {
        calledOn = GetCurrentThreadId();
        // Only DISPID 1 is handled. Any other id returns the fixed error without touching *result.
        if (id != 1)
            return static_cast<HRESULT>(0x80020003);
        result->vt = VT_I4;
        result->lVal = ++count;
        return S_OK;
    }

    // Starts at 1 for the test's own reference, so 1 after the remote pointers are released means
    // nothing leaked.
    std::atomic<ULONG> refs = 1;
    std::atomic<DWORD> calledOn = 0;
    std::atomic<DWORD> releasedOn = 0;
    // Not atomic: in the cross-thread tests it changes only on the owner thread.
    LONG count = 0;
};

// An apartment thread that owns a Counter and hands it out in a stream.
class Owner {
public:
    explicit Owner(REFIID iid) {
        std::promise<IStream*> ready;
        auto stream = ready.get_future();
        // The thread must enter its apartment before marshaling, and it must keep pumping
        // afterwards so calls from the proxy can reach it. It marshals the Counter under whichever
        // iid Owner was given.
        m_thread = std::thread([this, &ready, iid] {
            Apartment::enter();
            m_id = GetCurrentThreadId();
            IStream* s = nullptr;
            CoMarshalInterThreadInterfaceInStream(iid, static_cast<ICounter*>(&counter), &s);
            ready.set_value(s);
            MSG msg{};
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
        });
        // Waiting here orders the thread's write of m_id before any id() read by the test.
        stream_ = stream.get();
    }
    ~Owner() {
        // Posting WM_QUIT ends the pump loop so join can return.
        PostThreadMessageW(m_id, WM_QUIT, 0, 0);
        m_thread.join();
    }
    DWORD id() const { return m_id; }
    IStream* stream() const { return stream_; }

    Counter counter;

private:
    std::thread m_thread;
    std::atomic<DWORD> m_id = 0;
    IStream* stream_ = nullptr;
};

} // namespace

TEST(Marshaling, RegisteredProxyRunsCallsOnTheOwnerThread) {
    // The proxy factory for ICounter must be registered before the stream is unmarshaled.
    sarnet::ProxyFactories::add<ICounterProxy, ICounter>();
    Owner owner(IID_ICounter);
    ASSERT_NE(owner.stream(), nullptr);
    ICounter* counter = nullptr;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(owner.stream(), IID_ICounter,
                                             reinterpret_cast<void**>(&counter)),
              S_OK);
    ASSERT_NE(counter, nullptr);
    // A different pointer shows the caller got a proxy, whose calls are sent to the owner thread.
    EXPECT_NE(counter, static_cast<ICounter*>(&owner.counter)) << "a proxy, not the object";
    LONG value = 0;
    EXPECT_EQ(counter->Next(&value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(owner.counter.calledOn.load(), owner.id());
    counter->Release();
    // Releasing the proxy drops its hold on the real object on the owner thread, back to the
    // test's single reference.
    EXPECT_EQ(owner.counter.refs.load(), 1u);
    EXPECT_EQ(owner.counter.releasedOn.load(), owner.id());
}

TEST(Marshaling, DispatchHasAProxyOfItsOwn) {
    Owner owner(IID_IDispatch);
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(owner.stream(), IID_IDispatch,
                                             reinterpret_cast<void**>(&dispatch)),
              S_OK);
    VARIANT result{};
    DISPPARAMS none{};
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.lVal, 1);
    EXPECT_EQ(owner.counter.calledOn.load(), owner.id());
    UINT count = 9;
    // count starts at 9 so the test can see the call really wrote 0.
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    dispatch->Release();
    EXPECT_EQ(owner.counter.refs.load(), 1u);
}

TEST(Marshaling, AnotherInterfaceIsAskedForOnTheOwnerThread) {
    Owner owner(IID_ICounter);
    IDispatch* dispatch = nullptr;
    // The stream holds ICounter but IDispatch is asked for. The refs check afterwards shows the
    // extra reference that query took on the owner side was released too.
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(owner.stream(), IID_IDispatch,
                                             reinterpret_cast<void**>(&dispatch)),
              S_OK);
    dispatch->Release();
    EXPECT_EQ(owner.counter.refs.load(), 1u);
}

TEST(Marshaling, InterfaceWithoutProxyIsRefused) {
    Owner owner(IID_IUnknown);
    // The out pointer starts as a non-null dummy so the test can see it cleared on failure. refs
    // staying 1 shows the stream's reference was dropped even though the call failed.
    void* unknown = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoGetInterfaceAndReleaseStream(owner.stream(), IID_IUnknown, &unknown),
              E_NOINTERFACE);
    EXPECT_EQ(unknown, nullptr);
    EXPECT_EQ(owner.counter.refs.load(), 1u);
}

TEST(Marshaling, OnTheOwnerThreadThePointerComesBackItself) {
    Counter counter;
    IStream* stream = nullptr;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_ICounter, static_cast<ICounter*>(&counter),
                                                    &stream),
              S_OK);
    // The stream holds its own reference until it is read.
    EXPECT_EQ(counter.refs.load(), 2u);
    ICounter* back = nullptr;
    ASSERT_EQ(CoGetInterfaceAndReleaseStream(stream, IID_ICounter, reinterpret_cast<void**>(&back)),
              S_OK);
    // On the marshaling thread itself no proxy is made: the stream's reference passes to the
    // caller, and releasing it restores 1.
    EXPECT_EQ(back, static_cast<ICounter*>(&counter));
    back->Release();
    EXPECT_EQ(counter.refs.load(), 1u);
}

TEST(Marshaling, BadArgumentsAndForeignStreamsAreRefused) {
    Counter counter;
    IStream* stream = nullptr;
    EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_ICounter, nullptr, &stream), E_INVALIDARG);
    EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_ICounter, static_cast<ICounter*>(&counter),
                                                    nullptr),
              E_INVALIDARG);
    // Counter's QueryInterface does not answer IID_IStream, so marshaling under that IID fails
    // with E_NOINTERFACE.
    EXPECT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IStream, static_cast<ICounter*>(&counter),
                                                    &stream),
              E_NOINTERFACE);
    auto* foreign = sarnet::com::MemoryStream::create();
    const char junk[] = "not a marshaled interface, just some bytes in a stream";
    foreign->Write(junk, sizeof junk, nullptr);
    void* out = nullptr;
    // A stream of arbitrary bytes, like a null stream, is refused with E_INVALIDARG, and out is
    // left null.
    EXPECT_EQ(CoGetInterfaceAndReleaseStream(foreign, IID_ICounter, &out), E_INVALIDARG);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CoGetInterfaceAndReleaseStream(nullptr, IID_ICounter, &out), E_INVALIDARG);
    EXPECT_EQ(counter.refs.load(), 1u);
}
