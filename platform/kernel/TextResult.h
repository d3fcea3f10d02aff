// Private to the platform layer: the Windows convention for calls that copy a
// text into a caller's buffer.
#pragma once

#include "wintypes.h"

#include <cstring>
#include <string_view>

namespace lum::kernel {

// Copies the text with its terminating zero when it fits and answers its
// length without the zero; otherwise leaves the buffer alone and answers the
// size needed, zero included.
inline DWORD CopyTextOrNeededSize(std::string_view text, LPSTR buffer, DWORD size)
{
    if (!buffer || text.size() + 1 > size)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
}

} // namespace lum::kernel
