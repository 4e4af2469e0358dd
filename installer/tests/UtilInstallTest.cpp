/*
 * Tests CUtilInstall's text reads, size queries, downloads, probe and cache purge. The
 * parameterised suite runs each test over plain HTTP, over HTTPS to a loopback server whose test
 * CA is placed in the prefix's registry root store, and over file: URLs under C:\srv. publish
 * writes each resource both to the map the server reads and to that folder. The server suite uses
 * ScriptedServer for raw answers that are cut short, paced or unreachable. Downloads report to a
 * RecordingWindow, whose records the tests compare with block sizes and with stops through the
 * continue flag.
 */
#include "installer/CUtilInstall.h"
#include "installer/InstallMessages.h"
#include "installer/tests/RecordingWindow.h"

#include "platform/fs/PathMapper.h"
#include "platform/inet/tests/LoopbackServer.h"
#include "platform/inet/tests/ScriptedServer.h"
#include "platform/inet/tests/TestCertificates.h"
#include "platform/kernel/LastError.h"
#include "platform/nls/Conversions.h"
#include "platform/registry/Registry.h"
#include "platform/user/Messages.h"
#include "tests/support/TempPrefix.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using sarnet::test::LoopbackServer;
using sarnet::test::ScriptedServer;
using sarnet::test::TestCertificates;

enum class Transport { Http, Https, File };

const char* const kNotFoundPage =
    "<html><head><title>Not Found</title></head><body><h1>Not Found</h1>"
    "<p>The requested file is not on this server. Check the address and try again.</p>"
    "</body></html>";

// The letters a to z repeat, so pattern(27) is the alphabet followed by 'a'; any lost or shifted
// byte changes the text.
std::string pattern(std::size_t size) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    return text;
}

