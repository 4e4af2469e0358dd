/*
 * Builds throwaway P-256 certificates with OpenSSL: authority() makes a self-signed CA, server()
 * issues a leaf signed by it, and der(), thumbprint() and serialized() encode a certificate for
 * storage. trust() writes a root's DER bytes as the Blob value under a registry key named by its
 * thumbprint. server() needs an issuer made by authority(), because its keyid:always authority
 * identifier is taken from the issuer's subject key identifier.
 */
#include "platform/inet/tests/TestCertificates.h"

#include "platform/registry/Registry.h"

#include <openssl/ec.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cstring>
#include <stdexcept>

namespace sarnet::test {
namespace {

std::unique_ptr<EVP_PKEY, TestCertificates::KeyDeleter> newKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) {
        throw std::runtime_error("cannot make a key");
    }
    return std::unique_ptr<EVP_PKEY, TestCertificates::KeyDeleter>(key);
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Giving both issuer and subject lets values such as hash and keyid:always be computed from
    // the certificates' keys.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (ext == nullptr) {
        throw std::runtime_error("bad extension " + value);
    }
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

std::unique_ptr<X509, TestCertificates::CertDeleter>
newCert(EVP_PKEY* key, const std::string& commonName, long notBefore, long notAfter) {
    X509* cert = X509_new();
    // The version field is zero-based, so 2 marks an X.509 v3 certificate, which extensions
    // require.
    X509_set_version(cert, 2);
    unsigned char serial[8];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit keeps the 8-byte serial below 2^63, so its DER integer needs no leading
    // zero.
    serial[0] &= 0x7F;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
    BN_free(bn);
    // Offsets are seconds from now: -86400 and 10 * 86400 give a validity from one day ago to ten
    // days ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(cert), notAfter);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    return std::unique_ptr<X509, TestCertificates::CertDeleter>(cert);
}

} // namespace

TestCertificates::Issued TestCertificates::authority(const std::string& commonName) {
    Issued ca;
    ca.key = newKey();
    ca.cert = newCert(ca.key.get(), commonName, -86400, 10 * 86400);
    X509_set_issuer_name(ca.cert.get(), X509_get_subject_name(ca.cert.get()));
    addExtension(ca.cert.get(), ca.cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca.cert.get(), ca.cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(ca.cert.get(), ca.cert.get(), NID_subject_key_identifier, "hash");
    // Signing comes last, since the signature covers the name and extensions set above.
    X509_sign(ca.cert.get(), ca.key.get(), EVP_sha256());
    return ca;
}

TestCertificates::Issued TestCertificates::server(const Issued& issuer,
                                                  const std::vector<std::string>& names,
                                                  long notBefore, long notAfter) {
    Issued leaf;
    leaf.key = newKey();
    leaf.cert =
        newCert(leaf.key.get(), names.empty() ? "server" : names.front(), notBefore, notAfter);
    X509_set_issuer_name(leaf.cert.get(), X509_get_subject_name(issuer.cert.get()));
    std::string san;
    for (const auto& name : names) {
        in_addr address{};
        san += san.empty() ? "" : ",";
        san += (inet_pton(AF_INET, name.c_str(), &address) == 1 ? "IP:" : "DNS:") + name;
    }
    addExtension(leaf.cert.get(), issuer.cert.get(), NID_subject_alt_name, san);
    addExtension(leaf.cert.get(), issuer.cert.get(), NID_basic_constraints, "CA:FALSE");
    addExtension(leaf.cert.get(), issuer.cert.get(), NID_ext_key_usage, "serverAuth");
    addExtension(leaf.cert.get(), issuer.cert.get(), NID_authority_key_identifier, "keyid:always");
    X509_sign(leaf.cert.get(), issuer.key.get(), EVP_sha256());
    return leaf;
}

std::vector<BYTE> TestCertificates::der(X509* cert) {
    // The first call only measures; the second writes into out and advances p past the bytes
    // written.
    const int length = i2d_X509(cert, nullptr);
    std::vector<BYTE> out(static_cast<size_t>(length));
    unsigned char* p = out.data();
    i2d_X509(cert, &p);
    return out;
}

std::vector<BYTE> TestCertificates::serialized(X509* cert) {
    std::vector<BYTE> out;
    const auto element = [&out](DWORD id, const std::vector<BYTE>& data) {
        // Each element is three DWORDs (id, 1, byte count) followed by the data, so the 20-byte
        // first element spans 32 bytes and the certificate element begins at that offset.
        const DWORD header[3] = {id, 1, static_cast<DWORD>(data.size())};
        const auto* bytes = reinterpret_cast<const BYTE*>(header);
        out.insert(out.end(), bytes, bytes + sizeof header);
        out.insert(out.end(), data.begin(), data.end());
    };
    element(3, std::vector<BYTE>(20, 0xAB)); // a hash property first
    element(32, der(cert));
    return out;
}

std::string TestCertificates::thumbprint(X509* cert) {
    unsigned char digest[20];
    unsigned int length = sizeof digest;
    // SHA-1 gives 20 bytes, written as 40 uppercase hex digits.
    X509_digest(cert, EVP_sha1(), digest, &length);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 0xF];
    }
    return out;
}

bool TestCertificates::trust(X509* root) {
    const std::string path =
        "Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\" + thumbprint(root);
    const std::vector<BYTE> blob = der(root);
    HKEY key = nullptr;
    // Creates the key or opens it if it exists, so trusting the same root twice overwrites its
    // Blob.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const LONG result =
        RegSetValueExA(key, "Blob", 0, REG_BINARY, blob.data(), static_cast<DWORD>(blob.size()));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

} // namespace sarnet::test
