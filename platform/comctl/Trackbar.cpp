// "msctls_trackbar32": a thumb moved along a channel between a minimum and a
// maximum, by mouse and keys, reporting through WM_HSCROLL / WM_VSCROLL.
#include "comctl/CommonClasses.h"
#include "comctl/ControlSupport.h"

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

namespace {

using namespace lum::comctl;

// Turns mouse presses, drags, wheel turns and navigation keys into an integer position between two
// limits, and draws the channel, tics and thumb for it. TrackbarProc fetches the per-window state
// and hands it to free helpers; Offset and ValueAt convert between values and pixels over the same
// ChannelRect, so painting and dragging agree. User input moves the position through MoveTo, which
// clamps and repaints, and then Notify tells the parent; a position set by message is not
// reported. A drag or a paging press lasts from the button going down until its release or the
// loss of capture.
constexpr int kThumbWidth = 11;  // along the channel
constexpr int kMaxThumbLength = 21; // across the channel
constexpr int kChannelThickness = 4;
constexpr int kTicLength = 3;

struct Trackbar {
    int min { 0 };
    int max { 100 };
    int pos { 0 };
    int lineSize { 1 };
    int pageSize { 20 };
    bool pageSizeSet { false }; // else a fifth of the range
    int ticFreq { 1 };
    std::set<int> tics;   // explicit tics between the end tics
    int thumbLength { 0 }; // across; 0 = from the client size
    bool dragging { false };
    int dragOffset { 0 };  // from the pointer to the thumb's centre, along the channel
    bool paging { false };
    int pageCode { 0 };
    POINT pagePoint {};
    bool focused { false };
    int wheelRest { 0 }; // wheel turns short of a notch, kept for the next

    // std::clamp needs an upper bound that is not below the lower one, so a range whose max is
    // under min is treated as the single value min. With min 50 and max 10 the position becomes
    // 50.
    void ClampPos() { pos = std::clamp(pos, min, std::max(min, max)); }
    // Callers store the new limit first and then call this. Until a page size is set by message it
    // follows the range: 0 to 100 gives 20, while 0 to 3 gives 3 / 5 = 0, raised to 1 so that
    // paging still moves.
    void RangeChanged()
    {
        if (!pageSizeSet)
            pageSize = std::max(1, (max - min) / 5);
        ClampPos();
    }
};

bool IsVertical(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & TBS_VERT) != 0; }

// A length set by message wins; otherwise room is left for a tic and a gap on both sides of the
// thumb. A client 30 across gives 30 - 12 = 18, one of 15 is held up to 8 and one of 40 is held
// down to 21.
int ThumbLength(HWND hwnd, const Trackbar& bar)
{
    if (bar.thumbLength > 0)
        return bar.thumbLength;
    RECT client;
    GetClientRect(hwnd, &client);
    int across = IsVertical(hwnd) ? client.right : client.bottom;
    return std::clamp(across - 2 * (kTicLength + 3), 8, kMaxThumbLength);
}

// The channel, in client coordinates: where the thumb's centre can go, widened by half a thumb.
RECT ChannelRect(HWND hwnd, const Trackbar& bar)
{
    // The rectangle built here runs along the travel of the thumb's centre: its ends lie 5 + 2 = 7
    // pixels inside the client, so that half a thumb still fits beyond them. Paint and
    // TBM_GETCHANNELRECT add that half themselves with InflateRect.
    RECT client;
    GetClientRect(hwnd, &client);
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    bool vertical = (style & TBS_VERT) != 0;
    int length = ThumbLength(hwnd, bar);
    int across = vertical ? client.right : client.bottom;
    // Ticks above (left) push the thumb towards the other side, and both sides centre it.
    int thumbStart;
    // With 30 across and a thumb of 18, the thumb starts at 6 when centred, at 9 with TBS_TOP and
    // at 3 otherwise. In the last two cases the max with 0 keeps a thumb longer than the client
    // from starting at a negative place.
    if (style & TBS_BOTH || style & TBS_NOTICKS)
        thumbStart = (across - length) / 2;
    else if (style & TBS_TOP)
        thumbStart = std::max(0, across - length - 3);
    else
        thumbStart = std::min(3, std::max(0, across - length));
    // ThumbRect subtracts this same halved difference to get back to the thumb's start, so the two
    // expressions must change together.
    int channelStart = thumbStart + (length - kChannelThickness) / 2;
    RECT r;
    if (vertical)
        r = { channelStart, kThumbWidth / 2 + 2, channelStart + kChannelThickness, client.bottom - kThumbWidth / 2 - 2 };
    else
        r = { kThumbWidth / 2 + 2, channelStart, client.right - kThumbWidth / 2 - 2, channelStart + kChannelThickness };
    return r;
}

