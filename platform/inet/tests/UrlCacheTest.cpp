/*
 * Checks the URL cache kept by the WinInet layer: which downloads add an entry, enumeration with
 * buffers grown on demand, deleting by entry type and during a walk, and the error codes. download
 * fetches from a LoopbackServer whose three routes are set up in SetUp. commit adds entries
 * directly from a file written under the prefix. listCache enumerates the result. Tests that need
 * an empty cache several times open a fresh TempPrefix per case, and the entry counts they assert
 * rely on that.
 */
#include "platform/fs/PathMapper.h"
#include "platform/inet/WinInet.h"
#include "platform/inet/tests/LoopbackServer.h"
#include "platform/kernel/LastError.h"
#include "tests/support/TempPrefix.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using sarnet::test::LoopbackServer;

// Holds one entry copied out of INTERNET_CACHE_ENTRY_INFOA. The strings are copied into
// std::string because the same buffer is overwritten by the next entry.
struct Listed {
    std::string url;
    std::string localFile;
    DWORD type = 0;
    DWORD size = 0;
};

// Walks the cache the way the installer does: a small buffer grown on demand.
std::vector<Listed> listCache(DWORD firstSize = 64) {
    std::vector<Listed> out;
    std::vector<char> buffer(firstSize);
    DWORD size = firstSize;
    auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
    HANDLE find = FindFirstUrlCacheEntryA(nullptr, info, &size);
    // A buffer that is too small fails with ERROR_INSUFFICIENT_BUFFER and sets size to the bytes
    // needed. The loop grows the buffer to that and retries, and EXPECT_GT checks that the needed
    // size really was larger. info is refreshed because resize may move the storage.
    while (find == nullptr && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        EXPECT_GT(size, buffer.size());
        buffer.resize(size);
        info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
        find = FindFirstUrlCacheEntryA(nullptr, info, &size);
    }
    // Still null with another error means an empty cache. That must report ERROR_NO_MORE_ITEMS,
    // and the function returns an empty list.
    if (find == nullptr) {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
        return out;
    }
    for (;;) {
        out.push_back({info->lpszSourceUrlName, info->lpszLocalFileName, info->CacheEntryType,
                       info->dwSizeLow});
        // size is reset to the full capacity before each call, because the previous call wrote
        // back into it.
        size = static_cast<DWORD>(buffer.size());
        bool more = FindNextUrlCacheEntryA(find, info, &size);
        // On ERROR_INSUFFICIENT_BUFFER the buffer is grown once and the same call is retried. Any
        // failure after that must be ERROR_NO_MORE_ITEMS, or the expectation below fails.
        if (!more && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            buffer.resize(size);
            info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
            more = FindNextUrlCacheEntryA(find, info, &size);
        }
        if (!more) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
            break;
        }
    }
    EXPECT_TRUE(FindCloseUrlCache(find));
    return out;
}

