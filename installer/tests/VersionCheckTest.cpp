/*
 * Tests the installer's version check on a temporary workstation, where each TempPrefix gives a
 * test, or a looped case, its own registry and files. The helpers map Windows paths onto that
 * workstation and read or write files there, and install() stores a script where the checks look
 * for it and creates the script's component files. CompareVersions, CheckFilesOnClient,
 * CheckFilesOnServer, WriteAccessTest and DecideInstallation are called directly, with a loopback
 * HTTP server providing file sizes. CheckInstallation is run end to end: it gets the server's
 * script from a file: URL and posts its messages to a RecordingWindow. Most tests also search the
 * install log for the lines they expect.
 */
#include "installer/VersionCheck.h"

#include "installer/InstallLog.h"
#include "installer/InstallMessages.h"
#include "installer/tests/RecordingWindow.h"

#include "platform/fs/PathMapper.h"
#include "platform/inet/tests/LoopbackServer.h"
#include "platform/registry/Registry.h"
#include "tests/support/TempPrefix.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every CInstallScript in these tests is built with this name, so the stored script and the
// server's script belong to the same application.
constexpr const char* kApplication = "WebClient";

// The mapped path is dereferenced without a check, so callers pass only drive-letter paths the
// mapper can translate.
std::filesystem::path unixPath(const std::string& windowsPath) {
    return *sarnet::PathMapper::toUnix(windowsPath);
}

// Parent folders are created first so that a component or probe can be written into a folder that
// does not exist yet. Binary mode keeps the bytes exact for later comparison with readLocal.
void writeLocal(const std::string& windowsPath, const std::string& content) {
    std::filesystem::create_directories(unixPath(windowsPath).parent_path());
    std::ofstream(unixPath(windowsPath), std::ios::binary) << content;
}

