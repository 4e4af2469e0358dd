// The moniker by which the page's container names the page: its display name is the page's
// URL. Controls read it to learn where they were loaded from; nothing binds through it.
#pragma once

#include "platform/com/Com.h"

#include <atomic>
#include <string>

namespace sarnet::host {

// Implements IMoniker directly, so every method of that interface, and of IPersistStream and
// IUnknown beneath it, is declared here; `final` allows no further derivation.
class PageMoniker final : public IMoniker {
public:
    // A new moniker with one reference.
    static PageMoniker* create(std::u16string url);

    // The IUnknown trio; the count they work on is m_refs, not state in any base class.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IPersistStream methods, required because IMoniker derives from that interface.
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override;
    HRESULT STDMETHODCALLTYPE Load(IStream* pStm) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* pStm, BOOL fClearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* pcbSize) override;

    HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult,
                                           void** ppvResult) override;
    HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid,
                                            void** ppvObj) override;
    HRESULT STDMETHODCALLTYPE Reduce(IBindCtx* pbc, DWORD dwReduceHowFar, IMoniker** ppmkToLeft,
                                     IMoniker** ppmkReduced) override;
    HRESULT STDMETHODCALLTYPE ComposeWith(IMoniker* pmkRight, BOOL fOnlyIfNotGeneric,
                                          IMoniker** ppmkComposite) override;
    HRESULT STDMETHODCALLTYPE Enum(BOOL fForward, IEnumMoniker** ppenumMoniker) override;
    HRESULT STDMETHODCALLTYPE IsEqual(IMoniker* pmkOtherMoniker) override;
    HRESULT STDMETHODCALLTYPE Hash(DWORD* pdwHash) override;
    HRESULT STDMETHODCALLTYPE IsRunning(IBindCtx* pbc, IMoniker* pmkToLeft,
                                        IMoniker* pmkNewlyRunning) override;
    HRESULT STDMETHODCALLTYPE GetTimeOfLastChange(IBindCtx* pbc, IMoniker* pmkToLeft,
                                                  FILETIME* pFileTime) override;
    HRESULT STDMETHODCALLTYPE Inverse(IMoniker** ppmk) override;
    HRESULT STDMETHODCALLTYPE CommonPrefixWith(IMoniker* pmkOther, IMoniker** ppmkPrefix) override;
    HRESULT STDMETHODCALLTYPE RelativePathTo(IMoniker* pmkOther, IMoniker** ppmkRelPath) override;
    // By the IMoniker contract the caller owns the returned string and frees it with
    // CoTaskMemFree.
    HRESULT STDMETHODCALLTYPE GetDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft,
                                             LPOLESTR* ppszDisplayName) override;
    HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft,
                                               LPOLESTR pszDisplayName, ULONG* pchEaten,
                                               IMoniker** ppmkOut) override;
    HRESULT STDMETHODCALLTYPE IsSystemMoniker(DWORD* pdwMksys) override;

private:
    // Construction and destruction are private: instances come only from create, and only the
    // class's own members, such as Release, can destroy one.
    explicit PageMoniker(std::u16string url) : m_url(std::move(url)) {}
    ~PageMoniker() = default;

    // The page's URL, moved in from create.
    std::u16string m_url;
    // Starts at 1 so the pointer create returns already holds the one reference it promises; being
    // atomic, AddRef and Release on different threads cannot lose a count.
    std::atomic<ULONG> m_refs{1};
};

} // namespace sarnet::host
