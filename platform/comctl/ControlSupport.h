// Private to the common controls: the per-window state slot, notifications to
// the parent and small drawing helpers shared by every control.
#pragma once

#include "comctl.h"
#include "gdi.h"
#include "gdi_colors.h"
#include "kernel.h"
#include "user.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace lum::comctl {

// Each control keeps a C++ object in the first pointer of its window extra
// bytes: made at WM_NCCREATE, deleted at WM_NCDESTROY.
template <class T>
T* StateOf(HWND hwnd)
{
    return reinterpret_cast<T*>(GetWindowLongPtr(hwnd, 0));
}

template <class T>
T* AttachState(HWND hwnd, T* state)
{
    SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
    return state;
}

// The state for a message: made at WM_NCCREATE, null before it (the message goes to DefWindowProc).
template <class T>
T* StateFor(HWND hwnd, UINT msg)
{
    T* state = StateOf<T>(hwnd);
    if (!state && msg == WM_NCCREATE)
        state = AttachState(hwnd, new T);
    return state;
}

template <class T>
void DetachState(HWND hwnd)
{
    delete StateOf<T>(hwnd);
    SetWindowLongPtr(hwnd, 0, 0);
}

// Registers one control class (global, double clicks, one pointer of extra bytes).
bool RegisterControlClass(const char* name, WNDPROC proc, UINT style = CS_DBLCLKS | CS_GLOBALCLASS);

// Fills the header and sends WM_NOTIFY to the parent; answers the parent's result.
LRESULT SendNotify(HWND control, UINT code, NMHDR* header);
// A notification with nothing beyond its header.
LRESULT SendSimpleNotify(HWND control, UINT code);

// The font the control was given with WM_SETFONT, else the GUI font.
HFONT ControlFont(HFONT given);

// Mouse positions of client mouse messages.
POINT PointFromLParam(LPARAM lParam);

// Colour of COLOR_* as a COLORREF, and a brush of any colour for one drawing.
COLORREF SysColor(int index);
void FillSolid(HDC dc, const RECT& rect, COLORREF color);
void FrameSolid(HDC dc, const RECT& rect, COLORREF color);
void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color);
// A small filled triangle pointing left, right, up or down inside the rectangle.
enum class Arrow { Left, Right, Up, Down };
void DrawArrow(HDC dc, const RECT& rect, Arrow direction, COLORREF color);
// Copies at most `max` bytes (NUL included) of text, never cutting a UTF-8 character.
void CopyText(const std::string& text, char* buffer, int max);

// Image list pixels (premultiplied 0xAARRGGBB, top-down rows of the image width).
bool ImagePixels(HIMAGELIST list, int index, std::vector<uint32_t>* pixels, int* cx, int* cy);
// Replaces image `index` (-1 appends); answers its index or -1.
int StoreImage(HIMAGELIST list, int index, std::vector<uint32_t> pixels);
int AddIconImage(HIMAGELIST list, int index, HICON icon);
// The window's standard scroll bars: range 0..max, a page, a position.
void SetBar(HWND hwnd, int bar, int max, int page, int pos, BOOL redraw);
// Where a dragged thumb is (SB_THUMBTRACK / SB_THUMBPOSITION), 32 bits wide.
int TrackPosition(HWND hwnd, int bar, int fallback);

// The drag image's window while ImageList_DragEnter shows it (for tests).
HWND DragImageWindow();

} // namespace lum::comctl
