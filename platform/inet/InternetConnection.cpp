/*
 * Implements the handle returned for a server and port under a session, keeping its credentials
 * and a reference to the session. The flags of each request opened under it are recorded both here
 * and in the session, so INTERNET_OPTION_REQUEST_FLAGS can be asked of either handle. Every other
 * query goes to the base handle.
 */
#include "platform/inet/InternetConnection.h"

namespace sarnet {

InternetConnection::InternetConnection(std::shared_ptr<InternetSession> session, std::string server,
                                       INTERNET_PORT port, std::string userName,
                                       std::string password)
    : m_session(std::move(session)), m_server(std::move(server)), m_port(port),
      m_userName(std::move(userName)), m_password(std::move(password)) {}

void InternetConnection::noteRequestFlags(DWORD flags) {
    m_lastRequestFlags = flags;
    m_session->noteRequestFlags(flags);
}

bool InternetConnection::queryOption(DWORD option, void* buffer, LPDWORD length) const {
    if (option == INTERNET_OPTION_REQUEST_FLAGS) {
        return answerDword(m_lastRequestFlags, buffer, length);
    }
    return InternetHandle::queryOption(option, buffer, length);
}

} // namespace sarnet
