// Private to the window system: update regions and the choice of the next
// window to paint.
#pragma once

#include "kernel_handles.h"
#include "user.h"

#include <QRegion>

namespace lum::user {

// The first window of the thread, in tree order (parents before children,
// front to back), that is visible and needs painting; `filter` limits the
// search to a window and its descendants. Null when none.
HWND FindWindowToPaint(DWORD threadId, HWND filter);

// Adds (or with `validate` removes) `area` (client coordinates; null: the
// whole client area) to the window's update region, passing it on to
// children as `flags` (RDW_) say.
void ChangeUpdateRegion(HWND hwnd, const QRegion* area, UINT flags);

// Takes the update region for painting: answers it and empties it.
QRegion TakeUpdateRegion(HWND hwnd, bool* eraseNeeded);

} // namespace lum::user
