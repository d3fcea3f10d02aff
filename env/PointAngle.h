// A point with a direction (tenths of a degree). p + q places q's offset in p's
// turned frame; p - q takes away q's offset turned by q's own angle.
#pragma once

#include "wintypes.h"

class PointAngle {
public:
    PointAngle() = default;
    PointAngle(int px, int py, int pangle) : x(px), y(py), angle(pangle) { }
    PointAngle(const PointAngle& other, int pangle) : x(other.x), y(other.y), angle(pangle) { }
    PointAngle(const PointAngle& other) = default;
    PointAngle& operator=(const PointAngle& other) = default;

    void Set(int px, int py, int pangle)
    {
        x = px;
        y = py;
        angle = pangle;
    }
    void Set(const PointAngle& other, int pangle) { Set(other.x, other.y, pangle); }
    void Set(const PointAngle& other) { *this = other; }

    PointAngle operator+(const PointAngle& q) const;
    PointAngle operator-(const PointAngle& q) const;
    PointAngle& operator+=(const PointAngle& q) { return *this = *this + q; }
    PointAngle& operator-=(const PointAngle& q) { return *this = *this - q; }

    LONG x { 0 };
    LONG y { 0 };
    LONG angle { 0 };
};
