// Cursors and icons (part of user.h): icon and cursor objects made from a mask
// and a colour bitmap, the system's cursors and icons, the cursor shown on the
// screen, and drawing icons into a DC.
#pragma once

#include "wintypes.h"

#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEA(i)
#endif

// System cursors (LoadCursor with a null instance).
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

// System icons (LoadIcon with a null instance).
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

struct ICONINFO {
    BOOL fIcon { TRUE };
    DWORD xHotspot { 0 };
    DWORD yHotspot { 0 };
    HBITMAP hbmMask { nullptr };
    HBITMAP hbmColor { nullptr };
};
using PICONINFO = ICONINFO*;

// An icon or cursor from a mask and a colour bitmap, both copied (the caller
// keeps and frees its bitmaps). Without a colour bitmap the mask is twice as
// high: the AND mask above the XOR mask. A 32-bit colour bitmap with any
// non-zero alpha is drawn by its alpha; otherwise pixels are
// (screen AND mask) XOR colour.
HICON CreateIconIndirect(PICONINFO info);
HICON CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPixel, const BYTE* andBits,
                 const BYTE* xorBits);
HCURSOR CreateCursor(HINSTANCE instance, int xHotSpot, int yHotSpot, int width, int height, const void* andBits,
                     const void* xorBits);
// System cursors and icons are shared: destroying them answers TRUE and keeps them.
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
HICON CopyIcon(HICON icon);
#define CopyCursor(c) (static_cast<HCURSOR>(CopyIcon(static_cast<HICON>(c))))
// Fills `info` with new bitmaps (the caller deletes them): a monochrome mask
// and a 32-bit colour bitmap (none for a monochrome cursor, whose mask is
// then twice as high).
BOOL GetIconInfo(HICON icon, PICONINFO info);

// A null instance loads the system cursor or icon named by its IDC_/IDI_ id.
// Loading from the program's resources goes through the resource library.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HICON LoadIcon(HINSTANCE instance, LPCSTR name);

#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
#define DI_NOMIRROR 0x0010
// Draws the icon at its own size (DI_DEFAULTSIZE or DrawIcon: the system icon
// size) or stretched to width x height; `flickerFreeBrush` paints the
// rectangle first; DI_MASK and DI_IMAGE alone copy just that part.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flickerFreeBrush,
                UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// The cursor shown while the mouse is over the program's windows (null: none).
// One cursor for the whole program, as the screen has one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Answers the new display count; the cursor shows while it is >= 0.
int ShowCursor(BOOL show);
// Keeps the cursor inside the rectangle (screen coordinates; null: anywhere).
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(LPRECT rect);

#define CURSOR_SHOWING 0x00000001
struct CURSORINFO {
    DWORD cbSize { sizeof(CURSORINFO) };
    DWORD flags { 0 };
    HCURSOR hCursor { nullptr };
    POINT ptScreenPos {};
};
using PCURSORINFO = CURSORINFO*;
BOOL GetCursorInfo(PCURSORINFO info);
