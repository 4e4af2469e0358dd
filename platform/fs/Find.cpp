/*
 * Lists a folder by pattern. FindFirstFileA splits the pattern into a folder and a last name,
 * checks the name, resolves the folder and builds a FindSearch that takes a snapshot of the
 * matching entries. It hands back the first entry and stores the search in HandleTable.
 * FindNextFileA returns the rest in order, and FindClose drops the handle.
 */
#include "platform/fs/Find.h"

#include "platform/fs/FileName.h"
#include "platform/fs/FindSearch.h"
#include "platform/fs/WindowsPath.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"
#include "platform/nls/Ansi.h"

#include <string>
#include <utility>

using sarnet::FindSearch;

namespace {

// The folder part (with its separator, or a bare drive) and the last name of a pattern; a
// pattern without a folder searches the current one.
std::pair<std::string, std::string> splitPattern(const std::string& pattern) {
    // Either slash counts as a separator. For example, "C:\data\*.txt" splits into "C:\data\" and
    // "*.txt", and "C:*.txt" splits into "C:" and "*.txt".
    const std::size_t cut = pattern.find_last_of("\\/");
    if (cut != std::string::npos) {
        return {pattern.substr(0, cut + 1), pattern.substr(cut + 1)};
    }
    if (pattern.size() >= 2 && pattern[1] == ':') {
        return {pattern.substr(0, 2), pattern.substr(2)};
    }
    return {std::string("."), pattern};
}

} // namespace

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
    if (fileName == nullptr || findData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string pattern = fileName;
    const auto [folder, name] = splitPattern(pattern);
    // A trailing separator leaves no name and gives ERROR_FILE_NOT_FOUND. An empty pattern gives
    // ERROR_PATH_NOT_FOUND.
    if (name.empty()) {
        SetLastError(pattern.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Wildcards belong to the last name only.
    std::string plainName = name;
    // The wildcards are removed first because hasInvalidCharacter rejects * and ?, which are
    // allowed here.
    std::erase_if(plainName, [](char c) { return c == '*' || c == '?'; });
    if (sarnet::FileName::hasInvalidCharacter(plainName)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    const auto directory = sarnet::WindowsPath::resolve(folder.c_str());
    if (!directory) {
        return INVALID_HANDLE_VALUE;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(*directory, ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The pattern is converted to UTF-8 to match the names on disk. The search reads the whole
    // folder now, so later changes are not seen.
    auto search = std::make_shared<FindSearch>(*directory, sarnet::Ansi::toUtf8(name));
    // When nothing matches, no handle is created, so there is nothing to close.
    if (!search->next(*findData)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return sarnet::HandleTable::insert(std::move(search));
}

BOOL FindNextFileA(HANDLE findFile, LPWIN32_FIND_DATAA findData) {
    const auto search = sarnet::HandleTable::get<FindSearch>(findFile);
    if (!search) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (findData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!search->next(*findData)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE findFile) {
    // The handle is closed only when it looks up as a FindSearch.
    if (!sarnet::HandleTable::get<FindSearch>(findFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return sarnet::HandleTable::close(findFile) ? TRUE : FALSE;
}
