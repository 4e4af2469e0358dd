// Keys and certificates made at test time: a CA, and server certificates it issues with the
// names and validity a case needs.
#pragma once

#include "platform/base/Types.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace sarnet::test {

class TestCertificates {
public:
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    struct CertDeleter {
        void operator()(X509* cert) const { X509_free(cert); }
    };
    struct Issued {
        std::unique_ptr<EVP_PKEY, KeyDeleter> key;
        std::unique_ptr<X509, CertDeleter> cert;
    };

    // A self-signed CA.
    static Issued authority(const std::string& commonName);
    // A server certificate for `names` (DNS names or IPv4 addresses), valid from `notBefore`
    // to `notAfter` seconds from now, signed by `issuer`.
    static Issued server(const Issued& issuer, const std::vector<std::string>& names,
                         long notBefore = -3600, long notAfter = 86400);

    static std::vector<BYTE> der(X509* cert);
    // The serialized store form: one property element {32, 1, length, DER}, after another
    // property so that readers must walk the elements.
    static std::vector<BYTE> serialized(X509* cert);
    // Upper-case hex SHA-1 thumbprint.
    static std::string thumbprint(X509* cert);
    // Adds `root` to the prefix's machine ROOT store (a thumbprint key with its DER "Blob");
    // false when the registry refuses.
    static bool trust(X509* root);
};

} // namespace sarnet::test
