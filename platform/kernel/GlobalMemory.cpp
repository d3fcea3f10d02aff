// Global memory blocks. Every block, fixed or movable, is kept in one table so
// that GlobalSize, GlobalFlags and GlobalFree can tell a block from any other
// pointer and a freed or foreign handle is refused instead of crashing.
#include "kernel_memory.h"
#include "kernel_handles.h"
#include "checked_mutex.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

struct Block {
    // Owned by the table entry; GlobalFree releases it.
    void* data { nullptr }; // malloc'd, at least one byte
    // The size asked for, which can be 0 although data then still holds one byte.
    SIZE_T size { 0 };
    UINT flags { 0 };
    // Counts only for movable blocks; it stays 0 for fixed ones.
    UINT locks { 0 };
};

// The two maps mirror each other: each block stands in blocks under its handle and in
// handleOfAddress under its data address. Both must change under the same hold of the lock.
struct BlockTable {
    lum::Mutex lock;
    std::unordered_map<uintptr_t, Block> blocks GUARDED_BY(lock); // keyed by handle value
    std::unordered_map<uintptr_t, uintptr_t> handleOfAddress GUARDED_BY(lock);
    // Only counts up, so a freed movable handle is not handed out again for a later block.
    uintptr_t nextMovable GUARDED_BY(lock) { 1 };
};

BlockTable& Blocks()
{
    static BlockTable* table = new BlockTable; // outlives static destructors that free blocks
    return *table;
}

// Movable handles are never 16-byte aligned, so they cannot equal the address
// of a fixed block, which malloc aligns.
uintptr_t NewMovableHandle(BlockTable& table) REQUIRES(table.lock)
{
    // The first handle is 0x4c5500000018 and the second 0x4c5500000028: the counter sits above the
    // low four bits, which are always 8.
    return (uintptr_t { 0x4c55 } << 32) | (table.nextMovable++ << 4) | 0x8;
}

bool IsMovable(uintptr_t handle) { return (handle & 0xF) == 0x8; }

void* AllocateBytes(SIZE_T bytes, bool zero)
{
    // malloc(0) may answer null, which would look like a failure, so an empty block gets one byte
    // and an address of its own.
    const SIZE_T size = bytes ? bytes : 1;
    return zero ? calloc(1, size) : malloc(size);
}