// Distance along the channel of a value.
int Offset(HWND hwnd, const Trackbar& bar, int value)
{
    RECT ch = ChannelRect(hwnd, bar);
    int extent = IsVertical(hwnd) ? ch.bottom - ch.top : ch.right - ch.left;
    // The span and the product below are taken in 64 bits because the difference of two ints, and
    // its product with the pixel extent, can exceed an int. For 0 to 100 over 186 pixels the value
    // 33 gives 61. An empty or reversed range gives 0, which also avoids dividing by zero.
    long long span = static_cast<long long>(bar.max) - bar.min;
    if (span <= 0 || extent <= 0)
        return 0;
    return static_cast<int>((static_cast<long long>(value) - bar.min) * extent / span);
}

// Centres the thumb on the channel in both directions. The full width is added to the start
// instead of half to each side, since 11 / 2 drops the odd pixel: a centre of 100 gives 95 to 106.
RECT ThumbRect(HWND hwnd, const Trackbar& bar)
{
    RECT ch = ChannelRect(hwnd, bar);
    int length = ThumbLength(hwnd, bar);
    int at = Offset(hwnd, bar, bar.pos);
    if (IsVertical(hwnd)) {
        int centre = ch.top + at;
        int start = ch.left - (length - kChannelThickness) / 2;
        return { start, centre - kThumbWidth / 2, start + length, centre - kThumbWidth / 2 + kThumbWidth };
    }
    int centre = ch.left + at;
    int start = ch.top - (length - kChannelThickness) / 2;
    return { centre - kThumbWidth / 2, start, centre - kThumbWidth / 2 + kThumbWidth, start + length };
}

// The value nearest a point's place along the channel.
int ValueAt(HWND hwnd, const Trackbar& bar, int along)
{
    RECT ch = ChannelRect(hwnd, bar);
    bool vertical = IsVertical(hwnd);
    int start = vertical ? ch.top : ch.left;
    int extent = vertical ? ch.bottom - ch.top : ch.right - ch.left;
    if (extent <= 0)
        return bar.min;
    long long span = static_cast<long long>(bar.max) - bar.min;
    // Adding the extent to a doubled numerator before dividing by twice the extent rounds to the
    // nearest value instead of down. For 0 to 100 over 186 pixels, a point 61 pixels in gives
    // (12200 + 186) / 372 = 33. Points beyond the channel's ends are clamped in the next step.
    long long value = bar.min + ((static_cast<long long>(along) - start) * span * 2 + extent) / (2 * extent);
    return static_cast<int>(std::clamp<long long>(value, bar.min, std::max(bar.min, bar.max)));
}

// The parent is told synchronously, with this window's handle in lParam. A position goes along
// with the two thumb codes alone and has just the high 16 bits, so 70000 arrives as 4464;
// TBM_GETPOS gives the full value.
void Notify(HWND hwnd, int code, int pos)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    UINT msg = IsVertical(hwnd) ? WM_VSCROLL : WM_HSCROLL;
    WPARAM wParam = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? MAKEWPARAM(code, pos) : MAKEWPARAM(code, 0);
    SendMessage(parent, msg, wParam, reinterpret_cast<LPARAM>(hwnd));
}

// Accepts a target outside the range, so callers need not clamp their steps. It repaints on a real
// change but tells the parent nothing; callers that act for the user follow it with Notify.
void MoveTo(HWND hwnd, Trackbar& bar, int value)
{
    int old = bar.pos;
    bar.pos = value;
    bar.ClampPos();
    if (bar.pos != old)
        InvalidateRect(hwnd, nullptr, FALSE);
}

