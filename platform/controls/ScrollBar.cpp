// The scroll bar model, layout, painting and press tracking shared by the
// standard bars of windows and the "ScrollBar" control.
#include "controls/ScrollBar.h"

#include "controls/ControlCommon.h"

#include "gdi.h"

#include <algorithm>

namespace lum::controls {

namespace {

// In pixels. A track too short even for this gets no thumb at all, as ScrollLayout::Of then
// returns early.
constexpr int kMinThumb = 8;
// Private timer of a tracked bar; ids this high are not used by programs.
constexpr UINT_PTR kRepeatTimer = 0xFFF1;
// Wait before the first repeat. Each tick then re-arms the timer with the shorter period below.
constexpr UINT kRepeatDelayMs = 400;
constexpr UINT kRepeatRateMs = 50;

// The horizontal codes SB_LINELEFT, SB_PAGELEFT and so on have the same values, so one mapping
// serves both directions. Thumb has no step code and ends in the default; TrackScrollBar calls
// this only for arrows and page areas.
WORD CodeOf(ScrollPart part)
{
    switch (part) {
    case ScrollPart::FirstArrow: return SB_LINEUP;
    case ScrollPart::FirstPage: return SB_PAGEUP;
    case ScrollPart::SecondPage: return SB_PAGEDOWN;
    case ScrollPart::SecondArrow: return SB_LINEDOWN;
    default: return SB_ENDSCROLL;
    }
}

// The send is synchronous: by the time it returns, the receiver may have changed the range or
// position, or destroyed the window. TrackScrollBar therefore measures again before relying on the
// layout.
void Send(const ScrollTarget& target, WORD code, int pos)
{
    UINT msg = target.vertical ? WM_VSCROLL : WM_HSCROLL;
    // Only 16 bits of the position fit, so 70000 arrives as 4464. During a drag, Fill reports the
    // full value in nTrackPos.
    WPARAM wParam = MAKEWPARAM(code, static_cast<WORD>(pos));
    if (target.bar == SB_CTL)
        SendMessage(target.notify, msg, wParam, reinterpret_cast<LPARAM>(target.hwnd));
    else
        SendMessage(target.notify, msg, wParam, 0);
}

struct BarGeometry {
    ScrollState state;
    RECT screen {};
    ScrollLayout layout;
    int Along(POINT pt, bool vertical) const { return vertical ? pt.y - screen.top : pt.x - screen.left; }
    bool Contains(POINT pt) const { return PtInRect(&screen, pt) != FALSE; }
};

// On failure `g` may hold a new state next to an old layout, so use it only when this returns
// true.
bool Measure(const ScrollTarget& target, BarGeometry& g)
{
    if (!ReadScrollState(target.hwnd, target.bar, &g.state))
        return false;
    g.screen = ScrollBarScreenRect(target.hwnd, target.bar);
    int length = target.vertical ? g.screen.bottom - g.screen.top : g.screen.right - g.screen.left;
    int thickness = target.vertical ? g.screen.right - g.screen.left : g.screen.bottom - g.screen.top;
    if (length <= 0 || thickness <= 0)
        return false;
    g.layout = ScrollLayout::Of(g.state, length, thickness);
    return true;
}

// The messages the tracking loop consumes itself. Button-down and double-click are included so
// that a second press does not reach the window procedure during tracking.
bool IsMouse(UINT m)
{
    return m == WM_MOUSEMOVE || m == WM_LBUTTONUP || m == WM_NCMOUSEMOVE || m == WM_NCLBUTTONUP || m == WM_LBUTTONDOWN
        || m == WM_NCLBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_NCLBUTTONDBLCLK;
}

} // namespace

// The last position at which a whole page still fits: 0..99 with page 10 gives 90. A page of 0 or
// 1 gives max itself. The result is never below min, which the std::clamp calls with these bounds
// require.
int ScrollState::MaxPos() const
{
    int span = page > 0 ? static_cast<int>(page) - 1 : 0;
    return std::max(min, max - span);
}

// The range includes both ends, so 0..99 holds 100 units: page 100 shows everything and returns
// false, page 99 leaves one step. The 64-bit subtraction keeps a very wide range from overflowing.
bool ScrollState::Scrollable() const
{
    if (max <= min)
        return false;
    return page == 0 || static_cast<long long>(max) - min >= static_cast<long long>(page);
}

// The order matters: the page is limited by the new range, and the position by both. Clamping runs
// whatever the mask says, so setting only page 10 on 0..99 moves position 95 to 90. Returns the
// position actually in force.
int ScrollState::Apply(const SCROLLINFO& info)
{
    if (info.fMask & SIF_RANGE) {
        min = info.nMin;
        max = info.nMax;
    }
    if (info.fMask & SIF_PAGE) {
        long long range = static_cast<long long>(max) - min + 1;
        page = range <= 0 ? 0 : static_cast<UINT>(std::min<long long>(info.nPage, range));
    }
    if (info.fMask & SIF_POS)
        pos = info.nPos;
    pos = std::clamp(pos, min, MaxPos());
    trackPos = std::clamp(trackPos, min, MaxPos());
    return pos;
}

void ScrollState::Fill(SCROLLINFO& info) const
{
    if (info.fMask & SIF_RANGE) {
        info.nMin = min;
        info.nMax = max;
    }
    if (info.fMask & SIF_PAGE)
        info.nPage = page;
    if (info.fMask & SIF_POS)
        info.nPos = pos;
    // Outside a drag trackPos may be stale, so the settled position is reported instead.
    if (info.fMask & SIF_TRACKPOS)
        info.nTrackPos = tracking ? trackPos : pos;
}

// All offsets are pixels from the start of the bar, whichever way it runs. The early returns leave
// the thumb unset; users of the layout test thumbEnd > thumbStart before relying on it.
ScrollLayout ScrollLayout::Of(const ScrollState& state, int length, int thickness)
{
    ScrollLayout l;
    l.length = length;
    // A bar too short for two square arrows splits its length between them: length 20 with
    // thickness 16 gives two arrows of 10 and no track.
    l.arrow = length < 2 * thickness ? length / 2 : thickness;
    int track = length - 2 * l.arrow;
    if (!state.Scrollable() || state.disabled == ESB_DISABLE_BOTH || track <= 0)
        return l;
    long long range = static_cast<long long>(state.max) - state.min + 1;
    // The thumb takes the page's share of the track: track 168, page 10 and range 100 give 16
    // pixels. Without a page it is as long as the bar is thick.
    int thumb = state.page ? static_cast<int>(std::max<long long>(track * static_cast<long long>(state.page) / range,
                                                                  kMinThumb))
                           : std::min(thickness, track);
    if (thumb > track)
        return l;
    int p = state.tracking ? state.trackPos : state.pos;
    int span = state.MaxPos() - state.min;
    // With track 168, thumb 16, arrow 16 and positions 0..90, position 45 gives 152 * 45 / 90 =
    // 76, so the thumb starts at 92. The product is 64-bit because positions may be large.
    int offset = span > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * (p - state.min) / span) : 0;
    l.thumbStart = l.arrow + std::clamp(offset, 0, track - thumb);
    l.thumbEnd = l.thumbStart + thumb;
    return l;
}

