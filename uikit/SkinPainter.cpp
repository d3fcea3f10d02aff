/*
 * Draws the skinned frame of the main window and lets other windows show the matching piece of it.
 * Header and footer are composed into off-screen images, which Compose rebuilds only when a
 * picture or the main window's size has changed, or when forced. PaintFrame and BlitHeader call
 * Compose first and then copy from these images. Positions are worked out in main-window
 * coordinates and shifted to the target DC at the end.
 */
#include "uikit/SkinPainter.h"

#include "uikit/FontManager.h"
#include "uikit/SkinCaption.h"
#include "uikit/SkinImage.h"
#include "uikit/UITheme.h"

#include "afxwin.h"
#include "duzo_effect.h"
#include "duzo_font.h"
#include "env/AppEnv.h"
#include "gdi.h"
#include "kernel_files.h"
#include "user.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The toolbar texture ends where the base image starts.
constexpr int kBaseImageLeft = 233;
// The pattern tiles and the base image stand with their bottom edge on this row, whatever their
// height.
constexpr int kHeaderBandTop = 33;
constexpr COLORREF kFooterShade = RGB(102, 102, 102);

// Right and bottom are exclusive. An empty or inverted rectangle is ignored, which covers spans
// such as 0 to mw - 8 in a very narrow window. The DC's background colour is left changed.
void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color)
{
    const RECT rect { left, top, right, bottom };
    if (right > left && bottom > top) {
        SetBkColor(dc, color);
        ExtTextOut(dc, 0, 0, ETO_OPAQUE, &rect, "", 0u, nullptr);
    }
}

} // namespace

