// The shell: dropped-file lists, file operations, special folders, the shell
// namespace, opening documents, and formatting helpers. Text is UTF-8.
#pragma once

#include "wintypes.h"
#include "winerror.h"
#include "kernel_memory.h"

// ---- Dropped-file lists (CF_HDROP) ----
// The block behind CF_HDROP: this header, then the names (UTF-8, or UTF-16
// when fWide), each ending in a zero, the list ending in one more zero.
struct DROPFILES {
    DWORD pFiles; // offset of the first name from the start of the block
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};
using LPDROPFILES = DROPFILES*;

// With index 0xFFFFFFFF the number of names; else copies the name (cut to
// the buffer) and answers its length, or with a null buffer the length alone.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR file, UINT size);
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR file, UINT size);
// The drop point; TRUE when it was in the client area.
BOOL DragQueryPoint(HDROP drop, LPPOINT point);
void DragFinish(HDROP drop);
