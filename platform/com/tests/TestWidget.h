// The object the dispatch and type-library tests call: it implements IWidget through
// DispatchImpl and records what reached it.
#pragma once

#include "Widget.h"
#include "platform/com/DispatchImpl.h"

#include <string>

namespace sarnet::com::test {

// Copying is deleted, so the recorded fields and count belong to the one object that
// QueryInterface returns.
class TestWidget final : public DispatchImpl<IWidget> {
public:
    TestWidget() = default;
    TestWidget(const TestWidget&) = delete;
    TestWidget& operator=(const TestWidget&) = delete;

    // Member calls that reached the object, in any member.
    int calls = 0;
    // name, value, small and flag hold the arguments of the last Store call. title is shared by
    // put_Title, put_Label and get_Title. optionalMissing is set by each Echo.
    std::u16string name;
    LONG value = 0;
    SHORT small = 0;
    VARIANT_BOOL flag = VARIANT_FALSE;
    OLE_COLOR color = 0;
    std::u16string title;
    bool optionalMissing = false;
    // The count starts at 1, so reading 1 again shows a test's AddRef and Release calls balanced.
    ULONG refs() const { return m_refs; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    // Reaching zero frees nothing, so a test can still read refs() after its last Release.
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }

    HRESULT STDMETHODCALLTYPE get_BackColor(OLE_COLOR* pclr) override;
    HRESULT STDMETHODCALLTYPE put_BackColor(OLE_COLOR clr) override;
    HRESULT STDMETHODCALLTYPE Store(BSTR bstrName, LONG lValue, SHORT sSmall,
                                    VARIANT_BOOL vbFlag) override;
    HRESULT STDMETHODCALLTYPE Fetch(BSTR bstrName, BSTR* pbstrValue) override;
    HRESULT STDMETHODCALLTYPE Count(LONG* plCount) override;
    HRESULT STDMETHODCALLTYPE Objects(IUnknown* punk, IDispatch* pdisp,
                                      VARIANT_BOOL* pvbSame) override;
    HRESULT STDMETHODCALLTYPE Echo(VARIANT vIn, VARIANT vOpt, VARIANT* pvOut) override;
    HRESULT STDMETHODCALLTYPE Swap(LONG lIn, LONG* plOut, BSTR* pbstrOut) override;
    HRESULT STDMETHODCALLTYPE get_Title(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE put_Title(BSTR bstr) override;
    HRESULT STDMETHODCALLTYPE Fail(LONG lCode) override;
    HRESULT STDMETHODCALLTYPE Sizes(ULONG ulSize, INT nCount, DOUBLE dValue,
                                    DOUBLE* pdSum) override;
    HRESULT STDMETHODCALLTYPE put_Label(BSTR* pbstrLabel) override;

private:
    ULONG m_refs = 1; // owned by the test's stack frame
};

} // namespace sarnet::com::test
