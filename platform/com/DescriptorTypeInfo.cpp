/*
 * Presents a generated TypeDescriptor as ITypeInfo and computes each answer from the descriptor
 * when it is asked for. The constructor flattens the member list once into m_functions, which
 * GetFuncDesc indexes and memberById searches. Whether that list includes base members, how
 * results and parameters are shaped, and which references GetRefTypeOfImplType returns all depend
 * on kind(), that is, on whether this object is the dispatch view or the vtable view. Type
 * references are encoded with the type's library index and a view bit, and GetRefTypeInfo decodes
 * them through the owning DescriptorTypeLib. FUNCDESC blocks live in m_funcDescs under a mutex
 * until ReleaseFuncDesc frees them.
 */
#include "platform/com/DescriptorTypeInfo.h"

#include "platform/com/Bstr.h"
#include "platform/com/DescriptorTypeLib.h"
#include "platform/com/Dispatcher.h"
#include "platform/com/Guid.h"

#include <cstring>
#include <new>

namespace sarnet::com {

namespace {

// References to IUnknown and IDispatch; types of the library are (index << 1) | vtable view.
constexpr HREFTYPE kRefUnknown = 0xFFFF0000u;
// For example, type 3 is 7 in its vtable view and 6 in its dispatch view. Both reserved values lie
// far above anything a 16-bit type index can encode.
constexpr HREFTYPE kRefDispatch = 0xFFFF0001u;

bool isDual(const TypeDescriptor& type) {
    return (type.flags & TYPEFLAG_FDUAL) != 0;
}

} // namespace

// Keeps a FUNCDESC together with the parameter array and the TYPEDESC chains it points into, so
// all those pointers stay valid while the storage is held in m_funcDescs.
struct DescriptorTypeInfo::FuncDescStorage {
    FUNCDESC desc{};
    std::vector<ELEMDESC> params;
    std::vector<std::unique_ptr<TYPEDESC>> pointees;

