// The state behind a find handle: the matching entries of one folder, taken when the search
// starts, and how far the caller has read them.
#pragma once

#include "platform/fs/Find.h"
#include "platform/kernel/KernelObject.h"

#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

namespace sarnet {

class FindSearch : public KernelObject {
public:
    // The entries of `folder` whose names match `pattern` (UTF-8), in name order; "." and ".."
    // first unless the folder is a drive root.
    FindSearch(const std::filesystem::path& folder, std::string_view pattern);

    bool empty() const { return m_entries.empty(); }
    // The next entry, or false when all have been read.
    bool next(WIN32_FIND_DATAA& data);

private:
    void add(const std::filesystem::path& path, std::string_view ansiName);

    std::mutex m_mutex;
    std::vector<WIN32_FIND_DATAA> m_entries;
    std::size_t m_next = 0;
};

} // namespace sarnet
