// The "ScrollBar" control (SBS_HORZ / SBS_VERT): a scroll bar filling its
// client area that reports to its parent with the control's handle.
#include "controls/ControlCommon.h"
#include "controls/ScrollBar.h"

#include <strings.h>

namespace lum::controls {

namespace {

// Wraps a ScrollState in a window class: the SBM_ messages read and change that state, and
// painting draws from it. Mouse presses go to TrackScrollBar and keys become WM_HSCROLL or
// WM_VSCROLL messages to the parent. Neither handler moves the position itself; a key press leaves
// it as it was until something sends SBM_SETPOS or SBM_SETSCROLLINFO. The shared scroll-bar calls
// reach the same state through ControlScrollState.
struct ScrollBarControl {
    explicit ScrollBarControl(const CREATESTRUCT& cs)
        : style(static_cast<DWORD>(cs.style))
    {
    }
    ScrollState state;
    // Cached for painting, presses and keys, and refreshed by WM_STYLECHANGED. ControlIsVertical
    // reads the window's live style instead.
    DWORD style { 0 };
};

ScrollBarControl* Control(HWND hwnd) { return StateOf<ScrollBarControl>(hwnd); }

void Paint(HWND hwnd, HDC dc, const ScrollBarControl& c)
{
    RECT rect {};
    GetClientRect(hwnd, &rect);
    if (c.style & (SBS_SIZEBOX | SBS_SIZEGRIP)) {
        FillRect(dc, &rect, GetSysColorBrush(COLOR_3DFACE));
        return;
    }
    UINT msg = WM_CTLCOLORSCROLLBAR;
    HBRUSH brush = ParentColor(hwnd, dc, msg);
    // Works on a copy, so a disabled window shows both arrows disabled without losing the flags
    // SBM_ENABLE_ARROWS stored; they show again once it is enabled.
    ScrollState shown = c.state;
    if (!IsWindowEnabled(hwnd))
        shown.disabled = ESB_DISABLE_BOTH;
    PaintScrollBar(dc, rect, (c.style & SBS_VERT) != 0, shown, ScrollPart::None, brush);
}

void Redraw(HWND hwnd, BOOL redraw)
{
    if (redraw)
        RedrawScrollBar(hwnd, SB_CTL, ScrollPart::None);
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ScrollBarControl* c = StateFor<ScrollBarControl>(hwnd, msg, lParam);
    if (!c)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_STYLECHANGED:
        if (wParam == static_cast<WPARAM>(GWL_STYLE))
            c->style = reinterpret_cast<STYLESTRUCT*>(lParam)->styleNew;
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        Paint(hwnd, dc, *c);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second of two quick presses arrives as a double click, and it has to
    // scroll like the first.
    case WM_LBUTTONDBLCLK: {
        if (c->style & (SBS_SIZEBOX | SBS_SIZEGRIP))
            return 0;
        POINT pt { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
        ClientToScreen(hwnd, &pt);
        if (GetWindowLong(hwnd, GWL_STYLE) & WS_TABSTOP)
            SetFocus(hwnd);
        ScrollTarget target { hwnd, SB_CTL, GetParent(hwnd), (c->style & SBS_VERT) != 0 };
        // Dispatches other messages until the button goes up, so nothing after it relies on c.
        TrackScrollBar(target, pt);
        return 0;
    }
    case WM_KEYDOWN: {
        // SB_LINEUP is 0, so "no command" has to be -1. Arrow keys across the bar's direction keep
        // -1 and send nothing.
        int code = -1;
        bool vertical = (c->style & SBS_VERT) != 0;
        switch (wParam) {
        case VK_UP: code = vertical ? SB_LINEUP : -1; break;
        case VK_DOWN: code = vertical ? SB_LINEDOWN : -1; break;
        case VK_LEFT: code = vertical ? -1 : SB_LINELEFT; break;
        case VK_RIGHT: code = vertical ? -1 : SB_LINERIGHT; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        }
        if (code >= 0) {
            HWND parent = GetParent(hwnd);
            UINT scroll = vertical ? WM_VSCROLL : WM_HSCROLL;
            SendMessage(parent, scroll, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(hwnd));
            SendMessage(parent, scroll, SB_ENDSCROLL, reinterpret_cast<LPARAM>(hwnd));
        }
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case SBM_SETPOS: {
        // Read before Apply changes it, because the answer is the previous position.
        int old = c->state.pos;
        SCROLLINFO info;
        info.fMask = SIF_POS;
        info.nPos = static_cast<int>(wParam);
        c->state.Apply(info);
        Redraw(hwnd, static_cast<BOOL>(lParam));
        return old;
    }
    case SBM_GETPOS: return c->state.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = c->state.pos;
        SCROLLINFO info;
        info.fMask = SIF_RANGE;
        info.nMin = static_cast<int>(wParam);
        info.nMax = static_cast<int>(lParam);
        c->state.Apply(info);
        Redraw(hwnd, msg == SBM_SETRANGEREDRAW);
        return old;
    }
    case SBM_GETRANGE:
        if (wParam)
            *reinterpret_cast<LPINT>(wParam) = c->state.min;
        if (lParam)
            *reinterpret_cast<LPINT>(lParam) = c->state.max;
        return 0;
    case SBM_ENABLE_ARROWS: {
        // Bits outside the two arrow flags are dropped: 5 & 3 stores 1, disabling the left or up
        // arrow. Sending 1 afterwards finds no change and answers FALSE without a redraw.
        UINT arrows = static_cast<UINT>(wParam) & ESB_DISABLE_BOTH;
        if (arrows == c->state.disabled)
            return FALSE;
        c->state.disabled = arrows;
        Redraw(hwnd, TRUE);
        return TRUE;
    }
    case SBM_SETSCROLLINFO: {
        auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (!info)
            return 0;
        int pos = c->state.Apply(*info);
        Redraw(hwnd, static_cast<BOOL>(wParam));
        return pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!info)
            return FALSE;
        c->state.Fill(*info);
        return TRUE;
    }
    case SBM_GETSCROLLBARINFO:
        // GetScrollBarInfo reads the control's state directly for OBJID_CLIENT and does not send
        // this message again, so the call cannot loop.
        return GetScrollBarInfo(hwnd, OBJID_CLIENT, reinterpret_cast<PSCROLLBARINFO>(lParam));
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace

ScrollState* ControlScrollState(HWND hwnd)
{
    char name[16] {};
    GetClassName(hwnd, name, sizeof(name));
    // The class is checked first so that another control's data is not read as a ScrollBarControl.
    // The pointer leads to the live state, not to a copy.
    ScrollBarControl* c = strcasecmp(name, "ScrollBar") == 0 ? Control(hwnd) : nullptr;
    return c ? &c->state : nullptr;
}

bool ControlIsVertical(HWND hwnd) { return (GetWindowLong(hwnd, GWL_STYLE) & SBS_VERT) != 0; }

void RegisterScrollBarClass() { RegisterControlClass("ScrollBar", ScrollBarProc, CS_DBLCLKS); }

} // namespace lum::controls