// Reads a cache file by mapping its Windows path to the host path. A path that does not map yields
// no content.
std::string contentOf(const std::string& windowsPath) {
    const auto path = sarnet::PathMapper::toUnix(windowsPath);
    std::ifstream in(path.value_or(""), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Opens `url` with `flags` and reads `limit` bytes, or all of it.
bool download(const std::string& url, DWORD flags, size_t limit = SIZE_MAX) {
    HINTERNET session = InternetOpenA("WebClient_LoadScript", 0, nullptr, nullptr, 0);
    HINTERNET request = InternetOpenUrlA(session, url.c_str(), nullptr, 0, flags, 0);
    // The result reports only whether the request opened; short or failed reads do not change it.
    // With a limit, the session is closed before the body ends, which is how the large.bin case
    // leaves its download unfinished.
    bool ok = request != nullptr;
    char buffer[100];
    DWORD read = 0;
    size_t total = 0;
    // The limit is checked before each 100-byte read, so a limit of 200 stops after two full
    // reads, with total at 200.
    while (ok && total < limit && InternetReadFile(request, buffer, sizeof buffer, &read) &&
           read > 0) {
        total += read;
    }
    InternetCloseHandle(session);
    return ok;
}

class UrlCacheTest : public testing::Test {
protected:
    // The routes give a 1000-byte text body, an 8 MiB body (8 << 20 bytes) far larger than the
    // 200-byte read limit used on it, and a 404 reply.
    void SetUp() override {
        m_server.routes().Get("/install.txt", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(std::string(1000, 's'), "text/plain");
        });
        m_server.routes().Get("/large.bin", [](const httplib::Request&, httplib::Response& r) {
            r.set_content(std::string(8 << 20, 'L'), "application/octet-stream");
        });
        m_server.routes().Get("/missing.txt", [](const httplib::Request&, httplib::Response& r) {
            r.status = 404;
            r.set_content("gone", "text/plain");
        });
        m_server.start();
    }

    // Writes content to one fixed file under the prefix's Windows temp path and commits it as an
    // entry of the given type with extension txt and zero times. Empty content passes no local
    // file, as the history entry does. Every call reuses the same file name.
    void commit(const std::string& url, DWORD type, const std::string& content) {
        const std::string windowsFile = "C:\\WINDOWS\\Temp\\entry.tmp";
        std::ofstream(*sarnet::PathMapper::toUnix(windowsFile), std::ios::binary) << content;
        ASSERT_TRUE(CommitUrlCacheEntryA(url.c_str(),
                                         content.empty() ? nullptr : windowsFile.c_str(),
                                         FILETIME{}, FILETIME{}, type, nullptr, 0, "txt", nullptr));
    }

    sarnet::test::TempPrefix m_prefix;
    LoopbackServer m_server;
};

// An entry appears only for a full download with no flags and a success status. RELOAD,
// NO_CACHE_WRITE, an early close and a 404 each leave the cache empty.
TEST_F(UrlCacheTest, OrdinaryDownloadsFillTheCache) {
    struct Case {
        const char* path;
        DWORD flags;
        size_t readLimit;
        bool cached;
    };
    const Case cases[] = {
        {"/install.txt", 0, SIZE_MAX, true},
        {"/install.txt", INTERNET_FLAG_RELOAD, SIZE_MAX, false},
        {"/install.txt", INTERNET_FLAG_NO_CACHE_WRITE, SIZE_MAX, false},
        {"/install.txt", INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, SIZE_MAX, false},
        {"/large.bin", 0, 200, false}, // closed before the end arrived
        {"/missing.txt", 0, SIZE_MAX, false},
    };
    for (const Case& c : cases) {
        // A fresh prefix per case, so the count below sees only this case's download.
        sarnet::test::TempPrefix fresh;
        const std::string url = m_server.url(c.path);
        ASSERT_TRUE(download(url, c.flags, c.readLimit));
        const auto entries = listCache();
        ASSERT_EQ(entries.size(), c.cached ? 1u : 0u) << c.path << " " << std::hex << c.flags;
        if (c.cached) {
            EXPECT_EQ(entries[0].url, url);
            EXPECT_EQ(entries[0].type & NORMAL_CACHE_ENTRY, NORMAL_CACHE_ENTRY);
            // The stored entry keeps all 1000 bytes in a local file whose name ends in .txt.
            EXPECT_EQ(entries[0].size, 1000u);
            EXPECT_EQ(contentOf(entries[0].localFile), std::string(1000, 's'));
            EXPECT_TRUE(entries[0].localFile.ends_with(".txt")) << entries[0].localFile;
        }
    }
}

// Three committed entries plus one download make the four entries checked below. The purge walk
// starts with a 32-byte buffer, so listCache must grow it.
TEST_F(UrlCacheTest, PurgeKeepsCookiesAndHistory) {
    commit("http://server/a.cab", NORMAL_CACHE_ENTRY, "cab");
    commit("Cookie:user@server/", COOKIE_CACHE_ENTRY, "id=1");
    commit("Visited: user@http://server/", URLHISTORY_CACHE_ENTRY, "");
    ASSERT_TRUE(download(m_server.url("/install.txt"), 0));
    ASSERT_EQ(listCache().size(), 4u);

    // Delete everything that is neither a cookie nor history, walking with a small buffer.
    for (const Listed& entry : listCache(32)) {
        // An entry is kept if either its cookie bit or its history bit is set.
        if ((entry.type & (COOKIE_CACHE_ENTRY | URLHISTORY_CACHE_ENTRY)) == 0) {
            EXPECT_TRUE(DeleteUrlCacheEntry(entry.url.c_str())) << entry.url;
        }
    }
    std::map<std::string, DWORD> left;
    for (const Listed& entry : listCache()) {
        left[entry.url] = entry.type;
    }
    EXPECT_EQ(left, (std::map<std::string, DWORD>{
                        {"Cookie:user@server/", COOKIE_CACHE_ENTRY},
                        {"Visited: user@http://server/", URLHISTORY_CACHE_ENTRY}}));
}

// Deletes each entry as the walk reaches it, using a 4096-byte buffer that the test never grows.
// The walk must still visit all five entries and end with ERROR_NO_MORE_ITEMS, leaving the cache
// empty.
TEST_F(UrlCacheTest, DeletingWhileWalkingIsSafe) {
    for (int i = 0; i < 5; ++i) {
        commit("http://server/f" + std::to_string(i), NORMAL_CACHE_ENTRY, "x");
    }
    std::vector<char> buffer(4096);
    auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data());
    DWORD size = static_cast<DWORD>(buffer.size());
    HANDLE find = FindFirstUrlCacheEntryA(nullptr, info, &size);
    ASSERT_NE(find, nullptr);
    int seen = 0;
    do {
        ++seen;
        EXPECT_TRUE(DeleteUrlCacheEntry(info->lpszSourceUrlName));
        size = static_cast<DWORD>(buffer.size());
    } while (FindNextUrlCacheEntryA(find, info, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    EXPECT_TRUE(FindCloseUrlCache(find));
    EXPECT_EQ(seen, 5);
    EXPECT_TRUE(listCache().empty());
}

// Covers deleting an unknown URL, and a size query with a null buffer, which must report more than
// the bare structure because the entry's strings follow it. It also passes null handles to the
// close and next calls.
TEST_F(UrlCacheTest, ErrorsAreReported) {
    SetLastError(0);
    EXPECT_FALSE(DeleteUrlCacheEntry("http://server/never"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    commit("http://server/one", NORMAL_CACHE_ENTRY, "1");
    DWORD size = 0;
    SetLastError(0);
    EXPECT_EQ(FindFirstUrlCacheEntryA(nullptr, nullptr, &size), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_GT(size, sizeof(INTERNET_CACHE_ENTRY_INFOA));
    EXPECT_FALSE(FindCloseUrlCache(nullptr));
    EXPECT_FALSE(FindNextUrlCacheEntryA(nullptr, nullptr, &size));
}

} // namespace
