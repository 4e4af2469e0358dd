/*
 * Turns a file: URL into a local path, opens that file as a binary stream and serves reads and
 * seeks on it like a download body. localPath removes the scheme, decodes escapes, drops a leading
 * "//" or "\\" and a "localhost" host, then turns the drive forms into "X:" before handing the
 * result to PathMapper::toUnix. open rejects anything that is not a regular file and records its
 * size once, for FILE_END seeks. A mutex keeps read and setFilePointer from interleaving on the
 * shared stream.
 */
#include "platform/inet/FileUrlRequest.h"

#include "platform/fs/PathMapper.h"
#include "platform/inet/AsciiCase.h"
#include "platform/inet/UrlEscaping.h"
#include "platform/kernel/LastError.h"

#include <cctype>

namespace sarnet {
namespace {

// Accepts "C:" and the older "C|" form; the caller rewrites the '|' to ':'.
bool startsWithDrive(std::string_view text) {
    return text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) != 0 &&
           (text[1] == ':' || text[1] == '|');
}

} // namespace

std::optional<std::filesystem::path> FileUrlRequest::localPath(std::string_view url) {
    if (!AsciiCase::startsWith(url, "file:")) {
        return std::nullopt;
    }
    std::string rest = UrlEscaping::decode(url.substr(5));
    if (rest.starts_with("//") || rest.starts_with("\\\\")) {
        rest.erase(0, 2);
        // "file://localhost/..." names this machine; any other host is not ours to read.
        if (rest.size() >= 9 && std::string_view(rest).substr(0, 9) == "localhost" &&
            (rest.size() == 9 || rest[9] == '/' || rest[9] == '\\')) {
            rest.erase(0, 9);
        }
    }
    if ((rest.starts_with('/') || rest.starts_with('\\')) && startsWithDrive(rest.substr(1))) {
        rest.erase(0, 1);
    }
    if (startsWithDrive(rest)) {
        rest[1] = ':';
    } else if (rest.starts_with('/') || rest.starts_with('\\')) {
        rest = "C:" + rest;
    } else {
        return std::nullopt;
    }
    return PathMapper::toUnix(rest);
}

std::shared_ptr<FileUrlRequest> FileUrlRequest::open(std::string_view url) {
    const auto path = localPath(url);
    if (!path) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec)) {
        // A directory also lands here, and gets ERROR_FILE_NOT_FOUND when its parent exists.
        SetLastError(std::filesystem::exists(path->parent_path(), ec) ? ERROR_FILE_NOT_FOUND
                                                                      : ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    // The size is fixed at open, so FILE_END ignores any later growth of the file.
    const auto size = std::filesystem::file_size(*path, ec);
    std::ifstream in(*path, std::ios::binary);
    if (ec || !in) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return std::shared_ptr<FileUrlRequest>(new FileUrlRequest(std::move(in), size));
}

FileUrlRequest::FileUrlRequest(std::ifstream in, std::uint64_t size)
    : m_in(std::move(in)), m_size(size) {}

bool FileUrlRequest::read(void* buffer, DWORD size, LPDWORD done) {
    std::lock_guard lock(m_mutex);
    // At end of file the stream reads short and sets failbit; gcount still gives the bytes that
    // were copied.
    m_in.read(static_cast<char*>(buffer), size);
    *done = static_cast<DWORD>(m_in.gcount());
    if (m_in.bad()) {
        SetLastError(ERROR_READ_FAULT);
        return false;
    }
    m_in.clear(); // end of file is a zero-byte read, not a failure
    return true;
}

DWORD FileUrlRequest::setFilePointer(LONG distance, DWORD method) {
    std::lock_guard lock(m_mutex);
    // Clears any stream state first so tellg and seekg below work.
    m_in.clear();
    std::int64_t base = 0;
    switch (method) {
    case FILE_BEGIN:
        break;
    case FILE_CURRENT:
        base = static_cast<std::int64_t>(m_in.tellg());
        break;
    case FILE_END:
        base = static_cast<std::int64_t>(m_size);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // With FILE_END on a 100-byte file, a distance of -10 gives 90.
    const std::int64_t target = base + distance;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    m_in.seekg(target);
    return static_cast<DWORD>(target);
}

} // namespace sarnet
