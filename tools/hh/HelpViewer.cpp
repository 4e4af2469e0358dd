/*
 * Checks that the requested help file exists and is not a folder, and that its Windows path maps
 * to a Unix one. If any check fails, it reports on the error stream and returns false. Otherwise
 * it prints a one-line summary of the file, topic and options. When DISPLAY or WAYLAND_DISPLAY is
 * set to a non-empty value, it also runs xdg-open on the Unix path and waits for it. A failed
 * desktop open is only reported, and show still returns true.
 */
#include "tools/hh/HelpViewer.h"

#include "platform/fs/FileInfo.h"
#include "platform/fs/Files.h"
#include "platform/fs/PathMapper.h"

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace sarnet::tools {

bool HelpViewer::show(const HelpCommandLine& request) {
    if (request.file.empty()) {
        m_err << "HH: no help file named\n";
        return false;
    }
    const DWORD attributes = GetFileAttributesA(request.file.c_str());
    const auto unixPath = PathMapper::toUnix(request.file);
    // All three checks share one message, so a missing file, a folder and an unmappable path look
    // the same to the caller.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !unixPath) {
        m_err << "HH: cannot open the file: " << request.file << "\n";
        return false;
    }
    m_out << "HH: showing " << request.file;
    if (!request.topic.empty())
        m_out << ", topic " << request.topic;
    for (const auto& option : request.options)
        m_out << ", option " << option;
    // Flushing here writes the summary before any xdg-open child runs and prints its own output.
    m_out << "\n" << std::flush;
    if (hasDesktop() && !openOnDesktop(unixPath->string()))
        m_err << "HH: the desktop could not open " << unixPath->string() << "\n";
    return true;
}

bool HelpViewer::hasDesktop() {
    // A variable that is set but empty counts as no desktop.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return true;
    }
    return false;
}

bool HelpViewer::openOnDesktop(const std::string& unixPath) {
    const char* argv[] = {"xdg-open", unixPath.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // Success needs a normal exit with status 0, so a signal or a nonzero status from xdg-open
    // counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace sarnet::tools
