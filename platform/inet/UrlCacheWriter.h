// Fills the URL cache with a download as its body arrives; the entry appears only when the
// whole body has arrived.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace sarnet {

class UrlCacheWriter {
public:
    UrlCacheWriter(std::string url, std::string extension);
    ~UrlCacheWriter();
    UrlCacheWriter(const UrlCacheWriter&) = delete;
    UrlCacheWriter& operator=(const UrlCacheWriter&) = delete;

    void write(std::string_view data);
    // Commits the entry when `complete`, drops the partial content otherwise.
    void finish(bool complete);

private:
    std::string m_url;
    std::string m_extension;
    std::filesystem::path m_staging;
    std::ofstream m_out;
    bool m_done = false;
};

} // namespace sarnet
