// The move and size loop: dragging a window by its caption or borders.
#include "user/MoveSize.h"

#include "user/Display.h"

#include <algorithm>

namespace lum::user {

namespace {

constexpr DWORD kFlickMs = 60;

// Moves the dragged edges of `rect` by dx, dy within the tracking limits.
RECT SizedRect(const RECT& start, int edge, int dx, int dy, const MINMAXINFO& limits)
{
    RECT r = start;
    const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
    const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
    const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
    const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
    auto clampWidth = [&](int w) { return std::clamp(w, limits.ptMinTrackSize.x, std::max(limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x)); };
    auto clampHeight = [&](int h) { return std::clamp(h, limits.ptMinTrackSize.y, std::max(limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y)); };
    if (left)
        r.left = start.right - clampWidth(start.right - (start.left + dx));
    if (right)
        r.right = start.left + clampWidth(start.right + dx - start.left);
    if (top)
        r.top = start.bottom - clampHeight(start.bottom - (start.top + dy));
    if (bottom)
        r.bottom = start.top + clampHeight(start.bottom + dy - start.top);
    return r;
}

// The next message for the drag. The press that started it may have waited in
// the queue while the pointer moved on and let go: a release over no window of
// ours reaches nobody, and the capture taken after it cannot bring it back. So
// once the queue is empty and the button is up, the drag ends where the pointer is.
BOOL NextDragMessage(HWND hwnd, MSG* msg)
{
    if (GetAsyncKeyState(VK_LBUTTON) & 0x8000)
        return GetMessage(msg, nullptr, 0, 0);
    if (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE))
        return msg->message == WM_QUIT ? FALSE : TRUE;
    *msg = MSG {};
    msg->hwnd = hwnd;
    msg->message = WM_LBUTTONUP;
    GetCursorPos(&msg->pt);
    return TRUE;
}

} // namespace

void MoveSizeLoop(HWND hwnd, WPARAM command, LPARAM lParam)
{
    const bool moving = (command & 0xFFF0) == SC_MOVE;
    const int edge = moving ? 0 : static_cast<int>(command & 0x000F);
    if (!(command & 0x000F) || !IsWindow(hwnd) || IsZoomed(hwnd))
        return; // from the keyboard, or a maximized window: nothing to drag
    // The window manager drags a window only while the button is held: a
    // press whose release has already come (a quick flick) is dragged here,
    // where the drag ends at once where the pointer let go; handed over, the
    // window would follow the pointer until the next click. The release of a
    // flick follows its press within moments: the display is given those to
    // hand it on before the button's state is read.
    if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) && (GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kFlickMs, QS_MOUSEBUTTON);
        MSG pending;
        PeekMessage(&pending, nullptr, 0, 0, PM_NOREMOVE);
        if ((GetAsyncKeyState(VK_LBUTTON) & 0x8000) && DisplayStartSystemMove(hwnd, edge))
            return;
    }

    POINT anchor { GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam) };
    RECT start {};
    GetWindowRect(hwnd, &start);
    HWND parent = (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) ? GetAncestor(hwnd, GA_PARENT) : nullptr;
    if (parent)
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&start), 2);
    MINMAXINFO limits;
    limits.ptMinTrackSize = { GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK) };
    limits.ptMaxTrackSize = { GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK) };
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));

    SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    SetCapture(hwnd);
    RECT last = start;
    MSG msg;
    for (;;) {
        if (GetCapture() != hwnd || !IsWindow(hwnd))
            break;
        BOOL got = NextDragMessage(hwnd, &msg);
        if (got <= 0) {
            if (got == 0)
                PostQuitMessage(static_cast<int>(msg.wParam)); // the outer loop must see it too
            break;
        }
        const UINT m = msg.message;
        if (m == WM_MOUSEMOVE || m == WM_LBUTTONUP || m == WM_NCMOUSEMOVE || m == WM_NCLBUTTONUP) {
            RECT r = moving ? RECT { start.left + msg.pt.x - anchor.x, start.top + msg.pt.y - anchor.y,
                                     start.right + msg.pt.x - anchor.x, start.bottom + msg.pt.y - anchor.y }
                            : SizedRect(start, edge, msg.pt.x - anchor.x, msg.pt.y - anchor.y, limits);
            if (!EqualRect(&r, &last)) {
                // The window may adjust the rectangle (snap, keep a ratio).
                SendMessage(hwnd, moving ? WM_MOVING : WM_SIZING, moving ? 0 : static_cast<WPARAM>(edge),
                            reinterpret_cast<LPARAM>(&r));
                SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_NOZORDER | SWP_NOACTIVATE | (moving ? SWP_NOSIZE : 0));
                last = r;
            }
            if (m == WM_LBUTTONUP || m == WM_NCLBUTTONUP)
                break;
            continue;
        }
        if ((m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) {
            if (msg.wParam == VK_ESCAPE)
                SetWindowPos(hwnd, nullptr, start.left, start.top, start.right - start.left, start.bottom - start.top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        if (m == WM_CANCELMODE)
            break;
        if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_KEYFIRST && m <= WM_KEYLAST))
            continue; // input belongs to the drag while it lasts
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (GetCapture() == hwnd)
        ReleaseCapture();
    if (IsWindow(hwnd))
        SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

} // namespace lum::user
