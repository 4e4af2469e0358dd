/*
 * Drives the WinInet layer against a local TLS server to check certificate trust. SetUpTestSuite
 * makes two roots and six server certificates once for the whole suite. Each test then puts a root
 * into the registry with store, starts a LoopbackServer for one certificate with serve, and opens
 * a URL through open or direct WinInet calls. Results are compared as error codes: success, a date
 * or name error that an ignore flag can forgive, or an invalid-CA error that none of the tested
 * flags forgives. The root must be stored before the request is made, since without it the same
 * certificate fails as INVALID_CA.
 */
#include "platform/inet/WinInet.h"
#include "platform/inet/tests/LoopbackServer.h"
#include "platform/inet/tests/TestCertificates.h"
#include "platform/kernel/LastError.h"
#include "platform/registry/Registry.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using sarnet::test::LoopbackServer;
using sarnet::test::TestCertificates;

// Registry path of the ROOT store's certificates. store appends a thumbprint subkey to it for
// every form except ValueDer.
constexpr char kStoreKey[] = "Software\\Microsoft\\SystemCertificates\\Root\\Certificates";
// Short names for the two flags the cases combine. The tables show each forgives only its own
// fault and neither forgives an untrusted root.
constexpr DWORD kIgnoreDate = INTERNET_FLAG_IGNORE_CERT_DATE_INVALID;
constexpr DWORD kIgnoreName = INTERNET_FLAG_IGNORE_CERT_CN_INVALID;

// Good through WrongName are issued by s_ca. The two Untrusted ones are issued by s_other, a root
// that no test ever stores.
enum class Cert { Good, Expired, NotYetValid, WrongName, Untrusted, UntrustedExpired };

// The ways a root certificate sits in the registry's ROOT stores.
enum class Stored { SubkeyDer, SubkeySerialized, ValueDer, CurrentUserSubkey, Nowhere };

// Writes root in the given form: either a thumbprint subkey holding a Blob value (DER or
// serialized), or a value named by the thumbprint directly under kStoreKey. ASSERT_EQ inside a
// void helper returns only from this function, so a failed registry call leaves the caller
// running; it then fails later on trust.
void store(X509* root, Stored how) {
    if (how == Stored::Nowhere) {
        return;
    }
    // Only CurrentUserSubkey goes to HKEY_CURRENT_USER. Every other form, ValueDer included, is
    // written under HKEY_LOCAL_MACHINE.
    const HKEY hive = how == Stored::CurrentUserSubkey ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    // Only SubkeySerialized writes the property-element form; the other forms write plain DER.
    const auto blob = how == Stored::SubkeySerialized ? TestCertificates::serialized(root)
                                                      : TestCertificates::der(root);
    const std::string thumbprint = TestCertificates::thumbprint(root);
    HKEY key = nullptr;
    // ValueDer writes into the Certificates key itself. The other forms create a subkey named
    // after the thumbprint: kStoreKey, a backslash, and the 40 upper-case hex digits of the SHA-1.
    const std::string path = how == Stored::ValueDer ? std::string(kStoreKey)
                                                     : std::string(kStoreKey) + "\\" + thumbprint;
    ASSERT_EQ(RegCreateKeyExA(hive, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The value is named by the thumbprint for ValueDer, and Blob for the subkey forms.
    const char* name = how == Stored::ValueDer ? thumbprint.c_str() : "Blob";
    ASSERT_EQ(
        RegSetValueExA(key, name, 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size())),
        ERROR_SUCCESS);
    RegCloseKey(key);
}

// The certificates live in static pointers shared by all tests. m_prefix is made anew for each
// test, so roots stored by one test do not reach the next.
class TlsTrustTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_ca = new TestCertificates::Issued(TestCertificates::authority("Sarnet Test Root"));
        s_other = new TestCertificates::Issued(TestCertificates::authority("Unknown Root"));
        s_certs = new std::map<Cert, TestCertificates::Issued>();
        const std::vector<std::string> here = {"127.0.0.1", "localhost"};
        s_certs->emplace(Cert::Good, TestCertificates::server(*s_ca, here));
        // Expired ran from a day ago until an hour ago. NotYetValid, on the next line, starts an
        // hour from now.
        s_certs->emplace(Cert::Expired, TestCertificates::server(*s_ca, here, -86400, -3600));
        s_certs->emplace(Cert::NotYetValid, TestCertificates::server(*s_ca, here, 3600, 86400));
        s_certs->emplace(Cert::WrongName, TestCertificates::server(*s_ca, {"other.example"}));
        s_certs->emplace(Cert::Untrusted, TestCertificates::server(*s_other, here));
        s_certs->emplace(Cert::UntrustedExpired,
                         TestCertificates::server(*s_other, here, -86400, -3600));
    }
    // Deletes in the reverse order of creation, so the server certificates go before the roots
    // that issued them.
    static void TearDownTestSuite() {
        delete s_certs;
        delete s_other;
        delete s_ca;
    }

    // Opens https://127.0.0.1:port/ with `flags`: ERROR_SUCCESS and the body, or the error.
    static DWORD open(const LoopbackServer& server, DWORD flags, std::string* body = nullptr) {
        // Each call makes its own session, so nothing cached on a session carries over between
        // calls of open.
        HINTERNET session = InternetOpenA("t", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        HINTERNET request = InternetOpenUrlA(session, server.url("/").c_str(), nullptr, 0,
                                             INTERNET_FLAG_RELOAD | flags, 0);
        // error stays ERROR_SUCCESS whenever the request opened. The read loop ends when
        // InternetReadFile fails or returns zero bytes.
        DWORD error = ERROR_SUCCESS;
        if (request == nullptr) {
            error = GetLastError();
        } else if (body != nullptr) {
            char buffer[256];
            DWORD read = 0;
            while (InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0) {
                body->append(buffer, read);
            }
        }
        InternetCloseHandle(session);
        return error;
    }

    // Starts a TLS server presenting the chosen certificate and its key. GET / answers "secure
    // hello" and POST /svc echoes the request body after "posted ". at throws for a Cert with no
    // entry, but SetUpTestSuite fills all six.
    static std::unique_ptr<LoopbackServer> serve(Cert cert) {
        const auto& issued = s_certs->at(cert);
        auto server = std::make_unique<LoopbackServer>(issued.cert.get(), issued.key.get());
        server->routes().Get("/", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("secure hello", "text/plain");
        });
        server->routes().Post("/svc", [](const httplib::Request& q, httplib::Response& r) {
            r.set_content("posted " + q.body, "text/plain");
        });
        server->start();
        return server;
    }

    sarnet::test::TempPrefix m_prefix;
    static TestCertificates::Issued* s_ca;
    static TestCertificates::Issued* s_other;
    static std::map<Cert, TestCertificates::Issued>* s_certs;
};