// Bytes that do not repeat within a block, so that a lost or doubled block shows.
std::string binary(std::size_t size) {
    std::string data(size, '\0');
    std::uint32_t seed = 7;
    for (char& c : data) {
        // Each byte is the top eight bits of a 32-bit linear congruential step seeded with 7, so
        // the same size always gives the same bytes; unsigned overflow wraps modulo 2^32.
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return data;
}

// Little-endian UTF-16 after the FF FE mark: u"A" becomes FF FE 41 00, so the byte count is 2 plus
// 2 per unit.
std::string utf16WithMark(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

std::string readLocal(const std::string& windowsPath) {
    // Reads the mapped host file in binary; a file that cannot be opened gives an empty string.
    std::ifstream in(*sarnet::PathMapper::toUnix(windowsPath), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool localExists(const std::string& windowsPath) {
    return std::filesystem::exists(*sarnet::PathMapper::toUnix(windowsPath));
}

// Serves files by name over HTTP, over HTTPS with a CA that the prefix trusts, or as file:
// URLs under C:\srv.
class UtilInstallTest : public ::testing::TestWithParam<Transport> {
protected:
    static void SetUpTestSuite() {
        s_ca = new TestCertificates::Issued(TestCertificates::authority("Sarnet Test Root"));
        s_cert = new TestCertificates::Issued(
            TestCertificates::server(*s_ca, {"127.0.0.1", "localhost"}));
    }
    static void TearDownTestSuite() {
        delete s_cert;
        delete s_ca;
    }

    // C:\srv must exist before publish can write into it.
    void SetUp() override { std::filesystem::create_directories(m_prefix.driveC() / "srv"); }

    // Every resource is published before the server starts.
    void publish(const std::string& name, const std::string& content) {
        // The map serves the HTTP and HTTPS transports, and the copy under C:\srv serves the file:
        // transport.
        m_files[name] = content;
        std::ofstream(m_prefix.driveC() / "srv" / name, std::ios::binary) << content;
    }

    std::string url(const std::string& name) {
        if (GetParam() == Transport::File) {
            return "file://C:\\srv\\" + name;
        }
        // The server starts on the first HTTP or HTTPS URL, so a file: run never opens a port.
        if (m_server == nullptr) {
            start();
        }
        return m_server->url("/" + name);
    }

    void start() {
        if (GetParam() == Transport::Https) {
            // The CA goes into the prefix's root store before any client connects, so the HTTPS
            // run does not fail on an unknown authority.
            trust(s_ca->cert.get());
            m_server = std::make_unique<LoopbackServer>(s_cert->cert.get(), s_cert->key.get());
        } else {
            m_server = std::make_unique<LoopbackServer>();
        }
        m_server->routes().Get(R"(/(.*))", [this](const httplib::Request& q, httplib::Response& r) {
            // matches[1] is everything after the leading slash, so "/a.bin" looks up "a.bin".
            const auto it = m_files.find(q.matches[1]);
            if (it == m_files.end()) {
                // Long enough to pass for a file, and without "404" in it: the status counts.
                r.status = 404;
                r.set_content(kNotFoundPage, "text/html");
                return;
            }
            r.set_content(it->second, "application/octet-stream");
        });
        m_server->start();
    }

    static void trust(X509* root) {
        const auto der = TestCertificates::der(root);
        // The root store key is named by the certificate's thumbprint, so trusting the same CA
        // again writes to the same key.
        const std::string key = "Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\" +
                                TestCertificates::thumbprint(root);
        HKEY handle = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &handle, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(handle, "Blob", 0, REG_BINARY, der.data(), static_cast<DWORD>(der.size()));
        RegCloseKey(handle);
    }

    sarnet::test::TempPrefix m_prefix;
    std::map<std::string, std::string> m_files;
    std::unique_ptr<LoopbackServer> m_server;
    // Created in SetUpTestSuite and deleted in TearDownTestSuite, so they live for the whole
    // suite.
    static TestCertificates::Issued* s_ca;
    static TestCertificates::Issued* s_cert;
};

TestCertificates::Issued* UtilInstallTest::s_ca = nullptr;
TestCertificates::Issued* UtilInstallTest::s_cert = nullptr;

} // namespace

TEST_P(UtilInstallTest, TextArrivesWholeAcrossBlockBoundaries) {
    // The text block is 512 bytes, so 511, 512 and 513 lie just under, on and over one block, and
    // 1024 ends exactly on two.
    for (std::size_t size : {1u, 511u, 512u, 513u, 1024u, 1500u, 20000u}) {
        const std::string name = "text" + std::to_string(size) + ".txt";
        publish(name, pattern(size));
        CUtilInstall transfer;
        // Starts as "stale" so that a read which only appended, or left the text alone, would
        // fail.
        std::string text = "stale";
        EXPECT_EQ(transfer.ReadUrlText(url(name), &text), CUtilInstall::Success) << size;
        EXPECT_EQ(text, pattern(size)) << size;
    }
}

TEST_P(UtilInstallTest, Utf16WithByteOrderMarkArrivesAsAnsiWithoutTheMark) {
    // Long enough to span blocks; the euro sign is 0x80 and e-acute 0xE9 in Windows-1252.
    std::u16string wide;
    std::string ansi;
    for (int i = 0; i < 300; ++i) {
        // Each repetition is 12 units, so 300 of them give 3600 units, 7202 bytes with the mark,
        // spread over many blocks.
        wide += u"[version]\u20ac\u00e9\n";
        ansi += "[version]\x80\xE9\n";
    }
    publish("install.txt", utf16WithMark(wide));
    CUtilInstall transfer;
    std::string text;
    ASSERT_EQ(transfer.ReadUrlText(url("install.txt"), &text), CUtilInstall::Success);
    EXPECT_EQ(text, ansi);
}

TEST_P(UtilInstallTest, Utf16SurrogatePairSplitBetweenBlocksConvertsAsOne) {
    // After the two-byte mark, the first block holds 255 units and the second 256, so the
    // pair at units 510 and 511 straddles the second block's end.
    std::u16string wide(255, u'x');
    wide += u'\u00e9';
    wide += std::u16string(254, u'y');
    // U+1F600 takes two units, 510 and 511, and 'z' is unit 512, so there are 513 units in all.
    wide += u"\U0001F600z";
    ASSERT_EQ(wide.size(), 513u);
    publish("split.txt", utf16WithMark(wide));
    // The expected text comes from converting the whole string at once, so a conversion done block
    // by block must match it; four bytes per unit bounds the buffer.
    std::string whole(wide.size() * 4, '\0');
    whole.resize(WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.data()),
                                     static_cast<int>(wide.size()), whole.data(),
                                     static_cast<int>(whole.size()), nullptr, nullptr));
    CUtilInstall transfer;
    std::string text;
    ASSERT_EQ(transfer.ReadUrlText(url("split.txt"), &text), CUtilInstall::Success);
    EXPECT_EQ(text, whole);
    // The first block gives the 255 'x', and the é that opens the second block becomes the single
    // byte 0xE9.
    EXPECT_EQ(text.substr(0, 256), std::string(255, 'x') + "\xE9");
}

// Lower-case "<html>" with "404", or "cannot be found", makes the page refused, while "404" inside
// plain text or an upper-case <HTML> page is accepted, and empty content gives NoData.
TEST_P(UtilInstallTest, ErrorPagesAreRefusedAndOtherTextsAccepted) {
    struct Case {
        const char* content;
        WORD expected;
    };
    const Case cases[] = {
        {"<html><body><h1>404 Not Found</h1></body></html>", CUtilInstall::ErrorPage},
        {"<HTML><TITLE>The page cannot be found</TITLE></HTML>", CUtilInstall::ErrorPage},
        {"[version]\n1,0,0,404\n", CUtilInstall::Success},
        {"<HTML>404</HTML>", CUtilInstall::Success}, // the test is case-sensitive
        {"", CUtilInstall::NoData},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "page" + std::to_string(index++) + ".txt";
        publish(name, c.content);
        CUtilInstall transfer;
        std::string text = "stale";
        EXPECT_EQ(transfer.ReadUrlText(url(name), &text), c.expected) << c.content;
        // On any result but Success the text must be emptied, not left as "stale".
        EXPECT_EQ(text, c.expected == CUtilInstall::Success ? c.content : "") << c.content;
    }
    // Only the first block is looked at.
    publish("late404.html", pattern(600) + "<html>404</html>");
    CUtilInstall transfer;
    std::string text;
    EXPECT_EQ(transfer.ReadUrlText(url("late404.html"), &text), CUtilInstall::Success);
}

TEST_P(UtilInstallTest, MissingResourcesAndMissingArguments) {
    // file: URLs have no server page, so a missing file fails to open instead of reading as an
    // error page.
    const bool local = GetParam() == Transport::File;
    CUtilInstall transfer;
    std::string text = "stale";
    DWORD size = 7;
    // A null output pointer gives Failed on every transport.
    EXPECT_EQ(transfer.ReadUrlText(url("x"), nullptr), CUtilInstall::Failed);
    EXPECT_EQ(transfer.GetRemoteFileSize(url("missing.bin"), nullptr), CUtilInstall::Failed);
    // A server's page for a missing file is never taken for the file.
    EXPECT_EQ(transfer.ReadUrlText(url("missing.txt"), &text),
              local ? CUtilInstall::OpenFailed : CUtilInstall::ErrorPage);
    EXPECT_TRUE(local || text.empty());
    // Over HTTP the 404 page's size is not taken for the file's, so the result is NoData and size
    // keeps its 7.
    EXPECT_EQ(transfer.GetRemoteFileSize(url("missing.bin"), &size),
              local ? CUtilInstall::OpenFailed : CUtilInstall::NoData);
    EXPECT_EQ(size, 7u);
    // A failed open must not leave the target file behind.
    EXPECT_EQ(transfer.DownloadFile(url("missing.bin"), "C:\\dl\\missing.bin", nullptr, 0, 0,
                                    nullptr, nullptr),
              CUtilInstall::OpenFailed);
    EXPECT_FALSE(localExists("C:\\dl\\missing.bin"));
}

TEST_P(UtilInstallTest, RemoteSizesUnder128BytesCountAsMissing) {
    // Sizes of file: URLs come from the local file named by the URL when the URL opened last
    // was a file: URL.
    CUtilInstall transfer;
    publish("install.txt", "[version]\n1,0,0,0\n");
    // A resource is opened first, so isFileUrl reflects the transport before the size queries run.
    ASSERT_EQ(transfer.OpenUrl(url("install.txt")), CUtilInstall::Success);
    EXPECT_EQ(transfer.isFileUrl(), GetParam() == Transport::File);
    for (std::size_t size : {0u, 100u, 127u, 128u, 129u, 70000u}) {
        const std::string name = "size" + std::to_string(size) + ".bin";
        publish(name, binary(size));
        DWORD found = 12345;
        const WORD result = transfer.GetRemoteFileSize(url(name), &found);
        // With the 128-byte minimum, sizes 0, 100 and 127 give NoData and leave found at 12345,
        // while 128, 129 and 70000 report their exact size.
        if (size < CUtilInstall::kMinimumFileSize) {
            EXPECT_EQ(result, CUtilInstall::NoData) << size;
            EXPECT_EQ(found, 12345u) << size;
        } else {
            EXPECT_EQ(result, CUtilInstall::Success) << size;
            EXPECT_EQ(found, size);
        }
    }
}

TEST_P(UtilInstallTest, DownloadWritesTheFileAndReportsEveryRead) {
    // Three whole blocks plus 1000 bytes: four reads, each reported once, three of kDownloadBlock
    // bytes and a last one of 1000.
    const std::size_t size = 3 * CUtilInstall::kDownloadBlock + 1000;
    publish("Pellago.dll", binary(size));
    RecordingWindow recorder;
    const HWND window = recorder.handle();
    ASSERT_NE(window, nullptr);
    std::atomic<bool> running{true};
    DWORD written = 0;
    CUtilInstall transfer;
    const std::string target = "C:\\Program Files\\Sarnet Client\\bin\\Pellago.dll";
    ASSERT_EQ(transfer.DownloadFile(url("Pellago.dll"), target, window, WM_INSTALL_PROGRESS, 3,
                                    &written, &running),
              CUtilInstall::Success);
    EXPECT_EQ(written, size);
    EXPECT_EQ(readLocal(target), m_files["Pellago.dll"]);
    ASSERT_EQ(recorder.progress().size(), 4u);
    for (const auto& m : recorder.progress()) {
        // wParam repeats on every message the number passed to DownloadFile, here 3.
        EXPECT_EQ(m.wParam, 3u);
    }
    EXPECT_EQ(recorder.progress().front().lParam,
              static_cast<LPARAM>(CUtilInstall::kDownloadBlock));
    EXPECT_EQ(recorder.progress().back().lParam, 1000);
    EXPECT_EQ(recorder.progressTotal(), static_cast<LPARAM>(size));
}

// After two full reads a third read returns nothing, and it is still reported as a progress
// message of 0 bytes.
TEST_P(UtilInstallTest, DownloadOfWholeBlocksEndsWithAnEmptyRead) {
    publish("exact.bin", binary(2 * CUtilInstall::kDownloadBlock));
    RecordingWindow recorder;
    const HWND window = recorder.handle();
    CUtilInstall transfer;
    DWORD written = 0;
    // A null continue flag is accepted, and the download then runs to its end.
    ASSERT_EQ(transfer.DownloadFile(url("exact.bin"), "C:\\dl\\exact.bin", window,
                                    WM_INSTALL_PROGRESS, 1, &written, nullptr),
              CUtilInstall::Success);
    EXPECT_EQ(written, 2 * CUtilInstall::kDownloadBlock);
    ASSERT_EQ(recorder.progress().size(), 3u);
    EXPECT_EQ(recorder.progress().back().lParam, 0);
}

TEST_P(UtilInstallTest, DownloadStoppedByItsContinueFlagLeavesNoFile) {
    publish("big.bin", binary(10 * CUtilInstall::kDownloadBlock));
    RecordingWindow recorder;
    std::atomic<bool> running{true};
    // The recorder clears running while it handles the second progress message, so only two of the
    // ten blocks are reported.
    recorder.stopAfterProgress(&running, 2);
    const HWND window = recorder.handle();
    CUtilInstall transfer;
    DWORD written = 99;
    const std::string target = "C:\\dl\\big.bin";
    // A stopped download gives Failed, leaves no file at the target and leaves written at its 99.
    EXPECT_EQ(transfer.DownloadFile(url("big.bin"), target, window, WM_INSTALL_PROGRESS, 1,
                                    &written, &running),
              CUtilInstall::Failed);
    EXPECT_EQ(recorder.progress().size(), 2u);
    EXPECT_FALSE(localExists(target));
    EXPECT_EQ(written, 99u);
}

// The download runs on a worker thread while the test thread pumps messages; the recorded thread
// ids show that each progress message was handled on the window's thread.
TEST_P(UtilInstallTest, WorkerDownloadReportsToTheWindowsThreadWhichCanStopIt) {
    publish("big.bin", binary(10 * CUtilInstall::kDownloadBlock));
    RecordingWindow recorder;
    std::atomic<bool> running{true};
    recorder.stopAfterProgress(&running, 3);
    const HWND window = recorder.handle();
    const std::string address = url("big.bin");
    std::atomic<bool> done{false};
    WORD result = 0;
    // result is read only after join, so the plain WORD needs no atomic; done only ends the pump
    // loop.
    std::thread worker([&] {
        CUtilInstall transfer;
        result = transfer.DownloadFile(address, "C:\\dl\\big.bin", window, WM_INSTALL_PROGRESS, 2,
                                       nullptr, &running);
        done = true;
    });
    // Each progress message waits for this thread to handle it.
    while (!done) {
        MSG message{};
        // Pumping here lets the worker's messages to the window be handled on this thread.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.join();
    EXPECT_EQ(result, CUtilInstall::Failed);
    // The third message stops the worker and no more are reported, so exactly three are recorded.
    ASSERT_EQ(recorder.progress().size(), 3u);
    for (const auto& m : recorder.progress()) {
        EXPECT_EQ(m.thread, std::this_thread::get_id());
    }
    EXPECT_FALSE(localExists("C:\\dl\\big.bin"));
}

TEST_P(UtilInstallTest, DownloadFailuresGiveTheirResults) {
    publish("a.bin", binary(1000));
    CUtilInstall transfer;
    // An empty target gives Failed, a target without a backslash gives NoBackslash, and a
    // directory in the file's place gives WriteFailed.
    EXPECT_EQ(transfer.DownloadFile(url("a.bin"), "", nullptr, 0, 0, nullptr, nullptr),
              CUtilInstall::Failed);
    EXPECT_EQ(transfer.DownloadFile(url("a.bin"), "a.bin", nullptr, 0, 0, nullptr, nullptr),
              CUtilInstall::NoBackslash);
    // A directory where the file should go cannot be created as a file.
    std::filesystem::create_directories(m_prefix.driveC() / "dl" / "a.bin");
    EXPECT_EQ(transfer.DownloadFile(url("a.bin"), "C:\\dl\\a.bin", nullptr, 0, 0, nullptr, nullptr),
              CUtilInstall::WriteFailed);
    // The failed write must leave that directory as it was.
    EXPECT_TRUE(std::filesystem::is_directory(m_prefix.driveC() / "dl" / "a.bin"));
}

// Names the instances Http, Https and File in the test names; the default branch covers File.
INSTANTIATE_TEST_SUITE_P(Transports, UtilInstallTest,
                         ::testing::Values(Transport::Http, Transport::Https, Transport::File),
                         [](const auto& info) {
                             switch (info.param) {
                             case Transport::Http:
                                 return "Http";
                             case Transport::Https:
                                 return "Https";
                             default:
                                 return "File";
                             }
                         });

namespace {

// Tests that run their own servers and need only a fresh prefix.
class UtilInstallServerTest : public ::testing::Test {
protected:
    sarnet::test::TempPrefix m_prefix;
};

} // namespace

TEST_F(UtilInstallServerTest, ConnectionDroppedMidDownloadLeavesNoFile) {
    // The header promises 200000 bytes, but only three blocks and 10 bytes follow before the
    // connection closes, so the download gives NoData and leaves no file.
    ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" +
                          binary(3 * CUtilInstall::kDownloadBlock + 10));
    CUtilInstall transfer;
    DWORD written = 0;
    const std::string target = "C:\\dl\\Tavira.dll";
    EXPECT_EQ(
        transfer.DownloadFile("http://127.0.0.1:" + std::to_string(server.port()) + "/Tavira.dll",
                              target, nullptr, 0, 0, &written, nullptr),
        CUtilInstall::NoData);
    EXPECT_FALSE(localExists(target));
}

// A slow server hands its answer out in pieces that fit no block; each piece is a short read,
// and none of them may be taken for the end.
TEST_F(UtilInstallServerTest, SlowServerDeliversTheWholeResource) {
    const std::string data = binary(3 * CUtilInstall::kDownloadBlock + 100);
    const std::string text = pattern(3000);
    const ScriptedServer::Pacing pacing{700, 5};
    ScriptedServer file("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(data.size()) +
                            "\r\n\r\n" + data,
                        pacing);
    // HTTP/1.0 without Content-Length, so the text ends only when the connection closes.
    ScriptedServer script("HTTP/1.0 200 OK\r\n\r\n" + text, pacing);
    // An error page whose telling words come in different pieces of the first block.
    ScriptedServer errorPage("HTTP/1.0 200 OK\r\n\r\n<html><body>" + std::string(400, ' ') +
                                 "Error 404</body></html>",
                             {300, 5});
    const auto address = [](const ScriptedServer& server, const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(server.port()) + path;
    };

    RecordingWindow recorder;
    const HWND window = recorder.handle();
    CUtilInstall transfer;
    DWORD written = 0;
    ASSERT_EQ(transfer.DownloadFile(address(file, "/Gavelin.dll"), "C:\\dl\\Gavelin.dll", window,
                                    WM_INSTALL_PROGRESS, 1, &written, nullptr),
              CUtilInstall::Success);
    EXPECT_EQ(written, data.size());
    // EXPECT_TRUE on == rather than EXPECT_EQ, so a mismatch does not print the whole binary.
    EXPECT_TRUE(readLocal("C:\\dl\\Gavelin.dll") == data);
    // Progress per whole block: three full ones, then the rest.
    std::vector<LPARAM> counts;
    for (const auto& m : recorder.progress()) {
        counts.push_back(m.lParam);
    }
    const auto block = static_cast<LPARAM>(CUtilInstall::kDownloadBlock);
    // Progress counts whole blocks, even though the pieces arrive in other sizes.
    EXPECT_EQ(counts, (std::vector<LPARAM>{block, block, block, 100}));

    std::string read;
    EXPECT_EQ(transfer.ReadUrlText(address(script, "/install.txt"), &read), CUtilInstall::Success);
    EXPECT_EQ(read, text);
    // read still holds the previous text, and an error page must empty it.
    EXPECT_EQ(transfer.ReadUrlText(address(errorPage, "/install.txt"), &read),
              CUtilInstall::ErrorPage);
    EXPECT_TRUE(read.empty());
}

// The size query's first bytes may come in pieces smaller than its minimum; only a file that
// ends before them counts as missing.
TEST_F(UtilInstallServerTest, SlowServerSizeQueryWaitsForItsFirstBytes) {
    // A size of 1000 and exactly kMinimumFileSize succeed; one byte short gives NoData and leaves
    // size at 0.
    const struct {
        std::size_t size;
        WORD result;
    } cases[] = {
        {1000, CUtilInstall::Success},
        {CUtilInstall::kMinimumFileSize, CUtilInstall::Success},
        {CUtilInstall::kMinimumFileSize - 1, CUtilInstall::NoData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(c.size) +
                                  "\r\n\r\n" + binary(c.size),
                              {40, 5});
        CUtilInstall transfer;
        DWORD size = 0;
        EXPECT_EQ(transfer.GetRemoteFileSize(
                      "http://127.0.0.1:" + std::to_string(server.port()) + "/Tavira.dll", &size),
                  c.result);
        EXPECT_EQ(size, c.result == CUtilInstall::Success ? c.size : 0u);
    }
}

TEST_F(UtilInstallServerTest, TextCutShortByTheServerIsNoText) {
    // Content-Length says 5000 but only 1200 bytes arrive, so the text is incomplete, gives NoData
    // and stays empty.
    ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + pattern(1200));
    CUtilInstall transfer;
    std::string text;
    EXPECT_EQ(
        transfer.ReadUrlText("http://127.0.0.1:" + std::to_string(server.port()) + "/t", &text),
        CUtilInstall::NoData);
    EXPECT_TRUE(text.empty());
}

