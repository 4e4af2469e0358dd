/*
 * Supplies the common COM plumbing for objects described by an ObjectClass. It covers reference
 * counting and QueryInterface on the inner unknown with optional aggregation, interface-safety
 * options, error-info support, class info from a type-library descriptor, and connection-point
 * events. attach records the outer unknown and locks the object's module once, and the destructor
 * drops the connection points before that lock is released. Interface lookups go through
 * findInterface, and events are raised through m_points while the object holds an extra reference
 * of its own. A freeze count suppresses property notifications and approves edit requests without
 * asking.
 */
#include "platform/com/ObjectBase.h"

#include "platform/com/DescriptorTypeLib.h"
#include "platform/com/Guid.h"

#include <algorithm>

namespace sarnet::com {

// The connection points get this object's IConnectionPointContainer pointer and the class's
// connection-point table.
ObjectBase::ObjectBase(const ObjectClass& objectClass)
    : m_class(objectClass),
      m_points(std::make_unique<ConnectionPoints>(static_cast<IConnectionPointContainer*>(this),
                                                  objectClass.connectionPoints)) {}

ObjectBase::~ObjectBase() {
    // The sinks go before the module may be unloaded.
    m_points.reset();
    if (m_module)
        m_module->unlock();
}

// The module lock is taken only for the first non-null module, so repeated attach calls do not
// count twice; the outer unknown is replaced on every call, including with null.
void ObjectBase::attach(ModuleLock* module, IUnknown* outer) {
    if (module && !m_module) {
        m_module = module;
        m_module->lock();
    }
    m_outer = outer;
}

HRESULT ObjectBase::internalQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // IUnknown is answered here rather than by findInterface, so an aggregated object hands out
    // its inner unknown and not the outer one.
    if (riid == IID_IUnknown) {
        IUnknown* identity = innerUnknown();
        identity->AddRef();
        *ppv = identity;
        return S_OK;
    }
    void* found = findInterface(riid);
    if (!found)
        return E_NOINTERFACE;
    // Every interface pointer counts through the controlling unknown.
    if (m_outer)
        m_outer->AddRef();
    else
        internalAddRef();
    *ppv = found;
    return S_OK;
}

ULONG ObjectBase::internalAddRef() {
    return ++m_refs;
}

ULONG ObjectBase::internalRelease() {
    const ULONG refs = --m_refs;
    if (refs != 0)
        return refs;
    // References taken and dropped while tearing down must not come back here.
    m_refs = 1;
    finalRelease();
    delete this;
    return 0;
}

IUnknown* ObjectBase::controllingUnknown() {
    // Calls that must be delegated go to the outer unknown when aggregated; innerUnknown instead
    // gives m_inner in that case, and both fall back to the object's own IUnknown.
    if (m_outer)
        return m_outer;
    return static_cast<IUnknown*>(findInterface(IID_IUnknown));
}

IUnknown* ObjectBase::innerUnknown() {
    if (m_outer)
        return &m_inner;
    return static_cast<IUnknown*>(findInterface(IID_IUnknown));
}

HRESULT ObjectBase::GetInterfaceSafetyOptions(REFIID riid, DWORD* pdwSupportedOptions,
                                              DWORD* pdwEnabledOptions) {
    // With a null out pointer the class decides the result through safetyNullResult.
    if (!pdwSupportedOptions || !pdwEnabledOptions)
        return m_class.safetyNullResult;
    // AlwaysSafe classes report every class option as enabled for any riid, and
    // SetInterfaceSafetyOptions accepts any request without recording it.
    if (m_class.safety == SafetyPolicy::AlwaysSafe) {
        *pdwSupportedOptions = m_class.safetyOptions;
        *pdwEnabledOptions = m_class.safetyOptions;
        return S_OK;
    }
    if (riid != IID_IUnknown && !findInterface(riid)) {
        *pdwSupportedOptions = 0;
        *pdwEnabledOptions = 0;
        return E_NOINTERFACE;
    }
    *pdwSupportedOptions = m_class.safetyOptions;
    *pdwEnabledOptions = m_enabledSafety;
    return S_OK;
}

