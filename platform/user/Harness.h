// Private to the platform layer: the harness of user_harness.h, plus a window's
// pixels as a Qt image for the platform's own tests.
#pragma once

#include "user.h"
#include "user_harness.h"

#include <QImage>

namespace lum::user {

// A copy of what the window shows: its part of the top-level's backing image
// (whole window rectangle, non-client area included).
QImage GrabWindow(HWND hwnd);

} // namespace lum::user
