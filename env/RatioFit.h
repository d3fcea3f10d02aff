// Sizes that keep an aspect ratio: fitting a picture into a box, filling a box
// with it, and shrinking a rectangle inside margins.
#pragma once

#include "wintypes.h"

// The largest size of the source's proportions inside the box. Both outputs are
// 0 and the answer FALSE when the source or box height is 0.
BOOL FitSize(int srcWidth, int srcHeight, int boxWidth, int boxHeight, int* width, int* height);
// The smallest size of the source's proportions covering the box.
BOOL FillSize(int srcWidth, int srcHeight, int boxWidth, int boxHeight, int* width, int* height);
// The rectangle reduced by the four margins, then to its own proportions, centred.
void DeflateRectKeepAspect(const RECT& rect, const RECT& margins, RECT* result);
