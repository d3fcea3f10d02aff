/*
 * Turns points and rectangle corners with sines and cosines read from one shared table, which is
 * filled during static initialization. The rectangle functions build their corners first and then
 * pass them through the point rotation, and the quadrant test turns its point the same way before
 * comparing it with the centre.
 */
#include "env/Rotation.h"

#include <algorithm>
#include <cmath>

double SineTable[3600];

void InitSineTable()
{
    // pi with 14 decimals, as the table has always been computed.
    for (int i = 0; i < 3600; ++i)
        SineTable[i] = std::sin(i * 3.14159265358979 / 1800);
}

namespace {
// An initializer in another source file may run before this one and would then still read zeros
// from the table.
const struct SineTableInitializer {
    SineTableInitializer() { InitSineTable(); }
} sineTableInitializer;

LONG RoundToLong(double value) { return static_cast<LONG>(std::lrint(value)); }
}

void RotatePoint(POINT* point, int cx, int cy, int angle)
{
    if (!point || angle == 0)
        return;
    const double s = TableSine(angle);
    const double c = TableCosine(angle);
    // Both offsets are taken before point->x is overwritten, since the new y needs the old dx. At
    // 900 the sine is 1, so a point 10 right of the centre lands 10 above it.
    const double dx = point->x - cx;
    const double dy = point->y - cy;
    point->x = RoundToLong(cx + dx * c + dy * s);
    point->y = RoundToLong(cy + dy * c - dx * s);
}

void RotatePoints(POINT* points, int count, int cx, int cy, int angle)
{
    if (!points || angle == 0)
        return;
    const double s = TableSine(angle);
    const double c = TableCosine(angle);
    for (int i = 0; i < count; ++i) {
        const double dx = points[i].x - cx;
        const double dy = points[i].y - cy;
        // The grouped sum can differ from RotatePoint's in the last bit, enough to tip a value
        // near a half to the neighbouring pixel.
        points[i].x = RoundToLong(cx + (dx * c + dy * s));
        points[i].y = RoundToLong(cy + (dy * c - dx * s));
    }
}

void GetRectCorners(const RECT& rect, int cx, int cy, int angle, POINT corners[4])
{
    corners[0] = { rect.left, rect.top };
    corners[1] = { rect.right, rect.top };
    corners[2] = { rect.right, rect.bottom };
    corners[3] = { rect.left, rect.bottom };
    if (angle != 0)
        RotatePoints(corners, 4, cx, cy, angle);
}

void GetRotatedRectCorners(const RECT& rect, int angle, POINT corners[4])
{
    if (angle == 0) {
        GetRectCorners(rect, 0, 0, 0, corners);
        return;
    }
    const LONG l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    // These are twice the offsets from the centre, hence the halving below. For (0, 0, 3, 1) at
    // 900 the first is (-3, -1), turns to (-1, 3) and gives ((3 - 1) / 2, (1 + 3) / 2) = (1, 2).
    corners[0] = { l - r, t - b };
    corners[1] = { r - l, t - b };
    corners[2] = { r - l, b - t };
    corners[3] = { l - r, b - t };
    for (int i = 0; i < 4; ++i) {
        RotatePoint(&corners[i], 0, 0, angle);
        corners[i].x = (l + r + corners[i].x) / 2;
        corners[i].y = (t + b + corners[i].y) / 2;
    }
}

void GetBoundingRect(const POINT* points, int count, RECT* bounds)
{
    if (!points || !bounds || count < 1)
        return;
    // Right and bottom are the largest coordinates themselves, so a single point gives a box of
    // zero width and height.
    RECT box { points[0].x, points[0].y, points[0].x, points[0].y };
    for (int i = 1; i < count; ++i) {
        box.left = std::min(box.left, points[i].x);
        box.top = std::min(box.top, points[i].y);
        box.right = std::max(box.right, points[i].x);
        box.bottom = std::max(box.bottom, points[i].y);
    }
    *bounds = box;
}

int GetRotatedQuadrant(POINT point, POINT centre, int angle)
{
    RotatePoint(&point, centre.x, centre.y, angle);
    // A point level with the centre counts as not less: the centre itself gives 1, a point left of
    // and above it 4.
    return 1 + (point.x < centre.x ? 1 : 0) + (point.y < centre.y ? 2 : 0);
}