// Each part includes its first pixel and excludes its end, so thumbEnd itself belongs to
// SecondPage. Without a thumb the track gives None, and a press there does nothing.
ScrollPart ScrollLayout::PartAt(int offset) const
{
    if (offset < 0 || offset >= length)
        return ScrollPart::None;
    if (offset < arrow)
        return ScrollPart::FirstArrow;
    if (offset >= length - arrow)
        return ScrollPart::SecondArrow;
    if (thumbEnd <= thumbStart)
        return ScrollPart::None;
    if (offset < thumbStart)
        return ScrollPart::FirstPage;
    if (offset < thumbEnd)
        return ScrollPart::Thumb;
    return ScrollPart::SecondPage;
}

// The inverse of the thumb placement in Of: `start` is the wanted thumb start, and adding travel /
// 2 rounds to the nearest position. With travel 152, span 90 and arrow 16, start 93 gives (77 * 90
// + 76) / 152 = 46, where plain division would give 45.
int ScrollLayout::PositionAt(const ScrollState& state, int start) const
{
    int travel = (length - 2 * arrow) - (thumbEnd - thumbStart);
    if (travel <= 0)
        return state.min;
    int span = state.MaxPos() - state.min;
    long long offset = std::clamp(start - arrow, 0, travel);
    int pos = state.min + static_cast<int>((offset * span + travel / 2) / travel);
    return std::clamp(pos, state.min, state.MaxPos());
}

