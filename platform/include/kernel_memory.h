// Global memory blocks: the movable blocks the clipboard, drag and drop and
// OLE storage media hand over. A GMEM_MOVEABLE block is named by a handle and
// reached through GlobalLock; a fixed block's handle is its address.
#pragma once

#include "wintypes.h"

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_LOWER GMEM_NOT_BANKED
#define GMEM_DISCARDED 0x4000
#define GMEM_LOCKCOUNT 0x00FF
#define GMEM_INVALID_HANDLE 0x8000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

// Null with ERROR_NOT_ENOUGH_MEMORY when the block cannot be had. A block of
// zero bytes is valid (GlobalLock of it answers null, as on Windows).
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// Keeps the contents up to the smaller size; GMEM_ZEROINIT zeroes what grows.
// A locked fixed block moves only with GMEM_MOVEABLE. With GMEM_MODIFY only the
// flags change. Null (the old block untouched) on failure.
HGLOBAL GlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags);
// Null on success; the block itself (ERROR_INVALID_HANDLE) when it is not one.
HGLOBAL GlobalFree(HGLOBAL block);
// The block's address; each call counts one lock.
LPVOID GlobalLock(HGLOBAL block);
// TRUE while locks remain; FALSE with ERROR_SUCCESS after the last one, or with
// ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL block);
// The size asked for; 0 for a handle that is not a block.
SIZE_T GlobalSize(HGLOBAL block);
// The lock count (GMEM_LOCKCOUNT) and GMEM_DISCARDABLE/GMEM_DDESHARE, or
// GMEM_INVALID_HANDLE.
UINT GlobalFlags(HGLOBAL block);
// The handle of the block at an address that GlobalLock answered.
HGLOBAL GlobalHandle(LPCVOID address);
