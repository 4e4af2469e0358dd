/*
 * Checks the Global and Local memory calls: block sizes and zero-filling, reallocation that keeps
 * content, and pointers that did not come from the allocator, which are refused.
 */
#include "platform/kernel/Kernel.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(Memory, BlocksHoldTheirSizeAndZeroWhenAsked) {
    struct Case {
        UINT flags;
        SIZE_T bytes;
        bool zeroed;
    };
    // LPTR and GHND ask for zeroed memory; a fixed block of 0 bytes must still be a non-null
    // handle whose size is 0.
    const Case cases[] = {{LPTR, 64, true}, {GHND, 16, true}, {LMEM_FIXED, 0, false}};
    for (const auto& c : cases) {
        HGLOBAL block = GlobalAlloc(c.flags, c.bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(GlobalSize(block), c.bytes);
        auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        for (SIZE_T i = 0; c.zeroed && i < c.bytes; ++i) {
            EXPECT_EQ(bytes[i], 0);
        }
        GlobalUnlock(block);
        // GlobalFree returns null when it frees the block.
        EXPECT_EQ(GlobalFree(block), nullptr);
    }
}

TEST(Memory, ReallocationKeepsTheContent) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(block), "abcd", 4);
    GlobalUnlock(block);
    HGLOBAL bigger = GlobalReAlloc(block, 8, GMEM_MOVEABLE);
    ASSERT_NE(bigger, nullptr);
    EXPECT_EQ(GlobalSize(bigger), 8u);
    EXPECT_EQ(std::memcmp(GlobalLock(bigger), "abcd", 4), 0);
    GlobalFree(bigger);
}

TEST(Memory, ForeignHandlesAreRefusedNotFreed) {
    int local = 0;
    SetLastError(0);
    // A refused free returns its argument and sets ERROR_INVALID_HANDLE.
    EXPECT_EQ(LocalFree(&local), static_cast<HLOCAL>(&local));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GlobalLock(&local), nullptr);
    EXPECT_EQ(GlobalSize(&local), 0u);
    EXPECT_EQ(GlobalReAlloc(&local, 8, 0), nullptr);
    // Freeing null succeeds and returns null.
    EXPECT_EQ(LocalFree(nullptr), nullptr);

    HLOCAL block = LocalAlloc(LMEM_FIXED, 8);
    EXPECT_EQ(LocalSize(block), 8u);
    EXPECT_EQ(LocalFree(block), nullptr);
    // Once freed, the block counts as foreign, so freeing it again is refused.
    EXPECT_EQ(LocalFree(block), block); // a second free is refused
}