// Reads the whole file; a file that does not exist reads as an empty string.
std::string readLocal(const std::string& windowsPath) {
    std::ifstream in(unixPath(windowsPath), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The given component text is appended unchanged after the destination section. For example,
// script("1,0,0,0", kComponents) begins "[version]\n1,0,0,0\n[scriptpath]...". The script path
// names C:\WINDOWS\SarnetClient, the folder the CheckInstallation tests expect the write probe in.
std::string script(const std::string& version, const std::string& components) {
    return "[version]\n" + version +
           "\n[scriptpath]\nC:\\WINDOWS\\SarnetClient\\install.txt\n"
           "[destination]\nC:\\Program Files\\SarnetClient\n" +
           components;
}

// The decision tests expect a missing Help.cab to change nothing, but a missing DLL or a missing
// AdminHelp.chm to force installation.
const std::string kComponents = "[components]\nPellago.dll,1\nTavira.dll,1\n"
                                "[destination]\nC:\\Program Files\\SarnetClient\n"
                                "[cab]\nHelp.cab,0\nAdminHelp.chm,0\n";

// m_prefix is built before every test, so the registry key, stored script, components and log
// start empty each time.
class VersionCheckTest : public ::testing::Test {
protected:
    // Stores `text` as the installed script, its components present unless listed in
    // `missing`.
    void install(const std::string& text, const std::vector<std::string>& missing = {}) {
        // Registering the control makes the key that names the stored script.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Tavira.WebClientInstall\\InstallScript", 0,
                                  nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        // The script is saved through the same class that the code under test reads, under the key
        // created above.
        CInstallScript stored(kApplication);
        stored.SetText(text);
        ASSERT_TRUE(stored.Save());
        InstallComponentList components;
        // For a component list that cannot be read, as in the invalid-list tests, no files are
        // made but the script stays stored. The code under test then meets the bad list itself.
        if (!stored.GetComponents(components)) {
            return;
        }
        // Names are compared with c->name, so a missing entry such as "Tavira.dll" leaves only
        // that file absent. Every other component gets dummy content at its fullPath.
        for (const auto& c : components) {
            if (std::find(missing.begin(), missing.end(), c->name) == missing.end()) {
                writeLocal(c->fullPath, "module " + c->name);
            }
        }
    }

    // Returns the whole log written so far. find() therefore also matches lines from earlier steps
    // of the same test, and the log checks below show that a line is present, not where it is.
    std::string logText() const { return readLocal(InstallLogPath()); }

    sarnet::test::TempPrefix m_prefix;
};

// The name is the text after the last backslash: "C:\\c\\Help.cab" gives "Help.cab". Without a
// backslash, rfind returns npos, npos + 1 wraps to 0, and the name is the whole path.
std::unique_ptr<InstallComponent> component(const std::string& path, bool isCabinet = false,
                                            bool inCabinet = false) {
    auto record = std::make_unique<InstallComponent>();
    record->fullPath = path;
    record->name = path.substr(path.rfind('\\') + 1);
    record->isCabinet = isCabinet;
    record->inCabinet = inCabinet;
    return record;
}

} // namespace

TEST(CompareVersionsTest, NumbersCompareOneByOne) {
    struct Case {
        const char* stored;
        const char* toInstall;
        int expected;
    };
    // 0 means equal, -1 that the stored version is older and 1 that it is newer. -2 marks a side
    // without four numbers, unless both strings are identical. An eleven-digit part still compares
    // greater than 1.
    const Case cases[] = {
        {"2,1,0,15", "2,1,0,15", 0},
        {"2,1,0,9", "2,1,0,15", -1}, // numeric, not textual
        {"3,0,0,0", "2,9,9,9", 1},
        {"2.1.0.15", "2,1,0,15", 0},   // full stops equal commas
        {"2,,1..0,15", "2,1,0,15", 0}, // runs of separators count as one
        {"1,0,0,0,9", "1,0,0,0,1", 0}, // a fifth number is ignored
        {"1,0", "2,0,0,0", -2},
        {"2,0,0,0", "1,0", -2},
        {"", "0,0,0,0", -2},
        {"1,0", "1,0", 0},          // equal strings need no numbers
        {" 1,x,0,0", "1,0,0,0", 0}, // blanks skipped, a non-number reads as 0
        {"1,0,0,99999999999", "1,0,0,1", 1},
        {"0,0,0,0", "1,0,0,0", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareVersions(c.stored, c.toInstall), c.expected)
            << c.stored << " vs " << c.toInstall;
    }
}

TEST_F(VersionCheckTest, ClientCheckSkipsCabinetsOnly) {
    writeLocal("C:\\c\\Pellago.dll", "x");
    writeLocal("C:\\c\\AdminHelp.chm", "x");
    InstallComponentList list;
    list.push_back(component("C:\\c\\Pellago.dll"));
    // Help.cab has no file, yet the check passes because cabinets are skipped. AdminHelp.chm comes
    // out of a cabinet, so it is checked, and it exists.
    list.push_back(component("C:\\c\\Help.cab", true));
    list.push_back(component("C:\\c\\AdminHelp.chm", false, true));
    EXPECT_TRUE(CheckFilesOnClient(list));

    // An absent file from a cabinet fails the check, and the log names its full path.
    list.push_back(component("C:\\c\\Gone.chm", false, true));
    EXPECT_FALSE(CheckFilesOnClient(list));
    EXPECT_NE(logText().find("Missing file on client: C:\\c\\Gone.chm"), std::string::npos);

    InstallComponentList withHole;
    // A null entry fails the check, while an empty list passes.
    withHole.push_back(nullptr);
    EXPECT_FALSE(CheckFilesOnClient(withHole));
    EXPECT_TRUE(CheckFilesOnClient(InstallComponentList{}));
}

TEST_F(VersionCheckTest, ServerCheckRecordsSizesAndCountsTheHelpFile) {
    std::map<std::string, std::string> files = {
        {"/comp/Pellago.dll", std::string(1000, 'p')},
        {"/comp/Help.cab", std::string(300, 'c')},
        {"/comp/Tiny.dll", std::string(50, 't')},
        {"/lang_dep/Help.chm", std::string(200, 'h')},
    };
    sarnet::test::LoopbackServer server;
    server.routes().Get(R"(/.*)", [&files](const httplib::Request& q, httplib::Response& r) {
        const auto it = files.find(q.path);
        if (it == files.end()) {
            r.status = 404;
            return;
        }
        r.set_content(it->second, "application/octet-stream");
    });
    server.start();
    RecordingWindow recorder;
    // The check fetches the components under the first URL and lang_dep/Help.chm under the second,
    // which is the server root.
    ServerLocation location{server.url("/comp"), server.url(""), recorder.handle()};

    InstallComponentList list;
    list.push_back(component("C:\\c\\Pellago.dll"));
    list.push_back(component("C:\\c\\Help.cab", true));
    list.push_back(component("C:\\c\\AdminHelp.chm", false, true)); // not on the server
    CUtilInstall transfer;
    // Both counters start at 1 so the asserts show they are overwritten, not added to: 1500 = 1000
    // + 300 + the 200-byte help file, and 3 counts those files.
    DWORD total = 1;
    DWORD count = 1;
    ASSERT_TRUE(CheckFilesOnServer(transfer, list, location, total, count));
    EXPECT_EQ(list[0]->serverSize, 1000u);
    EXPECT_EQ(list[1]->serverSize, 300u);
    // AdminHelp.chm comes out of a cabinet, so it is never requested, keeps size 0, and its
    // absence on the server causes no message.
    EXPECT_EQ(list[2]->serverSize, 0u);
    EXPECT_EQ(total, 1500u);
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(recorder.messages().empty());

    // A missing help file is not reported and not counted.
    files.erase("/lang_dep/Help.chm");
    // Without the help file, the totals are 1000 + 300 and two files. Starting from the previous
    // 1500 and 3 they still come out this way, because the check resets them.
    ASSERT_TRUE(CheckFilesOnServer(transfer, list, location, total, count));
    EXPECT_EQ(total, 1300u);
    EXPECT_EQ(count, 2u);
    EXPECT_TRUE(recorder.messages().empty());

    // A component the server lacks, or one under 128 bytes, stops the check with the result.
    list.push_back(component("C:\\c\\Tiny.dll"));
    // Tiny.dll is 50 bytes. The check fails with one NO_DATA message whose detail is that file's
    // URL.
    EXPECT_FALSE(CheckFilesOnServer(transfer, list, location, total, count));
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages()[0].wParam, static_cast<WPARAM>(INSTALL_MSG_NO_DATA));
    EXPECT_EQ(recorder.messages()[0].detail, server.url("/comp/Tiny.dll"));
    EXPECT_NE(logText().find("Failed to check file on server: " + server.url("/comp/Tiny.dll")),
              std::string::npos);
}

