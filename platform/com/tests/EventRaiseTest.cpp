// The generated raisers call a sink's Invoke the way a control fires its events.
#include "Widget.h"

#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One recorded Invoke call; wantsResult notes whether the raiser passed a result VARIANT.
struct Received {
    DISPID id;
    LCID lcid;
    WORD flags;
    std::vector<VARIANT> args; // as passed, reverse order
    bool wantsResult;
};

// Lives on the stack, so AddRef and Release return fixed counts and never delete; QueryInterface
// refuses every interface.
class RecordingSink final : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppvObject) override {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
        Received r{dispIdMember, lcid, wFlags, {}, pVarResult != nullptr};
        // Checks how the raisers call Invoke: IID_NULL, no exception info, no argument-error index
        // and only positional arguments.
        EXPECT_TRUE(riid == IID_NULL);
        EXPECT_EQ(pExcepInfo, nullptr);
        EXPECT_EQ(puArgErr, nullptr);
        EXPECT_EQ(pDispParams->cNamedArgs, 0u);
        for (UINT i = 0; i < pDispParams->cArgs; ++i) {
            // The VARIANTs are copied shallowly, so a BSTR argument still points at the caller's
            // string and can be compared by pointer.
            r.args.push_back(pDispParams->rgvarg[i]);
        }
        received.push_back(r);
        // Returning answer lets a test check that a raiser passes the sink's HRESULT back.
        return answer;
    }

    std::vector<Received> received;
    HRESULT answer = S_OK;
};

TEST(EventRaise, InvokesTheSinkWithTheEventsDispidAndArguments) {
    RecordingSink sink;
    EXPECT_EQ(_IWidgetEvents_Raise::Changed(&sink, 42), S_OK);
    EXPECT_EQ(_IWidgetEvents_Raise::Reset(&sink), S_OK);
    BSTR text = SysAllocString(u"done");
    EXPECT_EQ(_IWidgetEvents_Raise::Message(&sink, text, VARIANT_TRUE), S_OK);
    ASSERT_EQ(sink.received.size(), 3u);

    const Received& changed = sink.received[0];
    EXPECT_EQ(changed.id, 1);
    // Events are fired as methods in the user's default locale, with no result VARIANT requested.
    EXPECT_EQ(changed.lcid, LOCALE_USER_DEFAULT);
    EXPECT_EQ(changed.flags, DISPATCH_METHOD);
    EXPECT_FALSE(changed.wantsResult);
    ASSERT_EQ(changed.args.size(), 1u);
    EXPECT_EQ(changed.args[0].vt, VT_I4);
    EXPECT_EQ(changed.args[0].lVal, 42);

    EXPECT_EQ(sink.received[1].id, 2);
    // Reset has no parameters, so the sink sees cArgs of zero.
    EXPECT_TRUE(sink.received[1].args.empty());

    const Received& message = sink.received[2];
    EXPECT_EQ(message.id, 3);
    ASSERT_EQ(message.args.size(), 2u);
    // Last parameter first.
    EXPECT_EQ(message.args[0].vt, VT_BOOL);
    EXPECT_EQ(message.args[0].boolVal, VARIANT_TRUE);
    EXPECT_EQ(message.args[1].vt, VT_BSTR);
    EXPECT_EQ(message.args[1].bstrVal, text); // lent, not copied
    // The test still owns text after raising and frees it once the recorded pointer has been
    // compared.
    SysFreeString(text);
}

TEST(EventRaise, PassesTheSinksResultBack) {
    RecordingSink sink;
    sink.answer = DISP_E_MEMBERNOTFOUND;
    // A failing HRESULT from Invoke comes back unchanged instead of being turned into success.
    EXPECT_EQ(_IWidgetEvents_Raise::Reset(&sink), DISP_E_MEMBERNOTFOUND);
}

} // namespace
