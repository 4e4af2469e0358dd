/*
 * Builds the whole listing when the search is constructed. "." and ".." come first, then the
 * matching names sorted without regard to case. add turns each one into a WIN32_FIND_DATAA, and
 * next hands the entries out in order under a mutex.
 */
#include "platform/fs/FindSearch.h"

#include "platform/fs/FileName.h"
#include "platform/fs/WindowsPath.h"
#include "platform/nls/Ansi.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace sarnet {

FindSearch::FindSearch(const std::filesystem::path& folder, std::string_view pattern) {
    // A drive root lists no dot entries. Elsewhere, each dot entry is listed only if the pattern
    // matches it.
    if (!WindowsPath::isDriveRoot(folder)) {
        for (const char* dot : {".", ".."}) {
            if (FileName::matches(pattern, dot)) {
                add(folder / dot, dot);
            }
        }
    }
    std::vector<std::string> names;
    std::error_code ec;
    // Iterating with an error_code ends the loop quietly on an error and keeps the names already
    // gathered.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (FileName::matches(pattern, name)) {
            names.push_back(std::move(name));
        }
    }
    // Only the real names are sorted, so the dot entries added earlier stay in front.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return FileName::lessIgnoreCase(a, b);
    });
    for (const auto& name : names) {
        add(folder / name, Ansi::fromUtf8(name));
    }
}

void FindSearch::add(const std::filesystem::path& path, std::string_view ansiName) {
    // The name and its terminating zero must fit in cFileName. data is zero-filled, so the memcpy
    // below leaves the terminator in place.
    if (ansiName.size() >= MAX_PATH) {
        return; // a name this long cannot be reported
    }
    struct stat st {};
    // stat() follows links. The lstat() fallback keeps a link whose target is gone in the listing.
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) {
        return; // gone since the listing
    }
    WIN32_FIND_DATAA data{};
    // A link is listed as a link so that a walk through the tree does not descend into it.
    const DWORD link = FileInfo::linkAttributes(path);
    data.dwFileAttributes = link != 0 ? link : FileInfo::attributes(st);
    data.ftCreationTime = FileInfo::fileTime(st.st_ctim);
    data.ftLastAccessTime = FileInfo::fileTime(st.st_atim);
    data.ftLastWriteTime = FileInfo::fileTime(st.st_mtim);
    // Folders report a size of 0. For example, a file of 0x140000000 bytes gives a high part of 1
    // and a low part of 0x40000000.
    if (!S_ISDIR(st.st_mode)) {
        const auto size = static_cast<std::uint64_t>(st.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    }
    std::memcpy(data.cFileName, ansiName.data(), ansiName.size());
    m_entries.push_back(data);
}

bool FindSearch::next(WIN32_FIND_DATAA& data) {
    // The lock makes advancing m_next safe when the same handle is used from several threads.
    std::lock_guard lock(m_mutex);
    if (m_next >= m_entries.size()) {
        return false;
    }
    data = m_entries[m_next++];
    return true;
}

} // namespace sarnet
