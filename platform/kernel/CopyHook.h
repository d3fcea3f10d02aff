// Test hook of CopyFile, for a test that must see a copy under way (and kill
// it there, or act while it is held): called on the copying thread before a
// file's first byte is copied and after each part of it is written, with the
// source's path and the bytes written so far; the copy goes on when it
// returns. While a hook is set, files are copied in parts of 64 KiB through
// this process's memory. None by default.
#pragma once

namespace lum::kernel {

using CopyHook = void (*)(const char* source, long long copied);
void SetCopyHook(CopyHook hook);

} // namespace lum::kernel