TEST_F(VersionCheckTest, WriteAccessCreatesOrRenamesAndLeavesEverythingAsItWas) {
    const std::string probe = "C:\\WINDOWS\\SarnetClient\\TolvaneGam.txt";
    std::filesystem::create_directories(unixPath(probe).parent_path());
    // With no file at the probe path, the probe is created and deleted again, so nothing is left
    // behind.
    EXPECT_TRUE(WriteAccessTest(probe));
    EXPECT_FALSE(std::filesystem::exists(unixPath(probe)));
    EXPECT_NE(logText().find("Succeeded to open new file " + probe + " for writing"),
              std::string::npos);

    // A probe left over from an earlier test is renamed and back.
    writeLocal(probe, "left over");
    EXPECT_TRUE(WriteAccessTest(probe));
    EXPECT_EQ(readLocal(probe), "left over");
    EXPECT_FALSE(std::filesystem::exists(unixPath(probe + "-tmp")));
    EXPECT_NE(logText().find("Succeeded to rename " + probe), std::string::npos);

    // With the "-tmp" name taken, the rename fails, the check returns false and the left-over
    // probe keeps its content.
    writeLocal(probe + "-tmp", "in the way");
    EXPECT_FALSE(WriteAccessTest(probe));
    EXPECT_EQ(readLocal(probe), "left over");
    EXPECT_NE(logText().find("No permission to rename " + probe), std::string::npos);

    const std::string nowhere = "C:\\missing\\TolvaneGam.txt";
    // A probe in a folder that does not exist cannot be opened, so there is no write access.
    EXPECT_FALSE(WriteAccessTest(nowhere));
    EXPECT_NE(logText().find("No write access for file " + nowhere), std::string::npos);
}

