// The root handle of InternetOpenA: agent, proxy settings, time-outs, and the transfer driver
// whose connection cache lets the requests of one session share transport connections.
#pragma once

#include "platform/inet/InternetHandle.h"
#include "platform/inet/TransferDriver.h"

#include <atomic>
#include <string>

namespace sarnet {

class InternetSession : public InternetHandle {
public:
    InternetSession(std::string agent, DWORD accessType, std::string proxy, DWORD flags);

    DWORD handleType() const override { return INTERNET_HANDLE_TYPE_INTERNET; }
    bool setOption(DWORD option, const void* buffer, DWORD length) override;
    bool queryOption(DWORD option, void* buffer, LPDWORD length) const override;

    const std::string& agent() const { return m_agent; }
    DWORD accessType() const { return m_accessType; }
    const std::string& proxy() const { return m_proxy; }
    DWORD connectTimeout() const { return m_connectTimeout; }
    DWORD receiveTimeout() const { return m_receiveTimeout; }
    TransferDriver& driver() { return m_driver; }

    // The flags of the request opened last under this session (INTERNET_OPTION_REQUEST_FLAGS).
    void noteRequestFlags(DWORD flags) { m_lastRequestFlags = flags; }

private:
    std::string m_agent;
    DWORD m_accessType;
    std::string m_proxy;
    DWORD m_flags;
    std::atomic<DWORD> m_connectTimeout{60000};
    std::atomic<DWORD> m_receiveTimeout{30000};
    std::atomic<DWORD> m_sendTimeout{30000};
    std::atomic<DWORD> m_lastRequestFlags{0};
    TransferDriver m_driver;
};

} // namespace sarnet
