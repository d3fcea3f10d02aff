// Private window messages that the decoration editor posts. The numbers are shared
// with the rest of the program and must not change.
#pragma once

#include "wintypes.h"

namespace lum::editor {

// SelectedGlyph to its listeners; wParam: locked count << 16 | selected count;
// lParam: the same counts restricted to the first glyph's siblings.
inline constexpr UINT WM_GLYPH_SELECTION_CHANGED = 2076;
// The edit controller to its listeners after every command, undo and redo.
inline constexpr UINT WM_EDIT_STATE_CHANGED = 2125;
// The edit history to its listeners when it discards commands that could still
// have been redone.
inline constexpr UINT WM_UNDO_HISTORY_CHANGED = 2126;

} // namespace lum::editor
