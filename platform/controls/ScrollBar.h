// Private to the platform layer: the scroll bar shared by the standard bars
// of windows (non-client area) and the "ScrollBar" control: its range and
// position, the layout of its arrows, page areas and thumb, painting, and
// the tracking of a press until the button is released.
#pragma once

#include "user.h"

namespace lum::controls {

struct ScrollState {
    int min { 0 };
    int max { 0 };
    UINT page { 0 };
    int pos { 0 };
    int trackPos { 0 };
    bool tracking { false }; // the thumb is being dragged: it is drawn at trackPos
    UINT disabled { ESB_ENABLE_BOTH };

    // The largest position the page allows.
    int MaxPos() const;
    // The bar can scroll: its range is larger than its page.
    bool Scrollable() const;
    // Applies SetScrollInfo's members; answers the new position.
    int Apply(const SCROLLINFO& info);
    void Fill(SCROLLINFO& info) const;
};

// Parts of a bar, in the order SCROLLBARINFO's rgstate names them.
enum class ScrollPart { None = 0, FirstArrow = 1, FirstPage = 2, Thumb = 3, SecondPage = 4, SecondArrow = 5 };

// Where the arrows and the thumb lie along a bar `length` long and
// `thickness` thick (both in pixels, from the bar's start).
struct ScrollLayout {
    int length { 0 };
    int arrow { 0 };      // length of each arrow button
    int thumbStart { 0 }; // 0 and 0: no thumb
    int thumbEnd { 0 };

    static ScrollLayout Of(const ScrollState& state, int length, int thickness);
    ScrollPart PartAt(int offset) const;
    // The position that puts the thumb's start at `thumbStart`.
    int PositionAt(const ScrollState& state, int thumbStart) const;
};

// Paints a bar into `rect` of `dc`; `pressed` is drawn pushed in.
void PaintScrollBar(HDC dc, const RECT& rect, bool vertical, const ScrollState& state, ScrollPart pressed,
                    HBRUSH background);

// What a tracked bar belongs to.
struct ScrollTarget {
    HWND hwnd { nullptr };   // the window with the bar (the control for SB_CTL)
    int bar { SB_VERT };     // SB_HORZ, SB_VERT or SB_CTL
    HWND notify { nullptr }; // receives WM_HSCROLL / WM_VSCROLL
    bool vertical { true };
};

// Runs the press on a bar at `screen` until the left button goes up: arrows
// and page areas repeat while held, the thumb sends SB_THUMBTRACK while it
// moves and SB_THUMBPOSITION at the end, and every press ends with
// SB_ENDSCROLL. Messages for other windows are dispatched meanwhile.
void TrackScrollBar(const ScrollTarget& target, POINT screen);

// A bar's state, where it lies on the screen, the thumb's tracking and a
// repaint, for a window's own bar (SB_HORZ, SB_VERT) or a control (SB_CTL).
bool ReadScrollState(HWND hwnd, int bar, ScrollState* state);
RECT ScrollBarScreenRect(HWND hwnd, int bar);
void SetScrollTracking(HWND hwnd, int bar, bool tracking, int trackPos);
void RedrawScrollBar(HWND hwnd, int bar, ScrollPart pressed);

// ---- The standard bars of a window (non-client area) ----
// The bar's rectangle in window coordinates (empty when not shown).
RECT StandardBarRect(HWND hwnd, int bar);
// Paints the window's visible standard bars and the corner between them,
// within `clip` (screen coordinates, as WM_NCPAINT's wParam; null: all).
void PaintStandardScrollBars(HWND hwnd, HRGN clip);
// WM_SYSCOMMAND SC_HSCROLL / SC_VSCROLL at a screen point.
void TrackStandardScrollBar(HWND hwnd, int bar, POINT screen);

// The "ScrollBar" control: its class, and its state for the calls above.
void RegisterScrollBarClass();
ScrollState* ControlScrollState(HWND hwnd);
bool ControlIsVertical(HWND hwnd);

} // namespace lum::controls