// The block of a handle; a freed or foreign handle sets ERROR_INVALID_HANDLE.
Block* FindBlock(BlockTable& table, HGLOBAL handle) REQUIRES(table.lock)
{
    // The pointer answered leads into the map, so it may be used only under the lock and until the
    // entry is erased.
    const auto it = table.blocks.find(reinterpret_cast<uintptr_t>(handle));
    if (it == table.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if (bytes > (SIZE_T { 1 } << 40)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Allocated before the lock is taken, so other threads do not wait while a large block is
    // cleared.
    void* data = AllocateBytes(bytes, flags & GMEM_ZEROINIT);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    BlockTable& table = Blocks();
    lum::MutexLock guard(table.lock);
    const uintptr_t handle = (flags & GMEM_MOVEABLE) ? NewMovableHandle(table) : reinterpret_cast<uintptr_t>(data);
    table.blocks[handle] = Block { data, bytes, flags & (GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_DISCARDABLE), 0 };
    table.handleOfAddress[reinterpret_cast<uintptr_t>(data)] = handle;
    return reinterpret_cast<HGLOBAL>(handle);
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, SIZE_T bytes, UINT flags)
{
    BlockTable& table = Blocks();
    lum::MutexLock guard(table.lock);
    Block* block = FindBlock(table, handle);
    if (!block)
        return nullptr;
    // Changes attributes only and ignores bytes. GMEM_MOVEABLE is kept from the block, because the
    // form of its handle already settles that.
    if (flags & GMEM_MODIFY) {
        block->flags = (block->flags & GMEM_MOVEABLE) | (flags & (GMEM_DDESHARE | GMEM_DISCARDABLE));
        return handle;
    }
    const bool movable = IsMovable(reinterpret_cast<uintptr_t>(handle));
    // A fixed block's handle is its address: moving it changes the handle, which
    // the caller must allow; a locked movable block may not move either.
    const bool mayMove = movable ? block->locks == 0 : (flags & GMEM_MOVEABLE) != 0;
    // A block that must stay where it is can shrink but not grow.
    if (!mayMove && bytes > block->size) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* data = nullptr;
    if (mayMove) {
        // If realloc fails, the old memory is still valid and the table is unchanged, so the
        // caller keeps a working handle.
        data = realloc(block->data, bytes ? bytes : 1);
        if (!data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    } else {
        data = block->data; // shrinking in place
    }
    // Clears only the added part: growing from 16 to 24 bytes zeroes the 8 bytes at offset 16. It
    // needs the old size, so it comes before the entry is replaced.
    if ((flags & GMEM_ZEROINIT) && bytes > block->size)
        memset(static_cast<char*>(data) + block->size, 0, bytes - block->size);
    // A copy is needed because erasing a fixed block's entry below destroys what block points to.
    Block moved = *block;
    moved.data = data;
    moved.size = bytes;
    table.handleOfAddress.erase(reinterpret_cast<uintptr_t>(block->data));
    uintptr_t newHandle = reinterpret_cast<uintptr_t>(handle);
    if (!movable) {
        table.blocks.erase(newHandle);
        // The old handle of a fixed block is dropped here; the caller must go on with the one
        // returned.
        newHandle = reinterpret_cast<uintptr_t>(data);
    }
    table.blocks[newHandle] = moved;
    table.handleOfAddress[reinterpret_cast<uintptr_t>(data)] = newHandle;
    return reinterpret_cast<HGLOBAL>(newHandle);
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    // Null means success here, as for a completed free; a handle that could not be freed is
    // returned unchanged.
    if (!handle)
        return nullptr;
    BlockTable& table = Blocks();
    lum::MutexLock guard(table.lock);
    Block* block = FindBlock(table, handle);
    if (!block)
        return handle;
    table.handleOfAddress.erase(reinterpret_cast<uintptr_t>(block->data));
    free(block->data);
    table.blocks.erase(reinterpret_cast<uintptr_t>(handle));
    return nullptr;
}

LPVOID GlobalLock(HGLOBAL handle)
{
    BlockTable& table = Blocks();
    lum::MutexLock guard(table.lock);
    Block* block = FindBlock(table, handle);
    if (!block)
        return nullptr;
    if (!IsMovable(reinterpret_cast<uintptr_t>(handle)))
        return block->data;
    // A movable block of size 0 counts as discarded and has no address to give.
    if (block->size == 0) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    // Stops at the largest count that GlobalFlags can report in its lock bits.
    if (block->locks < GMEM_LOCKCOUNT)
        ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle)
{
    BlockTable& table = Blocks();
    lum::MutexLock guard(table.lock);
    Block* block = FindBlock(table, handle);
    if (!block)
        return FALSE;
    // After two locks the first unlock answers TRUE, the second FALSE with ERROR_SUCCESS, and a
    // third FALSE with ERROR_NOT_LOCKED. Callers need the last error to tell the two FALSE results
    // apart.
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->locks == 0) {
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    return TRUE;
}

SIZE_T GlobalSize(HGLOBAL handle)
{
    BlockTable& table = Blocks();
    lum::MutexLock guard(table.lock);
    const Block* block = FindBlock(table, handle);
    if (!block)
        return 0;
    return block->size;
}

UINT GlobalFlags(HGLOBAL handle)
{
    BlockTable& table = Blocks();
    lum::MutexLock guard(table.lock);
    const Block* block = FindBlock(table, handle);
    if (!block)
        return GMEM_INVALID_HANDLE;
    UINT flags = block->locks & GMEM_LOCKCOUNT;
    flags |= block->flags & (GMEM_DDESHARE | GMEM_DISCARDABLE);
    if (IsMovable(reinterpret_cast<uintptr_t>(handle)) && block->size == 0)
        flags |= GMEM_DISCARDED;
    return flags;
}

HGLOBAL GlobalHandle(LPCVOID address)
{
    BlockTable& table = Blocks();
    lum::MutexLock guard(table.lock);
    // Finds a block only by its exact start; an address inside it is refused.
    const auto it = table.handleOfAddress.find(reinterpret_cast<uintptr_t>(address));
    if (it == table.handleOfAddress.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return reinterpret_cast<HGLOBAL>(it->second);
}
