// A cabinet opened with libmspack, read from its Linux path, whose files can be extracted
// into platform file handles (so that share modes and errors are the platform's).
#pragma once

#include "platform/base/Types.h"

#include <filesystem>
#include <string>
#include <vector>

struct mscab_decompressor;
struct mscabd_cabinet;
struct mscabd_file;

namespace sarnet {

class CabinetReader {
public:
    struct Entry {
        std::string name; // as stored in the cabinet, with backslashes
        DWORD size = 0;
        WORD dosDate = 0;
        WORD dosTime = 0;
        WORD attributes = 0;
        mscabd_file* file = nullptr;
    };

    CabinetReader();
    ~CabinetReader();
    CabinetReader(const CabinetReader&) = delete;
    CabinetReader& operator=(const CabinetReader&) = delete;

    // Opens the cabinet; false when it is missing or not a cabinet.
    bool open(const std::filesystem::path& path);
    const std::vector<Entry>& entries() const { return m_entries; }
    // Writes the entry's data to `target` (a platform file handle open for writing);
    // ERROR_SUCCESS or a platform error code.
    DWORD extract(const Entry& entry, HANDLE target);

private:
    mscab_decompressor* m_decompressor = nullptr;
    mscabd_cabinet* m_cabinet = nullptr;
    std::vector<Entry> m_entries;
};

} // namespace sarnet
