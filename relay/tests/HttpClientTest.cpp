/*
 * Exercises CRSHttpClient against local servers. RelayServer records what each request carried,
 * and ScriptedServer replays a fixed answer. A recorder collects the boxes ShowError shows. The
 * tests cover what goes on the wire, bodies of every kind, failures and the boxes they raise, URL
 * combining, the choice of secure flags by port, and certificate checks over TLS on port 443.
 */
#include "relay/CRSHttpClient.h"
#include "relay/tests/MessageBoxRecorder.h"
#include "relay/tests/RelayServer.h"

#include "platform/inet/tests/ScriptedServer.h"
#include "platform/inet/tests/TestCertificates.h"
#include "platform/user/MessageBox.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include <unistd.h>

namespace {

using relay::test::MessageBoxRecorder;
using relay::test::RelayServer;
using sarnet::test::ScriptedServer;
using sarnet::test::TestCertificates;

constexpr char kReadFailed[] = "InternetReadFile failed!";

class HttpClientTest : public testing::Test {
protected:
    // Each fixture test starts with an opened client, as a worker's Run does.
    void SetUp() override { ASSERT_TRUE(m_client.Open("VODurid")); }

    // POSTs to `path` of the test server.
    bool post(const std::string& path, const std::string& data, std::string& response) {
        return m_client.Execute(m_server.url(path), data, response);
    }

    // Asks the root handle for the flags of the request it last carried, so tests can see what
    // Execute chose.
    DWORD lastRequestFlags() {
        DWORD flags = 0;
        DWORD size = sizeof flags;
        EXPECT_TRUE(
            InternetQueryOptionA(m_client.Handle(), INTERNET_OPTION_REQUEST_FLAGS, &flags, &size));
        return flags;
    }

    sarnet::test::TempPrefix m_prefix;
    MessageBoxRecorder m_boxes;
    RelayServer m_server;
    CRSHttpClient m_client;
};

TEST_F(HttpClientTest, PostGoesOutAsTheRelaySendsIt) {
    // Form text plus every byte value from 1 to 255, checking that nothing is re-encoded on the
    // way out.
    std::string data = "a=1&b=%20x+y&c=";
    for (int byte = 1; byte < 256; ++byte) {
        data += static_cast<char>(byte);
    }
    // The empty body checks a zero Content-Length too.
    for (const std::string& body : {data, std::string()}) {
        std::string response;
        ASSERT_TRUE(post("/echo?query=1#fragment", body, response));
        EXPECT_EQ(response, body);
        const auto seen = m_server.seen().back();
        // The query and fragment of the URL are dropped, as Execute sends the path alone.
        EXPECT_EQ(seen.target, "/echo");
        EXPECT_EQ(seen.body, body);
        EXPECT_EQ(seen.contentLength, std::to_string(body.size()));
        EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(seen.version, "HTTP/1.0");
        EXPECT_EQ(seen.agent, "VODurid");
        EXPECT_EQ(seen.accept, "*/*");
    }
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(HttpClientTest, EscapesInThePathAreSentAsTheCharacters) {
    std::string response;
    // %41 and %2D are decoded while cracking, so the server sees "A" and "-".
    ASSERT_TRUE(post("/echo%41%2Dz", "", response));
    EXPECT_EQ(m_server.seen().back().target, "/echoA-z");
}

// One answer of the test server: the path to POST to and the body it returns.
struct BodyCase {
    const char* path;
    std::string expected;
};

// Lets gtest print a case by its path.
void PrintTo(const BodyCase& value, std::ostream* out) {
    *out << value.path;
}

// Case names for the tables: each case's first field without its punctuation.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char c : std::string(info.param.name)) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        }
    }
    return name;
}

class HttpClientBodies : public HttpClientTest, public testing::WithParamInterface<BodyCase> {};

// Whatever status the server answers with, its body is the response; a challenge is not
// answered with a second request.
TEST_P(HttpClientBodies, WholeBodyIsAppendedToTheResponse) {
    // Prefilled, so the check shows that the body is appended, not assigned.
    std::string response = "kept:";
    ASSERT_TRUE(post(GetParam().path, "x", response));
    EXPECT_EQ(response, "kept:" + GetParam().expected);
    // One request only: with INTERNET_FLAG_NO_AUTH the "/auth" challenge is not retried.
    EXPECT_EQ(m_server.seen().size(), 1u);
    EXPECT_TRUE(m_boxes.boxes().empty());
}

