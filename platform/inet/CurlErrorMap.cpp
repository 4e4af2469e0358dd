/*
 * Reduces a finished libcurl transfer's CURLcode, together with the OpenSSL certificate
 * verification result for TLS failures, to one Internet error code. toInternetError groups curl
 * codes by cause and hands certificate cases to fromVerifyResult. That function sorts X509_V_*
 * results into date, name, issuer and revocation errors, with a catch-all for any other bad
 * certificate.
 */
#include "platform/inet/CurlErrorMap.h"

#include "platform/base/Errors.h"

#include <openssl/x509_vfy.h>

namespace sarnet {

DWORD CurlErrorMap::toInternetError(CURLcode result, long verifyResult) {
    switch (result) {
    case CURLE_OK:
        return ERROR_SUCCESS;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    // A transfer cut short or a failed send counts as aborted, and a failed receive counts as
    // reset.
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_RECV_ERROR:
        return ERROR_INTERNET_CONNECTION_RESET;
    // Unparsable or empty replies and HTTP/2 or HTTP/3 framing errors all count as an invalid
    // server response.
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_TOO_MANY_REDIRECTS:
        return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_BAD_CONTENT_ENCODING:
        return ERROR_INTERNET_DECODING_FAILED;
    case CURLE_OUT_OF_MEMORY:
        return ERROR_NOT_ENOUGH_MEMORY;
    // Curl reports these when a callback stops the transfer, or when a write callback takes fewer
    // bytes than it was given.
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR:
        return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_PEER_FAILED_VERIFICATION:
        // The chain verified but the name check failed: curl checks names itself and leaves
        // no X509 error, or its own unspecified one.
        return verifyResult == X509_V_OK || verifyResult == X509_V_ERR_UNSPECIFIED
                   ? ERROR_INTERNET_SEC_CERT_CN_INVALID
                   : fromVerifyResult(verifyResult);
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
        return ERROR_INTERNET_INVALID_CA;
    // A recorded verification result wins, so an expired certificate met during the handshake
    // reports the date error. With X509_V_OK, the channel itself failed.
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return verifyResult != X509_V_OK ? fromVerifyResult(verifyResult)
                                         : ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    // Any code not listed becomes an internal error.
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// X509_V_OK, which callers are told not to pass, falls to the default case and yields
// ERROR_INTERNET_SEC_INVALID_CERT.
DWORD CurlErrorMap::fromVerifyResult(long verifyResult) {
    switch (verifyResult) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    // A missing, self-signed, untrusted or rejected issuer all mean the chain cannot be traced to
    // a trusted root.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_CERT_REJECTED:
        return ERROR_INTERNET_INVALID_CA;
    case X509_V_ERR_CERT_REVOKED:
        return ERROR_INTERNET_SEC_CERT_REVOKED;
    default:
        // Bad signatures, malformed certificates, wrong usage.
        return ERROR_INTERNET_SEC_INVALID_CERT;
    }
}

} // namespace sarnet
