/*
 * Runs one HTTP(S) request on a curl easy handle that a shared TransferDriver lends from a pool
 * and advances through its perform and wait calls, with each entry point holding the driver's
 * mutex. start() sets up the handle, adds it to the driver and pumps until the final response's
 * headers are in. read() then pumps until body bytes are buffered and copies them out. The header
 * and write callbacks fill the header block and the body buffer, pausing curl once the buffer
 * reaches its threshold, and reads resume it. watch() streams chunks and the end to a caller,
 * finished() records the outcome, and the destructor returns a cleanly ended handle or destroys
 * it.
 */
#include "platform/inet/CurlTransfer.h"

#include "platform/inet/AsciiCase.h"
#include "platform/inet/CurlErrorMap.h"
#include "platform/inet/TransferDriver.h"
#include "platform/inet/TrustStore.h"
#include "platform/inet/WinInet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sarnet {
namespace {

// Body bytes held for the reader before the transfer pauses.
constexpr size_t kBufferBound = 256 * 1024;
// How long one wait for network activity lasts before the loop looks again.
constexpr int kStepMs = 200;

// Only these count as redirects that curl will follow. Any other status, including 300 and 304,
// ends the headers as the final response.
bool isFollowedRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Loopback is never sent through a proxy taken from the environment.
std::string noProxyList() {
    // Loopback names always lead, followed by the first non-empty value of no_proxy and then
    // NO_PROXY, so the lowercase one wins when both are set. For example, no_proxy=intranet makes
    // the list end with ",intranet".
    std::string list = "localhost,127.0.0.1,::1";
    for (const char* name : {"no_proxy", "NO_PROXY"}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            list += ',';
            list += value;
            break;
        }
    }
    return list;
}

