/*
 * Takes over the drawing of a hooked window's caption while the system still draws the rest of the
 * frame. WindowProc catches the messages that would make the system draw the caption and leads
 * them to PaintCaption, which copies a cached bitmap to the window. There is one bitmap for each
 * activation state, and the window is asked to fill one only when it is missing. A change of
 * title, colours or settings forgets the cached size, which drops both bitmaps at the next
 * painting.
 */
#include "uikit/CCaptionPainter.h"

#include "uikit/CaptionButtons.h"

#include "afxdoc.h"
#include "gdi.h"
#include "user.h"

#include <algorithm>


BOOL CCaptionPainter::Install(CWnd* frame, UINT paintMessage)
{
    // The frame keeps its styles: the bit that asks for the document name
    // first is also the sizing border's, and the frames that have a caption
    // painter put their own title together.
    m_paintMessage = paintMessage;
    return HookWindow(frame);
}

CRect CCaptionPainter::GetCaptionRect(CWnd* window)
{
    CRect rect;
    window->GetWindowRect(&rect);
    // Moves the window's corner to 0,0, the origin a window DC draws from.
    rect.OffsetRect(-rect.left, -rect.top);
    const bool thick = (window->GetStyle() & WS_THICKFRAME) != 0;
    const int cx = GetSystemMetrics(thick ? SM_CXFRAME : SM_CXDLGFRAME);
    rect.left += cx;
    rect.right -= cx;
    rect.top += GetSystemMetrics(thick ? SM_CYFRAME : SM_CYDLGFRAME);
    // With 4-pixel frames, a caption metric of 19 and a border of 1, a window 400 wide gets the
    // caption 4,4 to 396,22.
    rect.bottom = rect.top + GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    return rect;
}

void CCaptionPainter::PaintCaption()
{
    const HWND hwnd = GetHookedHwnd();
    if (!hwnd || IsIconic(hwnd))
        return;
    CWnd* wnd = GetHookedWnd();
    CWindowDC windowDC(wnd);
    CDC memory;
    memory.CreateCompatibleDC(&windowDC);
    const CRect caption = GetCaptionRect(wnd);
    // The size is shared by both bitmaps, so a change drops both. InvalidateCaption relies on this
    // test: its 0 x 0 differs from a real caption's size.
    if (caption.Width() != m_cachedWidth || caption.Height() != m_cachedHeight) {
        m_captions[0].DeleteObject();
        m_captions[1].DeleteObject();
        m_cachedWidth = caption.Width();
        m_cachedHeight = caption.Height();
    }
    if (caption.Width() <= 0 || caption.Height() <= 0)
        return;
    CBitmap& bitmap = m_captions[m_active ? 1 : 0];
    if (!bitmap.GetSafeHandle()) {
        // Made compatible with the window DC: a new memory DC holds a monochrome bitmap and would
        // give a monochrome cache.
        bitmap.CreateCompatibleBitmap(&windowDC, caption.Width(), caption.Height());
        CBitmap* old = memory.SelectObject(&bitmap);
        CaptionPaintRequest request { caption.Width(), caption.Height(), &memory, caption.left, caption.top };
        // The request lives on the stack, so the window must finish its drawing within this call
        // and not keep the pointer.
        SendMessage(hwnd, m_paintMessage, static_cast<WPARAM>(m_active), reinterpret_cast<LPARAM>(&request));
        memory.SelectObject(old);
    }
    CBitmap* old = memory.SelectObject(&bitmap);
    windowDC.BitBlt(caption.left, caption.top, caption.Width(), caption.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

int CCaptionPainter::DrawCaptionIcon(const CaptionPaintRequest* request) const
{
    const int size = std::min(GetSystemMetrics(SM_CXSIZE), GetSystemMetrics(SM_CYSIZE));
    // Without a request or a DC the call only measures, so a caller can learn the cell size before
    // it draws.
    if (!request || !request->dc)
        return size;
    auto icon = reinterpret_cast<HICON>(GetClassLongPtr(GetHookedHwnd(), GCLP_HICONSM));
    // The icon is 2 pixels smaller than its cell. With a button size of 18 x 22 the cell is 18 and
    // the icon is drawn 16 x 16 at 2,3. A class without a small icon draws nothing but keeps the
    // cell.
    if (icon)
        DrawIconEx(request->dc->GetSafeHdc(), 2, (GetSystemMetrics(SM_CYSIZE) - size) / 2 + 1, icon, size - 2, size - 2,
                   0, nullptr, DI_NORMAL);
    return size;
}

LRESULT CCaptionPainter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        OnSetText(reinterpret_cast<LPCSTR>(lParam));
        return TRUE;
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
        InvalidateCaption();
        SendMessage(GetHookedHwnd(), m_paintMessage, 0, 0);
        return 0;
    case WM_SHOWWINDOW:
        Default();
        m_shown = static_cast<BOOL>(wParam);
        return 0;
    case WM_NCPAINT:
        OnNcPaint(reinterpret_cast<HRGN>(wParam));
        return 0;
    case WM_NCACTIVATE:
        return OnNcActivate(static_cast<BOOL>(wParam));
    default:
        return CSubclassWnd::WindowProc(message, wParam, lParam);
    }
}

