/*
 * Exercises the HTTP side of the Internet calls against local servers. LoopbackServer runs routed
 * handlers and counts connections; ScriptedServer answers with the bytes it is given. Exchange
 * wraps a relay's sequence (connect, open a POST, send the form body, read status and body, close
 * request then connection) on one session, so connection reuse can be counted across calls. The
 * fixture's echo route copies what the server received into m_seen under m_mutex for the test
 * thread to compare. The other tests drive handles directly to check reads, queries, options,
 * timeouts, closing and error codes.
 */
#include "platform/inet/WinInet.h"
#include "platform/inet/tests/LoopbackServer.h"
#include "platform/inet/tests/ScriptedServer.h"
#include "platform/kernel/LastError.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using sarnet::test::LoopbackServer;
using sarnet::test::ScriptedServer;

// Its two IGNORE_CERT bits are what RequestFlagsCanBeAskedBack expects back among the security
// flags.
constexpr DWORD kRelayFlags = 0x84443240; // reload, no cache write, keep connection, no auth,
                                          // ignore cert date and name, no UI, forms submit
constexpr char kFormHeader[] = "Content-Type: application/x-www-form-urlencoded";

// Reads the body to its end in chunks of `chunk`; false (last error set) when a read fails.
bool readAll(HINTERNET request, DWORD chunk, std::string& body) {
    // One buffer is reused across reads; only the bytes each read reports are appended.
    std::string buffer(chunk, '\0');
    for (;;) {
        DWORD read = 0;
        if (!InternetReadFile(request, buffer.data(), chunk, &read)) {
            return false;
        }
        if (read == 0) {
            return true;
        }
        EXPECT_LE(read, chunk);
        body.append(buffer.data(), read);
    }
}

// HTTP_QUERY_FLAG_NUMBER asks for the status as a DWORD, so the buffer is the DWORD itself and its
// length 4. A failed query is recorded as a test failure, and 0 is returned.
DWORD statusOf(HINTERNET request) {
    DWORD status = 0;
    DWORD length = sizeof status;
    EXPECT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                               &length, nullptr));
    return status;
}

// The relay's exchange: a connection and a request per call, under one session.
class Exchange {
public:
    // The session is made here and lives as long as the Exchange, so every post shares it. The
    // echo route sees "VODurid" as the user agent.
    explicit Exchange(int port, DWORD flags = kRelayFlags) : m_port(port), m_flags(flags) {
        m_session = InternetOpenA("VODurid", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    }
    // Closing the session also closes any handle left under it.
    ~Exchange() { InternetCloseHandle(m_session); }

    // ERROR_SUCCESS, or the error of the step that failed.
    DWORD post(const std::string& path, const std::string& data, std::string& body,
               DWORD* status = nullptr) {
        // A new connect handle on each call. The tests count whether the server also sees a new
        // connection, which depends on the keep-connection flag.
        HINTERNET connect =
            InternetConnectA(m_session, "127.0.0.1", static_cast<INTERNET_PORT>(m_port), nullptr,
                             nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        if (connect == nullptr) {
            return GetLastError();
        }
        LPCSTR accept[] = {"*/*", nullptr};
        HINTERNET request = HttpOpenRequestA(connect, "POST", path.c_str(), "HTTP/1.0", nullptr,
                                             accept, m_flags, 0);
        // error keeps the code of the first failing step, and later steps are skipped so the
        // handles are still closed below. The header length is sizeof minus 1 to leave out the
        // terminator.
        DWORD error = ERROR_SUCCESS;
        if (request == nullptr) {
            error = GetLastError();
        } else if (!HttpSendRequestA(request, kFormHeader, sizeof kFormHeader - 1,
                                     const_cast<char*>(data.data()),
                                     static_cast<DWORD>(data.size()))) {
            error = GetLastError();
        } else {
            // The status is read before the body, while the request is still open.
            if (status != nullptr) {
                *status = statusOf(request);
            }
            if (!readAll(request, 65536, body)) {
                error = GetLastError();
            }
        }
        // The request is closed before its connection; a failed HttpOpenRequestA leaves only the
        // connection to close.
        if (request != nullptr) {
            InternetCloseHandle(request);
        }
        InternetCloseHandle(connect);
        return error;
    }

    HINTERNET session() const { return m_session; }

private:
    int m_port;
    DWORD m_flags;
    HINTERNET m_session = nullptr;
};

// Copy of what the echo route last received. A server thread writes it and the test thread reads
// it through seen().
struct Seen {
    std::string body, contentType, connection, accept, agent, version, path;
};

class HttpExchangeTest : public testing::Test {
protected:
    void SetUp() override {
        // Records the request and answers "got N" with the body's length, so one exchange checks
        // both directions: "got 10" for the 10-byte binary body.
        m_server.routes().Post(
            "/svc/echo", [this](const httplib::Request& request, httplib::Response& response) {
                std::lock_guard lock(m_mutex);
                m_seen = {request.body,
                          request.get_header_value("Content-Type"),
                          request.get_header_value("Connection"),
                          request.get_header_value("Accept"),
                          request.get_header_value("User-Agent"),
                          request.version,
                          request.path};
                response.set_content("got " + std::to_string(request.body.size()), "text/plain");
            });
        // Answers 404 with a body, so a test can check that an error status is still a successful
        // exchange.
        m_server.routes().Post("/missing", [](const httplib::Request&, httplib::Response& r) {
            r.status = 404;
            r.set_content("no such page", "text/html");
        });
        // Serves bigBody(): 700 KiB plus 17 bytes, 716817 in all.
        m_server.routes().Get("/big", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(bigBody(), "application/octet-stream");
        });
        // Waits 2500 ms before answering, longer than the 1000 ms receive timeout of
        // ReceiveTimeoutEndsAWaitForAnAnswer.
        m_server.routes().Get("/slow", [](const httplib::Request&, httplib::Response& r) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            r.set_content("late", "text/plain");
        });
        m_server.start();
    }

