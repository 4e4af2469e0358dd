/*
 * Drives CRSThreadPool and a single CRSRequestThread against the loopback RelayServer, with
 * message boxes answered by a MessageBoxRecorder. Requests carry a URL and a context, and their
 * outcomes land in a CRSResponseQueue; collect() copies them out and removes them in delivery
 * order. The tests expect five workers that take dispatched requests in turn. Each worker finishes
 * its requests in order on one kept connection, so a held /hold request delays only what was
 * dispatched to its own worker.
 */
#include "relay/CRSThreadPool.h"
#include "relay/tests/MessageBoxRecorder.h"
#include "relay/tests/RelayServer.h"

#include "platform/inet/tests/ScriptedServer.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;
using relay::test::MessageBoxRecorder;
using relay::test::RelayServer;
using sarnet::test::ScriptedServer;

struct Response {
    std::string id;
    LONG status;
    std::string message;
    std::string data;
};

// Takes `count` responses off the queue in delivery order (fewer when they do not come).
std::vector<Response> collect(CRSResponseQueue& queue, size_t count) {
    std::vector<Response> responses;
    // Each wait is bounded, so a missing response ends the loop with fewer entries instead of
    // hanging the test.
    while (responses.size() < count && queue.WaitForResponse(20s)) {
        const CRSRequest* front = queue.Front();
        responses.push_back(
            {front->m_requestID, front->m_status, front->m_message, front->m_response});
        // The fields are copied before RemoveFront, and `front` is not used after it.
        queue.RemoveFront();
    }
    return responses;
}

std::vector<std::string> ids(const std::vector<Response>& responses) {
    std::vector<std::string> ids;
    for (const auto& response : responses) {
        ids.push_back(response.id);
    }
    return ids;
}

class ThreadPoolTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_pool.Start(&m_queue)); }
    void TearDown() override {
        // Held exchanges are let go first, since Stop lets each worker finish the request in hand
        // and would otherwise wait on a /hold answer.
        m_server.releaseHeld();
        m_pool.Stop();
    }

    // A request relative to the test server, as a page starts it.
    bool dispatch(const std::string& id, const std::string& url, const std::string& data = "") {
        // The context is the server's /app/ folder, so a relative URL such as /echo is combined
        // against it.
        return m_pool.Dispatch(
            std::make_unique<CRSRequest>(id, url, m_server.url("/app/"), 0, data));
    }

    // In this order the pool is destroyed first, before the queue it delivers to and the server
    // and recorder its workers use.
    sarnet::test::TempPrefix m_prefix;
    MessageBoxRecorder m_boxes;
    RelayServer m_server;
    CRSResponseQueue m_queue;
    CRSThreadPool m_pool;
};

TEST_F(ThreadPoolTest, EachOutcomeHasItsStatusAndMessage) {
    const std::string closed =
        "http://127.0.0.1:" + std::to_string(ScriptedServer::closedPort()) + "/svc";
    ASSERT_TRUE(dispatch("done", "/echo", "payload"));
    // 2100 characters are too long to combine with the context, so nothing is sent.
    ASSERT_TRUE(dispatch("uncombined", std::string(2100, 'u'), "payload"));
    ASSERT_TRUE(dispatch("failed", closed, "payload"));
    // A server that hangs up mid-body: what it sent is the data, but the request failed.
    const std::string sent = "partial answer " + std::string(70000, 'p');
    // Promises 90000 bytes but sends 15 + 70000 = 70015 before closing.
    ScriptedServer cutting("HTTP/1.0 200 OK\r\nContent-Length: 90000\r\n\r\n" + sent);
    ASSERT_TRUE(dispatch("cut", "http://127.0.0.1:" + std::to_string(cutting.port()) + "/svc"));
    std::map<std::string, Response> byId;
    // Workers finish in any order, so responses are keyed by ID.
    for (auto& response : collect(m_queue, 4)) {
        byId[response.id] = response;
    }
    ASSERT_EQ(byId.size(), 4u);
    EXPECT_EQ(byId["done"].status, 0);
    EXPECT_EQ(byId["done"].message, "Request Completed.");
    EXPECT_EQ(byId["done"].data, "payload");
    EXPECT_EQ(byId["uncombined"].status, 1);
    EXPECT_EQ(byId["uncombined"].message, "Combine URL Failed!");
    EXPECT_EQ(byId["uncombined"].data, "");
    EXPECT_EQ(byId["failed"].status, -1);
    EXPECT_EQ(byId["failed"].message, "Request Failed!");
    EXPECT_EQ(byId["failed"].data, "");
    EXPECT_EQ(byId["cut"].status, -1);
    EXPECT_EQ(byId["cut"].message, "Request Failed!");
    EXPECT_TRUE(byId["cut"].data == sent) << byId["cut"].data.size() << " bytes";
    // Only the failed exchanges told the user; the uncombined request sent nothing.
    EXPECT_EQ(m_boxes.texts(),
              (std::vector<std::string>{"InternetReadFile failed!", "InternetReadFile failed!"}));
    // Only "done" reached this server; "cut" went to the scripted one and "failed" to a closed
    // port.
    EXPECT_EQ(m_server.seen().size(), 1u);
}

