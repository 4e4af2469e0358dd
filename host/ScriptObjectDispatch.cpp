/*
 * Exposes a script object to COM as IDispatchEx: create retains the value in the ScriptEngine, and
 * the dispatch keeps only the integer reference, pushing the value onto the stack for each
 * operation. Names are turned into DISPIDs on first lookup and kept for the object's life.
 * Property reads, writes, checks, deletes, key listings and calls run through duk_safe_call, so a
 * throw from a getter or proxy comes back as a value, and scriptException turns it into
 * DISP_E_EXCEPTION. Lookups, invocations, deletions and enumeration are refused with E_UNEXPECTED
 * once the engine is gone or from a thread other than the creating one.
 */
#include "host/ScriptObjectDispatch.h"

#include "host/ScriptValues.h"
#include "platform/kernel/LastError.h"
#include "platform/nls/Ansi.h"

#include <algorithm>
#include <cwctype>

namespace sarnet::host {

namespace {

// Steps that may run script code (getters, proxies), so they run protected.
duk_ret_t getProperty(duk_context* ctx, void*) {
    // [object key]
    duk_get_prop(ctx, -2);
    return 1;
}

duk_ret_t putProperty(duk_context* ctx, void*) {
    // [object key value]
    duk_put_prop(ctx, -3);
    return 0;
}

duk_ret_t hasProperty(duk_context* ctx, void*) {
    // [object key]
    const bool has = duk_has_prop(ctx, -2);
    duk_push_boolean(ctx, has);
    return 1;
}

duk_ret_t deleteProperty(duk_context* ctx, void*) {
    duk_del_prop(ctx, -2);
    return 0;
}

duk_ret_t callMethod(duk_context* ctx, void* udata) {
    // [function this arguments...]
    duk_call_method(ctx, *static_cast<duk_idx_t*>(udata));
    return 1;
}

duk_ret_t listKeys(duk_context* ctx, void*) {
    // [object] -> [array of own enumerable keys]
    duk_push_array(ctx);
    // Only own enumerable keys are listed. Each key goes to the next array index, three slots
    // down, below the enumerator and the key.
    duk_enum(ctx, -2, DUK_ENUM_OWN_PROPERTIES_ONLY);
    duk_uarridx_t i = 0;
    while (duk_next(ctx, -1, 0)) {
        duk_put_prop_index(ctx, -3, i++);
    }
    // Pops the enumerator, leaving the array as the single result.
    duk_pop(ctx);
    return 1;
}

// Lengths must match in bytes before the characters are compared one byte at a time.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::towlower(static_cast<unsigned char>(x)) ==
                      std::towlower(static_cast<unsigned char>(y));
           });
}

std::string narrow(BSTR name) {
    return Ansi::utf16ToUtf8(name ? std::u16string_view(name, SysStringLen(name))
                                  : std::u16string_view());
}

// Consumes the error on top of the stack in every case; EXCEPINFO is filled only when the caller
// gave one.
HRESULT scriptException(ScriptEngine& engine, EXCEPINFO* info) {
    // The error is at the top of the stack.
    if (info) {
        *info = EXCEPINFO{};
        info->scode = DISP_E_EXCEPTION;
        const std::u16string text = Ansi::utf8ToUtf16(engine.describeError(-1));
        info->bstrDescription = SysAllocString(text.c_str());
        info->bstrSource = SysAllocString(u"pagehost");
    }
    duk_pop(engine.context());
    return DISP_E_EXCEPTION;
}

// Asked by pushOriginal: only this class answers it, with its own pointer.
constexpr IID kIdentity = {
    0x5E1B7C42, 0x0D3A, 0x4F6E, {0x9B, 0x21, 0x7A, 0x44, 0xC0, 0x1D, 0x52, 0x9E}};

} // namespace

bool ScriptObjectDispatch::pushOriginal(duk_context* ctx, IUnknown* dispatch) {
    void* self = nullptr;
    // Only this class answers the identity IID, and it answers with its own pointer and a
    // reference, which is released below whatever the outcome.
    if (!dispatch || FAILED(dispatch->QueryInterface(kIdentity, &self)) || !self)
        return false;
    auto* object = static_cast<ScriptObjectDispatch*>(self);
    // An object of another engine is not pushed, because its reference number names a value in a
    // different stash.
    const bool usable = object->usable() && &object->m_engine == &ScriptEngine::from(ctx);
    if (usable)
        object->m_engine.push(object->m_reference);
    object->Release();
    return usable;
}

