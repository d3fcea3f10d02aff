// Private window messages that the decoration editor posts, under the editor's
// namespace. The numbers are the program's own (env/PrivateMessages.h), shared
// with the other subsystems, and must not change.
#pragma once

#include "env/PrivateMessages.h"

namespace lum::editor {

// SelectedGlyph to its listeners; wParam: locked count << 16 | selected count;
// lParam: the same counts restricted to the first glyph's siblings.
using ::WM_GLYPH_SELECTION_CHANGED;
// The edit controller to its listeners after every command, undo and redo.
using ::WM_EDIT_STATE_CHANGED;
// The edit history to its listeners when it discards commands that could still
// have been redone.
using ::WM_UNDO_HISTORY_CHANGED;

} // namespace lum::editor
