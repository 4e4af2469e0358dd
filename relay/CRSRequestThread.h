// One worker of a relay control: executes its own requests one after another on its own thread
// and hands each finished request to the control's response queue.
#pragma once

#include "relay/CRSHttpClient.h"
#include "relay/CRSRequest.h"
#include "relay/CRSResponseQueue.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CRSRequestThread {
public:
    CRSRequestThread() = default;
    virtual ~CRSRequestThread();
    CRSRequestThread(const CRSRequestThread&) = delete;
    CRSRequestThread& operator=(const CRSRequestThread&) = delete;

    // Where finished requests go; set before Start.
    void SetDestination(CRSResponseQueue* destination) { m_destination = destination; }
    // Starts the thread unless it runs already; false only when no thread could be made.
    bool Start();
    // Takes over a request; a stopping worker deletes it and returns false.
    bool Enqueue(std::unique_ptr<CRSRequest> request);
    // Lets the request in hand finish, then ends the thread and waits for it.
    void Stop();
    // Marks the requests with this ID that wait here or are being executed; a marked request
    // is deleted when it is done instead of being delivered.
    void Cancel(const std::string& requestID);

private:
    void Run();
    void Process(CRSRequest& request);
    // The finished request in hand: delivered, or deleted when it was cancelled.
    void Finish(std::unique_ptr<CRSRequest> request);

    std::thread m_thread;
    std::mutex m_lock;
    std::deque<std::unique_ptr<CRSRequest>> m_queue;
    std::condition_variable m_wakeUp;
    bool m_stop = false;
    // The request being executed, so that Cancel reaches it too; guarded by m_lock.
    CRSRequest* m_current = nullptr;
    CRSHttpClient m_client;
    CRSResponseQueue* m_destination = nullptr;
};
