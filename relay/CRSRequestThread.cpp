/*
 * Each worker owns a thread, a client and a queue of waiting requests. The queue, the stop flag
 * and m_current are guarded by m_lock. Run takes one request at a time and processes it outside
 * the lock, so Enqueue and Cancel never wait on the network. Finish then delivers the request
 * unless it was cancelled. Stop sets m_stop and joins. The thread leaves at its next wait, and
 * requests still queued are deleted with the deque.
 */
#include "relay/CRSRequestThread.h"

#include <system_error>

CRSRequestThread::~CRSRequestThread() {
    // Joins the thread before the members that Run uses through `this` are destroyed.
    Stop();
}

bool CRSRequestThread::Start() {
    if (m_thread.joinable()) {
        // A second Start keeps the running thread and reports success.
        return true;
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // std::thread throws system_error when no thread can be made.
        return false;
    }
    return true;
}

bool CRSRequestThread::Enqueue(std::unique_ptr<CRSRequest> request) {
    {
        std::lock_guard lock(m_lock);
        // m_stop is never cleared, so once stopped, a worker refuses every later request.
        if (m_stop) {
            return false; // the request goes with `request`
        }
        m_queue.push_back(std::move(request));
    }
    // Notified after the lock is released, so the woken thread does not block on it at once.
    m_wakeUp.notify_one();
    return true;
}

void CRSRequestThread::Stop() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wakeUp.notify_one();
    // Waits for the exchange in hand, which may take as long as the network does.
    m_thread.join();
    // Leaves a non-joinable thread, so a second Stop returns at once.
    m_thread = std::thread();
}

void CRSRequestThread::Cancel(const std::string& requestID) {
    std::lock_guard lock(m_lock);
    // Every match is marked, so duplicate IDs are all cancelled.
    for (const auto& request : m_queue) {
        if (request->HasID(requestID)) {
            request->m_cancelled = true;
        }
    }
    if (m_current != nullptr && m_current->HasID(requestID)) {
        m_current->m_cancelled = true;
    }
}

void CRSRequestThread::Run() {
    // The result is not checked; if Open fails, each Execute returns false at its null-handle
    // check.
    m_client.Open("VODurid");
    for (;;) {
        std::unique_ptr<CRSRequest> request;
        {
            std::unique_lock lock(m_lock);
            // m_stop is tested before the queue, so a stopping worker leaves its queued requests
            // unprocessed.
            m_wakeUp.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop) {
                break;
            }
            request = std::move(m_queue.front());
            m_queue.pop_front();
            // Set in the same locked step as the pop, so Cancel cannot miss a request between
            // queue and execution.
            m_current = request.get();
        }
        Process(*request);
        Finish(std::move(request));
    }
    m_client.Close();
}

void CRSRequestThread::Process(CRSRequest& request) {
    std::string combined;
    // On this path m_status keeps its initial 1 and the response stays empty; only an exchange
    // that ran sets 0 or -1.
    if (!m_client.CombineUrl(request.m_urlContext, request.m_url, combined)) {
        request.m_message = "Combine URL Failed!";
        return;
    }
    const bool completed = m_client.Execute(combined, request.m_data, request.m_response);
    request.m_status = completed ? 0 : -1;
    request.m_message = completed ? "Request Completed." : "Request Failed!";
}

void CRSRequestThread::Finish(std::unique_ptr<CRSRequest> request) {
    bool cancelled = false;
    {
        std::lock_guard lock(m_lock);
        // Reading the flag and clearing m_current in one locked step means a Cancel either marks
        // this request before delivery or no longer reaches it.
        cancelled = request->m_cancelled;
        m_current = nullptr;
    }
    // A cancelled request, or one with no destination, is deleted here when `request` goes out of
    // scope.
    if (!cancelled && m_destination != nullptr) {
        m_destination->Append(std::move(request));
    }
}
