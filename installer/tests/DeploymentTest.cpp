/*
 * Tests the two deployment steps, component registration through Regsvr32 and cabinet extraction,
 * against files placed under a temporary prefix whose drive C the platform calls use. The helpers
 * turn C: paths into host paths, so std::filesystem can prepare and inspect what the Windows-side
 * calls see. RegistrationTest copies test modules into the client directory and checks the
 * command-line text, the order in which the tool is looked for, the result codes and the timeout.
 * ExtractionTest builds cabinets with the gcab command-line tool from a source directory, then
 * checks where the extracted files land and how entries whose names point outside the download
 * directory are handled.
 */
#include "installer/CabinetExtraction.h"
#include "installer/ComponentRegistration.h"

#include "platform/fs/Files.h"
#include "platform/fs/PathMapper.h"
#include "platform/kernel/HandleTable.h"
#include "tests/support/TempPrefix.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Turns a C: path into the host path behind the temporary prefix; the mapped result is
// dereferenced directly, and the only caller passes paths on drive C.
std::filesystem::path unixPath(const std::string& windowsPath) {
    return *sarnet::PathMapper::toUnix(windowsPath);
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates any missing parent directories first, then replaces the file's whole content with data.
void writeFile(const std::filesystem::path& path, const std::string& data) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// Checks every 20 ms for path to appear, and returns false once the deadline has passed without
// it, so a test module that never writes its mark cannot hang the suite.
bool waitFor(const std::filesystem::path& path, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class RegistrationTest : public ::testing::Test {
protected:
    // Copies a test module into the client directory, as a download would put it there.
    std::string deploy(const std::string& module) {
        // The file name is the module name plus .dll; the returned C: path is what the
        // registration functions are given.
        const std::string target = "C:\\Program Files\\SarnetClient\\" + module + ".dll";
        std::filesystem::create_directories(unixPath(target).parent_path());
        // overwrite_existing lets a test deploy the same module again without the copy failing.
        std::filesystem::copy_file(
            std::filesystem::path(SARNET_INSTALLER_TEST_MODULES) / (module + ".dll"),
            unixPath(target), std::filesystem::copy_options::overwrite_existing);
        return target;
    }

    // Uses EXPECT rather than ASSERT, so when the search fails the test goes on with an empty tool
    // path.
    std::string tool() {
        std::string path;
        EXPECT_TRUE(FindRegistrationTool(path));
        return path;
    }

    sarnet::test::TempPrefix m_prefix;
};

} // namespace

TEST_F(RegistrationTest, CommandLinesQuoteOnlyTheComponent) {
    // The spacing is compared exactly: registration leaves a blank where unregistration puts /u,
    // giving "/s" and three spaces against "/s", two spaces, "/u" and one space; only the
    // component path is quoted.
    EXPECT_EQ(RegistrationCommandLine("C:\\Program Files\\A.dll", "C:\\WINDOWS\\system32\\R.exe"),
              "C:\\WINDOWS\\system32\\R.exe /s   \"C:\\Program Files\\A.dll\"");
    EXPECT_EQ(UnregistrationCommandLine("C:\\Program Files\\A.dll", "C:\\WINDOWS\\R.exe"),
              "C:\\WINDOWS\\R.exe /s  /u \"C:\\Program Files\\A.dll\"");
}

TEST_F(RegistrationTest, ToolIsLookedForInTheSystemThenTheWindowsDirectory) {
    std::string path;
    // While the tool is in system32, that location is the one reported.
    ASSERT_TRUE(FindRegistrationTool(path));
    EXPECT_EQ(path, "C:\\WINDOWS\\system32\\Regsvr32.exe");

    const auto inSystem = m_prefix.driveC() / "WINDOWS" / "system32" / "Regsvr32.exe";
    const auto inWindows = m_prefix.driveC() / "WINDOWS" / "Regsvr32.exe";
    // Moving the tool out of system32 shows that the Windows directory is the second place tried.
    std::filesystem::rename(inSystem, inWindows);
    path.clear();
    ASSERT_TRUE(FindRegistrationTool(path));
    EXPECT_EQ(path, "C:\\WINDOWS\\Regsvr32.exe");

    std::filesystem::remove(inWindows);
    // Preset so the test can see that a failed search leaves the output untouched.
    path = "unchanged";
    EXPECT_FALSE(FindRegistrationTool(path));
    EXPECT_EQ(path, "unchanged");
}

TEST_F(RegistrationTest, ResultsFollowTheToolsExitCode) {
    const std::string good = deploy("InstallerGoodServer");
    const std::string failing = deploy("InstallerFailingServer");
    const std::string regsvr32 = tool();
    struct Case {
        const char* name;
        std::string file;
        std::string tool;
        WORD registered;
        WORD unregistered;
    };
    // Both calls of a case expect the same code. A failing entry point and a missing module both
    // let the tool start and report failure, while a tool path that does not exist fails before
    // anything runs.
    const Case cases[] = {
        {"registers", good, regsvr32, REGISTRATION_OK, REGISTRATION_OK},
        {"entry point fails", failing, regsvr32, REGISTRATION_TOOL_FAILED,
         REGISTRATION_TOOL_FAILED},
        {"module missing", "C:\\Program Files\\SarnetClient\\Missing.dll", regsvr32,
         REGISTRATION_TOOL_FAILED, REGISTRATION_TOOL_FAILED},
        {"tool missing", good, "C:\\WINDOWS\\nowhere\\Regsvr32.exe", REGISTRATION_START_FAILED,
         REGISTRATION_START_FAILED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RegisterComponent(c.file.c_str(), c.tool.c_str()), c.registered) << c.name;
        EXPECT_EQ(UnregisterComponent(c.file.c_str(), c.tool.c_str()), c.unregistered) << c.name;
    }
    // A null component or tool path gives REGISTRATION_NOT_FINISHED.
    EXPECT_EQ(RegisterComponent(nullptr, regsvr32.c_str()), REGISTRATION_NOT_FINISHED);
    EXPECT_EQ(RegisterComponent(good.c_str(), nullptr), REGISTRATION_NOT_FINISHED);
    EXPECT_EQ(UnregisterComponent(nullptr, nullptr), REGISTRATION_NOT_FINISHED);
}

TEST_F(RegistrationTest, ToolThatDoesNotEndInTimeIsLeftRunning) {
    const std::string blocking = deploy("InstallerBlockingServer");
    const auto marks = m_prefix.path() / "marks";
    // Set before the call so the tool's process inherits it; the test reads the started and
    // finished marks from this directory and writes release into it.
    std::filesystem::create_directories(marks);
    ::setenv("SARNET_BLOCK_DIR", marks.c_str(), 1);

    // The call must last at least kRegistrationTimeout milliseconds and then give
    // REGISTRATION_NOT_FINISHED, with the module started but not finished.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RegisterComponent(blocking.c_str(), tool().c_str()), REGISTRATION_NOT_FINISHED);
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(kRegistrationTimeout));
    EXPECT_TRUE(std::filesystem::exists(marks / "started"));
    EXPECT_FALSE(std::filesystem::exists(marks / "finished"));

    // The tool was not ended: let go, it finishes its registration.
    writeFile(marks / "release", "1");
    // A finished mark written after release shows the process was still alive after the timeout;
    // 30 s bounds the wait.
    EXPECT_TRUE(waitFor(marks / "finished", std::chrono::seconds(30)));
    ::unsetenv("SARNET_BLOCK_DIR");
}

