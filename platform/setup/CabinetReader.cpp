/*
 * Adapts libmspack's cabinet decompressor to the platform. A custom mspack_system reads the
 * cabinet through a POSIX file descriptor and writes extracted data with WriteFile to a platform
 * HANDLE. extract() encodes the target handle into a special file name, and sysOpen recognises
 * that name by its prefix and turns it back into the handle, so output never goes to a path.
 * open() reads the cabinet once and copies each file's name, size, DOS date, time and attributes
 * into entries. Each entry's file pointer stays tied to the open cabinet.
 */
#include "platform/setup/CabinetReader.h"

#include "platform/fs/Files.h"
#include "platform/kernel/LastError.h"
#include "platform/nls/Ansi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mspack.h>
#include <unistd.h>

namespace sarnet {
namespace {

// libmspack reads the cabinet through this file record and writes an entry's data into the
// platform handle named by the special file name that extract() passes.
struct CabFile {
    // Set only for the cabinet being read.
    int fd = -1;
    // Set only for an extraction target; sysOpen never sets both this and fd.
    HANDLE handle = nullptr;
    DWORD error = ERROR_SUCCESS;
};

constexpr char kHandlePrefix[] = "\x01handle:";

// Names with the prefix are accepted only for writing and all other names only for reading. Any
// other request returns null, which libmspack treats as an open failure.
mspack_file* sysOpen(mspack_system*, const char* name, int mode) {
    auto* file = new CabFile;
    if (std::strncmp(name, kHandlePrefix, sizeof kHandlePrefix - 1) == 0) {
        if (mode != MSPACK_SYS_OPEN_WRITE) {
            delete file;
            return nullptr;
        }
        // Parses the hex digits after the prefix, the reverse of the "%llx" in extract().
        file->handle =
            reinterpret_cast<HANDLE>(std::strtoull(name + sizeof kHandlePrefix - 1, nullptr, 16));
        return reinterpret_cast<mspack_file*>(file);
    }
    if (mode != MSPACK_SYS_OPEN_READ) {
        delete file;
        return nullptr;
    }
    file->fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (file->fd < 0) {
        delete file;
        return nullptr;
    }
    return reinterpret_cast<mspack_file*>(file);
}

void sysClose(mspack_file* f) {
    auto* file = reinterpret_cast<CabFile*>(f);
    // Only read records own a descriptor; the target handle stays open, because extractEntry's
    // caller side closes it.
    if (file->fd >= 0) {
        ::close(file->fd);
    }
    delete file;
}

int sysRead(mspack_file* f, void* buffer, int bytes) {
    auto* file = reinterpret_cast<CabFile*>(f);
    if (file->fd < 0 || bytes < 0) {
        return -1;
    }
    int total = 0;
    // Loops because read() may return fewer bytes than asked. Stops early at end of file and
    // returns the short count.
    while (total < bytes) {
        const ssize_t n = ::read(file->fd, static_cast<char*>(buffer) + total, bytes - total);
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        total += static_cast<int>(n);
    }
    return total;
}

int sysWrite(mspack_file* f, void* buffer, int bytes) {
    auto* file = reinterpret_cast<CabFile*>(f);
    if (file->handle == nullptr || bytes < 0) {
        return -1;
    }
    DWORD written = 0;
    if (!WriteFile(file->handle, buffer, static_cast<DWORD>(bytes), &written, nullptr) ||
        written != static_cast<DWORD>(bytes)) {
        file->error = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT;
        return -1;
    }
    return bytes;
}

int sysSeek(mspack_file* f, off_t offset, int mode) {
    auto* file = reinterpret_cast<CabFile*>(f);
    if (file->fd < 0) {
        return -1;
    }
    // Maps libmspack's seek modes onto lseek; any other mode is treated as a seek from the end.
    const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET
                       : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR
                                                     : SEEK_END;
    // libmspack expects 0 on success, not the new offset.
    return ::lseek(file->fd, offset, whence) < 0 ? -1 : 0;
}

off_t sysTell(mspack_file* f) {
    auto* file = reinterpret_cast<CabFile*>(f);
    return file->fd < 0 ? -1 : ::lseek(file->fd, 0, SEEK_CUR);
}

void sysMessage(mspack_file*, const char*, ...) {} // malformed input is reported by results

void* sysAlloc(mspack_system*, size_t bytes) {
    return std::malloc(bytes);
}
void sysFree(void* p) {
    std::free(p);
}
void sysCopy(void* src, void* dest, size_t bytes) {
    std::memmove(dest, src, bytes);
}

// The final member is left null.
mspack_system g_system = {sysOpen,    sysClose, sysRead, sysWrite, sysSeek, sysTell,
                          sysMessage, sysAlloc, sysFree, sysCopy,  nullptr};

// Codes not listed here, such as those for damaged or truncated data, become ERROR_INVALID_DATA.
DWORD errorFromMspack(int code) {
    switch (code) {
    case MSPACK_ERR_OK:
        return ERROR_SUCCESS;
    case MSPACK_ERR_OPEN:
        return ERROR_FILE_NOT_FOUND;
    case MSPACK_ERR_WRITE:
        return ERROR_WRITE_FAULT;
    case MSPACK_ERR_NOMEMORY:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_INVALID_DATA;
    }
}

// Packs the date the DOS way: years since 1980 from bit 9 up, the month in bits 5 to 8 and the day
// in bits 0 to 4. For example, 1999-06-15 gives (19<<9)|(6<<5)|15 = 9935. Years before 1980 are
// clamped to 1980.
WORD dosDate(const mscabd_file& f) {
    return static_cast<WORD>(((std::max(f.date_y, 1980) - 1980) << 9) | (f.date_m << 5) | f.date_d);
}

// Hours go from bit 11 up and minutes in bits 5 to 10. Seconds are halved because DOS time counts
// two-second steps, so 13:45:30 gives (13<<11)|(45<<5)|15 = 28079.
WORD dosTime(const mscabd_file& f) {
    return static_cast<WORD>((f.time_h << 11) | (f.time_m << 5) | (f.time_s / 2));
}

} // namespace

// m_decompressor stays null if creation fails, and open() then returns false.
CabinetReader::CabinetReader() : m_decompressor(mspack_create_cab_decompressor(&g_system)) {}

CabinetReader::~CabinetReader() {
    if (m_decompressor != nullptr) {
        // The cabinet is closed through the decompressor, so it must be closed before the
        // decompressor is destroyed.
        if (m_cabinet != nullptr) {
            m_decompressor->close(m_decompressor, m_cabinet);
        }
        mspack_destroy_cab_decompressor(m_decompressor);
    }
}

bool CabinetReader::open(const std::filesystem::path& path) {
    if (m_decompressor == nullptr) {
        return false;
    }
    m_cabinet = m_decompressor->open(m_decompressor, path.c_str());
    if (m_cabinet == nullptr) {
        return false;
    }
    for (mscabd_file* f = m_cabinet->files; f != nullptr; f = f->next) {
        Entry entry;
        // Names flagged as UTF-8 are converted to the ANSI code page; all others are passed
        // through as stored.
        entry.name = (f->attribs & MSCAB_ATTRIB_UTF_NAME) != 0 ? Ansi::fromUtf8(f->filename)
                                                               : std::string(f->filename);
        entry.size = f->length;
        entry.dosDate = dosDate(*f);
        entry.dosTime = dosTime(*f);
        // The UTF-8 flag is dropped so that only DOS attributes reach callers.
        entry.attributes = static_cast<WORD>(f->attribs & ~MSCAB_ATTRIB_UTF_NAME);
        // Points into m_cabinet's file list, so an entry can only be extracted while this reader
        // is alive.
        entry.file = f;
        m_entries.push_back(std::move(entry));
    }
    return true;
}

DWORD CabinetReader::extract(const Entry& entry, HANDLE target) {
    // 64 bytes hold the prefix plus the up to 16 hex digits of a 64-bit handle.
    char name[64];
    std::snprintf(name, sizeof name, "%s%llx", kHandlePrefix,
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(target)));
    const int rc = m_decompressor->extract(m_decompressor, entry.file, name);
    return errorFromMspack(rc);
}

} // namespace sarnet