    // Wraps vt in byRef levels of VT_PTR. For example, VT_BSTR with byRef 2 gives PTR to PTR to
    // BSTR, using two new TYPEDESCs. Each TYPEDESC is a separate heap object, so its address does
    // not move when the pointees vector grows. When byRef is zero or less, vt is written straight
    // into out.
    void describe(TYPEDESC& out, VARTYPE vt, int byRef) {
        TYPEDESC* current = &out;
        for (int level = 0; level < byRef; ++level) {
            current->vt = VT_PTR;
            pointees.push_back(std::make_unique<TYPEDESC>());
            current->lptdesc = pointees.back().get();
            current = current->lptdesc;
        }
        current->vt = vt;
    }
};

// Pins the descriptor's module through a new DescriptorTypeLib. The new info takes its own
// reference on that library, so the creation reference is dropped right after. A descriptor with
// no library gives an info that has no containing library.
HRESULT DescriptorTypeInfo::create(const TypeDescriptor& type, ITypeInfo** ppTInfo) {
    if (!ppTInfo) {
        return E_POINTER;
    }
    *ppTInfo = nullptr;
    DescriptorTypeLib* library = nullptr;
    if (type.library) {
        library = DescriptorTypeLib::createPinned(*type.library);
        if (!library) {
            return E_OUTOFMEMORY;
        }
    }
    DescriptorTypeInfo* info = create(library, type, false);
    if (library) {
        library->Release();
    }
    if (!info) {
        return E_OUTOFMEMORY;
    }
    *ppTInfo = info;
    return S_OK;
}

DescriptorTypeInfo* DescriptorTypeInfo::create(DescriptorTypeLib* library,
                                               const TypeDescriptor& type, bool interfaceView) {
    return new (std::nothrow) DescriptorTypeInfo(library, type, interfaceView);
}

DescriptorTypeInfo::DescriptorTypeInfo(DescriptorTypeLib* library, const TypeDescriptor& type,
                                       bool interfaceView)
    : m_library(library), m_type(type), m_interfaceView(interfaceView && isDual(type)) {
    if (m_library) {
        m_library->AddRef();
    }
    // The dispatch view lists the inherited members too, the vtable view only its own.
    std::vector<const TypeDescriptor*> chain;
    // Builds the chain base-first. The dispatch view follows base pointers up to the root and
    // inserts each one at the front, so inherited members get the lowest GetFuncDesc indexes. The
    // vtable view stops after the type itself.
    for (const TypeDescriptor* t = &m_type; t; t = dispatchView() ? t->base : nullptr) {
        chain.insert(chain.begin(), t);
    }
    for (const TypeDescriptor* t : chain) {
        for (std::uint16_t i = 0; i < t->memberCount; ++i) {
            m_functions.push_back(&t->members[i]);
        }
    }
}

DescriptorTypeInfo::~DescriptorTypeInfo() {
    if (m_library) {
        m_library->Release();
    }
}

// Only the vtable view of a dual interface reports TKIND_INTERFACE. So dispatchView() is true for
// a dispinterface and for the default view of a dual interface.
TYPEKIND DescriptorTypeInfo::kind() const {
    return m_interfaceView ? TKIND_INTERFACE : static_cast<TYPEKIND>(m_type.kind);
}

// In the dispatch view, a method that returns HRESULT and whose last parameter is marked retval is
// shown with that parameter as its result. For example, HRESULT Get(long i, BSTR* out) is
// presented as BSTR Get(long i).
bool DescriptorTypeInfo::dropsRetval(const MemberDescriptor& member) const {
    return dispatchView() && member.returnVt == VT_HRESULT && member.paramCount > 0 &&
           (member.params[member.paramCount - 1].flags & PARAMFLAG_FRETVAL);
}

// A linear search in chain order, where the first match wins. A getter and setter that share a
// dispid therefore resolve to whichever of them comes first.
const MemberDescriptor* DescriptorTypeInfo::memberById(MEMBERID memid) const {
    for (const MemberDescriptor* member : m_functions) {
        if (member->dispid == memid) {
            return member;
        }
    }
    return nullptr;
}

const VariableDescriptor* DescriptorTypeInfo::variableById(MEMBERID memid) const {
    for (std::uint16_t i = 0; i < m_type.variableCount; ++i) {
        if (m_type.variables[i].dispid == memid) {
            return &m_type.variables[i];
        }
    }
    return nullptr;
}

// The caller frees the result with ReleaseTypeAttr. Version numbers stay zero when the type has no
// library.
HRESULT DescriptorTypeInfo::GetTypeAttr(TYPEATTR** ppTypeAttr) {
    if (!ppTypeAttr) {
        return E_INVALIDARG;
    }
    auto* attr = new (std::nothrow) TYPEATTR{};
    if (!attr) {
        return E_OUTOFMEMORY;
    }
    attr->guid = *m_type.guid;
    attr->memidConstructor = MEMBERID_NIL;
    attr->memidDestructor = MEMBERID_NIL;
    attr->cbSizeInstance = sizeof(void*);
    attr->typekind = kind();
    attr->cFuncs = static_cast<WORD>(m_functions.size());
    attr->cVars = m_type.variableCount;
    // A coclass counts its implemented interfaces. An interface reports one implemented type when
    // it has a base.
    attr->cImplTypes = m_type.kind == TKIND_COCLASS ? m_type.implTypeCount : (m_type.base ? 1 : 0);
    // The dispatch view exposes only IDispatch's 7 slots, so on a 64-bit build this is 56 bytes.
    // The vtable view uses the descriptor's own slot count.
    attr->cbSizeVft = static_cast<WORD>((dispatchView() ? 7 : m_type.vtableSlots) * sizeof(void*));
    attr->cbAlignment = alignof(void*);
    attr->wTypeFlags = m_type.flags;
    if (m_type.library) {
        attr->wMajorVerNum = m_type.library->majorVersion;
        attr->wMinorVerNum = m_type.library->minorVersion;
    }
    attr->tdescAlias.vt = VT_EMPTY;
    *ppTypeAttr = attr;
    return S_OK;
}

HRESULT DescriptorTypeInfo::GetTypeComp(ITypeComp** ppTComp) {
    if (ppTComp) {
        *ppTComp = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT DescriptorTypeInfo::GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) {
    if (!ppFuncDesc) {
        return E_INVALIDARG;
    }
    *ppFuncDesc = nullptr;
    if (index >= m_functions.size()) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    const MemberDescriptor& member = *m_functions[index];
    auto storage = std::make_unique<FuncDescStorage>();
    FUNCDESC& desc = storage->desc;
    bool dropRetval = dropsRetval(member);
    // For example, 2 declared parameters with the retval dropped leave 1 visible parameter.
    UINT count = member.paramCount - (dropRetval ? 1 : 0);
    storage->params.resize(count);
    for (UINT p = 0; p < count; ++p) {
        const ParamDescriptor& param = member.params[p];
        ELEMDESC& elem = storage->params[p];
        // Zeroing the element also clears its parameter default data, because only tdesc and the
        // flags are filled in afterwards.
        std::memset(&elem, 0, sizeof elem);
        storage->describe(elem.tdesc, param.vt, param.byRef);
        elem.paramdesc.wParamFlags = param.flags;
    }
    desc.memid = member.dispid;
    desc.lprgelemdescParam = count ? storage->params.data() : nullptr;
    desc.funckind = dispatchView() ? FUNC_DISPATCH : FUNC_PUREVIRTUAL;
    desc.invkind = static_cast<INVOKEKIND>(member.invokeKind);
    desc.callconv = CC_STDCALL;
    desc.cParams = static_cast<SHORT>(count);
    // oVft is a byte offset, so slot 7 on a 64-bit build gives 56. Dispatch members have no vtable
    // slot.
    desc.oVft = dispatchView() ? 0 : static_cast<SHORT>(member.vtableSlot * sizeof(void*));
    if (dropRetval) {
        const ParamDescriptor& retval = member.params[member.paramCount - 1];
        // The retval parameter points at the result, so one level of indirection is removed; for
        // example, BSTR* with byRef 1 becomes BSTR.
        storage->describe(desc.elemdescFunc.tdesc, retval.vt, retval.byRef - 1);
    } else {
        // Without a retval, the dispatch view hides an HRESULT result as VT_VOID. The vtable view
        // keeps the declared return type.
        storage->describe(desc.elemdescFunc.tdesc,
                          dispatchView() && member.returnVt == VT_HRESULT
                              ? static_cast<VARTYPE>(VT_VOID)
                              : member.returnVt,
                          0);
    }
    desc.wFuncFlags = member.flags;
    // The storage is private until this point, so only publishing it needs the lock. The map key
    // is the very pointer handed out, which is the one ReleaseFuncDesc later erases.
    std::lock_guard lock(m_mutex);
    *ppFuncDesc = &storage->desc;
    // Moving the unique_ptr moves ownership only, so the address already written to *ppFuncDesc
    // stays valid.
    m_funcDescs.emplace(&storage->desc, std::move(storage));
    return S_OK;
}

HRESULT DescriptorTypeInfo::GetVarDesc(UINT index, VARDESC** ppVarDesc) {
    if (!ppVarDesc) {
        return E_INVALIDARG;
    }
    *ppVarDesc = nullptr;
    if (index >= m_type.variableCount) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    const VariableDescriptor& variable = m_type.variables[index];
    auto* desc = new (std::nothrow) VARDESC{};
    if (!desc) {
        return E_OUTOFMEMORY;
    }
    desc->memid = variable.dispid;
    // Only the base vt is recorded; variables carry no by-reference levels. The caller frees the
    // result with ReleaseVarDesc.
    desc->elemdescVar.tdesc.vt = variable.vt;
    desc->wVarFlags = variable.flags;
    desc->varkind = VAR_DISPATCH;
    *ppVarDesc = desc;
    return S_OK;
}

HRESULT DescriptorTypeInfo::GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames,
                                     UINT* pcNames) {
    if (!rgBstrNames || !pcNames) {
        return E_INVALIDARG;
    }
    *pcNames = 0;
    // Variables are checked before members, and a variable yields just its own name.
    if (const VariableDescriptor* variable = variableById(memid)) {
        if (cMaxNames > 0) {
            rgBstrNames[0] = SysAllocString(variable->name);
            *pcNames = 1;
        }
        return S_OK;
    }
    const MemberDescriptor* member = memberById(memid);
    if (!member) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    // Gives the member name followed by the visible parameter names. For example, 2 parameters
    // with the retval hidden give 2 names. Output stops at cMaxNames, and *pcNames reports how
    // many were written.
    UINT count = 1 + member->paramCount - (dropsRetval(*member) ? 1 : 0);
    for (UINT i = 0; i < count && i < cMaxNames; ++i) {
        rgBstrNames[i] = SysAllocString(i == 0 ? member->name : member->params[i - 1].name);
        *pcNames = i + 1;
    }
    return S_OK;
}

HRESULT DescriptorTypeInfo::refOf(const TypeDescriptor* type, bool interfaceView,
                                  HREFTYPE* ref) const {
    if (type == &IUnknownTypeDescriptor) {
        *ref = kRefUnknown;
        return S_OK;
    }
    if (type == &IDispatchTypeDescriptor) {
        *ref = kRefDispatch;
        return S_OK;
    }
    // A type outside this object's library, or any type when there is no library, cannot be
    // referenced.
    int index = m_library ? m_library->indexOf(type) : -1;
    if (index < 0) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    *ref = (static_cast<HREFTYPE>(index) << 1) | (interfaceView ? 1u : 0u);
    return S_OK;
}

HRESULT DescriptorTypeInfo::GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) {
    if (!pRefType) {
        return E_INVALIDARG;
    }
    // A coclass refers to the dispatch view of each interface it implements.
    if (m_type.kind == TKIND_COCLASS) {
        if (index >= m_type.implTypeCount) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        return refOf(m_type.implTypes[index].type, false, pRefType);
    }
    // Index -1 is the only way from the dispatch view of a dual interface to its vtable view.
    // Every other type, and the vtable view itself, answers not found.
    if (index == static_cast<UINT>(-1)) {
        // From the dispatch view of a dual interface to its vtable view.
        if (!isDual(m_type) || m_interfaceView) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        return refOf(&m_type, true, pRefType);
    }
    if (index != 0 || !m_type.base) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    // The dispatch view always names IDispatch as its implemented type, whatever base the
    // descriptor declares. The vtable view refers to the base's interface view, and a non-dual
    // base shows its own kind because the constructor ignores the flag.
    if (dispatchView()) {
        return refOf(&IDispatchTypeDescriptor, false, pRefType);
    }
    return refOf(m_type.base, true, pRefType);
}

