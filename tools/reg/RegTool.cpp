/*
 * Carries out one parsed reg command against the registry: run checks the arguments and the key
 * name, then hands off to query, add or remove. Query output is collected in a string and written
 * only after every registry call has succeeded, so a failure prints just the error. readValue,
 * readValues and readSubKeys wrap the registry's read and enumeration calls, sizing buffers and
 * asking again when data changes between calls. Overwrites and deletions ask through confirm
 * unless /f was given, and errors go through fail, which writes "ERROR:" and a message on the
 * error stream and gives status 1.
 */
#include "tools/reg/RegTool.h"

#include "platform/registry/RegistryTransaction.h"
#include "tools/reg/RegValueText.h"

#include <strings.h>

namespace sarnet::reg {
namespace {

// Written to the output stream for /?, with exit status 0.
constexpr const char* kUsage =
    "REG QUERY KeyName [/v ValueName | /ve] [/s]\n"
    "REG ADD KeyName [/v ValueName | /ve] [/t Type] [/s Separator] [/d Data] [/f]\n"
    "REG DELETE KeyName [/v ValueName | /ve | /va] [/f]\n"
    "\n"
    "  KeyName    ROOTKEY\\SubKey, ROOTKEY one of HKLM, HKCU, HKCR, HKU\n"
    "             (or HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_USERS)\n"
    "  /v         the value of that name; /ve the default value; /va all values\n"
    "  /s         QUERY: all subkeys and values, recursively;\n"
    "             ADD: the separator of REG_MULTI_SZ strings (\\0 when not given)\n"
    "  /t         REG_SZ, REG_MULTI_SZ, REG_EXPAND_SZ, REG_DWORD, REG_QWORD, REG_BINARY,\n"
    "             REG_NONE (REG_SZ when not given)\n"
    "  /d         the data: text, a number (decimal or 0x...), or hex bytes\n"
    "  /f         overwrite or delete without asking\n";

// Used for ERROR_FILE_NOT_FOUND, whether the key, the named value or every match of a recursive
// search is missing.
constexpr const char* kNotFound =
    "The system was unable to find the specified registry key or value.";

// An empty value name is the key's default value, shown as (Default) in listings and in questions.
std::string displayName(const std::string& name) {
    return name.empty() ? "(Default)" : name;
}

} // namespace

int RegTool::run(const std::vector<std::string>& arguments) {
    RegCommandLine command;
    std::string error;
    if (!RegCommandLine::parse(arguments, command, error)) {
        return fail(error);
    }
    if (command.help) {
        std::fputs(kUsage, m_out);
        return 0;
    }
    RegKeyPath path;
    // The hint names the operation in capitals, for example "REG QUERY /?".
    if (!RegKeyPath::parse(command.key, path)) {
        return fail("Invalid key name \"" + command.key + "\".\nType \"REG " +
                    command.operationName + " /?\" for usage.");
    }
    switch (command.operation) {
    case RegCommandLine::Operation::Query:
        return query(command, path);
    case RegCommandLine::Operation::Add:
        return add(command, path);
    case RegCommandLine::Operation::Delete:
        return remove(command, path);
    }
    // Reached only if operation holds a value outside the enumeration.
    return 1;
}

int RegTool::query(const RegCommandLine& command, const RegKeyPath& path) {
    HKEY key = nullptr;
    // A key that does not exist fails here with ERROR_FILE_NOT_FOUND, which fail turns into the
    // not-found message.
    if (LONG error = RegOpenKeyExA(path.root(), path.subKey().c_str(), 0, KEY_READ, &key);
        error != ERROR_SUCCESS) {
        return fail(error);
    }
    std::string text;
    LONG error = ERROR_SUCCESS;
    // With /v, only keys holding that value are printed, followed by a count of them; without it,
    // every key in the tree is printed with all its values.
    if (command.recursive) {
        int matches = 0;
        error = queryTree(key, path, command, text, matches);
        if (error == ERROR_SUCCESS && command.valueName) {
            // A search that finds the value in no key fails as not found instead of printing an
            // empty result.
            if (matches == 0) {
                error = ERROR_FILE_NOT_FOUND;
            } else {
                text += "End of search: " + std::to_string(matches) + " match(es) found.\n";
            }
        }
    } else if (command.valueName) {
        Value value;
        error = readValue(key, *command.valueName, value);
        // Any other missing named value still fails as not found; only /ve turns that status into
        // the "(value not set)" line.
        if (error == ERROR_FILE_NOT_FOUND && command.valueName->empty()) {
            // The default value is there, unset, in every key.
            text += "\n" + path.fullName() + "\n    (Default)    REG_SZ    (value not set)\n\n";
            error = ERROR_SUCCESS;
        } else if (error == ERROR_SUCCESS) {
            printKey(text, path, {value});
        }
    } else {
        // Without /v or /s: the key's own values, then the full names of its direct subkeys, one
        // per line.
        std::vector<Value> values;
        std::vector<std::string> subKeys;
        error = readValues(key, values);
        if (error == ERROR_SUCCESS) {
            error = readSubKeys(key, subKeys);
        }
        printKey(text, path, values);
        for (const auto& name : subKeys) {
            text += path.child(name).fullName() + "\n";
        }
    }
    // The key is closed on every path once opened; the collected text is discarded if any call
    // failed.
    RegCloseKey(key);
    if (error != ERROR_SUCCESS) {
        return fail(error);
    }
    std::fputs(text.c_str(), m_out);
    return 0;
}

LONG RegTool::queryTree(HKEY key, const RegKeyPath& path, const RegCommandLine& command,
                        std::string& text, int& matches) {
    // Walks depth first: a key's block comes before those of its subkeys, which follow in
    // enumeration order. A key lacking the named value is not an error here; matches counts only
    // the keys that have it.
    std::vector<Value> values;
    if (command.valueName) {
        Value value;
        const LONG error = readValue(key, *command.valueName, value);
        if (error == ERROR_SUCCESS) {
            values.push_back(value);
            printKey(text, path, values);
            ++matches;
        } else if (error != ERROR_FILE_NOT_FOUND) {
            return error;
        }
    } else {
        if (LONG error = readValues(key, values); error != ERROR_SUCCESS) {
            return error;
        }
        printKey(text, path, values);
    }
    std::vector<std::string> subKeys;
    if (LONG error = readSubKeys(key, subKeys); error != ERROR_SUCCESS) {
        return error;
    }
    for (const auto& name : subKeys) {
        HKEY child = nullptr;
        // Opened by name relative to the parent's handle, while path.child builds the printed name
        // alongside it.
        LONG error = RegOpenKeyExA(key, name.c_str(), 0, KEY_READ, &child);
        if (error == ERROR_FILE_NOT_FOUND) {
            continue; // deleted meanwhile by someone else
        }
        if (error == ERROR_SUCCESS) {
            error = queryTree(child, path.child(name), command, text, matches);
            RegCloseKey(child);
        }
        // Any error other than a vanished subkey ends the whole walk, and no output is printed.
        if (error != ERROR_SUCCESS) {
            return error;
        }
    }
    return ERROR_SUCCESS;
}

void RegTool::printKey(std::string& text, const RegKeyPath& path,
                       const std::vector<Value>& values) {
    // Blocks are set apart by one blank line; values end theirs with one already.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\n\n") != 0) {
        // For the first block text is empty, so it starts with a newline; after a block with
        // values text ends in two newlines and nothing is added; after a block without values one
        // newline is added.
        text += "\n";
    }
    text += path.fullName() + "\n";
    for (const auto& value : values) {
        text += "    " + displayName(value.name) + "    " + RegValueText::typeName(value.type) +
                "    " + RegValueText::format(value.type, value.data) + "\n";
    }
    // A key with no values ends its block with just its name, leaving the next block's leading
    // newline to separate them.
    if (!values.empty()) {
        text += "\n";
    }
}