namespace {

class ExtractionTest : public ::testing::Test {
protected:
    // Both directories lie under the prefix's drive C, so the C:\work\dl paths given to
    // ExtractCabinet name m_dl.
    void SetUp() override {
        m_src = m_prefix.driveC() / "work" / "src";
        m_dl = m_prefix.driveC() / "work" / "dl";
        std::filesystem::create_directories(m_src);
        std::filesystem::create_directories(m_dl);
        writeFile(m_src / "AdminHelp.chm", "help pages\r\n");
        // Data that does not compress, larger than one cabinet data block.
        std::uint32_t seed = 99;
        // The fixed seed makes m_big the same 100000 bytes on every run; each byte is the top
        // eight bits of the next state.
        for (int i = 0; i < 100000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            m_big += static_cast<char>(seed >> 24);
        }
        writeFile(m_src / "Morvane.dll", m_big);
    }

    // C:\work\dl\NAME made by gcab from the named files under src.
    std::string makeCabinet(const std::string& name, const std::vector<std::string>& files,
                            bool compress = true) {
        // The shell first changes into m_src so gcab stores bare file names; -z turns compression
        // on, and every path is single-quoted for the shell.
        std::string command = "cd '" + m_src.string() + "' && gcab -c " + (compress ? "-z " : "") +
                              "'" + (m_dl / name).string() + "'";
        for (const auto& file : files) {
            command += " '" + file + "'";
        }
        // EXPECT rather than ASSERT: a failed gcab run is reported with its command, and the test
        // then also fails on the missing cabinet.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return "C:\\work\\dl\\" + name;
    }

    sarnet::test::TempPrefix m_prefix;
    std::filesystem::path m_src;
    std::filesystem::path m_dl;
    std::string m_big;
};

} // namespace

TEST_F(ExtractionTest, FilesArriveNextToTheCabinetWhichStays) {
    // Runs once with stored and once with compressed data; the extracted files are removed at the
    // end of each pass, so the second pass cannot succeed on leftovers.
    for (const bool compress : {false, true}) {
        const std::string cabinet =
            makeCabinet("Help.cab", {"AdminHelp.chm", "Morvane.dll"}, compress);
        EXPECT_EQ(ExtractCabinet(cabinet), EXTRACTION_OK);
        EXPECT_EQ(readFile(m_dl / "AdminHelp.chm"), "help pages\r\n");
        EXPECT_EQ(readFile(m_dl / "Morvane.dll"), m_big);
        EXPECT_TRUE(std::filesystem::exists(m_dl / "Help.cab"));
        std::filesystem::remove(m_dl / "AdminHelp.chm");
        std::filesystem::remove(m_dl / "Morvane.dll");
    }
}