// Names come from the path without its slash, so "/zero" becomes "zero". That case's body has a
// zero byte in the middle, seven bytes in all.
INSTANTIATE_TEST_SUITE_P(Answers, HttpClientBodies,
                         testing::Values(BodyCase{"/zero", std::string("abc\0def", 7)},
                                         BodyCase{"/big", RelayServer::bigBody()},
                                         BodyCase{"/missing", "no such page"},
                                         BodyCase{"/auth", "who are you"}),
                         [](const auto& info) { return std::string(info.param.path + 1); });

// INTERNET_FLAG_KEEP_CONNECTION lets four exchanges through one root handle share one connection.
TEST_F(HttpClientTest, RequestsOfOneClientShareOneConnection) {
    for (int i = 0; i < 4; ++i) {
        std::string response;
        ASSERT_TRUE(post("/echo", std::to_string(i), response));
    }
    EXPECT_EQ(m_server.connections(), 1u);
}

// The failure surfaces in ReadBody, not in the connect or the send, so the box is the read
// failure's.
TEST_F(HttpClientTest, ClosedPortFailsInTheReadAfterTheSend) {
    std::string response;
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ScriptedServer::closedPort()) + "/svc";
    EXPECT_FALSE(m_client.Execute(url, "x", response));
    EXPECT_TRUE(response.empty());
    const auto boxes = m_boxes.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    EXPECT_EQ(boxes[0].text, kReadFailed);
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
}

TEST_F(HttpClientTest, BodyCutShortFailsWithEveryByteTheServerSent) {
    // Promises more than it sends: three whole chunks, then a few bytes, then it hangs up.
    std::string sent(3 * CRSHttpClient::kReadChunk + 10, '\0');
    for (size_t i = 0; i < sent.size(); ++i) {
        // A varying pattern, so that bytes lost or out of place would change the comparison.
        sent[i] = static_cast<char>(i * 31 + i / 97);
    }
    ScriptedServer server("HTTP/1.0 200 OK\r\nContent-Length: 300000\r\n\r\n" + sent);
    std::string response = "kept:";
    EXPECT_FALSE(m_client.Execute("http://127.0.0.1:" + std::to_string(server.port()) + "/svc", "x",
                                  response));
    // Prints only the size on failure, since the full response is too big to show.
    EXPECT_TRUE(response == "kept:" + sent) << response.size() << " bytes";
    EXPECT_EQ(m_boxes.texts(), std::vector<std::string>{kReadFailed});
    // The client goes on serving later requests.
    response.clear();
    // A failed exchange closes its own handles, so the root handle still works.
    ASSERT_TRUE(post("/echo", "again", response));
    EXPECT_EQ(response, "again");
}

TEST_F(HttpClientTest, SlowServerDeliversTheWholeBody) {
    // 65536 + 5000 bytes, just over one read chunk, so at least two reads are needed.
    std::string sent(CRSHttpClient::kReadChunk + 5000, '\0');
    for (size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<char>('A' + i % 37);
    }
    // With Content-Length the end comes from the count; without it, from the server closing the
    // connection.
    for (const std::string& head :
         {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(sent.size()) + "\r\n\r\n",
          std::string("HTTP/1.0 200 OK\r\n\r\n")}) {
        ScriptedServer server(head + sent, {4000, 5});
        std::string response;
        EXPECT_TRUE(m_client.Execute("http://127.0.0.1:" + std::to_string(server.port()) + "/svc",
                                     "x", response));
        EXPECT_TRUE(response == sent) << response.size() << " bytes";
    }
    EXPECT_TRUE(m_boxes.boxes().empty());
}

// A URL that Execute rejects before anything is sent, with the box text it must raise.
struct RefusedCase {
    const char* name;
    std::string url;
    const char* box;
};

void PrintTo(const RefusedCase& value, std::ostream* out) {
    *out << value.name;
}

