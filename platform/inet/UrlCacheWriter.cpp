/*
 * Streams a body into a staging file and, on finish(true), commits it as a normal entry. The
 * destructor calls finish(false), so a writer dropped early deletes its partial file. m_done makes
 * finish run once and blocks later writes.
 */
#include "platform/inet/UrlCacheWriter.h"

#include "platform/inet/UrlCache.h"

namespace sarnet {

// m_out opens m_staging; this works because m_staging is declared, and so built, before m_out.
UrlCacheWriter::UrlCacheWriter(std::string url, std::string extension)
    : m_url(std::move(url)), m_extension(std::move(extension)), m_staging(UrlCache::stagingFile()),
      m_out(m_staging, std::ios::binary | std::ios::trunc) {}

UrlCacheWriter::~UrlCacheWriter() {
    finish(false);
}

void UrlCacheWriter::write(std::string_view data) {
    if (!m_done && m_out) {
        m_out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
}

void UrlCacheWriter::finish(bool complete) {
    if (m_done) {
        return;
    }
    m_done = true;
    m_out.close();
    // close sets failbit when the final flush fails, so `written` also covers buffered data.
    const bool written = !m_out.fail();
    if (!(complete && written &&
          UrlCache::commit(m_url, NORMAL_CACHE_ENTRY, m_staging, m_extension))) {
        std::error_code ec;
        std::filesystem::remove(m_staging, ec);
    }
}

} // namespace sarnet
