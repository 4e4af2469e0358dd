// An array object as a page's script engine hands it over: a "length" property and elements
// named "0", "1", ... read through IDispatchEx. Elements may be missing, and reads may be made
// to fail, as a script array or a broken object would.
#pragma once

#include "platform/com/Com.h"
#include "platform/com/SingleInterfaceObject.h"

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace gavelin::test {

struct Absent {};
using Element = std::variant<Absent, LONG, std::u16string, double, bool>;

class ScriptArray final : public sarnet::com::SingleInterfaceObject<IDispatchEx> {
public:
    static ScriptArray* create(std::vector<Element> elements);

    // A "length" other than the element count, or none at all.
    std::optional<LONG> length;
    bool hasLength = true;
    // Reading this element fails with E_FAIL.
    std::optional<LONG> failingElement;
    int reads = 0;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* info, UINT*) override;
    HRESULT STDMETHODCALLTYPE GetDispID(BSTR name, DWORD flags, DISPID* id) override;
    HRESULT STDMETHODCALLTYPE InvokeEx(DISPID id, LCID lcid, WORD flags, DISPPARAMS* params,
                                       VARIANT* result, EXCEPINFO* info,
                                       IServiceProvider* caller) override;
    HRESULT STDMETHODCALLTYPE DeleteMemberByName(BSTR, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteMemberByDispID(DISPID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMemberProperties(DISPID, DWORD, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMemberName(DISPID, BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNextDispID(DWORD, DISPID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetNameSpaceParent(IUnknown**) override { return E_NOTIMPL; }

private:
    explicit ScriptArray(std::vector<Element> elements) : m_elements(std::move(elements)) {}
    static constexpr DISPID kLength = 1000000000;
    std::vector<Element> m_elements;
};

} // namespace gavelin::test
