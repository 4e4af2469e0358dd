/*
 * Checks CRSResponseQueue on its own. It covers first-in first-out order with a front that stays
 * until removed, and the starting state of a new CRSRequest. It also covers WaitForResponse both
 * waking on an append from another thread and giving up after its bound.
 */
#include "relay/CRSResponseQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A record whose ID is the only field these tests look at.
std::unique_ptr<CRSRequest> request(const std::string& id) {
    return std::make_unique<CRSRequest>(id, "u", "c", 0, "d");
}

TEST(ResponseQueue, FrontStaysUntilRemovedAndOrderIsKept) {
    CRSResponseQueue queue;
    EXPECT_FALSE(queue.HasResponse());
    EXPECT_EQ(queue.Front(), nullptr);
    queue.RemoveFront(); // nothing to remove: no effect
    queue.Append(request("a"));
    queue.Append(request("b"));
    ASSERT_TRUE(queue.HasResponse());
    CRSRequest* front = queue.Front();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->m_requestID, "a");
    EXPECT_EQ(queue.Front(), front);
    queue.RemoveFront();
    ASSERT_NE(queue.Front(), nullptr);
    EXPECT_EQ(queue.Front()->m_requestID, "b");
    queue.RemoveFront();
    EXPECT_FALSE(queue.HasResponse());
}

TEST(ResponseQueue, NewRecordStartsUnprocessed) {
    const CRSRequest record("id", "/svc", "http://h/", 7, "x=1");
    // A status of 1 is what a record holds before any outcome is set.
    EXPECT_EQ(record.m_status, 1);
    EXPECT_FALSE(record.m_cancelled);
    EXPECT_TRUE(record.m_response.empty());
    EXPECT_TRUE(record.m_message.empty());
    EXPECT_TRUE(record.HasID("id"));
    EXPECT_FALSE(record.HasID("id "));
    // The three-character string with a trailing zero byte is a different ID: the comparison
    // covers the whole length.
    EXPECT_FALSE(record.HasID(std::string("id\0", 3)));
}

TEST(ResponseQueue, WaitReturnsWhenAnotherThreadAppends) {
    CRSResponseQueue queue;
    std::thread worker([&] {
        std::this_thread::sleep_for(50ms);
        queue.Append(request("late"));
    });
    // The bound is far beyond the append: returning true means the wait was woken.
    EXPECT_TRUE(queue.WaitForResponse(60s));
    worker.join();
    EXPECT_EQ(queue.Front()->m_requestID, "late");
}

TEST(ResponseQueue, WaitGivesUpAfterItsBound) {
    CRSResponseQueue queue;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(queue.WaitForResponse(100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    queue.Append(request("x"));
    // A zero bound still reports true when a response is already waiting.
    EXPECT_TRUE(queue.WaitForResponse(0ms));
}

} // namespace
