// For tests: the CF_HDROP block another program hands over with files it drags
// or copies (a DROPFILES header, each name ending in a zero, one more zero).
#pragma once

#include "kernel_memory.h"
#include "shell.h"

#include <cstring>
#include <string>
#include <vector>

namespace lum::test {

// In global memory, as the clipboard and a data object take it.
inline HGLOBAL DropFileList(const std::vector<std::string>& paths)
{
    std::string block(sizeof(DROPFILES), '\0');
    DROPFILES header {};
    header.pFiles = sizeof(DROPFILES);
    std::memcpy(block.data(), &header, sizeof header);
    for (const std::string& path : paths)
        block += path + '\0';
    block += '\0';
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size());
    std::memcpy(GlobalLock(memory), block.data(), block.size());
    GlobalUnlock(memory);
    return memory;
}

} // namespace lum::test