HRESULT DescriptorTypeInfo::GetImplTypeFlags(UINT index, INT* pImplTypeFlags) {
    if (!pImplTypeFlags) {
        return E_INVALIDARG;
    }
    if (m_type.kind == TKIND_COCLASS) {
        if (index >= m_type.implTypeCount) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        *pImplTypeFlags = m_type.implTypes[index].flags;
        return S_OK;
    }
    // An interface has only one implemented type, index 0, and only when it has a base; it carries
    // no flags.
    if (index != 0 || !m_type.base) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    *pImplTypeFlags = 0;
    return S_OK;
}

// Variables are matched first, on the first name only. Since variables have no parameters, every
// extra name gets DISPID_UNKNOWN and the call reports DISP_E_UNKNOWNNAME. Any other name goes to
// Dispatcher::getIDsOfNames over m_type.
HRESULT DescriptorTypeInfo::GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) {
    if (cNames > 0 && rgszNames && pMemId) {
        for (std::uint16_t i = 0; i < m_type.variableCount; ++i) {
            if (Dispatcher::namesEqual(m_type.variables[i].name, rgszNames[0])) {
                pMemId[0] = m_type.variables[i].dispid;
                for (UINT n = 1; n < cNames; ++n) {
                    pMemId[n] = DISPID_UNKNOWN;
                }
                return cNames == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        }
    }
    return Dispatcher::getIDsOfNames(m_type, rgszNames, cNames, pMemId);
}

HRESULT DescriptorTypeInfo::Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags,
                                   DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                   EXCEPINFO* pExcepInfo, UINT* puArgErr) {
    if (!pvInstance) {
        return E_INVALIDARG;
    }
    // A coclass has no members that can be invoked.
    if (m_type.kind == TKIND_COCLASS) {
        return TYPE_E_WRONGTYPEKIND;
    }
    const MemberDescriptor* member = Dispatcher::findMember(m_type, memid, wFlags);
    if (member && !member->thunk && (m_type.flags & TYPEFLAG_FDISPATCHABLE)) {
        // A pure dispinterface has no vtable members: the instance's IDispatch serves them.
        return static_cast<IDispatch*>(pvInstance)
            ->Invoke(memid, IID_NULL, 0, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
    }
    // Members that have a thunk, and all types that are not dispatchable, are invoked by
    // Dispatcher::invoke directly on pvInstance.
    return Dispatcher::invoke(m_type, pvInstance, memid, wFlags, pDispParams, pVarResult,
                              pExcepInfo, puArgErr);
}

// MEMBERID_NIL describes the type itself. Otherwise members are searched before variables. An
// empty help string gives a null BSTR, and the help context and help file are always empty.
HRESULT DescriptorTypeInfo::GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString,
                                             DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
    const OLECHAR* name = m_type.name;
    const OLECHAR* help = m_type.helpString;
    if (memid != MEMBERID_NIL) {
        if (const MemberDescriptor* member = memberById(memid)) {
            name = member->name;
            help = member->helpString;
        } else if (const VariableDescriptor* variable = variableById(memid)) {
            name = variable->name;
            help = variable->helpString;
        } else {
            return TYPE_E_ELEMENTNOTFOUND;
        }
    }
    if (pBstrName) {
        *pBstrName = SysAllocString(name);
    }
    if (pBstrDocString) {
        *pBstrDocString = help && *help ? SysAllocString(help) : nullptr;
    }
    if (pdwHelpContext) {
        *pdwHelpContext = 0;
    }
    if (pBstrHelpFile) {
        *pBstrHelpFile = nullptr;
    }
    return S_OK;
}

