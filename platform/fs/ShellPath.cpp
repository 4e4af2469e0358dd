/*
 * Handles path text for the shell. PathRemoveFileSpecA and PathAppendA edit the caller's buffer in
 * place, treating only backslash as a separator. PathFileExistsA maps the path and stats it.
 */
#include "platform/fs/ShellPath.h"

#include "platform/fs/WindowsPath.h"
#include "platform/kernel/LastError.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// The length of the root of a path that no removal may cut: "C:\", "C:", "\\" or "\".
std::size_t rootLength(const std::string& path) {
    // "C:\x" gives 3 and "C:x" gives 2.
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
        return path.size() >= 3 && path[2] == '\\' ? 3 : 2;
    }
    if (path.rfind("\\\\", 0) == 0) {
        return 2;
    }
    return path.rfind('\\', 0) == 0 ? 1 : 0;
}

} // namespace

BOOL PathRemoveFileSpecA(LPSTR path) {
    if (path == nullptr) {
        return FALSE;
    }
    const std::string text = path;
    const std::size_t root = rootLength(text);
    const std::size_t cut = text.find_last_of('\\');
    std::size_t keep = 0;
    // For "C:\dir\file", cut 6 keeps "C:\dir". For "C:\file", cut 2 lies inside the root of 3, so
    // "C:\" is kept. For "\\server", cut 1 lies inside the root of 2, so "\\" is kept.
    if (cut == std::string::npos || cut < root) {
        keep = root;
    } else {
        keep = std::max(cut, root);
    }
    // Nothing would be removed, as for "C:\" with keep 3 equal to its size.
    if (keep >= text.size()) {
        return FALSE;
    }
    path[keep] = '\0';
    return TRUE;
}

BOOL PathFileExistsA(LPCSTR path) {
    const auto unix = sarnet::WindowsPath::resolve(path);
    struct stat st {};
    // Any failure, whether of mapping or of stat, is reported as ERROR_FILE_NOT_FOUND.
    if (!unix || ::stat(unix->c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

BOOL PathAppendA(LPSTR path, LPCSTR more) {
    if (path == nullptr || more == nullptr) {
        return FALSE;
    }
    std::string result = path;
    std::string_view tail = more;
    // Leading backslashes of `more` are dropped, so "C:\a" joined with "\b" gives "C:\a\b" with a
    // single separator.
    while (!tail.empty() && tail.front() == '\\') {
        tail.remove_prefix(1);
    }
    if (!result.empty() && result.back() != '\\' && !tail.empty()) {
        result += '\\';
    }
    result += tail;
    // The terminator needs room, so 259 characters is the most allowed. A failed join leaves the
    // buffer unchanged.
    if (result.size() >= MAX_PATH) {
        return FALSE;
    }
    std::memcpy(path, result.c_str(), result.size() + 1);
    return TRUE;
}
