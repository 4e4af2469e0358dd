/*
 * Extends each TLS context that libcurl builds with the prefix's registry root certificates and
 * with a verify callback that can forgive date errors. configureContext runs per context. It reads
 * both ROOT stores through readStore, which walks subkey "Blob" values and direct binary values.
 * Each blob becomes DER through certificateFromBlob and is parsed with d2i_X509. The callback's
 * data pointer goes into the context's ex-data slot, where verifyPeer reads it back as TrustStore
 * bits whenever OpenSSL reports a failed check.
 */
#include "platform/inet/TrustStore.h"

#include "platform/registry/Registry.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstring>
#include <mutex>

namespace sarnet {
namespace {

constexpr const char* kRootKey = "Software\\Microsoft\\SystemCertificates\\Root\\Certificates";
constexpr DWORD kCertificateProperty = 32;
constexpr DWORD kMaxBlob = 1 << 20;

// One ex-data slot index serves every context. It is allocated on first use, and the
// function-local static makes that allocation happen once even when first calls race.
int contextIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// OpenSSL verify callback. A check OpenSSL already passed stays passed. Otherwise only an expired
// or not-yet-valid certificate is accepted, and only when the context's bits include kForgiveDate.
// Any other error, or a missing SSL object, fails the handshake.
int verifyPeer(int preverified, X509_STORE_CTX* store) {
    if (preverified != 0) {
        return 1;
    }
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    if (ssl == nullptr) {
        return 0;
    }
    // This is the data pointer given to configureContext, read back as a bit set. With data 1
    // (kForgiveDate) a date error is forgiven; with null (0) nothing is.
    const auto allowed =
        reinterpret_cast<std::uintptr_t>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), contextIndex()));
    const int error = X509_STORE_CTX_get_error(store);
    const bool dateError =
        error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID;
    if (dateError && (allowed & TrustStore::kForgiveDate) != 0) {
        // Cleared so that the connection's final verdict does not carry the forgiven error.
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    return 0;
}

// Returns empty when the value is missing, not REG_BINARY, empty or larger than kMaxBlob. The
// first query asks only for type and size, and the second fills a buffer of that size. The final
// resize keeps only the bytes actually written.
std::vector<BYTE> readBinary(HKEY key, const char* valueName) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_BINARY || size == 0 || size > kMaxBlob) {
        return {};
    }
    std::vector<BYTE> data(size);
    if (RegQueryValueExA(key, valueName, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
        return {};
    }
    data.resize(size);
    return data;
}

// An empty or unparsable blob produces either an empty DER or a d2i_X509 failure, and adds
// nothing.
void addCertificate(const std::vector<BYTE>& blob, std::vector<X509*>& out) {
    const auto der = TrustStore::certificateFromBlob({blob.data(), blob.size()});
    const unsigned char* p = der.data();
    if (X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size())); cert != nullptr) {
        out.push_back(cert);
    }
}

// Appends the certificates of one hive's ROOT store; a missing store key adds nothing. Each loop
// runs until its enumeration call stops returning success.
void readStore(HKEY root, std::vector<X509*>& out) {
    HKEY store = nullptr;
    if (RegOpenKeyExA(root, kRootKey, 0, KEY_READ, &store) != ERROR_SUCCESS) {
        return;
    }
    // One subkey per certificate, named by its thumbprint, holding "Blob".
    char name[256];
    for (DWORD i = 0;; ++i) {
        // The length is in-out, so it is reset to the buffer size before every call.
        DWORD length = sizeof name;
        if (RegEnumKeyExA(store, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        HKEY entry = nullptr;
        if (RegOpenKeyExA(store, name, 0, KEY_READ, &entry) == ERROR_SUCCESS) {
            addCertificate(readBinary(entry, "Blob"), out);
            RegCloseKey(entry);
        }
    }
    // Binary values directly in the store key.
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof name;
        DWORD type = 0;
        if (RegEnumValueA(store, i, name, &length, nullptr, &type, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        if (type == REG_BINARY) {
            addCertificate(readBinary(store, name), out);
        }
    }
    RegCloseKey(store);
}

// Copies through memcpy because p may point at an unaligned offset inside the blob.
DWORD readDword(const BYTE* p) {
    DWORD value = 0;
    std::memcpy(&value, p, sizeof value);
    return value;
}

} // namespace

// A blob starting with 0x30, the DER SEQUENCE tag, is returned as is. Otherwise the code walks
// 12-byte element headers, with the id at offset 0 and the length at offset 8. Example: a header
// with id 4 and length 20, then 20 bytes, then a header with id 32 and length 900 returns the 900
// bytes after the second header. A length that runs past the end, or a tail shorter than 12 bytes,
// ends the walk with an empty result.
std::vector<BYTE> TrustStore::certificateFromBlob(std::basic_string_view<BYTE> blob) {
    if (!blob.empty() && blob[0] == 0x30) {
        return {blob.begin(), blob.end()};
    }
    size_t pos = 0;
    // pos never exceeds blob.size(), since it only advances past 12 bytes known to remain and past
    // a length checked against the rest, so this subtraction cannot wrap.
    while (blob.size() - pos >= 12) {
        const DWORD id = readDword(blob.data() + pos);
        const DWORD length = readDword(blob.data() + pos + 8);
        pos += 12;
        if (length > blob.size() - pos) {
            break;
        }
        if (id == kCertificateProperty) {
            return {blob.begin() + pos, blob.begin() + pos + length};
        }
        pos += length;
    }
    return {};
}

// Machine roots come before user roots, and a certificate present in both appears twice.
std::vector<X509*> TrustStore::prefixRoots() {
    std::vector<X509*> roots;
    readStore(HKEY_LOCAL_MACHINE, roots);
    readStore(HKEY_CURRENT_USER, roots);
    return roots;
}

// The registry is reread on every call, so each new context sees the stores as they are at that
// moment.
CURLcode TrustStore::configureContext(CURL*, void* sslContext, void* data) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    for (X509* cert : prefixRoots()) {
        X509_STORE_add_cert(store, cert); // a duplicate of a bundle certificate is ignored
        X509_free(cert);
    }
    // verifyPeer reads this slot, so the data and the callback must be set on the same context;
    // SSL_VERIFY_PEER keeps verification on while verifyPeer decides the exceptions.
    SSL_CTX_set_ex_data(context, contextIndex(), data);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &verifyPeer);
    return CURLE_OK;
}

} // namespace sarnet