void PaintScrollBar(HDC dc, const RECT& rect, bool vertical, const ScrollState& state, ScrollPart pressed,
                    HBRUSH background)
{
    int length = vertical ? rect.bottom - rect.top : rect.right - rect.left;
    int thickness = vertical ? rect.right - rect.left : rect.bottom - rect.top;
    if (length <= 0 || thickness <= 0)
        return;
    ScrollLayout l = ScrollLayout::Of(state, length, thickness);
    // Turns a stretch along the bar into a rectangle across its full thickness, so the rest of the
    // painting ignores direction.
    auto span = [&](int from, int to) {
        return vertical ? RECT { rect.left, rect.top + from, rect.right, rect.top + to }
                        : RECT { rect.left + from, rect.top, rect.left + to, rect.bottom };
    };
    RECT track = span(l.arrow, length - l.arrow);
    FillRect(dc, &track, background ? background : GetSysColorBrush(COLOR_SCROLLBAR));
    if (pressed == ScrollPart::FirstPage && l.thumbEnd > l.thumbStart) {
        RECT r = span(l.arrow, l.thumbStart);
        FillRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
    } else if (pressed == ScrollPart::SecondPage && l.thumbEnd > l.thumbStart) {
        RECT r = span(l.thumbEnd, length - l.arrow);
        FillRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
    }
    // With nothing to scroll both arrows are greyed, even if neither is disabled by flag.
    bool all = !state.Scrollable();
    bool firstOff = all || (state.disabled & ESB_DISABLE_LTUP);
    bool secondOff = all || (state.disabled & ESB_DISABLE_RTDN);
    RECT first = span(0, l.arrow);
    RECT second = span(length - l.arrow, length);
    DrawButtonFace(dc, first, pressed == ScrollPart::FirstArrow);
    DrawButtonFace(dc, second, pressed == ScrollPart::SecondArrow);
    auto glyph = [&](RECT r, Arrow a, bool off, bool down) {
        if (down)
            OffsetRect(&r, 1, 1);
        DrawArrowGlyph(dc, r, a, GetSysColor(off ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    };
    glyph(first, vertical ? Arrow::Up : Arrow::Left, firstOff, pressed == ScrollPart::FirstArrow);
    glyph(second, vertical ? Arrow::Down : Arrow::Right, secondOff, pressed == ScrollPart::SecondArrow);
    if (l.thumbEnd > l.thumbStart)
        DrawButtonFace(dc, span(l.thumbStart, l.thumbEnd), false);
}

// Runs its own message loop and returns only when the press is over: on release, lost capture,
// destruction of the window or WM_QUIT. `screen` is the press point in screen coordinates.
void TrackScrollBar(const ScrollTarget& target, POINT screen)
{
    BarGeometry g;
    if (!Measure(target, g) || !IsWindowEnabled(target.hwnd))
        return;
    ScrollPart pressed = g.layout.PartAt(g.Along(screen, target.vertical));
    if (pressed == ScrollPart::None)
        return;
    if ((pressed == ScrollPart::FirstArrow && (g.state.disabled & ESB_DISABLE_LTUP))
        || (pressed == ScrollPart::SecondArrow && (g.state.disabled & ESB_DISABLE_RTDN)))
        return;
    SetCapture(target.hwnd);
    // Distance from the thumb's start to the pointer, kept through the drag so the thumb does not
    // jump. A press at 100 on a thumb starting at 92 gives 8; moving to 101 asks for start 93.
    const int grab = g.Along(screen, target.vertical) - g.layout.thumbStart;
    int trackPos = g.state.pos;
    POINT mouse = screen;
    if (pressed == ScrollPart::Thumb) {
        SetScrollTracking(target.hwnd, target.bar, true, trackPos);
    } else {
        Send(target, CodeOf(pressed), 0);
        SetTimer(target.hwnd, kRepeatTimer, kRepeatDelayMs, nullptr);
    }
    RedrawScrollBar(target.hwnd, target.bar, pressed);

    MSG msg;
    bool done = false;
    while (!done) {
        // A release that reached no window (outside every window) still ends the press.
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && !(GetAsyncKeyState(VK_LBUTTON) & 0x8000))
            break;
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            // Posted again so that the caller's message loop also sees the quit. The cleanup after
            // the loop still runs.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.hwnd == target.hwnd && IsMouse(msg.message)) {
            POINT pt { GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam) };
            if (msg.message >= WM_MOUSEFIRST) // non-client messages carry screen points
                ClientToScreen(target.hwnd, &pt);
            mouse = pt;
            if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP) {
                // Measured afresh on each move, since the handler of the last notification may
                // have changed the range or page.
                done = true;
            } else if (pressed == ScrollPart::Thumb && Measure(target, g)) {
                int pos = g.layout.PositionAt(g.state, g.Along(pt, target.vertical) - grab);
                if (pos != trackPos) {
                    trackPos = pos;
                    // Set before the notification, so a handler that asks for the track position
                    // gets the new one.
                    SetScrollTracking(target.hwnd, target.bar, true, trackPos);
                    Send(target, SB_THUMBTRACK, trackPos);
                    RedrawScrollBar(target.hwnd, target.bar, pressed);
                }
            }
            continue;
        }
        if (msg.message == WM_TIMER && msg.hwnd == target.hwnd && msg.wParam == kRepeatTimer) {
            // Setting the same id again replaces the first long delay with the repeat rate.
            SetTimer(target.hwnd, kRepeatTimer, kRepeatRateMs, nullptr);
            // Steps pause while the pointer is off the pressed part and resume when it returns.
            // Paging also stops once the thumb arrives under the pointer.
            if (Measure(target, g) && g.Contains(mouse)
                && g.layout.PartAt(g.Along(mouse, target.vertical)) == pressed) {
                Send(target, CodeOf(pressed), 0);
                RedrawScrollBar(target.hwnd, target.bar, pressed);
            }
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        // A dispatched message may have moved the capture or destroyed the window; either ends the
        // press.
        if (GetCapture() != target.hwnd || !IsWindow(target.hwnd))
            done = true;
    }
    if (!IsWindow(target.hwnd))
        return;
    KillTimer(target.hwnd, kRepeatTimer);
    if (pressed == ScrollPart::Thumb) {
        SetScrollTracking(target.hwnd, target.bar, false, trackPos);
        // Sent however the drag ended, even if the position never changed.
        Send(target, SB_THUMBPOSITION, trackPos);
    }
    Send(target, SB_ENDSCROLL, 0);
    // Another window may hold the capture by now, and it must keep it.
    if (GetCapture() == target.hwnd)
        ReleaseCapture();
    RedrawScrollBar(target.hwnd, target.bar, ScrollPart::None);
}

} // namespace lum::controls
