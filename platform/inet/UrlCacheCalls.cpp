// The URL cache: enumeration, lookup, entries added by callers, deletion.
#include "platform/fs/PathMapper.h"
#include "platform/inet/UrlCacheFind.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"

using namespace sarnet;

// Takes a snapshot of the matching entries and describes the first one before any handle exists.
// An empty result or a too-small buffer therefore returns null with next's error,
// ERROR_NO_MORE_ITEMS or ERROR_INSUFFICIENT_BUFFER, and leaves nothing to close. A null pattern
// means all entries.
HANDLE FindFirstUrlCacheEntryA(LPCSTR searchPattern, LPINTERNET_CACHE_ENTRY_INFOA entryInfo,
                               LPDWORD entryInfoSize) {
    if (entryInfoSize == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto find = std::make_shared<UrlCacheFind>(
        UrlCache::entries(searchPattern != nullptr ? searchPattern : ""));
    // A buffer too small fails the call; the caller asks again with the size it was told.
    if (!find->next(entryInfo, entryInfoSize)) {
        return nullptr;
    }
    return HandleTable::insert(std::move(find));
}

BOOL FindNextUrlCacheEntryA(HANDLE find, LPINTERNET_CACHE_ENTRY_INFOA entryInfo,
                            LPDWORD entryInfoSize) {
    // A handle of another kind yields null here, so it is rejected the same way as an unknown one.
    auto enumeration = HandleTable::get<UrlCacheFind>(find);
    if (enumeration == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (entryInfoSize == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return enumeration->next(entryInfo, entryInfoSize) ? TRUE : FALSE;
}

// Checking the type first keeps this call from closing a handle that is not a cache enumeration.
BOOL FindCloseUrlCache(HANDLE find) {
    if (HandleTable::get<UrlCacheFind>(find) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return HandleTable::close(find) ? TRUE : FALSE;
}

// With a null size, entryInfo is never touched and the call only reports whether the URL has an
// entry.
BOOL GetUrlCacheEntryInfoA(LPCSTR url, LPINTERNET_CACHE_ENTRY_INFOA entryInfo,
                           LPDWORD entryInfoSize) {
    if (url == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto entry = UrlCache::find(url);
    if (!entry) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (entryInfoSize == nullptr) {
        return TRUE; // asked only whether the entry exists
    }
    return UrlCache::describe(*entry, entryInfo, entryInfoSize) ? TRUE : FALSE;
}

BOOL CommitUrlCacheEntryA(LPCSTR url, LPCSTR localFileName, FILETIME expireTime,
                          FILETIME lastModifiedTime, DWORD cacheEntryType, LPBYTE headerInfo,
                          DWORD headerInfoLength, LPCSTR fileExtension, LPCSTR originalUrl) {
    if (url == nullptr || *url == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::filesystem::path content;
    // The Windows path is mapped to a host path and must name a regular file; a path that does not
    // map fails as a missing file.
    if (localFileName != nullptr && *localFileName != '\0') {
        const auto mapped = PathMapper::toUnix(localFileName);
        std::error_code ec;
        if (!mapped || !std::filesystem::is_regular_file(*mapped, ec)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        // The caller keeps its file; the cache takes a copy.
        content = UrlCache::stagingFile();
        // The staging name is fresh, so the copy never meets an existing file there.
        std::filesystem::copy_file(*mapped, content, ec);
        if (ec) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    // commit renames the staging copy, which already sits in the cache folder, so no second copy
    // is needed.
    return UrlCache::commit(url, cacheEntryType, content,
                            fileExtension != nullptr ? fileExtension : "")
               ? TRUE
               : FALSE;
}

// An unknown URL fails with ERROR_FILE_NOT_FOUND, which remove sets.
BOOL DeleteUrlCacheEntryA(LPCSTR url) {
    if (url == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return UrlCache::remove(url) ? TRUE : FALSE;
}
