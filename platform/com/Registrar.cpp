/*
 * Registers and unregisters the keys a registrar script describes. RegistrarScript parses the text
 * with the replacements, and every root is checked against the four roots this registry has. Walk
 * then applies each key tree inside one RegistryTransaction, which is committed only when the
 * whole walk succeeds. Resources are loaded from a module and run the same way, with MODULE
 * defaulting to the module's file path. m_lastError is cleared at the start of each run and ends
 * up holding a readable message for the first failure.
 */
#include "platform/com/Registrar.h"

#include "platform/com/ComErrors.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Resource.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryTransaction.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <type_traits>
#include <vector>

namespace sarnet::com {

namespace {

using Script = RegistrarScript;
using KeyPtr = std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&RegCloseKey)>;

// Ties a key handle to RegCloseKey, so every early return in Walk closes the keys it opened.
KeyPtr adopt(HKEY key) {
    return KeyPtr(key, &RegCloseKey);
}

const char* rootName(Script::RootKey root) {
    switch (root) {
    case Script::RootKey::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    case Script::RootKey::CurrentUser:
        return "HKEY_CURRENT_USER";
    case Script::RootKey::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case Script::RootKey::Users:
        return "HKEY_USERS";
    case Script::RootKey::PerformanceData:
        return "HKEY_PERFORMANCE_DATA";
    case Script::RootKey::CurrentConfig:
        return "HKEY_CURRENT_CONFIG";
    case Script::RootKey::DynData:
        return "HKEY_DYN_DATA";
    }
    return "?";
}

// The workstation's registry has no performance, configuration or dynamic data keys.
HKEY rootHandle(Script::RootKey root) {
    switch (root) {
    case Script::RootKey::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    case Script::RootKey::CurrentUser:
        return HKEY_CURRENT_USER;
    case Script::RootKey::LocalMachine:
        return HKEY_LOCAL_MACHINE;
    case Script::RootKey::Users:
        return HKEY_USERS;
    default:
        // Null marks a root the script may name but this registry cannot open; run rejects such a
        // script before touching anything.
        return nullptr;
    }
}

DWORD registryType(Script::ValueType type) {
    switch (type) {
    case Script::ValueType::String:
        return REG_SZ;
    case Script::ValueType::Dword:
        return REG_DWORD;
    case Script::ValueType::Binary:
        return REG_BINARY;
    }
    return REG_NONE;
}

// Walks a parsed script against the registry; the first failure stops it and says where.
class Walk {
public:
    explicit Walk(std::string& error) : m_error(error) {}

    // Each key's display path is the parent path plus a backslash and its name, e.g.
    // HKEY_CLASSES_ROOT\CLSID, and is used only in messages; handles, not paths, reach the
    // registry. The first failing key stops the rest.
    LONG registerKeys(HKEY parent, const std::string& path, const std::vector<Script::Key>& keys) {
        for (const auto& key : keys) {
            if (const LONG result = registerKey(parent, path + "\\" + key.name, key);
                result != ERROR_SUCCESS) {
                return result;
            }
        }
        return ERROR_SUCCESS;
    }

    LONG unregisterKeys(HKEY parent, const std::string& path,
                        const std::vector<Script::Key>& keys) {
        for (const auto& key : keys) {
            if (const LONG result = unregisterKey(parent, path + "\\" + key.name, key);
                result != ERROR_SUCCESS) {
                return result;
            }
        }
        return ERROR_SUCCESS;
    }

private:
    // Writes a message such as "cannot create key HKEY_CURRENT_USER\Software\X (error 5)" and
    // passes the code through, so callers can return fail(...) directly.
    LONG fail(LONG result, const std::string& what, const std::string& path) {
        m_error = "cannot " + what + " " + path + " (error " + std::to_string(result) + ")";
        return result;
    }