void initCurlOnce() {
    static std::once_flag once;
    // call_once keeps curl_global_init to one run per process, even when transfers start on
    // several threads at once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

CurlTransfer::CurlTransfer(TransferDriver& driver, Setup setup)
    : m_driver(driver), m_setup(std::move(setup)) {
    // Bit 1 forgives the date and bit 2 forgives the name, so the key runs from 0 to 3, with both
    // forgiven giving 3. The handle is taken from and given back to the driver under this key.
    m_pool = (m_setup.ignoreCertDate ? 1 : 0) | (m_setup.ignoreCertName ? 2 : 0);
}

CurlTransfer::~CurlTransfer() {
    // The driver's mutex guards the state this object shares with the driver, so teardown holds it
    // like every other entry point.
    std::lock_guard lock(m_driver.mutex());
    if (m_added) {
        m_driver.remove(m_easy, m_pool);
    }
    // A handle whose transfer ran to its end serves the session again; one that was given up
    // half-way (perhaps paused, with data held back) goes.
    if (m_easy != nullptr && m_finished && !m_paused) {
        m_driver.giveBack(m_easy, m_pool);
    } else if (m_easy != nullptr) {
        curl_easy_cleanup(m_easy);
    }
    curl_slist_free_all(m_headerList);
}

void CurlTransfer::watch(std::function<void(std::string_view)> body,
                         std::function<void(bool)> end) {
    std::lock_guard lock(m_driver.mutex());
    m_bodyWatch = std::move(body);
    m_endWatch = std::move(end);
    // What arrived before the watch began.
    if (m_bodyWatch && buffered() > 0) {
        // The bytes from m_readPos on are passed in one piece and stay buffered for read().
        m_bodyWatch(std::string_view(m_data).substr(m_readPos));
    }
    // An end that has already happened is reported at once, together with its success.
    if (m_endWatch && m_finished) {
        m_endWatch(m_error == ERROR_SUCCESS);
    }
}

bool CurlTransfer::configure() {
    initCurlOnce();
    m_easy = m_driver.takeEasy(m_pool);
    if (m_easy == nullptr) {
        return false;
    }
    const Setup& s = m_setup;
    CURL* e = m_easy;
    curl_easy_setopt(e, CURLOPT_URL, s.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                     s.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    if (s.verb == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.body.size()));
        // Curl reads POSTFIELDS from this pointer without copying, so m_setup.body must stay
        // unchanged until the transfer ends. m_setup lives as long as the object does.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, s.body.data());
    } else if (s.verb == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (s.verb == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, s.verb.c_str());
        if (!s.body.empty()) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(s.body.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, s.body.data());
        }
    }

    // Only what the caller asked for goes out: curl's own Accept, Expect and Content-Type
    // are removed unless the caller gave them.
    bool hasAccept = false;
    bool hasContentType = false;
    for (const auto& line : s.headers) {
        hasAccept = hasAccept || AsciiCase::startsWith(line, "accept:");
        hasContentType = hasContentType || AsciiCase::startsWith(line, "content-type:");
        m_headerList = curl_slist_append(m_headerList, line.c_str());
    }
    if (!hasAccept) {
        m_headerList = curl_slist_append(m_headerList, "Accept:");
    }
    if (!hasContentType) {
        m_headerList = curl_slist_append(m_headerList, "Content-Type:");
    }
    m_headerList = curl_slist_append(m_headerList, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headerList);
    if (!s.userAgent.empty()) {
        curl_easy_setopt(e, CURLOPT_USERAGENT, s.userAgent.c_str());
    }

    // DIRECT sets an empty proxy, which turns off even a proxy taken from the environment. PROXY
    // uses the given proxy, and otherwise curl's own default applies.
    if (s.accessType == INTERNET_OPEN_TYPE_DIRECT) {
        curl_easy_setopt(e, CURLOPT_PROXY, "");
    } else if (s.accessType == INTERNET_OPEN_TYPE_PROXY && !s.proxy.empty()) {
        curl_easy_setopt(e, CURLOPT_PROXY, s.proxy.c_str());
    }
    // Curl copies string options, so the temporary list may end with this statement.
    curl_easy_setopt(e, CURLOPT_NOPROXY, noProxyList().c_str());

    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connectTimeoutMs));
    // A receive timeout becomes a low-speed rule: less than 1 byte a second for that many whole
    // seconds, at least 1, ends the transfer. So 2500 ms gives 2 s and 300 ms gives 1 s. The
    // transfer then ends with CURLE_OPERATION_TIMEDOUT, which maps to ERROR_INTERNET_TIMEOUT.
    if (s.receiveTimeoutMs != 0) {
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(std::max<DWORD>(1, s.receiveTimeoutMs / 1000)));
    }
    if (!s.keepConnection) {
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    }
    if (s.followRedirects) {
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    }

    // The issuer is always checked; only the date and the name may be forgiven.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, s.ignoreCertName ? 0L : 2L);
    // Zero keeps no cached CA store, so each connection builds its trust afresh through
    // configureContext.
    curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    // A resumed TLS session skips the certificate checks; every new connection makes them
    // against the trust of its own request, as on a fresh handle.
    curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &TrustStore::configureContext);
    // The date flag travels as an integer inside the user pointer rather than as an address, so
    // nothing needs to outlive the handle for it.
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA,
                     reinterpret_cast<void*>(static_cast<std::uintptr_t>(
                         s.ignoreCertDate ? TrustStore::kForgiveDate : 0)));

    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
    // Both callbacks get this object's address, so the object must stay in place while the handle
    // is in the driver.
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    return true;
}

