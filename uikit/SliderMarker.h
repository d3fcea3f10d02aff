// The light blue marker that the program's sliders draw at the value under
// the pointer: a line down the window with small bars at both ends.
#pragma once

#include "wintypes.h"

void DrawSliderMarker(HDC dc, int x, int height);
// A line from (x1, y1) to (x2, y2), the end point excluded, in the selected pen.
void DrawLine(HDC dc, int x1, int y1, int x2, int y2);
