// A script object, array or function as COM sees it: IDispatchEx whose names are the
// object's properties ("length" and the indexes "0", "1", ... of an array), read and written
// with InvokeEx, and whose DISPID_VALUE calls a function. It keeps the script object alive
// while COM holds it, and answers only on the page's thread while the engine lives.
#pragma once

#include "host/ScriptEngine.h"
#include "platform/com/Com.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace sarnet::host {

class ScriptObjectDispatch final : public IDispatchEx {
public:
    // A new object with one reference for the script object at `index`.
    static IDispatchEx* create(duk_context* ctx, duk_idx_t index);
    // Pushes the script object behind `dispatch` when it is one of these (a script object
    // that went to COM and came back); false otherwise.
    static bool pushOriginal(duk_context* ctx, IUnknown* dispatch);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                            LCID lcid, DISPID* rgDispId) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

    HRESULT STDMETHODCALLTYPE GetDispID(BSTR bstrName, DWORD grfdex, DISPID* pid) override;
    HRESULT STDMETHODCALLTYPE InvokeEx(DISPID id, LCID lcid, WORD wFlags, DISPPARAMS* pdp,
                                       VARIANT* pvarRes, EXCEPINFO* pei,
                                       IServiceProvider* pspCaller) override;
    HRESULT STDMETHODCALLTYPE DeleteMemberByName(BSTR bstrName, DWORD grfdex) override;
    HRESULT STDMETHODCALLTYPE DeleteMemberByDispID(DISPID id) override;
    HRESULT STDMETHODCALLTYPE GetMemberProperties(DISPID id, DWORD grfdexFetch,
                                                  DWORD* pgrfdex) override;
    HRESULT STDMETHODCALLTYPE GetMemberName(DISPID id, BSTR* pbstrName) override;
    HRESULT STDMETHODCALLTYPE GetNextDispID(DWORD grfdex, DISPID id, DISPID* pid) override;
    HRESULT STDMETHODCALLTYPE GetNameSpaceParent(IUnknown** ppunk) override;

private:
    ScriptObjectDispatch(ScriptEngine& engine, int reference);
    ~ScriptObjectDispatch();

    bool usable() const;
    DISPID idOf(const std::string& name);
    const std::string* nameOf(DISPID id) const;
    // The object's own enumerable property names, in order.
    std::vector<std::string> ownNames();
    HRESULT get(const std::string& name, VARIANT* result, EXCEPINFO* info);
    HRESULT put(const std::string& name, const VARIANT& value, EXCEPINFO* info);
    HRESULT call(const std::string* name, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info);

    ScriptEngine& m_engine;
    std::shared_ptr<const bool> m_alive;
    DWORD m_thread;
    int m_reference;
    ULONG m_refs = 1;
    std::vector<std::string> m_names; // DISPID n is m_names[n - 1]
    std::unordered_map<std::string, DISPID> m_ids;
};

} // namespace sarnet::host
