/*
 * Implements the root handle's options. The connect, receive and send time-outs are atomic
 * settings that are stored and read back, the user agent is a string, and the last request flags
 * are reported as noted by connections. Any other option falls through to the base handle, which
 * handles the context value and handle type.
 */
#include "platform/inet/InternetSession.h"

#include "platform/kernel/LastError.h"

namespace sarnet {

InternetSession::InternetSession(std::string agent, DWORD accessType, std::string proxy,
                                 DWORD flags)
    : m_agent(std::move(agent)), m_accessType(accessType), m_proxy(std::move(proxy)),
      m_flags(flags) {}

bool InternetSession::setOption(DWORD option, const void* buffer, DWORD length) {
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
        return storeDword(buffer, length, m_connectTimeout);
    // Receive and data-receive share one setting, and send and data-send share another: setting
    // DATA_RECEIVE to 5000 makes a query of RECEIVE return 5000.
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
        return storeDword(buffer, length, m_receiveTimeout);
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT:
        return storeDword(buffer, length, m_sendTimeout);
    case INTERNET_OPTION_USER_AGENT:
        if (buffer == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // The buffer is read as a NUL-terminated string, and `length` is not consulted.
        m_agent = static_cast<const char*>(buffer);
        return true;
    default:
        return InternetHandle::setOption(option, buffer, length);
    }
}

bool InternetSession::queryOption(DWORD option, void* buffer, LPDWORD length) const {
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
        return answerDword(m_connectTimeout, buffer, length);
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
        return answerDword(m_receiveTimeout, buffer, length);
    case INTERNET_OPTION_SEND_TIMEOUT:
    case INTERNET_OPTION_DATA_SEND_TIMEOUT:
        return answerDword(m_sendTimeout, buffer, length);
    case INTERNET_OPTION_USER_AGENT:
        return answerString(m_agent, buffer, length);
    // This flag can only be queried: setting it falls to the base handle, which rejects it as an
    // invalid option.
    case INTERNET_OPTION_REQUEST_FLAGS:
        return answerDword(m_lastRequestFlags, buffer, length);
    default:
        return InternetHandle::queryOption(option, buffer, length);
    }
}

} // namespace sarnet
