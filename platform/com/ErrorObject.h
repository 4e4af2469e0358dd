// The error object of CreateErrorInfo: filled through ICreateErrorInfo, read through
// IErrorInfo.
#pragma once

#include "platform/com/ErrorInfo.h"

#include <atomic>
#include <mutex>
#include <string>

namespace sarnet::com {

// Both interfaces live on one object, so the ICreateErrorInfo pointer from CreateErrorInfo can be
// queried for IErrorInfo and handed to SetErrorInfo.
class ErrorObject final : public IErrorInfo, public ICreateErrorInfo {
public:
    ErrorObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetGUID(GUID* pGUID) override;
    HRESULT STDMETHODCALLTYPE GetSource(BSTR* pBstrSource) override;
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR* pBstrDescription) override;
    HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* pBstrHelpFile) override;
    HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* pdwHelpContext) override;

    HRESULT STDMETHODCALLTYPE SetGUID(REFGUID rguid) override;
    HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR szSource) override;
    HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR szDescription) override;
    HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR szHelpFile) override;
    HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD dwHelpContext) override;

private:
    // Private: the object can only be created with new and destroyed through Release.
    ~ErrorObject() = default;
    HRESULT copyOut(const std::u16string& text, BSTR* out);
    HRESULT copyIn(LPOLESTR text, std::u16string& field);

    // The count starts at 1, so the creator already owns the first reference and must not call
    // AddRef.
    std::atomic<ULONG> m_refs{1};
    // Guards every field below, including the GUID and the help context.
    std::mutex m_mutex;
    GUID m_guid{};
    // The text fields are owned copies. Readers never see these buffers, only BSTR copies of them.
    std::u16string m_source;
    std::u16string m_description;
    std::u16string m_helpFile;
    DWORD m_helpContext = 0;
};

} // namespace sarnet::com
