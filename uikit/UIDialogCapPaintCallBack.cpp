#include "uikit/UIDialogCapPaintCallBack.h"

#include "user.h"


void UIDialogCapPaintCallBack::Install(CWnd* dialog, RepaintCallback repaint)
{
    HookWindow(dialog);
    m_repaint = repaint;
}

void UIDialogCapPaintCallBack::Repaint()
{
    if (m_repaint && IsHooked())
        m_repaint(GetHookedWnd());
}

LRESULT UIDialogCapPaintCallBack::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND hwnd = GetHookedHwnd();
    switch (message) {
    case WM_NCMOUSEMOVE: {
        const int hit = static_cast<int>(wParam);
        const int previous = m_hotButton;
        m_hotButton = hit;
        if (IsCaptionButton(hit)) {
            if (hit == previous)
                return 0;
            Repaint();
            SetTimer(hwnd, kHoverTimer, kHoverInterval, nullptr);
            m_hoverTimer = TRUE;
            return 0;
        }
        if (IsCaptionButton(previous)) {
            if (m_hoverTimer) {
                KillTimer(hwnd, kHoverTimer);
                m_hoverTimer = FALSE;
            }
            Repaint();
            return 0;
        }
        if (hit >= HTLEFT && hit <= HTBORDER) { // the sizing borders
            Default();
            Repaint();
            return 0;
        }
        if (hit == HTCAPTION) {
            Hide();
            Default();
            Unhide();
            return 0;
        }
        return Default();
    }
    case WM_NCLBUTTONDOWN: {
        const int hit = static_cast<int>(wParam);
        if (hit == HTCAPTION && IsZoomed(hwnd))
            return 0; // a maximised dialog cannot be dragged
        if (IsCaptionButton(hit)) {
            m_pressedButton = hit;
            m_pressedInside = TRUE;
            Repaint();
            SetCapture(hwnd);
            m_captured = TRUE;
            return 0;
        }
        return Default();
    }
    case WM_MOUSEMOVE:
        if (m_captured) {
            const BOOL inside = HitTestCursor(hwnd) == m_pressedButton;
            if (inside != m_pressedInside) {
                m_pressedInside = inside;
                Repaint();
            }
            m_hotButton = 0;
            return 0;
        }
        return Default();
    case WM_LBUTTONUP:
        if (m_captured)
            return OnButtonUp();
        return Default();
    case WM_TIMER:
        if (wParam == kHoverTimer) {
            const int hit = HitTestCursor(hwnd);
            if (!IsCaptionButton(hit)) {
                KillTimer(hwnd, kHoverTimer);
                m_hoverTimer = FALSE;
                m_hotButton = hit;
                Repaint();
            }
            return 0;
        }
        return Default();
    case WM_NCLBUTTONDBLCLK:
        if (GetWindowLong(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX) {
            PostMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, 0);
            return 0;
        }
        return Default();
    case WM_NCACTIVATE:
        return OnNcActivate(wParam);
    case WM_NCPAINT:
        m_shown = TRUE;
        return Default();
    case WM_SETCURSOR:
        if (m_active) {
            Hide();
            Default();
            Unhide();
            return 0;
        }
        return Default();
    case WM_SETTEXT: {
        Hide();
        const LRESULT result = Default();
        Unhide();
        Repaint();
        return result;
    }
    case WM_INITMENU:
    case WM_INITMENUPOPUP: {
        Hide();
        const LRESULT result = Default();
        Unhide();
        Repaint();
        return result;
    }
    case WM_SYSCOMMAND:
        Repaint();
        return Default();
    case WM_SHOWWINDOW:
        Default();
        m_shown = static_cast<BOOL>(wParam);
        return 0;
    case WM_SETICON:
        return 0;
    default:
        return CSubclassWnd::WindowProc(message, wParam, lParam);
    }
}

LRESULT UIDialogCapPaintCallBack::OnButtonUp()
{
    const HWND hwnd = GetHookedHwnd();
    m_captured = FALSE;
    ReleaseCapture();
    const int hit = HitTestCursor(hwnd);
    const int pressed = m_pressedButton;
    m_pressedButton = 0;
    if (pressed && hit == pressed) {
        const LONG style = GetWindowLong(hwnd, GWL_STYLE);
        const LONG exStyle = GetWindowLong(hwnd, GWL_EXSTYLE);
        // Only commands the style allows are posted.
        if (pressed == HTCLOSE && (style & WS_SYSMENU))
            PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (pressed == HTHELP && (exStyle & WS_EX_CONTEXTHELP))
            PostMessage(hwnd, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
        else if (pressed == HTMINBUTTON && (style & WS_MINIMIZEBOX))
            PostMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        else if (pressed == HTMAXBUTTON && (style & WS_MAXIMIZEBOX))
            PostMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, 0);
    }
    m_pressedInside = FALSE;
    Repaint();
    return 0;
}

LRESULT UIDialogCapPaintCallBack::OnNcActivate(WPARAM wParam)
{
    const HWND hwnd = GetHookedHwnd();
    BOOL active = static_cast<BOOL>(wParam);
    if (!IsWindowEnabled(hwnd))
        active = FALSE;
    else if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd); wnd && (wnd->GetWindowFlags() & WF_STAYACTIVE))
        active = TRUE;
    if (active == m_active)
        return TRUE;
    const HWND activeWindow = GetActiveWindow();
    if (activeWindow && activeWindow != hwnd) {
        SendMessage(activeWindow, WM_NCACTIVATE, active, 0);
        SendMessage(activeWindow, WM_NCPAINT, 1, 0);
    }
    const LONG style = GetWindowLong(hwnd, GWL_STYLE);
    if (style & WS_VISIBLE)
        SetWindowLong(hwnd, GWL_STYLE, style & ~WS_VISIBLE);
    AfxGetCurrentMessage()->wParam = static_cast<WPARAM>(active);
    Default();
    if (style & WS_VISIBLE)
        SetWindowLong(hwnd, GWL_STYLE, style);
    m_active = active;
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    return TRUE;
}