TestCertificates::Issued* TlsTrustTest::s_ca = nullptr;
TestCertificates::Issued* TlsTrustTest::s_other = nullptr;
std::map<Cert, TestCertificates::Issued>* TlsTrustTest::s_certs = nullptr;

// One row gives the server certificate, the extra flags for open, and the code open must return.
struct TrustCase {
    Cert cert;
    DWORD flags;
    DWORD expected;
};

// Each row starts its own server. The table shows each ignore flag forgives only its own fault:
// Expired with kIgnoreName still fails on date, and WrongName with kIgnoreDate still fails on
// name. No flag forgives an untrusted root, and an untrusted expired certificate reports
// INVALID_CA rather than a date error.
TEST_F(TlsTrustTest, CertificateFlagsForgiveOnlyDateAndName) {
    store(s_ca->cert.get(), Stored::SubkeyDer);
    const TrustCase cases[] = {
        {Cert::Good, 0, ERROR_SUCCESS},
        {Cert::Good, kIgnoreDate | kIgnoreName, ERROR_SUCCESS},
        {Cert::Expired, 0, ERROR_INTERNET_SEC_CERT_DATE_INVALID},
        {Cert::Expired, kIgnoreName, ERROR_INTERNET_SEC_CERT_DATE_INVALID},
        {Cert::Expired, kIgnoreDate, ERROR_SUCCESS},
        {Cert::NotYetValid, 0, ERROR_INTERNET_SEC_CERT_DATE_INVALID},
        {Cert::NotYetValid, kIgnoreDate, ERROR_SUCCESS},
        {Cert::WrongName, 0, ERROR_INTERNET_SEC_CERT_CN_INVALID},
        {Cert::WrongName, kIgnoreDate, ERROR_INTERNET_SEC_CERT_CN_INVALID},
        {Cert::WrongName, kIgnoreName, ERROR_SUCCESS},
        {Cert::Untrusted, 0, ERROR_INTERNET_INVALID_CA},
        {Cert::Untrusted, kIgnoreDate | kIgnoreName, ERROR_INTERNET_INVALID_CA},
        {Cert::UntrustedExpired, kIgnoreDate | kIgnoreName, ERROR_INTERNET_INVALID_CA},
    };
    for (const TrustCase& c : cases) {
        const auto server = serve(c.cert);
        std::string body;
        EXPECT_EQ(open(*server, c.flags, &body), c.expected)
            << "certificate " << static_cast<int>(c.cert) << " flags " << std::hex << c.flags;
        // The body is only read after a successful open, so it is checked only then.
        if (c.expected == ERROR_SUCCESS) {
            EXPECT_EQ(body, "secure hello");
        }
    }
}

