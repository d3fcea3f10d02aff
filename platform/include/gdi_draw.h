// Drawing: rectangles, pixels, shapes, lines and curves, blits, alpha and
// gradients (part of gdi.h).
#pragma once

#include "gdi_types.h"

// A null brush handle or (COLOR_* + 1) names a system colour brush.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
BOOL DrawFocusRect(HDC dc, const RECT* rect);

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
// CLR_INVALID outside the DC's pixels or clip region.
COLORREF GetPixel(HDC dc, int x, int y);
