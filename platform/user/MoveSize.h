// Private to the window system: moving and sizing a window by dragging.
#pragma once

#include "user.h"

namespace lum::user {

// SC_MOVE / SC_SIZE started by the mouse (`command` carries HTCAPTION or the
// WMSZ_ edge in its low four bits; `lParam` the screen point of the press).
// The window manager does it when it can; otherwise a modal loop over the
// thread's queue follows the pointer until the button is released (Escape
// puts the window back), with WM_ENTERSIZEMOVE, WM_MOVING or WM_SIZING
// before each step, and WM_EXITSIZEMOVE.
void MoveSizeLoop(HWND hwnd, WPARAM command, LPARAM lParam);

} // namespace lum::user
