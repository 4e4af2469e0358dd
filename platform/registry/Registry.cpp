/*
 * Implements the ANSI registry calls over a RegistryStore kept in the current prefix's
 * RegistryDatabase. Each call first turns its HKEY into an OpenKey: either a predefined root with
 * full access, or a RegistryKey handle from HandleTable that is bound to one database path. It
 * then checks the rights it needs and runs its body inside a RegistryScope read or write section.
 * Key ids and values are captured inside that section; new handles are made and caller buffers
 * filled only after it returns, with copyName and copyData applying the size rules shared by the
 * query and enumeration calls.
 */
#include "platform/registry/Registry.h"

#include "platform/kernel/HandleTable.h"
#include "platform/registry/RegistryKey.h"
#include "platform/registry/RegistryName.h"
#include "platform/registry/RegistryScope.h"
#include "platform/registry/RegistryStore.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

using sarnet::RegistryDatabase;
using sarnet::RegistryKey;
using sarnet::RegistryName;
using sarnet::RegistryScope;
using sarnet::RegistryStore;

namespace {

// A key as a call sees it: which key, and what the handle lets the caller do with it.
struct OpenKey {
    // Id of the key in RegistryStore; for a predefined root, one of the store's root ids.
    std::int64_t id = 0;
    REGSAM access = 0;
    // Every bit in rights must be granted, so rights of 0 always pass.
    bool allows(REGSAM rights) const { return (access & rights) == rights; }
};

// Only a value whose upper 32 bits are all zeros or all ones is considered, so a root constant
// matches whether or not it was sign-extended: 0xFFFFFFFF80000002 and 0x80000002 both give
// kLocalMachine. Anything else is treated as a handle.
bool predefinedKey(HKEY key, std::int64_t& id) {
    const auto value = reinterpret_cast<std::uintptr_t>(key);
    const auto high = static_cast<std::uint64_t>(value) >> 32;
    if (high != 0 && high != 0xffffffffu) {
        return false;
    }
    switch (static_cast<std::uint32_t>(value)) {
    case 0x80000000u:
        id = RegistryStore::kClassesRoot;
        return true;
    case 0x80000001u:
        id = RegistryStore::kCurrentUser;
        return true;
    case 0x80000002u:
        id = RegistryStore::kLocalMachine;
        return true;
    case 0x80000003u:
        id = RegistryStore::kUsers;
        return true;
    default:
        return false;
    }
}

// Predefined roots get full access and skip the existence check. A handle's key id and access are
// the ones it was opened with, and checkKey then confirms the key is still in the store.
LONG resolve(RegistryDatabase& database, HKEY key, OpenKey& open) {
    if (predefinedKey(key, open.id)) {
        open.access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    const auto handle = sarnet::HandleTable::get<RegistryKey>(reinterpret_cast<HANDLE>(key));
    // A handle from another prefix names nothing in this one.
    if (handle == nullptr || handle->database() != database.path()) {
        return ERROR_INVALID_HANDLE;
    }
    open.id = handle->id();
    open.access = handle->access();
    return RegistryStore(database).checkKey(open.id);
}

// Resolution errors take precedence, so an invalid or deleted key reports that, not
// ERROR_ACCESS_DENIED.
LONG resolve(RegistryDatabase& database, HKEY key, REGSAM needed, OpenKey& open) {
    if (LONG status = resolve(database, key, open); status != ERROR_SUCCESS) {
        return status;
    }
    return open.allows(needed) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Any std::exception while making or inserting the handle becomes ERROR_OUTOFMEMORY and leaves
// *result unwritten.
LONG newHandle(std::int64_t id, REGSAM access, const std::string& database, PHKEY result) {
    try {
        *result = reinterpret_cast<HKEY>(
            sarnet::HandleTable::insert(std::make_shared<RegistryKey>(id, access, database)));
    } catch (const std::exception&) {
        return ERROR_OUTOFMEMORY;
    }
    return ERROR_SUCCESS;
}

// Runs `body` (store, key) in a registry call on `key`, once the handle is known to be valid,
// its key to exist and its rights to include `needed`.
template <typename Body>
LONG onKey(bool write, HKEY key, REGSAM needed, Body&& body) {
    // The handle is resolved inside the scope, so the existence check and the body see the same
    // state of the database.
    const auto run = [&](RegistryDatabase& db) -> LONG {
        OpenKey open;
        if (LONG error = resolve(db, key, needed, open); error != ERROR_SUCCESS) {
            return error;
        }
        RegistryStore store(db);
        return body(store, open);
    };
    return write ? RegistryScope::write(run) : RegistryScope::read(run);
}

template <typename Body>
LONG readKey(HKEY key, REGSAM needed, Body&& body) {
    return onKey(false, key, needed, body);
}

template <typename Body>
LONG writeKey(HKEY key, REGSAM needed, Body&& body) {
    return onKey(true, key, needed, body);
}

// ERROR_SUCCESS when the handle is valid and its key exists.
LONG checkKey(HKEY key) {
    return readKey(key, 0, [](RegistryStore&, const OpenKey&) -> LONG { return ERROR_SUCCESS; });
}

std::string_view nameOf(LPCSTR name) {
    return name == nullptr ? std::string_view() : std::string_view(name);
}

// Copies a name with its terminator into a buffer of `*length` characters; on success
// `*length` is the name's length without the terminator.
LONG copyName(const std::string& name, LPSTR buffer, LPDWORD length) {
    // The terminator must fit too: a 3-character name needs *length of at least 4, and when it
    // does not fit, *length is left as it was given.
    if (name.size() + 1 > *length) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Copies value data the way the query calls do: size queries with no buffer, ERROR_MORE_DATA
// with the needed size when the buffer is short.
LONG copyData(const std::string& data, LPBYTE buffer, LPDWORD size) {
    const auto needed = static_cast<DWORD>(data.size());
    // With no buffer this is a size query; if the size pointer is null as well, nothing is
    // reported and the call still succeeds.
    if (buffer == nullptr) {
        if (size != nullptr) {
            *size = needed;
        }
        return ERROR_SUCCESS;
    }
    // The callers refuse a buffer without a size pointer, so *size is readable here. A short
    // buffer gets nothing copied, and *size becomes the needed count so the caller can retry.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, data.data(), data.size());
    *size = needed;
    return ERROR_SUCCESS;
}

void setFileTime(FILETIME* time, std::int64_t value) {
    if (time != nullptr) {
        // The store's 64-bit time is split into its low and high 32 bits.
        time->dwLowDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(value));
        time->dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(value) >> 32);
    }
}

} // namespace

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM desired, const SECURITY_ATTRIBUTES* security, PHKEY result,
                     LPDWORD disposition) {
    // Only REG_OPTION_VOLATILE may be set in options; any other bit fails before the key is
    // touched.
    if (subKey == nullptr || result == nullptr || (options & ~REG_OPTION_VOLATILE) != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    const REGSAM access = RegistryKey::normalizeAccess(desired);
    std::int64_t id = 0;
    bool created = false;
    std::string database;
    // No right is demanded up front; whether the base handle may add subkeys is passed to
    // createPath as a flag. The database path is captured so that the new handle is bound to this
    // prefix's database.
    const LONG status = writeKey(key, 0, [&](RegistryStore& store, const OpenKey& base) -> LONG {
        database = store.database().path();
        return store.createPath(base.id, subKey, base.allows(KEY_CREATE_SUB_KEY), id, created);
    });
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // disposition is written only on success.
    if (disposition != nullptr) {
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    }
    // The handle is made after the write scope has returned.
    return newHandle(id, access, database, result);
}

LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // No subkey means no new handle: on success the caller gets key itself, so for an opened key
    // both variables hold one handle.
    if (subKey == nullptr || *subKey == '\0') {
        // As on the platform: the same handle comes back.
        const LONG status = checkKey(key);
        if (status == ERROR_SUCCESS) {
            *result = key;
        }
        return status;
    }
    return RegCreateKeyExA(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, result, nullptr);
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    const REGSAM access = RegistryKey::normalizeAccess(desired);
    std::int64_t id = 0;
    std::string database;
    // Opening needs no rights on the base; a null subKey becomes an empty name for openPath.
    const LONG status = readKey(key, 0, [&](RegistryStore& store, const OpenKey& base) -> LONG {
        database = store.database().path();
        return store.openPath(base.id, nameOf(subKey), id);
    });
    if (status != ERROR_SUCCESS) {
        return status;
    }
    return newHandle(id, access, database, result);
}

LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // An empty or missing subKey goes through RegCreateKeyA, which hands back the same handle.
    if (subKey == nullptr || *subKey == '\0') {
        return RegCreateKeyA(key, subKey, result);
    }
    return RegOpenKeyExA(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LONG RegCloseKey(HKEY key) {
    std::int64_t id = 0;
    // Predefined roots are not in the handle table, so closing one succeeds without doing
    // anything.
    if (predefinedKey(key, id)) {
        return ERROR_SUCCESS;
    }
    const auto handle = reinterpret_cast<HANDLE>(key);
    // Checking the type first keeps this from closing a handle of another kind.
    if (sarnet::HandleTable::get<RegistryKey>(handle) == nullptr ||
        !sarnet::HandleTable::close(handle)) {
        return ERROR_INVALID_HANDLE;
    }
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
    const LONG status = checkKey(key);
    // Once the handle checks out, the whole database instance is flushed, not only this key.
    return status != ERROR_SUCCESS ? status : RegistryDatabase::instance().flush();
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    if (subKey == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // Deletion needs no right on the base handle; the status from openPath, such as a missing
    // subkey, is returned unchanged.
    return writeKey(key, 0, [&](RegistryStore& store, const OpenKey& base) -> LONG {
        std::int64_t id = 0;
        if (LONG error = store.openPath(base.id, subKey, id); error != ERROR_SUCCESS) {
            return error;
        }
        return store.deleteKey(id);
    });
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize) {
    // A null pointer with a nonzero size is refused; a null pointer with size 0 stores an empty
    // value.
    if (data == nullptr && dataSize != 0) {
        return ERROR_NOACCESS;
    }
    const std::string_view name = nameOf(valueName);
    // Names longer than RegistryName::kMaxValueName are refused before any scope is entered.
    if (name.size() > RegistryName::kMaxValueName) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data),
                                 data == nullptr ? 0 : dataSize);
    return writeKey(key, KEY_SET_VALUE, [&](RegistryStore& store, const OpenKey& open) -> LONG {
        return store.setValue(open.id, name, type, bytes);
    });
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize) {
    // reserved must be null, and a data buffer needs a size pointer, which copyData relies on.
    if (reserved != nullptr || (data != nullptr && dataSize == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    RegistryStore::Value value;
    const LONG status =
        readKey(key, KEY_QUERY_VALUE, [&](RegistryStore& store, const OpenKey& open) -> LONG {
            return store.getValue(open.id, nameOf(valueName), value);
        });
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // The type is written even when copyData then reports ERROR_MORE_DATA.
    if (type != nullptr) {
        *type = value.type;
    }
    return copyData(value.data, data, dataSize);
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
    // Needs KEY_SET_VALUE; a null name means the empty default value name.
    return writeKey(key, KEY_SET_VALUE, [&](RegistryStore& store, const OpenKey& open) -> LONG {
        return store.deleteValue(open.id, nameOf(valueName));
    });
}

LONG RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD dataSize) {
    // Only REG_SZ with non-null data is allowed, and it is written to the default value, the one
    // with an empty name.
    if (type != REG_SZ || data == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // The string with its terminator; the size given is not looked at, as on the platform.
    const std::string_view bytes(data, std::strlen(data) + 1);
    return writeKey(key, 0, [&](RegistryStore& store, const OpenKey& base) -> LONG {
        std::int64_t target = base.id;
        // With a subkey, the target is opened or created under base, and only the base's create
        // right is passed on; without one, the value goes on base itself and needs KEY_SET_VALUE.
        if (subKey != nullptr && *subKey != '\0') {
            bool created = false;
            if (LONG error = store.createPath(base.id, subKey, base.allows(KEY_CREATE_SUB_KEY),
                                              target, created);
                error != ERROR_SUCCESS) {
                return error;
            }
        } else if (!base.allows(KEY_SET_VALUE)) {
            return ERROR_ACCESS_DENIED;
        }
        return store.setValue(target, {}, REG_SZ, bytes);
    });
}

LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, PLONG dataSize) {
    if (data != nullptr && dataSize == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    RegistryStore::Value value;
    const LONG status = readKey(key, 0, [&](RegistryStore& store, const OpenKey& base) -> LONG {
        std::int64_t target = base.id;
        if (subKey != nullptr && *subKey != '\0') {
            if (LONG error = store.openPath(base.id, subKey, target); error != ERROR_SUCCESS) {
                return error;
            }
        } else if (!base.allows(KEY_QUERY_VALUE)) {
            return ERROR_ACCESS_DENIED;
        }
        const LONG error = store.getValue(target, {}, value);
        if (error == ERROR_FILE_NOT_FOUND) {
            // A key without a default value reads as the empty string.
            value.type = REG_SZ;
            // value.data is still empty, so the terminator step below makes the reported size 1.
            return ERROR_SUCCESS;
        }
        return error;
    });
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // Only the two string types can be returned; anything else, such as REG_DWORD, gives
    // ERROR_INVALID_DATA.
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) {
        return ERROR_INVALID_DATA;
    }
    // The reported size always includes a terminator: a stored "ab" of 2 bytes comes back as 3,
    // while an already terminated string is unchanged.
    if (value.data.empty() || value.data.back() != '\0') {
        value.data.push_back('\0');
    }
    // A negative size is refused only when there is a buffer to fill; for a size query it is
    // simply overwritten.
    if (dataSize != nullptr && *dataSize < 0 && data != nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    // The LONG size goes through a DWORD for copyData and back, so ERROR_MORE_DATA also reports
    // the needed size.
    DWORD size = dataSize == nullptr ? 0 : static_cast<DWORD>(*dataSize);
    const LONG result =
        copyData(value.data, reinterpret_cast<LPBYTE>(data), dataSize == nullptr ? nullptr : &size);
    if (dataSize != nullptr) {
        *dataSize = static_cast<LONG>(size);
    }
    return result;
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
                   LPSTR keyClass, LPDWORD classLength, FILETIME* lastWriteTime) {
    // name and nameLength are required here, unlike the data pointers of the value calls.
    if (name == nullptr || nameLength == nullptr || reserved != nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    std::string subKeyName;
    std::int64_t written = 0;
    const LONG status = readKey(key, KEY_ENUMERATE_SUB_KEYS,
                                [&](RegistryStore& store, const OpenKey& open) -> LONG {
                                    // The status of subKeyAt for index, including an index past
                                    // the end, is returned unchanged.
                                    return store.subKeyAt(open.id, index, subKeyName, written);
                                });
    if (status != ERROR_SUCCESS) {
        return status;
    }
    if (LONG error = copyName(subKeyName, name, nameLength); error != ERROR_SUCCESS) {
        return error;
    }
    // Class output is touched only when both pointers are given; a zero-length class buffer then
    // gives ERROR_MORE_DATA after the name has already been copied.
    if (keyClass != nullptr && classLength != nullptr) {
        // Keys carry no class.
        if (*classLength == 0) {
            return ERROR_MORE_DATA;
        }
        *keyClass = '\0';
        *classLength = 0;
    }
    setFileTime(lastWriteTime, written);
    return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    if (name == nullptr || nameLength == nullptr || reserved != nullptr ||
        (data != nullptr && dataSize == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    RegistryStore::Value value;
    const LONG status =
        readKey(key, KEY_QUERY_VALUE, [&](RegistryStore& store, const OpenKey& open) -> LONG {
            return store.valueAt(open.id, index, value);
        });
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // The name is copied first, so a short name buffer stops the call before type or data are
    // written.
    if (LONG error = copyName(value.name, name, nameLength); error != ERROR_SUCCESS) {
        return error;
    }
    if (type != nullptr) {
        *type = value.type;
    }
    return copyData(value.data, data, dataSize);
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved,
                      LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                      LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                      LPDWORD securityDescriptorSize, FILETIME* lastWriteTime) {
    if (reserved != nullptr || (keyClass != nullptr && classLength == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    RegistryStore::KeyInfo info;
    const LONG status =
        readKey(key, KEY_QUERY_VALUE, [&](RegistryStore& store, const OpenKey& open) -> LONG {
            return store.info(open.id, info);
        });
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // Keys carry no class, so a class buffer gets an empty string and any nonzero length will do;
    // class and security descriptor sizes are reported as 0.
    if (keyClass != nullptr) {
        if (*classLength == 0) {
            return ERROR_MORE_DATA;
        }
        *keyClass = '\0';
    }
    // Every output count is optional, and null targets are skipped.
    const auto put = [](LPDWORD target, DWORD value) {
        if (target != nullptr) {
            *target = value;
        }
    };
    put(classLength, 0);
    put(subKeys, info.subKeys);
    put(maxSubKeyLength, info.maxSubKeyLength);
    put(maxClassLength, 0);
    put(values, info.values);
    put(maxValueNameLength, info.maxValueNameLength);
    put(maxValueLength, info.maxValueLength);
    put(securityDescriptorSize, 0);
    setFileTime(lastWriteTime, info.written);
    return ERROR_SUCCESS;
}
