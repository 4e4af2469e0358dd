/*
 * Checks the apartment rules of the COM layer: each thread keeps a count of its initialisations
 * and a fixed mode until the count reaches zero, object creation fails without an apartment, and
 * threads with no apartment of their own belong to the multithreaded apartment only while some
 * thread holds it open. Further tests check that marshaling out of the multithreaded apartment
 * hands over the raw pointer, and that a single-threaded apartment gets a message queue at once.
 * Each test runs its body on a fresh std::thread, so no apartment state leaks into the test
 * runner's thread or into later tests.
 */
#include "platform/com/Apartment.h"
#include "platform/com/Com.h"
#include "platform/kernel/LastError.h"
#include "platform/user/Marshaling.h"
#include "platform/user/MessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using sarnet::com::Apartment;
using sarnet::com::ApartmentKind;

namespace {

TEST(ApartmentTest, CountsNestedInitialisation) {
    std::thread([] {
        EXPECT_EQ(Apartment::current(), ApartmentKind::None);
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        // A refused mode change adds nothing to the count: the thread leaves the apartment after
        // exactly two CoUninitialize calls, the first S_OK plus the S_FALSE.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
        EXPECT_EQ(Apartment::current(), ApartmentKind::SingleThreaded);
        CoUninitialize();
        EXPECT_EQ(Apartment::current(), ApartmentKind::SingleThreaded);
        CoUninitialize();
        EXPECT_EQ(Apartment::current(), ApartmentKind::None);
        // Once out, the thread may choose the other kind.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(Apartment::current(), ApartmentKind::MultiThreaded);
        CoUninitialize();
        // An unbalanced call changes nothing.
        CoUninitialize();
        EXPECT_EQ(Apartment::current(), ApartmentKind::None);
    }).join();
}

TEST(ApartmentTest, CreatingWithoutApartmentFails) {
    std::thread([] {
        // Starts non-null so the check below proves that the failed call wrote null into the out
        // pointer.
        IUnknown* object = reinterpret_cast<IUnknown*>(1);
        // No apartment exists on this fresh thread, so the call must fail with CO_E_NOTINITIALIZED
        // whatever class identifier is passed.
        EXPECT_EQ(CoCreateInstance(IID_IDispatch, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(object, nullptr);
    }).join();
}

TEST(ApartmentTest, ThreadsJoinTheMultithreadedApartmentImplicitly) {
    std::thread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        std::thread([] {
            // The inner thread never initialises, so it has no apartment of its own, yet it counts
            // as multithreaded while the outer thread keeps that apartment alive.
            EXPECT_EQ(Apartment::current(), ApartmentKind::None);
            EXPECT_EQ(Apartment::effective(), ApartmentKind::MultiThreaded);
        }).join();
        CoUninitialize();
        // Once the last member leaves, the implicit membership ends too.
        std::thread([] { EXPECT_EQ(Apartment::effective(), ApartmentKind::None); }).join();
    }).join();
}

} // namespace

// A single-threaded apartment is a thread with a message queue: a pointer handed to another
// thread comes back as a proxy whose calls run on the apartment's thread. An object of the
// multithreaded apartment is handed over as it is.
class ThreadRecorder final : public IPersist {
public:
    // Answers three identifiers with the same pointer and one AddRef. Any other identifier clears
    // the out pointer and gets E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IID_IPersist && riid != IID_IDispatch)
            return *ppv = nullptr, E_NOINTERFACE;
        *ppv = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Never deletes: the object lives on the test's stack, and refs starts at 1 for that owner, so
    // the count only shows what the marshaling code took and gave back.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
    std::atomic<ULONG> refs{1};
};

TEST(ApartmentTest, MultithreadedOwnersHandTheirObjectsOverDirectly) {
    ThreadRecorder object;
    IStream* stream = nullptr;
    std::thread([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        // Marshaled from inside a multithreaded apartment. The stream then travels to the test's
        // own thread, which unpacks it after the apartment is gone.
        ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(IID_IPersist, &object, &stream), S_OK);
        CoUninitialize();
    }).join();
    IPersist* received = nullptr;
    ASSERT_EQ(
        CoGetInterfaceAndReleaseStream(stream, IID_IPersist, reinterpret_cast<void**>(&received)),
        S_OK);
    // The same address as the object, not a proxy, because objects of the multithreaded apartment
    // are handed over as they are.
    EXPECT_EQ(received, static_cast<IPersist*>(&object));
    received->Release();
    // Back to the single owner's reference: unpacking the stream released whatever reference
    // marshaling had taken.
    EXPECT_EQ(object.refs, 1u);
}

TEST(ApartmentTest, SingleThreadedApartmentsGetTheirMessageQueue) {
    std::thread([] {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        // The queue exists without any window or message call before.
        EXPECT_TRUE(sarnet::MessageQueue::find(GetCurrentThreadId()) != nullptr);
        CoUninitialize();
    }).join();
}
