/*
 * Renders a page into an image kept in memory and paints the window from that image, so that a
 * repaint costs only a copy or a stretch. RenderPage sizes the image to the client area, lays
 * frame and margin, and has RenderInto draw the page through a banded canvas. After a size change
 * the old image is shown stretched until a timer renders a new one. The page source is asked for
 * at each render, so another one takes effect with the next.
 */
#include "print/ui/UIPrintPreviewWnd.h"

#include "print/BandedCanvas.h"
#include "print/PrintCore.h"

#include "editor/GlyphPage.h"
#include "uikit/UITheme.h"

#include "duzo_image.h"
#include "env/RatioFit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

BEGIN_MESSAGE_MAP(UIPrintPreviewWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// The rectangle is cut to the image, with right and bottom not included. The bytes go in as blue,
// green, red, three a pixel, so the image must be a 24-bit one.
void FillImage(TImage& image, const RECT& rect, COLORREF color)
{
    const BYTE bgr[3] = { GetBValue(color), GetGValue(color), GetRValue(color) };
    const LONG right = std::min<LONG>(rect.right, image.GetWidth());
    const LONG bottom = std::min<LONG>(rect.bottom, image.GetHeight());
    for (LONG y = std::max<LONG>(rect.top, 0); y < bottom; ++y) {
        BYTE* row = image.GetLine(y);
        for (LONG x = std::max<LONG>(rect.left, 0); x < right; ++x)
            std::memcpy(row + x * 3, bgr, 3);
    }
}

void PaintImage(HDC dc, const TImage& image, const RECT& target)
{
    const auto* header = image.GetBITMAPINFOHEADER();
    ::StretchDIBits(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, 0, 0,
                    image.GetWidth(), image.GetHeight(), image.GetBits(), reinterpret_cast<const BITMAPINFO*>(header),
                    DIB_RGB_COLORS, SRCCOPY);
}

} // namespace

UIPrintPreviewWnd::UIPrintPreviewWnd() = default;

UIPrintPreviewWnd::~UIPrintPreviewWnd()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL UIPrintPreviewWnd::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(AfxRegisterWndClass(0), "Print Preview Window", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

lum::print::PageSource* UIPrintPreviewWnd::Pages() const
{
    return m_pages ? m_pages : lum::print::PrintCore::Instance();
}

// Renders even for the same index, so calling it again shows changed contents. Without a window
// the index is only kept, and the timer set by the first size message renders it.
void UIPrintPreviewWnd::SetPage(int index)
{
    m_page = index;
    RenderPage();
    if (m_hWnd)
        Invalidate(FALSE);
}

void UIPrintPreviewWnd::SetNoMargin(BOOL on)
{
    // A nonzero value becomes TRUE first, so that the comparison with the stored state holds.
    on = on ? TRUE : FALSE;
    if (on == m_noMargin)
        return;
    m_noMargin = on;
    RenderPage();
    if (m_hWnd)
        Invalidate(FALSE);
}

// The early returns leave the previous image in place: it is replaced only by a finished one, and
// only then is the render counted.
void UIPrintPreviewWnd::RenderPage()
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    if (client.Width() < 30 || client.Height() < 30)
        return;
    lum::print::PageSource* pages = Pages();
    int w = 0, h = 0;
    if (!FitSize(pages->GetPageWidth(), pages->GetPageHeight(), client.Width(), client.Height(), &w, &h) || w < 3
        || h < 3)
        return;
    auto image = std::make_unique<TImage>();
    if (!image->Create(w, h, DUZO_PF_24BIT))
        return;
    ++m_renders;
    // Grey first: what no page covers is the frame, or all of it without a page.
    FillImage(*image, RECT { 0, 0, w, h }, kFrameColor);
    if (m_page >= 0) {
        // For a 2:3 page in an image of 200 x 300 the margin leaves 178 x 278, from 11,11 to
        // 189,289. The page fits there as 178 x 267; of the 11 spare rows 5 go above and 6 below,
        // so it lies from 16 to 283.
        RECT pageRect { 1, 1, w - 1, h - 1 };
        if (!m_noMargin) {
            FillImage(*image, pageRect, RGB(255, 255, 255));
            InflateRect(&pageRect, -kMargin, -kMargin);
        }
        // The band takes the same number of pixels from both sides, which
        // changes the page's proportions: the page is fitted inside what is
        // left (its spare pixels white), so that its frames lie where the
        // template puts them, not stretched more one way than the other.
        pageRect = FittedPage(pageRect);
        // The page's place turns grey again, so it shows as an empty frame when RenderInto draws
        // nothing.
        if (!m_noMargin)
            FillImage(*image, pageRect, kFrameColor);
        if (pageRect.right > pageRect.left && pageRect.bottom > pageRect.top)
            RenderInto(*image, pageRect);
    }
    m_image = std::move(image);
}

