/*
 * Keeps finished requests in a deque under m_mutex, and Append wakes waiters through m_arrived.
 * RemoveFront and Clear move records out under the lock, so the records are deleted after it is
 * released. Front returns a raw pointer, which stays valid until RemoveFront or Clear deletes that
 * record.
 */
#include "relay/CRSResponseQueue.h"

CRSResponseQueue::~CRSResponseQueue() {
    Clear();
}

void CRSResponseQueue::Append(std::unique_ptr<CRSRequest> request) {
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(request));
    }
    // notify_all wakes every waiting thread, not just one.
    m_arrived.notify_all();
}

bool CRSResponseQueue::HasResponse() {
    std::lock_guard lock(m_mutex);
    return !m_requests.empty();
}

bool CRSResponseQueue::WaitForResponse(std::chrono::milliseconds bound) {
    std::unique_lock lock(m_mutex);
    // True at once when a record is already queued; the predicate also guards against spurious
    // wakes.
    return m_arrived.wait_for(lock, bound, [this] { return !m_requests.empty(); });
}

CRSRequest* CRSResponseQueue::Front() {
    std::lock_guard lock(m_mutex);
    return m_requests.empty() ? nullptr : m_requests.front().get();
}

void CRSResponseQueue::RemoveFront() {
    std::unique_ptr<CRSRequest> front;
    {
        std::lock_guard lock(m_mutex);
        if (m_requests.empty()) {
            return;
        }
        // The record is deleted when `front` leaves scope, outside the lock.
        front = std::move(m_requests.front());
        m_requests.pop_front();
    }
}

void CRSResponseQueue::Clear() {
    std::deque<std::unique_ptr<CRSRequest>> dropped;
    {
        std::lock_guard lock(m_mutex);
        // The swapped-out records are deleted when `dropped` leaves scope, after the lock is
        // released.
        dropped.swap(m_requests);
    }
}