    LONG registerKey(HKEY parent, const std::string& path, const Script::Key& key) {
        // Delete and ForceRemove both clear the existing tree first, with a missing key counting
        // as success. Delete stops there, and ForceRemove then recreates the key fresh from the
        // script.
        if (key.flag == Script::KeyFlag::Delete || key.flag == Script::KeyFlag::ForceRemove) {
            if (const LONG result = deleteTree(parent, key.name);
                result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
                return fail(result, "remove key", path);
            }
            if (key.flag == Script::KeyFlag::Delete) {
                return ERROR_SUCCESS;
            }
        }
        HKEY raw = nullptr;
        // Creates or opens the key; values and subkeys are then written over whatever it already
        // holds.
        if (const LONG result =
                RegCreateKeyExA(parent, key.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &raw, nullptr);
            result != ERROR_SUCCESS) {
            return fail(result, "create key", path);
        }
        const KeyPtr handle = adopt(raw);
        if (key.defaultValue) {
            // An empty name sets the key's default value.
            if (const LONG result = setValue(raw, "", *key.defaultValue); result != ERROR_SUCCESS) {
                return fail(result, "set the default value of", path);
            }
        }
        for (const auto& named : key.values) {
            if (const LONG result = setValue(raw, named.name, named.value);
                result != ERROR_SUCCESS) {
                return fail(result, "set value '" + named.name + "' of", path);
            }
        }
        // Recursion into subkeys uses this key's handle, which stays open until the whole subtree
        // is done.
        return registerKeys(raw, path, key.subkeys);
    }

    static LONG setValue(HKEY key, const std::string& name, const Script::Value& value) {
        // value.data is written as is, with its size as the byte count.
        return RegSetValueExA(key, name.c_str(), 0, registryType(value.type), value.data.data(),
                              static_cast<DWORD>(value.data.size()));
    }

    LONG unregisterKey(HKEY parent, const std::string& path, const Script::Key& key) {
        // A key the script deletes on registration has nothing to undo.
        if (key.flag == Script::KeyFlag::Delete) {
            return ERROR_SUCCESS;
        }
        // ForceRemove keys are removed with their whole tree, without looking at what is inside.
        if (key.flag == Script::KeyFlag::ForceRemove) {
            const LONG result = deleteTree(parent, key.name);
            return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND
                       ? ERROR_SUCCESS
                       : fail(result, "remove key", path);
        }
        HKEY raw = nullptr;
        if (const LONG result = RegOpenKeyExA(parent, key.name.c_str(), 0, KEY_ALL_ACCESS, &raw);
            result != ERROR_SUCCESS) {
            // Nothing to remove when the key is already gone.
            return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : fail(result, "open key", path);
        }
        KeyPtr handle = adopt(raw);
        // Children go first, so the key may be empty by the time its own removal is considered.
        if (const LONG result = unregisterKeys(raw, path, key.subkeys); result != ERROR_SUCCESS) {
            return result;
        }
        for (const auto& named : key.values) {
            // Only the named values are deleted; the default value stays and is judged by
            // holdsOnlyScriptValues.
            if (const LONG result = RegDeleteValueA(raw, named.name.c_str());
                result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
                return fail(result, "delete value '" + named.name + "' of", path);
            }
        }
        // NoRemove keys stay, though their scripted values and subkeys were taken out above.
        if (key.flag == Script::KeyFlag::NoRemove) {
            return ERROR_SUCCESS;
        }
        bool onlyOurs = false;
        if (const LONG result = holdsOnlyScriptValues(raw, key, onlyOurs);
            result != ERROR_SUCCESS) {
            return fail(result, "inspect key", path);
        }
        // The handle is closed before the key is deleted through its parent.
        handle.reset();
        // A key that still holds values or subkeys from elsewhere is left in place without error.
        if (!onlyOurs) {
            return ERROR_SUCCESS;
        }
        const LONG result = RegDeleteKeyA(parent, key.name.c_str());
        return result == ERROR_SUCCESS ? result : fail(result, "remove key", path);
    }