    static std::string bigBody() {
        // The bytes change along the body (i*7 + i/251, cut to a char), so a dropped, repeated or
        // reordered chunk would not compare equal.
        std::string body(700 * 1024 + 17, '\0');
        for (size_t i = 0; i < body.size(); ++i) {
            body[i] = static_cast<char>(i * 7 + i / 251);
        }
        return body;
    }

    // Returns a copy taken under the lock, so the caller compares it without racing the handler.
    Seen seen() {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

    sarnet::test::TempPrefix m_prefix;
    std::mutex m_mutex;
    Seen m_seen;
    // Last, so that it stops (and its handlers end) before what they write to goes.
    LoopbackServer m_server;
};

TEST_F(HttpExchangeTest, PostBodyArrivesByteForByteWithTheHeaderGiven) {
    // Ten bytes: a NUL, high bytes, CR LF and form separators. The explicit length keeps the bytes
    // after the NUL.
    const std::string binary("a\0b\xff\xfe\r\n=&%", 10);
    // The test server refuses form bodies above 8 KiB.
    for (const std::string& data : {std::string(), binary, std::string(8000, 'x') + binary}) {
        // A fresh Exchange for each body, so each case has its own session.
        Exchange exchange(m_server.port());
        std::string body;
        DWORD status = 0;
        ASSERT_EQ(exchange.post("/svc/echo", data, body, &status),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(status, 200u);
        EXPECT_EQ(body, "got " + std::to_string(data.size()));
        const Seen s = seen();
        EXPECT_EQ(s.body.size(), data.size());
        EXPECT_TRUE(s.body == data); // not printed: it may be large
        EXPECT_EQ(s.contentType, "application/x-www-form-urlencoded");
        EXPECT_EQ(s.version, "HTTP/1.0");
        // The request is HTTP/1.0 yet asks to keep its connection, because kRelayFlags carries
        // INTERNET_FLAG_KEEP_CONNECTION.
        EXPECT_EQ(s.connection, "Keep-Alive");
        EXPECT_EQ(s.accept, "*/*");
        EXPECT_EQ(s.agent, "VODurid");
        EXPECT_EQ(s.path, "/svc/echo");
    }
}

TEST_F(HttpExchangeTest, KeepConnectionReusesOneConnectionPerSession) {
    struct Case {
        DWORD flags;
        size_t connections;
    };
    // With the flag, four posts on one session share one connection; without it, each post opens
    // its own, four in all.
    for (const Case c :
         {Case{kRelayFlags, 1}, Case{kRelayFlags & ~INTERNET_FLAG_KEEP_CONNECTION, 4}}) {
        // A server for each case, so its connection count starts from zero.
        LoopbackServer server;
        server.routes().Post("/p", [](const httplib::Request&, httplib::Response& r) {
            r.set_content("ok", "text/plain");
        });
        server.start();
        Exchange exchange(server.port(), c.flags);
        for (int i = 0; i < 4; ++i) {
            std::string body;
            ASSERT_EQ(exchange.post("/p", "n=" + std::to_string(i), body),
                      static_cast<DWORD>(ERROR_SUCCESS));
            EXPECT_EQ(body, "ok");
        }
        EXPECT_EQ(server.connections(), c.connections) << std::hex << c.flags;
    }
}

TEST_F(HttpExchangeTest, WorkersOnTheirOwnSessionsUseOneConnectionEach) {
    constexpr int kWorkers = 5;
    constexpr int kRequests = 10;
    std::vector<std::thread> workers;
    std::atomic<int> good{0};
    for (int w = 0; w < kWorkers; ++w) {
        // Each worker owns an Exchange and so a session. good is atomic because five threads add
        // to it.
        workers.emplace_back([this, w, &good] {
            Exchange exchange(m_server.port());
            for (int i = 0; i < kRequests; ++i) {
                const std::string data = "worker=" + std::to_string(w) + "&n=" + std::to_string(i);
                std::string body;
                if (exchange.post("/svc/echo", data, body) == ERROR_SUCCESS &&
                    body == "got " + std::to_string(data.size())) {
                    ++good;
                }
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(good, kWorkers * kRequests);
    // Fifty posts, yet at most one connection per worker's session, five in all.
    EXPECT_LE(m_server.connections(), static_cast<size_t>(kWorkers));
}

// Each exchange of a session goes out as its own call asks, with nothing of the one before:
// verb, body, headers, version, and whether its connection is kept. The one that does not keep
// its connection ends the first; the rest share the second.
TEST_F(HttpExchangeTest, EachExchangeOfASessionCarriesOnlyItsOwnRequest) {
    // A server of its own, so the connection count covers these five steps only.
    LoopbackServer server;
    // Answers with method, version, body size and whether X-Extra came, so a header or body left
    // over from an earlier step shows in the text.
    const auto describe = [](const httplib::Request& q, httplib::Response& r) {
        r.set_content(q.method + " " + q.version + " " + std::to_string(q.body.size()) + " " +
                          (q.has_header("X-Extra") ? "extra" : "plain"),
                      "text/plain");
    };
    server.routes().Get("/what", describe);
    server.routes().Post("/what", describe);
    server.start();
    struct Step {
        const char* verb;
        const char* version;
        DWORD flags;
        std::string headers;
        std::string data;
        std::string expected;
    };
    const Step steps[] = {
        {"POST", "HTTP/1.0", kRelayFlags, "X-Extra: 1\r\n", std::string(3000, 'b'),
         "POST HTTP/1.0 3000 extra"},
        {"GET", "HTTP/1.1", kRelayFlags, "", "", "GET HTTP/1.1 0 plain"},
        {"POST", "HTTP/1.0", kRelayFlags & ~INTERNET_FLAG_KEEP_CONNECTION, "", "",
         "POST HTTP/1.0 0 plain"},
        {"POST", "HTTP/1.1", kRelayFlags, "X-Extra: 2\r\n", "ab", "POST HTTP/1.1 2 extra"},
        {"GET", "HTTP/1.0", kRelayFlags, "", "", "GET HTTP/1.0 0 plain"},
    };
    // One session and one connect handle for every step; only the request handle changes.
    HINTERNET session = InternetOpenA("t", 0, nullptr, nullptr, 0);
    HINTERNET connect =
        InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(server.port()), nullptr,
                         nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    for (const Step& step : steps) {
        HINTERNET request = HttpOpenRequestA(connect, step.verb, "/what", step.version, nullptr,
                                             nullptr, step.flags, 0);
        ASSERT_NE(request, nullptr);
        ASSERT_TRUE(HttpSendRequestA(
            request, step.headers.c_str(), static_cast<DWORD>(step.headers.size()),
            const_cast<char*>(step.data.data()), static_cast<DWORD>(step.data.size())))
            << GetLastError();
        std::string body;
        EXPECT_TRUE(readAll(request, 512, body));
        EXPECT_EQ(body, step.expected);
        InternetCloseHandle(request);
    }
    InternetCloseHandle(session);
    EXPECT_EQ(server.connections(), 2u);
}

TEST_F(HttpExchangeTest, ErrorStatusStillSucceedsWithItsBody) {
    Exchange exchange(m_server.port());
    std::string body;
    DWORD status = 0;
    // The 404 arrives through the status, not as a failed send or read.
    ASSERT_EQ(exchange.post("/missing", "x=1", body, &status), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(status, 404u);
    EXPECT_EQ(body, "no such page");
}

TEST_F(HttpExchangeTest, ClosedPortFailsTheSendNotTheConnect) {
    // A port nothing listens on. The connect handle is still made, and post returns the send's
    // ERROR_INTERNET_CANNOT_CONNECT.
    Exchange exchange(ScriptedServer::closedPort());
    std::string body;
    EXPECT_EQ(exchange.post("/svc/echo", "x", body),
              static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
}

TEST_F(HttpExchangeTest, ConnectionDroppedMidBodyHandsOutEveryByteThenFailsTheRead) {
    // Promises 100000 bytes, sends 3000, hangs up.
    std::string sent(3000, '\0');
    for (size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<char>(i * 13 + i / 199);
    }
    // Content-Length promises 100000 bytes, but only the 3000 bytes of sent follow.
    ScriptedServer server("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + sent);
    // A chunk smaller than what was sent and one with room for all 3000 bytes, so the failure is
    // checked after many reads and after few.
    for (const DWORD chunk : {DWORD{512}, DWORD{65536}}) {
        HINTERNET session = InternetOpenA("t", 0, nullptr, nullptr, 0);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/x";
        HINTERNET request =
            InternetOpenUrlA(session, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
        ASSERT_NE(request, nullptr) << GetLastError();
        std::string body;
        EXPECT_FALSE(readAll(request, chunk, body)) << chunk;
        // Every sent byte must arrive before the read fails, and the error must name an abort, not
        // a reset.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CONNECTION_ABORTED));
        EXPECT_TRUE(body == sent) << chunk << ": " << body.size() << " bytes";
        // The failure stays: a further read neither succeeds nor hands out anything.
        char more[16];
        // Starts at 7 so the check below sees that the failed read set it to 0.
        DWORD read = 7;
        EXPECT_FALSE(InternetReadFile(request, more, sizeof more, &read));
        EXPECT_EQ(read, 0u);
        InternetCloseHandle(session);
    }
}

TEST_F(HttpExchangeTest, LastResponseInfoDescribesTheLastFailure) {
    Exchange exchange(ScriptedServer::closedPort());
    std::string body;
    ASSERT_EQ(exchange.post("/x", "", body), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
    DWORD error = 0;
    DWORD length = 0;
    SetLastError(0);
    EXPECT_FALSE(InternetGetLastResponseInfoA(&error, nullptr, &length));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::string text(length, '\0');
    ASSERT_TRUE(InternetGetLastResponseInfoA(&error, text.data(), &length));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
    EXPECT_GT(length, 0u);
}

TEST_F(HttpExchangeTest, ServerThatAnswersNothingFailsTheSend) {
    // The server answers nothing. Any of three errors is accepted from the send or the read that
    // follows.
    ScriptedServer server("");
    Exchange exchange(server.port());
    std::string body;
    const DWORD error = exchange.post("/x", "a", body);
    EXPECT_TRUE(error == ERROR_HTTP_INVALID_SERVER_RESPONSE ||
                error == ERROR_INTERNET_CONNECTION_RESET ||
                error == ERROR_INTERNET_CONNECTION_ABORTED)
        << error;
}

TEST_F(HttpExchangeTest, LargeBodyArrivesWholeAndEndsWithAnEmptyRead) {
    HINTERNET session = InternetOpenA("t", 0, nullptr, nullptr, 0);
    HINTERNET request = InternetOpenUrlA(session, m_server.url("/big").c_str(), nullptr, 0,
                                         INTERNET_FLAG_RELOAD, 0);
    ASSERT_NE(request, nullptr) << GetLastError();
    std::string body;
    // 16348-byte reads over 716817 bytes. Success means the loop ended on an empty read, not on a
    // failure.
    ASSERT_TRUE(readAll(request, 16348, body)) << GetLastError();
    EXPECT_TRUE(body == bigBody()) << body.size();
    // Starts at 1, so a 0 afterwards shows another read past the end still succeeds with nothing.
    DWORD read = 1;
    char buffer[16];
    EXPECT_TRUE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 0u);
    InternetCloseHandle(session);
}

// A slow server's pieces are handed out as they come: reads come up short long before the end,
// and only an empty read ends the body, whether its length was announced or not.
TEST_F(HttpExchangeTest, SlowBodyIsHandedOutInPiecesAndArrivesWhole) {
    std::string sent(12000, '\0');
    for (size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<char>('a' + i % 23);
    }
    // With Content-Length and without. Without a length, the HTTP/1.0 body ends only when the
    // server closes the connection.
    for (const bool announced : {true, false}) {
        const std::string head =
            announced
                ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(sent.size()) + "\r\n\r\n"
                : std::string("HTTP/1.0 200 OK\r\n\r\n");
        ScriptedServer server(head + sent, {1000, 20});
        HINTERNET session = InternetOpenA("t", 0, nullptr, nullptr, 0);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/slow";
        HINTERNET request =
            InternetOpenUrlA(session, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
        ASSERT_NE(request, nullptr) << GetLastError();
        std::string body;
        // 16348 is more than the 12000 bytes sent, so every non-empty read is short; more than one
        // short read means the body came in several pieces.
        std::string buffer(16348, '\0');
        int shortReads = 0;
        for (;;) {
            DWORD read = 0;
            ASSERT_TRUE(InternetReadFile(request, buffer.data(), 16348, &read)) << GetLastError();
            if (read == 0) {
                break;
            }
            shortReads += read < 16348 ? 1 : 0;
            body.append(buffer.data(), read);
        }
        EXPECT_TRUE(body == sent) << announced << ": " << body.size() << " bytes";
        EXPECT_GT(shortReads, 1) << announced;
        InternetCloseHandle(session);
    }
}

TEST_F(HttpExchangeTest, QueryInfoAnswersStatusLengthAndHeaders) {
    HINTERNET session = InternetOpenA("t", 0, nullptr, nullptr, 0);
    HINTERNET request = InternetOpenUrlA(session, m_server.url("/big").c_str(), nullptr, 0,
                                         INTERNET_FLAG_RELOAD, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(statusOf(request), 200u);

    // Content length as a DWORD through HTTP_QUERY_FLAG_NUMBER, compared with 716817.
    DWORD length = 0;
    DWORD size = sizeof length;
    ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length,
                               &size, nullptr));
    EXPECT_EQ(length, bigBody().size());

    // Too small a buffer reports the size needed, terminator included.
    char small[4];
    DWORD room = sizeof small;
    SetLastError(0);
    // Four bytes cannot hold the headers. The call fails, and room becomes the size needed,
    // terminator included.
    EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, small, &room, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    std::string headers(room, '\0');
    DWORD got = room;
    ASSERT_TRUE(
        HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, headers.data(), &got, nullptr));
    // On success the length leaves out the terminator, hence one less than room.
    EXPECT_EQ(got + 1, room);
    headers.resize(got);
    EXPECT_TRUE(headers.starts_with("HTTP/1.1 200")) << headers;
    EXPECT_TRUE(headers.ends_with("\r\n\r\n")) << headers;

    // For HTTP_QUERY_CUSTOM the buffer carries the header name in and the value out.
    char type[64] = "Content-Type";
    DWORD typeLength = sizeof type;
    ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_CUSTOM, type, &typeLength, nullptr));
    EXPECT_STREQ(type, "application/octet-stream");

    char missing[64] = "X-Not-There";
    DWORD missingLength = sizeof missing;
    SetLastError(0);
    // A header the response lacks fails with ERROR_HTTP_HEADER_NOT_FOUND rather than giving an
    // empty value.
    EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_CUSTOM, missing, &missingLength, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
    InternetCloseHandle(session);
}

TEST_F(HttpExchangeTest, SetFilePointerToTheEndGivesTheSize) {
    HINTERNET session = InternetOpenA("t", 0, nullptr, nullptr, 0);
    HINTERNET request = InternetOpenUrlA(session, m_server.url("/big").c_str(), nullptr, 0,
                                         INTERNET_FLAG_RELOAD, 0);
    ASSERT_NE(request, nullptr);
    char head[128];
    DWORD read = 0;
    // One read first, so the seek starts from a position past 0.
    ASSERT_TRUE(InternetReadFile(request, head, sizeof head, &read));
    EXPECT_GT(read, 0u);
    // FILE_END gives 716817, and the read that follows finds nothing left.
    EXPECT_EQ(InternetSetFilePointer(request, 0, nullptr, FILE_END, 0), bigBody().size());
    ASSERT_TRUE(InternetReadFile(request, head, sizeof head, &read));
    EXPECT_EQ(read, 0u);
    InternetCloseHandle(session);
}

TEST_F(HttpExchangeTest, ReceiveTimeoutEndsAWaitForAnAnswer) {
    HINTERNET session = InternetOpenA("t", 0, nullptr, nullptr, 0);
    // 1000 ms, against the 2500 ms the /slow route waits before answering.
    DWORD timeout = 1000;
    ASSERT_TRUE(
        InternetSetOptionA(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout));
    SetLastError(0);
    // The wait ends inside InternetOpenUrlA itself, which returns null.
    EXPECT_EQ(InternetOpenUrlA(session, m_server.url("/slow").c_str(), nullptr, 0,
                               INTERNET_FLAG_RELOAD, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_TIMEOUT));
    InternetCloseHandle(session);
}

TEST_F(HttpExchangeTest, RequestFlagsCanBeAskedBack) {
    HINTERNET session = InternetOpenA("t", 0, nullptr, nullptr, 0);
    HINTERNET connect =
        InternetConnectA(session, "127.0.0.1", 443, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    const DWORD flags = kRelayFlags | INTERNET_FLAG_SECURE;
    HINTERNET request =
        HttpOpenRequestA(connect, "POST", "/x", "HTTP/1.0", nullptr, nullptr, flags, 0);
    ASSERT_NE(request, nullptr);
    // The request's flags must come back from the connect and session handles as well.
    for (HINTERNET handle : {request, connect, session}) {
        DWORD value = 0;
        DWORD size = sizeof value;
        ASSERT_TRUE(InternetQueryOptionA(handle, INTERNET_OPTION_REQUEST_FLAGS, &value, &size));
        EXPECT_EQ(value, flags);
    }
    DWORD security = 0;
    DWORD size = sizeof security;
    ASSERT_TRUE(InternetQueryOptionA(request, INTERNET_OPTION_SECURITY_FLAGS, &security, &size));
    // SECURE comes from INTERNET_FLAG_SECURE. The CN and date bits are the same bits as
    // kRelayFlags's IGNORE_CERT flags, making 0x3001.
    EXPECT_EQ(security, SECURITY_FLAG_SECURE | SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
                            SECURITY_FLAG_IGNORE_CERT_DATE_INVALID);
    InternetCloseHandle(session);
}

TEST_F(HttpExchangeTest, TimeoutsAreSetAndAskedBackWithTheirLengthChecked) {
    HINTERNET session = InternetOpenA("t", 0, nullptr, nullptr, 0);
    HINTERNET connect =
        InternetConnectA(session, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request =
        HttpOpenRequestA(connect, "POST", "/x", "HTTP/1.0", nullptr, nullptr, kRelayFlags, 0);
    ASSERT_NE(request, nullptr);
    // Five timeouts on the session and three on the request.
    const struct {
        HINTERNET handle;
        DWORD option;
    } cases[] = {
        {session, INTERNET_OPTION_CONNECT_TIMEOUT},
        {session, INTERNET_OPTION_RECEIVE_TIMEOUT},
        {session, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT},
        {session, INTERNET_OPTION_SEND_TIMEOUT},
        {session, INTERNET_OPTION_DATA_SEND_TIMEOUT},
        {request, INTERNET_OPTION_CONNECT_TIMEOUT},
        {request, INTERNET_OPTION_RECEIVE_TIMEOUT},
        {request, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.handle == session ? "session " : "request ") << c.option);
        // 4321 plus the option number, so each option's value differs: 4323 for CONNECT_TIMEOUT
        // (2), 4329 for DATA_RECEIVE_TIMEOUT (8).
        const DWORD set = 4321 + c.option;
        ASSERT_TRUE(InternetSetOptionA(c.handle, c.option, const_cast<DWORD*>(&set), sizeof set));
        const DWORD other = 1;
        // A 2-byte length and, next, a null buffer are both refused, and neither changes the value
        // set just before.
        EXPECT_FALSE(InternetSetOptionA(c.handle, c.option, const_cast<DWORD*>(&other), 2));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_BAD_OPTION_LENGTH));
        EXPECT_FALSE(InternetSetOptionA(c.handle, c.option, nullptr, sizeof other));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_BAD_OPTION_LENGTH));
        DWORD value = 0;
        DWORD size = sizeof value;
        ASSERT_TRUE(InternetQueryOptionA(c.handle, c.option, &value, &size));
        EXPECT_EQ(value, set);
    }
    InternetCloseHandle(session);
}

TEST_F(HttpExchangeTest, ClosingASessionClosesItsHandles) {
    HINTERNET session = InternetOpenA("t", 0, nullptr, nullptr, 0);
    HINTERNET connect =
        InternetConnectA(session, "127.0.0.1", static_cast<INTERNET_PORT>(m_server.port()), nullptr,
                         nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequestA(connect, "POST", "/svc/echo", "HTTP/1.0", nullptr, nullptr,
                                         kRelayFlags, 0);
    // Sent with no headers and no body, so the request has been sent when the session closes.
    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    // Closing the session must also end the connect and request handles opened under it.
    ASSERT_TRUE(InternetCloseHandle(session));
    char buffer[16];
    DWORD read = 0;
    for (HINTERNET handle : {request, connect, session}) {
        SetLastError(0);
        // Each handle, the session included, is gone: closing it again fails with
        // ERROR_INVALID_HANDLE.
        EXPECT_FALSE(InternetCloseHandle(handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    SetLastError(0);
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &read));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(HttpExchangeTest, WrongKindsOfHandleAreRefused) {
    HINTERNET session = InternetOpenA("t", 0, nullptr, nullptr, 0);
    SetLastError(0);
    // A session handle where a connect handle is needed is refused as the wrong type.
    EXPECT_EQ(HttpOpenRequestA(session, "GET", "/", nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));
    HINTERNET connect =
        InternetConnectA(session, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequestA(connect, "GET", "/", nullptr, nullptr, nullptr, 0, 0);
    char buffer[8];
    DWORD read = 0;
    SetLastError(0);
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &read)); // not sent yet
    // Reading before HttpSendRequestA is refused as a wrong state, not a wrong type.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    InternetCloseHandle(session);
}

TEST_F(HttpExchangeTest, BadUrlsFailToOpen) {
    struct Case {
        const char* url;
        DWORD error;
    };
    HINTERNET session = InternetOpenA("t", 0, nullptr, nullptr, 0);
    // Each URL is paired with the last error InternetOpenUrlA must leave: no scheme, gopher, no
    // host, a six-digit port, and an empty URL.
    for (const Case c : {Case{"www.example.com/x", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                         Case{"gopher://h/x", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
                         Case{"http://", ERROR_INTERNET_INVALID_URL},
                         Case{"http://h:123456/", ERROR_INTERNET_INVALID_URL},
                         Case{"", ERROR_INTERNET_INVALID_URL}}) {
        SetLastError(0);
        EXPECT_EQ(InternetOpenUrlA(session, c.url, nullptr, 0, INTERNET_FLAG_RELOAD, 0), nullptr)
            << c.url;
        EXPECT_EQ(GetLastError(), c.error) << c.url;
    }
    InternetCloseHandle(session);
}

} // namespace
