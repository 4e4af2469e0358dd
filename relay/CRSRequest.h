// One relayed request: what the page asked for and, once a worker has processed it, the
// outcome. Exactly one holder owns a record at a time; it travels between them as a
// std::unique_ptr.
#pragma once

#include "platform/base/Types.h"

#include <string>

class CRSRequest {
public:
    CRSRequest(std::string requestID, std::string url, std::string urlContext, LONG mode,
               std::string data);

    // IDs compare byte for byte: same length, same bytes.
    bool HasID(const std::string& requestID) const { return m_requestID == requestID; }

    std::string m_requestID;
    std::string m_url;
    std::string m_urlContext;
    LONG m_mode;
    std::string m_data;
    std::string m_response;
    std::string m_message;
    LONG m_status = 1;
    // Written and read only under the lock of the worker that holds the request.
    bool m_cancelled = false;
};
