/*
 * Stores the page's strings by move. Response, message, status and the cancel flag keep their
 * defaults until a worker processes the request.
 */
#include "relay/CRSRequest.h"

#include <utility>

CRSRequest::CRSRequest(std::string requestID, std::string url, std::string urlContext, LONG mode,
                       std::string data)
    : m_requestID(std::move(requestID)), m_url(std::move(url)), m_urlContext(std::move(urlContext)),
      m_mode(mode), m_data(std::move(data)) {}