    // True when the key has no subkeys left and no value but the default value the script
    // gave it.
    static LONG holdsOnlyScriptValues(HKEY key, const Script::Key& scriptKey, bool& onlyOurs) {
        DWORD subkeys = 0;
        DWORD values = 0;
        if (const LONG result =
                RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                 &values, nullptr, nullptr, nullptr, nullptr);
            result != ERROR_SUCCESS) {
            return result;
        }
        // For example, no subkeys and only a default value set by the script gives 1 value and
        // true; a second value added from elsewhere gives 2 and false.
        onlyOurs = subkeys == 0 && values == 0;
        if (subkeys == 0 && values == 1 && scriptKey.defaultValue) {
            DWORD type = 0;
            // Checks that the single value is the default one; with no data buffer, only its
            // presence is asked for.
            const LONG result = RegQueryValueExA(key, "", nullptr, &type, nullptr, nullptr);
            onlyOurs = result == ERROR_SUCCESS;
        }
        return ERROR_SUCCESS;
    }

    // Removes `name` under `parent` with everything below it.
    static LONG deleteTree(HKEY parent, const std::string& name) {
        HKEY raw = nullptr;
        if (const LONG result = RegOpenKeyExA(parent, name.c_str(), 0, KEY_ALL_ACCESS, &raw);
            result != ERROR_SUCCESS) {
            return result;
        }
        KeyPtr handle = adopt(raw);
        std::vector<std::string> children;
        // Child names are collected before any deletion, since deleting while enumerating by index
        // would shift the indexes.
        for (DWORD index = 0;; ++index) {
            // length goes in as the buffer size including the terminator, and RegEnumKeyExA sets
            // it to the name's length without it.
            char child[256];
            DWORD length = sizeof child;
            const LONG result =
                RegEnumKeyExA(raw, index, child, &length, nullptr, nullptr, nullptr, nullptr);
            if (result == ERROR_NO_MORE_ITEMS) {
                break;
            }
            if (result != ERROR_SUCCESS) {
                return result;
            }
            children.emplace_back(child, length);
        }
        for (const auto& child : children) {
            // Depth first: a key is deleted only after all its children, since RegDeleteKeyA
            // removes only keys without subkeys.
            if (const LONG result = deleteTree(raw, child); result != ERROR_SUCCESS) {
                return result;
            }
        }
        handle.reset();
        return RegDeleteKeyA(parent, name.c_str());
    }

    std::string& m_error;
};

std::string resourceText(LPCSTR id) {
    // Integer IDs print as #n, e.g. #101, and names print in quotes, for the messages.
    return IS_INTRESOURCE(id) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(id))
                              : "'" + std::string(id) + "'";
}

} // namespace

HRESULT Registrar::addReplacement(std::string_view name, std::string_view value) {
    if (name.empty() || name.find('%') != std::string_view::npos) {
        return E_INVALIDARG;
    }
    for (auto& [existing, existingValue] : m_replacements) {
        // Names match by RegistrarScript::sameName, so adding a matching name again replaces its
        // value instead of adding a duplicate.
        if (RegistrarScript::sameName(existing, name)) {
            existingValue = value;
            return S_OK;
        }
    }
    m_replacements.emplace_back(name, value);
    return S_OK;
}

HRESULT Registrar::registerScript(std::string_view script) {
    return run(script, m_replacements, true);
}

HRESULT Registrar::unregisterScript(std::string_view script) {
    return run(script, m_replacements, false);
}