class HttpClientRefused : public HttpClientTest, public testing::WithParamInterface<RefusedCase> {};

// Nothing reaches RelayServer, and exactly the one box is raised.
TEST_P(HttpClientRefused, NothingIsSentAndTheUserIsTold) {
    std::string response;
    EXPECT_FALSE(m_client.Execute(GetParam().url, "x", response));
    EXPECT_TRUE(response.empty());
    EXPECT_EQ(m_boxes.texts(), std::vector<std::string>{GetParam().box});
    EXPECT_TRUE(m_server.seen().empty());
}

// "no address" has no scheme and cannot be cracked. "/" plus 2047 characters makes a
// 2048-character path that overflows its buffer. A file: URL cracks but gets no HTTP connection.
INSTANTIATE_TEST_SUITE_P(
    Urls, HttpClientRefused,
    testing::Values(RefusedCase{"NoScheme", "no address", "URL not vaild (could not be cracked)!"},
                    RefusedCase{"PathTooLong", "http://127.0.0.1/" + std::string(2047, 'p'),
                                "URL not vaild (could not be cracked)!"},
                    RefusedCase{"NoServer", "file:///C:/WINDOWS/x.txt",
                                "Could not Connect to Server!"}),
    caseName<RefusedCase>);

// No fixture: the client is never opened, so Execute stops at its null-handle check.
TEST(HttpClient, WithoutAnOpenHandleEveryExchangeFailsSilently) {
    sarnet::test::TempPrefix prefix;
    MessageBoxRecorder boxes;
    RelayServer server;
    CRSHttpClient client;
    std::string response;
    EXPECT_FALSE(client.Execute(server.url("/echo"), "x", response));
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(server.seen().empty());
}

struct CombineCase {
    const char* name;
    std::string context;
    std::string url;
    std::string expected; // empty: combining fails
};

void PrintTo(const CombineCase& value, std::ostream* out) {
    *out << value.name;
}

class CombineUrl : public testing::TestWithParam<CombineCase> {};

// The constructor alone suffices here, as CombineUrl needs no open handle.
TEST_P(CombineUrl, ResolvesAgainstTheContextWithinTheBuffer) {
    CRSHttpClient client;
    std::string combined = "untouched";
    const bool ok = client.CombineUrl(GetParam().context, GetParam().url, combined);
    if (GetParam().expected.empty()) {
        EXPECT_FALSE(ok);
        // A failed combine leaves the output string as it was.
        EXPECT_EQ(combined, "untouched");
    } else {
        EXPECT_TRUE(ok);
        EXPECT_EQ(combined, GetParam().expected);
    }
}

// 9 + 2030 + 1 = 2040 characters, so 7 more make 2047, which fits, and 8 make 2048, which does
// not.
const std::string kLongContext = "http://h/" + std::string(2030, 'c') + "/";

INSTANTIATE_TEST_SUITE_P(
    Cases, CombineUrl,
    testing::Values(
        CombineCase{"Relative", "http://archive/app/page.asp", "svc/query.asp?a=b c",
                    "http://archive/app/svc/query.asp?a=b c"},
        CombineCase{"Rooted", "http://archive/app/page.asp", "/root.asp",
                    "http://archive/root.asp"},
        CombineCase{"Parent", "http://archive/app/sub/", "../up.asp", "http://archive/app/up.asp"},
        CombineCase{"Absolute", "http://archive/app/", "https://other:8443/x",
                    "https://other:8443/x"},
        CombineCase{"NoContext", "", "http://archive/only", "http://archive/only"},
        // 2047 characters fit with the terminator; 2048 do not.
        CombineCase{"Longest", kLongContext, std::string(2047 - kLongContext.size(), 'u'),
                    kLongContext + std::string(2047 - kLongContext.size(), 'u')},
        CombineCase{"TooLong", kLongContext, std::string(2048 - kLongContext.size(), 'u'), ""}),
    caseName<CombineCase>);

// The secure flag follows the port alone, whatever the scheme says.
struct FlagCase {
    const char* name;
    std::string url;
    DWORD flags;
};

void PrintTo(const FlagCase& value, std::ostream* out) {
    *out << value.name;
}

