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

// Shapes: outlined with the pen, filled with the brush, in the ROP2 mix.
// Rectangles are half-open: the outline of Rectangle(0, 0, 10, 10) covers
// pixels 0 to 9. Inside a path bracket they add to the path instead.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
// Arcs run counterclockwise (SetArcDirection) from the radial through
// (xStart, yStart) to the radial through (xEnd, yEnd).
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL ArcTo(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);

// Lines leave out their last pixel.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL PolylineTo(HDC dc, const POINT* points, int count);
BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines);
// count = 1 + 3n: a start point and n (control, control, end) triples.
BOOL PolyBezier(HDC dc, const POINT* points, DWORD count);
// From the current position: count = 3n.
BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count);

// Fills with the brush from (x, y) outwards: up to pixels of `color`
// (FLOODFILLBORDER) or across pixels of `color` (FLOODFILLSURFACE).
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type);
BOOL FloodFill(HDC dc, int x, int y, COLORREF color);

// Classic 3-D edges in the system colours; BF_ADJUST shrinks *rect to the inside.
BOOL DrawEdge(HDC dc, LPRECT rect, UINT edge, UINT flags);
