/*
 * Implements the error object. Setters copy text into owned UTF-16 strings, and getters hand out
 * newly allocated BSTRs. Every field access holds the one mutex, so one thread can fill the object
 * while another reads it. The reference count is atomic, and the object deletes itself when the
 * count reaches zero.
 */
#include "platform/com/ErrorObject.h"

#include "platform/com/Bstr.h"

#include <new>

namespace sarnet::com {

HRESULT ErrorObject::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // An IUnknown query always answers with the IErrorInfo base, so the object's identity pointer
    // does not depend on which interface was queried.
    if (riid == IID_IUnknown || riid == IID_IErrorInfo)
        *ppv = static_cast<IErrorInfo*>(this);
    else if (riid == IID_ICreateErrorInfo)
        *ppv = static_cast<ICreateErrorInfo*>(this);
    else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG ErrorObject::AddRef() {
    return ++m_refs;
}

ULONG ErrorObject::Release() {
    ULONG refs = --m_refs;
    // The destructor is private, so this is the only place the object is destroyed.
    if (refs == 0)
        delete this;
    return refs;
}

// Each call allocates a new BSTR that the caller must free. Empty text yields a zero-length BSTR.
HRESULT ErrorObject::copyOut(const std::u16string& text, BSTR* out) {
    if (!out)
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ErrorObject::copyIn(LPOLESTR text, std::u16string& field) {
    std::lock_guard lock(m_mutex);
    try {
        // Null text clears the field. bad_alloc is turned into E_OUTOFMEMORY so that no exception
        // leaves a COM method.
        field = text ? std::u16string(text) : std::u16string();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT ErrorObject::GetGUID(GUID* pGUID) {
    if (!pGUID)
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    *pGUID = m_guid;
    return S_OK;
}

HRESULT ErrorObject::GetSource(BSTR* pBstrSource) {
    return copyOut(m_source, pBstrSource);
}

HRESULT ErrorObject::GetDescription(BSTR* pBstrDescription) {
    return copyOut(m_description, pBstrDescription);
}

HRESULT ErrorObject::GetHelpFile(BSTR* pBstrHelpFile) {
    return copyOut(m_helpFile, pBstrHelpFile);
}

HRESULT ErrorObject::GetHelpContext(DWORD* pdwHelpContext) {
    if (!pdwHelpContext)
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    *pdwHelpContext = m_helpContext;
    return S_OK;
}

HRESULT ErrorObject::SetGUID(REFGUID rguid) {
    std::lock_guard lock(m_mutex);
    // The GUID is copied by value under the lock, like the help context below.
    m_guid = rguid;
    return S_OK;
}

HRESULT ErrorObject::SetSource(LPOLESTR szSource) {
    return copyIn(szSource, m_source);
}

HRESULT ErrorObject::SetDescription(LPOLESTR szDescription) {
    return copyIn(szDescription, m_description);
}

HRESULT ErrorObject::SetHelpFile(LPOLESTR szHelpFile) {
    return copyIn(szHelpFile, m_helpFile);
}

HRESULT ErrorObject::SetHelpContext(DWORD dwHelpContext) {
    std::lock_guard lock(m_mutex);
    m_helpContext = dwHelpContext;
    return S_OK;
}

} // namespace sarnet::com
