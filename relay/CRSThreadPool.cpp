/*
 * Owns five worker slots, each delivering to one response queue. Start fills the slots, Dispatch
 * turns m_nextWorker around them, and Stop stops and empties them. m_started is set only at the
 * end of a Start that filled every slot.
 */
#include "relay/CRSThreadPool.h"

#include <new>

bool CRSThreadPool::Start(CRSResponseQueue* destination) {
    // A second Start is refused, as is a Start without a destination.
    if (destination == nullptr || m_started) {
        return false;
    }
    for (auto& slot : m_workers) {
        // The nothrow form gives null instead of throwing when memory runs out.
        auto worker = std::unique_ptr<CRSRequestThread>(new (std::nothrow) CRSRequestThread());
        if (worker == nullptr) {
            // Stops and deletes the workers already placed in earlier slots; the worker in hand is
            // deleted on return.
            Stop();
            return false;
        }
        worker->SetDestination(destination);
        if (!worker->Start()) {
            Stop();
            return false;
        }
        slot = std::move(worker);
    }
    m_workerCount = kWorkerCount;
    // The first request goes to slot 0.
    m_nextWorker = 0;
    m_started = true;
    return true;
}

bool CRSThreadPool::Dispatch(std::unique_ptr<CRSRequest> request) {
    // Before Start and after Stop the index may point anywhere; such a pool refuses.
    if (m_nextWorker < 0 || m_nextWorker >= kWorkerCount) {
        return false;
    }
    // With five workers the slots are used in the order 0, 1, 2, 3, 4, 0, and so on, busy or not.
    CRSRequestThread* worker = m_workers[m_nextWorker].get();
    ++m_nextWorker;
    // After Stop the index stays in range but every slot is null, so Dispatch refuses here;
    // `request` then deletes its record.
    if (worker == nullptr) {
        return false;
    }
    // Wraps the index after the last slot, for example from 5 back to 0.
    if (m_nextWorker >= m_workerCount) {
        m_nextWorker = 0;
    }
    return worker->Enqueue(std::move(request));
}

void CRSThreadPool::Stop() {
    for (auto& worker : m_workers) {
        if (worker != nullptr) {
            worker->Stop();
            worker.reset();
        }
    }
    // Slots are reset as they are stopped, so a worker's queued requests go with it.
    m_workerCount = 0;
}

// Reaches only requests still with a worker; one already in the response queue is not affected.
void CRSThreadPool::Cancel(const std::string& requestID) {
    for (const auto& worker : m_workers) {
        if (worker != nullptr) {
            worker->Cancel(requestID);
        }
    }
}
