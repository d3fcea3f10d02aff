/*
 * Works out from a window's style bits which caption buttons it shows, places them from right to
 * left and draws their glyphs. The activation helper and VisibleStyleHider clear WS_VISIBLE around
 * default processing; Hide and Restore belong in pairs, with the saved style and a flag kept
 * between them.
 */
#include "uikit/CaptionButtons.h"

#include "duzo_image.h"
#include "user.h"

namespace {

constexpr int kGlyph = 16;

} // namespace

bool IsCaptionButton(int hitCode)
{
    return hitCode == HTMINBUTTON || hitCode == HTMAXBUTTON || hitCode == HTCLOSE || hitCode == HTHELP;
}

int HitTestCursor(HWND hwnd)
{
    POINT cursor {};
    GetCursorPos(&cursor);
    // WM_NCHITTEST takes screen coordinates, so the cursor position goes in unconverted.
    return static_cast<int>(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(cursor.x, cursor.y)));
}

CRect FirstCaptionButtonCell(int right, int top)
{
    CRect cell(right - GetSystemMetrics(SM_CXSIZE), top, right, top + GetSystemMetrics(SM_CYSIZE));
    cell.top += 2;
    cell.bottom -= 2;
    cell.right -= 2;
    return cell;
}

CRect LayOutCaptionButtons(HWND hwnd, CRect cell, bool withClose,
                           const std::function<void(int hitCode, const CRect& cell)>& draw)
{
    const LONG style = GetWindowLong(hwnd, GWL_STYLE);
    const LONG exStyle = GetWindowLong(hwnd, GWL_EXSTYLE);
    const int cxSize = GetSystemMetrics(SM_CXSIZE);
    if (withClose)
        draw(HTCLOSE, cell);
    if ((style & WS_MAXIMIZEBOX) || (exStyle & WS_EX_CONTEXTHELP)) {
        cell.OffsetRect(-cxSize, 0);
        // The two share one place: a maximise box wins over help, and a maximised window with help
        // alone also reports HTMAXBUTTON.
        draw((style & WS_MAXIMIZEBOX) || IsZoomed(hwnd) ? HTMAXBUTTON : HTHELP, cell);
    }
    if (style & WS_MINIMIZEBOX) {
        cell.OffsetRect(-(cxSize - 2), 0);
        draw(HTMINBUTTON, cell);
    }
    return cell;
}

void DrawCaptionStripFrame(HDC dc, TImage& strip, const CRect& cell, int frame)
{
    if (!strip.IsValid())
        return;
    int down = (cell.Height() - kGlyph) / 2;
    // A cell 22 high gives 3, lowered to 2, so the glyph starts 3 below the cell's top.
    down -= down & 1; // an even offset
    strip.Blt(dc, cell.left + (cell.Width() - kGlyph) / 2, cell.top + down + 1, frame * kGlyph, 0, kGlyph, kGlyph,
              SRCCOPY);
}

BOOL RequestedNcActive(HWND hwnd, BOOL requested)
{
    if (!IsWindowEnabled(hwnd))
        return FALSE;
    // Finds an existing object without making a temporary wrapper; a window that has none gets
    // what was asked.
    if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd); wnd && (wnd->GetWindowFlags() & WF_STAYACTIVE))
        return TRUE;
    return requested;
}

void DefaultNcActivate(CSubclassWnd& hook, BOOL active)
{
    const HWND hwnd = hook.GetHookedHwnd();
    const LONG style = GetWindowLong(hwnd, GWL_STYLE);
    if (style & WS_VISIBLE)
        SetWindowLong(hwnd, GWL_STYLE, style & ~WS_VISIBLE);
    // Default takes the message from the thread's record, so the new wParam has to be written
    // there.
    AfxGetCurrentMessage()->wParam = static_cast<WPARAM>(active);
    hook.Default();
    if (style & WS_VISIBLE)
        SetWindowLong(hwnd, GWL_STYLE, style);
}

void VisibleStyleHider::Hide(HWND hwnd, BOOL shown)
{
    const LONG style = GetWindowLong(hwnd, GWL_STYLE);
    if (shown && (style & WS_VISIBLE)) {
        m_savedStyle = style;
        m_hidden = true;
        SetWindowLong(hwnd, GWL_STYLE, style & ~WS_VISIBLE);
    }
}

void VisibleStyleHider::Restore(HWND hwnd)
{
    // The window may have been destroyed during the default processing.
    if (m_hidden && IsWindow(hwnd))
        SetWindowLong(hwnd, GWL_STYLE, m_savedStyle);
    m_hidden = false;
}
