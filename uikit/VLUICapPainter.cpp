#include "uikit/VLUICapPainter.h"

#include "uikit/SkinImage.h"

#include "user.h"

VLUICapPainter::VLUICapPainter()
{
    // The main frame's strips come from the skin folder only.
    LoadSharedSkinFile(m_closeImage, "Cap_Close_Btn.bmp");
    LoadSharedSkinFile(m_maxImage, "Cap_Max_Btn.bmp");
    LoadSharedSkinFile(m_minImage, "Cap_Min_Btn.bmp");
    LoadSharedSkinFile(m_restoreImage, "Cap_Restore_Btn.bmp");
}

BOOL VLUICapPainter::Install(CWnd* frame, UINT paintMessage)
{
    const BOOL result = CCaptionPainter::Install(frame, paintMessage);
    if (IsHooked()) {
        SetTimer(GetHookedHwnd(), kRefreshTimer, kRefreshInterval, nullptr);
        m_refreshTimer = TRUE;
    }
    return result;
}

void VLUICapPainter::DrawButton(CDC& dc, TImage& strip, const CRect& cell, int hitCode)
{
    int frame = 0;
    if (!IsActive())
        frame = 3;
    else if (m_pressedInside && m_pressedButton == hitCode)
        frame = 2;
    else if (m_hotButton == hitCode)
        frame = 1;
    DrawCaptionStripFrame(dc, strip, cell, frame);
}

int VLUICapPainter::DrawCaptionButtons(const CaptionPaintRequest* request)
{
    const HWND hwnd = GetHookedHwnd();
    if (!request || !request->dc || !hwnd)
        return 0;
    if ((GetWindowLong(hwnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION)
        return 0;
    CDC& dc = *request->dc;
    const CRect last = LayOutCaptionButtons(hwnd, FirstCaptionButtonCell(request->width, 0), true,
                                            [&](int hitCode, const CRect& cell) {
                                                TImage& strip = hitCode == HTCLOSE || hitCode == HTHELP ? m_closeImage
                                                    : hitCode == HTMINBUTTON ? m_minImage
                                                    : IsZoomed(hwnd)        ? m_restoreImage
                                                                            : m_maxImage;
                                                DrawButton(dc, strip, cell, hitCode);
                                            });
    return request->width - last.left - 2;
}

LRESULT VLUICapPainter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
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
            InvalidateCaption();
            PaintCaption();
            SetTimer(hwnd, kHoverTimer, kHoverInterval, nullptr);
            m_hoverTimer = TRUE;
            return 0;
        }
        if (IsCaptionButton(previous)) {
            if (m_hoverTimer) {
                KillTimer(hwnd, kHoverTimer);
                m_hoverTimer = FALSE;
            }
            InvalidateCaption();
            PaintCaption();
            return 0;
        }
        if (hit >= HTLEFT && hit <= HTBORDER) { // the sizing borders
            Default();
            PaintCaption();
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
        if (IsCaptionButton(hit)) {
            m_pressedButton = hit;
            InvalidateCaption();
            m_pressedInside = TRUE;
            PaintCaption();
            SetCapture(hwnd);
            m_captured = TRUE;
            return 0;
        }
        if (hit == HTCAPTION && IsZoomed(hwnd)) {
            const LRESULT result = Default();
            PaintCaption();
            return result;
        }
        return Default();
    }
    case WM_NCLBUTTONUP:
        return Default();
    case WM_MOUSEMOVE:
        if (m_captured) {
            const BOOL inside = HitTestCursor(hwnd) == m_pressedButton;
            if (inside != m_pressedInside) {
                m_pressedInside = inside;
                InvalidateCaption();
                PaintCaption();
            }
            m_hotButton = 0;
            return 0;
        }
        return Default();
    case WM_LBUTTONUP:
        if (m_captured)
            return OnButtonUp();
        return Default();
    case WM_NCLBUTTONDBLCLK:
        if (GetWindowLong(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX) {
            PostMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, 0);
            return 0;
        }
        return Default();
    case WM_TIMER:
        if (wParam == kHoverTimer) {
            const int hit = HitTestCursor(hwnd);
            if (!IsCaptionButton(hit)) {
                KillTimer(hwnd, kHoverTimer);
                m_hoverTimer = FALSE;
                InvalidateCaption();
                m_hotButton = hit;
                PaintCaption();
            }
            return 0;
        }
        if (wParam == kRefreshTimer) {
            PaintCaption();
            return 0;
        }
        return Default();
    case WM_SETCURSOR:
        if (IsActive()) {
            Hide();
            Default();
            Unhide();
            return 0;
        }
        return Default();
    case WM_INITMENU:
    case WM_INITMENUPOPUP: {
        Hide();
        const LRESULT result = Default();
        Unhide();
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
        return result;
    }
    case WM_SYSCOMMAND:
        PaintCaption();
        return Default();
    case WM_DESTROY:
        if (m_refreshTimer) {
            KillTimer(hwnd, kRefreshTimer);
            m_refreshTimer = FALSE;
        }
        return CCaptionPainter::WindowProc(message, wParam, lParam);
    default:
        return CCaptionPainter::WindowProc(message, wParam, lParam);
    }
}

LRESULT VLUICapPainter::OnButtonUp()
{
    const HWND hwnd = GetHookedHwnd();
    m_captured = FALSE;
    ReleaseCapture();
    const int hit = HitTestCursor(hwnd);
    const int pressed = m_pressedButton;
    m_pressedButton = 0;
    if (pressed && hit == pressed) {
        // The frame's style is not consulted: it shows only the buttons it has.
        switch (pressed) {
        case HTCLOSE: PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); break;
        case HTHELP: PostMessage(hwnd, WM_SYSCOMMAND, SC_CONTEXTHELP, 0); break;
        case HTMINBUTTON: PostMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
        case HTMAXBUTTON: PostMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, 0); break;
        default: break;
        }
    }
    m_pressedInside = FALSE;
    InvalidateCaption();
    PaintCaption();
    return 0;
}
