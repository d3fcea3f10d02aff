// "msctls_progress32": a bar filled in proportion to a position within a range.
#include "comctl/CommonClasses.h"
#include "comctl/ControlSupport.h"

#include <algorithm>

namespace {

using namespace lum::comctl;

// State that ProgressProc looks up by window handle and Paint draws from. Each change of range or
// position goes through Clamp, so drawing can rely on pos lying within the limits.
struct Progress {
    int low { 0 };
    int high { 100 };
    int pos { 0 };
    int step { 10 };
    // CLR_DEFAULT is a marker, not a colour. Paint resolves it to a system colour at each repaint.
    COLORREF barColor { CLR_DEFAULT };
    COLORREF backColor { CLR_DEFAULT };

    // Positions stay inside the range; an empty or reversed range pins them to low.
    int Clamp(int value) const { return high <= low ? low : std::clamp(value, low, high); }
};

void Paint(HWND hwnd, Progress& bar)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    COLORREF back = bar.backColor == CLR_DEFAULT ? SysColor(COLOR_BTNFACE) : bar.backColor;
    COLORREF fill = bar.barColor == CLR_DEFAULT ? SysColor(COLOR_HIGHLIGHT) : bar.barColor;
    FillSolid(dc, client, back);
    RECT inner = client;
    // BF_ADJUST shrinks inner to the area within the edge; the InflateRect after it leaves one
    // pixel of background around the bar.
    DrawEdge(dc, &inner, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    InflateRect(&inner, -1, -1);
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    bool vertical = (style & PBS_VERTICAL) != 0;
    int extent = vertical ? inner.bottom - inner.top : inner.right - inner.left;
    // Widened first, because the difference of two int limits can overflow an int.
    long long span = static_cast<long long>(bar.high) - bar.low;
    // Multiplies before dividing to keep the fraction: range 0 to 200, position 50 and extent 120
    // give 50 * 120 / 200 = 30 pixels. An empty or reversed range draws nothing and avoids
    // dividing by zero.
    int filled = span > 0 ? static_cast<int>((static_cast<long long>(bar.pos) - bar.low) * extent / span) : 0;
    RECT done = inner;
    if (vertical)
        done.top = inner.bottom - filled;
    else
        done.right = inner.left + filled;
    if (style & PBS_SMOOTH) {
        FillSolid(dc, done, fill);
    } else {
        // Blocks two thirds of the bar's thickness wide, with a gap of two pixels.
        int thickness = vertical ? inner.right - inner.left : inner.bottom - inner.top;
        // A thickness of 12 gives blocks of 8, so 25 filled pixels become 0-8, 10-18 and a cut-off
        // 20-25. The minimum of 2 keeps the loop advancing on very thin bars.
        int block = std::max(2, thickness * 2 / 3);
        for (int at = 0; at < filled; at += block + 2) {
            RECT cell = done;
            int end = std::min(filled, at + block);
            if (vertical) {
                // Vertical bars grow upward, so offsets are subtracted from the bottom.
                cell.bottom = inner.bottom - at;
                cell.top = inner.bottom - end;
            } else {
                cell.left = inner.left + at;
                cell.right = inner.left + end;
            }
            FillSolid(dc, cell, fill);
        }
    }
    EndPaint(hwnd, &ps);
}

// Moves to a new position; answers the old one and repaints when it changed.
LRESULT MoveTo(HWND hwnd, Progress& bar, long long value)
{
    int old = bar.pos;
    // Limits the value to int before the cast so that it cannot wrap, then to the bar's range.
    bar.pos = bar.Clamp(static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX)));
    if (bar.pos != old)
        InvalidateRect(hwnd, nullptr, FALSE);
    return old;
}

} // namespace

namespace lum::comctl {

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Progress* bar = StateFor<Progress>(hwnd, msg, lParam);
    if (!bar)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_ERASEBKGND:
        // Claims the background as erased; Paint fills the whole client area itself, which avoids
        // flicker.
        return 1;
    case WM_PAINT:
        Paint(hwnd, *bar);
        return 0;
    case PBM_SETRANGE: {
        LRESULT old = MAKELPARAM(bar->low, bar->high);
        bar->low = static_cast<WORD>(LOWORD(lParam));
        bar->high = static_cast<WORD>(HIWORD(lParam));
        // The new range may exclude the old position: 80 becomes 50 when the range shrinks to 0 to
        // 50.
        bar->pos = bar->Clamp(bar->pos);
        InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    case PBM_SETRANGE32: {
        // The answer holds 16 bits per limit, so larger old limits come back truncated.
        LRESULT old = MAKELPARAM(bar->low, bar->high);
        bar->low = static_cast<int>(wParam);
        bar->high = static_cast<int>(lParam);
        bar->pos = bar->Clamp(bar->pos);
        InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    case PBM_GETRANGE: {
        if (lParam) {
            auto* range = reinterpret_cast<PBRANGE*>(lParam);
            range->iLow = bar->low;
            range->iHigh = bar->high;
        }
        return wParam ? bar->low : bar->high;
    }
    case PBM_SETPOS:
        return MoveTo(hwnd, *bar, static_cast<int>(wParam));
    case PBM_DELTAPOS:
        // Adds in 64 bits so a large delta saturates in MoveTo instead of overflowing.
        return MoveTo(hwnd, *bar, static_cast<long long>(bar->pos) + static_cast<int>(wParam));
    case PBM_GETPOS:
        return bar->pos;
    case PBM_SETSTEP: {
        int old = bar->step;
        bar->step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        // Stepping past the end starts again from the beginning.
        int old = bar->pos;
        long long next = static_cast<long long>(bar->pos) + bar->step;
        // With range 0 to 100 and step 10, 95 goes to 105 and wraps to 5, while landing exactly on
        // 100 stays there. A step of -10 takes 3 to -7, then 93. MoveTo clamps whatever still lies
        // outside.
        if (next > bar->high)
            next = bar->low + (next - bar->high);
        else if (next < bar->low)
            next = bar->high - (bar->low - next);
        MoveTo(hwnd, *bar, next);
        return old;
    }
    case PBM_SETBARCOLOR: {
        COLORREF old = bar->barColor;
        bar->barColor = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    case PBM_SETBKCOLOR: {
        COLORREF old = bar->backColor;
        bar->backColor = static_cast<COLORREF>(lParam);
        InvalidateRect(hwnd, nullptr, FALSE);
        return old;
    }
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace lum::comctl