TEST_F(UtilInstallServerTest, UnreachableServerCannotBeOpened) {
    // Nothing answers at this port, so each of the four calls must report OpenFailed.
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ScriptedServer::closedPort()) + "/install.txt";
    CUtilInstall transfer;
    std::string text;
    DWORD size = 0;
    EXPECT_EQ(transfer.OpenUrl(url), CUtilInstall::OpenFailed);
    EXPECT_EQ(transfer.ReadUrlText(url, &text), CUtilInstall::OpenFailed);
    EXPECT_EQ(transfer.GetRemoteFileSize(url, &size), CUtilInstall::OpenFailed);
    EXPECT_EQ(transfer.DownloadFile(url, "C:\\dl\\x", nullptr, 0, 0, nullptr, nullptr),
              CUtilInstall::OpenFailed);
    EXPECT_FALSE(localExists("C:\\dl\\x"));
}

TEST_F(UtilInstallServerTest, SizeOfAnAnswerWithoutLengthIsUnknown) {
    LoopbackServer server;
    // A chunked answer carries no Content-Length, so its size is unknown even though the 300 bytes
    // sent are above the 128-byte minimum.
    server.routes().Get("/chunked", [](const httplib::Request&, httplib::Response& r) {
        r.set_chunked_content_provider("application/octet-stream",
                                       [](size_t, httplib::DataSink& sink) {
                                           sink.write(std::string(300, 'c').data(), 300);
                                           sink.done();
                                           return true;
                                       });
    });
    server.start();
    CUtilInstall transfer;
    DWORD size = 7;
    EXPECT_EQ(transfer.GetRemoteFileSize(server.url("/chunked"), &size), CUtilInstall::NoData);
    EXPECT_EQ(size, 7u);
}