HRESULT Registrar::run(std::string_view text, const RegistrarScript::Replacements& replacements,
                       bool registering) {
    m_lastError.clear();
    // A parse error leaves its message in m_lastError and maps to DISP_E_EXCEPTION.
    const auto script = RegistrarScript::parse(text, replacements, m_lastError);
    if (!script) {
        return DISP_E_EXCEPTION;
    }
    // All roots are checked before the transaction opens, so a script naming an unavailable root
    // changes nothing.
    for (const auto& root : script->roots()) {
        if (rootHandle(root.root) == nullptr) {
            m_lastError = std::string("root key ") + rootName(root.root) +
                          " is not available on this workstation";
            return DISP_E_EXCEPTION;
        }
    }
    RegistryTransaction transaction;
    if (transaction.status() != ERROR_SUCCESS) {
        m_lastError =
            "cannot open the registry (error " + std::to_string(transaction.status()) + ")";
        return HRESULT_FROM_WIN32(transaction.status());
    }
    // Walk writes its failure messages straight into m_lastError through the reference it holds.
    Walk walk(m_lastError);
    for (const auto& root : script->roots()) {
        const HKEY handle = rootHandle(root.root);
        const LONG result = registering
                                ? walk.registerKeys(handle, rootName(root.root), root.subkeys)
                                : walk.unregisterKeys(handle, rootName(root.root), root.subkeys);
        if (result != ERROR_SUCCESS) {
            // Returning here skips commit, so the walk's changes are never committed.
            return HRESULT_FROM_WIN32(result);
        }
    }
    if (const LONG result = transaction.commit(); result != ERROR_SUCCESS) {
        m_lastError = "cannot save the registry (error " + std::to_string(result) + ")";
        return HRESULT_FROM_WIN32(result);
    }
    return S_OK;
}

HRESULT Registrar::resourceRegister(HMODULE module, LPCSTR name, LPCSTR type) {
    return runResource(module, name, type, true);
}

HRESULT Registrar::resourceUnregister(HMODULE module, LPCSTR name, LPCSTR type) {
    return runResource(module, name, type, false);
}

HRESULT Registrar::runResource(HMODULE module, LPCSTR name, LPCSTR type, bool registering) {
    m_lastError.clear();
    if (name == nullptr || type == nullptr) {
        m_lastError = "no resource named";
        return E_INVALIDARG;
    }
    const HRSRC resource = FindResourceA(module, name, type);
    if (resource == nullptr) {
        const DWORD error = GetLastError();
        m_lastError =
            "the module holds no resource " + resourceText(name) + " of type " + resourceText(type);
        // Falls back to a fixed code when the lookup left no last error, since HRESULT_FROM_WIN32
        // of ERROR_SUCCESS would be S_OK.
        return HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_RESOURCE_NAME_NOT_FOUND);
    }
    const HGLOBAL data = LoadResource(module, resource);
    const void* bytes = data != nullptr ? LockResource(data) : nullptr;
    if (bytes == nullptr) {
        const DWORD error = GetLastError();
        m_lastError = "cannot load resource " + resourceText(name);
        return HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_RESOURCE_DATA_NOT_FOUND);
    }
    // The resource's bytes are taken as the script text at their exact size; no terminator is
    // needed.
    const std::string_view script(static_cast<const char*>(bytes),
                                  SizeofResource(module, resource));

    // A copy, so the MODULE added below serves this run only and is never stored in
    // m_replacements.
    RegistrarScript::Replacements replacements = m_replacements;
    const bool hasModule = std::any_of(replacements.begin(), replacements.end(), [](const auto& r) {
        return RegistrarScript::sameName(r.first, "MODULE");
    });
    // A caller's own MODULE replacement wins over the file path.
    if (!hasModule) {
        std::string path(32768, '\0');
        const DWORD length =
            GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer size means the name was cut short, so it is treated as a
        // failure like a zero length.
        if (length == 0 || length >= path.size()) {
            const DWORD error = GetLastError();
            m_lastError = "cannot tell the module's file name";
            return HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_INVALID_HANDLE);
        }
        path.resize(length);
        replacements.emplace_back("MODULE", std::move(path));
    }
    return run(script, replacements, registering);
}

} // namespace sarnet::com