int RegTool::add(const RegCommandLine& command, const RegKeyPath& path) {
    DWORD type = REG_SZ;
    if (command.type && !RegValueText::typeFromName(*command.type, type)) {
        return fail("Invalid type \"" + *command.type +
                    "\". Use REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, "
                    "REG_BINARY or REG_NONE.");
    }
    // Data or a type without a value name go to the default value.
    std::optional<std::string> valueName = command.valueName;
    // So "reg add HKCU\X /d 5" sets the default value, while a bare "reg add HKCU\X" only creates
    // the key and sets nothing.
    if (!valueName && (command.data || command.type)) {
        valueName = std::string();
    }
    std::string data;
    std::string error;
    // Data is parsed before the key is created, so bad data leaves the registry untouched. Without
    // /d the text is empty: REG_SZ stores a lone terminator, REG_DWORD stores zero and REG_BINARY
    // stores no bytes.
    if (valueName && !RegValueText::parse(type, command.data.value_or(std::string()),
                                          command.separator, data, error)) {
        return fail(error);
    }

    HKEY key = nullptr;
    // Creates the whole path if it is missing or opens it if it exists; an existing key on its own
    // is never asked about.
    if (LONG status =
            RegCreateKeyExA(path.root(), path.subKey().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr);
        status != ERROR_SUCCESS) {
        return fail(status);
    }
    LONG status = ERROR_SUCCESS;
    if (valueName) {
        // Only whether the value exists matters here, so no type or data is fetched.
        const bool exists = RegQueryValueExA(key, valueName->c_str(), nullptr, nullptr, nullptr,
                                             nullptr) == ERROR_SUCCESS;
        if (exists && !command.force &&
            !confirm("Value " + displayName(*valueName) + " exists, overwrite(Yes/No)? ")) {
            RegCloseKey(key);
            // confirm gives false at once when not interactive, so this tells the two refusals
            // apart: having no way to ask is an error with status 1, while a No or end of input is
            // a cancel with status 0.
            if (!m_interactive) {
                return fail("Value " + displayName(*valueName) +
                            " exists; give /f to overwrite it without being asked.");
            }
            std::fputs("The operation was canceled by the user.\n", m_out);
            return 0;
        }
        // Stores exactly the bytes that parse produced, terminators included.
        status = RegSetValueExA(key, valueName->c_str(), 0, type,
                                reinterpret_cast<const BYTE*>(data.data()),
                                static_cast<DWORD>(data.size()));
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? succeed() : fail(status);
}

int RegTool::remove(const RegCommandLine& command, const RegKeyPath& path) {
    // Without /v or /va the key itself and its whole tree are deleted.
    const bool wholeKey = !command.valueName && !command.allValues;
    // Checked before opening, so "reg delete HKLM" fails without touching the registry.
    if (wholeKey && path.subKey().empty()) {
        return fail("A root key cannot be deleted.");
    }
    HKEY key = nullptr;
    if (LONG status = RegOpenKeyExA(path.root(), path.subKey().c_str(), 0, KEY_ALL_ACCESS, &key);
        status != ERROR_SUCCESS) {
        return fail(status);
    }
    std::string question;
    LONG status = ERROR_SUCCESS;
    std::vector<std::string> names;
    // /v must name an existing value: if the lookup fails, that status ends the command before any
    // question is asked.
    if (command.valueName) {
        status =
            RegQueryValueExA(key, command.valueName->c_str(), nullptr, nullptr, nullptr, nullptr);
        names.push_back(*command.valueName);
        question = "Delete the registry value " + displayName(*command.valueName) + " (Yes/No)? ";
    } else if (command.allValues) {
        std::vector<Value> values;
        status = readValues(key, values);
        for (const auto& value : values) {
            names.push_back(value.name);
        }
        question = "Delete all values under the registry key " + path.fullName() + " (Yes/No)? ";
    } else {
        question = "Permanently delete the registry key " + path.fullName() + " (Yes/No)? ";
    }
    if (status != ERROR_SUCCESS) {
        RegCloseKey(key);
        return fail(status);
    }
    if (!command.force && !confirm(question)) {
        RegCloseKey(key);
        if (!m_interactive) {
            return fail("Deleting needs confirmation; give /f to delete without being asked.");
        }
        std::fputs("The operation was canceled by the user.\n", m_out);
        return 0;
    }
    {
        // All or nothing: a key that cannot go takes nothing of its tree with it.
        RegistryTransaction transaction;
        if (wholeKey) {
            // Reopens the key from its root by path, independently of the handle opened above.
            status = deleteTree(path.root(), path.subKey());
        } else {
            for (const auto& name : names) {
                // Stops at the first failed deletion; the remaining names are skipped and that
                // status is reported.
                if (status == ERROR_SUCCESS) {
                    status = RegDeleteValueA(key, name.c_str());
                }
            }
        }
        // Commit is attempted only when every deletion succeeded, and its status becomes the
        // result.
        if (status == ERROR_SUCCESS) {
            status = transaction.commit();
        }
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? succeed() : fail(status);
}

// Deletes children before their parent, since RegDeleteKeyA removes only a key without subkeys:
// for X\A\B it deletes B, then A, then X. The names are read in full before any deletion, so
// enumeration indexes cannot shift under the loop.
LONG RegTool::deleteTree(HKEY parent, const std::string& name) {
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(parent, name.c_str(), 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    std::vector<std::string> subKeys;
    status = readSubKeys(key, subKeys);
    // The first failure skips the remaining subkeys and leaves the parent in place.
    for (const auto& subKey : subKeys) {
        if (status == ERROR_SUCCESS) {
            status = deleteTree(key, subKey);
        }
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? RegDeleteKeyA(parent, name.c_str()) : status;
}

// Reads in two calls: the first, with no buffer, reports the type and the size in bytes, and the
// second fills a buffer of that size.
LONG RegTool::readValue(HKEY key, const std::string& name, Value& value) {
    value.name = name;
    while (true) {
        DWORD size = 0;
        LONG status = RegQueryValueExA(key, name.c_str(), nullptr, &value.type, nullptr, &size);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        value.data.assign(size, '\0');
        status = RegQueryValueExA(key, name.c_str(), nullptr, &value.type,
                                  reinterpret_cast<BYTE*>(value.data.data()), &size);
        // ERROR_MORE_DATA means the value grew between the two calls.
        if (status != ERROR_MORE_DATA) {
            if (status != ERROR_SUCCESS) {
                return status;
            }
            // Trimmed to the size actually written, which may be smaller than first reported.
            value.data.resize(size);
            break;
        }
        // Grown by another process in between: ask again.
    }
    // Shown as stored, whatever the case it was asked for in.
    std::vector<Value> values;
    // The registry matches value names without regard to case, so /v PATH finds a value stored as
    // Path; listing the key recovers the stored spelling. If listing fails, the name stays as
    // given.
    if (readValues(key, values) == ERROR_SUCCESS) {
        for (const auto& stored : values) {
            if (::strcasecmp(stored.name.c_str(), name.c_str()) == 0) {
                value.name = stored.name;
            }
        }
    }
    return ERROR_SUCCESS;
}

// Asks for the key's longest value name and data before each value, so a value grown by another
// process since the last one still fits.
LONG RegTool::readValues(HKEY key, std::vector<Value>& values) {
    values.clear();
    for (DWORD index = 0;; ++index) {
        DWORD maxName = 0;
        DWORD maxData = 0;
        LONG status = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, &maxName, &maxData, nullptr, nullptr);
        if (status != ERROR_SUCCESS) {
            return status;
        }
        // One extra character for the terminator; nameLength comes back without it.
        std::string name(maxName + 1, '\0');
        Value value;
        value.data.assign(maxData, '\0');
        DWORD nameLength = maxName + 1;
        DWORD size = maxData;
        status = RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &value.type,
                               reinterpret_cast<BYTE*>(value.data.data()), &size);
        if (status == ERROR_NO_MORE_ITEMS) {
            return ERROR_SUCCESS;
        }
        if (status == ERROR_MORE_DATA) {
            // At index 0 the decrement wraps around and the loop's increment brings it back to 0,
            // so the same index is read again.
            --index; // changed meanwhile: measure again
            continue;
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        value.name.assign(name.data(), nameLength);
        value.data.resize(size);
        values.push_back(std::move(value));
    }
}

LONG RegTool::readSubKeys(HKEY key, std::vector<std::string>& names) {
    names.clear();
    for (DWORD index = 0;; ++index) {
        // RegEnumKeyExA sets length to the characters copied, not counting the terminator.
        char name[256];
        DWORD length = sizeof name;
        const LONG status =
            RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) {
            return ERROR_SUCCESS;
        }
        if (status != ERROR_SUCCESS) {
            return status;
        }
        names.emplace_back(name, length);
    }
}

// Repeats the question until the answer is y, yes, n or no in any case; end of input counts as No,
// and when not interactive nothing is read at all.
bool RegTool::confirm(const std::string& question) {
    if (!m_interactive) {
        return false;
    }
    while (true) {
        std::fputs(question.c_str(), m_out);
        // The question has no newline, so it is flushed to appear before the read waits.
        std::fflush(m_out);
        char answer[64];
        if (std::fgets(answer, sizeof answer, m_in) == nullptr) {
            return false;
        }
        std::string text(answer);
        // Both \n and \r are stripped, so an answer ending in "\r\n" still matches.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        if (::strcasecmp(text.c_str(), "y") == 0 || ::strcasecmp(text.c_str(), "yes") == 0) {
            return true;
        }
        if (::strcasecmp(text.c_str(), "n") == 0 || ::strcasecmp(text.c_str(), "no") == 0) {
            return false;
        }
    }
}

int RegTool::fail(const std::string& message) {
    std::fprintf(m_err, "ERROR: %s\n", message.c_str());
    return 1;
}

// Maps the registry status codes this tool meets most often to the system tool's wording.
int RegTool::fail(LONG error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return fail(kNotFound);
    case ERROR_ACCESS_DENIED:
        return fail("Access is denied.");
    case ERROR_BAD_PATHNAME:
        return fail("Invalid key name.");
    case ERROR_INVALID_PARAMETER:
        return fail("The parameter is incorrect.");
    case ERROR_KEY_DELETED:
        return fail("Illegal operation attempted on a registry key that has been marked for "
                    "deletion.");
    default:
        // Any other code is reported by its decimal number.
        return fail("The registry call failed with error " + std::to_string(error) + ".");
    }
}

int RegTool::succeed() {
    std::fputs("The operation completed successfully.\n", m_out);
    return 0;
}

} // namespace sarnet::reg
