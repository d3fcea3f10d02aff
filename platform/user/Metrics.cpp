// System metrics of a plain classic frame, so that the program's own
// non-client painting and layout compute what they compute on Windows.
#include "user/Metrics.h"

#include "user/Display.h"

#include "kernel/BuiltinModules.h"

namespace {

// Entry points the program looks up in "user32.dll" at run time (layered
// windows and multiple monitors were optional on older systems). Registered
// here because this file is linked with any use of the window system.
const lum::kernel::BuiltinProcRegistration kUserExports[] = {
    { "user32.dll", "SetLayeredWindowAttributes", reinterpret_cast<void*>(&SetLayeredWindowAttributes) },
    { "user32.dll", "GetLayeredWindowAttributes", reinterpret_cast<void*>(&GetLayeredWindowAttributes) },
    { "user32.dll", "AnimateWindow", reinterpret_cast<void*>(&AnimateWindow) },
    { "user32.dll", "TrackMouseEvent", reinterpret_cast<void*>(&TrackMouseEvent) },
    { "user32.dll", "MonitorFromPoint", reinterpret_cast<void*>(&MonitorFromPoint) },
    { "user32.dll", "MonitorFromRect", reinterpret_cast<void*>(&MonitorFromRect) },
    { "user32.dll", "MonitorFromWindow", reinterpret_cast<void*>(&MonitorFromWindow) },
    { "user32.dll", "GetMonitorInfoA", reinterpret_cast<void*>(&GetMonitorInfo) },
    { "user32.dll", "EnumDisplayMonitors", reinterpret_cast<void*>(&EnumDisplayMonitors) },
};

} // namespace

namespace lum::user {

RECT VirtualScreenRect()
{
    // The display's screens (without a display and under the offscreen
    // platform one fixed screen, so that tests are repeatable).
    RECT all {};
    // UnionRect leaves an empty source out of its result, so the zeroed start does not pull in the
    // origin: a single screen from 1280 to 2560 gives left 1280, not 0.
    for (auto& screen : DisplayScreens())
        UnionRect(&all, &all, &screen.rect);
    return all;
}

// Relies on the display's order, primary screen first, and on the list holding at least one
// screen.
RECT PrimaryScreenRect() { return DisplayScreens().front().rect; }

// Adds up the frame from the outside in: outer edge, sizing border, inner line, then caption, menu
// bar, client edge and scroll bars. With WS_OVERLAPPEDWINDOW the frame is 2 + 1 + 1 = 4 and the
// top 4 + 19 = 23, or 42 with a menu. WS_BORDER alone gives 1 on each side.
RECT FrameInsets(DWORD style, DWORD exStyle, bool hasMenu, bool isChild)
{
    RECT insets {};
    int frame = 0;
    // The static edge counts as 1 even if the style also has a caption or sizing border; with
    // WS_EX_DLGMODALFRAME set as well, the 2 of the next branch applies.
    if ((exStyle & (WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME)) == WS_EX_STATICEDGE)
        frame = 1;
    else if ((exStyle & WS_EX_DLGMODALFRAME) || (style & (WS_THICKFRAME | WS_DLGFRAME)))
        frame = 2; // the raised outer edge
    // What a sizing border has beyond a dialog frame: 4 - 3 = 1.
    if (style & WS_THICKFRAME)
        frame += GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXDLGFRAME);
    if ((style & (WS_BORDER | WS_DLGFRAME)) || (exStyle & WS_EX_DLGMODALFRAME))
        ++frame;
    insets = { frame, frame, frame, frame };
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be compared; a test for
    // non-zero would give every window with a plain border a caption.
    if ((style & WS_CAPTION) == WS_CAPTION)
        insets.top += (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    // A child window has no menu bar; on Windows its menu value is the control's id.
    if (hasMenu && !isChild)
        insets.top += GetSystemMetrics(SM_CYMENU);
    int edge = (exStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0;
    insets.left += edge;
    insets.top += edge;
    insets.right += edge;
    insets.bottom += edge;
    // The conditional yields the field itself, so the width is added to whichever side carries the
    // bar.
    if (style & WS_VSCROLL)
        (exStyle & WS_EX_LEFTSCROLLBAR ? insets.left : insets.right) += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL)
        insets.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return insets;
}

} // namespace lum::user

using namespace lum::user;

int GetSystemMetrics(int index)
{
    // Both rectangles are read again on each call, whatever the index, so a change of screens
    // shows in the next answer.
    RECT screen = VirtualScreenRect();
    RECT primary = PrimaryScreenRect();
    int cx = screen.right - screen.left;
    int cy = screen.bottom - screen.top;
    switch (index) {
    case SM_CXSCREEN: return primary.right - primary.left;
    case SM_CYSCREEN: return primary.bottom - primary.top;
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXTRACK:
        return cx;
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXTRACK:
        return cy;
    // The sign is kept: a screen placed left of the origin makes this negative.
    case SM_XVIRTUALSCREEN: return screen.left;
    case SM_YVIRTUALSCREEN: return screen.top;
    case SM_CXFULLSCREEN: return cx;
    case SM_CYFULLSCREEN: return cy - 19;
    case SM_CXMAXIMIZED: return cx + 8;
    case SM_CYMAXIMIZED: return cy + 8;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 16;
    case SM_CYCAPTION: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYMENU: return 19;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CXSMSIZE: return 12;
    case SM_CYSMSIZE: return 14;
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
        return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
        return 75;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
        return static_cast<int>(DisplayScreens().size());
    case SM_SWAPBUTTON: return 0;
    // An unlisted index sets no error, so the caller cannot tell it from a metric that really is
    // 0, such as SM_SWAPBUTTON.
    default: return 0;
    }
}

// Turns a client rectangle into the window rectangle around it, in place. For 0, 0, 640, 480 with
// WS_OVERLAPPEDWINDOW and a menu the result is -4, -42, 644, 484, a window of 648 x 526.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    // The client rectangle of the scroll bars is not counted, as on Windows.
    RECT insets = FrameInsets(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle, menu != FALSE, (style & WS_CHILD) != 0);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }
