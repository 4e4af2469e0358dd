/*
 * Tests the install log. It lives in the temporary directory, and each line holds a local time
 * stamp, a space, the message and CRLF. Lines are appended after existing content, and a log that
 * cannot be opened is skipped. Each test clears TMP and TEMP, so the temporary directory is
 * C:\WINDOWS\Temp under the prefix, which is where logFile() looks.
 */
#include "installer/InstallLog.h"

#include "platform/fs/Environment.h"
#include "platform/kernel/SystemTime.h"
#include "tests/support/TempPrefix.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace {

class InstallLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEnvironmentVariableA("TMP", nullptr);
        SetEnvironmentVariableA("TEMP", nullptr);
    }

    std::filesystem::path logFile() const {
        return prefix.driveC() / "WINDOWS" / "Temp" / "WebClientInstall.log";
    }

    std::string logText() const {
        std::ifstream in(logFile(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    sarnet::test::TempPrefix prefix;
};

// Converts to the FILETIME count of 100-ns units, with the high half shifted above the low, so
// that two times compare as plain integers.
ULONGLONG asNumber(const SYSTEMTIME& time) {
    FILETIME file{};
    SystemTimeToFileTime(&time, &file);
    return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

} // namespace

TEST_F(InstallLogTest, PathIsTheTemporaryDirectoryAndTheLogName) {
    EXPECT_EQ(InstallLogPath(), "C:\\WINDOWS\\Temp\\\\WebClientInstall.log");
}

TEST_F(InstallLogTest, LineCarriesLocalTimeStampAndEndsWithCarriageReturnLineFeed) {
    SYSTEMTIME before{};
    GetLocalTime(&before);
    WriteInstallLog("Writing C:\\WINDOWS\\SarnetClient\\install.txt");
    SYSTEMTIME after{};
    GetLocalTime(&after);

    const std::string text = logText();
    const std::regex line(R"((\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\.(\d{3}) )"
                          R"(Writing C:\\WINDOWS\\SarnetClient\\install\.txt\r\n)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, line)) << text;
    SYSTEMTIME stamp{};
    stamp.wYear = static_cast<WORD>(std::stoi(match[1]));
    stamp.wMonth = static_cast<WORD>(std::stoi(match[2]));
    stamp.wDay = static_cast<WORD>(std::stoi(match[3]));
    stamp.wHour = static_cast<WORD>(std::stoi(match[4]));
    stamp.wMinute = static_cast<WORD>(std::stoi(match[5]));
    stamp.wSecond = static_cast<WORD>(std::stoi(match[6]));
    stamp.wMilliseconds = static_cast<WORD>(std::stoi(match[7]));
    // The stamp, rebuilt from its fields, must fall between the two clock readings taken around
    // the write; all three have millisecond resolution.
    EXPECT_LE(asNumber(before), asNumber(stamp));
    EXPECT_LE(asNumber(stamp), asNumber(after));
}

TEST_F(InstallLogTest, LinesAppendInCallOrderAfterEarlierContent) {
    {
        std::filesystem::create_directories(logFile().parent_path());
        std::ofstream earlier(logFile(), std::ios::binary);
        earlier << "earlier run\r\n";
    }
    WriteInstallLog("first");
    WriteInstallLog(std::string("second"));
    WriteInstallLog(nullptr);

    const std::string text = logText();
    // Each {23} matches a stamp "YYYY-MM-DD HH:MM:SS.mmm": 10 characters of date, 1 space, 8 of
    // time and 4 of milliseconds. The null message leaves only the stamp, the space and CRLF.
    const std::regex lines(R"(earlier run\r\n)"
                           R"([0-9: .-]{23} first\r\n)"
                           R"([0-9: .-]{23} second\r\n)"
                           R"([0-9: .-]{23} \r\n)");
    EXPECT_TRUE(std::regex_match(text, lines)) << text;
}

TEST_F(InstallLogTest, UnopenableLogIsSilentlySkipped) {
    SetEnvironmentVariableA("TMP", "C:\\No such folder");
    WriteInstallLog("lost line");
    // The missing folder is not created, and the line is not written to C:\WINDOWS\Temp instead.
    EXPECT_FALSE(std::filesystem::exists(prefix.driveC() / "No such folder"));
    EXPECT_FALSE(std::filesystem::exists(logFile()));
}
