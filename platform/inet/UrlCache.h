// The URL cache in the prefix (Prefix::urlCache()): one content file and one entry file per
// URL. Entry files hold the entry's type, URL, content file name and extension; both files
// are written aside and renamed into place, so a reader never sees half an entry.
#pragma once

#include "platform/inet/WinInet.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sarnet {

class UrlCache {
public:
    struct Entry {
        std::string url;
        DWORD type = NORMAL_CACHE_ENTRY;
        std::filesystem::path file; // empty for entries without content
        std::string extension;
        std::uint64_t size = 0;
        FILETIME modified{};
    };

    // Entries whose URL begins with `pattern` (case-insensitive); all for an empty pattern or
    // "*.*". Ordered by URL.
    static std::vector<Entry> entries(std::string_view pattern);
    static std::optional<Entry> find(std::string_view url);
    // False (ERROR_FILE_NOT_FOUND) when the URL has no entry.
    static bool remove(std::string_view url);
    // Adds or replaces the entry of `url`, moving `content` (may be empty: no content) into
    // the cache. False with the last error set.
    static bool commit(std::string_view url, DWORD type, const std::filesystem::path& content,
                       std::string_view extension);
    // A fresh file name inside the cache folder for content being received.
    static std::filesystem::path stagingFile();
    // Fills an INTERNET_CACHE_ENTRY_INFOA and the strings after it; when `*size` is too small,
    // sets it to the size needed and fails with ERROR_INSUFFICIENT_BUFFER.
    static bool describe(const Entry& entry, LPINTERNET_CACHE_ENTRY_INFOA info, LPDWORD size);

private:
    static std::string idOf(std::string_view url);
    static std::optional<Entry> load(const std::filesystem::path& entryFile);
};

} // namespace sarnet