// Descriptor types have no module entry points.
HRESULT DescriptorTypeInfo::GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) {
    return TYPE_E_BADMODULEKIND;
}

// The two reserved references give library-less infos for IUnknown and IDispatch. Any other
// reference is decoded as index and view bit; for example, 7 means type 3 in its vtable view. The
// index is bounds-checked in typeInfo.
HRESULT DescriptorTypeInfo::GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) {
    if (!ppTInfo) {
        return E_INVALIDARG;
    }
    *ppTInfo = nullptr;
    if (hRefType == kRefUnknown || hRefType == kRefDispatch) {
        const TypeDescriptor& root =
            hRefType == kRefUnknown ? IUnknownTypeDescriptor : IDispatchTypeDescriptor;
        DescriptorTypeInfo* info = create(nullptr, root, false);
        if (!info) {
            return E_OUTOFMEMORY;
        }
        *ppTInfo = info;
        return S_OK;
    }
    if (!m_library) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    return m_library->typeInfo(hRefType >> 1, (hRefType & 1) != 0, ppTInfo);
}

HRESULT DescriptorTypeInfo::AddressOfMember(MEMBERID, INVOKEKIND, PVOID* ppv) {
    if (ppv) {
        *ppv = nullptr;
    }
    return TYPE_E_BADMODULEKIND;
}