// The tics drawn: both ends, explicit ones, and every ticFreq-th value with TBS_AUTOTICKS.
std::vector<int> AllTics(HWND hwnd, const Trackbar& bar)
{
    std::vector<int> out;
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    if (style & TBS_NOTICKS)
        return out;
    out.push_back(bar.min);
    if (style & TBS_AUTOTICKS) {
        int freq = std::max(1, bar.ticFreq);
        int drawn = 0;
        // The long long counter can pass INT_MAX without wrapping when max is close to it, and the
        // cap of 4096 bounds the work for a huge range. With 0 to 10 and a frequency of 3 the loop
        // adds 3, 6 and 9; the ends are added outside it.
        for (long long v = static_cast<long long>(bar.min) + freq; v < bar.max && drawn < 4096; v += freq, ++drawn)
            out.push_back(static_cast<int>(v));
    }
    // TBM_SETTIC accepts the end values as well, and the range may have shrunk since, so tics at
    // or beyond the ends are left out here.
    for (int t : bar.tics)
        if (t > bar.min && t < bar.max)
            out.push_back(t);
    out.push_back(bar.max);
    return out;
}

// Asks the parent about one part when it wanted item notifications; answers whether to skip drawing it.
bool CustomDrawItem(HWND hwnd, HDC dc, bool itemDraw, DWORD part, const RECT& rc, DWORD stage)
{
    // Unless the parent asked for item notifications in the first stage it hears nothing about the
    // parts, and they are drawn as usual.
    if (!itemDraw)
        return false;
    NMCUSTOMDRAW cd;
    cd.dwDrawStage = stage;
    cd.hdc = dc;
    cd.rc = rc;
    cd.dwItemSpec = part;
    return (SendNotify(hwnd, NM_CUSTOMDRAW, &cd.hdr) & CDRF_SKIPDEFAULT) != 0;
}

// Draws from back to front: background, tics, channel, thumb, focus rectangle. WM_ERASEBKGND
// erases nothing, so the background fill here is what removes the thumb from its old place.
void Paint(HWND hwnd, Trackbar& bar)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    bool vertical = (style & TBS_VERT) != 0;

    // The parent may colour the background as it does for statics.
    HWND parent = GetParent(hwnd);
    HBRUSH back = parent ? reinterpret_cast<HBRUSH>(SendMessage(parent, WM_CTLCOLORSTATIC,
                                                                  reinterpret_cast<WPARAM>(dc),
                                                                  reinterpret_cast<LPARAM>(hwnd)))
                         : nullptr;
    NMCUSTOMDRAW cd;
    cd.dwDrawStage = CDDS_PREPAINT;
    cd.hdc = dc;
    cd.rc = client;
    LRESULT wants = SendNotify(hwnd, NM_CUSTOMDRAW, &cd.hdr);
    // A parent that draws everything itself ends the painting here, and BeginPaint still needs its
    // EndPaint on this early way out.
    if (wants & CDRF_SKIPDEFAULT) {
        EndPaint(hwnd, &ps);
        return;
    }
    bool itemDraw = (wants & CDRF_NOTIFYITEMDRAW) != 0;
    if (!(style & TBS_TRANSPARENTBKGND))
        FillRect(dc, &client, back ? back : GetSysColorBrush(COLOR_BTNFACE));

    RECT channel = ChannelRect(hwnd, bar);
    RECT thumb = ThumbRect(hwnd, bar);

    if (!CustomDrawItem(hwnd, dc, itemDraw, TBCD_TICS, client, CDDS_ITEMPREPAINT)) {
        COLORREF ticColor = SysColor(COLOR_BTNTEXT);
        // With neither style the tics lie after the thumb, that is below it or to its right;
        // TBS_TOP moves them before it and TBS_BOTH gives both rows. TBS_NOTICKS needs no test,
        // because AllTics is empty then.
        bool before = (style & TBS_TOP) || (style & TBS_BOTH);
        bool after = !(style & TBS_TOP) || (style & TBS_BOTH);
        for (int t : AllTics(hwnd, bar)) {
            int at = Offset(hwnd, bar, t);
            if (vertical) {
                int y = channel.top + at;
                if (before)
                    DrawLine(dc, thumb.left - 2 - kTicLength, y, thumb.left - 2, y, ticColor);
                if (after)
                    DrawLine(dc, thumb.right + 1, y, thumb.right + 1 + kTicLength, y, ticColor);
            } else {
                int x = channel.left + at;
                if (before)
                    DrawLine(dc, x, thumb.top - 2 - kTicLength, x, thumb.top - 2, ticColor);
                if (after)
                    DrawLine(dc, x, thumb.bottom + 1, x, thumb.bottom + 1 + kTicLength, ticColor);
            }
        }
    }
    if (!CustomDrawItem(hwnd, dc, itemDraw, TBCD_CHANNEL, channel, CDDS_ITEMPREPAINT)) {
        // The drawn channel is 5 pixels longer at each end than the centre's travel, so that a
        // thumb at its limit still has channel under it.
        RECT edge = channel;
        if (vertical)
            InflateRect(&edge, 0, kThumbWidth / 2);
        else
            InflateRect(&edge, kThumbWidth / 2, 0);
        FillSolid(dc, edge, SysColor(COLOR_WINDOW));
        DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    }
    if (!(style & TBS_NOTHUMB) && !CustomDrawItem(hwnd, dc, itemDraw, TBCD_THUMB, thumb, CDDS_ITEMPREPAINT)) {
        RECT t = thumb;
        FillSolid(dc, t, SysColor(IsWindowEnabled(hwnd) ? COLOR_BTNFACE : COLOR_BTNSHADOW));
        DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
    }
    if (bar.focused) {
        RECT f = client;
        DrawFocusRect(dc, &f);
    }
    if (wants & CDRF_NOTIFYPOSTPAINT) {
        cd.dwDrawStage = CDDS_POSTPAINT;
        SendNotify(hwnd, NM_CUSTOMDRAW, &cd.hdr);
    }
    EndPaint(hwnd, &ps);
}

