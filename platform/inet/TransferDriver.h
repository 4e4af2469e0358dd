// Drives the libcurl transfers of one session. Each trust mode gets its own multi handle, and
// with it its own connection cache: a connection set up while forgiving a certificate error is
// never handed to a request that does not forgive it. The easy handles of finished transfers
// are kept, per trust mode, for the session's next exchanges, which then skip setting up a
// handle of their own. All calls require mutex() to be held.
#pragma once

#include <curl/curl.h>

#include <map>
#include <mutex>
#include <vector>

namespace sarnet {

class CurlTransfer;

class TransferDriver {
public:
    TransferDriver() = default;
    ~TransferDriver();
    TransferDriver(const TransferDriver&) = delete;
    TransferDriver& operator=(const TransferDriver&) = delete;

    std::mutex& mutex() { return m_mutex; }

    // An easy handle with default options for a transfer of `pool`: one a finished transfer
    // gave back, or a new one (null when none can be made).
    CURL* takeEasy(int pool);
    // Takes back the easy handle of a transfer that is no longer added; it forgets its options.
    void giveBack(CURL* easy, int pool);

    bool add(CurlTransfer& transfer, CURL* easy, int pool);
    void remove(CURL* easy, int pool);
    // Moves the transfers of `pool` on and tells finished transfers their result.
    void perform(int pool);
    // Waits up to `waitMs` for network activity (or a transfer that is due) in `pool`.
    void wait(int pool, int waitMs);

private:
    CURLM* multi(int pool);
    void collect(CURLM* multi);

    std::mutex m_mutex;
    std::map<int, CURLM*> m_multis;
    std::map<int, std::vector<CURL*>> m_idleEasy;
};

} // namespace sarnet
