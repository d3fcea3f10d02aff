// Private to the platform layer: where the window system and the GDI meet.
//
// Every top-level window owns one Surface: a backing image of its whole window
// rectangle (non-client area included), shared by its painter thread and the Qt
// display thread under `lock`. Every DC of any window of that top-level paints
// into the same image through a window DC made by CreateSurfaceDC, with the
// window's origin in the image and its visible region as the clip, so drawing
// outside WM_PAINT, XOR rubber bands and non-client painting land where the user
// sees them.
#pragma once

#include "checked_mutex.h"
#include "wintypes.h"

#include <QImage>
#include <QPoint>
#include <QRegion>

#include <memory>

namespace lum::gdi {

struct Surface {
    lum::Mutex lock; // held while a DC paints or the display reads the image
    QImage image GUARDED_BY(lock); // Format_RGB32; replaced when the window is resized
    QRegion dirty GUARDED_BY(lock); // image areas painted since the display last showed them
};

// What the display copies to the screen for the `changed` pixels: their
// rectangles, or the one rectangle around them when that costs no more
// (each rectangle copied is a request of its own besides its pixels). Cells
// changed far apart are copied one by one, not with the view between them.
QRegion AreaToShow(const QRegion& changed);

// A DC that draws into `surface` with its logical (0,0) at `origin` (image
// coordinates) and every drawing clipped to `clip` (image coordinates; the
// caller's visible region). The DC holds a reference to the surface; ReleaseDC
// or DeleteDC frees it. `owner` is the window the DC belongs to (WindowFromDC).
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, QPoint origin, const QRegion& clip, HWND owner);

// ReleaseDC's half for window DCs: frees a DC made by CreateSurfaceDC (FALSE
// for any other DC, which is left alone).
BOOL ReleaseSurfaceDC(HDC dc);
// The `owner` a window DC was made for; nullptr for other DCs.
HWND SurfaceDCOwner(HDC dc);

// Updates a window DC when its window moved or its visible region changed
// (used by the window system for cached and class DCs).
void SetSurfaceDCGeometry(HDC dc, QPoint origin, const QRegion& clip);

// The region object behind an HRGN (nullptr for an invalid handle), in the
// region's own coordinates; the window system keeps update and window regions
// as HRGNs and reads them through this.
QRegion* RegionFromHandle(HRGN region);
HRGN CreateRegionHandle(const QRegion& region);

} // namespace lum::gdi
