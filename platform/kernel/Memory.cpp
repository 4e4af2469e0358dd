/*
 * Serves the Local and Global allocation calls with malloc and calloc. Each live block's address
 * and requested size go into one mutex-guarded map. Size, lock, unlock, reallocation and free look
 * the address up first, so any address not handed out here fails with ERROR_INVALID_HANDLE. Flags
 * other than ZEROINIT are ignored.
 */
#include "platform/kernel/Memory.h"

#include "platform/kernel/LastError.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace {

// The live blocks and their sizes, so that a handle that is not a block is refused rather
// than freed.
struct Blocks {
    std::mutex mutex;
    std::unordered_map<void*, SIZE_T> sizes;
};

Blocks& blocks() {
    static auto* instance = new Blocks;
    return *instance;
}

void* allocate(UINT flags, SIZE_T bytes) {
    // A zero-byte request still allocates one byte, so malloc never sees 0, but the recorded size
    // stays 0.
    void* block = (flags & LMEM_ZEROINIT) != 0 ? std::calloc(bytes ? bytes : 1, 1)
                                               : std::malloc(bytes ? bytes : 1);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto& b = blocks();
    std::lock_guard lock(b.mutex);
    b.sizes[block] = bytes;
    return block;
}

std::optional<SIZE_T> sizeOf(void* block) {
    auto& b = blocks();
    std::lock_guard lock(b.mutex);
    const auto it = b.sizes.find(block);
    if (it == b.sizes.end()) {
        return std::nullopt;
    }
    return it->second;
}

// NULL when freed; the block itself when it is not one of ours.
void* release(void* block) {
    if (block == nullptr) {
        return nullptr;
    }
    {
        auto& b = blocks();
        std::lock_guard lock(b.mutex);
        // Erasing under the lock lets only one of two frees of the same block reach free(); the
        // other finds nothing.
        if (b.sizes.erase(block) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return block;
        }
    }
    std::free(block);
    return nullptr;
}

} // namespace

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    return allocate(flags, bytes);
}

HLOCAL LocalFree(HLOCAL memory) {
    return release(memory);
}

SIZE_T LocalSize(HLOCAL memory) {
    return GlobalSize(memory);
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    return allocate(flags, bytes);
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
    const auto oldSize = sizeOf(memory);
    if (!oldSize) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The new block takes the new flags. With ZEROINIT, growing 8 to 16 bytes copies 8 and leaves
    // 8 zero.
    void* block = allocate(flags, bytes);
    if (block == nullptr) {
        return nullptr;
    }
    // Copies the smaller size, so shrinking 16 to 4 keeps the first 4 bytes.
    std::memcpy(block, memory, *oldSize < bytes ? *oldSize : bytes);
    // The old block is freed only after the copy, so a successful call always returns a different
    // address.
    release(memory);
    return block;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    return release(memory);
}

LPVOID GlobalLock(HGLOBAL memory) {
    if (!sizeOf(memory)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Blocks are fixed, so locking returns the handle itself.
    return memory;
}

BOOL GlobalUnlock(HGLOBAL memory) {
    if (!sizeOf(memory)) {
        SetLastError(ERROR_INVALID_HANDLE);
    } else {
        SetLastError(NO_ERROR); // the lock count is 0 again
    }
    // Always FALSE; callers tell the cases apart by the last error.
    return FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
    const auto size = sizeOf(memory);
    if (!size) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return *size;
}
