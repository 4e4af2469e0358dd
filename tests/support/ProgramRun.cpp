/*
 * Runs a program to its end, with standard input opened on /dev/null and standard output and error
 * redirected into two unlinked temporary files, then reads both files back into strings. If the
 * spawn fails, errors() holds a message and the exit code stays -1.
 */
#include "tests/support/ProgramRun.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sarnet::test {
namespace {

// An unnamed temporary file: the output lands there so that no pipe can fill up.
int temporaryFile() {
    // mkstemp rewrites the XXXXXX in place, hence the writable buffer. Unlinking right away makes
    // the file vanish as soon as both descriptors are closed.
    std::string pattern = (std::filesystem::temp_directory_path() / "sarnet-run-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    if (fd >= 0) {
        ::unlink(pattern.c_str());
    }
    return fd;
}

std::string readAll(int fd) {
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

} // namespace

ProgramRun::ProgramRun(const std::filesystem::path& program,
                       const std::vector<std::string>& arguments) {
    const int out = temporaryFile();
    const int err = temporaryFile();
    if (out < 0 || err < 0) {
        m_errors = "cannot make temporary files";
        return;
    }
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        int status = 0;
        // The exit code is set only on a normal exit; a death by signal keeps -1.
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            m_exitCode = WEXITSTATUS(status);
        }
        // Reading starts only after waitpid. A file never blocks the writer the way a full pipe
        // would, so the child can write any amount without the parent reading at the same time.
        m_output = readAll(out);
        m_errors = readAll(err);
    } else {
        m_errors = "cannot start " + words[0];
    }
    ::close(out);
    ::close(err);
}

} // namespace sarnet::test
