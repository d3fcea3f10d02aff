// The standard scroll bars of windows with WS_HSCROLL / WS_VSCROLL, drawn in
// their non-client area, and the scroll-bar calls for them and for
// "ScrollBar" controls.
#include "controls/ScrollBar.h"

#include "user/Window.h"

#include "gdi.h"

#include <algorithm>
#include <strings.h>

using namespace lum::controls;
using lum::user::FindWindowObject;
using lum::user::TreeLock;

namespace {

// Keeps two scroll states for a window's own bars and implements the public scroll calls for them
// and for controls. For SB_CTL the calls go to the control, by message or through
// ControlScrollState; for SB_HORZ and SB_VERT they work on the window object under TreeLock. The
// position and range setters go through SetScrollInfo and the getters through GetScrollInfo.
// Repainting and frame changes happen after a call has released its own lock, and painting uses a
// copy of the state.
struct StandardBars {
    ScrollState horz;
    ScrollState vert;
    StandardBars()
    {
        // A window's own bars start with the range 0 to 100.
        horz.max = 100;
        vert.max = 100;
    }
};

// Call with TreeLock held.
StandardBars& BarsOf(lum::user::Window& window) REQUIRES(lum::user::TreeLock())
{
    // The pair is created on first use, so a window whose bars are never touched carries none. The
    // cast below relies on scrollBars holding nothing but a StandardBars.
    if (!window.scrollBars)
        window.scrollBars = std::make_shared<StandardBars>();
    return *static_cast<StandardBars*>(window.scrollBars.get());
}

// Answers null for SB_CTL, SB_BOTH or any other value, so callers either check the bar first or
// test the result. The pointer leads into the window's own data and is to be used only while the
// lock is held.
ScrollState* StandardState(lum::user::Window& window, int bar) REQUIRES(lum::user::TreeLock())
{
    auto& bars = BarsOf(window);
    return bar == SB_HORZ ? &bars.horz : bar == SB_VERT ? &bars.vert : nullptr;
}

// Every value but SB_HORZ gives WS_VSCROLL, which is why ShowStandard handles SB_BOTH before
// calling this.
DWORD StyleBit(int bar) { return bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL; }

bool IsScrollBarControl(HWND hwnd)
{
    char name[16] {};
    GetClassName(hwnd, name, sizeof(name));
    return strcasecmp(name, "ScrollBar") == 0;
}

// Shows or hides a window's own bar, making room for it in the frame.
void ShowStandard(HWND hwnd, int bar, bool show)
{
    // Carries the outcome out of the locked block: SetWindowPos can send messages to the window's
    // procedure, which should not run with the tree locked.
    bool changed = false;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(hwnd);
        if (!window)
            return;
        DWORD bits = bar == SB_BOTH ? (WS_HSCROLL | WS_VSCROLL) : StyleBit(bar);
        DWORD style = show ? (window->style | bits) : (window->style & ~bits);
        // Showing SB_BOTH on a window that has only WS_VSCROLL adds WS_HSCROLL and counts as a
        // change. Repeating the call leaves the style equal and skips the frame change.
        changed = style != window->style;
        window->style = style;
    }
    // The style bit alone moves nothing. SWP_FRAMECHANGED has the client area computed again,
    // while the other flags keep the window's size, place and order.
    if (changed)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Shown(HWND hwnd, int bar) { return (GetWindowLong(hwnd, GWL_STYLE) & StyleBit(bar)) != 0; }

HBRUSH BarBrush(HWND hwnd, HDC dc)
{
    (void)hwnd;
    (void)dc;
    return GetSysColorBrush(COLOR_SCROLLBAR);
}

void PaintOne(HWND hwnd, HDC dc, int bar, ScrollPart pressed)
{
    RECT rect = StandardBarRect(hwnd, bar);
    // Empty when the bar is not shown, the window is minimized or the handle finds no window.
    if (IsRectEmpty(&rect))
        return;
    ScrollState state;
    if (!ReadScrollState(hwnd, bar, &state))
        return;
    PaintScrollBar(dc, rect, bar == SB_VERT, state, pressed, BarBrush(hwnd, dc));
}

} // namespace

