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

// Blits in the ternary raster operations (SRCCOPY, SRCAND, SRCPAINT, SRCINVERT,
// SRCERASE, NOTSRCCOPY, NOTSRCERASE, MERGECOPY, MERGEPAINT, PATCOPY, PATPAINT,
// PATINVERT, DSTINVERT, BLACKNESS, WHITENESS and any other code). A monochrome
// source draws its 0 bits in the destination's text colour and its 1 bits in
// its background colour; a colour source blitted to a monochrome bitmap
// becomes white where it has the source DC's background colour. Negative
// extents mirror.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc,
                int heightSrc, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// Source pixels premultiplied by their alpha with AC_SRC_ALPHA; the constant
// alpha scales all.
BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc,
                int heightSrc, BLENDFUNCTION blend);
BOOL GdiAlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc,
                   int heightSrc, BLENDFUNCTION blend);
// Copies all but the source pixels of colour `transparent`.
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int widthSrc,
                    int heightSrc, UINT transparent);
BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertexCount, const void* mesh, ULONG meshCount, ULONG mode);

// Draws a DIB from memory; ySrc counts from the DIB's bottom row for a
// bottom-up DIB. Answers the number of scan lines drawn (0 on failure).
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int widthSrc, int heightSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
