// Both classes as the inner object of an aggregate: the outer object controls identity and
// lifetime of every interface the inner object hands out.
#include "utility/CShowHelp.h"
#include "utility/CStringCache.h"

#include "TestModule.h"
#include "platform/com/Com.h"

#include <gtest/gtest.h>

namespace {

using sarnet::com::ComPtr;

// An outer object that owns the inner object and exposes the inner's interfaces as its own.
class Outer final : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    ULONG refs = 1; // the test's own
    IUnknown* inner = nullptr;
};

template <typename T>
class Aggregation : public testing::Test {};

struct StringCacheClass {
    using Class = CStringCache;
    static const IID& iid() { return IID_IStringCache; }
};
struct ShowHelpClass {
    using Class = CShowHelp;
    static const IID& iid() { return IID_IShowHelp; }
};
using Classes = testing::Types<StringCacheClass, ShowHelpClass>;
TYPED_TEST_SUITE(Aggregation, Classes);

TYPED_TEST(Aggregation, OuterObjectControlsIdentityAndLifetime) {
    using Class = typename TypeParam::Class;
    const LONG locksBefore = morvane::test::testModule().count();
    Outer outer;
    void* refused = &outer;
    EXPECT_EQ(
        Class::createInstance(&morvane::test::testModule(), &outer, TypeParam::iid(), &refused),
        CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);
    ASSERT_EQ(Class::createInstance(&morvane::test::testModule(), &outer, IID_IUnknown,
                                    reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    EXPECT_EQ(morvane::test::testModule().count(), locksBefore + 1);
    EXPECT_EQ(outer.refs, 1u);

    IDispatch* dispatch = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    EXPECT_EQ(outer.refs, 2u);
    // The interface's IUnknown is the outer object's.
    IUnknown* identity = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    EXPECT_EQ(outer.refs, 3u);
    identity->Release();
    IObjectSafety* safety = nullptr;
    ASSERT_EQ(dispatch->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)), S_OK);
    safety->Release();
    dispatch->Release();
    EXPECT_EQ(outer.refs, 1u);

    // Only the outer object's release of the inner IUnknown ends the inner object.
    EXPECT_EQ(outer.inner->Release(), 0u);
    EXPECT_EQ(morvane::test::testModule().count(), locksBefore);
}

TYPED_TEST(Aggregation, StandaloneObjectHasItsOwnIdentity) {
    using Class = typename TypeParam::Class;
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(Class::createInstance(&morvane::test::testModule(), nullptr, IID_IUnknown,
                                    unknown.putVoid()),
              S_OK);
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(unknown.as(dispatch), S_OK);
    ComPtr<IUnknown> again;
    ASSERT_EQ(dispatch.as(again), S_OK);
    EXPECT_EQ(again.get(), unknown.get());
    EXPECT_EQ(
        Class::createInstance(&morvane::test::testModule(), nullptr, IID_IPersist, again.putVoid()),
        E_NOINTERFACE);
    EXPECT_EQ(again.get(), nullptr);
}

} // namespace
