// The help viewer: what it reads from its command line, what it shows, and its quitting.
#include "tools/hh/HelpViewer.h"

#include "platform/fs/Prefix.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synchronization.h"
#include "platform/kernel/Threading.h"
#include "platform/user/Messages.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

namespace {

using sarnet::tools::HelpCommandLine;
using sarnet::tools::HelpViewer;

// One parse expectation: the command line and the options, file and topic that parse must produce
// from it.
struct ParseCase {
    const char* title;
    const char* commandLine;
    std::vector<std::string> options;
    const char* file;
    const char* topic;
};

// Prints only the title, so a failing case is reported by its name rather than by its fields.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.title;
}

class HelpCommandLines : public testing::TestWithParam<ParseCase> {};

TEST_P(HelpCommandLines, Parse) {
    const auto parsed = HelpCommandLine::parse(GetParam().commandLine);
    EXPECT_EQ(parsed.options, GetParam().options);
    EXPECT_EQ(parsed.file, GetParam().file);
    EXPECT_EQ(parsed.topic, GetParam().topic);
}

// SeveralOptions shows "-MAPID" matched without regard to case, while "-800" takes no argument.
// OnlyAFolder shows that parse accepts a folder, leaving show to reject it.
const ParseCase kParseCases[] = {
    {"FileOnly", "HH C:\\Web\\help.chm", {}, "C:\\Web\\help.chm", ""},
    {"FileAndTopic", "HH C:\\Web\\help.chm::/intro.htm", {}, "C:\\Web\\help.chm", "/intro.htm"},
    {"BlanksInThePath",
     "HH C:\\Program Files\\Web Client\\help.chm  ",
     {},
     "C:\\Program Files\\Web Client\\help.chm",
     ""},
    {"EmptyOptionsTwoSpaces", "HH  C:\\help.chm", {}, "C:\\help.chm", ""},
    {"MapIdTakesItsNumber", "HH -mapid 12 C:\\help.chm", {"-mapid 12"}, "C:\\help.chm", ""},
    {"SeveralOptions",
     "hh.exe -800 -MAPID 3 C:\\a.chm::/b.htm",
     {"-800", "-MAPID 3"},
     "C:\\a.chm",
     "/b.htm"},
    {"QuotedProgram", "\"C:\\WINDOWS\\hh.exe\" C:\\a.chm", {}, "C:\\a.chm", ""},
    {"NothingNamed", "HH", {}, "", ""},
    {"OnlyAFolder", "HH C:\\Web\\", {}, "C:\\Web\\", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, HelpCommandLines, testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.title); });

class HelpViewerTest : public testing::Test {
protected:
    // Without either display variable, hasDesktop is false, so show never starts xdg-open and only
    // prints.
    void SetUp() override {
        // No desktop: the viewer prints what it shows.
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        sarnet::Prefix::root(); // the prefix's folders, made on first use
        // Creates help.chm on the prefix's drive C, so "C:\help.chm" names an existing file.
        std::ofstream(m_prefix.driveC() / "help.chm") << "ITSF";
    }

    // Declaration order is construction order: the prefix exists before SetUp runs, and the
    // streams exist before m_viewer stores references to them.
    sarnet::test::TempPrefix m_prefix;
    std::ostringstream m_out;
    std::ostringstream m_err;
    HelpViewer m_viewer{m_out, m_err};
};

TEST_F(HelpViewerTest, PrintsTheFileAndTopicItShows) {
    // The path is echoed as written, not as found on disk, and "-mapid 4" appears as one option.
    EXPECT_TRUE(m_viewer.show(HelpCommandLine::parse("HH -mapid 4 c:\\HELP.chm::/a.htm")));
    EXPECT_EQ(m_out.str(), "HH: showing c:\\HELP.chm, topic /a.htm, option -mapid 4\n");
    EXPECT_EQ(m_err.str(), "");
}

TEST_F(HelpViewerTest, FilesItCannotOpenAreReported) {
    // In turn: a file that does not exist, a folder, no file at all, and a file on drive Q:.
    for (const char* line : {"HH C:\\missing.chm", "HH C:\\WINDOWS", "HH", "HH Q:\\help.chm"}) {
        m_err.str("");
        EXPECT_FALSE(m_viewer.show(HelpCommandLine::parse(line))) << line;
        EXPECT_NE(m_err.str(), "") << line;
    }
    // Each failure returns before the summary is printed, so the output stream stays empty.
    EXPECT_EQ(m_out.str(), "");
}