TEST_F(VersionCheckTest, DecisionFollowsVersionsFilesAndRequests) {
    struct Case {
        const char* name;
        const char* stored; // null: nothing installed
        std::vector<std::string> missing;
        const char* server;
        bool reinstall;
        bool remove;
        bool removeOld;
        bool installNew;
    };
    // The cases show these rules: a removal request always removes the old installation and
    // installs nothing, even when nothing is installed. A reinstall request does both. An older
    // stored version is removed and replaced. A newer stored version, a version that is not
    // complete or a server script without a version installs over it without removal.
    const Case cases[] = {
        {"first installation", nullptr, {}, "1,0,0,0", false, false, false, true},
        {"older", "1,0,0,0", {}, "2,0,0,0", false, false, true, true},
        {"newer", "3,0,0,0", {}, "2,9,9,9", false, false, false, true},
        {"server without version", "1,0,0,0", {}, nullptr, false, false, false, true},
        {"incomplete version", "1,0", {}, "2,0,0,0", false, false, false, true},
        {"current", "2,0,0,0", {}, "2,0,0,0", false, false, false, false},
        {"file missing", "2,0,0,0", {"Tavira.dll"}, "2,0,0,0", false, false, false, true},
        {"cabinet missing", "2,0,0,0", {"Help.cab"}, "2,0,0,0", false, false, false, false},
        {"extracted file missing",
         "2,0,0,0",
         {"AdminHelp.chm"},
         "2,0,0,0",
         false,
         false,
         false,
         true},
        {"reinstall", "2,0,0,0", {}, "2,0,0,0", true, false, true, true},
        {"remove", "2,0,0,0", {}, "2,0,0,0", false, true, true, false},
        {"remove older", "1,0,0,0", {}, "2,0,0,0", false, true, true, false},
        {"remove without installation", nullptr, {}, "2,0,0,0", false, true, true, false},
    };
    for (const Case& c : cases) {
        sarnet::test::TempPrefix prefix; // each case on its own workstation
        if (c.stored != nullptr) {
            install(script(c.stored, kComponents), c.missing);
        }
        CInstallScript server(kApplication);
        server.SetText(c.server != nullptr ? script(c.server, kComponents)
                                           : "[destination]\nC:\\x\n[components]\na,1\n");
        CInstallScript stored(kApplication);
        // Both flags start true, so each expected false proves that DecideInstallation cleared it.
        InstallDecision decision{true, true};
        ASSERT_TRUE(DecideInstallation(server, stored, c.reinstall, c.remove, decision)) << c.name;
        EXPECT_EQ(decision.removeOld, c.removeOld) << c.name;
        EXPECT_EQ(decision.installNew, c.installNew) << c.name;
    }
}

TEST_F(VersionCheckTest, DecisionLogsTheVersionOrder) {
    // 2,1,0,9 is older than 2,1,0,15 only because the numbers compare as numbers (9 < 15). As
    // text, "9" would sort after "15".
    install(script("2,1,0,9", kComponents));
    CInstallScript server(kApplication);
    server.SetText(script("2,1,0,15", kComponents));
    CInstallScript stored(kApplication);
    InstallDecision decision;
    ASSERT_TRUE(DecideInstallation(server, stored, false, false, decision));
    EXPECT_NE(logText().find("Stored version 2,1,0,9 is elder than version to install 2,1,0,15 "
                             "-> Enforce installation"),
              std::string::npos);

    // The same stored object is used again with a lower server version. The stored version is then
    // logged as younger, and installation is still enforced.
    server.SetText(script("2,1,0,1", kComponents));
    ASSERT_TRUE(DecideInstallation(server, stored, false, false, decision));
    EXPECT_NE(logText().find("Stored version 2,1,0,9 is younger than version to install 2,1,0,1 "
                             "-> Enforce installation"),
              std::string::npos);
}

TEST_F(VersionCheckTest, DecisionFailsOnAnInvalidStoredComponentList) {
    // The component line lacks its comma field, so DecideInstallation returns false instead of
    // deciding.
    install(script("2,0,0,0", "[components]\nPellago.dll\n"));
    CInstallScript server(kApplication);
    server.SetText(script("2,0,0,0", kComponents));
    CInstallScript stored(kApplication);
    InstallDecision decision;
    EXPECT_FALSE(DecideInstallation(server, stored, false, false, decision));
}

namespace {

class CheckInstallationTest : public VersionCheckTest {
protected:
    // The recorder's window is what CheckInstallation posts its messages to.
    void SetUp() override { m_window = m_recorder.handle(); }

    // Publishes the server's script as a file: URL.
    std::string publish(const std::string& text) {
        // Each call overwrites the same file. The URL keeps the Windows backslashes, the form
        // CheckInstallation is given here.
        writeLocal("C:\\srv\\install.txt", text);
        return "file://C:\\srv\\install.txt";
    }

    // This is where the tests expect the write probe whenever a stored script names
    // C:\WINDOWS\SarnetClient.
    const std::string m_probe = "C:\\WINDOWS\\SarnetClient\\TolvaneGam.txt";
    RecordingWindow m_recorder;
    HWND m_window = nullptr;
};

} // namespace

TEST_F(CheckInstallationTest, WithoutAWindowNothingIsChecked) {
    // Without a window, the call returns false before it requests the script, so nothing is
    // recorded.
    EXPECT_FALSE(CheckInstallation(publish(script("1,0,0,0", kComponents)), nullptr, kApplication));
    EXPECT_TRUE(m_recorder.messages().empty());
}

