// The certificates a TLS connection trusts: the system's CA bundle (loaded by libcurl) plus the
// prefix's ROOT stores, the registry keys HKLM and HKCU
// "Software\Microsoft\SystemCertificates\Root\Certificates". A certificate sits there either
// as a subkey with a "Blob" value or as a binary value; a blob is DER or the serialized form
// (property elements {DWORD id, DWORD 1, DWORD length, bytes}, id 32 holding the DER).
#pragma once

#include "platform/base/Types.h"

#include <curl/curl.h>

#include <string_view>
#include <vector>

struct x509_st;

namespace sarnet {

class TrustStore {
public:
    // Bits passed as the callback's data.
    static constexpr std::uintptr_t kForgiveDate = 1;

    // CURLOPT_SSL_CTX_FUNCTION: adds the prefix's roots to the connection's store and installs
    // a check that forgives only what `data` allows.
    static CURLcode configureContext(CURL* curl, void* sslContext, void* data);

    // The certificates of the prefix's ROOT stores (caller frees them with X509_free).
    static std::vector<x509_st*> prefixRoots();

    // The DER certificate of a stored blob, or empty when the blob holds none.
    static std::vector<BYTE> certificateFromBlob(std::basic_string_view<BYTE> blob);
};

} // namespace sarnet
