#include "env/RotatedRect.h"

#include "env/Rotation.h"
#include "user_rect.h"

#include <utility>

void RotatedRect::Set(int cx, int cy, int width, int height, int newAngle)
{
    bounds.left = cx - width / 2;
    bounds.top = cy - height / 2;
    bounds.right = bounds.left + width;
    bounds.bottom = bounds.top + height;
    angle = newAngle;
    UpdateCorners();
}

void RotatedRect::Set(const RECT& rect, int newAngle)
{
    bounds = rect;
    angle = newAngle;
    UpdateCorners();
}

void RotatedRect::SetCenter(int x, int y)
{
    Set(x, y, bounds.right - bounds.left, bounds.bottom - bounds.top, angle);
}

void RotatedRect::SetSize(int width, int height)
{
    Set((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2, width, height, angle);
}

void RotatedRect::SetAngle(int newAngle)
{
    angle = newAngle;
    UpdateCorners();
}

void RotatedRect::UpdateCorners() { GetRotatedRectCorners(bounds, angle, corners); }

namespace {

// Which side of the edge line through a in direction e the point lies on. The
// classic form compared (x - a.x) / e.x - (y - a.y) / e.y with 0, which divides
// by zero when rounding leaves an edge of a slightly turned rectangle exactly
// horizontal or vertical. Multiplying through by e.x * e.y gives the same
// answers; the sign of that product is taken from the edge's ideal direction
// (passed in as `flip`), which rounding can zero but never reverse, so both edges
// of a pair keep one orientation even when a component rounds to 0.
bool SideBit(POINT p, POINT a, float ex, float ey, bool flip)
{
    const double cross = (p.x - a.x) * static_cast<double>(ey) - (p.y - a.y) * static_cast<double>(ex);
    return flip ? cross < 0 : cross > 0;
}

}

BOOL RotatedRect::IntersectsRect(const RECT& rect) const
{
    RECT box;
    GetBoundingRect(corners, 4, &box);
    RECT inter;
    if (!::IntersectRect(&inter, &box, &rect))
        return FALSE;
    if (angle % 900 == 0)
        return TRUE;

    const POINT* c = corners;
    auto edge = [](POINT from, POINT to) {
        return std::pair<float, float>(static_cast<float>(to.x - from.x), static_cast<float>(to.y - from.y));
    };
    const auto [e01x, e01y] = edge(c[0], c[1]);
    const auto [e32x, e32y] = edge(c[3], c[2]);
    const auto [e12x, e12y] = edge(c[1], c[2]);
    const auto [e03x, e03y] = edge(c[0], c[3]);
    // The edges 0-1 and 3-2 run along (cos, -sin) of the angle, the edges 1-2 and
    // 0-3 along (sin, cos): their component products have opposite signs.
    const bool sc = TableSine(angle) * TableCosine(angle) > 0;
    const bool flipAlong = sc;   // e.x * e.y < 0 for the edges 0-1 and 3-2
    const bool flipAcross = !sc; // e.x * e.y < 0 for the edges 1-2 and 0-3

    const POINT probes[4] = { { inter.left, inter.top }, { inter.right, inter.top },
                              { inter.right, inter.bottom }, { inter.left, inter.bottom } };
    int codes[4];
    for (int i = 0; i < 4; ++i) {
        const POINT p = probes[i];
        int code = 0;
        if (SideBit(p, c[0], e01x, e01y, flipAlong))
            code |= 1;
        if (SideBit(p, c[3], e32x, e32y, flipAlong))
            code |= 2;
        if (SideBit(p, c[1], e12x, e12y, flipAcross))
            code |= 4;
        if (SideBit(p, c[0], e03x, e03y, flipAcross))
            code |= 8;
        if (code == 5 || code == 6 || code == 9 || code == 10)
            return TRUE;
        codes[i] = code;
    }
    return codes[0] == codes[1] && codes[1] == codes[2] && codes[2] == codes[3] ? FALSE : TRUE;
}
