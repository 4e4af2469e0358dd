// The bind context of CreateBindCtx: bind options, objects bound during the operation and
// named object parameters.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/com/Moniker.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sarnet::com {

// An IBindCtx with an atomic reference count that starts at one. Its destructor is private, so
// only the last Release can delete it, and it must be created with new, as CreateBindCtx does. A
// single mutex guards the options, bound objects and parameters.
class BindContext final : public IBindCtx {
public:
    BindContext() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE RegisterObjectBound(IUnknown* punk) override;
    HRESULT STDMETHODCALLTYPE RevokeObjectBound(IUnknown* punk) override;
    HRESULT STDMETHODCALLTYPE ReleaseBoundObjects() override;
    HRESULT STDMETHODCALLTYPE SetBindOptions(BIND_OPTS* pbindopts) override;
    HRESULT STDMETHODCALLTYPE GetBindOptions(BIND_OPTS* pbindopts) override;
    HRESULT STDMETHODCALLTYPE GetRunningObjectTable(IRunningObjectTable** pprot) override;
    HRESULT STDMETHODCALLTYPE RegisterObjectParam(LPOLESTR pszKey, IUnknown* punk) override;
    HRESULT STDMETHODCALLTYPE GetObjectParam(LPOLESTR pszKey, IUnknown** ppunk) override;
    HRESULT STDMETHODCALLTYPE EnumObjectParam(IEnumString** ppenum) override;
    HRESULT STDMETHODCALLTYPE RevokeObjectParam(LPOLESTR pszKey) override;

private:
    ~BindContext() = default;

    std::atomic<ULONG> m_refs{1};
    std::mutex m_mutex;
    // Default options: cbStruct filled in, no flags, STGM_READWRITE mode and no deadline, in
    // BIND_OPTS field order.
    BIND_OPTS m_options{sizeof(BIND_OPTS), 0, STGM_READWRITE, 0};
    // This is a vector, so duplicate registrations of one object are kept as separate entries,
    // each holding its own reference.
    std::vector<ComPtr<IUnknown>> m_bound;
    // An ordered map keyed by a copy of each key's text. Lookups compare the whole text exactly.
    std::map<std::u16string, ComPtr<IUnknown>> m_params;
};

} // namespace sarnet::com
