/*
 * Stands in front of a dialog's window procedure and decides, message by message, what the button
 * tracker handles, what the system handles and when the skin has to be painted again. Mouse and
 * timer messages go to the tracker, and a release on a button comes back as a posted
 * WM_SYSCOMMAND. Messages that could make the system draw its own caption run with the window
 * hidden from it. The active and shown flags kept here feed the cursor handling and that hiding.
 */
#include "uikit/UIDialogCapPaintCallBack.h"

#include "user.h"

void UIDialogCapPaintCallBack::Install(CWnd* dialog, RepaintCallback repaint)
{
    HookWindow(dialog);
    m_repaint = repaint;
}

// Does nothing before Install has stored the callback or once the window is no longer hooked. The
// argument makes no difference here.
void UIDialogCapPaintCallBack::RepaintCaption(bool)
{
    if (m_repaint && IsHooked())
        m_repaint(GetHookedWnd());
}

LRESULT UIDialogCapPaintCallBack::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND hwnd = GetHookedHwnd();
    switch (message) {
    case WM_NCMOUSEMOVE:
        return m_buttons.OnNcMouseMove(hwnd, static_cast<int>(wParam));
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCAPTION && IsZoomed(hwnd))
            return 0; // a maximised dialog cannot be dragged
        return m_buttons.OnNcButtonDown(hwnd, static_cast<int>(wParam)) ? 0 : Default();
    case WM_MOUSEMOVE:
        return m_buttons.OnMouseMove(hwnd) ? 0 : Default();
    // A quick tap's release was queued before the press took the capture: it
    // comes as a non-client release, and is the tracked button's all the same.
    case WM_NCLBUTTONUP:
    // A release belongs to the tracker only while it holds the capture; any other one takes the
    // default path.
    case WM_LBUTTONUP:
        return m_buttons.IsCaptured() ? OnButtonUp() : Default();
    case WM_TIMER:
        return m_buttons.OnTimer(hwnd, wParam) ? 0 : Default();
    case WM_NCLBUTTONDBLCLK:
        return m_buttons.OnNcDoubleClick(hwnd) ? 0 : Default();
    case WM_NCACTIVATE:
        return OnNcActivate(wParam);
    case WM_NCPAINT:
        m_shown = TRUE;
        return Default();
    case WM_SETCURSOR:
        return m_buttons.OnSetCursor(m_active);
    case WM_SETTEXT:
    case WM_INITMENU:
    case WM_INITMENUPOPUP: {
        // The default processing must run for its effect, but hidden; the skin is then painted
        // again to show the new state.
        const LRESULT result = m_buttons.HiddenDefault();
        RepaintCaption(false);
        return result;
    }
    case WM_SYSCOMMAND:
        // Repainted beforehand, because the default processing of move, size and menu commands
        // runs its own message loop and returns only when that ends.
        RepaintCaption(false);
        return Default();
    case WM_SHOWWINDOW:
        Default();
        m_shown = static_cast<BOOL>(wParam);
        return 0;
    case WM_SETICON:
        // Kept for the window manager (the task bar shows the big icon), hidden
        // so that no default processing paints the caption over the skin.
        return m_buttons.HiddenDefault();
    default:
        return CSubclassWnd::WindowProc(message, wParam, lParam);
    }
}

LRESULT UIDialogCapPaintCallBack::OnButtonUp()
{
    const HWND hwnd = GetHookedHwnd();
    // The commands below are posted, not sent, so this handler finishes and repaints before a
    // close can take the dialog away.
    const int released = m_buttons.OnButtonUp(hwnd);
    const LONG style = GetWindowLong(hwnd, GWL_STYLE);
    const LONG exStyle = GetWindowLong(hwnd, GWL_EXSTYLE);
    // Only commands the style allows are posted.
    if (released == HTCLOSE && (style & WS_SYSMENU))
        PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    else if (released == HTHELP && (exStyle & WS_EX_CONTEXTHELP))
        PostMessage(hwnd, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
    else if (released == HTMINBUTTON && (style & WS_MINIMIZEBOX))
        PostMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (released == HTMAXBUTTON && (style & WS_MAXIMIZEBOX))
        PostMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, 0);
    // Needed even when no command was posted, so that the button stops looking pressed.
    RepaintCaption(true);
    return 0;
}

LRESULT UIDialogCapPaintCallBack::OnNcActivate(WPARAM wParam)
{
    const HWND hwnd = GetHookedHwnd();
    const BOOL active = RequestedNcActive(hwnd, static_cast<BOOL>(wParam));
    // An unchanged state needs no painting; TRUE still lets the activation change go ahead.
    if (active == m_active)
        return TRUE;
    // Another active window of this thread is given the same state and told to repaint its frame;
    // the 1 passed with WM_NCPAINT stands for the entire frame.
    const HWND activeWindow = GetActiveWindow();
    if (activeWindow && activeWindow != hwnd) {
        SendMessage(activeWindow, WM_NCACTIVATE, active, 0);
        SendMessage(activeWindow, WM_NCPAINT, 1, 0);
    }
    DefaultNcActivate(*this, active);
    m_active = active;
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    return TRUE;
}
