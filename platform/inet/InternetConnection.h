// The handle of InternetConnectA: a server and port under a session. Nothing connects until a
// request is sent.
#pragma once

#include "platform/inet/InternetSession.h"

#include <memory>
#include <string>

namespace sarnet {

class InternetConnection : public InternetHandle {
public:
    InternetConnection(std::shared_ptr<InternetSession> session, std::string server,
                       INTERNET_PORT port, std::string userName, std::string password);

    DWORD handleType() const override { return INTERNET_HANDLE_TYPE_CONNECT_HTTP; }
    bool queryOption(DWORD option, void* buffer, LPDWORD length) const override;

    InternetSession& session() { return *m_session; }
    const std::string& server() const { return m_server; }
    // The port asked for; INTERNET_INVALID_PORT_NUMBER means the scheme's default.
    INTERNET_PORT port() const { return m_port; }

    void noteRequestFlags(DWORD flags);

private:
    std::shared_ptr<InternetSession> m_session;
    std::string m_server;
    INTERNET_PORT m_port;
    std::string m_userName;
    std::string m_password;
    std::atomic<DWORD> m_lastRequestFlags{0};
};

} // namespace sarnet
