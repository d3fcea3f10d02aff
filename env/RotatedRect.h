// A rectangle turned about its centre: the unturned bounds and the angle are
// authoritative, the corners follow them through every setter.
#pragma once

#include "wintypes.h"

class RotatedRect {
public:
    RotatedRect() = default;
    RotatedRect(const RECT& rect, int angle) { Set(rect, angle); }
    RotatedRect(int cx, int cy, int width, int height, int angle) { Set(cx, cy, width, height, angle); }
    RotatedRect(POINT centre, int width, int height, int angle) { Set(centre.x, centre.y, width, height, angle); }

    void Set(int cx, int cy, int width, int height, int angle);
    void Set(const RECT& rect, int angle);
    void SetCenter(int x, int y);
    void SetCenter(POINT centre) { SetCenter(centre.x, centre.y); }
    void SetSize(int width, int height);
    void SetSize(SIZE size) { SetSize(size.cx, size.cy); }
    void SetWidth(int width) { SetSize(width, bounds.bottom - bounds.top); }
    void SetHeight(int height) { SetSize(bounds.right - bounds.left, height); }
    void SetAngle(int newAngle);
    void UpdateCorners();

    // Whether the turned rectangle meets the axis-aligned one.
    BOOL IntersectsRect(const RECT& rect) const;

    // Left-top, right-top, right-bottom, left-bottom of the unturned rectangle,
    // each turned about the centre.
    POINT corners[4] {};
    RECT bounds {};
    LONG angle { 0 };
};
