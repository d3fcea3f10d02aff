// Private to the window system: screen and frame measurements.
#pragma once

#include "kernel_handles.h"
#include "user.h"

namespace lum::user {

// The rectangle of all screens together (the fixed 1280 x 1024 screen under
// Qt's offscreen platform and without a display).
RECT VirtualScreenRect();
// The primary screen's rectangle.
RECT PrimaryScreenRect();

// The non-client frame that DefWindowProc's WM_NCCALCSIZE leaves around the
// client area for the given styles (caption and menu bar included in `top`).
RECT FrameInsets(DWORD style, DWORD exStyle, bool hasMenu, bool isChild);

} // namespace lum::user
