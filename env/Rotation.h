// Integer rotation of points in tenths of a degree. A positive angle turns
// counter-clockwise on the screen (y points down). Results are rounded with the
// floating-point unit's current rounding mode: to nearest (ties to even) by
// default, truncation while pen drawing has switched the mode.
#pragma once

#include "wintypes.h"

// sin(i tenths of a degree) for i in 0..3599, filled before main() runs. Pen
// drawing reads it directly.
extern double SineTable[3600];
void InitSineTable();

// Sine and cosine of an angle in tenths of a degree, from the table. Any angle is
// accepted; callers keep theirs from -7200 upward.
inline double TableSine(int angle)
{
    int i = angle % 3600;
    return SineTable[i < 0 ? i + 3600 : i];
}
inline double TableCosine(int angle) { return TableSine(angle % 3600 + 900); }

void RotatePoint(POINT* point, int cx, int cy, int angle);
void RotatePoints(POINT* points, int count, int cx, int cy, int angle);

// Corners left-top, right-top, right-bottom, left-bottom of the rectangle, turned
// about (cx, cy) when the angle is not 0.
void GetRectCorners(const RECT& rect, int cx, int cy, int angle, POINT corners[4]);
// The same corners turned about the rectangle's own centre, computed at doubled
// coordinates so that a centre on a half pixel stays exact.
void GetRotatedRectCorners(const RECT& rect, int angle, POINT corners[4]);

// (min x, min y, max x, max y) of count >= 1 points; nothing for count < 1.
void GetBoundingRect(const POINT* points, int count, RECT* bounds);

// 1 + (turned x < centre x) + 2 * (turned y < centre y).
int GetRotatedQuadrant(POINT point, POINT centre, int angle);
