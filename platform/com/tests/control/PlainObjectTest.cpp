// A plain automation object on the framework (no OLE control interfaces): its interface list,
// the per-interface safety policy and dispatch by name through the generated description.
#include "Widget.h"

#include "platform/com/Com.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

#include <gtest/gtest.h>

using sarnet::com::ComPtr;

namespace {

class CPlainWidget final : public sarnet::com::ComObject<CPlainWidget, IWidget> {
public:
    using Interfaces =
        sarnet::com::InterfaceList<IWidget, IDispatch, ISupportErrorInfo, IObjectSafety>;
    // The class description is built once by the lambda as a function-local static. PerInterface
    // safety keeps the options a container enables, which GetInterfaceSafetyOptions then reports
    // back.
    static const sarnet::com::ObjectClass& objectClass() {
        static const sarnet::com::ObjectClass c = [] {
            sarnet::com::ObjectClass result;
            result.clsid = CLSID_Widget;
            result.safety = sarnet::com::SafetyPolicy::PerInterface;
            result.errorInfoInterfaces = {IID_IWidget};
            return result;
        }();
        return c;
    }

    HRESULT STDMETHODCALLTYPE get_BackColor(OLE_COLOR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_BackColor(OLE_COLOR) override { return E_NOTIMPL; }
    // Only lValue is kept, and Count returns it. This lets a test see through Count what a
    // dispatched Store call received.
    HRESULT STDMETHODCALLTYPE Store(BSTR, LONG lValue, SHORT, VARIANT_BOOL) override {
        m_value = lValue;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Fetch(BSTR, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Count(LONG* plCount) override {
        *plCount = m_value;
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

private:
    LONG m_value = 0;
};

// EXPECT rather than ASSERT is used because this helper returns a value. On failure the test goes
// on with an empty pointer.
ComPtr<IWidget> createPlain() {
    ComPtr<IWidget> widget;
    EXPECT_EQ(CPlainWidget::createInstance(nullptr, nullptr, IID_IWidget, widget.putVoid()), S_OK);
    return widget;
}

TEST(PlainObject, AnswersOnlyItsListAndDispatchesByName) {
    ComPtr<IWidget> widget = createPlain();
    ComPtr<IOleObject> none;
    // IOleObject and IConnectionPointContainer are not in Interfaces, so QueryInterface refuses
    // them.
    EXPECT_EQ(widget.as(none), E_NOINTERFACE);
    ComPtr<IConnectionPointContainer> noPoints;
    EXPECT_EQ(widget.as(noPoints), E_NOINTERFACE);

    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(widget.as(dispatch), S_OK);
    // The upper-case name still resolves to Store, so name lookup here does not depend on case.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"STORE")};
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    // Dispatch arguments are stored last first. args[3] is Store's first BSTR, args[2] its LONG,
    // args[1] the SHORT and args[0] the VARIANT_BOOL.
    VARIANT args[4];
    for (VARIANT& v : args)
        VariantInit(&v);
    args[3].vt = VT_BSTR;
    args[3].bstrVal = nullptr;
    args[2].vt = VT_BSTR; // converts to the long the method takes
    args[2].bstrVal = SysAllocString(u"42");
    args[1].vt = VT_I2;
    args[1].iVal = 0;
    args[0].vt = VT_BOOL;
    args[0].boolVal = VARIANT_FALSE;
    // The fields are rgvarg, no named-argument ids, four arguments and zero named ones.
    DISPPARAMS params = {args, nullptr, 4, 0};
    ASSERT_EQ(
        dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
        S_OK);
    // Only args[2] owns memory, the BSTR allocated above, so it alone is cleared.
    VariantClear(&args[2]);
    LONG count = 0;
    widget->Count(&count);
    EXPECT_EQ(count, 42);
}

// The safety bits a container enables stay per object; bits beyond the supported ones and
// interfaces the object lacks are refused.
TEST(PlainObject, PerInterfaceSafetyFollowsTheContainer) {
    ComPtr<IWidget> widget = createPlain();
    ComPtr<IObjectSafety> safety;
    ASSERT_EQ(widget.as(safety), S_OK);
    // Both outputs start at 9 so the checks show the call overwrote them. The supported value 3 is
    // INTERFACESAFE_FOR_UNTRUSTED_CALLER plus INTERFACESAFE_FOR_UNTRUSTED_DATA.
    DWORD supported = 9, enabled = 9;
    ASSERT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled), S_OK);
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, 0u);

    struct Case {
        IID iid;
        DWORD mask;
        DWORD options;
        HRESULT result;
        DWORD enabledAfter;
    };
    // Bits inside the mask take their value from options and the rest are kept. After case one
    // enabled is 1. The IWidget case with mask 3 and options 2 gives (1 & ~3) | (2 & 3) = 2, which
    // the IDispatch query reports. INTERFACE_USES_DISPEX lies outside the supported bits and is
    // refused with E_FAIL, leaving 2. Mask 2 with options 0 then clears it to 0.
    const Case cases[] = {
        {IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
         S_OK, 1},
        {IID_IWidget, 3, 2, S_OK, 2},
        {IID_IDispatch, INTERFACE_USES_DISPEX, INTERFACE_USES_DISPEX, E_FAIL, 2},
        {IID_IOleObject, 3, 3, E_NOINTERFACE, 2},
        {IID_IDispatch, 2, 0, S_OK, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(safety->SetInterfaceSafetyOptions(c.iid, c.mask, c.options), c.result);
        safety->GetInterfaceSafetyOptions(IID_IDispatch, &supported, &enabled);
        EXPECT_EQ(enabled, c.enabledAfter);
    }
    // For an interface the object lacks, both outputs are zeroed as well as the call refused.
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IOleObject, &supported, &enabled),
              E_NOINTERFACE);
    EXPECT_EQ(supported, 0u);
    EXPECT_EQ(enabled, 0u);
}

} // namespace
