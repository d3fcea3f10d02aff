// Private to the window system: TrackMouseEvent's leave and hover tracking,
// and the wheel's way from the window under the pointer to the focus.
#pragma once

#include "user.h"

namespace lum::user {

// Mouse input reached `target` with hit code `hit` at `screen` (null target:
// over no window of ours); ends the tracking of a window the pointer left.
void TrackPointer(HWND target, LRESULT hit, POINT screen);

// Dispatches a wheel message from the queue to the window it was addressed
// to, the one under the pointer.
LRESULT DispatchWheel(const MSG& msg);
// DefWindowProc of a top-level window with a wheel message: neither the
// window under the pointer nor any window it was passed up to took it. The
// focus gets it then, once, unless it was on that way; 0 when nobody took it.
LRESULT WheelNobodyTook(WPARAM wParam, LPARAM lParam);

} // namespace lum::user
