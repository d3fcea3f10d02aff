/*
 * Checks the handle rules of the Win32 global-memory calls from allocation to free, for movable,
 * fixed and empty blocks and for handles that name no live block. Each test allocates its own
 * blocks, so the tests share no memory and may run in any order. Where a return value alone is
 * ambiguous, the last error is read straight after the call, before another call can replace it.
 */
#include "kernel.h"
#include "kernel_memory.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GlobalMemoryTest, MovableBlocksAreReachedThroughLocksAndCountThem)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 16u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    // The handle of a movable block is not its address, so code must lock it before touching the
    // bytes.
    EXPECT_NE(static_cast<void*>(bytes), block);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0);
    EXPECT_EQ(GlobalLock(block), bytes);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 2u);
    EXPECT_EQ(GlobalFlags(block) & GMEM_DDESHARE, UINT(GMEM_DDESHARE));
    EXPECT_EQ(GlobalHandle(bytes), block);
    // The result says whether the block is still locked, not whether the call worked. With two
    // locks held, the first unlock leaves 1 and answers true, the second leaves 0 and answers
    // false with ERROR_SUCCESS. A third also answers false, and only ERROR_NOT_LOCKED tells it
    // apart.
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemoryTest, FixedBlocksAreTheirOwnAddress)
{
    HGLOBAL block = GlobalAlloc(GPTR, 8);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_EQ(GlobalHandle(block), block);
    EXPECT_EQ(GlobalSize(block), 8u);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemoryTest, ReAllocKeepsContentsAndZeroesWhatGrows)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    memcpy(GlobalLock(block), "abcd", 4);
    GlobalUnlock(block);
    HGLOBAL grown = GlobalReAlloc(block, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_EQ(grown, block); // a movable block keeps its handle
    const auto* bytes = static_cast<const char*>(GlobalLock(grown));
    EXPECT_EQ(std::string(bytes, 4), "abcd");
    // Zeroing applies to the grown part, bytes 4 to 4095, so the last one is checked.
    EXPECT_EQ(bytes[4095], 0);
    // A locked movable block may not move to grow.
    EXPECT_EQ(GlobalReAlloc(grown, 1 << 20, GMEM_MOVEABLE), nullptr);
    GlobalUnlock(grown);
    EXPECT_EQ(GlobalReAlloc(grown, 2, GMEM_MOVEABLE), grown);
    EXPECT_EQ(GlobalSize(grown), 2u);
    GlobalFree(grown);

    // A fixed block moves only when the caller allows it, and then changes its handle.
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 4);
    // A refused resize leaves the old block valid, which is why it can be passed on again below.
    EXPECT_EQ(GlobalReAlloc(fixed, 1 << 20, 0), nullptr);
    HGLOBAL moved = GlobalReAlloc(fixed, 1 << 20, GMEM_MOVEABLE);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(GlobalLock(moved), moved);
    EXPECT_EQ(GlobalSize(moved), size_t(1) << 20);
    GlobalFree(moved);
}

TEST(GlobalMemoryTest, ForeignAndFreedHandlesAreRefused)
{
    int local = 0;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    GlobalFree(block);
    for (HGLOBAL handle : { block, static_cast<HGLOBAL>(&local) }) {
        EXPECT_EQ(GlobalLock(handle), nullptr);
        EXPECT_EQ(GlobalSize(handle), 0u);
        EXPECT_EQ(GlobalFlags(handle), UINT(GMEM_INVALID_HANDLE));
        // GlobalFree answers the handle itself on failure and null on success.
        EXPECT_EQ(GlobalFree(handle), handle);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    }
    // An empty movable block is valid but has no memory to lock.
    HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GlobalLock(empty), nullptr);
    EXPECT_EQ(GlobalFlags(empty) & GMEM_DISCARDED, UINT(GMEM_DISCARDED));
    EXPECT_EQ(GlobalFree(empty), nullptr);
}
