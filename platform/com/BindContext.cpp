/*
 * The bind context keeps an atomic reference count that starts at 1 for the creator, plus one
 * mutex guarding the options, bound objects and named parameters. CreateBindCtx hands out that
 * first reference. Bound objects keep a reference until they are revoked or until
 * ReleaseBoundObjects. Parameters are looked up by a copy of their key text.
 */
#include "platform/com/BindContext.h"

#include <algorithm>
#include <new>

namespace sarnet::com {

HRESULT BindContext::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IBindCtx) {
        *ppv = static_cast<IBindCtx*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG BindContext::AddRef() {
    return ++m_refs;
}

// The count is read from the decrement itself, so only the call that reaches zero deletes the
// object.
ULONG BindContext::Release() {
    ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT BindContext::RegisterObjectBound(IUnknown* punk) {
    if (!punk)
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    // Registering the same object twice stores it twice. RevokeObjectBound removes only the first
    // match each time.
    m_bound.emplace_back(punk);
    return S_OK;
}

HRESULT BindContext::RevokeObjectBound(IUnknown* punk) {
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_bound.begin(), m_bound.end(),
                           [punk](const ComPtr<IUnknown>& p) { return p.get() == punk; });
    if (it == m_bound.end())
        return MK_E_NOTBINDABLE;
    m_bound.erase(it);
    return S_OK;
}

HRESULT BindContext::ReleaseBoundObjects() {
    std::vector<ComPtr<IUnknown>> released;
    {
        std::lock_guard lock(m_mutex);
        // The references are swapped out under the lock but released after it is dropped. A
        // release that calls back into this context can then take the mutex again without
        // deadlocking.
        released.swap(m_bound);
    }
    return S_OK;
}

HRESULT BindContext::SetBindOptions(BIND_OPTS* pbindopts) {
    // A larger structure is accepted, but only its BIND_OPTS part is stored, and the stored size
    // is reset to sizeof(BIND_OPTS).
    if (!pbindopts || pbindopts->cbStruct < sizeof(BIND_OPTS))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    m_options = *pbindopts;
    m_options.cbStruct = sizeof(BIND_OPTS);
    return S_OK;
}

HRESULT BindContext::GetBindOptions(BIND_OPTS* pbindopts) {
    if (!pbindopts || pbindopts->cbStruct < sizeof(BIND_OPTS))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    *pbindopts = m_options;
    return S_OK;
}

HRESULT BindContext::GetRunningObjectTable(IRunningObjectTable** pprot) {
    if (!pprot)
        return E_INVALIDARG;
    *pprot = nullptr;
    return E_NOTIMPL;
}

HRESULT BindContext::RegisterObjectParam(LPOLESTR pszKey, IUnknown* punk) {
    if (!pszKey)
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    // Registering a key again replaces the earlier object. A null object is stored too, so
    // GetObjectParam reports E_FAIL for it while RevokeObjectParam still erases it.
    m_params[pszKey] = punk;
    return S_OK;
}

HRESULT BindContext::GetObjectParam(LPOLESTR pszKey, IUnknown** ppunk) {
    if (!ppunk)
        return E_INVALIDARG;
    *ppunk = nullptr;
    if (!pszKey)
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    auto it = m_params.find(pszKey);
    if (it == m_params.end() || !it->second)
        return E_FAIL;
    return it->second.copyTo(ppunk);
}

HRESULT BindContext::EnumObjectParam(IEnumString** ppenum) {
    if (!ppenum)
        return E_INVALIDARG;
    *ppenum = nullptr;
    return E_NOTIMPL;
}

HRESULT BindContext::RevokeObjectParam(LPOLESTR pszKey) {
    if (!pszKey)
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    return m_params.erase(pszKey) ? S_OK : E_FAIL;
}

} // namespace sarnet::com

HRESULT CreateBindCtx(DWORD reserved, LPBC* ppbc) {
    if (!ppbc)
        return E_INVALIDARG;
    *ppbc = nullptr;
    // The out pointer is already null when a nonzero reserved value is rejected.
    if (reserved != 0)
        return E_INVALIDARG;
    *ppbc = new (std::nothrow) sarnet::com::BindContext();
    return *ppbc ? S_OK : E_OUTOFMEMORY;
}
