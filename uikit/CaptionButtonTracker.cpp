/*
 * Turns caption and captured mouse messages into a hot and a pressed button, and has the host
 * repaint as they change. Hovering starts a timer that ends the hot state once the cursor is off
 * the buttons. A press captures the mouse; OnMouseMove then compares the hit code under the cursor
 * with the pressed one, and OnButtonUp names the button to act on. FrameOf reads that state for
 * painting.
 */
#include "uikit/CaptionButtonTracker.h"

#include "uikit/CaptionButtons.h"

#include "user.h"

LRESULT CaptionButtonTracker::OnNcMouseMove(HWND hwnd, int hitCode)
{
    const int previous = m_hotButton;
    m_hotButton = hitCode;
    if (IsCaptionButton(hitCode)) {
        // Further moves over the same button neither repaint nor restart the timer.
        if (hitCode == previous)
            return 0;
        m_host.RepaintCaption(true);
        SetTimer(hwnd, m_hoverTimer, m_hoverInterval, nullptr);
        m_hoverTimerRunning = TRUE;
        return 0;
    }
    if (IsCaptionButton(previous)) {
        if (m_hoverTimerRunning) {
            KillTimer(hwnd, m_hoverTimer);
            m_hoverTimerRunning = FALSE;
        }
        m_host.RepaintCaption(true);
        return 0;
    }
    if (hitCode >= HTLEFT && hitCode <= HTBORDER) { // the sizing borders
        m_host.DefaultProcessing();
        m_host.RepaintCaption(false);
        return 0;
    }
    if (hitCode == HTCAPTION) {
        m_host.HideFromSystem();
        m_host.DefaultProcessing();
        m_host.ShowToSystem();
        return 0;
    }
    return m_host.DefaultProcessing();
}

BOOL CaptionButtonTracker::OnNcButtonDown(HWND hwnd, int hitCode)
{
    if (!IsCaptionButton(hitCode))
        return FALSE;
    m_pressedButton = hitCode;
    m_pressedInside = TRUE;
    m_host.RepaintCaption(true);
    SetCapture(hwnd);
    m_captured = TRUE;
    return TRUE;
}

BOOL CaptionButtonTracker::OnMouseMove(HWND hwnd)
{
    if (!m_captured)
        return FALSE;
    const BOOL inside = HitTestCursor(hwnd) == m_pressedButton;
    if (inside != m_pressedInside) {
        m_pressedInside = inside;
        m_host.RepaintCaption(true);
    }
    m_hotButton = 0;
    return TRUE;
}

int CaptionButtonTracker::OnButtonUp(HWND hwnd)
{
    // Cleared first: ReleaseCapture sends WM_CAPTURECHANGED before it returns, and IsCaptured is
    // already FALSE by then.
    m_captured = FALSE;
    ReleaseCapture();
    const int hit = HitTestCursor(hwnd);
    const int pressed = m_pressedButton;
    m_pressedButton = 0;
    m_pressedInside = FALSE;
    // Pressed on HTCLOSE and let go over HTMINBUTTON gives 0; let go over HTCLOSE gives HTCLOSE.
    return pressed && hit == pressed ? pressed : 0;
}

BOOL CaptionButtonTracker::OnTimer(HWND hwnd, UINT_PTR id)
{
    if (id != m_hoverTimer)
        return FALSE;
    const int hit = HitTestCursor(hwnd);
    if (!IsCaptionButton(hit)) {
        KillTimer(hwnd, m_hoverTimer);
        m_hoverTimerRunning = FALSE;
        // With a code that is no button stored, the next move onto a button counts as entering it
        // and starts the timer again.
        m_hotButton = hit;
        m_host.RepaintCaption(true);
    }
    return TRUE;
}

BOOL CaptionButtonTracker::OnNcDoubleClick(HWND hwnd)
{
    if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
        return FALSE;
    // Posted, so the size changes only after the current message is done.
    PostMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, 0);
    return TRUE;
}

LRESULT CaptionButtonTracker::OnSetCursor(BOOL active)
{
    if (!active)
        return m_host.DefaultProcessing();
    m_host.HideFromSystem();
    m_host.DefaultProcessing();
    m_host.ShowToSystem();
    return 0;
}

LRESULT CaptionButtonTracker::HiddenDefault()
{
    m_host.HideFromSystem();
    const LRESULT result = m_host.DefaultProcessing();
    m_host.ShowToSystem();
    return result;
}

int CaptionButtonTracker::FrameOf(int hitCode) const
{
    if (m_pressedInside && m_pressedButton == hitCode)
        return 2;
    return m_hotButton == hitCode ? 1 : 0;
}
