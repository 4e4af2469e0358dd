// The control's finished requests, first in first out. Workers append at the back; only the
// page's thread reads and removes at the front, so the front record stays put while the page
// reads it outside the lock.
#pragma once

#include "relay/CRSRequest.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

class CRSResponseQueue {
public:
    CRSResponseQueue() = default;
    ~CRSResponseQueue();
    CRSResponseQueue(const CRSResponseQueue&) = delete;
    CRSResponseQueue& operator=(const CRSResponseQueue&) = delete;

    // Takes over a finished request and wakes a waiting page.
    void Append(std::unique_ptr<CRSRequest> request);
    bool HasResponse();
    // Returns as soon as a request is queued, or false once `bound` has passed without one.
    bool WaitForResponse(std::chrono::milliseconds bound);
    // The front request, or null when the queue is empty.
    CRSRequest* Front();
    // Deletes the front request; nothing when the queue is empty.
    void RemoveFront();
    // Deletes every queued request.
    void Clear();

private:
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<std::unique_ptr<CRSRequest>> m_requests;
};