TEST_F(UtilInstallServerTest, ProbeReportsTheConnectionError) {
    const auto ca = TestCertificates::authority("Unknown Root");
    // This certificate is wrong in its name, its dates and its authority at once, and the probe
    // must still report the authority.
    const auto cert = TestCertificates::server(ca, {"other.example"}, -86400, -3600);
    LoopbackServer untrusted(cert.cert.get(), cert.key.get());
    untrusted.routes().Get("/", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("hello", "text/plain");
    });
    untrusted.start();
    LoopbackServer plain;
    plain.routes().Get("/", [](const httplib::Request&, httplib::Response& r) {
        r.set_content("hello", "text/plain");
    });
    plain.start();

    CUtilInstall transfer;
    DWORD error = 4711;
    // Success returns 0 and leaves error at 4711; a failure returns -1 and writes the WinINet
    // error code.
    EXPECT_EQ(transfer.ProbeUrl(plain.url("/"), &error), 0);
    EXPECT_EQ(error, 4711u);
    EXPECT_EQ(transfer.ProbeUrl(
                  "http://127.0.0.1:" + std::to_string(ScriptedServer::closedPort()) + "/", &error),
              -1);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
    // The probe forgives a wrong name and date, never an unknown authority.
    EXPECT_EQ(transfer.ProbeUrl(untrusted.url("/"), &error), -1);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_INVALID_CA));
}

