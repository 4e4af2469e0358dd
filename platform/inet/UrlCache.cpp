/*
 * Keeps the URL cache as files in Prefix::urlCache(). idOf maps each URL to the first ten bytes of
 * its SHA-1 in hex, giving a key=value text file "<id>.entry" and optionally a content file "<id>"
 * or "<id>.<ext>". commit moves the content into place first, then writes the entry file through a
 * staging file and a rename. load parses an entry file back, taking the time from the entry file
 * and the size from the content file. find rejects an entry whose stored URL differs from the one
 * asked for, and describe lays an Entry out in a caller's WinINet buffer.
 */
#include "platform/inet/UrlCache.h"

#include "platform/fs/PathMapper.h"
#include "platform/fs/Prefix.h"
#include "platform/inet/AsciiCase.h"
#include "platform/kernel/LastError.h"

#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace sarnet {
namespace {

constexpr std::string_view kEntrySuffix = ".entry";

// Converts to system time, counts 100 ns units since the Unix epoch, adds the fixed offset between
// the two epochs, and splits the 64-bit count into its low and high halves.
FILETIME fileTimeOf(std::filesystem::file_time_type time) {
    // FILETIME counts 100 ns steps since 1601-01-01.
    const auto system = std::chrono::file_clock::to_sys(time);
    const auto since1970 =
        std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count();
    const auto ticks = static_cast<std::uint64_t>(since1970 / 100) + 116444736000000000ull;
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// Keeps only ASCII letters and digits, at most 16 of them, so the extension cannot put separators
// or dots into the content file name. For example, "tar.gz" becomes "targz".
std::string extensionOf(std::string_view extension) {
    std::string out;
    for (const char c : extension) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0 && out.size() < 16) {
            out += c;
        }
    }
    return out;
}

// Writes to a fresh staging file in the cache folder and renames it over `path`. Because the
// rename stays within one folder, a reader finds either the old file or the new one in full.
bool writeWhole(const std::filesystem::path& path, const std::string& text) {
    const auto staging = UrlCache::stagingFile();
    {
        // The block ends the stream's life, which closes the file before it is renamed.
        std::ofstream out(staging, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) {
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(staging, path, ec);
    return !ec;
}

} // namespace

// Hex-encodes the first 10 digest bytes, so every id is 20 uppercase characters. URLs that differ
// only in letter case get different ids.
std::string UrlCache::idOf(std::string_view url) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(url.data()), url.size(), digest);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string id;
    for (int i = 0; i < 10; ++i) {
        id += kHex[digest[i] >> 4];
        id += kHex[digest[i] & 0xF];
    }
    return id;
}

// The process id and a per-process atomic counter make each name distinct across processes sharing
// the prefix and across threads. Creating the folder here lets a first commit or download start
// with no cache folder; a failure to create it is ignored at this point.
std::filesystem::path UrlCache::stagingFile() {
    static std::atomic<unsigned> counter{0};
    const auto dir = Prefix::urlCache();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir / (".staging-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
}

// Splits each line at its first '=', so a URL may itself contain '='. Lines without '=' and
// unknown keys are skipped, a later duplicate key overrides an earlier one, and non-numeric type
// text gives 0. An entry without a URL counts as absent.
std::optional<UrlCache::Entry> UrlCache::load(const std::filesystem::path& entryFile) {
    std::ifstream in(entryFile, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    Entry entry;
    std::string line;
    std::string fileName;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "type") {
            entry.type = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (key == "url") {
            entry.url = value;
        } else if (key == "file") {
            fileName = value;
        } else if (key == "extension") {
            entry.extension = value;
        }
    }
    if (entry.url.empty()) {
        return std::nullopt;
    }
    std::error_code ec;
    // The entry file's write time stands for the entry's modification time.
    entry.modified = fileTimeOf(std::filesystem::last_write_time(entryFile, ec));
    if (!fileName.empty()) {
        entry.file = entryFile.parent_path() / fileName;
        // If the content file is gone, the path is kept and the size reads 0.
        entry.size = std::filesystem::file_size(entry.file, ec);
        if (ec) {
            entry.size = 0;
        }
    }
    return entry;
}

// Reads every "*.entry" file in the folder, so the cost grows with the cache. "*" also means all
// entries, and a missing folder yields an empty list. Sorting compares bytes, so uppercase URLs
// come before lowercase ones even though matching ignores case.
std::vector<UrlCache::Entry> UrlCache::entries(std::string_view pattern) {
    const bool all = pattern.empty() || pattern == "*.*" || pattern == "*";
    std::vector<Entry> found;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(Prefix::urlCache(), ec)) {
        const auto name = item.path().filename().string();
        if (!name.ends_with(kEntrySuffix)) {
            continue;
        }
        if (auto entry = load(item.path());
            entry && (all || AsciiCase::startsWith(entry->url, pattern))) {
            found.push_back(std::move(*entry));
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Entry& a, const Entry& b) { return a.url < b.url; });
    return found;
}