void CCaptionPainter::OnSetText(LPCSTR)
{
    const HWND hwnd = GetHookedHwnd();
    const LONG style = GetWindowLong(hwnd, GWL_STYLE);
    // Clearing the visible bit keeps the system from drawing its own caption while it stores the
    // new text. Only the style value changes, and it must be back before the repaint below.
    if (style & WS_VISIBLE)
        SetWindowLong(hwnd, GWL_STYLE, style & ~WS_VISIBLE);
    Default();
    if (style & WS_VISIBLE)
        SetWindowLong(hwnd, GWL_STYLE, style);
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    // Both cached bitmaps still show the old title, so they are dropped before the caption is
    // painted again.
    InvalidateCaption();
    PaintCaption();
}

void CCaptionPainter::OnNcPaint(HRGN region)
{
    const HWND hwnd = GetHookedHwnd();
    CRect window;
    GetWindowRect(hwnd, &window);
    CRect caption = GetCaptionRect(GetHookedWnd());
    // Regions of WM_NCPAINT are in screen coordinates, so the caption is moved there too.
    caption.OffsetRect(window.left, window.top);
    // The system paints the frame, everything but the caption.
    HRGN frame = CreateRectRgnIndirect(&window);
    // A wParam of 1 stands for the whole window and is no region handle. A real region is copied,
    // so the sender's own stays unchanged.
    if (reinterpret_cast<UINT_PTR>(region) > 1)
        CombineRgn(frame, region, nullptr, RGN_COPY);
    HRGN captionRegion = CreateRectRgnIndirect(&caption);
    CombineRgn(frame, frame, captionRegion, RGN_DIFF);
    DeleteObject(captionRegion);
    MSG* current = AfxGetCurrentMessage();
    const WPARAM saved = current->wParam;
    // Default passes on the current message, so the reduced region has to be put into that
    // message. The old value returns before the region is deleted, and no deleted handle stays
    // behind in it.
    current->wParam = reinterpret_cast<WPARAM>(frame);
    Default();
    current->wParam = saved;
    DeleteObject(frame);
    PaintCaption();
}

BOOL CCaptionPainter::OnNcActivate(BOOL active)
{
    const HWND hwnd = GetHookedHwnd();
    const WPARAM given = AfxGetCurrentMessage()->wParam;
    const LPARAM lParam = AfxGetCurrentMessage()->lParam;
    active = RequestedNcActive(hwnd, active);
    // An unchanged state needs no repaint, which also avoids flicker.
    if (active == m_active)
        return TRUE;
    if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(hwnd))) {
        CFrameWnd* child = frame->GetActiveFrame();
        if (child && child != frame && child->GetSafeHwnd()) {
            child->SendMessage(WM_NCACTIVATE, active, 0);
            child->SendMessage(WM_NCPAINT, 1, 0);
        }
    }
    DefaultNcActivate(*this, active);
    // Set before the repaint, because PaintCaption picks the bitmap by this flag.
    m_active = active;
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    // The frame's own handling sees the message once more as it came (its
    // activation bookkeeping), with drawing locked out.
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd() && !main->IsIconic()) {
        LockWindowUpdate(main->GetSafeHwnd());
        // Calls the base class directly, since this class's WindowProc would lead the message back
        // into this method.
        CSubclassWnd::WindowProc(WM_NCACTIVATE, given, lParam);
        LockWindowUpdate(nullptr);
    }
    return TRUE;
}
