/*
 * Translates paths between Windows and Linux form; only drives C and Z are known. toUnix splits a
 * Windows path into a DrivePath and starts relative paths from the current folder, as placed by
 * locate. It folds "." and "..", converts each name from ANSI to UTF-8, and then resolve matches
 * existing names without regard to case. toWindows uses locate to decide whether a Linux path lies
 * under the prefix's drive_c (C:) or elsewhere (Z:). It then joins the names, converted back to
 * ANSI, with backslashes.
 */
#include "platform/fs/PathMapper.h"

#include "platform/fs/FileName.h"
#include "platform/fs/Prefix.h"
#include "platform/nls/Ansi.h"

#include <cctype>
#include <vector>

namespace sarnet {
namespace {

namespace fs = std::filesystem;

// A location as a drive letter and the names below that drive's root.
struct DrivePath {
    // Z: is the default drive, the one for any place outside drive_c.
    char drive = 'Z';
    std::vector<std::string> names;
};

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Empty pieces are dropped, so "\a\\b\" gives {"a", "b"}, and leading, doubled or trailing
// separators add nothing.
std::vector<std::string> split(std::string_view path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (i > start) {
                names.emplace_back(path.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return names;
}

// Only C and Z have roots. Asking for C goes through Prefix::driveC, which may create the prefix
// folders on first use.
std::optional<fs::path> driveRoot(char letter) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'C':
        return Prefix::driveC();
    case 'Z':
        return fs::path("/");
    default:
        return std::nullopt;
    }
}

// The names of `path` below `base`, or nothing when `path` is not inside `base`.
std::optional<std::vector<std::string>> namesBelow(const fs::path& path, const fs::path& base) {
    // Empty elements, which std::filesystem yields for a trailing separator, are skipped on both
    // sides. For example, /h/.sarnet/drive_c/WINDOWS below /h/.sarnet/drive_c gives {"WINDOWS"}.
    auto p = path.begin();
    for (const auto& b : base) {
        if (b.empty()) {
            continue;
        }
        while (p != path.end() && p->empty()) {
            ++p;
        }
        if (p == path.end() || *p != b) {
            return std::nullopt;
        }
        ++p;
    }
    std::vector<std::string> names;
    for (; p != path.end(); ++p) {
        if (!p->empty() && *p != "/") {
            names.push_back(p->string());
        }
    }
    return names;
}

DrivePath locate(const fs::path& unixPath) {
    std::error_code ec;
    // An empty path stands for the current folder. lexically_normal folds "." and ".." by text
    // alone, without following links.
    fs::path absolute = fs::absolute(unixPath.empty() ? fs::path(".") : unixPath, ec);
    absolute = absolute.lexically_normal();
    const fs::path driveC = Prefix::driveC();
    if (auto names = namesBelow(absolute, driveC)) {
        return {'C', std::move(*names)};
    }
    // The same place may be reached through a link; compare the resolved forms as well.
    const fs::path resolved = fs::weakly_canonical(absolute, ec);
    const fs::path resolvedC = fs::weakly_canonical(driveC, ec);
    if (!ec && !resolved.empty()) {
        if (auto names = namesBelow(resolved, resolvedC)) {
            return {'C', std::move(*names)};
        }
    }
    // Anything not under drive_c is given as Z: with all its names below the Linux root.
    return {'Z', *namesBelow(absolute, fs::path("/"))};
}

// Empty when the process's current folder cannot be read. Callers then reject relative paths.
std::optional<DrivePath> currentDirectory() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec) {
        return std::nullopt;
    }
    return locate(cwd);
}

// The entry of `dir` that is `name` apart from case: the exact name first, then the first
// other spelling in name order so that the choice does not depend on directory order.
std::optional<std::string> findEntry(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    // symlink_status does not follow links, so an exact name that is a dangling link is still
    // taken as it stands.
    if (fs::symlink_status(dir / name, ec).type() != fs::file_type::not_found && !ec) {
        return name;
    }
    std::optional<std::string> best;
    // The smallest case-insensitive match in byte order is kept. For "readme" with entries
    // "ReadMe" and "README", "README" wins because 'E' sorts before 'e'.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (FileName::equalIgnoreCase(entry, name) && (!best || entry < *best)) {
            best = std::move(entry);
        }
    }
    return best;
}

// Once a name has no match, no later folder can exist, so every remaining name is appended as
// given. For example, C:\windows\new\file gives drive_c/WINDOWS/new/file when only WINDOWS exists.
fs::path resolve(fs::path path, const std::vector<std::string>& names) {
    bool existing = true;
    for (const auto& name : names) {
        if (existing) {
            if (auto entry = findEntry(path, name)) {
                path /= *entry;
                continue;
            }
            existing = false;
        }
        path /= name;
    }
    return path;
}

} // namespace

std::optional<fs::path> PathMapper::toUnix(std::string_view windowsPath) {
    // An empty path or one with an embedded NUL cannot be mapped.
    if (windowsPath.empty() || windowsPath.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view rest = windowsPath;
    // The "\\?\" long-path prefix is stripped, so "\\?\C:\x" is read as "C:\x".
    if (rest.substr(0, 4) == "\\\\?\\") {
        rest.remove_prefix(4);
    }
    if (rest.size() >= 2 && isSeparator(rest[0]) && isSeparator(rest[1])) {
        return std::nullopt; // network shares do not exist here
    }

    DrivePath target;
    const bool hasDrive =
        rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]));
    if (hasDrive) {
        target.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
        rest.remove_prefix(2);
        // Drives other than C and Z, for example "D:\x", are rejected.
        if (!driveRoot(target.drive)) {
            return std::nullopt;
        }
        // "C:name" is relative to the current directory when that is on the same drive.
        if (rest.empty() || !isSeparator(rest[0])) {
            // When the current folder is on another drive, "C:foo" is taken from that drive's
            // root, as C:\foo.
            if (auto cwd = currentDirectory(); cwd && cwd->drive == target.drive) {
                target.names = std::move(cwd->names);
            }
        }
    } else {
        // A path without a drive uses the current folder's drive. "\foo" starts at that drive's
        // root, "foo" at the current folder.
        auto cwd = currentDirectory();
        if (!cwd) {
            return std::nullopt;
        }
        target.drive = cwd->drive;
        if (!isSeparator(rest[0])) {
            target.names = std::move(cwd->names);
        }
    }

    for (auto& name : split(rest)) {
        if (name == ".") {
            continue;
        }
        // ".." at the root is dropped, so "C:\..\x" maps to C:\x.
        if (name == "..") {
            if (!target.names.empty()) {
                target.names.pop_back();
            }
            continue;
        }
        target.names.push_back(Ansi::toUtf8(name));
    }
    // By this point target.drive is C or Z, checked above or taken from locate, so driveRoot has a
    // value.
    return resolve(*driveRoot(target.drive), target.names);
}

std::string PathMapper::toWindows(const fs::path& unixPath) {
    const DrivePath location = locate(unixPath);
    // The drive part is always "C:\" or "Z:\". Names {"WINDOWS", "Temp"} give "C:\WINDOWS\Temp",
    // and no names gives just the root.
    std::string out{location.drive, ':', '\\'};
    for (std::size_t i = 0; i < location.names.size(); ++i) {
        if (i > 0) {
            out += '\\';
        }
        out += Ansi::fromUtf8(location.names[i]);
    }
    return out;
}

} // namespace sarnet
