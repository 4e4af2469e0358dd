/*
 * Drives SetupIterateCabinetA end to end with real cabinets, built by gcab from two files: a short
 * text file and a 200000-byte file in a subdirectory. The fixture creates these files under the
 * prefix's C: drive. The handler records what it is offered and what was extracted into a
 * Recorder, and places every file in C:\work\out. Each test then compares the Recorder and the
 * extracted files with what its configured answers should produce. Covered cases: plain and
 * compressed cabinets, overwriting, skip and abort, a locked target, a stopping answer, and
 * damaged or missing cabinets.
 */
#include "platform/setup/Cabinets.h"
#include "platform/fs/Files.h"
#include "platform/fs/PathMapper.h"
#include "platform/kernel/HandleTable.h"
#include "platform/kernel/LastError.h"
#include "tests/support/TempPrefix.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the handler saw and how it answers, per entry name.
struct Recorder {
    std::string targetDir; // Windows path
    // Answers for FILEINCABINET, keyed by the name as stored; names not listed get FILEOP_DOIT.
    std::map<std::string, UINT> answers;
    std::vector<std::string> offered;
    std::map<std::string, UINT> extracted; // target -> error
    // Returned for every FILEEXTRACTED, so a non-zero value stops the iteration after the first
    // extraction.
    UINT extractedAnswer = NO_ERROR;
};

UINT CALLBACK handler(PVOID context, UINT notification, UINT_PTR param1, UINT_PTR) {
    auto& r = *static_cast<Recorder*>(context);
    if (notification == SPFILENOTIFY_FILEINCABINET) {
        auto* info = reinterpret_cast<FILE_IN_CABINET_INFO_A*>(param1);
        r.offered.push_back(info->NameInCabinet);
        std::string name = info->NameInCabinet;
        // Backslashes become underscores, so sub\big.bin lands flat in the target directory as
        // sub_big.bin.
        for (char& c : name) {
            if (c == '\\') {
                c = '_';
            }
        }
        // snprintf truncates at MAX_PATH, so the result always ends inside the buffer.
        std::snprintf(info->FullTargetName, MAX_PATH, "%s\\%s", r.targetDir.c_str(), name.c_str());
        const auto it = r.answers.find(info->NameInCabinet);
        return it == r.answers.end() ? FILEOP_DOIT : it->second;
    }
    if (notification == SPFILENOTIFY_FILEEXTRACTED) {
        auto* paths = reinterpret_cast<FILEPATHS_A*>(param1);
        // Keyed by target path, so a test can look up each file's outcome by where it went.
        r.extracted[paths->Target] = paths->Win32Error;
        return r.extractedAnswer;
    }
    // No other notification is expected here.
    return 0;
}

class CabinetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_work = m_prefix.driveC() / "work";
        std::filesystem::create_directories(m_work / "src" / "sub");
        write(m_work / "src" / "a.txt", "alpha\r\n");
        // Data that does not compress, so that the cabinet is as large as its files.
        std::string big;
        // Each step is a linear congruential update. Only the top byte of the state is stored, as
        // the most irregular part.
        std::uint32_t seed = 12345;
        for (int i = 0; i < 200000; ++i) {
            seed = seed * 1664525u + 1013904223u;
            big += static_cast<char>(seed >> 24);
        }
        write(m_work / "src" / "sub" / "big.bin", big);
        m_big = big;
        std::filesystem::create_directories(m_work / "out");
        // The Windows name of m_work / "out".
        m_recorder.targetDir = "C:\\work\\out";
    }

    static void write(const std::filesystem::path& p, const std::string& data) {
        std::ofstream(p, std::ios::binary) << data;
    }

    // Builds C:\work\NAME with gcab from the files under src.
    std::string makeCabinet(const std::string& name, bool compress) {
        // Runs from src so the cabinet stores the relative names a.txt and sub/big.bin; -z asks
        // gcab to compress.
        const std::string cmd = "cd '" + (m_work / "src").string() + "' && gcab -c " +
                                (compress ? "-z " : "") + "'../" + name + "' a.txt sub/big.bin";
        // std::system returns 0 only when the command succeeded.
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return "C:\\work\\" + name;
    }

    sarnet::test::TempPrefix m_prefix;
    std::filesystem::path m_work;
    std::string m_big;
    Recorder m_recorder;
};

