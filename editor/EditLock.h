// The process-wide edit lock: every edit command, undo, redo and every rendering
// of a glyph tree runs inside it, so that a rendering on another thread (the print
// worker) never sees a half-applied command. Recursive, as a critical section is:
// a command may render. A function that walks a glyph tree and leaves the lock to
// its caller says REQUIRES(GetEditLock()).
#pragma once

#include "env/Mutex.h"

namespace lum::editor {

using EditLock = lum::RecursiveMutex;
using EditLockGuard = lum::RecursiveMutexLock;

// Made on the first call and never freed (there is no DestroyEditLock): a
// document or print layout torn down while another thread holds the lock, or is
// about to take it, must not pull it from under that thread.
EditLock& GetEditLock();

} // namespace lum::editor
