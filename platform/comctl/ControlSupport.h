// Private to the common controls: the per-window state slot, notifications to
// the parent and small drawing helpers shared by every control.
#pragma once

#include "comctl.h"
#include "controls/ControlCommon.h"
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
// bytes, made at WM_NCCREATE and deleted at WM_NCDESTROY, as the standard
// controls do; class registration, the font, the arrow glyph and the copying of
// text into a caller's buffer are theirs too.
using controls::StateOf;
using controls::StateFor;
using controls::WheelIsOver;
using controls::RegisterControlClass;
using controls::ControlFont;
using controls::Arrow;
using controls::DrawArrowGlyph;
using controls::CopyText;

// Fills the header and sends WM_NOTIFY to the parent; answers the parent's result.
LRESULT SendNotify(HWND control, UINT code, NMHDR* header);
// A notification with nothing beyond its header.
LRESULT SendSimpleNotify(HWND control, UINT code);

// Mouse positions of client mouse messages.
POINT PointFromLParam(LPARAM lParam);

// Colour of COLOR_* as a COLORREF, and a brush of any colour for one drawing.
COLORREF SysColor(int index);
void FillSolid(HDC dc, const RECT& rect, COLORREF color);
void FrameSolid(HDC dc, const RECT& rect, COLORREF color);
void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color);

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
