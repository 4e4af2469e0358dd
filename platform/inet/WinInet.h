// The Internet calls: synchronous sessions, HTTP exchanges, URL downloads, URL combination and
// cracking, the URL cache. Errors are reported through SetLastError with the ERROR_INTERNET_*
// codes of platform/base/Errors.h.
#pragma once

#include "platform/base/Errors.h"

using HINTERNET = void*;
using LPHINTERNET = HINTERNET*;
using INTERNET_PORT = WORD;

// Ports and services.
#define INTERNET_INVALID_PORT_NUMBER 0
// Defaults that UrlCracker::defaultPort returns for FTP, HTTP and HTTPS; gopher (70) and SOCKS
// (1080) are literals there.
#define INTERNET_DEFAULT_FTP_PORT 21
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443
// Service kinds for InternetConnectA; the tests connect with INTERNET_SERVICE_HTTP.
#define INTERNET_SERVICE_FTP 1
#define INTERNET_SERVICE_GOPHER 2
#define INTERNET_SERVICE_HTTP 3

// Access types of InternetOpenA.
#define INTERNET_OPEN_TYPE_PRECONFIG 0
// The tests open sessions with INTERNET_OPEN_TYPE_PRECONFIG or a literal 0, which is the same
// value.
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3

// Flags of InternetOpenA, HttpOpenRequestA and InternetOpenUrlA.
#define INTERNET_FLAG_RELOAD 0x80000000u
// Each of these flags is a single bit, so they combine with | and clear with & ~, as the tests do
// with INTERNET_FLAG_KEEP_CONNECTION.
#define INTERNET_FLAG_RAW_DATA 0x40000000u
#define INTERNET_FLAG_EXISTING_CONNECT 0x20000000u
#define INTERNET_FLAG_ASYNC 0x10000000u
#define INTERNET_FLAG_PASSIVE 0x08000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
// Same bit as INTERNET_FLAG_NO_CACHE_WRITE, so either name sets and tests the one flag.
#define INTERNET_FLAG_DONT_CACHE INTERNET_FLAG_NO_CACHE_WRITE
#define INTERNET_FLAG_MAKE_PERSISTENT 0x02000000u
#define INTERNET_FLAG_FROM_CACHE 0x01000000u
// Same bit as INTERNET_FLAG_FROM_CACHE.
#define INTERNET_FLAG_OFFLINE INTERNET_FLAG_FROM_CACHE
// The tests expect a request opened with this bit to report SECURITY_FLAG_SECURE in
// INTERNET_OPTION_SECURITY_FLAGS.
#define INTERNET_FLAG_SECURE 0x00800000u
// Without this bit the tests expect each exchange of a session to use a connection of its own.
#define INTERNET_FLAG_KEEP_CONNECTION 0x00400000u
#define INTERNET_FLAG_NO_AUTO_REDIRECT 0x00200000u
#define INTERNET_FLAG_READ_PREFETCH 0x00100000u
#define INTERNET_FLAG_NO_COOKIES 0x00080000u
#define INTERNET_FLAG_NO_AUTH 0x00040000u
#define INTERNET_FLAG_RESTRICTED_ZONE 0x00020000u
#define INTERNET_FLAG_CACHE_IF_NET_FAIL 0x00010000u
#define INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP 0x00008000u
#define INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS 0x00004000u
// These two bits double as the SECURITY_FLAG_IGNORE_CERT_* values below.
#define INTERNET_FLAG_IGNORE_CERT_DATE_INVALID 0x00002000u
#define INTERNET_FLAG_IGNORE_CERT_CN_INVALID 0x00001000u
#define INTERNET_FLAG_RESYNCHRONIZE 0x00000800u
#define INTERNET_FLAG_HYPERLINK 0x00000400u
#define INTERNET_FLAG_NO_UI 0x00000200u
#define INTERNET_FLAG_PRAGMA_NOCACHE 0x00000100u
#define INTERNET_FLAG_CACHE_ASYNC 0x00000080u
#define INTERNET_FLAG_FORMS_SUBMIT 0x00000040u
#define INTERNET_FLAG_FWD_BACK 0x00000020u
#define INTERNET_FLAG_NEED_FILE 0x00000010u
// The transfer modes take the two lowest bits.
#define INTERNET_FLAG_TRANSFER_ASCII 0x00000001u
#define INTERNET_FLAG_TRANSFER_BINARY 0x00000002u