RECT UIPrintPreviewWnd::FittedPage(const RECT& area) const
{
    lum::print::PageSource* pages = Pages();
    int w = 0, h = 0;
    if (!FitSize(pages->GetPageWidth(), pages->GetPageHeight(), area.right - area.left, area.bottom - area.top, &w, &h))
        return RECT {};
    const int left = area.left + (area.right - area.left - w) / 2;
    const int top = area.top + (area.bottom - area.top - h) / 2;
    return RECT { left, top, left + w, top + h };
}

// The rectangle must lie inside the image, as the copy is bounded only by the sizes of the
// rectangle and of the drawn tile. A missing page or a tile that is not 24-bit leaves the image as
// it was.
void UIPrintPreviewWnd::RenderInto(TImage& image, const RECT& pageRect)
{
    lum::print::PageSource* pages = Pages();
    const int width = pageRect.right - pageRect.left, height = pageRect.bottom - pageRect.top;
    lum::print::BandedCanvas canvas;
    if (!canvas.Setup(pages->GetPageWidth(), pages->GetPageHeight(), width, height, 0, 0, width, height, 32))
        return;
    lum::editor::GlyphPage* page = pages->GetPage(m_page);
    if (!page || !canvas.PrepareTile(0))
        return;
    canvas.Render(page);
    const TImage* drawn = canvas.GetCompositeImage();
    if (!drawn || !drawn->IsValid() || drawn->GetBitCount() != 24)
        return;
    const LONG rows = std::min<LONG>(height, drawn->GetHeight());
    const LONG bytes = std::min<LONG>(width, drawn->GetWidth()) * 3;
    for (LONG y = 0; y < rows; ++y)
        std::memcpy(image.GetLine(pageRect.top + y) + pageRect.left * 3, drawn->GetLine(y), size_t(bytes));
}

BOOL UIPrintPreviewWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void UIPrintPreviewWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CRect target(0, 0, 0, 0);
    if (m_image) {
        int w = 0, h = 0;
        FitSize(m_image->GetWidth(), m_image->GetHeight(), client.Width(), client.Height(), &w, &h);
        // Nearly the same size: shown as it is rather than smudged by a stretch.
        if (std::abs(w - m_image->GetWidth()) < 3 && std::abs(h - m_image->GetHeight()) < 3) {
            // An image of 300 x 200 where 302 x 201 would fit is painted pixel for pixel, centred.
            w = m_image->GetWidth();
            h = m_image->GetHeight();
        }
        target = CRect(CPoint(client.left + (client.Width() - w) / 2, client.top + (client.Height() - h) / 2),
                       CSize(w, h));
        PaintImage(dc.GetSafeHdc(), *m_image, target);
        // The background goes only around the picture, which therefore does not flicker.
        dc.ExcludeClipRect(&target);
    }
    CBrush background(DialogBackgroundColor);
    dc.FillRect(&client, &background);
}

void UIPrintPreviewWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // The same id restarts a waiting timer, so dragging the window's edge renders once, at the
    // end, and not at each step.
    m_timer = SetTimer(kResizeTimer, 500, nullptr);
    Invalidate(FALSE);
}

void UIPrintPreviewWnd::OnTimer(UINT_PTR id)
{
    if (id != kResizeTimer)
        return CWnd::OnTimer(id);
    // A window timer repeats until it is killed.
    KillTimer(kResizeTimer);
    m_timer = 0;
    RenderPage();
    Invalidate(FALSE);
}

void UIPrintPreviewWnd::OnDestroy()
{
    if (m_timer)
        KillTimer(kResizeTimer);
    m_timer = 0;
    CWnd::OnDestroy();
}
