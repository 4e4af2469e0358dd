// The share modes of the files this process holds open. An opening is refused when it asks
// for an access that an earlier opening does not share, or denies one that it uses.
#pragma once

#include "platform/base/Types.h"

#include <cstdint>
#include <sys/types.h>

namespace sarnet {

class ShareTable {
public:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        auto operator<=>(const Identity&) const = default;
    };

    // Records an opening with the given access and share mode; 0 when it conflicts with one
    // already recorded, otherwise a ticket for release().
    static std::uint64_t acquire(Identity file, DWORD access, DWORD share);
    static void release(std::uint64_t ticket);

    // True when every opening of the file shares `share` (FILE_SHARE_DELETE before a file is
    // deleted or renamed).
    static bool allOpeningsShare(Identity file, DWORD share);

    static bool readsData(DWORD access);
    static bool writesData(DWORD access);
};

} // namespace sarnet
