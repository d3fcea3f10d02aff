// Regions of the imaging library: an area of pixels as the drawing layer's
// region (an HRGN) owned by the object, read back as rectangles for the
// pixel loops that fill it.
#pragma once

#include "gdi.h"
#include "wintypes.h"

#include <vector>

class TRegion {
public:
    TRegion() = default;
    // Takes ownership of the region handle (null: empty).
    explicit TRegion(HRGN region) : m_region(region) { }
    explicit TRegion(const RECT& rect) : m_region(CreateRectRgnIndirect(&rect)) { }
    ~TRegion() { Reset(); }
    TRegion(const TRegion&) = delete;
    TRegion& operator=(const TRegion&) = delete;

    // A polygon (winding fill), replacing the old region.
    BOOL CreatePolygon(const POINT* points, int count);
    // The union of rectangles, replacing the old region; empty for none.
    BOOL Create(const RECT* rects, int count);
    void Reset(HRGN region = nullptr);
    HRGN GetHandle() const { return m_region; }
    // Gives the handle away (the caller deletes it).
    HRGN Detach();
    BOOL IsEmpty() const;
    RECT GetBox() const;
    BOOL Contains(int x, int y) const;
    // Non-overlapping rectangles covering the region, top to bottom.
    std::vector<RECT> GetRects() const;

private:
    HRGN m_region { nullptr };
};