TEST_F(CabinetsTest, ExtractsEveryFileWhereTheHandlerSays) {
    // The plain and compressed forms of the same files must extract identically.
    for (const bool compress : {false, true}) {
        const auto cab = makeCabinet(compress ? "z.cab" : "plain.cab", compress);
        // A fresh Recorder for each pass, so the second pass starts with empty lists.
        Recorder r;
        r.targetDir = m_recorder.targetDir;
        ASSERT_TRUE(SetupIterateCabinetA(cab.c_str(), 0, handler, &r)) << GetLastError();
        EXPECT_EQ(r.offered, (std::vector<std::string>{"a.txt", "sub\\big.bin"}));
        EXPECT_EQ(r.extracted.size(), 2u);
        for (const auto& [target, error] : r.extracted) {
            EXPECT_EQ(error, 0u) << target;
        }
        EXPECT_EQ(readFile(m_work / "out" / "a.txt"), "alpha\r\n");
        EXPECT_EQ(readFile(m_work / "out" / "sub_big.bin"), m_big);
    }
}

TEST_F(CabinetsTest, OverwritesExistingFiles) {
    // Longer than the new data, so any left-over tail would show.
    write(m_work / "out" / "a.txt", "old contents that are longer than the new");
    const auto cab = makeCabinet("c.cab", true);
    ASSERT_TRUE(SetupIterateCabinetA(cab.c_str(), 0, handler, &m_recorder));
    EXPECT_EQ(readFile(m_work / "out" / "a.txt"), "alpha\r\n");
}

TEST_F(CabinetsTest, SkipAndAbortAnswers) {
    const auto cab = makeCabinet("c.cab", true);
    // Only a.txt is skipped; the big file must still be extracted.
    m_recorder.answers["a.txt"] = FILEOP_SKIP;
    ASSERT_TRUE(SetupIterateCabinetA(cab.c_str(), 0, handler, &m_recorder));
    EXPECT_FALSE(std::filesystem::exists(m_work / "out" / "a.txt"));
    EXPECT_TRUE(std::filesystem::exists(m_work / "out" / "sub_big.bin"));

    Recorder aborting;
    aborting.targetDir = m_recorder.targetDir;
    aborting.answers["a.txt"] = FILEOP_ABORT;
    EXPECT_FALSE(SetupIterateCabinetA(cab.c_str(), 0, handler, &aborting));
    // Aborting on the first entry stops before anything is extracted.
    EXPECT_TRUE(aborting.extracted.empty());
}

TEST_F(CabinetsTest, FileThatCannotBeWrittenIsReportedAndTheRestExtracted) {
    const auto cab = makeCabinet("c.cab", true);
    // Opened with share mode 0 and kept open, so the extraction's own open of this path fails.
    HANDLE held = CreateFileA("C:\\work\\out\\a.txt", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetupIterateCabinetA(cab.c_str(), 0, handler, &m_recorder));
    EXPECT_EQ(m_recorder.extracted["C:\\work\\out\\a.txt"],
              static_cast<UINT>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(m_recorder.extracted["C:\\work\\out\\sub_big.bin"], 0u);
    EXPECT_EQ(readFile(m_work / "out" / "sub_big.bin"), m_big);
    CloseHandle(held);
}

TEST_F(CabinetsTest, NonZeroAnswerToExtractedStops) {
    const auto cab = makeCabinet("c.cab", false);
    m_recorder.extractedAnswer = ERROR_DISK_FULL;
    EXPECT_FALSE(SetupIterateCabinetA(cab.c_str(), 0, handler, &m_recorder));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    // The iteration stopped right after the first extraction was reported.
    EXPECT_EQ(m_recorder.extracted.size(), 1u);
}

TEST_F(CabinetsTest, BadCabinetsFailCleanly) {
    write(m_work / "text.cab", "this is not a cabinet");
    EXPECT_FALSE(SetupIterateCabinetA("C:\\work\\text.cab", 0, handler, &m_recorder));
    // A file that exists but is not a cabinet, then a missing one, give different errors.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_FALSE(SetupIterateCabinetA("C:\\work\\missing.cab", 0, handler, &m_recorder));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Neither failing call ever reached the handler.
    EXPECT_TRUE(m_recorder.offered.empty());
}

TEST_F(CabinetsTest, TruncatedCabinetLeavesNoPartialFile) {
    const auto cab = makeCabinet("whole.cab", true);
    const std::string data = readFile(m_work / "whole.cab");
    // Keeps only the first half, so the list of files can still be read but the big file's data is
    // cut off.
    write(m_work / "cut.cab", data.substr(0, data.size() / 2));
    Recorder r;
    r.targetDir = m_recorder.targetDir;
    // The return value is not checked; only the big file's reported outcome matters here.
    SetupIterateCabinetA("C:\\work\\cut.cab", 0, handler, &r);
    const auto it = r.extracted.find("C:\\work\\out\\sub_big.bin");
    ASSERT_NE(it, r.extracted.end());
    EXPECT_NE(it->second, 0u);
    // The partial output of the failed extraction was deleted.
    EXPECT_FALSE(std::filesystem::exists(m_work / "out" / "sub_big.bin"));
}

} // namespace