// Security flags (INTERNET_OPTION_SECURITY_FLAGS).
#define SECURITY_FLAG_SECURE 0x00000001u
// Security flags are a value of their own, read through INTERNET_OPTION_SECURITY_FLAGS, so their
// low bits do not clash with the request flags' transfer bits.
#define SECURITY_FLAG_IGNORE_REVOCATION 0x00000080u
#define SECURITY_FLAG_IGNORE_UNKNOWN_CA 0x00000100u
#define SECURITY_FLAG_IGNORE_WRONG_USAGE 0x00000200u
// Defined as the request flags themselves, so the ignore-certificate bits read the same in both
// values.
#define SECURITY_FLAG_IGNORE_CERT_CN_INVALID INTERNET_FLAG_IGNORE_CERT_CN_INVALID
#define SECURITY_FLAG_IGNORE_CERT_DATE_INVALID INTERNET_FLAG_IGNORE_CERT_DATE_INVALID

// Options of InternetSetOptionA and InternetQueryOptionA.
#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_SEND_TIMEOUT 5
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6
#define INTERNET_OPTION_DATA_SEND_TIMEOUT 7
#define INTERNET_OPTION_DATA_RECEIVE_TIMEOUT 8
#define INTERNET_OPTION_HANDLE_TYPE 9
// Read back as a DWORD. The tests expect the request's flags from its connect and session handles
// too.
#define INTERNET_OPTION_REQUEST_FLAGS 23
#define INTERNET_OPTION_SECURITY_FLAGS 31
#define INTERNET_OPTION_URL 34
#define INTERNET_OPTION_USER_AGENT 41
#define INTERNET_OPTION_CONTEXT_VALUE 45

// Handle types (INTERNET_OPTION_HANDLE_TYPE).
#define INTERNET_HANDLE_TYPE_INTERNET 1
#define INTERNET_HANDLE_TYPE_CONNECT_HTTP 4
#define INTERNET_HANDLE_TYPE_HTTP_REQUEST 13
#define INTERNET_HANDLE_TYPE_FILE_REQUEST 14

// URL schemes reported by InternetCrackUrlA.
enum INTERNET_SCHEME : int {
    // Negative values mark URLs without a usable scheme. UrlCracker::schemeOf gives UNKNOWN for
    // any name outside its table and never gives PARTIAL or DEFAULT.
    INTERNET_SCHEME_PARTIAL = -2,
    INTERNET_SCHEME_UNKNOWN = -1,
    INTERNET_SCHEME_DEFAULT = 0,
    // FTP through RES run 1 to 11, in the same order as UrlCracker::schemeOf's table.
    INTERNET_SCHEME_FTP = 1,
    INTERNET_SCHEME_GOPHER = 2,
    INTERNET_SCHEME_HTTP = 3,
    INTERNET_SCHEME_HTTPS = 4,
    INTERNET_SCHEME_FILE = 5,
    INTERNET_SCHEME_NEWS = 6,
    INTERNET_SCHEME_MAILTO = 7,
    INTERNET_SCHEME_SOCKS = 8,
    INTERNET_SCHEME_JAVASCRIPT = 9,
    INTERNET_SCHEME_VBSCRIPT = 10,
    INTERNET_SCHEME_RES = 11,
};

// Flags of InternetCrackUrlA and InternetCombineUrlA.
#define ICU_ESCAPE 0x80000000u
#define ICU_USERNAME 0x40000000u
#define ICU_NO_ENCODE 0x20000000u
#define ICU_DECODE 0x10000000u
#define ICU_NO_META 0x08000000u
#define ICU_ENCODE_SPACES_ONLY 0x04000000u
#define ICU_BROWSER_MODE 0x02000000u
#define ICU_ENCODE_PERCENT 0x00001000u