int Along(HWND hwnd, POINT pt) { return IsVertical(hwnd) ? pt.y : pt.x; }

// One page towards the pointer, while it is still beyond the thumb.
void PageTowards(HWND hwnd, Trackbar& bar)
{
    RECT thumb = ThumbRect(hwnd, bar);
    int along = Along(hwnd, bar.pagePoint);
    int thumbStart = IsVertical(hwnd) ? thumb.top : thumb.left;
    int thumbEnd = IsVertical(hwnd) ? thumb.bottom : thumb.right;
    // A step stops at the value under the pointer: from 80 with a page of 20 and the pointer at
    // 10, repeated calls give 60, 40, 20 and 10. The direction was fixed at the press, so a
    // pointer moved across the thumb halts the paging instead of reversing it, and nothing is sent
    // then.
    if (bar.pageCode == TB_PAGEUP && along < thumbStart)
        MoveTo(hwnd, bar, std::max(bar.pos - bar.pageSize, ValueAt(hwnd, bar, along)));
    else if (bar.pageCode == TB_PAGEDOWN && along >= thumbEnd)
        MoveTo(hwnd, bar, std::min(bar.pos + bar.pageSize, ValueAt(hwnd, bar, along)));
    else
        return;
    Notify(hwnd, bar.pageCode, bar.pos);
}

// Turns a key into a scroll code and a target, which MoveTo clamps. The parent is notified even if
// the position was already at its limit. Up lowers the value and Down raises it in vertical bars
// too.
void KeyDown(HWND hwnd, Trackbar& bar, WPARAM key)
{
    int code;
    int target;
    switch (key) {
    case VK_LEFT:
    case VK_UP: code = TB_LINEUP; target = bar.pos - bar.lineSize; break;
    case VK_RIGHT:
    case VK_DOWN: code = TB_LINEDOWN; target = bar.pos + bar.lineSize; break;
    case VK_PRIOR: code = TB_PAGEUP; target = bar.pos - bar.pageSize; break;
    case VK_NEXT: code = TB_PAGEDOWN; target = bar.pos + bar.pageSize; break;
    case VK_HOME: code = TB_TOP; target = bar.min; break;
    case VK_END: code = TB_BOTTOM; target = bar.max; break;
    default: return;
    }
    MoveTo(hwnd, bar, target);
    Notify(hwnd, code, bar.pos);
}

constexpr UINT_PTR kPageTimer = 1;

} // namespace

