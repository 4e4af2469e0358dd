/*
 * Implements the module calls on top of ModuleList. Loading and freeing change its reference
 * counts. Handle, export and file-name calls resolve an HMODULE to a LoadedModule, with null
 * meaning the program, and read from that module. Every failure sets the last error and returns
 * null, FALSE or 0.
 */
#include "platform/kernel/Module.h"

#include "platform/fs/PathMapper.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/ModuleList.h"

#include <cstring>

using sarnet::ModuleList;

HMODULE LoadLibraryA(LPCSTR fileName) {
    return LoadLibraryExA(fileName, nullptr, 0);
}

// The reserved handle and the flags are not used.
HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE, DWORD) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD error = ERROR_SUCCESS;
    auto module = ModuleList::load(fileName, error);
    if (!module) {
        SetLastError(error);
        return nullptr;
    }
    return module->handle();
}

BOOL FreeLibrary(HMODULE module) {
    // release() fails only when the handle names no loaded object.
    if (!ModuleList::release(module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR procName) {
    // A null handle looks up the program's own exports.
    auto module = handle == nullptr ? ModuleList::program() : ModuleList::byHandle(handle);
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Exports by ordinal do not exist here.
    if (procName == nullptr || reinterpret_cast<uintptr_t>(procName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* address = module->symbol(procName);
    if (address == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(address);
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    // No reference is added here.
    auto module = moduleName == nullptr ? ModuleList::program() : ModuleList::byName(moduleName);
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return module->handle();
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* result) {
    // PIN and UNCHANGED_REFCOUNT contradict each other, so asking for both fails.
    if (result == nullptr || ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0 &&
                              (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *result = nullptr;
    std::shared_ptr<sarnet::LoadedModule> module;
    if ((flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) != 0) {
        // With FROM_ADDRESS, moduleName is an address inside the module rather than a name.
        module = ModuleList::byAddress(moduleName);
    } else {
        module = moduleName == nullptr ? ModuleList::program() : ModuleList::byName(moduleName);
    }
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    if ((flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) == 0) {
        // A pinned module ignores every later release.
        ModuleList::addReference(module->handle(), (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) != 0);
    }
    *result = module->handle();
    return TRUE;
}

DWORD GetModuleFileNameA(HMODULE handle, LPSTR fileName, DWORD size) {
    auto module = handle == nullptr ? ModuleList::program() : ModuleList::byHandle(handle);
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (fileName == nullptr && size != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string path = sarnet::PathMapper::toWindows(module->path());
    // The terminator needs room too. For example, the 8-character C:\a.dll with size 8 yields 7
    // characters and a NUL, returns 8 and sets ERROR_INSUFFICIENT_BUFFER.
    if (path.size() >= size) {
        // Truncated to the buffer, terminator included.
        if (size > 0) {
            std::memcpy(fileName, path.data(), size - 1);
            fileName[size - 1] = '\0';
        }
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    // Returns the length without the terminator.
    return static_cast<DWORD>(path.size());
}

BOOL DisableThreadLibraryCalls(HMODULE module) {
    // Only checks that the handle names a module; nothing changes.
    return ModuleList::byHandle(module) ? TRUE : FALSE;
}