void GradientFillRect(CDC* dc, const CRect& rect, COLORREF first, COLORREF second, BOOL horizontal)
{
    auto vertex = [](LONG x, LONG y, COLORREF color) {
        TRIVERTEX v {};
        v.x = x;
        v.y = y;
        // TRIVERTEX channels have 16 bits, so the 8-bit value goes into the high byte: 0x66
        // becomes 0x6600.
        v.Red = static_cast<COLOR16>(GetRValue(color) << 8);
        v.Green = static_cast<COLOR16>(GetGValue(color) << 8);
        v.Blue = static_cast<COLOR16>(GetBValue(color) << 8);
        v.Alpha = 0xff00;
        return v;
    };
    TRIVERTEX vertices[2] = { vertex(rect.left, rect.top, first), vertex(rect.right, rect.bottom, second) };
    GRADIENT_RECT mesh { 0, 1 };
    GradientFill(dc->GetSafeHdc(), vertices, 2, &mesh, 1, horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

SkinPainter::SkinPainter()
{
    TMonitor& monitors = TMonitor::Instance();
    int widest = 0;
    for (int i = 0; i < monitors.GetMonitorCount(); ++i) {
        const RECT rect = monitors.GetMonitorRect(i);
        widest = std::max(widest, static_cast<int>(rect.right - rect.left));
    }
    // The width is fixed here for the painter's life: a widest monitor of 1920 gives buffers of
    // 1928 columns. PaintFrame limits its copies to this width.
    m_bufferWidth = widest + 8;
    m_header.Create(m_bufferWidth, kHeaderHeight, DUZO_PF_24BIT);
    m_footer.Create(m_bufferWidth, kFooterHeight, DUZO_PF_24BIT);
    const char* shared = AppEnv::Instance()->GetSharedUIDataPath();
    LoadAlphaSkinImage(m_baseImage, shared, "ToolBarBaseImage.png");
    LoadAlphaSkinImage(m_patternImage, shared, "ToolBarBasePattern.png");
    LoadCaptionBitmaps();
}

CWnd* SkinPainter::MainWindow() const
{
    return m_main ? m_main : AfxGetMainWnd();
}

int SkinPainter::HeaderTop()
{
    // The last 1 is the border line that PaintFrame draws directly under the menu band.
    return GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + kMenuBandHeight + 1;
}

BOOL SkinPainter::SetHeaderImage(const char* fileName)
{
    // LoadAlphaSkinImage leaves its target alone on failure, so without this the old picture would
    // stay. An empty image is simply skipped by ComposeHeader.
    m_headerImage.Destroy();
    m_dirty = TRUE;
    return LoadAlphaSkinImage(m_headerImage, AppEnv::Instance()->GetSharedUIDataPath(), fileName);
}

// TRUE means the file was loaded. When it was not, the title is drawn from the text if there is
// one, and the result is still FALSE.
BOOL SkinPainter::SetTitleImage(const char* fileName, const char* text)
{
    m_titleImage.Destroy();
    m_titleText = text ? text : "";
    m_dirty = TRUE;
    if (LoadAlphaSkinImage(m_titleImage, AppEnv::Instance()->GetUIDataPath(), fileName))
        return TRUE;
    if (m_titleText.empty())
        return FALSE;
    LOGFONT logFont {};
    FontManager::Instance()->GetLogFont(&logFont);
    TFont font;
    // The font height can be negative, hence the absolute value: -12 gives a title font of 16.
    font.CreateAbsolute(logFont.lfFaceName, std::abs(static_cast<int>(logFont.lfHeight)) + 4);
    SIZE size {};
    if (!font.GetTextSize(nullptr, m_titleText.c_str(), &size) || size.cx <= 0 || size.cy <= 0)
        return FALSE;
    // Every pixel starts black and fully transparent; the text makes its own pixels show.
    if (m_titleImage.Create(size.cx, size.cy, DUZO_PF_32BIT_COVERAGE))
        font.Blt(&m_titleImage, 0, 0, m_titleText.c_str(), RGB(0, 0, 0));
    return FALSE;
}

void SkinPainter::DrawBackground(CDC* dc, int x, int y)
{
    CWnd* main = MainWindow();
    if (!dc || !main)
        return;
    CRect window;
    main->GetWindowRect(&window);
    // (x, y) is the main-window point at the DC's origin. The rectangle covers the whole main
    // window, not just the visible piece, so the gradient lines up between areas painted
    // separately.
    const CRect rect(-x, -y, window.Width() - x, window.Height() - y);
    if (ThemeGradation1 == ThemeGradation2)
        dc->FillSolidRect(&rect, ThemeGradation1);
    else
        GradientFillRect(dc, rect, ThemeGradation1, ThemeGradation2, TRUE);
}

void SkinPainter::Compose(BOOL force)
{
    CWnd* main = MainWindow();
    if (!main || !main->GetSafeHwnd())
        return;
    CRect window;
    main->GetWindowRect(&window);
    const int width = window.Width();
    const int height = window.Height();
    // An unchanged size with no new picture keeps the buffers, which makes calling this on each
    // paint cheap. Theme colours are not compared, so a colour change needs `force`.
    if (!m_dirty && !force && width == m_mainWidth && height == m_mainHeight)
        return;
    m_dirty = FALSE;
    m_mainWidth = width;
    m_mainHeight = height;
    ++m_compositions;
    ComposeHeader(width, height);
    ComposeFooter(width, height);
}

// Layers go from back to front: background, edge lines, pattern, base image, header picture,
// title. Later ones blend over earlier ones, so the order matters.
void SkinPainter::ComposeHeader(int mw, int)
{
    constexpr int h = kHeaderHeight;
    if (HDC dc = m_header.GetDC()) {
        CDC wrapper;
        wrapper.Attach(dc);
        DrawBackground(&wrapper, 0, 0);
        // The DC belongs to m_header; a CDC that still held it would delete it in its destructor.
        wrapper.Detach();
        Fill(dc, 0, 0, mw, 1, WhiteColor);
        Fill(dc, 0, kHeaderBandTop, mw, h, HeaderBandColor);
        Fill(dc, 0, 0, 2, h, FrameColor);
        Fill(dc, mw - 2, 0, mw, h, FrameColor);
        m_header.ReleaseDC();
    }
    if (m_baseImage.IsValid() && m_patternImage.IsValid()) {
        const int pw = m_patternImage.GetWidth();
        const int ph = m_patternImage.GetHeight();
        const int bw = m_baseImage.GetWidth();
        const int bh = m_baseImage.GetHeight();
        int x = 0;
        // Whole tiles first, then a cut one up to the base image: a pattern 50 wide gives four
        // tiles ending at 200 and a last piece of 33 columns.
        for (int tile = 0; tile < 234 / pw; ++tile, x += pw)
            TAlphaBlend::BltAlpha(&m_header, x, kHeaderBandTop - ph, pw, ph, &m_patternImage, 0, 0);
        if (x < kBaseImageLeft)
            TAlphaBlend::BltAlpha(&m_header, x, kHeaderBandTop - ph, kBaseImageLeft - x, ph, &m_patternImage, 0, 0);
        for (x = kBaseImageLeft + bw; x < mw; x += pw)
            TAlphaBlend::BltAlpha(&m_header, x, kHeaderBandTop - ph, pw, ph, &m_patternImage, 0, 0);
        TAlphaBlend::BltAlpha(&m_header, kBaseImageLeft, kHeaderBandTop - bh, bw, bh, &m_baseImage, 0, 0);
    }
    if (m_headerImage.IsValid())
        TAlphaBlend::BltAlpha(&m_header, 6, 0, m_headerImage.GetWidth(), m_headerImage.GetHeight(), &m_headerImage, 0,
                              0);
    // Centred in the top 32 rows: a title 20 high starts at row 6.
    if (m_titleImage.IsValid())
        TAlphaBlend::BltAlpha(&m_header, 82, (32 - m_titleImage.GetHeight()) / 2, m_titleImage.GetWidth(),
                              m_titleImage.GetHeight(), &m_titleImage, 0, 0);
}

void SkinPainter::ComposeFooter(int mw, int)
{
    constexpr int h = kFooterHeight;
    HDC dc = m_footer.GetDC();
    if (!dc)
        return;
    CDC wrapper;
    wrapper.Attach(dc);
    DrawBackground(&wrapper, 0, 0);
    wrapper.Detach();
    Fill(dc, 0, 0, mw - 4, 1, HeaderBandColor);
    Fill(dc, mw - 4, 0, mw, 1, ThemeBorder);
    // Each row ends one pixel earlier than the one above and closes with a border pixel, which
    // makes a slanted edge. With mw 1000 the pixels go from 995 in row 1 to 992 in row 4, and the
    // border line of row 5 ends at 991.
    for (int r = 1; r <= 4; ++r) {
        Fill(dc, 0, r, mw - 4 - r, r + 1, HeaderBandColor);
        SetPixelV(dc, mw - 4 - r, r, ThemeBorder);
    }
    // A dark diagonal at the bottom right.
    for (int r = 2; r <= 8; ++r)
        Fill(dc, mw - 2 - r, r, mw - 3, r + 1, kFooterShade);
    Fill(dc, 0, 5, mw - 8, 6, ThemeBorder);
    // The frame edges come last so that they cover the ends of the fills above.
    Fill(dc, 0, h - 1, mw, h, FrameColor);
    Fill(dc, 0, 0, 2, h, FrameColor);
    Fill(dc, mw - 2, 0, mw, h, FrameColor);
    m_footer.ReleaseDC();
}

void SkinPainter::BlitHeader(CDC* dc, int x, int y)
{
    Compose(FALSE);
    if (dc)
        m_header.Blt(dc->GetSafeHdc(), -x, HeaderTop() - y, SRCCOPY);
}

void SkinPainter::PaintFrame(CWnd* window, CDC* dc)
{
    CWnd* main = MainWindow();
    if (!window || !dc || !main || !main->GetSafeHwnd())
        return;
    Compose(FALSE);
    CRect mainRect;
    main->GetWindowRect(&mainRect);
    CPoint origin;
    // A window DC starts at the window's corner, while other DCs are taken to start at the client
    // area. With the main window at 100 and this one at 130, origin.x is -30, so main-window
    // column 0 falls at -30.
    if (dynamic_cast<CWindowDC*>(dc)) {
        CRect windowRect;
        window->GetWindowRect(&windowRect);
        origin = CPoint(mainRect.left - windowRect.left, mainRect.top - windowRect.top);
    } else {
        CPoint client(0, 0);
        window->ClientToScreen(&client);
        origin = CPoint(mainRect.left - client.x, mainRect.top - client.y);
    }
    const int mw = mainRect.Width();
    const int mh = mainRect.Height();
    const int cy = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
    const int headerTop = HeaderTop();
    HDC hdc = dc->GetSafeHdc();
    // Restored at the end to drop the clip exclusions and colour changes made below.
    const int saved = SaveDC(hdc);
    auto place = [&](int left, int top, int right, int bottom) {
        return CRect(left + origin.x, top + origin.y, right + origin.x, bottom + origin.y);
    };

    // The buffers are as wide as the widest screen: a wider window shows them cut.
    const int copied = std::min(mw, m_bufferWidth);
    const CRect header = place(0, headerTop, copied, headerTop + kHeaderHeight);
    m_header.Blt(hdc, header.left, header.top, 0, 0, copied, kHeaderHeight, SRCCOPY);
    // Keeps the later fills off the copied header; the footer gets the same treatment. Both must
    // be copied before they are excluded.
    dc->ExcludeClipRect(&header);
    const CRect footer = place(0, mh - kFooterHeight, copied, mh);
    m_footer.Blt(hdc, footer.left, footer.top, 0, 0, copied, kFooterHeight, SRCCOPY);
    dc->ExcludeClipRect(&footer);

    // The band's right column is inclusive and so touches the frame edge, which is painted over it
    // further down.
    PaintCaptionBand(dc, m_active, 2 + origin.x, mw - 2 + origin.x, 1 + origin.y, GetSystemMetrics(SM_CYFRAME),
                     GetSystemMetrics(SM_CYCAPTION));
    dc->FillSolidRect(place(2, cy, mw - 2, cy + kMenuBandHeight), MenuBG);
    dc->FillSolidRect(place(2, cy + kMenuBandHeight, mw - 2, cy + kMenuBandHeight + 1), MenuBorder);
    // Spans from the header to the window's bottom, but the exclusions leave the area between
    // header and footer, plus any columns beyond the buffer width.
    dc->FillSolidRect(place(2, headerTop, mw - 2, mh), HeaderBandColor);
    dc->FillSolidRect(place(0, 0, mw, 1), FrameColor);
    dc->FillSolidRect(place(0, 0, 2, mh - kFooterHeight), FrameColor);
    dc->FillSolidRect(place(mw - 2, 0, mw, mh), FrameColor);
    RestoreDC(hdc, saved);
}
