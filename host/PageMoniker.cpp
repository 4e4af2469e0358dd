/*
 * A moniker that only carries the page's URL. Its display name is the URL, equality and hashing go
 * by that URL, and it reduces to itself. Binding, composing and persisting calls report E_NOTIMPL
 * with their out pointers set to null. Reference counting deletes the object when the count drops
 * to zero.
 */
#include "host/PageMoniker.h"

#include <cstring>

namespace sarnet::host {

namespace {

// Clears the out pointer, if given, so a caller never reads an unset value after E_NOTIMPL.
template <typename T>
HRESULT none(T** out) {
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

} // namespace

PageMoniker* PageMoniker::create(std::u16string url) {
    return new PageMoniker(std::move(url));
}

HRESULT PageMoniker::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // IMoniker derives from IPersistStream, which derives from IPersist, so one IMoniker pointer
    // answers all four interfaces.
    if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IPersistStream ||
        riid == IID_IMoniker) {
        *ppv = static_cast<IMoniker*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG PageMoniker::AddRef() {
    return ++m_refs;
}

ULONG PageMoniker::Release() {
    const ULONG refs = --m_refs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT PageMoniker::GetClassID(CLSID* pClassID) {
    if (pClassID)
        *pClassID = GUID_NULL;
    return E_NOTIMPL;
}

HRESULT PageMoniker::IsDirty() {
    // There is nothing to save, so it is never dirty.
    return S_FALSE;
}

HRESULT PageMoniker::Load(IStream*) {
    return E_NOTIMPL;
}

HRESULT PageMoniker::Save(IStream*, BOOL) {
    return E_NOTIMPL;
}

HRESULT PageMoniker::GetSizeMax(ULARGE_INTEGER*) {
    return E_NOTIMPL;
}

HRESULT PageMoniker::BindToObject(IBindCtx*, IMoniker*, REFIID, void** ppvResult) {
    return none(ppvResult);
}

HRESULT PageMoniker::BindToStorage(IBindCtx*, IMoniker*, REFIID, void** ppvObj) {
    return none(ppvObj);
}

HRESULT PageMoniker::Reduce(IBindCtx*, DWORD, IMoniker** ppmkToLeft, IMoniker** ppmkReduced) {
    if (ppmkToLeft)
        *ppmkToLeft = nullptr;
    if (!ppmkReduced)
        return E_POINTER;
    *ppmkReduced = this;
    // The returned pointer is a new reference that the caller releases.
    AddRef();
    return MK_S_REDUCED_TO_SELF;
}

HRESULT PageMoniker::ComposeWith(IMoniker*, BOOL, IMoniker** ppmkComposite) {
    return none(ppmkComposite);
}

HRESULT PageMoniker::Enum(BOOL, IEnumMoniker** ppenumMoniker) {
    if (ppenumMoniker)
        *ppenumMoniker = nullptr;
    return S_OK; // a simple moniker has no parts
}

HRESULT PageMoniker::IsEqual(IMoniker* other) {
    if (!other)
        return E_INVALIDARG;
    LPOLESTR name = nullptr;
    // A moniker without a display name counts as unequal.
    if (FAILED(other->GetDisplayName(nullptr, nullptr, &name)) || !name)
        return S_FALSE;
    const bool same = m_url == name;
    // The other moniker's name comes from the COM task allocator and is freed here.
    CoTaskMemFree(name);
    return same ? S_OK : S_FALSE;
}

HRESULT PageMoniker::Hash(DWORD* pdwHash) {
    if (!pdwHash)
        return E_POINTER;
    DWORD hash = 0;
    // The hash wraps around in 32 bits; for "ab" it is 97 * 31 + 98 = 3105.
    for (char16_t c : m_url)
        hash = hash * 31 + c;
    *pdwHash = hash;
    return S_OK;
}

HRESULT PageMoniker::IsRunning(IBindCtx*, IMoniker*, IMoniker*) {
    return S_FALSE;
}

HRESULT PageMoniker::GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) {
    return E_NOTIMPL;
}

HRESULT PageMoniker::Inverse(IMoniker** ppmk) {
    return none(ppmk);
}

HRESULT PageMoniker::CommonPrefixWith(IMoniker*, IMoniker** ppmkPrefix) {
    return none(ppmkPrefix);
}

HRESULT PageMoniker::RelativePathTo(IMoniker*, IMoniker** ppmkRelPath) {
    return none(ppmkRelPath);
}

HRESULT PageMoniker::GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* ppszDisplayName) {
    if (!ppszDisplayName)
        return E_POINTER;
    // The size counts the terminator, so a 10-character URL copies 11 OLECHARs including the final
    // null; the caller frees the block with CoTaskMemFree.
    const size_t bytes = (m_url.size() + 1) * sizeof(OLECHAR);
    auto* name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    *ppszDisplayName = name;
    // On allocation failure the out pointer has already been set to null.
    if (!name)
        return E_OUTOFMEMORY;
    std::memcpy(name, m_url.c_str(), bytes);
    return S_OK;
}

HRESULT PageMoniker::ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG* pchEaten,
                                      IMoniker** ppmkOut) {
    if (pchEaten)
        *pchEaten = 0;
    return none(ppmkOut);
}

HRESULT PageMoniker::IsSystemMoniker(DWORD* pdwMksys) {
    if (!pdwMksys)
        return E_POINTER;
    *pdwMksys = 0; // MKSYS_NONE
    // S_FALSE says it is not one of the system's monikers.
    return S_FALSE;
}

} // namespace sarnet::host