HRESULT ObjectBase::SetInterfaceSafetyOptions(REFIID riid, DWORD dwOptionSetMask,
                                              DWORD dwEnabledOptions) {
    if (m_class.safety == SafetyPolicy::AlwaysSafe)
        return S_OK;
    if (riid != IID_IUnknown && !findInterface(riid))
        return E_NOINTERFACE;
    // Only options the class supports may be touched. Inside the mask the new bits replace the old
    // ones, and outside it they stay. With safetyOptions 3, enabled 1, mask 2 and value 2, the
    // enabled options become 3.
    if ((dwOptionSetMask & ~m_class.safetyOptions) != 0)
        return E_FAIL;
    m_enabledSafety = (m_enabledSafety & ~dwOptionSetMask) | (dwEnabledOptions & dwOptionSetMask);
    return S_OK;
}

HRESULT ObjectBase::InterfaceSupportsErrorInfo(REFIID riid) {
    const auto& names = m_class.errorInfoInterfaces;
    return std::find(names.begin(), names.end(), riid) != names.end() ? S_OK : S_FALSE;
}

HRESULT ObjectBase::GetClassInfo(ITypeInfo** ppTI) {
    if (!ppTI)
        return E_POINTER;
    *ppTI = nullptr;
    if (!m_class.typeLib)
        return E_NOTIMPL;
    // The library is built from the class descriptor on each call, and this method drops its own
    // reference once the lookup is done.
    DescriptorTypeLib* library = DescriptorTypeLib::createPinned(m_class.typeLib());
    if (!library)
        return E_OUTOFMEMORY;
    const HRESULT hr = library->GetTypeInfoOfGuid(m_class.clsid, ppTI);
    library->Release();
    return hr;
}

HRESULT ObjectBase::GetGUID(DWORD dwGuidKind, GUID* pGUID) {
    if (!pGUID)
        return E_POINTER;
    *pGUID = GUID_NULL;
    if (dwGuidKind != GUIDKIND_DEFAULT_SOURCE_DISP_IID)
        return E_INVALIDARG;
    if (!m_class.typeLib)
        return E_FAIL;
    const TypeLibDescriptor& library = m_class.typeLib();
    constexpr std::int32_t kDefaultSource = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
    // The first implemented type of this class's coclass that is marked both default and source
    // gives the event interface. A coclass without one, or a class missing from the library, gives
    // E_FAIL with *pGUID left as GUID_NULL.
    for (std::uint16_t t = 0; t < library.typeCount; ++t) {
        const TypeDescriptor& type = *library.types[t];
        if (type.kind != TKIND_COCLASS || !type.guid || *type.guid != m_class.clsid)
            continue;
        for (std::uint16_t i = 0; i < type.implTypeCount; ++i) {
            const ImplTypeDescriptor& impl = type.implTypes[i];
            if ((impl.flags & kDefaultSource) == kDefaultSource && impl.type && impl.type->guid) {
                *pGUID = *impl.type->guid;
                return S_OK;
            }
        }
    }
    return E_FAIL;
}

HRESULT ObjectBase::EnumConnectionPoints(IEnumConnectionPoints** ppEnum) {
    return m_points->enumConnectionPoints(ppEnum);
}

HRESULT ObjectBase::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    return m_points->findConnectionPoint(riid, ppCP);
}

size_t ObjectBase::fire(REFIID iid, const std::function<HRESULT(IDispatch*)>& raise) {
    // A sink may drop the last reference to the object from inside its handler.
    internalAddRef();
    const size_t taken = m_points->fire(iid, raise);
    internalRelease();
    return taken;
}

void ObjectBase::propertyChanged(DISPID dispid) {
    // While events are frozen nothing is sent, and requestEdit answers true, so edits go ahead
    // without asking the sinks.
    if (eventsFrozen())
        return;
    internalAddRef();
    m_points->propertyChanged(dispid);
    internalRelease();
}

bool ObjectBase::requestEdit(DISPID dispid) {
    if (eventsFrozen())
        return true;
    internalAddRef();
    const bool allowed = m_points->requestEdit(dispid);
    internalRelease();
    return allowed;
}

void ObjectBase::freezeEvents(bool freeze) {
    // Freezes nest. An unfreeze without a matching freeze is ignored, so the count never goes
    // below zero.
    if (freeze)
        ++m_freezeCount;
    else if (m_freezeCount > 0)
        --m_freezeCount;
}

// Always returns hr, so a caller can write return error(...). When no error object can be made,
// the thread's error info is left unset.
HRESULT ObjectBase::error(const OLECHAR* description, REFIID iid, HRESULT hr) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create)) || !create)
        return hr;
    create->SetGUID(iid);
    create->SetDescription(const_cast<LPOLESTR>(description));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        // SetErrorInfo keeps its own reference, so this method's reference is released next.
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
    return hr;
}

} // namespace sarnet::com
