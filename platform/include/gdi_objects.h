// Drawing objects: pens, brushes, bitmaps and DIB sections (part of gdi.h).
#pragma once

#include "gdi_types.h"

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);

HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// A pattern brush from a bitmap (the top-left 8 x 8 pixels are used for larger
// ones; a monochrome pattern draws in the DC's text and background colours).
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage);

// A device-dependent bitmap: top-down rows, each padded to 2 bytes in `bits`.
// 1 and 32 bits per pixel keep their depth; other depths are stored as 32.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
// A bitmap of the depth of the bitmap selected in `dc` (monochrome for a fresh
// memory DC), or of the screen (32 bits) for a window or screen DC.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDiscardableBitmap(HDC dc, int width, int height);
// A DIB section of 1, 4, 8, 16, 24 or 32 bits: *bits receives memory the program
// reads and writes directly in the DIB's own layout (bottom-up when biHeight is
// positive, rows padded to 4 bytes); drawing into it shows there at once.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// A bitmap of the screen's depth from a DIB (fdwInit CBM_INIT: initialised from `bits`).
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info, UINT usage);

LONG GetBitmapBits(HBITMAP bitmap, LONG size, LPVOID bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
BOOL GetBitmapDimensionEx(HBITMAP bitmap, LPSIZE size);
// Reads rows [start, start + lines) of the bitmap, counted from the bottom for a
// bottom-up `info`, as the DIB that `info` describes. With bits == nullptr, fills
// in the header (and colour table) only.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors);

// Copies the object's description: LOGPEN, EXTLOGPEN, LOGBRUSH, LOGFONT, BITMAP
// or DIBSECTION. With buffer == nullptr, answers the size needed.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
inline int GetObject(HGDIOBJ object, int size, LPVOID buffer) { return GetObjectA(object, size, buffer); }