namespace lum::controls {

// The bars lie just outside the client rectangle, which is first shifted to the window's corner.
// For a window at (100, 50) with its client from (104, 70) to (284, 230), the shifted client is
// (4, 20) to (184, 180). With bars 16 thick, the vertical one is (184, 20) to (200, 180) and the
// horizontal one (4, 180) to (184, 196).
RECT StandardBarRect(HWND hwnd, int bar)
{
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    if (!window || !(window->style & StyleBit(bar)) || (window->style & WS_MINIMIZE))
        return {};
    RECT client = window->client;
    OffsetRect(&client, -window->rect.left, -window->rect.top);
    if (bar == SB_VERT) {
        int width = GetSystemMetrics(SM_CXVSCROLL);
        if (window->exStyle & WS_EX_LEFTSCROLLBAR)
            return { client.left - width, client.top, client.left, client.bottom };
        return { client.right, client.top, client.right + width, client.bottom };
    }
    return { client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL) };
}

void PaintStandardScrollBars(HWND hwnd, HRGN clip)
{
    if (!IsWindowVisible(hwnd))
        return;
    RECT vert = StandardBarRect(hwnd, SB_VERT);
    RECT horz = StandardBarRect(hwnd, SB_HORZ);
    if (IsRectEmpty(&vert) && IsRectEmpty(&horz))
        return;
    // Both ways give a DC whose origin is the window's corner, the coordinates StandardBarRect
    // uses. A client DC would put the bars in the wrong place.
    HDC dc = clip ? GetDCEx(hwnd, clip, DCX_WINDOW | DCX_INTERSECTRGN | DCX_CACHE) : GetWindowDC(hwnd);
    if (!dc)
        return;
    PaintOne(hwnd, dc, SB_VERT, ScrollPart::None);
    PaintOne(hwnd, dc, SB_HORZ, ScrollPart::None);
    if (!IsRectEmpty(&vert) && !IsRectEmpty(&horz)) {
        // Takes its sides from the vertical bar and its top and bottom from the horizontal one, so
        // it also fits when WS_EX_LEFTSCROLLBAR puts the vertical bar on the left.
        RECT corner { vert.left, horz.top, vert.right, horz.bottom };
        FillRect(dc, &corner, GetSysColorBrush(COLOR_3DFACE));
    }
    ReleaseDC(hwnd, dc);
}

void TrackStandardScrollBar(HWND hwnd, int bar, POINT screen)
{
    // A window's own bar reports to the window itself, so hwnd is both owner and receiver; a
    // control names its parent instead.
    ScrollTarget target { hwnd, bar, hwnd, bar == SB_VERT };
    TrackScrollBar(target, screen);
}

// Copies the state out, so that callers can paint or measure without holding TreeLock. On failure
// *state is left as it was.
bool ReadScrollState(HWND hwnd, int bar, ScrollState* state)
{
    if (bar == SB_CTL) {
        ScrollState* s = ControlScrollState(hwnd);
        if (!s)
            return false;
        *state = *s;
        return true;
    }
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    ScrollState* s = window ? StandardState(*window, bar) : nullptr;
    if (!s)
        return false;
    *state = *s;
    return true;
}

RECT ScrollBarScreenRect(HWND hwnd, int bar)
{
    RECT rect {};
    if (bar == SB_CTL) {
        GetClientRect(hwnd, &rect);
        // The two corners are mapped as two points; a null target window means screen coordinates.
        MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    rect = StandardBarRect(hwnd, bar);
    RECT window {};
    GetWindowRect(hwnd, &window);
    // For a hidden bar the empty rectangle only moves to the window's corner, so its length and
    // thickness stay 0.
    OffsetRect(&rect, window.left, window.top);
    return rect;
}

// Only records the drag. The thumb moves on the screen when the bar is next painted, for example
// by RedrawScrollBar.
void SetScrollTracking(HWND hwnd, int bar, bool tracking, int trackPos)
{
    if (bar == SB_CTL) {
        if (ScrollState* s = ControlScrollState(hwnd)) {
            s->tracking = tracking;
            s->trackPos = trackPos;
        }
        return;
    }
    lum::RecursiveMutexLock guard(TreeLock());
    auto window = FindWindowObject(hwnd);
    if (ScrollState* s = window ? StandardState(*window, bar) : nullptr) {
        s->tracking = tracking;
        s->trackPos = trackPos;
    }
}

// Paints at once instead of invalidating, which lets a pressed part be shown that the stored state
// does not hold.
void RedrawScrollBar(HWND hwnd, int bar, ScrollPart pressed)
{
    if (!IsWindowVisible(hwnd))
        return;
    if (bar == SB_CTL) {
        HDC dc = GetDC(hwnd);
        ScrollState* s = ControlScrollState(hwnd);
        if (dc && s) {
            RECT rect {};
            GetClientRect(hwnd, &rect);
            PaintScrollBar(dc, rect, ControlIsVertical(hwnd), *s, pressed, nullptr);
        }
        ReleaseDC(hwnd, dc);
        return;
    }
    HDC dc = GetWindowDC(hwnd);
    if (!dc)
        return;
    PaintOne(hwnd, dc, bar, pressed);
    ReleaseDC(hwnd, dc);
}

} // namespace lum::controls

