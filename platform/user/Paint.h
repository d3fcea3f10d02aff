// Private to the window system: update regions and the choice of the next
// window to paint.
#pragma once

#include "kernel_handles.h"
#include "user.h"

#include "gdi/Surface.h"

#include <QRegion>

#include <memory>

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

// The top-level window's backing image, made or resized to its window
// rectangle (null for a window that is gone).
std::shared_ptr<lum::gdi::Surface> SurfaceOf(HWND hwnd);

// The part of the window (client area or whole window) that is visible in
// its top-level's backing image, in image coordinates; `clipChildren` and
// `clipSiblings` add to what the window's styles ask.
QRegion VisibleRegion(HWND hwnd, bool client, bool clipChildren = false, bool clipSiblings = false);
// Where the window's client area (or whole window) starts in its top-level's image.
QPoint ImageOrigin(HWND hwnd, bool client);

} // namespace lum::user
