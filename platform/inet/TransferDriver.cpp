#include "platform/inet/TransferDriver.h"

#include "platform/inet/CurlTransfer.h"

namespace sarnet {
namespace {

// Idle connections kept per trust mode; a worker needs one, the installer a few.
constexpr long kMaxCachedConnections = 8;
// Idle easy handles kept per trust mode, as many as requests a session has open at once.
constexpr size_t kMaxIdleEasy = 8;

} // namespace

TransferDriver::~TransferDriver() {
    for (auto& [pool, idle] : m_idleEasy) {
        for (CURL* easy : idle) {
            curl_easy_cleanup(easy);
        }
    }
    for (auto& [pool, multi] : m_multis) {
        curl_multi_cleanup(multi);
    }
}

CURL* TransferDriver::takeEasy(int pool) {
    auto& idle = m_idleEasy[pool];
    if (idle.empty()) {
        return curl_easy_init();
    }
    CURL* easy = idle.back();
    idle.pop_back();
    return easy;
}

void TransferDriver::giveBack(CURL* easy, int pool) {
    // Back to defaults at once, so that the idle handle keeps no pointer into the transfer.
    curl_easy_reset(easy);
    auto& idle = m_idleEasy[pool];
    if (idle.size() < kMaxIdleEasy) {
        idle.push_back(easy);
    } else {
        curl_easy_cleanup(easy);
    }
}

CURLM* TransferDriver::multi(int pool) {
    if (const auto it = m_multis.find(pool); it != m_multis.end()) {
        return it->second;
    }
    CURLM* created = curl_multi_init();
    if (created == nullptr) {
        return nullptr;
    }
    curl_multi_setopt(created, CURLMOPT_MAXCONNECTS, kMaxCachedConnections);
    m_multis.emplace(pool, created);
    return created;
}

bool TransferDriver::add(CurlTransfer& transfer, CURL* easy, int pool) {
    CURLM* m = multi(pool);
    if (m == nullptr) {
        return false;
    }
    curl_easy_setopt(easy, CURLOPT_PRIVATE, reinterpret_cast<char*>(&transfer));
    return curl_multi_add_handle(m, easy) == CURLM_OK;
}

void TransferDriver::remove(CURL* easy, int pool) {
    if (const auto it = m_multis.find(pool); it != m_multis.end()) {
        curl_multi_remove_handle(it->second, easy);
    }
}

void TransferDriver::perform(int pool) {
    CURLM* m = multi(pool);
    if (m == nullptr) {
        return;
    }
    int running = 0;
    curl_multi_perform(m, &running);
    collect(m);
}

void TransferDriver::wait(int pool, int waitMs) {
    if (CURLM* m = multi(pool)) {
        curl_multi_poll(m, nullptr, 0, waitMs, nullptr);
    }
}

void TransferDriver::collect(CURLM* multi) {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        char* owner = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        if (owner != nullptr) {
            reinterpret_cast<CurlTransfer*>(owner)->finished(message->data.result);
        }
    }
}

} // namespace sarnet