// The parts of a URL. Callers give each part a buffer and its length, or a null buffer with a
// nonzero length to get a pointer into the URL, or a null buffer with length 0 to skip it.
struct URL_COMPONENTSA {
    DWORD dwStructSize;
    // For a copied part, the length on return excludes the terminator. When the buffer was too
    // small, it is the size needed, terminator included.
    LPSTR lpszScheme;
    DWORD dwSchemeLength;
    // UrlCracker::crack sets this before any text part is filled, so it is valid even when the
    // call ends with ERROR_INSUFFICIENT_BUFFER.
    INTERNET_SCHEME nScheme;
    LPSTR lpszHostName;
    DWORD dwHostNameLength;
    // The URL's port, or the scheme's default when none or an empty one is given; 0 for schemes
    // without a default.
    INTERNET_PORT nPort;
    LPSTR lpszUserName;
    DWORD dwUserNameLength;
    LPSTR lpszPassword;
    DWORD dwPasswordLength;
    LPSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
};
using LPURL_COMPONENTSA = URL_COMPONENTSA*;
// The structure size that 32-bit callers pass; callers of this build may pass either.
#define URL_COMPONENTSA_SIZE_32 60

// HttpQueryInfoA levels and modifiers.
#define HTTP_QUERY_CONTENT_TYPE 1
#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_DATE 9
// With HTTP_QUERY_FLAG_NUMBER the status comes back as a DWORD, such as 200 or 404.
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_STATUS_TEXT 20
#define HTTP_QUERY_RAW_HEADERS 21
// The tests expect the whole response head with CR LF line ends, from the status line through the
// closing blank line.
#define HTTP_QUERY_RAW_HEADERS_CRLF 22
#define HTTP_QUERY_CONNECTION 23
#define HTTP_QUERY_LOCATION 33
#define HTTP_QUERY_SERVER 37
#define HTTP_QUERY_VERSION 18
// The buffer holds the header name on input and receives the header's value on output.
#define HTTP_QUERY_CUSTOM 65535
// A level is the low 16 bits and the modifiers the top four. STATUS_CODE | FLAG_NUMBER is
// 0x20000013, which the two masks split into 19 and 0x20000000.
#define HTTP_QUERY_FLAG_REQUEST_HEADERS 0x80000000u
#define HTTP_QUERY_FLAG_SYSTEMTIME 0x40000000u
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u
#define HTTP_QUERY_MODIFIER_FLAGS_MASK 0xF0000000u
#define HTTP_QUERY_HEADER_MASK 0x0000FFFFu

// InternetSetFilePointer.
#define FILE_BEGIN 0
// Move methods of InternetSetFilePointer; the tests seek with FILE_BEGIN and FILE_END.
#define FILE_CURRENT 1
#define FILE_END 2
// All bits set: the failure value of InternetSetFilePointer, returned in place of a position.
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

// URL cache entries.
#define NORMAL_CACHE_ENTRY 0x00000001u
// Entry kinds are single bits, combined in CacheEntryType.
#define STICKY_CACHE_ENTRY 0x00000004u
#define EDITED_CACHE_ENTRY 0x00000008u
#define TRACK_OFFLINE_CACHE_ENTRY 0x00000010u
#define TRACK_ONLINE_CACHE_ENTRY 0x00000020u
#define SPARSE_CACHE_ENTRY 0x00010000u
#define COOKIE_CACHE_ENTRY 0x00100000u
#define URLHISTORY_CACHE_ENTRY 0x00200000u

struct INTERNET_CACHE_ENTRY_INFOA {
    DWORD dwStructSize;
    LPSTR lpszSourceUrlName;
    LPSTR lpszLocalFileName;
    DWORD CacheEntryType;
    DWORD dwUseCount;
    DWORD dwHitRate;
    // The entry's size split over two DWORDs: size = dwSizeHigh * 2^32 + dwSizeLow.
    DWORD dwSizeLow;
    DWORD dwSizeHigh;
    FILETIME LastModifiedTime;
    FILETIME ExpireTime;
    FILETIME LastAccessTime;
    FILETIME LastSyncTime;
    LPSTR lpHeaderInfo;
    DWORD dwHeaderInfoSize;
    LPSTR lpszFileExtension;
    DWORD dwExemptDelta;
};
using LPINTERNET_CACHE_ENTRY_INFOA = INTERNET_CACHE_ENTRY_INFOA*;

// Sessions, connections and requests.
SARNET_API HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass,
                                   DWORD flags);
// The tests expect this to succeed even for a port nothing listens on; the failure shows at
// HttpSendRequestA as ERROR_INTERNET_CANNOT_CONNECT.
SARNET_API HINTERNET InternetConnectA(HINTERNET internet, LPCSTR serverName,
                                      INTERNET_PORT serverPort, LPCSTR userName, LPCSTR password,
                                      DWORD service, DWORD flags, DWORD_PTR context);