// The stored URL must equal the one asked for exactly; two URLs that share an id therefore never
// answer for each other.
std::optional<UrlCache::Entry> UrlCache::find(std::string_view url) {
    auto entry = load(Prefix::urlCache() / (idOf(url) + std::string(kEntrySuffix)));
    if (entry && entry->url != url) {
        return std::nullopt;
    }
    return entry;
}

// Once the entry is found, removal errors are ignored and the call reports success.
bool UrlCache::remove(std::string_view url) {
    const auto entry = find(url);
    if (!entry) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::error_code ec;
    std::filesystem::remove(Prefix::urlCache() / (idOf(url) + std::string(kEntrySuffix)), ec);
    if (!entry->file.empty()) {
        std::filesystem::remove(entry->file, ec);
    }
    return true;
}

bool UrlCache::commit(std::string_view url, DWORD type, const std::filesystem::path& content,
                      std::string_view extension) {
    // CR and LF are refused because each entry field must fit on one line of the entry file.
    if (url.empty() || url.find_first_of("\r\n") != std::string_view::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const auto dir = Prefix::urlCache();
    const std::string id = idOf(url);
    const std::string ext = extensionOf(extension);
    std::string fileName;
    std::error_code ec;
    // The content takes the URL's id as its name, plus "." and the filtered extension when there
    // is one, and replaces any content file of that name.
    if (!content.empty()) {
        fileName = ext.empty() ? id : id + "." + ext;
        std::filesystem::rename(content, dir / fileName, ec);
        if (ec) {
            // Content outside the cache's file system is copied instead.
            std::filesystem::copy_file(content, dir / fileName,
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
        if (ec) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
    }
    // The entry file is written only after the content is in place, so a reader never finds an
    // entry pointing at content that has not arrived yet.
    const std::string text = "type=" + std::to_string(type) + "\nurl=" + std::string(url) +
                             "\nfile=" + fileName + "\nextension=" + ext + "\n";
    if (!writeWhole(dir / (id + std::string(kEntrySuffix)), text)) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

bool UrlCache::describe(const Entry& entry, LPINTERNET_CACHE_ENTRY_INFOA info, LPDWORD size) {
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // An entry without content reports an empty local file name, not a null pointer.
    const std::string local =
        entry.file.empty() ? std::string() : PathMapper::toWindows(entry.file);
    const DWORD needed = static_cast<DWORD>(sizeof(INTERNET_CACHE_ENTRY_INFOA) + entry.url.size() +
                                            1 + local.size() + 1 + entry.extension.size() + 1);
    if (info == nullptr || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memset(info, 0, sizeof *info);
    // info + 1 points just past the struct; every string pointer handed back points into the
    // caller's own buffer.
    char* strings = reinterpret_cast<char*>(info + 1);
    const auto place = [&strings](const std::string& text) {
        char* start = strings;
        std::memcpy(strings, text.c_str(), text.size() + 1);
        strings += text.size() + 1;
        return start;
    };
    info->dwStructSize = sizeof(INTERNET_CACHE_ENTRY_INFOA);
    info->lpszSourceUrlName = place(entry.url);
    info->lpszLocalFileName = place(local);
    info->lpszFileExtension = place(entry.extension);
    info->CacheEntryType = entry.type;
    // The use count is fixed at 1, and all three times report the entry file's write time, the
    // only time stored.
    info->dwUseCount = 1;
    info->dwSizeLow = static_cast<DWORD>(entry.size & 0xFFFFFFFFu);
    info->dwSizeHigh = static_cast<DWORD>(entry.size >> 32);
    info->LastModifiedTime = entry.modified;
    info->LastAccessTime = entry.modified;
    info->LastSyncTime = entry.modified;
    *size = needed;
    return true;
}

} // namespace sarnet
