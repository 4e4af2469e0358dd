// Proxies generated from the sample IDL hand each call to their executor.
#include "Sample.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class Custom final : public ICustom {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (riid == IID_IUnknown || riid == IID_ICustom) {
            *ppvObject = static_cast<ICustom*>(this);
            AddRef();
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        releasedOn = std::this_thread::get_id();
        return --refs;
    }
    HRESULT STDMETHODCALLTYPE Plain(LONG a, LONG* b) override {
        calledOn = std::this_thread::get_id();
        if (a < 0) {
            return E_INVALIDARG;
        }
        *b = a + 1;
        return S_OK;
    }

    ULONG refs = 1;
    std::thread::id calledOn;
    std::thread::id releasedOn;
};

// Runs each call on a thread of its own and waits for it, as an apartment would.
struct ThreadExecutor {
    int* calls;
    HRESULT operator()(const std::function<HRESULT()>& call) const {
        ++*calls;
        HRESULT hr = E_UNEXPECTED;
        std::thread worker([&] { hr = call(); });
        worker.join();
        return hr;
    }
};

TEST(ForwardingProxy, RunsCallsThroughTheExecutor) {
    Custom target;
    int calls = 0;
    auto* proxy = new ICustomProxy(&target, ThreadExecutor{&calls});
    EXPECT_EQ(target.refs, 2u);
    LONG out = 0;
    EXPECT_EQ(proxy->Plain(41, &out), S_OK);
    EXPECT_EQ(out, 42);
    EXPECT_NE(target.calledOn, std::this_thread::get_id());
    EXPECT_EQ(proxy->Plain(-1, &out), E_INVALIDARG);
    EXPECT_EQ(calls, 2);

    ICustom* again = nullptr;
    EXPECT_EQ(proxy->QueryInterface(IID_ICustom, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, proxy);
    void* none = nullptr;
    EXPECT_EQ(proxy->QueryInterface(IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_EQ(again->Release(), 1u);
    EXPECT_EQ(proxy->Release(), 0u);
    // The last release reached the target through the executor as well.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(target.refs, 1u);
    EXPECT_NE(target.releasedOn, std::this_thread::get_id());
}

} // namespace
