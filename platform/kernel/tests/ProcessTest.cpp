/*
 * Tests process creation through the platform's CreateProcessA, using a recorder program copied
 * into a temporary prefix at Windows paths. SetUp points KERNEL_TEST_RECORD at a file in the
 * prefix before any child starts. Each run child writes what it saw into that file, and record()
 * reads the file and deletes it so the next run starts clean. install() places the recorder and
 * run() starts a command line and waits for it. The tests check search order, argument splitting,
 * start failures with their error codes, exit codes, ids, termination and reaping.
 */
#include "platform/fs/PathMapper.h"
#include "platform/kernel/Kernel.h"
#include "tests/support/TempPrefix.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the recorder wrote: command line, directory, program file, then its arguments.
struct Record {
    std::string commandLine;
    std::string directory;
    std::string program;
    // Every line after the third, one per argument the child split off, in order.
    std::vector<std::string> arguments;
};

class ProcessTest : public testing::Test {
protected:
    void SetUp() override {
        // Set before any child starts: with a null environment CreateProcessA gives the child this
        // process's environment, so the child finds this test's own record file.
        recordFile = prefix.path() / "record.txt";
        ::setenv("KERNEL_TEST_RECORD", recordFile.c_str(), 1);
    }
    // Cleared so the variable does not outlive this test's prefix.
    void TearDown() override { ::unsetenv("KERNEL_TEST_RECORD"); }

    // A copy of the recorder at `windowsPath` (or a link to it), returning its Linux path.
    fs::path install(const std::string& windowsPath, bool asLink = false) {
        // toUnix's result is dereferenced unchecked, so windowsPath must be a path the mapper can
        // place under the prefix.
        const auto target = *sarnet::PathMapper::toUnix(windowsPath);
        fs::create_directories(target.parent_path());
        fs::remove(target); // the prefix may already link a tool of that name
        if (asLink) {
            // A link lets the search test expect the link's target, the recorder itself, as the
            // program that ran.
            fs::create_symlink(KERNEL_TEST_RECORDER, target);
        } else {
            fs::copy_file(KERNEL_TEST_RECORDER, target, fs::copy_options::overwrite_existing);
        }
        return target;
    }

    // Runs `commandLine` to its end; false when it could not start.
    bool run(const std::string& commandLine, DWORD* exitCode = nullptr,
             const char* applicationName = nullptr, const char* directory = nullptr) {
        // CreateProcessA takes a writable buffer, so the const argument is copied first.
        std::string line = commandLine;
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        // A null environment passes this process's environment, including KERNEL_TEST_RECORD, to
        // the child.
        if (!CreateProcessA(applicationName, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                            nullptr, directory, &startup, &info)) {
            // Returns before any other call so the caller can still read GetLastError() for the
            // failed start.
            return false;
        }
        // A 20-second bound keeps a hung child from stalling the suite; a time-out fails the test,
        // but both handles are still closed below.
        EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
        if (exitCode != nullptr) {
            EXPECT_TRUE(GetExitCodeProcess(info.hProcess, exitCode));
        }
        // The child's exit does not close these handles, so every started run closes both.
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return true;
    }

    // Reads three fixed lines, then takes every remaining line as an argument; a missing file
    // yields an empty Record. Deleting the file means each call sees only the latest run, and the
    // failure test can check that no child wrote it.
    Record record() {
        std::ifstream in(recordFile);
        Record r;
        std::getline(in, r.commandLine);
        std::getline(in, r.directory);
        std::getline(in, r.program);
        for (std::string line; std::getline(in, line);) {
            r.arguments.push_back(line);
        }
        fs::remove(recordFile);
        return r;
    }

    sarnet::test::TempPrefix prefix;
    fs::path recordFile;
};

// A /proc entry stays while the Linux kernel still knows the process, zombie included, so its
// absence shows the child was reaped.
bool processExists(DWORD pid) {
    return fs::exists("/proc/" + std::to_string(pid));
}

} // namespace