namespace lum::comctl {

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // StateFor can come back with no state, and the message then gets default handling, because
    // the cases below all need it.
    Trackbar* bar = StateFor<Trackbar>(hwnd, msg, lParam);
    if (!bar)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    // Setters pass their wParam redraw flag here. TBM_SETPOS repaints on a change even when the
    // flag is 0, since MoveTo does so itself.
    auto redraw = [&](WPARAM flag) {
        if (flag)
            InvalidateRect(hwnd, nullptr, FALSE);
    };
    switch (msg) {
    // Reports the erasing as done because Paint fills the background; doing both would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(hwnd, *bar);
        return 0;
    // Keeps the arrow keys for the thumb; a dialog would otherwise use them to move the focus.
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        bar->focused = msg == WM_SETFOCUS;
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SIZE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    // The class takes double-clicks like the other controls; the second of
    // two quick presses is a press all the same, or quick taps would be lost.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd);
        POINT pt = PointFromLParam(lParam);
        RECT thumb = ThumbRect(hwnd, *bar);
        // Capture keeps the moves and the release coming here after the pointer leaves the window,
        // so that the drag or paging gets its end.
        SetCapture(hwnd);
        if (PtInRect(&thumb, pt)) {
            bar->dragging = true;
            int centre = IsVertical(hwnd) ? (thumb.top + thumb.bottom) / 2 : (thumb.left + thumb.right) / 2;
            // Keeps the grabbed spot under the pointer: pressed 3 pixels right of the centre, the
            // offset is -3, and a later pointer at 103 puts the centre at 100. Without it the
            // thumb would jump at the first move.
            bar->dragOffset = centre - Along(hwnd, pt);
        } else {
            bar->paging = true;
            bar->pagePoint = pt;
            int thumbStart = IsVertical(hwnd) ? thumb.top : thumb.left;
            bar->pageCode = Along(hwnd, pt) < thumbStart ? TB_PAGEUP : TB_PAGEDOWN;
            // The first page is taken at once, and the timer repeats it every 250 ms while the
            // press lasts.
            PageTowards(hwnd, *bar);
            SetTimer(hwnd, kPageTimer, 250, nullptr);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (bar->dragging) {
            int value = ValueAt(hwnd, *bar, Along(hwnd, PointFromLParam(lParam)) + bar->dragOffset);
            if (value != bar->pos) {
                MoveTo(hwnd, *bar, value);
                Notify(hwnd, TB_THUMBTRACK, bar->pos);
            }
        } else if (bar->paging) {
            // Moves only record where the pointer is; the next timer tick does the paging.
            bar->pagePoint = PointFromLParam(lParam);
        }
        return 0;
    case WM_TIMER:
        if (wParam == kPageTimer && bar->paging)
            PageTowards(hwnd, *bar);
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        // The flags are copied and cleared before ReleaseCapture because that call re-enters this
        // case through WM_CAPTURECHANGED; flags still set would send the closing notifications
        // twice. Capture lost to another window ends a drag in the same way, at the position
        // reached.
        bool wasDragging = bar->dragging;
        bool wasPaging = bar->paging;
        bar->dragging = false;
        bar->paging = false;
        KillTimer(hwnd, kPageTimer);
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd)
            ReleaseCapture(); // sends WM_CAPTURECHANGED, now with nothing in progress
        if (wasDragging)
            Notify(hwnd, TB_THUMBPOSITION, bar->pos);
        if (wasDragging || wasPaging)
            Notify(hwnd, TB_ENDTRACK, 0);
        return 0;
    }
    case WM_KEYDOWN:
        KeyDown(hwnd, *bar, wParam);
        return 0;
    case WM_MOUSEWHEEL: {
        // A wheel turned elsewhere (handed to the focus because nothing under
        // the pointer took it, or turned outside the program's windows) leaves
        // the value alone: the user did not point at it.
        if (!WheelIsOver(hwnd, lParam))
            return 0;
        // Each notch moves the thumb the wheel's line count of lines (a page
        // where the wheel scrolls by pages), a notch away from the user towards
        // the minimum, as the Up key does.
        bar->wheelRest += GET_WHEEL_DELTA_WPARAM(wParam);
        // Division cuts towards zero, so both directions gather alike: three turns of 40 make one
        // notch and leave 0, while a turn of -150 makes one notch the other way and leaves -30.
        const int notches = bar->wheelRest / WHEEL_DELTA;
        if (notches == 0)
            return 0;
        bar->wheelRest -= notches * WHEEL_DELTA;
        UINT lines = 3;
        SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        // UINT_MAX: the wheel scrolls a page per notch.
        const long long step = lines == UINT_MAX ? bar->pageSize : static_cast<long long>(lines) * bar->lineSize;
        // The target is worked out in 64 bits and held to what an int can store before the cast;
        // MoveTo then applies the range. At 50, with 3 lines of size 1, a notch away from the user
        // gives 47.
        const long long target = std::clamp(bar->pos - notches * step, static_cast<long long>(INT_MIN),
                                            static_cast<long long>(INT_MAX));
        MoveTo(hwnd, *bar, static_cast<int>(target));
        // The wheel has no release of its own, so the step and its TB_ENDTRACK are sent together.
        Notify(hwnd, notches > 0 ? TB_LINEUP : TB_LINEDOWN, bar->pos);
        Notify(hwnd, TB_ENDTRACK, 0);
        return 0;
    }
    case WM_KEYUP:
        // Ends what KeyDown began for these same keys; a held key repeats its key-down but has one
        // key-up.
        switch (wParam) {
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
        case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
            Notify(hwnd, TB_ENDTRACK, 0);
        }
        return 0;
    case TBM_GETPOS:
        return bar->pos;
    case TBM_GETRANGEMIN:
        return bar->min;
    case TBM_GETRANGEMAX:
        return bar->max;
    case TBM_SETPOS:
        MoveTo(hwnd, *bar, static_cast<int>(lParam));
        redraw(wParam);
        return 0;
    case TBM_SETRANGE:
        // Both limits travel as signed 16-bit halves: -10 arrives as 0xFFF6 and the SHORT cast
        // restores it. Wider ranges need TBM_SETRANGEMIN and TBM_SETRANGEMAX.
        bar->min = static_cast<SHORT>(LOWORD(lParam));
        bar->max = static_cast<SHORT>(HIWORD(lParam));
        bar->RangeChanged();
        redraw(wParam);
        return 0;
    case TBM_SETRANGEMIN:
        bar->min = static_cast<int>(lParam);
        bar->RangeChanged();
        redraw(wParam);
        return 0;
    case TBM_SETRANGEMAX:
        bar->max = static_cast<int>(lParam);
        bar->RangeChanged();
        redraw(wParam);
        return 0;
    case TBM_SETTIC: {
        int tic = static_cast<int>(lParam);
        if (tic < bar->min || tic > bar->max)
            return FALSE;
        // The set keeps the tics sorted and drops repeats; a repeated tic still answers TRUE.
        bar->tics.insert(tic);
        InvalidateRect(hwnd, nullptr, FALSE);
        return TRUE;
    }
    case TBM_GETTIC: {
        // Indexes the explicit tics in ascending order. End tics and automatic ones are not
        // counted here, unlike in TBM_GETNUMTICS.
        int index = static_cast<int>(wParam);
        if (index < 0 || index >= static_cast<int>(bar->tics.size()))
            return -1;
        return *std::next(bar->tics.begin(), index);
    }
    case TBM_GETNUMTICS:
        return (GetWindowLong(hwnd, GWL_STYLE) & TBS_NOTICKS) ? 0 : static_cast<LRESULT>(AllTics(hwnd, *bar).size());
    case TBM_CLEARTICS:
        bar->tics.clear();
        redraw(wParam);
        return 0;
    case TBM_SETTICFREQ:
        bar->ticFreq = std::max(1, static_cast<int>(wParam));
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case TBM_SETPAGESIZE: {
        int old = bar->pageSize;
        bar->pageSize = static_cast<int>(lParam);
        // From now on RangeChanged leaves the page size alone.
        bar->pageSizeSet = true;
        return old;
    }
    case TBM_GETPAGESIZE:
        return bar->pageSize;
    case TBM_SETLINESIZE: {
        int old = bar->lineSize;
        bar->lineSize = static_cast<int>(lParam);
        return old;
    }
    case TBM_GETLINESIZE:
        return bar->lineSize;
    case TBM_GETTHUMBRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = ThumbRect(hwnd, *bar);
        return 0;
    case TBM_GETCHANNELRECT:
        if (lParam) {
            // Reports the channel as Paint draws it, half a thumb longer at each end than
            // ChannelRect.
            RECT r = ChannelRect(hwnd, *bar);
            if (IsVertical(hwnd))
                InflateRect(&r, 0, kThumbWidth / 2);
            else
                InflateRect(&r, kThumbWidth / 2, 0);
            *reinterpret_cast<RECT*>(lParam) = r;
        }
        return 0;
    case TBM_SETTHUMBLENGTH:
        bar->thumbLength = static_cast<int>(wParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case TBM_GETTHUMBLENGTH:
        return ThumbLength(hwnd, *bar);
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace lum::comctl
