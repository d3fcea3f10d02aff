// The process-wide edit lock: every edit command, undo, redo and every rendering
// of a glyph tree runs inside it, so that a rendering on another thread (the print
// worker) never sees a half-applied command. Recursive, as a critical section is.
#pragma once

#include <mutex>

namespace lum::editor {

using EditLock = std::recursive_mutex;
using EditLockGuard = std::lock_guard<EditLock>;

// Creates the lock on the first call.
EditLock& GetEditLock();
// Deletes the lock; the next GetEditLock creates a new one. Called by the decor
// document and the print layout when they are torn down, when no one holds it.
void DestroyEditLock();

} // namespace lum::editor