DWORD CurlTransfer::start() {
    std::lock_guard lock(m_driver.mutex());
    if (m_easy != nullptr) {
        return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    }
    if (!configure() || !m_driver.add(*this, m_easy, m_pool)) {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    m_added = true;
    pumpUntil([this] { return m_headersDone; });
    // A failure after the headers belongs to the body: the reads report it.
    if (!m_headersDone && m_error != ERROR_SUCCESS) {
        return m_error;
    }
    return ERROR_SUCCESS;
}

DWORD CurlTransfer::read(void* buffer, DWORD size, DWORD& done) {
    std::lock_guard lock(m_driver.mutex());
    done = 0;
    if (!m_added) {
        return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    }
    // m_want raises the pause threshold to the read's size while the read waits. A 1 MiB read lets
    // curl fill past the 256 KiB bound, and m_want drops back to 0 before the read returns.
    m_want = size;
    resumeIfRoom();
    // Whatever has arrived is handed out at once; only an empty buffer waits for more.
    pumpUntil([this, size] { return size == 0 || buffered() > 0; });
    // An error shows only once the buffer is empty, so data that arrived before a failure is read
    // first. After the end, success with done at 0 means the body is over.
    if (buffered() == 0 && m_error != ERROR_SUCCESS) {
        return m_error;
    }
    const size_t count = std::min<size_t>(size, buffered());
    if (count > 0) {
        std::memcpy(buffer, m_data.data() + m_readPos, count);
    }
    m_readPos += count;
    // Consumed bytes are erased only past the bound or once everything is read. Reading 300 KiB of
    // 400 KiB trims those 300 KiB, while small reads from a short buffer just advance m_readPos.
    if (m_readPos > kBufferBound || m_readPos == m_data.size()) {
        m_data.erase(0, m_readPos);
        m_readPos = 0;
    }
    done = static_cast<DWORD>(count);
    m_want = 0;
    resumeIfRoom();
    return ERROR_SUCCESS;
}

void CurlTransfer::pumpUntil(const std::function<bool()>& done) {
    // One perform comes first, so waiting work is done even when the condition already holds. The
    // loop also ends at the finish, whether or not done() ever becomes true.
    m_driver.perform(m_pool);
    while (!done() && !m_finished) {
        m_driver.wait(m_pool, kStepMs);
        m_driver.perform(m_pool);
        resumeIfRoom();
    }
}

size_t CurlTransfer::pauseThreshold() const {
    return std::max(kBufferBound, m_want);
}

void CurlTransfer::resumeIfRoom() {
    if (m_paused && !m_finished && buffered() < pauseThreshold()) {
        m_paused = false;
        // Curl may hand the held-back data to onBody before this returns.
        curl_easy_pause(m_easy, CURLPAUSE_CONT);
    }
}

void CurlTransfer::finished(CURLcode result) {
    m_finished = true;
    if (result != CURLE_OK) {
        // On failure the code is mapped together with the certificate result. The error text
        // prefers curl's detailed buffer over its generic string for the code.
        long verifyResult = 0;
        curl_easy_getinfo(m_easy, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
        m_error = CurlErrorMap::toInternetError(result, verifyResult);
        m_errorText = m_errorBuffer[0] != '\0' ? m_errorBuffer : curl_easy_strerror(result);
    } else if (!m_headersDone) {
        m_rawHeaders = m_block;
        m_headersDone = true;
    }
    if (m_endWatch) {
        m_endWatch(result == CURLE_OK);
    }
}

size_t CurlTransfer::onHeader(char* data, size_t size, size_t count, void* self) {
    static_cast<CurlTransfer*>(self)->headerLine(std::string_view(data, size * count));
    // Returning less than the full byte count would make curl abort, so every header line is taken
    // whole.
    return size * count;
}

size_t CurlTransfer::onBody(char* data, size_t size, size_t count, void* self) {
    return static_cast<CurlTransfer*>(self)->bodyData(std::string_view(data, size * count));
}

void CurlTransfer::headerLine(std::string_view line) {
    if (m_headersDone) {
        return; // trailers of a chunked body
    }
    // Each response's status line, interim and redirect ones included, starts a fresh block. For
    // "HTTP/1.1 200 OK" the space is at index 8 and "200" parses to 200. A line with no space
    // gives 0.
    if (line.starts_with("HTTP/")) {
        m_block.assign(line);
        m_blockHasLocation = false;
        const auto space = line.find(' ');
        m_blockStatus =
            space == std::string_view::npos
                ? 0
                : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
        return;
    }
    m_block.append(line);
    if (AsciiCase::startsWith(line, "location:")) {
        m_blockHasLocation = true;
    }
    if (line != "\r\n" && line != "\n") {
        return;
    }
    // At the blank line that closes a block, a 1xx block or a redirect curl will follow is set
    // aside for the next status line, and any other block is final. So a 302 with Location is
    // final when redirects are not followed.
    const bool interim = m_blockStatus >= 100 && m_blockStatus < 200;
    const bool redirected =
        m_setup.followRedirects && m_blockHasLocation && isFollowedRedirect(m_blockStatus);
    if (!interim && !redirected) {
        m_rawHeaders = m_block;
        m_headersDone = true;
    }
}

size_t CurlTransfer::bodyData(std::string_view data) {
    if (!m_headersDone) {
        m_rawHeaders = m_block;
        m_headersDone = true;
    }
    // The check comes before the append, so the buffer can exceed the threshold by one chunk: 250
    // KiB held plus a 16 KiB chunk gives 266 KiB. On a pause curl keeps the chunk and offers it
    // again once resumed.
    if (buffered() >= pauseThreshold()) {
        m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    m_data.append(data);
    if (m_bodyWatch) {
        // The watcher sees each chunk once as it arrives, and the bytes also stay buffered for
        // read().
        m_bodyWatch(data);
    }
    return data.size();
}

} // namespace sarnet
