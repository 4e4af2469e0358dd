/*
 * Tests Apartment::callOn, which runs a function on the thread whose id it is given and returns
 * that function's HRESULT. ApartmentThread supplies a target thread that calls Apartment::enter
 * and then pumps its queue, which is how the calls reach it. The tests cover a call to the thread
 * itself, many callers at once, a call back into a caller that is waiting, and targets whose
 * thread has ended. An ended target gives Apartment::kDisconnected and never runs the function.
 */
#include "TestWindow.h"

#include "platform/kernel/LastError.h"
#include "platform/user/Apartment.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using sarnet::Apartment;
using sarnet::test::TestWindow;
using namespace std::chrono_literals;

namespace {

// A thread that is an apartment and retrieves its messages until told to quit.
class ApartmentThread {
public:
    // Blocks until the new thread has entered its apartment and reported its id, so callOn can aim
    // at id() as soon as the constructor returns.
    ApartmentThread() {
        std::promise<DWORD> started;
        auto id = started.get_future();
        m_thread = std::thread([&started] {
            Apartment::enter();
            started.set_value(GetCurrentThreadId());
            MSG msg{};
            // The loop ends when GetMessageW returns 0 for WM_QUIT, and also on -1 for an error.
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
        });
        m_id = id.get();
    }
    ~ApartmentThread() { stop(); }
    // The joinable check lets stop run twice, once by hand and again from the destructor, without
    // posting a second WM_QUIT or joining twice.
    void stop() {
        if (m_thread.joinable()) {
            PostThreadMessageW(m_id, WM_QUIT, 0, 0);
            m_thread.join();
        }
    }
    DWORD id() const { return m_id; }

private:
    std::thread m_thread;
    DWORD m_id = 0;
};

} // namespace

TEST(Apartment, CallRunsOnTheApartmentThread) {
    ApartmentThread apartment;
    DWORD ranOn = 0;
    EXPECT_EQ(Apartment::callOn(apartment.id(),
                                [&] {
                                    ranOn = GetCurrentThreadId();
                                    // The HRESULT is arbitrary: the test only checks that callOn
                                    // hands back whatever the function returned.
                                    return static_cast<HRESULT>(0x80004005);
                                }),
              static_cast<HRESULT>(0x80004005));
    EXPECT_EQ(ranOn, apartment.id());
}

TEST(Apartment, CallOnTheOwnThreadRunsAtOnce) {
    DWORD ranOn = 0;
    EXPECT_EQ(Apartment::callOn(GetCurrentThreadId(),
                                [&] {
                                    ranOn = GetCurrentThreadId();
                                    return S_FALSE;
                                }),
              S_FALSE);
    EXPECT_EQ(ranOn, GetCurrentThreadId());
    // A null function is refused with E_INVALIDARG.
    EXPECT_EQ(Apartment::callOn(GetCurrentThreadId(), nullptr), E_INVALIDARG);
}

TEST(Apartment, CallsFromManyThreadsAreSerialisedOnTheApartment) {
    ApartmentThread apartment;
    int counter = 0; // touched only on the apartment thread
    std::vector<std::thread> callers;
    // Four callers make 50 calls each, so 4 × 50 = 200 increments. The count is exact only if the
    // apartment runs one call at a time.
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([&] {
            for (int n = 0; n < 50; ++n) {
                Apartment::callOn(apartment.id(), [&] {
                    ++counter;
                    return S_OK;
                });
            }
        });
    }
    for (auto& t : callers)
        t.join();
    int seen = 0;
    // Reading the counter through one more call, after all callers have joined, reads it on the
    // apartment thread after every increment.
    Apartment::callOn(apartment.id(), [&] {
        seen = counter;
        return S_OK;
    });
    EXPECT_EQ(seen, 200);
}

TEST(Apartment, CallbackIntoTheWaitingCallerRunsOnTheCaller) {
    // The main thread enters an apartment so the nested callOn(self, ...) has a target. The test
    // can only end if callOn, while it waits for its reply, still runs calls aimed at the waiting
    // thread.
    Apartment::enter();
    ApartmentThread apartment;
    const DWORD self = GetCurrentThreadId();
    DWORD callbackRanOn = 0;
    const HRESULT hr = Apartment::callOn(apartment.id(), [&] {
        return Apartment::callOn(self, [&] {
            callbackRanOn = GetCurrentThreadId();
            return S_FALSE;
        });
    });
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(callbackRanOn, self);
}

TEST(Apartment, EndedApartmentIsDisconnected) {
    DWORD ended = 0;
    // This thread enters its apartment and then returns without ever pumping, so its id names an
    // apartment that has ended.
    std::thread([&] {
        Apartment::enter();
        ended = GetCurrentThreadId();
    }).join();
    bool ran = false;
    EXPECT_EQ(Apartment::callOn(ended,
                                [&] {
                                    ran = true;
                                    return S_OK;
                                }),
              Apartment::kDisconnected);
    EXPECT_FALSE(ran);
    EXPECT_EQ(Apartment::kDisconnected, static_cast<HRESULT>(0x80010108));
}

TEST(Apartment, ApartmentEndingBeforeTheCallRunsDisconnectsTheCaller) {
    std::promise<DWORD> started;
    std::promise<void> release;
    std::thread busy([&] {
        Apartment::enter();
        started.set_value(GetCurrentThreadId());
        // The thread enters its apartment but never pumps, so the call sent to it cannot run until
        // the thread ends.
        release.get_future().wait(); // never retrieves messages
    });
    const DWORD id = started.get_future().get();
    auto call =
        std::async(std::launch::async, [&] { return Apartment::callOn(id, [] { return S_OK; }); });
    // While the target is alive but not pumping, callOn must still be blocked after 50 ms.
    EXPECT_EQ(call.wait_for(50ms), std::future_status::timeout);
    release.set_value();
    busy.join();
    // Once the target thread has ended, the waiting caller must be released with kDisconnected
    // rather than left waiting, here within 5 s.
    ASSERT_EQ(call.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(call.get(), Apartment::kDisconnected);
}