// One session, requests with and without the flags in turn: each is checked against its own
// flags, whatever the request before it forgave.
TEST_F(TlsTrustTest, FlagsHoldPerRequestWithinOneSession) {
    store(s_ca->cert.get(), Stored::SubkeyDer);
    const auto wrongName = serve(Cert::WrongName);
    const auto expired = serve(Cert::Expired);
    struct Step {
        const LoopbackServer* server;
        DWORD flags;
        DWORD expected;
    };
    const Step steps[] = {
        {wrongName.get(), kIgnoreName, ERROR_SUCCESS},
        {wrongName.get(), 0, ERROR_INTERNET_SEC_CERT_CN_INVALID},
        {wrongName.get(), kIgnoreName, ERROR_SUCCESS},
        {wrongName.get(), kIgnoreDate, ERROR_INTERNET_SEC_CERT_CN_INVALID},
        {expired.get(), kIgnoreDate, ERROR_SUCCESS},
        {expired.get(), kIgnoreName, ERROR_INTERNET_SEC_CERT_DATE_INVALID},
        {expired.get(), kIgnoreDate | kIgnoreName, ERROR_SUCCESS},
        {expired.get(), 0, ERROR_INTERNET_SEC_CERT_DATE_INVALID},
    };
    // KEEP_CONNECTION lets later steps reuse a connection to the same server. That reuse is what
    // makes alternating forgiving and strict flags a real check.
    HINTERNET session = InternetOpenA("t", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        HINTERNET request =
            InternetOpenUrlA(session, step.server->url("/").c_str(), nullptr, 0,
                             INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION | step.flags, 0);
        // i is streamed so that a failure names the step that broke.
        EXPECT_EQ(request == nullptr ? GetLastError() : ERROR_SUCCESS, step.expected) << i;
        if (request != nullptr) {
            std::string body;
            char buffer[256];
            DWORD read = 0;
            while (InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0) {
                body.append(buffer, read);
            }
            EXPECT_EQ(body, "secure hello") << i;
            // Each successful request is closed before the next one, leaving only the session open
            // between steps.
            InternetCloseHandle(request);
        }
    }
    InternetCloseHandle(session);
}

// Every form uses the Good certificate with no flags, so only where the root sits decides the
// result. Nowhere shows that with no stored root the same certificate fails as INVALID_CA.
TEST_F(TlsTrustTest, RootsAreReadFromEveryStoreForm) {
    struct Case {
        Stored how;
        DWORD expected;
    };
    for (const Case c :
         {Case{Stored::SubkeyDer, ERROR_SUCCESS}, Case{Stored::SubkeySerialized, ERROR_SUCCESS},
          Case{Stored::ValueDer, ERROR_SUCCESS}, Case{Stored::CurrentUserSubkey, ERROR_SUCCESS},
          Case{Stored::Nowhere, ERROR_INTERNET_INVALID_CA}}) {
        sarnet::test::TempPrefix fresh; // an empty registry for each form
        store(s_ca->cert.get(), c.how);
        const auto server = serve(Cert::Good);
        EXPECT_EQ(open(*server, 0), c.expected) << static_cast<int>(c.how);
    }
}

// The server presents the Expired certificate and the root is stored in serialized form. The
// connection is opened by host and port number rather than a URL. The test expects the send to
// succeed and the reply to be the echoed POST body.
TEST_F(TlsTrustTest, SecureFlagPostsOverTlsOnAnyPort) {
    store(s_ca->cert.get(), Stored::SubkeySerialized);
    const auto server = serve(Cert::Expired);
    HINTERNET session = InternetOpenA("VODurid", 0, nullptr, nullptr, 0);
    HINTERNET connect =
        InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(server->port()), nullptr,
                         nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    LPCSTR accept[] = {"*/*", nullptr};
    HINTERNET request =
        HttpOpenRequestA(connect, "POST", "/svc", "HTTP/1.0", nullptr, accept, 0x84C43240, 0);
    char data[] = "a=1";
    // Sends the three bytes of a=1 without its terminator.
    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, data, 3)) << GetLastError();
    // The buffer starts zeroed and the read leaves out its last byte, so the reply stays
    // NUL-terminated for EXPECT_STREQ.
    char buffer[64] = {};
    DWORD read = 0;
    ASSERT_TRUE(InternetReadFile(request, buffer, sizeof buffer - 1, &read));
    EXPECT_STREQ(buffer, "posted a=1");
    InternetCloseHandle(session);
}

// Plain http to a port that speaks TLS must fail. Clearing the last error first shows that the
// failure set a nonzero code of its own; no particular code is required.
TEST_F(TlsTrustTest, PlainRequestToATlsPortFails) {
    const auto server = serve(Cert::Good);
    HINTERNET session = InternetOpenA("t", 0, nullptr, nullptr, 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server->port()) + "/";
    SetLastError(0);
    EXPECT_EQ(InternetOpenUrlA(session, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0), nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    InternetCloseHandle(session);
}

} // namespace
