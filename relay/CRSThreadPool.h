// The five workers of one relay control. Requests go to the workers in strict rotation,
// whether or not a worker is busy, so the requests of one worker run in the order dispatched.
#pragma once

#include "relay/CRSRequestThread.h"

#include <array>
#include <memory>
#include <string>

class CRSThreadPool {
public:
    static constexpr LONG kWorkerCount = 5;

    CRSThreadPool() = default;
    virtual ~CRSThreadPool() = default;
    CRSThreadPool(const CRSThreadPool&) = delete;
    CRSThreadPool& operator=(const CRSThreadPool&) = delete;

    // Starts the five workers, each delivering to `destination`; false (and nothing started)
    // when there is no destination or a worker thread cannot be made.
    bool Start(CRSResponseQueue* destination);
    // Hands the request to the next worker in turn. A pool that is not running deletes it and
    // returns false, as does a stopping worker.
    bool Dispatch(std::unique_ptr<CRSRequest> request);
    // Stops the workers in order (each finishes the request in hand) and deletes them with
    // the requests still waiting in their queues. The pool refuses everything afterwards.
    void Stop();
    // Marks the requests with this ID that are still with a worker.
    void Cancel(const std::string& requestID);

    bool IsStarted() const { return m_started; }

private:
    std::array<std::unique_ptr<CRSRequestThread>, kWorkerCount> m_workers;
    LONG m_workerCount = 0;
    LONG m_nextWorker = -1;
    bool m_started = false;
};