TEST_F(HelpViewerTest, ViewerStartedAsHhEndsOnWmQuit) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    // A writable array, because CreateProcessA takes a non-const command-line buffer.
    char line[] = "HH C:\\help.chm::/a.htm";
    ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &started));
    // The message is refused until the viewer's queue exists.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Keeps posting until the post is accepted or 10 seconds pass. The viewer creates its queue
    // with PeekMessageA early in main.
    while (!PostThreadMessageA(started.dwThreadId, WM_QUIT, 0, 0) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(WaitForSingleObject(started.hProcess, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 99;
    EXPECT_TRUE(GetExitCodeProcess(started.hProcess, &exitCode));
    // The viewer's message loop returns WM_QUIT's wParam, here 0, as its exit code.
    EXPECT_EQ(exitCode, 0u);
    // Ends a viewer that is still running, so it does not outlive the test.
    if (exitCode == STILL_ACTIVE)
        TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
}

// A starter that is gone before the viewer looks at its parent must still end the viewer:
// otherwise it stays behind for good, unseen, holding whatever its starter gave it.
TEST_F(HelpViewerTest, ViewerEndsWhenItsStarterIsAlreadyGone) {
    // The pipe carries the viewer's process id from the short-lived starter back to the test.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t starter = ::fork();
    ASSERT_NE(starter, -1);
    // The forked starter starts the viewer and exits at once, so the viewer loses its starter
    // almost immediately.
    if (starter == 0) {
        ::close(fds[0]);
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started = {};
        char line[] = "HH C:\\help.chm";
        pid_t viewer = 0;
        if (CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &started))
            viewer = static_cast<pid_t>(started.dwProcessId);
        (void)!::write(fds[1], &viewer, sizeof(viewer));
        ::_exit(0);
    }
    ::close(fds[1]);
    pid_t viewer = 0;
    // The starter writes 0 when CreateProcessA fails, which the ASSERT_GT below catches.
    ASSERT_EQ(::read(fds[0], &viewer, sizeof(viewer)), static_cast<ssize_t>(sizeof(viewer)));
    ::close(fds[0]);
    ::waitpid(starter, nullptr, 0);
    ASSERT_GT(viewer, 0);

    // Reparented elsewhere, the viewer is not ours to wait for: watch its process entry.
    const auto gone = [viewer] {
        // Gone means: no such process, an unreadable stat line, or state 'Z'. For "1234 (hh) Z 1",
        // the last ')' is at index 8 and index 10 holds 'Z'. rfind is used because the name itself
        // may contain ')'.
        if (::kill(viewer, 0) == -1 && errno == ESRCH)
            return true;
        std::ifstream stat("/proc/" + std::to_string(viewer) + "/stat");
        std::string text;
        std::getline(stat, text);
        const auto close = text.rfind(')');
        return text.empty() ||
               (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 50 ms for up to 10 seconds, since the test is not the viewer's parent and cannot
    // wait for it.
    while (!gone() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(gone());
    // Kills a viewer that outlived the deadline, so it is not left running after the test.
    if (!gone())
        ::kill(viewer, SIGKILL);
}

// Here the starter is a shell that exits right after launching the viewer, and the viewer is
// expected to notice and end.
TEST_F(HelpViewerTest, ViewerStartedFromAShellEndsWithIt) {
    // The shell starts the viewer in the background, tells its process id and ends at once.
    const auto hh = sarnet::test::buildBin() / "hh";
    const sarnet::test::ProgramRun run("/bin/sh",
                                       {"-c", "'" + hh.string() + "' 'C:\\help.chm' & echo $!"});
    ASSERT_EQ(run.exitCode(), 0) << run.errors();
    // The shell's only output is that pid, which stol reads, ignoring the trailing newline.
    const pid_t viewer = static_cast<pid_t>(std::stol(run.output()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ended = false;
    // kill with signal 0 only probes the process: a nonzero result means it can no longer be
    // signalled.
    while (!(ended = ::kill(viewer, 0) != 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ended);
    if (!ended)
        ::kill(viewer, SIGKILL);
}

} // namespace
