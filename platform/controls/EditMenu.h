// Private to the standard controls: the edit's own context menu.
#pragma once

#include "user.h"

namespace lum::controls {

// What the edit's state allows, read when the menu opens.
struct EditMenuState {
    bool canUndo { false };
    bool hasSelection { false };
    bool allSelected { false };
    bool empty { true };
    bool readOnly { false };
    bool password { false };
};

// Shows Undo, Cut, Copy, Paste, Delete and Select All at `screen`, enabled as
// `state` allows, and sends the chosen one to the edit as its own message
// (WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, EM_SETSEL), so a subclass
// sees it as it would from the keyboard.
void RunEditMenu(HWND edit, POINT screen, const EditMenuState& state);

} // namespace lum::controls
