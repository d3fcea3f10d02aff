// Private to the window system: the display of top-level windows on Qt.
#pragma once

#include "kernel_handles.h"
#include "user.h"

namespace lum::user {

// Tells the display that a window's position, size, visibility, enabled
// state or z-order changed (no-op when no display runs).
void DisplayWindowChanged(HWND hwnd);

// Moves the pointer on the screen (SetCursorPos); no-op without a display.
void DisplayMoveCursor(POINT screen);

} // namespace lum::user
