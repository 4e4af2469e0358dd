/*
 * Each test starts the archive-server binary as its own process on a temporary root, with
 * client/install.txt inside the root and secret.txt one level above it. cpp-httplib clients then
 * check file serving with Content-Length, HEAD and byte ranges, the 404 page, refusal of paths
 * that leave the root, the two POST endpoints, and HTTPS with a freshly issued certificate.
 * Further cases check that a bad certificate, a bad port or a missing root keep the server from
 * running.
 */
#include "platform/inet/tests/TestCertificates.h"
#include "tests/support/ArchiveServerProcess.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempPrefix.h"

#include <fstream>
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>

namespace {

using sarnet::test::ArchiveServerProcess;

class ArchiveServerTest : public ::testing::Test {
protected:
    // secret.txt lies just outside the root, so any path that escapes the root would show its text
    // in a body.
    void SetUp() override {
        m_root = m_dir.path() / "www";
        std::filesystem::create_directories(m_root / "client");
        write(m_root / "client" / "install.txt", "[version]\r\n1.0.0.1\r\n");
        write(m_dir.path() / "secret.txt", "outside the root");
    }

    static void write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    sarnet::test::TempPrefix m_dir;
    std::filesystem::path m_root;
};

TEST_F(ArchiveServerTest, ServesFilesWithLengthHeadAndRanges) {
    ArchiveServerProcess server(m_root);
    ASSERT_TRUE(server.running());
    httplib::Client client("127.0.0.1", server.port());

    auto get = client.Get("/client/install.txt");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(get->body, "[version]\r\n1.0.0.1\r\n");
    EXPECT_EQ(get->get_header_value("Content-Length"), "20");

    auto head = client.Head("/client/install.txt");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_TRUE(head->body.empty());

    // The range covers bytes 1 to 7 inclusive, which are the seven characters after '['.
    auto range = client.Get("/client/install.txt", {{"Range", "bytes=1-7"}});
    ASSERT_TRUE(range);
    EXPECT_EQ(range->status, 206);
    EXPECT_EQ(range->body, "version");
}

TEST_F(ArchiveServerTest, MissingFileGivesNotFoundPage) {
    ArchiveServerProcess server(m_root);
    httplib::Client client("127.0.0.1", server.port());
    auto res = client.Get("/client/none.cab");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_NE(res->body.find("Not Found"), std::string::npos);
}

TEST_F(ArchiveServerTest, RefusesPathsOutsideTheRoot) {
    // This link stays inside the root by name but points outside it; insideRoot resolves links and
    // refuses it.
    std::filesystem::create_symlink(m_dir.path() / "secret.txt", m_root / "link.txt");
    ArchiveServerProcess server(m_root);
    httplib::Client client("127.0.0.1", server.port());
    for (const char* path :
         {"/../secret.txt", "/client/../../secret.txt", "/link.txt", "/%2e%2e/secret.txt"}) {
        auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_NE(res->status, 200) << path;
        EXPECT_EQ(res->body.find("outside the root"), std::string::npos) << path;
    }
}

TEST_F(ArchiveServerTest, AnswersEchoAndWorklist) {
    ArchiveServerProcess server(m_root);
    httplib::Client client("127.0.0.1", server.port());
    // The explicit length 14 keeps the embedded NUL and "tail" in the body; constructing from the
    // literal alone would stop at the NUL.
    const std::string body("a=1&b=%20\0tail", 14);
    auto echo = client.Post("/echo", body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->body, body);

    // Form bodies beyond the library's form limit come back whole, byte for byte.
    std::string large = "data=";
    // Appends rows until the body reaches at least 100 KiB.
    for (int i = 0; large.size() < 100 * 1024; ++i)
        large += "row" + std::to_string(i) + "%2C";
    auto bigEcho = client.Post("/echo", large, "application/x-www-form-urlencoded");
    ASSERT_TRUE(bigEcho);
    EXPECT_EQ(bigEcho->status, 200);
    EXPECT_EQ(bigEcho->body, large);

    auto list = client.Post("/worklist", "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_NE(list->body.find("\"rows\":[1001,"), std::string::npos);
    EXPECT_NE(list->body.find("<ICON TYPE="), std::string::npos);
}

TEST_F(ArchiveServerTest, ServesHttpsWithTheGivenCertificate) {
    using sarnet::test::TestCertificates;
    const auto ca = TestCertificates::authority("Archive Test Root");
    const auto issued = TestCertificates::server(ca, {"127.0.0.1"});
    const auto certPath = m_dir.path() / "server.pem";
    const auto keyPath = m_dir.path() / "server.key";
    const auto caPath = m_dir.path() / "ca.pem";
    // PEM_write_* returns 1 on success. A failing ASSERT here returns only from the lambda.
    const auto writePem = [](const std::filesystem::path& path, auto write) {
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(write(file), 1);
        std::fclose(file);
    };
    writePem(certPath, [&](FILE* f) { return PEM_write_X509(f, issued.cert.get()); });
    writePem(caPath, [&](FILE* f) { return PEM_write_X509(f, ca.cert.get()); });
    writePem(keyPath, [&](FILE* f) {
        return PEM_write_PrivateKey(f, issued.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });

    ArchiveServerProcess server(m_root, {"--tls", certPath.string(), keyPath.string()});
    ASSERT_TRUE(server.running());
    httplib::SSLClient client("127.0.0.1", server.port());
    // The client trusts only the generated authority and verifies the server, so success shows
    // that the server presented the certificate issued for 127.0.0.1.
    client.set_ca_cert_path(caPath.c_str());
    client.enable_server_certificate_verification(true);
    auto get = client.Get("/client/install.txt");
    ASSERT_TRUE(get) << httplib::to_string(get.error());
    EXPECT_EQ(get->status, 200);
    EXPECT_EQ(get->body, "[version]\r\n1.0.0.1\r\n");
    auto echo = client.Post("/echo", "a=1", "application/x-www-form-urlencoded");
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->body, "a=1");
}

TEST_F(ArchiveServerTest, RefusesACertificateItCannotLoad) {
    write(m_dir.path() / "bad.pem", "not a certificate");
    // The same file serves as certificate and key. is_valid() fails in bind(), so the server exits
    // before printing a port.
    ArchiveServerProcess server(m_root, {"--tls", (m_dir.path() / "bad.pem").string(),
                                         (m_dir.path() / "bad.pem").string()});
    EXPECT_FALSE(server.running());
}

TEST_F(ArchiveServerTest, StopsCleanlyOnTerminate) {
    ArchiveServerProcess server(m_root);
    ASSERT_TRUE(server.running());
    // SIGTERM ends the listener through the stopper thread, and main then returns 0.
    EXPECT_EQ(server.stop(), 0);
}

TEST_F(ArchiveServerTest, RefusesABadPort) {
    // main rejects each value with exit 2: "abc" is not a number, "70000" is above 65535, "-1"
    // parses but is negative, and "8080x" leaves unparsed characters.
    for (const char* port : {"abc", "70000", "-1", "8080x"}) {
        sarnet::test::ProgramRun run(sarnet::test::buildBin() / "archive-server",
                                     {"--root", m_root.string(), "--port", port});
        EXPECT_EQ(run.exitCode(), 2) << port;
    }
}

TEST_F(ArchiveServerTest, RootThatIsNotAFolderFails) {
    // bind() fails on a root that is not a directory, so the process exits with 1 before printing
    // a port.
    ArchiveServerProcess server(m_dir.path() / "missing");
    EXPECT_FALSE(server.running());
}

} // namespace
