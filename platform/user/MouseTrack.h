// Private to the window system: TrackMouseEvent's leave and hover tracking.
#pragma once

#include "user.h"

namespace lum::user {

// Mouse input reached `target` with hit code `hit` at `screen` (null target:
// over no window of ours); ends the tracking of a window the pointer left.
void TrackPointer(HWND target, LRESULT hit, POINT screen);

} // namespace lum::user