TEST_F(CheckInstallationTest, UnreadableScriptIsReportedWithItsUrl) {
    const std::string url = "file://C:\\srv\\missing.txt";
    EXPECT_FALSE(CheckInstallation(url, m_window, kApplication));
    // The request message is posted first. The failure then arrives as an install message that
    // carries the URL that failed.
    ASSERT_EQ(m_recorder.messages().size(), 2u);
    EXPECT_EQ(m_recorder.messages()[0].message, WM_INSTALL_SCRIPT_REQUESTED);
    EXPECT_EQ(m_recorder.messages()[1].message, WM_INSTALL_MESSAGE);
    EXPECT_EQ(m_recorder.messages()[1].wParam, static_cast<WPARAM>(INSTALL_MSG_OPEN_URL_FAILED));
    EXPECT_EQ(m_recorder.messages()[1].detail, url);
}

TEST_F(CheckInstallationTest, CurrentInstallationNeedsNoWriteAccess) {
    install(script("2,0,0,0", kComponents));
    // A probe that cannot be renamed would fail the test, were it made.
    writeLocal(m_probe, "x");
    writeLocal(m_probe + "-tmp", "x");
    // The write probe would fail here, yet the call succeeds with only the request and received
    // messages, so an up-to-date installation skips the probe.
    EXPECT_TRUE(CheckInstallation(publish(script("2,0,0,0", kComponents)), m_window, kApplication));
    ASSERT_EQ(m_recorder.messages().size(), 2u);
    EXPECT_EQ(m_recorder.messages()[0].message, WM_INSTALL_SCRIPT_REQUESTED);
    EXPECT_EQ(m_recorder.messages()[1].message, WM_INSTALL_SCRIPT_RECEIVED);
}

TEST_F(CheckInstallationTest, NeededInstallationWithoutWriteAccessIsSignalled) {
    struct Case {
        const char* name;
        const char* stored;
        std::vector<std::string> missing;
        const char* server;
    };
    const Case cases[] = {
        {"older", "1,0,0,0", {}, "2,0,0,0"},
        {"newer", "3,0,0,0", {}, "2,0,0,0"},
        {"incomplete version", "1,0", {}, "2,0,0,0"},
        {"file missing", "2,0,0,0", {"Pellago.dll"}, "2,0,0,0"},
    };
    for (const Case& c : cases) {
        // Each case runs once writable and once read-only. Read-only means the probe and its
        // "-tmp" name already exist, so the rename fails.
        for (const bool writable : {true, false}) {
            sarnet::test::TempPrefix prefix;
            install(script(c.stored, kComponents), c.missing);
            if (!writable) {
                writeLocal(m_probe, "x");
                writeLocal(m_probe + "-tmp", "x");
            }
            m_recorder.clear();
            // A failed write check does not fail CheckInstallation; it appears only as a
            // NOT_WRITABLE message.
            EXPECT_TRUE(
                CheckInstallation(publish(script(c.server, kComponents)), m_window, kApplication))
                << c.name;
            EXPECT_EQ(m_recorder.numbers(), writable
                                                ? std::vector<WPARAM>{}
                                                : std::vector<WPARAM>{INSTALL_MSG_NOT_WRITABLE})
                << c.name << (writable ? " writable" : " read-only");
            // After a writable run the probe has been removed again.
            EXPECT_FALSE(std::filesystem::exists(unixPath(m_probe)) && writable) << c.name;
        }
    }
}

TEST_F(CheckInstallationTest, WithoutStoredScriptTheProbeGoesToTheDriveRoot) {
    // With no stored script, the probe path has no folder and lands at the drive root, and no
    // numbered message is sent.
    EXPECT_TRUE(CheckInstallation(publish(script("1,0,0,0", kComponents)), m_window, kApplication));
    EXPECT_TRUE(m_recorder.numbers().empty());
    EXPECT_NE(logText().find("Could not open stored install.txt"), std::string::npos);
    EXPECT_NE(logText().find("Succeeded to open new file \\TolvaneGam.txt for writing"),
              std::string::npos);
}

TEST_F(CheckInstallationTest, InvalidStoredComponentsAreReported) {
    // A stored component named with ".." steps makes the stored list invalid. CheckInstallation
    // then returns false and reports INVALID_COMPONENTS.
    install(script("2,0,0,0", "[components]\n..\\..\\evil.dll,1\n"));
    EXPECT_FALSE(
        CheckInstallation(publish(script("2,0,0,0", kComponents)), m_window, kApplication));
    EXPECT_EQ(m_recorder.numbers(), std::vector<WPARAM>{INSTALL_MSG_INVALID_COMPONENTS});
}