HRESULT DescriptorTypeInfo::CreateInstance(IUnknown*, REFIID, PVOID* ppvObj) {
    if (ppvObj) {
        *ppvObj = nullptr;
    }
    return E_NOTIMPL;
}

// Reports success with no marshalling string.
HRESULT DescriptorTypeInfo::GetMops(MEMBERID, BSTR* pBstrMops) {
    if (pBstrMops) {
        *pBstrMops = nullptr;
    }
    return S_OK;
}

// The caller gets its own reference on the library. The index is the type's position found by
// indexOf.
HRESULT DescriptorTypeInfo::GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) {
    if (!m_library) {
        if (ppTLib) {
            *ppTLib = nullptr;
        }
        return TYPE_E_ELEMENTNOTFOUND;
    }
    if (ppTLib) {
        m_library->AddRef();
        *ppTLib = m_library;
    }
    if (pIndex) {
        *pIndex = static_cast<UINT>(m_library->indexOf(&m_type));
    }
    return S_OK;
}

void DescriptorTypeInfo::ReleaseTypeAttr(TYPEATTR* pTypeAttr) {
    delete pTypeAttr;
}

// Erasing the entry destroys the FUNCDESC together with its parameter and TYPEDESC storage. A
// pointer that is not in the map leaves it unchanged.
void DescriptorTypeInfo::ReleaseFuncDesc(FUNCDESC* pFuncDesc) {
    std::lock_guard lock(m_mutex);
    m_funcDescs.erase(pFuncDesc);
}

void DescriptorTypeInfo::ReleaseVarDesc(VARDESC* pVarDesc) {
    delete pVarDesc;
}

} // namespace sarnet::com