TEST_F(ThreadPoolTest, ResponsesComeInCompletionOrderAndSameIdsStayApart) {
    ASSERT_TRUE(dispatch("A", "/hold", "first"));
    // Waiting for the arrival makes sure A is running before the two B requests go out.
    ASSERT_TRUE(m_server.waitForArrivals(1));
    ASSERT_TRUE(dispatch("B", "/echo", "second"));
    ASSERT_TRUE(dispatch("B", "/echo", "third"));
    auto early = collect(m_queue, 2);
    ASSERT_EQ(ids(early), (std::vector<std::string>{"B", "B"}));
    std::vector<std::string> bodies = {early[0].data, early[1].data};
    // The two B requests run on different workers and may finish either way round.
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"second", "third"}));
    m_server.releaseHeld();
    const auto late = collect(m_queue, 1);
    ASSERT_EQ(ids(late), std::vector<std::string>{"A"});
    EXPECT_EQ(late[0].data, "held first");
}

TEST_F(ThreadPoolTest, SixthRequestWaitsBehindTheFirstOnItsWorker) {
    // Request 0 takes the first worker and is held, 1 to 4 take the other four, and 5 lands behind
    // 0.
    ASSERT_TRUE(dispatch("0", "/hold0"));
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(dispatch(std::to_string(i), "/echo" + std::to_string(i)));
    }
    // Workers 1 to 4 answer; the sixth request stays behind the held first one although
    // they are idle.
    EXPECT_EQ(collect(m_queue, 4).size(), 4u);
    // 300 ms without a sixth arrival shows /echo5 has not gone out while its worker is blocked.
    EXPECT_FALSE(m_server.waitForArrivals(6, 300));
    m_server.releaseHeld();
    // The sixth runs once the first is done, without another request to wake its worker.
    EXPECT_EQ(ids(collect(m_queue, 2)), (std::vector<std::string>{"0", "5"}));
    const auto events = m_server.events();
    const auto answered = std::find(events.begin(), events.end(), "answered /hold0");
    const auto arrived = std::find(events.begin(), events.end(), "arrived /echo5");
    ASSERT_NE(arrived, events.end());
    // With `arrived` found, this also proves "answered /hold0" was logged, and logged before it.
    EXPECT_LT(answered, arrived);
    // Same worker, same session, same kept connection.
    std::map<std::string, std::string> peers;
    for (const auto& seen : m_server.seen()) {
        peers[seen.target] = seen.peer;
    }
    EXPECT_EQ(peers["/hold0"], peers["/echo5"]);
    // One connection per worker gives five in all, with the sixth request reusing the first
    // worker's.
    EXPECT_EQ(m_server.connections(), 5u);
}

TEST_F(ThreadPoolTest, CancelReachesWaitingAndRunningRequestsOnly) {
    ASSERT_TRUE(dispatch("running", "/hold")); // first worker, held by the server
    ASSERT_TRUE(m_server.waitForArrivals(1));
    ASSERT_TRUE(dispatch("delivered", "/echo")); // second worker
    // Left at the front of the queue, so collect() later returns it first.
    ASSERT_TRUE(m_queue.WaitForResponse(20s));
    ASSERT_EQ(m_queue.Front()->m_requestID, "delivered");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(dispatch("other", "/echo"));
    }
    ASSERT_TRUE(dispatch("waiting", "/echo")); // first worker, behind "running"
    m_pool.Cancel("running");
    m_pool.Cancel("waiting");
    m_pool.Cancel("delivered"); // already in the response queue: stays
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(dispatch("filler", "/echo"));
    }
    ASSERT_TRUE(dispatch("end", "/echo")); // first worker, after both cancelled requests
    m_server.releaseHeld();
    // Nine are delivered: "delivered", three "other", four "filler" and "end"; the two cancelled
    // requests are missing.
    const auto all = ids(collect(m_queue, 9));
    ASSERT_EQ(all.size(), 9u);
    EXPECT_EQ(all.front(), "delivered");
    EXPECT_EQ(std::count(all.begin(), all.end(), "other"), 3);
    EXPECT_EQ(std::count(all.begin(), all.end(), "filler"), 4);
    EXPECT_EQ(std::count(all.begin(), all.end(), "end"), 1);
    // Nothing more arrives: the cancelled responses were dropped, not delayed.
    EXPECT_FALSE(m_queue.WaitForResponse(200ms));
    // Cancelled requests still ran; only their delivery was dropped.
    EXPECT_EQ(m_server.seen().size(), 11u);
}

