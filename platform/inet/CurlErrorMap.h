// Turns libcurl's results into the Internet error codes callers act on.
#pragma once

#include "platform/base/Types.h"

#include <curl/curl.h>

namespace sarnet {

class CurlErrorMap {
public:
    // `verifyResult` is the certificate check's X509_V_* result, for verification failures.
    static DWORD toInternetError(CURLcode result, long verifyResult);
    // The certificate error for an X509_V_* result other than X509_V_OK.
    static DWORD fromVerifyResult(long verifyResult);
};

} // namespace sarnet