// The command line must come back byte for byte, runs of spaces included, while the arguments
// follow the platform's splitting. In a\\"b c" the two backslashes before a quote halve to one,
// and the quote opens a span that keeps the space, giving a\b c. In d\"e the single backslash
// escapes the quote, giving d"e.
TEST_F(ProcessTest, ChildSeesTheExactCommandLineAndItsSplitArguments) {
    install("C:\\WINDOWS\\system32\\Regsvr32.exe");
    const std::string line =
        R"(C:\WINDOWS\system32\Regsvr32.exe /s   "C:\Program Files\A B\x.dll" a\\"b c" d\"e)";
    ASSERT_TRUE(run(line)) << GetLastError();
    const Record r = record();
    EXPECT_EQ(r.commandLine, line);
    const std::vector<std::string> expected = {R"(C:\WINDOWS\system32\Regsvr32.exe)", "/s",
                                               R"(C:\Program Files\A B\x.dll)", R"(a\b c)",
                                               R"(d"e)"};
    EXPECT_EQ(r.arguments, expected);
}

// windows and linked are installed only so that rec.exe and hh.exe exist in C:\WINDOWS. Bare rec
// must resolve to system32 ahead of that directory, and HH must resolve through the link.
TEST_F(ProcessTest, ProgramsAreSearchedInThePlatformsOrder) {
    const fs::path system = install("C:\\WINDOWS\\system32\\rec.exe");
    const fs::path windows = install("C:\\WINDOWS\\rec.exe");
    const fs::path onlyWindows = install("C:\\WINDOWS\\winonly.exe");
    const fs::path tools = install("C:\\Tools\\tool.exe");
    const fs::path spaced = install("C:\\Program Files\\My Tools\\spaced.exe");
    const fs::path linked = install("C:\\WINDOWS\\hh.exe", true);
    const fs::path linuxDir = prefix.path() / "linuxbin";
    fs::create_directories(linuxDir);
    // Putting linuxDir first on the host PATH lets a bare name, with or without .exe, fall through
    // to a Linux executable, as the last two cases expect.
    fs::copy_file(KERNEL_TEST_RECORDER, linuxDir / "linuxrec");
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (linuxDir.string() + ":" + oldPath).c_str(), 1);

    struct Case {
        const char* line;
        fs::path ran;
    };
    // Names match case-insensitively and .exe is added when it is missing (REC.EXE,
    // c:\tools\TOOL). An unquoted path containing spaces must still resolve to spaced.exe.
    const Case cases[] = {
        {"rec a", system},
        {"REC.EXE a", system},
        {"winonly", onlyWindows},
        {"C:\\Tools\\tool.exe x", tools},
        {"c:\\tools\\TOOL x", tools},
        {"\"C:\\Program Files\\My Tools\\spaced.exe\" x", spaced},
        {"C:\\Program Files\\My Tools\\spaced.exe x", spaced},
        {"HH C:\\help.chm", fs::canonical(KERNEL_TEST_RECORDER)},
        {"linuxrec", fs::canonical(linuxDir / "linuxrec")},
        {"linuxrec.exe", fs::canonical(linuxDir / "linuxrec")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(run(c.line)) << GetLastError();
        const Record r = record();
        // Both sides are canonical, so the link and the prefix's own spelling of paths compare
        // equal.
        EXPECT_EQ(fs::path(r.program), fs::canonical(c.ran));
        EXPECT_EQ(r.commandLine, c.line);
    }
    ::setenv("PATH", oldPath.c_str(), 1);
    (void)windows;
    (void)linked;
}

