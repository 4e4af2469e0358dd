/*
 * Gives variable names no case distinction on top of the case-sensitive POSIX environment.
 * spellingsOf finds every spelling of a name that differs only in case. The getter reads the first
 * of these, and the setter removes them all before setting the caller's spelling. Values are
 * converted between the ANSI code page and the UTF-8 stored in the environment. One process-wide
 * mutex serialises both calls.
 */
#include "platform/fs/Environment.h"

#include "platform/fs/OutputBuffer.h"
#include "platform/kernel/LastError.h"
#include "platform/nls/Ansi.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <strings.h>
#include <vector>

// The environment array that spellingsOf walks to find spellings that differ in case.
extern char** environ;

namespace {

// A function-local static, created on first use and shared by the getter and the setter.
std::mutex& environmentMutex() {
    static std::mutex mutex;
    return mutex;
}

// The names in the environment that are `name` apart from case, the exact one first.
std::vector<std::string> spellingsOf(const std::string& name) {
    std::vector<std::string> names;
    // The exact spelling goes first, so a case-sensitive match wins when several spellings exist.
    if (std::getenv(name.c_str()) != nullptr) {
        names.push_back(name);
    }
    // Entries without '=' are skipped. A candidate is kept when it has the same length and
    // strncasecmp finds it equal; the exact name is excluded since it was already added.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (equals == nullptr) {
            continue;
        }
        std::string candidate(*entry, static_cast<std::size_t>(equals - *entry));
        if (candidate != name && candidate.size() == name.size() &&
            ::strncasecmp(candidate.c_str(), name.c_str(), name.size()) == 0) {
            names.push_back(std::move(candidate));
        }
    }
    return names;
}

bool validName(LPCSTR name) {
    return name != nullptr && *name != '\0' && std::strchr(name, '=') == nullptr;
}

} // namespace

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    if (!validName(name)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // The value is copied into a string while the lock is held, because the pointer from getenv
    // can be invalidated by a later setenv or unsetenv.
    std::optional<std::string> value;
    {
        std::lock_guard lock(environmentMutex());
        const auto names = spellingsOf(name);
        if (!names.empty()) {
            value = std::getenv(names.front().c_str());
        }
    }
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // Success is recorded before the copy, which reports a too-small buffer through its return
    // value.
    SetLastError(ERROR_SUCCESS);
    return sarnet::OutputBuffer::copy(sarnet::Ansi::fromUtf8(*value), buffer, size);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
    if (!validName(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Converted before the lock is taken. A null value leaves utf8 empty, so the loop below only
    // removes the variable.
    const std::optional<std::string> utf8 =
        value != nullptr ? std::optional(sarnet::Ansi::toUtf8(value)) : std::nullopt;
    std::lock_guard lock(environmentMutex());
    // One variable, whatever the case of its earlier spelling.
    for (const auto& spelling : spellingsOf(name)) {
        ::unsetenv(spelling.c_str());
    }
    // Only the setenv failure is reported; unsetenv results are not checked.
    if (utf8 && ::setenv(name, utf8->c_str(), 1) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}
