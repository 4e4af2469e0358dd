/*
 * Creates child processes from Windows-style calls and gives a started program back its Windows
 * command line. CreateProcessA finds the program through ProgramSearch and splits the command line
 * into arguments. It builds the child's environment with the exact command line and this process's
 * id added, then hands the launch to ChildProcess. The resulting object goes into the HandleTable
 * twice, as both process and thread handle. In the child, GetCommandLineA reads the command-line
 * variable back and uses it only if it agrees with the arguments the process really got.
 */
#include "platform/kernel/Process.h"

#include "platform/fs/PathMapper.h"
#include "platform/kernel/ChildProcess.h"
#include "platform/kernel/CommandLine.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/ProgramSearch.h"
#include "platform/kernel/Threading.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kCommandLinePrefix = SARNET_COMMAND_LINE_VARIABLE "=";
constexpr std::string_view kStarterPrefix = SARNET_STARTER_PROCESS_VARIABLE "=";

// The environment block of a call (NAME=value strings, an empty one ends it), or ours.
std::vector<std::string> environmentFor(LPVOID block, const std::string& commandLine) {
    std::vector<std::string> entries;
    if (block != nullptr) {
        // The block is a run of NUL-terminated strings ended by an empty one: "A=1\0B=2\0\0"
        // yields two entries.
        for (const char* p = static_cast<const char*>(block); *p != '\0'; p += std::strlen(p) + 1) {
            entries.emplace_back(p);
        }
    } else {
        for (char** p = environ; p != nullptr && *p != nullptr; ++p) {
            entries.emplace_back(*p);
        }
    }
    // Copies inherited from our own starter are dropped so that the child holds exactly one of
    // each, the ones appended below.
    std::erase_if(entries, [](const std::string& e) {
        return e.starts_with(kCommandLinePrefix) || e.starts_with(kStarterPrefix);
    });
    entries.push_back(std::string(kCommandLinePrefix) + commandLine);
    entries.push_back(std::string(kStarterPrefix) + std::to_string(::getpid()));
    return entries;
}

// Our own arguments, from /proc so that no one has to hand them over.
std::vector<std::string> ownArguments() {
    // The file holds each argument followed by a NUL.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < all.size();) {
        const auto end = all.find('\0', start);
        arguments.push_back(all.substr(start, end - start));
        // A trailing NUL moves start to the end, so no empty last argument appears: "a\0b\0" gives
        // "a" and "b". An unterminated last argument is taken up to the end.
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return arguments;
}

// The command line handed down by CreateProcessA, when it is really ours: its arguments must
// be the ones we run with (a Linux program in between would have passed it on unchanged).
std::string inheritedCommandLine() {
    const char* value = std::getenv(SARNET_COMMAND_LINE_VARIABLE);
    const auto arguments = ownArguments();
    if (value != nullptr) {
        const auto split = sarnet::CommandLine::split(value);
        // The first word is skipped because the Windows program name and the Linux path we were
        // run by differ. For example, a variable of "C:\app.exe -v" splits to two words, matching
        // /proc's "/.../app.exe" and "-v". The sizes are equal and the tails are equal, so the
        // variable is used.
        if (split.size() == arguments.size() &&
            std::equal(split.begin() + (split.empty() ? 0 : 1), split.end(),
                       arguments.begin() + (arguments.empty() ? 0 : 1))) {
            return value;
        }
    }
    // No variable, or one meant for another program: our own arguments are joined and quoted
    // instead.
    return sarnet::CommandLine::join(arguments);
}

} // namespace

BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID environment, LPCSTR currentDirectory,
                    LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION processInformation) {
    if (processInformation == nullptr || startupInfo == nullptr ||
        (applicationName == nullptr && commandLine == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The command line wins when both are given; the application name serves as the line only when
    // there is none.
    const std::string line = commandLine != nullptr ? commandLine : applicationName;
    const auto program =
        sarnet::ProgramSearch::forCommandLine(applicationName ? applicationName : "", line);
    if (!program) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    sarnet::ChildProcess::Launch launch;
    launch.program = program->string();
    launch.arguments = sarnet::CommandLine::split(line);
    // A blank line splits to nothing, but the child still needs a first argument.
    if (launch.arguments.empty()) {
        launch.arguments.push_back(applicationName != nullptr ? applicationName : line);
    }
    launch.environment = environmentFor(environment, line);
    // An empty directory string is treated like null and leaves launch.directory unset.
    if (currentDirectory != nullptr && *currentDirectory != '\0') {
        const auto directory = sarnet::PathMapper::toUnix(currentDirectory);
        std::error_code ec;
        if (!directory || !fs::is_directory(*directory, ec)) {
            SetLastError(ERROR_DIRECTORY);
            return FALSE;
        }
        launch.directory = directory->string();
    }
    DWORD error = ERROR_SUCCESS;
    auto process = sarnet::ChildProcess::start(launch, error);
    if (!process) {
        SetLastError(error);
        return FALSE;
    }
    // The main thread's handle names the process as well: its id is the process id.
    processInformation->dwProcessId = process->id();
    processInformation->dwThreadId = process->id();
    // The thread handle is inserted first from a copy, because the next line moves `process` away.
    // Both handles refer to the same ChildProcess.
    processInformation->hThread = sarnet::HandleTable::insert(process);
    processInformation->hProcess = sarnet::HandleTable::insert(std::move(process));
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
    auto process = sarnet::HandleTable::get<sarnet::ChildProcess>(handle);
    if (!process || exitCode == nullptr) {
        // A bad handle is reported before a null output pointer.
        SetLastError(process ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = process->exitCode().value_or(STILL_ACTIVE);
    return TRUE;
}

BOOL TerminateProcess(HANDLE handle, UINT exitCode) {
    auto process = sarnet::HandleTable::get<sarnet::ChildProcess>(handle);
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!process->terminate(exitCode)) {
        SetLastError(ERROR_ACCESS_DENIED); // it has already ended
        return FALSE;
    }
    return TRUE;
}

DWORD GetProcessId(HANDLE handle) {
    auto process = sarnet::HandleTable::get<sarnet::ChildProcess>(handle);
    if (!process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return process->id();
}

void ExitProcess(UINT exitCode) {
    // std::exit runs static destructors and atexit handlers before the process ends.
    std::exit(static_cast<int>(exitCode));
}

LPSTR GetCommandLineA() {
    // Computed once, on the first call, and the same buffer is returned every time after.
    static std::string commandLine = inheritedCommandLine();
    return commandLine.data();
}