TEST_F(ProcessTest, ApplicationNameChoosesTheProgramAndTheCommandLineStaysAsGiven) {
    install("C:\\Tools\\tool.exe");
    // The application name picks the program, while the recorder still splits the unrelated
    // command line into anything, at, all.
    ASSERT_TRUE(run("anything at all", nullptr, "C:\\Tools\\tool.exe"));
    Record r = record();
    EXPECT_EQ(r.commandLine, "anything at all");
    EXPECT_EQ(r.arguments, (std::vector<std::string>{"anything", "at", "all"}));

    // Without a command line the application name is the command line.
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // run() always passes a buffer, so this call is made directly with a null command line.
    ASSERT_TRUE(CreateProcessA("C:\\Tools\\tool.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &info));
    WaitForSingleObject(info.hProcess, 20000);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
    r = record();
    EXPECT_EQ(r.commandLine, "C:\\Tools\\tool.exe");
}

// Every case must fail before any child starts, which the final check confirms by finding no
// record file.
TEST_F(ProcessTest, FailuresToStartGiveThePlatformsErrors) {
    const fs::path plain = prefix.driveC() / "plain.exe";
    // A file with the right name but text content, which the table expects to give
    // ERROR_FILE_NOT_FOUND.
    std::ofstream(plain) << "text";
    install("C:\\Tools\\tool.exe");
    struct Case {
        const char* application;
        const char* line;
        const char* directory;
        DWORD error;
    };
    const Case cases[] = {
        {nullptr, "nosuchprogram arg", nullptr, ERROR_FILE_NOT_FOUND},
        {nullptr, "C:\\Tools\\missing.exe", nullptr, ERROR_FILE_NOT_FOUND},
        {nullptr, "\"C:\\Tools\\tool.exe x", nullptr, ERROR_FILE_NOT_FOUND},
        {nullptr, "   ", nullptr, ERROR_FILE_NOT_FOUND},
        {nullptr, "C:\\plain.exe", nullptr, ERROR_FILE_NOT_FOUND},
        {"C:\\Tools\\nothing.exe", "tool", nullptr, ERROR_FILE_NOT_FOUND},
        {nullptr, "C:\\Tools\\tool.exe", "C:\\No\\Such\\Dir", ERROR_DIRECTORY},
        {nullptr, nullptr, nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "(null)");
        std::string line = c.line ? c.line : "";
        STARTUPINFOA startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        // Cleared so a stale error from an earlier case cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(CreateProcessA(c.application, c.line ? line.data() : nullptr, nullptr, nullptr,
                                    FALSE, 0, nullptr, c.directory, &startup, &info));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // No case may have reached the recorder.
    EXPECT_FALSE(fs::exists(recordFile));
}

TEST_F(ProcessTest, ExitCodesDirectoriesAndIds) {
    install("C:\\Tools\\tool.exe");
    fs::create_directories(prefix.driveC() / "Work Dir");
    DWORD code = 0;
    // The working directory is a Windows path containing a space; the child records it as the
    // mapped Linux directory.
    ASSERT_TRUE(run("C:\\Tools\\tool.exe --exit=3", &code, nullptr, "C:\\Work Dir"));
    EXPECT_EQ(code, 3u);
    const Record r = record();
    EXPECT_EQ(fs::path(r.directory), fs::canonical(prefix.driveC() / "Work Dir"));

    std::string line = "C:\\Tools\\tool.exe --sleep=100";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &info));
    EXPECT_NE(info.dwProcessId, GetCurrentProcessId());
    // The test requires the first thread's id to equal the process id.
    EXPECT_EQ(info.dwThreadId, info.dwProcessId);
    EXPECT_EQ(GetProcessId(info.hProcess), info.dwProcessId);
    EXPECT_EQ(GetThreadId(info.hThread), info.dwProcessId);
    const HANDLE both[] = {info.hProcess, info.hThread};
    // With bWaitAll TRUE this returns WAIT_OBJECT_0 only once both the process and its thread have
    // ended.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(info.hThread, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    // After CloseHandle the handle value no longer refers to the process, so the query fails.
    EXPECT_FALSE(GetExitCodeProcess(info.hProcess, &code));
}

TEST_F(ProcessTest, TimeOutsTerminationAndReaping) {
    install("C:\\Tools\\tool.exe");
    std::string line = "C:\\Tools\\tool.exe --sleep=30000";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &info));
    // A 150 ms wait on a child sleeping 30 seconds must time out, and both exit codes then read
    // STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 150), static_cast<DWORD>(WAIT_TIMEOUT));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    ASSERT_TRUE(GetExitCodeThread(info.hThread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    // The 9 passed here becomes the process's exit code.
    EXPECT_TRUE(TerminateProcess(info.hProcess, 9));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 9u);
    EXPECT_FALSE(TerminateProcess(info.hProcess, 1)); // already ended

    // The child was reaped: no zombie stays behind.
    for (int i = 0; i < 200 && processExists(info.dwProcessId); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The loop above allows up to 200 polls of 10 ms, about two seconds, because reaping may
    // finish after the wait returns.
    EXPECT_FALSE(processExists(info.dwProcessId));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
}

// The test binary's name must appear in this process's command line.
TEST(CommandLineOfThisProgram, IsItsArgumentsJoinedWhenNoStarterGaveOne) {
    const std::string line = GetCommandLineA();
    EXPECT_NE(line.find("platform_kernel_tests"), std::string::npos);
    // EXPECT_EQ on two char pointers compares the pointers, so every call must return the same
    // buffer.
    EXPECT_EQ(GetCommandLineA(), GetCommandLineA());
}