// Fills the URL cache with normal, long, cookie, history and sticky entries; after the purge only
// the cookie and history entries remain, and the sticky one goes too.
TEST_F(UtilInstallServerTest, PurgeKeepsOnlyCookiesAndHistory) {
    const std::string file = "C:\\WINDOWS\\Temp\\entry.tmp";
    // Each cache entry needs a local file to commit, and all of them share this one in Temp.
    std::ofstream(*sarnet::PathMapper::toUnix(file), std::ios::binary) << "cached";
    // The long address needs more than the first entry buffer.
    const std::vector<std::pair<std::string, DWORD>> entries = {
        {"http://server/Pellago.dll", NORMAL_CACHE_ENTRY},
        {"http://server/" + std::string(5000, 'p') + ".cab", NORMAL_CACHE_ENTRY},
        {"Cookie:user@server/", COOKIE_CACHE_ENTRY},
        {"Visited: user@http://server/", URLHISTORY_CACHE_ENTRY},
        {"http://server/sticky.txt", STICKY_CACHE_ENTRY | NORMAL_CACHE_ENTRY},
    };
    for (const auto& [address, type] : entries) {
        ASSERT_TRUE(CommitUrlCacheEntryA(address.c_str(), file.c_str(), FILETIME{}, FILETIME{},
                                         type, nullptr, 0, "tmp", nullptr))
            << address;
    }
    CUtilInstall transfer;
    EXPECT_TRUE(transfer.PurgeUrlCache());
    for (const auto& [address, type] : entries) {
        // 8192 bytes holds the info for every address here, so a false result means the entry is
        // gone, not that the buffer was short.
        std::vector<BYTE> buffer(8192);
        DWORD size = static_cast<DWORD>(buffer.size());
        const bool kept = GetUrlCacheEntryInfoA(
            address.c_str(), reinterpret_cast<LPINTERNET_CACHE_ENTRY_INFOA>(buffer.data()), &size);
        EXPECT_EQ(kept, (type & (COOKIE_CACHE_ENTRY | URLHISTORY_CACHE_ENTRY)) != 0) << address;
    }
    // An empty cache is walked to its end as well.
    EXPECT_TRUE(CUtilInstall().PurgeUrlCache());
}
