/*
 * Paints a frame window's caption buttons from image strips and takes over its mouse messages in
 * the hooked window procedure. Mouse input goes to m_buttons first, and what it does not take
 * falls through to the default handling. The tracker calls back through the Host methods, and
 * drawing reads the button looks from it, so input and painting share that one state. OnButtonUp
 * turns a finished click into a posted system command. Until the painter is hooked to a window,
 * DrawCaptionButtons draws nothing.
 */
#include "uikit/VLUICapPainter.h"

#include "uikit/SkinImage.h"

#include "user.h"

VLUICapPainter::VLUICapPainter()
{
    // The skin folder's strips, else the resource library's own, as the
    // dialogs have them: a main window without skin files still has its buttons.
    LoadSkinImage(m_closeImage, "Cap_Close_Btn.bmp");
    LoadSkinImage(m_maxImage, "Cap_Max_Btn.bmp");
    LoadSkinImage(m_minImage, "Cap_Min_Btn.bmp");
    LoadSkinImage(m_restoreImage, "Cap_Restore_Btn.bmp");
}

BOOL VLUICapPainter::Install(CWnd* frame, UINT paintMessage)
{
    const BOOL result = CCaptionPainter::Install(frame, paintMessage);
    // The timer belongs to the hooked window, so the hook decides, not the result. The flag tells
    // WM_DESTROY whether there is a timer to stop.
    if (IsHooked()) {
        SetTimer(GetHookedHwnd(), kRefreshTimer, kRefreshInterval, nullptr);
        m_refreshTimer = TRUE;
    }
    return result;
}

void VLUICapPainter::RepaintCaption(bool stateChanged)
{
    if (stateChanged)
        InvalidateCaption();
    PaintCaption();
}

int VLUICapPainter::DrawCaptionButtons(const CaptionPaintRequest* request)
{
    const HWND hwnd = GetHookedHwnd();
    if (!request || !request->dc || !hwnd)
        return 0;
    // WS_CAPTION is made of two style bits, one of them WS_BORDER. Comparing with the whole mask
    // keeps a window that has just a border from passing.
    if ((GetWindowLong(hwnd, GWL_STYLE) & WS_CAPTION) != WS_CAPTION)
        return 0;
    const HDC dc = request->dc->GetSafeHdc();
    const CRect last = LayOutCaptionButtons(hwnd, FirstCaptionButtonCell(request->width, 0), true,
                                            [&](int hitCode, const CRect& cell) {
                                                // Help shares the close strip, and a zoomed frame
                                                // shows the restore strip in the maximise place.
                                                TImage& strip = hitCode == HTCLOSE || hitCode == HTHELP ? m_closeImage
                                                    : hitCode == HTMINBUTTON ? m_minImage
                                                    : IsZoomed(hwnd)        ? m_restoreImage
                                                                            : m_maxImage;
                                                // An inactive caption shows every button inactive.
                                                DrawCaptionStripFrame(dc, strip, cell,
                                                                      IsActive() ? m_buttons.FrameOf(hitCode) : 3);
                                            });
    // A width of 400 with `last` starting at 340 gives 58: the 60 pixels from there to the right
    // edge, less 2.
    return request->width - last.left - 2;
}

LRESULT VLUICapPainter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND hwnd = GetHookedHwnd();
    switch (message) {
    case WM_NCMOUSEMOVE:
        return m_buttons.OnNcMouseMove(hwnd, static_cast<int>(wParam));
    case WM_NCLBUTTONDOWN:
        // A press the tracker takes must not reach the default handling, which would start the
        // system's own button tracking.
        if (m_buttons.OnNcButtonDown(hwnd, static_cast<int>(wParam)))
            return 0;
        // The caption is painted after the default handling returns, to cover anything that drew
        // over it.
        if (wParam == HTCAPTION && IsZoomed(hwnd)) {
            const LRESULT result = Default();
            PaintCaption();
            return result;
        }
        return Default();
    case WM_MOUSEMOVE:
        return m_buttons.OnMouseMove(hwnd) ? 0 : Default();
    // A quick tap's release was queued before the press took the capture: it
    // comes as a non-client release, and is the tracked button's all the same.
    case WM_NCLBUTTONUP:
    case WM_LBUTTONUP:
        // Without a tracked press the release is not the painter's and gets the default handling.
        return m_buttons.IsCaptured() ? OnButtonUp() : Default();
    case WM_NCLBUTTONDBLCLK:
        return m_buttons.OnNcDoubleClick(hwnd) ? 0 : Default();
    case WM_TIMER:
        // The tracker sees the timer first; of the rest only the refresh timer is handled here.
        if (m_buttons.OnTimer(hwnd, wParam))
            return 0;
        if (wParam == kRefreshTimer) {
            PaintCaption();
            return 0;
        }
        return Default();
    case WM_SETCURSOR:
        return m_buttons.OnSetCursor(IsActive());
    case WM_INITMENU:
    case WM_INITMENUPOPUP: {
        // The result is kept while the frame is repainted. WM_NCPAINT with wParam 1 means the
        // whole non-client area.
        const LRESULT result = m_buttons.HiddenDefault();
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
        return result;
    }
    case WM_SYSCOMMAND:
        // Painted first, because a command such as SC_CLOSE can destroy the window before Default
        // returns.
        PaintCaption();
        return Default();
    case WM_DESTROY:
        // Stopped before the base handles the message, while the window is still there. Clearing
        // the flag keeps a second pass from stopping it again.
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
    // The frame's style is not consulted: it shows only the buttons it has.
    switch (m_buttons.OnButtonUp(hwnd)) {
    // Posted, so the command runs after this handler ends. A close carried out here could destroy
    // the window before the repaint below.
    case HTCLOSE: PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case HTHELP: PostMessage(hwnd, WM_SYSCOMMAND, SC_CONTEXTHELP, 0); break;
    case HTMINBUTTON: PostMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    // The zoom state at the moment of release decides between restoring and maximising.
    case HTMAXBUTTON: PostMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, 0); break;
    default: break;
    }
    // Runs for a release off the buttons too, so the pressed look does not stay behind.
    RepaintCaption(true);
    return 0;
}