TEST_F(ThreadPoolTest, StoppedPoolRefusesRequests) {
    m_pool.Stop();
    for (int i = 0; i < 12; ++i) {
        EXPECT_FALSE(dispatch("x", "/echo"));
    }
    EXPECT_FALSE(m_queue.WaitForResponse(200ms));
    EXPECT_TRUE(m_server.seen().empty());
    // A stopped pool does not start again, even with a valid queue.
    EXPECT_FALSE(m_pool.Start(&m_queue)); // not started again
}

TEST(ThreadPool, NeedsADestinationAndAStartBeforeItTakesRequests) {
    CRSThreadPool pool;
    EXPECT_FALSE(pool.Dispatch(std::make_unique<CRSRequest>("x", "u", "c", 0, "d")));
    EXPECT_FALSE(pool.Start(nullptr));
    EXPECT_FALSE(pool.IsStarted());
    pool.Stop(); // never started: nothing to do
}

TEST(RequestThread, StopFinishesTheRequestInHandAndDropsTheQueue) {
    sarnet::test::TempPrefix prefix;
    RelayServer server;
    CRSResponseQueue queue;
    CRSRequestThread worker;
    worker.SetDestination(&queue);
    ASSERT_TRUE(worker.Start());
    // A second Start on a running worker still reports success.
    ASSERT_TRUE(worker.Start()); // already running: no second thread
    auto request = [&](const std::string& id, const std::string& path) {
        // The data is the request's own ID, so the held answer reads "held running".
        return std::make_unique<CRSRequest>(id, server.url(path), "", 0, id);
    };
    ASSERT_TRUE(worker.Enqueue(request("running", "/hold")));
    ASSERT_TRUE(server.waitForArrivals(1));
    ASSERT_TRUE(worker.Enqueue(request("queued", "/echo")));
    // Stop blocks until the held exchange ends, so it runs on its own thread.
    std::thread stopper([&] { worker.Stop(); });
    // Once a stopping worker refuses, the stop flag is set while the exchange still runs.
    while (worker.Enqueue(request("probe", "/echo"))) {
        std::this_thread::sleep_for(1ms);
    }
    // Released only after Stop has taken effect, so "queued" and any probes accepted before it are
    // dropped instead of sent.
    server.releaseHeld();
    stopper.join();
    const auto delivered = collect(queue, 1);
    ASSERT_EQ(ids(delivered), std::vector<std::string>{"running"});
    EXPECT_EQ(delivered[0].data, "held running");
    EXPECT_FALSE(queue.HasResponse());
    EXPECT_EQ(server.seen().size(), 1u);
    EXPECT_FALSE(worker.Enqueue(request("late", "/echo")));
}

TEST(RequestThread, MessageBoxHoldsOnlyTheWorkerThatShowsIt) {
    sarnet::test::TempPrefix prefix;
    MessageBoxRecorder boxes(/*hold=*/true);
    RelayServer server;
    CRSResponseQueue queue;
    CRSThreadPool pool;
    ASSERT_TRUE(pool.Start(&queue));
    const std::string closed =
        "http://127.0.0.1:" + std::to_string(ScriptedServer::closedPort()) + "/svc";
    // The closed port makes this worker show a message box, which the recorder keeps open.
    ASSERT_TRUE(pool.Dispatch(std::make_unique<CRSRequest>("boxed", closed, "", 0, "")));
    ASSERT_TRUE(boxes.waitFor(1));
    ASSERT_TRUE(
        pool.Dispatch(std::make_unique<CRSRequest>("free", "/echo", server.url("/"), 0, "")));
    EXPECT_EQ(ids(collect(queue, 1)), std::vector<std::string>{"free"});
    // The boxed request is still waiting inside its box.
    EXPECT_FALSE(queue.HasResponse());
    boxes.release();
    const auto boxed = collect(queue, 1);
    ASSERT_EQ(ids(boxed), std::vector<std::string>{"boxed"});
    EXPECT_EQ(boxed[0].status, -1);
    // Stopped here, while the recorder that answers the box still exists.
    pool.Stop();
}

} // namespace