class HttpClientFlags : public HttpClientTest, public testing::WithParamInterface<FlagCase> {};

// "PORT" is replaced by the test server's port. The exchange's result is ignored, as only the
// flags the request carried matter here.
TEST_P(HttpClientFlags, PortDecidesTheSecureFlag) {
    std::string url = GetParam().url;
    if (const auto at = url.find("PORT"); at != std::string::npos) {
        url.replace(at, 4, std::to_string(m_server.port()));
    }
    std::string response;
    m_client.Execute(url, "x", response);
    EXPECT_EQ(lastRequestFlags(), GetParam().flags);
}

// The two values are kPlainFlags and kSecureFlags. An https scheme on another port gets the plain
// flags, while http on port 443 gets the secure ones.
INSTANTIATE_TEST_SUITE_P(
    Ports, HttpClientFlags,
    testing::Values(FlagCase{"Http", "http://127.0.0.1:PORT/echo", 0x84443240},
                    FlagCase{"HttpsOtherPort", "https://127.0.0.1:PORT/echo", 0x84443240},
                    FlagCase{"HttpPort443", "http://127.0.0.1:443/echo", 0x84C43240},
                    FlagCase{"HttpsDefaultPort", "https://127.0.0.1/echo", 0x84C43240}),
    caseName<FlagCase>);

// TLS on port 443 of a loopback address of the test's own, so that parallel cases do not meet.
class HttpClientTls : public testing::Test {
protected:
    static std::string ownLoopbackAddress() {
        const int pid = static_cast<int>(getpid());
        return "127.1." + std::to_string(pid / 250 % 250 + 1) + "." + std::to_string(pid % 250 + 2);
    }

    // A server on port 443 with a certificate for the wrong name that expired yesterday.
    std::unique_ptr<RelayServer> serve(const TestCertificates::Issued& issuer) {
        // The wrong name and the expired date are both cases the client's flags tell it to accept.
        m_cert = TestCertificates::server(issuer, {"other.example"}, -86400 * 3, -86400);
        bool bound = false;
        auto server = std::make_unique<RelayServer>(m_cert.cert.get(), m_cert.key.get(),
                                                    ownLoopbackAddress(), 443, bound);
        // Null when port 443 is taken or not allowed, so the caller can skip.
        return bound ? std::move(server) : nullptr;
    }

    sarnet::test::TempPrefix m_prefix;
    MessageBoxRecorder m_boxes;
    TestCertificates::Issued m_cert;
};

TEST_F(HttpClientTls, TrustedIssuerIsEnoughOnPort443) {
    const auto root = TestCertificates::authority("Archive Root");
    // Trusting the issuer is the one check the flags do not waive.
    ASSERT_TRUE(TestCertificates::trust(root.cert.get()));
    const auto server = serve(root);
    if (server == nullptr) {
        GTEST_SKIP() << "port 443 cannot be bound here";
    }
    CRSHttpClient client;
    ASSERT_TRUE(client.Open("VODurid"));
    std::string response;
    // http names the scheme, the port asks for TLS.
    ASSERT_TRUE(
        client.Execute("http://" + ownLoopbackAddress() + ":443/echo", "over tls", response));
    // The body comes back through TLS although the URL says http.
    EXPECT_EQ(response, "over tls");
    EXPECT_TRUE(m_boxes.boxes().empty());
}

TEST_F(HttpClientTls, UntrustedIssuerIsRefused) {
    const auto stranger = TestCertificates::authority("Stranger Root");
    const auto server = serve(stranger);
    if (server == nullptr) {
        GTEST_SKIP() << "port 443 cannot be bound here";
    }
    CRSHttpClient client;
    ASSERT_TRUE(client.Open("VODurid"));
    std::string response;
    // The unknown issuer is not waived by any flag, so the handshake fails and the failure shows
    // as the read error; the server never sees a request.
    EXPECT_FALSE(client.Execute("https://" + ownLoopbackAddress() + "/echo", "x", response));
    EXPECT_TRUE(response.empty());
    EXPECT_EQ(m_boxes.texts(), std::vector<std::string>{kReadFailed});
    EXPECT_TRUE(server->seen().empty());
}

} // namespace
