// Finding the program a command line names: as written (a Windows path, mapped; relative to
// the current directory), then in the system folder, the Windows folder and the Linux PATH,
// each with and without ".exe". Prefix programs are links to Linux programs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sarnet {

class ProgramSearch {
public:
    // The program of `applicationName`, or, when that is empty, of the command line's first
    // word. An unquoted first word holding blanks is tried word by word as the platform does
    // ("C:\Program Files\x.exe" is tried as "C:\Program", then as the whole).
    static std::optional<std::filesystem::path> forCommandLine(std::string_view applicationName,
                                                               std::string_view commandLine);

    static std::optional<std::filesystem::path> find(std::string_view name);

private:
    static std::optional<std::filesystem::path> findIn(const std::string& windowsFolder,
                                                       std::string_view name);
    static std::optional<std::filesystem::path> findOnPath(std::string_view name);
};

} // namespace sarnet
