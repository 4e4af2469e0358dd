#include "platform/fs/Find.h"

#include "platform/fs/FileName.h"
#include "platform/fs/FindSearch.h"
#include "platform/fs/WindowsPath.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"
#include "platform/nls/Ansi.h"

#include <string>

using sarnet::FindSearch;

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
    if (fileName == nullptr || findData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string pattern = fileName;
    const std::size_t cut = pattern.find_last_of("\\/");
    std::string folder;
    std::string name;
    if (cut != std::string::npos) {
        folder = pattern.substr(0, cut + 1);
        name = pattern.substr(cut + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        folder = pattern.substr(0, 2);
        name = pattern.substr(2);
    } else {
        folder = ".";
        name = pattern;
    }
    if (name.empty()) {
        SetLastError(pattern.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Wildcards belong to the last name only.
    std::string plainName = name;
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
    auto search = std::make_shared<FindSearch>(*directory, sarnet::Ansi::toUtf8(name));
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
    if (!sarnet::HandleTable::get<FindSearch>(findFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return sarnet::HandleTable::close(findFile) ? TRUE : FALSE;
}
