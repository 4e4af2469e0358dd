/*
 * Resolves the program a Windows command line names to a Linux path. forCommandLine picks the name
 * to look for: the application name, the quoted first word, or the shortest run of words that
 * finds something. find tries that name as a Linux absolute path, then mapped as written. For bare
 * names it then tries the two fixed Windows folders and the PATH. In every place each spelling
 * from `spellings` is tried, and a candidate counts only if it is a regular file this process may
 * execute.
 */
#include "platform/kernel/ProgramSearch.h"

#include "platform/fs/FileName.h"
#include "platform/fs/PathMapper.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace sarnet {
namespace {

namespace fs = std::filesystem;

bool isProgram(const fs::path& path) {
    std::error_code ec;
    // The error_code overload turns filesystem errors into false instead of exceptions.
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

bool endsWithExe(std::string_view name) {
    // Compared without case, so "TOOL.EXE" counts as well.
    return name.size() >= 4 && FileName::equalIgnoreCase(name.substr(name.size() - 4), ".exe");
}

// The spellings tried for one name: as written, and with ".exe" added or taken away.
std::vector<std::string> spellings(std::string_view name) {
    // The name as written comes first, so an exact match wins: "cmd" gives "cmd" then "cmd.exe",
    // and "tool.EXE" gives "tool.EXE" then "tool".
    std::vector<std::string> names{std::string(name)};
    if (endsWithExe(name)) {
        names.emplace_back(name.substr(0, name.size() - 4));
    } else {
        names.push_back(std::string(name) + ".exe");
    }
    return names;
}

bool hasDirectory(std::string_view name) {
    // A backslash, a slash or a drive colon means the name already says where the program is.
    return name.find_first_of("\\/:") != std::string_view::npos;
}

} // namespace

std::optional<fs::path> ProgramSearch::findIn(const std::string& windowsFolder,
                                              std::string_view name) {
    for (const auto& spelling : spellings(name)) {
        // With no folder, the name is mapped on its own.
        const std::string full = windowsFolder.empty() ? spelling : windowsFolder + "\\" + spelling;
        if (auto path = PathMapper::toUnix(full); path && isProgram(*path)) {
            return path;
        }
    }
    return std::nullopt;
}

std::optional<fs::path> ProgramSearch::findOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
    std::string_view rest(path);
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // The last folder has no colon after it, so `rest` empties and the loop ends. Empty
        // entries, as in "a::b", are skipped.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (folder.empty()) {
            continue;
        }
        for (const auto& spelling : spellings(name)) {
            const fs::path candidate = fs::path(folder) / spelling;
            if (isProgram(candidate)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

std::optional<fs::path> ProgramSearch::find(std::string_view name) {
    // An embedded NUL would cut the name short once it is passed on as a C string.
    if (name.empty() || name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // A Linux path to a program is taken as it is.
    if (name.front() == '/' && isProgram(fs::path(name))) {
        return fs::path(name);
    }
    if (auto found = findIn({}, name)) {
        return found;
    }
    // A name carrying a folder is not looked for anywhere else.
    if (hasDirectory(name)) {
        return std::nullopt;
    }
    for (const char* folder : {"C:\\WINDOWS\\system32", "C:\\WINDOWS"}) {
        if (auto found = findIn(folder, name)) {
            return found;
        }
    }
    return findOnPath(name);
}

std::optional<fs::path> ProgramSearch::forCommandLine(std::string_view applicationName,
                                                      std::string_view commandLine) {
    if (!applicationName.empty()) {
        return find(applicationName);
    }
    // A line of only blanks names no program.
    std::size_t start = commandLine.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    commandLine.remove_prefix(start);
    if (commandLine.front() == '"') {
        const auto close = commandLine.find('"', 1);
        // Takes the text inside the quotes, or everything after an unclosed quote: "\"C:\a
        // b\x.exe\" -y" looks for C:\a b\x.exe.
        return find(commandLine.substr(1, close == std::string_view::npos ? close : close - 1));
    }
    // Unquoted: the shortest run of words that names a program.
    for (std::size_t end = 0; end != std::string_view::npos;) {
        // For "C:\Program Files\x.exe -v", the first blank is at 10, so "C:\Program" is tried. The
        // search then resumes at 11 and finds the blank at 22, so the next try is "C:\Program
        // Files\x.exe". If that fails too, the whole line is tried, after which `end` is npos and
        // the loop stops.
        end = commandLine.find_first_of(" \t", end == 0 ? 0 : end + 1);
        if (auto found = find(commandLine.substr(0, end))) {
            return found;
        }
    }
    return std::nullopt;
}

} // namespace sarnet
