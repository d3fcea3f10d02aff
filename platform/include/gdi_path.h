// Paths (part of gdi.h): between BeginPath and EndPath, shapes, lines, curves
// and text outlines are collected instead of drawn.
#pragma once

#include "gdi_types.h"

#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
#define PT_MOVETO 0x06

BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
BOOL CloseFigure(HDC dc);
// Each of these uses up the path.
BOOL FillPath(HDC dc);
BOOL StrokePath(HDC dc);
BOOL StrokeAndFillPath(HDC dc);
HRGN PathToRegion(HDC dc);
BOOL SelectClipPath(HDC dc, int mode);
// The closed path's points (logical units) and PT_ types; with count 0, the
// number of points. -1 when there is no closed path or the arrays are too small.
int GetPath(HDC dc, LPPOINT points, LPBYTE types, int count);
BOOL FlattenPath(HDC dc);
// Replaces the path by the outline the current pen would paint along it.
BOOL WidenPath(HDC dc);