TEST_F(ExtractionTest, ExistingFilesAreOverwritten) {
    // The old content is longer than the new, so an exact match shows the file was truncated and
    // not just written over from its start.
    writeFile(m_dl / "AdminHelp.chm", "an older and longer help file than the new one");
    const std::string cabinet = makeCabinet("Help.cab", {"AdminHelp.chm"});
    EXPECT_EQ(ExtractCabinet(cabinet), EXTRACTION_OK);
    EXPECT_EQ(readFile(m_dl / "AdminHelp.chm"), "help pages\r\n");
}

TEST_F(ExtractionTest, FileThatCannotBeWrittenFailsAndTheOthersArrive) {
    const std::string cabinet = makeCabinet("Help.cab", {"AdminHelp.chm", "Morvane.dll"});
    // A file in use: held open without sharing.
    HANDLE held = CreateFileA("C:\\work\\dl\\AdminHelp.chm", GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Share mode 0 denies the extractor access to AdminHelp.chm, so that entry fails while
    // Morvane.dll from the same cabinet is still written in full.
    EXPECT_EQ(ExtractCabinet(cabinet), EXTRACTION_FILE_FAILED);
    EXPECT_EQ(readFile(m_dl / "Morvane.dll"), m_big);
    CloseHandle(held);
    // The next extraction succeeds again: the failure belonged to the earlier one.
    EXPECT_EQ(ExtractCabinet(cabinet), EXTRACTION_OK);
}

TEST_F(ExtractionTest, MissingOrUnreadableCabinets) {
    EXPECT_EQ(ExtractCabinet("C:\\work\\dl\\missing.cab"), EXTRACTION_NO_CABINET);
    writeFile(m_dl / "text.cab", "this is no cabinet");
    EXPECT_EQ(ExtractCabinet("C:\\work\\dl\\text.cab"), EXTRACTION_CABINET_FAILED);
    // Without a directory part the cabinet interface is not asked at all.
    EXPECT_EQ(ExtractCabinet("text.cab"), EXTRACTION_NO_CABINET);
    // Forward slashes do not count as a directory part here, so this path is also turned away
    // before the cabinet interface.
    EXPECT_EQ(ExtractCabinet("C:/work/dl/text.cab"), EXTRACTION_NO_CABINET);
}

TEST_F(ExtractionTest, EntriesThatWouldLeaveTheDirectoryAreRefused) {
    // gcab keeps names inside the archive, so the names are put in afterwards: each stand-in
    // has the length of the name that replaces it.
    struct Case {
        const char* standIn;
        const char* name;
    };
    const Case cases[] = {
        {"XXXevil.txt", "..\\evil.txt"}, {"XXXXXXXXXXevil.txt", "sub\\..\\..\\evil.txt"},
        {"XXevil.txt", "C:evil.txt"},    {"XXZevil.txt", "C:\\evil.txt"},
        {"Xevil.txt", "\\evil.txt"},     {"Yevil.txt", "/evil.txt"},
    };
    for (const Case& c : cases) {
        // Equal lengths are required because only the name bytes are overwritten; a change in
        // length would shift everything after them and break the cabinet's sizes and offsets.
        ASSERT_EQ(std::string(c.standIn).size(), std::string(c.name).size()) << c.name;
        writeFile(m_src / c.standIn, "escaped");
        // Built uncompressed so that the stored entry name appears as plain bytes in the cabinet
        // file.
        const std::string cabinet = makeCabinet("evil.cab", {"AdminHelp.chm", c.standIn}, false);
        std::string bytes = readFile(m_dl / "evil.cab");
        // The name occurs in the cabinet's file table; neither file body contains it.
        const auto at = bytes.find(c.standIn);
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, std::string(c.name).size(), c.name);
        writeFile(m_dl / "evil.cab", bytes);

        // The extraction as a whole reports a file failure for the refused entry, yet
        // AdminHelp.chm is still extracted.
        EXPECT_EQ(ExtractCabinet(cabinet), EXTRACTION_FILE_FAILED) << c.name;
        EXPECT_EQ(readFile(m_dl / "AdminHelp.chm"), "help pages\r\n") << c.name;
        // Scans the whole prefix and not just m_dl, since each unsafe name points to a different
        // place.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_prefix.path())) {
            EXPECT_NE(entry.path().filename(), "evil.txt") << c.name << ": " << entry.path();
        }
        std::filesystem::remove(m_src / c.standIn);
    }
}
