/*
 * Serves the resource calls from the resource directory each LoadedModule carries. Types and names
 * become ResourceDirectory keys, and the module is looked up through ModuleList, with a null
 * handle meaning the program. A found entry's own address is handed out as the HRSRC. LoadResource
 * and SizeofResource check that the handle belongs to that module before reading the entry's begin
 * and end pointers. The HGLOBAL is therefore the data itself, and LockResource just returns it.
 */
#include "platform/kernel/Resource.h"

#include "platform/kernel/LastError.h"
#include "platform/kernel/ModuleList.h"

#include <optional>

using sarnet::ModuleList;
using sarnet::ResourceDirectory;

namespace {

std::shared_ptr<sarnet::LoadedModule> moduleOf(HMODULE handle) {
    return handle == nullptr ? ModuleList::program() : ModuleList::byHandle(handle);
}

ResourceDirectory::Key keyOf(LPCSTR value) {
    // An integer resource has all bits above the low 16 clear; the key then carries the number and
    // an empty name.
    if (IS_INTRESOURCE(value)) {
        return ResourceDirectory::keyOf(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(value)),
                                        {});
    }
    // A pointer to text becomes a key with the number 0 and that text.
    return ResourceDirectory::keyOf(0, value);
}

// Resource names are plain ASCII; a wide name with other characters matches nothing.
std::optional<ResourceDirectory::Key> keyOf(LPCWSTR value) {
    if (IS_INTRESOURCE(value)) {
        return ResourceDirectory::keyOf(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(value)),
                                        {});
    }
    std::string narrow;
    for (const WCHAR* p = value; *p != 0; ++p) {
        // A character above 0x7f gives no key, which callers report as not found.
        if (*p > 0x7f) {
            return std::nullopt;
        }
        narrow += static_cast<char>(*p);
    }
    return ResourceDirectory::keyOf(0, narrow);
}

HRSRC find(HMODULE handle, const ResourceDirectory::Key& type, const ResourceDirectory::Key& name) {
    auto module = moduleOf(handle);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ResourceDirectory::Miss miss = ResourceDirectory::Miss::None;
    const auto* entry = module->resources().find(type, name, miss);
    if (entry == nullptr) {
        // The miss tells whether the name or the type was absent, and the error code follows that.
        SetLastError(miss == ResourceDirectory::Miss::Name   ? ERROR_RESOURCE_NAME_NOT_FOUND
                     : miss == ResourceDirectory::Miss::Type ? ERROR_RESOURCE_TYPE_NOT_FOUND
                                                             : ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // The handle is the entry's address; it is only read through, never written.
    return reinterpret_cast<HRSRC>(const_cast<SarnetResourceEntry*>(entry));
}

// The entry behind a resource handle of `handle`'s module, or null.
const SarnetResourceEntry* entryOf(HMODULE handle, HRSRC resource) {
    auto module = moduleOf(handle);
    // `holds` confirms the handle is one of this module's entries before it is dereferenced, so a
    // handle from another module is refused.
    if (!module || resource == nullptr || !module->resources().holds(resource)) {
        SetLastError(module ? ERROR_RESOURCE_DATA_NOT_FOUND : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<const SarnetResourceEntry*>(resource);
}

} // namespace

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    if (name == nullptr || type == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // FindResourceA takes name then type, while `find` takes type then name.
    return find(module, keyOf(type), keyOf(name));
}

HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD) {
    // The language is ignored, and the type and name arguments are put back in FindResourceA's
    // order.
    return FindResourceA(module, name, type);
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (name == nullptr || type == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto typeKey = keyOf(type);
    const auto nameKey = keyOf(name);
    // The type is checked first, so when neither converts the type error is the one reported.
    if (!typeKey) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    if (!nameKey) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return find(module, *typeKey, *nameKey);
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    const auto* entry = entryOf(module, resource);
    return entry == nullptr ? nullptr : const_cast<unsigned char*>(entry->begin);
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    const auto* entry = entryOf(module, resource);
    // The size is the byte distance between the entry's end and begin.
    return entry == nullptr ? 0 : static_cast<DWORD>(entry->end - entry->begin);
}

LPVOID LockResource(HGLOBAL data) {
    // The data already sits in memory, so there is nothing to lock.
    return data;
}

BOOL FreeResource(HGLOBAL) {
    // Returns FALSE without setting a last error.
    return FALSE;
}