// Needs a connect handle: a session handle fails with ERROR_INTERNET_INCORRECT_HANDLE_TYPE.
// acceptTypes is a null-terminated array, or null.
SARNET_API HINTERNET HttpOpenRequestA(HINTERNET connect, LPCSTR verb, LPCSTR objectName,
                                      LPCSTR version, LPCSTR referrer, LPCSTR* acceptTypes,
                                      DWORD flags, DWORD_PTR context);
// headersLength counts the header bytes without a terminator. The optional data goes out as the
// body, byte for byte, NULs included.
SARNET_API BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength,
                                 LPVOID optional, DWORD optionalLength);
// When the buffer is too small the call fails with ERROR_INSUFFICIENT_BUFFER and sets bufferLength
// to the size needed, terminator included. On success bufferLength holds the length without the
// terminator.
SARNET_API BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer,
                               LPDWORD bufferLength, LPDWORD index);
// Opens and sends in one call. A receive timeout while waiting for the answer makes it return null
// with ERROR_INTERNET_TIMEOUT.
SARNET_API HINTERNET InternetOpenUrlA(HINTERNET internet, LPCSTR url, LPCSTR headers,
                                      DWORD headersLength, DWORD flags, DWORD_PTR context);
// Hands out what has arrived, up to bytesToRead: a short read is not the end; a successful read
// of 0 bytes is. A connection lost mid-body fails the read after its last bytes were handed out
// (ERROR_INTERNET_CONNECTION_ABORTED, or ERROR_INTERNET_CONNECTION_RESET for a reset).
SARNET_API BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead,
                                 LPDWORD bytesRead);
// Returns the new position: moving 0 from FILE_END gives the body's size, after which reads return
// 0 bytes.
SARNET_API DWORD InternetSetFilePointer(HINTERNET file, LONG distanceToMove,
                                        PLONG distanceToMoveHigh, DWORD moveMethod,
                                        DWORD_PTR context);
// Closing a session also closes the handles opened under it. Closing any of them again, or reading
// from them, fails with ERROR_INVALID_HANDLE.
SARNET_API BOOL InternetCloseHandle(HINTERNET internet);
SARNET_API BOOL InternetSetOptionA(HINTERNET internet, DWORD option, LPVOID buffer,
                                   DWORD bufferLength);
SARNET_API BOOL InternetQueryOptionA(HINTERNET internet, DWORD option, LPVOID buffer,
                                     LPDWORD bufferLength);
// With too small a buffer it fails with ERROR_INSUFFICIENT_BUFFER and sets bufferLength to the
// room needed. error receives the code of the last failure.
SARNET_API BOOL InternetGetLastResponseInfoA(LPDWORD error, LPSTR buffer, LPDWORD bufferLength);

// URLs.
SARNET_API BOOL InternetCombineUrlA(LPCSTR baseUrl, LPCSTR relativeUrl, LPSTR buffer,
                                    LPDWORD bufferLength, DWORD flags);
SARNET_API BOOL InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags,
                                  LPURL_COMPONENTSA components);

// The URL cache.
SARNET_API HANDLE FindFirstUrlCacheEntryA(LPCSTR searchPattern,
                                          LPINTERNET_CACHE_ENTRY_INFOA entryInfo,
                                          LPDWORD entryInfoSize);
SARNET_API BOOL FindNextUrlCacheEntryA(HANDLE find, LPINTERNET_CACHE_ENTRY_INFOA entryInfo,
                                       LPDWORD entryInfoSize);
SARNET_API BOOL FindCloseUrlCache(HANDLE find);
SARNET_API BOOL GetUrlCacheEntryInfoA(LPCSTR url, LPINTERNET_CACHE_ENTRY_INFOA entryInfo,
                                      LPDWORD entryInfoSize);
SARNET_API BOOL CommitUrlCacheEntryA(LPCSTR url, LPCSTR localFileName, FILETIME expireTime,
                                     FILETIME lastModifiedTime, DWORD cacheEntryType,
                                     LPBYTE headerInfo, DWORD headerInfoLength,
                                     LPCSTR fileExtension, LPCSTR originalUrl);
SARNET_API BOOL DeleteUrlCacheEntryA(LPCSTR url);
// The plain name maps to the A form, so callers may use either.
#define DeleteUrlCacheEntry DeleteUrlCacheEntryA