// Answers the position after the change, unlike SetScrollPos, which answers the one before.
// SB_BOTH is refused, since one SCROLLINFO is applied to one bar.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    if (!info || !IsWindow(hwnd))
        return 0;
    if (bar == SB_CTL)
        return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    if (bar != SB_HORZ && bar != SB_VERT)
        return 0;
    int pos = 0;
    bool scrollable = false;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(hwnd);
        if (!window)
            return 0;
        ScrollState* s = StandardState(*window, bar);
        pos = s->Apply(*info);
        scrollable = s->Scrollable();
        // Only a call that sets the range or page and carries SIF_DISABLENOSCROLL touches the
        // arrow flags. It overwrites what EnableScrollBar stored, in either direction.
        if ((info->fMask & (SIF_RANGE | SIF_PAGE)) && (info->fMask & SIF_DISABLENOSCROLL))
            s->disabled = scrollable ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
    }
    // A new range or page shows the bar when there is something to scroll and
    // hides it (or, with SIF_DISABLENOSCROLL, disables it) when not.
    if (info->fMask & (SIF_RANGE | SIF_PAGE)) {
        // If Scrollable() answers false, a range of 0 to 50 with a page of 200 hides the bar. The
        // same call with SIF_DISABLENOSCROLL keeps it visible with both arrows disabled. A call
        // with SIF_POS alone never gets here.
        bool show = scrollable || (info->fMask & SIF_DISABLENOSCROLL);
        if (show != Shown(hwnd, bar)) {
            ShowStandard(hwnd, bar, show);
            // The frame change already has the frame painted again, so the bar is not drawn a
            // second time and redraw plays no part.
            return pos;
        }
    }
    if (redraw)
        RedrawScrollBar(hwnd, bar, ScrollPart::None);
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info)
{
    if (!info)
        return FALSE;
    if (bar == SB_CTL)
        return static_cast<BOOL>(SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
    ScrollState state;
    if ((bar != SB_HORZ && bar != SB_VERT) || !ReadScrollState(hwnd, bar, &state))
        return FALSE;
    state.Fill(*info);
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    if (bar == SB_CTL && IsWindow(hwnd) && !IsScrollBarControl(hwnd))
        return 0;
    // Has to come before SetScrollInfo, which replaces the position this call answers.
    int old = GetScrollPos(hwnd, bar);
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = pos;
    SetScrollInfo(hwnd, bar, &info, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar)
{
    SCROLLINFO info;
    info.fMask = SIF_POS;
    // A failed read also gives 0, so callers cannot tell it from a bar that stands at 0.
    return GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    if (!IsWindow(hwnd))
        return FALSE;
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    info.nMin = minPos;
    info.nMax = maxPos;
    // Goes through the show-or-hide step: the mask has no SIF_DISABLENOSCROLL, so a range that
    // leaves nothing to scroll hides a window's own bar.
    SetScrollInfo(hwnd, bar, &info, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos)
{
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    // On failure neither output is written; on success either pointer may be null.
    if (!GetScrollInfo(hwnd, bar, &info))
        return FALSE;
    if (minPos)
        *minPos = info.nMin;
    if (maxPos)
        *maxPos = info.nMax;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (!IsWindow(hwnd))
        return FALSE;
    if (bar == SB_CTL) {
        // A control is a window of its own and is shown or hidden whole; a standard bar is a style
        // bit of its window.
        ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    if (bar != SB_HORZ && bar != SB_VERT && bar != SB_BOTH)
        return FALSE;
    ShowStandard(hwnd, bar, show != FALSE);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows)
{
    if (!IsWindow(hwnd))
        return FALSE;
    if (bar == SB_CTL)
        return static_cast<BOOL>(SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
    bool changed = false;
    {
        lum::RecursiveMutexLock guard(TreeLock());
        auto window = FindWindowObject(hwnd);
        if (!window)
            return FALSE;
        // Visits both bars under a single lock, so SB_BOTH updates the pair together; otherwise
        // the bar that was not named is skipped.
        for (int b : { SB_HORZ, SB_VERT }) {
            if (bar != SB_BOTH && static_cast<int>(bar) != b)
                continue;
            ScrollState* s = StandardState(*window, b);
            changed = changed || s->disabled != arrows;
            s->disabled = arrows & ESB_DISABLE_BOTH;
        }
    }
    if (changed) {
        if (bar == SB_BOTH || bar == SB_HORZ)
            RedrawScrollBar(hwnd, SB_HORZ, ScrollPart::None);
        if (bar == SB_BOTH || bar == SB_VERT)
            RedrawScrollBar(hwnd, SB_VERT, ScrollPart::None);
    }
    return changed ? TRUE : FALSE;
}

BOOL GetScrollBarInfo(HWND hwnd, LONG object, PSCROLLBARINFO info)
{
    if (!info || !IsWindow(hwnd))
        return FALSE;
    // SB_HORZ is 0, so an unknown object needs -1 to be told apart from a real bar.
    int bar = object == OBJID_HSCROLL ? SB_HORZ : object == OBJID_VSCROLL ? SB_VERT : object == OBJID_CLIENT ? SB_CTL : -1;
    if (bar < 0 || (bar == SB_CTL && !IsScrollBarControl(hwnd)))
        return FALSE;
    ScrollState state;
    if (!ReadScrollState(hwnd, bar, &state))
        return FALSE;
    bool vertical = bar == SB_CTL ? ControlIsVertical(hwnd) : bar == SB_VERT;
    info->rcScrollBar = ScrollBarScreenRect(hwnd, bar);
    // Length runs along the bar and thickness across it: a vertical bar 16 wide and 160 high gives
    // 160 and 16.
    int length = vertical ? info->rcScrollBar.bottom - info->rcScrollBar.top
                          : info->rcScrollBar.right - info->rcScrollBar.left;
    int thickness = vertical ? info->rcScrollBar.right - info->rcScrollBar.left
                             : info->rcScrollBar.bottom - info->rcScrollBar.top;
    ScrollLayout l = ScrollLayout::Of(state, std::max(length, 0), std::max(thickness, 0));
    info->dxyLineButton = l.arrow;
    info->xyThumbTop = l.thumbStart;
    info->xyThumbBottom = l.thumbEnd;
    // Entry 0 describes the whole bar and entries 1 to 5 follow ScrollPart. The array is cleared
    // first because the lines below only add bits.
    std::fill(std::begin(info->rgstate), std::end(info->rgstate), 0u);
    bool visible = bar == SB_CTL ? IsWindowVisible(hwnd) != FALSE : Shown(hwnd, bar);
    if (!visible)
        info->rgstate[0] |= STATE_SYSTEM_INVISIBLE;
    if (!state.Scrollable() || state.disabled == ESB_DISABLE_BOTH)
        info->rgstate[0] |= STATE_SYSTEM_UNAVAILABLE;
    if (state.disabled & ESB_DISABLE_LTUP)
        info->rgstate[1] |= STATE_SYSTEM_UNAVAILABLE;
    if (state.disabled & ESB_DISABLE_RTDN)
        info->rgstate[5] |= STATE_SYSTEM_UNAVAILABLE;
    // Equal ends, such as 0 and 0, mean the layout has no thumb.
    if (l.thumbEnd <= l.thumbStart)
        info->rgstate[3] |= STATE_SYSTEM_INVISIBLE;
    return TRUE;
}
