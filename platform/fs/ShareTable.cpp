/*
 * Keeps a process-wide table of open files, keyed by device and inode. Each opening stores its
 * access, its share mode and a ticket. acquire checks a new opening against every recorded opening
 * of the same file and records it with a fresh ticket, all under one mutex so that two openings
 * cannot pass the check together. release drops an opening by its ticket. allOpeningsShare tells a
 * delete or rename whether every data opening allows it.
 */
#include "platform/fs/ShareTable.h"

#include "platform/fs/Files.h"

#include <map>
#include <mutex>

namespace sarnet {
namespace {

struct Opening {
    std::uint64_t ticket;
    DWORD access;
    DWORD share;
};

struct State {
    std::mutex mutex;
    std::multimap<ShareTable::Identity, Opening> openings;
    // Starts at 1 because 0 is acquire's refusal value.
    std::uint64_t nextTicket = 1;
};

State& state() {
    static State* instance = new State; // file objects may close during static destruction
    return *instance;
}

bool touchesData(DWORD access) {
    return ShareTable::readsData(access) || ShareTable::writesData(access) ||
           (access & DELETE) != 0;
}

// The check runs both ways for each share flag. If the earlier opening reads with share
// FILE_SHARE_READ, a new writer conflicts because the earlier share lacks FILE_SHARE_WRITE. A new
// reader with share 0 also conflicts, because the earlier opening reads.
bool conflicts(const Opening& earlier, DWORD access, DWORD share) {
    // An opening for attributes only takes no part in sharing.
    if (!touchesData(access) || !touchesData(earlier.access)) {
        return false;
    }
    // FILE_SHARE_READ pairs with reading data and FILE_SHARE_WRITE with writing data.
    // FILE_SHARE_DELETE pairs with the DELETE access bit.
    const auto uses = [](DWORD a, DWORD shareFlag) {
        return shareFlag == FILE_SHARE_READ    ? ShareTable::readsData(a)
               : shareFlag == FILE_SHARE_WRITE ? ShareTable::writesData(a)
                                               : (a & DELETE) != 0;
    };
    for (const DWORD flag : {FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_DELETE}) {
        if ((uses(access, flag) && (earlier.share & flag) == 0) ||
            (uses(earlier.access, flag) && (share & flag) == 0)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool ShareTable::readsData(DWORD access) {
    return (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
}

bool ShareTable::writesData(DWORD access) {
    return (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
}

std::uint64_t ShareTable::acquire(Identity file, DWORD access, DWORD share) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const auto [first, last] = s.openings.equal_range(file);
    for (auto it = first; it != last; ++it) {
        if (conflicts(it->second, access, share)) {
            return 0;
        }
    }
    const std::uint64_t ticket = s.nextTicket++;
    s.openings.emplace(file, Opening{ticket, access, share});
    return ticket;
}

void ShareTable::release(std::uint64_t ticket) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Tickets are not indexed, so this scans every opening of every file. An unknown ticket, or 0,
    // changes nothing.
    for (auto it = s.openings.begin(); it != s.openings.end(); ++it) {
        if (it->second.ticket == ticket) {
            s.openings.erase(it);
            return;
        }
    }
}

bool ShareTable::allOpeningsShare(Identity file, DWORD share) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const auto [first, last] = s.openings.equal_range(file);
    for (auto it = first; it != last; ++it) {
        // Attribute-only openings are ignored. Each data opening must hold every bit of `share`.
        if (touchesData(it->second.access) && (it->second.share & share) != share) {
            return false;
        }
    }
    return true;
}

} // namespace sarnet
