/*
 * Presents a TypeLibDescriptor as ITypeLib and hands out DescriptorTypeInfo objects, each of which
 * holds a reference back to this library. Positions in the descriptor's types array serve as the
 * library's type indexes and also feed the type references those infos encode. The object may own
 * a decoded image that backs the descriptor, and a dlopen handle that keeps the descriptor's
 * module loaded. Both are released only when the last reference goes, so no type info outlives
 * them.
 */
#include "platform/com/DescriptorTypeLib.h"

#include "platform/com/Bstr.h"
#include "platform/com/DescriptorTypeInfo.h"
#include "platform/com/Dispatcher.h"
#include "platform/com/Guid.h"
#include "platform/com/TypeLibImage.h"

#include <dlfcn.h>
#include <new>

namespace sarnet::com {

DescriptorTypeLib* DescriptorTypeLib::create(const TypeLibDescriptor& library, void* module) {
    return new (std::nothrow) DescriptorTypeLib(library, module);
}

DescriptorTypeLib* DescriptorTypeLib::create(std::shared_ptr<const TypeLibImage> image,
                                             void* module) {
    if (!image) {
        return nullptr;
    }
    // The descriptor reference is taken before image is moved, since image is empty afterwards. It
    // stays valid because the object keeps the image alive.
    const TypeLibDescriptor& library = image->library();
    return new (std::nothrow) DescriptorTypeLib(library, module, std::move(image));
}

// dladdr finds the shared object that contains the descriptor's address. RTLD_NOLOAD only adds a
// reference to a module that is already loaded and never loads a new one. When no module is found,
// the handle stays null and nothing is pinned.
DescriptorTypeLib* DescriptorTypeLib::createPinned(const TypeLibDescriptor& library) {
    void* module = nullptr;
    Dl_info info{};
    if (dladdr(&library, &info) != 0 && info.dli_fname)
        module = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    DescriptorTypeLib* result = create(library, module);
    // If the object could not be allocated, the extra module reference is given back here, because
    // no object exists to close it.
    if (!result && module)
        dlclose(module);
    return result;
}

DescriptorTypeLib::~DescriptorTypeLib() {
    if (m_module) {
        dlclose(m_module);
    }
}

// Matches by descriptor address, not by GUID. The position found is what type references encode.
int DescriptorTypeLib::indexOf(const TypeDescriptor* type) const {
    for (std::uint16_t i = 0; i < m_library.typeCount; ++i) {
        if (m_library.types[i] == type) {
            return i;
        }
    }
    return -1;
}

// Each call builds a fresh DescriptorTypeInfo, and nothing is cached.
HRESULT DescriptorTypeLib::typeInfo(UINT index, bool interfaceView, ITypeInfo** ppTInfo) {
    if (!ppTInfo) {
        return E_INVALIDARG;
    }
    *ppTInfo = nullptr;
    if (index >= m_library.typeCount) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    DescriptorTypeInfo* info =
        DescriptorTypeInfo::create(this, *m_library.types[index], interfaceView);
    if (!info) {
        return E_OUTOFMEMORY;
    }
    *ppTInfo = info;
    return S_OK;
}

UINT DescriptorTypeLib::GetTypeInfoCount() {
    return m_library.typeCount;
}

// The public entry always gives the dispatch view of a dual interface.
HRESULT DescriptorTypeLib::GetTypeInfo(UINT index, ITypeInfo** ppTInfo) {
    return typeInfo(index, false, ppTInfo);
}

HRESULT DescriptorTypeLib::GetTypeInfoType(UINT index, TYPEKIND* pTKind) {
    if (!pTKind) {
        return E_INVALIDARG;
    }
    if (index >= m_library.typeCount) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    *pTKind = static_cast<TYPEKIND>(m_library.types[index]->kind);
    return S_OK;
}

HRESULT DescriptorTypeLib::GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) {
    if (!ppTinfo) {
        return E_INVALIDARG;
    }
    *ppTinfo = nullptr;
    for (std::uint16_t i = 0; i < m_library.typeCount; ++i) {
        // The first type whose GUID matches is returned, in its dispatch view.
        if (*m_library.types[i]->guid == guid) {
            return typeInfo(i, false, ppTinfo);
        }
    }
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT DescriptorTypeLib::GetLibAttr(TLIBATTR** ppTLibAttr) {
    if (!ppTLibAttr) {
        return E_INVALIDARG;
    }
    auto* attr = new (std::nothrow) TLIBATTR{};
    if (!attr) {
        return E_OUTOFMEMORY;
    }
    attr->guid = *m_library.libid;
    attr->lcid = 0;
    attr->syskind = SYS_WIN32;
    attr->wMajorVerNum = m_library.majorVersion;
    attr->wMinorVerNum = m_library.minorVersion;
    attr->wLibFlags = 0;
    *ppTLibAttr = attr;
    return S_OK;
}

HRESULT DescriptorTypeLib::GetTypeComp(ITypeComp** ppTComp) {
    if (ppTComp) {
        *ppTComp = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT DescriptorTypeLib::GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString,
                                            DWORD* pdwHelpContext, BSTR* pBstrHelpFile) {
    const OLECHAR* name = m_library.name;
    const OLECHAR* help = m_library.helpString;
    // Index -1 documents the library itself. Any other negative index, such as -2, is not found.
    if (index >= 0) {
        if (static_cast<UINT>(index) >= m_library.typeCount) {
            return TYPE_E_ELEMENTNOTFOUND;
        }
        name = m_library.types[index]->name;
        help = m_library.types[index]->helpString;
    } else if (index != -1) {
        return TYPE_E_ELEMENTNOTFOUND;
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

// Stops at the first match and ignores the hash. Coclasses match only by their own name, because
// their members are not searched.
HRESULT DescriptorTypeLib::IsName(LPOLESTR szNameBuf, ULONG, BOOL* pfName) {
    if (!szNameBuf || !pfName) {
        return E_INVALIDARG;
    }
    *pfName = FALSE;
    for (std::uint16_t i = 0; i < m_library.typeCount && !*pfName; ++i) {
        const TypeDescriptor& type = *m_library.types[i];
        if (Dispatcher::namesEqual(type.name, szNameBuf) ||
            (type.kind != TKIND_COCLASS && Dispatcher::findMember(type, szNameBuf))) {
            *pfName = TRUE;
        }
    }
    return S_OK;
}

HRESULT DescriptorTypeLib::FindName(LPOLESTR szNameBuf, ULONG, ITypeInfo** ppTInfo,
                                    MEMBERID* rgMemId, USHORT* pcFound) {
    if (!szNameBuf || !ppTInfo || !rgMemId || !pcFound) {
        return E_INVALIDARG;
    }
    USHORT found = 0;
    // On entry *pcFound is the capacity of ppTInfo and rgMemId; on exit it is the number filled.
    // Each type yields at most one entry: a match on the type's name gets MEMBERID_NIL, and a
    // member match gets that member's dispid.
    for (std::uint16_t i = 0; i < m_library.typeCount && found < *pcFound; ++i) {
        const TypeDescriptor& type = *m_library.types[i];
        MEMBERID id = MEMBERID_NIL;
        bool match = Dispatcher::namesEqual(type.name, szNameBuf);
        if (!match && type.kind != TKIND_COCLASS) {
            if (const MemberDescriptor* member = Dispatcher::findMember(type, szNameBuf)) {
                match = true;
                id = member->dispid;
            }
        }
        // If typeInfo fails, found does not advance, so the next match reuses the slot that
        // typeInfo set to null.
        if (match && SUCCEEDED(typeInfo(i, false, &ppTInfo[found]))) {
            rgMemId[found++] = id;
        }
    }
    *pcFound = found;
    return S_OK;
}

void DescriptorTypeLib::ReleaseTLibAttr(TLIBATTR* pTLibAttr) {
    delete pTLibAttr;
}

} // namespace sarnet::com