IDispatchEx* ScriptObjectDispatch::create(duk_context* ctx, duk_idx_t index) {
    ScriptEngine& engine = ScriptEngine::from(ctx);
    // The value is retained before the object exists, and only the destructor releases it.
    return new ScriptObjectDispatch(engine, engine.retain(index));
}

ScriptObjectDispatch::ScriptObjectDispatch(ScriptEngine& engine, int reference)
    : m_engine(engine), m_alive(engine.liveness()), m_thread(GetCurrentThreadId()),
      m_reference(reference) {}

ScriptObjectDispatch::~ScriptObjectDispatch() {
    // When the engine is gone or this is another thread, the stash entry is left untouched, since
    // the heap must not be used there.
    if (*m_alive && GetCurrentThreadId() == m_thread)
        m_engine.release(m_reference);
}

bool ScriptObjectDispatch::usable() const {
    return *m_alive && GetCurrentThreadId() == m_thread;
}

HRESULT ScriptObjectDispatch::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IDispatchEx ||
        riid == kIdentity) {
        *ppv = static_cast<IDispatchEx*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG ScriptObjectDispatch::AddRef() {
    return ++m_refs;
}

ULONG ScriptObjectDispatch::Release() {
    const ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

// No type information is offered, so callers have to resolve names through GetIDsOfNames or
// GetDispID.
HRESULT ScriptObjectDispatch::GetTypeInfoCount(UINT* pctinfo) {
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT ScriptObjectDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo)
        *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
}

// Only the first name, the member, is resolved, and case-sensitively; any further names, which
// IDispatch uses for named arguments, get DISPID_UNKNOWN and make the result DISP_E_UNKNOWNNAME.
HRESULT ScriptObjectDispatch::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                                            DISPID* rgDispId) {
    if (!rgszNames || !rgDispId || cNames == 0)
        return E_INVALIDARG;
    BSTR name = SysAllocString(rgszNames[0]);
    HRESULT hr = GetDispID(name, fdexNameCaseSensitive, &rgDispId[0]);
    SysFreeString(name);
    for (UINT i = 1; i < cNames; ++i) {
        rgDispId[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT ScriptObjectDispatch::Invoke(DISPID dispIdMember, REFIID, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT*) {
    // Invoke adds nothing of its own: the argument-error index is never written and no service
    // provider is passed.
    return InvokeEx(dispIdMember, lcid, wFlags, pDispParams, pVarResult, pExcepInfo, nullptr);
}

// IDs are positions in m_names counted from 1, so they never collide with DISPID_VALUE, which is
// 0; a name keeps its ID for the object's life, even after its property is deleted.
DISPID ScriptObjectDispatch::idOf(const std::string& name) {
    if (auto found = m_ids.find(name); found != m_ids.end())
        return found->second;
    m_names.push_back(name);
    const auto id = static_cast<DISPID>(m_names.size());
    m_ids[name] = id;
    return id;
}

const std::string* ScriptObjectDispatch::nameOf(DISPID id) const {
    // IDs below 1, including DISPID_VALUE and the negative special IDs, and IDs never handed out
    // give nullptr.
    if (id < 1 || static_cast<size_t>(id) > m_names.size())
        return nullptr;
    return &m_names[static_cast<size_t>(id - 1)];
}

std::vector<std::string> ScriptObjectDispatch::ownNames() {
    std::vector<std::string> names;
    duk_context* ctx = m_engine.context();
    m_engine.push(m_reference);
    if (duk_safe_call(ctx, listKeys, nullptr, 1, 1) == DUK_EXEC_SUCCESS) {
        const duk_size_t count = duk_get_length(ctx, -1);
        for (duk_size_t i = 0; i < count; ++i) {
            duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(i));
            names.emplace_back(duk_safe_to_string(ctx, -1));
            duk_pop(ctx);
        }
    }
    // One pop serves both paths: it removes the key array or the error left by a failed listing.
    duk_pop(ctx);
    return names;
}

HRESULT ScriptObjectDispatch::GetDispID(BSTR bstrName, DWORD grfdex, DISPID* pid) {
    if (!pid)
        return E_POINTER;
    *pid = DISPID_UNKNOWN;
    if (!usable())
        return E_UNEXPECTED;
    std::string name = narrow(bstrName);
    duk_context* ctx = m_engine.context();
    m_engine.push(m_reference);
    duk_push_lstring(ctx, name.data(), name.size());
    // A has-check that throws, for example from a proxy, counts as not found rather than as an
    // error.
    bool found = duk_safe_call(ctx, hasProperty, nullptr, 2, 1) == DUK_EXEC_SUCCESS &&
                 duk_get_boolean(ctx, -1);
    duk_pop(ctx);
    // The case-insensitive fallback sees only own enumerable keys and takes the first that
    // matches, so the DISPID is bound to the key's real spelling.
    if (!found && (grfdex & fdexNameCaseInsensitive)) {
        for (const std::string& own : ownNames()) {
            if (equalsIgnoringCase(own, name)) {
                name = own;
                found = true;
                break;
            }
        }
    }
    // With fdexNameEnsure, a missing name is created by storing an empty VARIANT under it; if that
    // store throws, the lookup fails with DISP_E_UNKNOWNNAME.
    if (!found && (grfdex & fdexNameEnsure)) {
        VARIANT empty;
        VariantInit(&empty);
        found = SUCCEEDED(put(name, empty, nullptr));
    }
    if (!found)
        return DISP_E_UNKNOWNNAME;
    *pid = idOf(name);
    return S_OK;
}

HRESULT ScriptObjectDispatch::get(const std::string& name, VARIANT* result, EXCEPINFO* info) {
    duk_context* ctx = m_engine.context();
    m_engine.push(m_reference);
    duk_push_lstring(ctx, name.data(), name.size());
    // On failure the error replaces the object and key and is consumed by scriptException.
    if (duk_safe_call(ctx, getProperty, nullptr, 2, 1) != DUK_EXEC_SUCCESS)
        return scriptException(m_engine, info);
    HRESULT hr = S_OK;
    // Without a result VARIANT the value is still read, so getters run, and then it is dropped.
    if (result)
        hr = ScriptValues::toVariant(ctx, -1, result);
    duk_pop(ctx);
    return hr;
}

HRESULT ScriptObjectDispatch::put(const std::string& name, const VARIANT& value, EXCEPINFO* info) {
    duk_context* ctx = m_engine.context();
    m_engine.push(m_reference);
    duk_push_lstring(ctx, name.data(), name.size());
    ScriptValues::push(ctx, value);
    if (duk_safe_call(ctx, putProperty, nullptr, 3, 0) != DUK_EXEC_SUCCESS)
        return scriptException(m_engine, info);
    return S_OK;
}

HRESULT ScriptObjectDispatch::call(const std::string* name, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* info) {
    duk_context* ctx = m_engine.context();
    // base is where the function will sit: the property value when a name is given, else the
    // object itself, called with this undefined.
    const duk_idx_t base = duk_get_top(ctx);
    if (name) {
        m_engine.push(m_reference);
        duk_push_lstring(ctx, name->data(), name->size());
        if (duk_safe_call(ctx, getProperty, nullptr, 2, 1) != DUK_EXEC_SUCCESS)
            return scriptException(m_engine, info);
        // The object is pushed again as this, so a method sees the object it was fetched from.
        m_engine.push(m_reference); // this
    } else {
        m_engine.push(m_reference);
        duk_push_undefined(ctx);
    }
    if (!duk_is_callable(ctx, base)) {
        // When the value is not callable, the stack goes back to base and the member is reported
        // missing rather than thrown.
        duk_set_top(ctx, base);
        return DISP_E_MEMBERNOTFOUND;
    }
    duk_idx_t count = params ? static_cast<duk_idx_t>(params->cArgs - params->cNamedArgs) : 0;
    // rgvarg holds arguments last first, after the named ones, so this loop pushes from the
    // highest index down. Example: cArgs 2 and cNamedArgs 0 push rgvarg[1], the first argument,
    // then rgvarg[0].
    for (duk_idx_t i = count; i > 0; --i)
        ScriptValues::push(ctx, params->rgvarg[params->cNamedArgs + i - 1]);
    if (duk_safe_call(ctx, callMethod, &count, count + 2, 1) != DUK_EXEC_SUCCESS)
        return scriptException(m_engine, info);
    HRESULT hr = S_OK;
    if (result)
        hr = ScriptValues::toVariant(ctx, -1, result);
    duk_pop(ctx);
    return hr;
}

HRESULT ScriptObjectDispatch::InvokeEx(DISPID id, LCID, WORD wFlags, DISPPARAMS* pdp,
                                       VARIANT* pvarRes, EXCEPINFO* pei, IServiceProvider*) {
    if (!usable())
        return E_UNEXPECTED;
    if (pvarRes)
        VariantInit(pvarRes);
    if (id == DISPID_VALUE) {
        // DISPID_VALUE called as a method calls the object itself; read as a property it gives the
        // object's text.
        if (wFlags & DISPATCH_METHOD)
            return call(nullptr, pdp, pvarRes, pei);
        if (wFlags & DISPATCH_PROPERTYGET) {
            if (!pvarRes)
                return S_OK;
            m_engine.push(m_reference);
            const std::u16string text = ScriptValues::toText(m_engine.context(), -1);
            duk_pop(m_engine.context());
            pvarRes->vt = VT_BSTR;
            pvarRes->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
    const std::string* name = nameOf(id);
    if (!name)
        return DISP_E_MEMBERNOTFOUND;
    // A put takes rgvarg[0], where IDispatch places the value being assigned.
    if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (!pdp || pdp->cArgs < 1)
            return DISP_E_BADPARAMCOUNT;
        return put(*name, pdp->rgvarg[0], pei);
    }
    // When method and get flags come together, the arguments decide: with arguments it is a call,
    // without them a property read.
    if ((wFlags & DISPATCH_METHOD) && pdp && pdp->cArgs > 0)
        return call(name, pdp, pvarRes, pei);
    if (wFlags & DISPATCH_PROPERTYGET)
        return get(*name, pvarRes, pei);
    if (wFlags & DISPATCH_METHOD)
        return call(name, pdp, pvarRes, pei);
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT ScriptObjectDispatch::DeleteMemberByName(BSTR bstrName, DWORD) {
    if (!usable())
        return E_UNEXPECTED;
    const std::string name = narrow(bstrName);
    duk_context* ctx = m_engine.context();
    m_engine.push(m_reference);
    duk_push_lstring(ctx, name.data(), name.size());
    const bool ok = duk_safe_call(ctx, deleteProperty, nullptr, 2, 0) == DUK_EXEC_SUCCESS;
    if (!ok)
        duk_pop(ctx);
    // A delete that throws gives S_FALSE, not DISP_E_EXCEPTION.
    return ok ? S_OK : S_FALSE;
}

HRESULT ScriptObjectDispatch::DeleteMemberByDispID(DISPID id) {
    const std::string* name = nameOf(id);
    if (!name)
        return DISP_E_MEMBERNOTFOUND;
    // Goes through the name so the same usability check and deletion apply; the DISPID itself
    // stays assigned.
    BSTR text = SysAllocString(Ansi::utf8ToUtf16(*name).c_str());
    const HRESULT hr = DeleteMemberByName(text, fdexNameCaseSensitive);
    SysFreeString(text);
    return hr;
}

HRESULT ScriptObjectDispatch::GetMemberProperties(DISPID, DWORD, DWORD* pgrfdex) {
    if (pgrfdex)
        *pgrfdex = 0;
    return E_NOTIMPL;
}

HRESULT ScriptObjectDispatch::GetMemberName(DISPID id, BSTR* pbstrName) {
    if (!pbstrName)
        return E_POINTER;
    *pbstrName = nullptr;
    const std::string* name = nameOf(id);
    if (!name)
        return DISP_E_MEMBERNOTFOUND;
    *pbstrName = SysAllocString(Ansi::utf8ToUtf16(*name).c_str());
    return *pbstrName ? S_OK : E_OUTOFMEMORY;
}

HRESULT ScriptObjectDispatch::GetNextDispID(DWORD, DISPID id, DISPID* pid) {
    if (!pid)
        return E_POINTER;
    *pid = DISPID_UNKNOWN;
    if (!usable())
        return E_UNEXPECTED;
    const std::vector<std::string> names = ownNames();
    auto next = names.begin();
    if (id != DISPID_STARTENUM) {
        const std::string* current = nameOf(id);
        if (!current)
            return DISP_E_MEMBERNOTFOUND;
        // The next key is the one after the current key in a fresh listing; a current name that is
        // no longer an own key ends the enumeration with S_FALSE.
        next = std::find(names.begin(), names.end(), *current);
        if (next != names.end())
            ++next;
    }
    if (next == names.end())
        return S_FALSE;
    *pid = idOf(*next);
    return S_OK;
}

HRESULT ScriptObjectDispatch::GetNameSpaceParent(IUnknown** ppunk) {
    if (ppunk)
        *ppunk = nullptr;
    return E_NOTIMPL;
}

} // namespace sarnet::host
