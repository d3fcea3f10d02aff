/*
 * Places the document's pages in a row inside a scrolling window, paints them and converts points
 * between the window, the row and a page. PageLayout owns one PageView per page and passes it the
 * shared centring, scroll position, grid and snap settings. A page point is scaled to view pixels
 * by the canvas mapper, then shifted by page position, centring and scroll to reach the window.
 * Init has to come before AddPage, because the pages take their window and scale from it. Zooming
 * rebuilds the views from the pixel sizes recorded when the pages were added; painting renders a
 * page, moves the viewport to it and copies its image.
 */
#include "editor_ui/PageLayout.h"

#include "editor_ui/DrawWnd.h"

#include "env/RatioFit.h"
#include "uikit/CScrollWnd.h"
#include "uikit/GdiObjectSelector.h"

#include "duzo_image.h"
#include "gdi.h"
#include "kernel_system.h"
#include "user.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lum::editor {

namespace {

// The handle is tested on every use, so a window that has been destroyed counts as no window. The
// CScrollWnd object itself is still read here, so it must stay alive until Release or Clear drops
// the pointer.
bool HasHandle(const CScrollWnd* window) { return window && window->GetSafeHwnd() && ::IsWindow(window->GetSafeHwnd()); }

// Windows treats a rectangle with swapped edges as empty, so corners that were mapped one by one
// are put in order before they reach a GDI or invalidation call.
RECT Normalized(RECT rect)
{
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
    return rect;
}

} // namespace

// ---- PageView

bool PageView::Create(CScrollWnd* window, int32_t width, int32_t height, float scaleX, float scaleY)
{
    m_window = window;
    return CanvasMapper::Create(width, height, scaleX, scaleY, -1, -1, 32);
}

void PageView::Release()
{
    m_window = nullptr;
    CanvasMapper::Release();
}

CScrollWnd* PageView::GetWindow() const { return HasHandle(m_window) ? m_window : nullptr; }

// A null rectangle means the whole page. The canvas is marked first and without regard to the
// window, so a page with no live window still notes the change; the window area is then
// invalidated for the next paint.
void PageView::Invalidate(const RECT* pageRect)
{
    CanvasMapper::Invalidate(pageRect);
    CScrollWnd* window = GetWindow();
    if (!window)
        return;
    if (!pageRect) {
        ::InvalidateRect(window->GetSafeHwnd(), nullptr, FALSE);
        return;
    }
    POINT corners[2] = { { pageRect->left, pageRect->top }, { pageRect->right, pageRect->bottom } };
    LogicalToView(corners, 2);
    InvalidateViewRect(Normalized(RECT { corners[0].x, corners[0].y, corners[1].x, corners[1].y }));
}

void PageView::InvalidateViewRect(const RECT& viewRect)
{
    CScrollWnd* window = GetWindow();
    if (!window)
        return;
    POINT corners[2] = { { viewRect.left, viewRect.top }, { viewRect.right, viewRect.bottom } };
    ViewToWindow(corners, 2);
    // The extra pixel on each side covers rounding in the scaling and lines drawn on the very
    // edge.
    RECT rect = Normalized(RECT { corners[0].x, corners[0].y, corners[1].x, corners[1].y });
    ::InflateRect(&rect, 1, 1);
    ::InvalidateRect(window->GetSafeHwnd(), &rect, FALSE);
}

// The live scroll bar position wins over the stored one, so conversions are right even before a
// scroll notification has arrived. m_scroll is the fallback when there is no window.
POINT PageView::ReadScroll() const
{
    if (CScrollWnd* window = GetWindow())
        return POINT { window->GetScrollPos(SCROLLWND_HORZ), window->GetScrollPos(SCROLLWND_VERT) };
    return m_scroll;
}

// Removes the page's offset in the window and adds the scroll. With centring 40, page position 100
// and scroll 30, window x 250 becomes view x 250 - 140 + 30 = 140. ViewToWindow is the exact
// inverse, so the two must change together. The points are overwritten in place.
void PageView::WindowToView(POINT* points, int count) const
{
    const POINT scroll = ReadScroll();
    for (int i = 0; i < count; ++i) {
        points[i].x = points[i].x - (m_centre.x + m_pos.x) + scroll.x;
        points[i].y = points[i].y - (m_centre.y + m_pos.y) + scroll.y;
    }
}

void PageView::WindowToPage(POINT* points, int count) const
{
    WindowToView(points, count);
    ViewToLogical(points, count);
}

void PageView::ViewToWindow(POINT* points, int count) const
{
    const POINT scroll = ReadScroll();
    for (int i = 0; i < count; ++i) {
        points[i].x = points[i].x - scroll.x + m_centre.x + m_pos.x;
        points[i].y = points[i].y - scroll.y + m_centre.y + m_pos.y;
    }
}

void PageView::PageToWindow(POINT* points, int count) const
{
    LogicalToView(points, count);
    ViewToWindow(points, count);
}

// Puts view pixel (0, 0) of this page at the device origin, with the same offset as ViewToWindow,
// so Draw can work in plain view coordinates. It replaces the viewport origin instead of adding to
// it and does not put it back: the caller saves and restores it.
void PageView::PrepareDC(HDC dc)
{
    m_scroll = ReadScroll();
    ::SetViewportOrgEx(dc, m_centre.x + m_pos.x - m_scroll.x, m_centre.y + m_pos.y - m_scroll.y, nullptr);
}

// Expects PrepareDC to have run on this DC. The clip box then comes back in view pixels and can be
// intersected with the page directly, so just the visible part of the image is copied, from and to
// the same coordinates.
void PageView::Draw(HDC dc)
{
    RECT clip {};
    ::GetClipBox(dc, &clip);
    const RECT view { 0, 0, GetViewWidth(), GetViewHeight() };
    RECT part {};
    TImage* composite = GetCompositeImage();
    if (composite && composite->IsValid() && ::IntersectRect(&part, &clip, &view))
        composite->Blt(dc, part.left, part.top, part.left, part.top, part.right - part.left, part.bottom - part.top,
                       SRCCOPY);
    if (gridVisible)
        DrawGrid(dc);
}

void PageView::DrawGrid(HDC dc)
{
    const int32_t pageWidth = GetLogicalWidth();
    const int32_t pageHeight = GetLogicalHeight();
    if (gridPitch <= 0 || pageWidth <= 0)
        return;
    HPEN pen = ::CreatePen(PS_SOLID, 1, 0xFF0000);
    GdiObjectSelector selectPen(dc, pen);
    // Below 25 pixels between grid points a single pixel is drawn, from there on a small cross. A
    // pitch of 100 on a page 3000 units wide gives 20 pixels in a 600 pixel view, so dots, and 27
    // in an 800 pixel view, so crosses.
    const int pitchPixels = ::MulDiv(gridPitch, GetViewWidth(), pageWidth);
    for (int32_t y = 0; y < pageHeight; y += gridPitch) {
        for (int32_t x = 0; x < pageWidth; x += gridPitch) {
            POINT p { x, y };
            // Grid points are stepped in page units and mapped one at a time, so rounding does not
            // add up across the page.
            LogicalToView(&p, 1);
            if (pitchPixels < 25) {
                ::SetPixelV(dc, p.x, p.y, 0xFF0000);
            } else {
                const POINT across[2] = { { p.x - 1, p.y }, { p.x + 1, p.y } };
                const POINT down[2] = { { p.x, p.y - 1 }, { p.x, p.y + 1 } };
                ::Polyline(dc, across, 2);
                ::Polyline(dc, down, 2);
            }
        }
    }
    // A pen must not be deleted while it is selected into a DC, so the old one goes back first.
    selectPen.Restore();
    ::DeleteObject(pen);
}

// For values from zero up this rounds to the nearest multiple of the pitch, halves upwards: with
// pitch 10, 14 gives (5 + 14) / 10 * 10 = 10 and 15 gives 20. A pitch of zero or less leaves the
// value alone, which also avoids dividing by zero.
int32_t PageView::SnapValue(int32_t value, int32_t pitch)
{
    if (pitch <= 0)
        return value;
    return pitch * ((pitch / 2 + value) / pitch);
}

POINT PageView::SnapPoint(POINT point) const
{
    return POINT { SnapValue(point.x, gridPitch), SnapValue(point.y, gridPitch) };
}

// Moves the rectangle without resizing it: per axis, the edge closer to a grid line decides the
// shift for both edges. With pitch 10, left 12 and right 27 would need -2 and +3, so the result is
// 10 to 25. On a tie in distance the right or bottom edge decides.
RECT PageView::SnapRect(const RECT& rect) const
{
    const auto nearer = [](int32_t first, int32_t second) { return std::abs(first) < std::abs(second) ? first : second; };
    const int32_t dLeft = SnapValue(rect.left, gridPitch) - rect.left;
    const int32_t dRight = SnapValue(rect.right, gridPitch) - rect.right;
    const int32_t dTop = SnapValue(rect.top, gridPitch) - rect.top;
    const int32_t dBottom = SnapValue(rect.bottom, gridPitch) - rect.bottom;
    const int32_t dx = nearer(dLeft, dRight);
    const int32_t dy = nearer(dTop, dBottom);
    return RECT { rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy };
}

void PageView::DrawDottedPagePolygon(HDC dc, const POINT* pagePoints, int count)
{
    if (count < 2)
        return;
    // Mapping works in place, so a copy keeps the caller's page points unchanged.
    std::vector<POINT> points(pagePoints, pagePoints + count);
    LogicalToView(points.data(), count);
    DrawDottedPolygon(dc, points.data(), count);
}

// DrawFocusRect works by XOR: a second call with the same rectangle erases the first, provided the
// scale and viewport have not changed in between.
void PageView::DrawFocusPageRect(HDC dc, const RECT& pageRect)
{
    POINT corners[2] = { { pageRect.left, pageRect.top }, { pageRect.right, pageRect.bottom } };
    LogicalToView(corners, 2);
    const RECT rect = Normalized(RECT { corners[0].x, corners[0].y, corners[1].x, corners[1].y });
    ::DrawFocusRect(dc, &rect);
}

void PageView::DrawDottedPolygon(HDC dc, const POINT* viewPoints, int count)
{
    if (count < 2)
        return;
    const int oldRop = ::SetROP2(dc, R2_NOTXORPEN);
    // Two points make one line; closing the shape would run over the same line again on the way
    // back.
    const int lines = count == 2 ? 1 : count;
    for (int i = 0; i < lines; ++i) {
        const POINT& a = viewPoints[i];
        const POINT& b = viewPoints[(i + 1) % count];
        DrawDottedLine(dc, a.x, a.y, b.x, b.y);
    }
    ::SetROP2(dc, oldRop);
}

void PageView::DrawDottedLine(HDC dc, int x1, int y1, int x2, int y2)
{
    const int e = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
    if (e == 0)
        return;
    // Sets every second pixel along the longer axis and leaves out the end point: a length of 5
    // gives dots at 0, 2 and 4, a length of 4 at 0 and 2. In a closed polygon the next side starts
    // with that corner, so it is not set twice.
    for (int k = 0; k < (e + 1) / 2; ++k) {
        const double t = k * 2.0 / e;
        ::SetPixel(dc, static_cast<int>(std::lround(x1 + (x2 - x1) * t)), static_cast<int>(std::lround(y1 + (y2 - y1) * t)),
                   0);
    }
}

// Takes the offset inside the row in pixels, before centring and scroll. Neither this nor
// SetCentring repaints; both return the old value.
POINT PageView::SetPosition(int32_t x, int32_t y)
{
    const POINT old = m_pos;
    m_pos = POINT { x, y };
    return old;
}

POINT PageView::SetCentring(int32_t x, int32_t y)
{
    const POINT old = m_centre;
    m_centre = POINT { x, y };
    return old;
}

// ---- PageLayout

PageLayout::PageLayout() = default;

PageLayout::~PageLayout() { Clear(); }

CScrollWnd* PageLayout::GetWindow() const { return HasHandle(m_window) ? m_window : nullptr; }

bool PageLayout::Init(CScrollWnd* window, float scaleX, float scaleY)
{
    m_window = window;
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    return true;
}

// Position and size are in page units. Pages are expected from left to right, since the newest
// page's right edge becomes the row's width. Returns null, with nothing added, if the view cannot
// be created. The pointer stays valid until Clear: the view is held by unique_ptr, so growth of
// the vector does not move it, and Relayout rebuilds it in place. The glyphs are stored as plain
// pointers and are not deleted here.
PageView* PageLayout::AddPage(Glyph* root, Glyph* layer, int32_t x, int32_t y, int32_t width, int32_t height)
{
    auto view = std::make_unique<PageView>();
    if (!view->Create(m_window, width, height, m_scaleX, m_scaleY))
        return nullptr;
    view->gridVisible = m_gridVisible;
    view->snap = m_snap;
    view->gridPitch = m_gridPitch;
    const int32_t px = static_cast<int32_t>(x * m_scaleX);
    const int32_t py = static_cast<int32_t>(y * m_scaleY);
    view->SetPosition(px, py);
    Entry entry;
    entry.root = root;
    entry.layer = layer;
    // These are the sizes at 100 percent that GetZoom, Relayout and FitZoom calculate from, so
    // they are not recorded while a zoom is in progress.
    if (!m_busy) {
        m_extentWidth = view->GetViewWidth() + px;
        m_extentHeight = std::max(py, view->GetViewHeight());
        entry.width = view->GetViewWidth();
        entry.height = view->GetViewHeight();
        entry.x = px;
        entry.y = py;
    }
    m_totalWidth = view->GetViewWidth() + px;
    m_totalHeight = std::max(py, view->GetViewHeight());
    entry.view = std::move(view);
    PageView* added = entry.view.get();
    m_pages.push_back(std::move(entry));
    UpdateScrollSizes();
    return added;
}

// The scale and window are reset too, so Init is needed again before new pages are added. The
// views are destroyed, and PageView pointers held elsewhere become invalid.
void PageLayout::Clear()
{
    m_scaleX = m_scaleY = 0;
    m_window = nullptr;
    m_extentWidth = m_extentHeight = m_totalWidth = m_totalHeight = 0;
    for (Entry& entry : m_pages)
        entry.view->Release();
    m_pages.clear();
}

// The zoom is not stored but worked out from the tallest view: 600 pixels now against 800 at the
// start gives 75. Without pages it is 100.
int32_t PageLayout::GetZoom() const
{
    if (m_extentHeight <= 0)
        return 100;
    int32_t largest = 0;
    for (const Entry& entry : m_pages)
        largest = std::max(largest, entry.view->GetViewHeight());
    return static_cast<int32_t>(largest * 100.0 / m_extentHeight + 0.5);
}

bool PageLayout::Relayout(int32_t zoom)
{
    if (zoom <= 0)
        zoom = 100;
    if (GetZoom() == zoom)
        return true;
    m_totalWidth = m_totalHeight = 0;
    for (Entry& entry : m_pages) {
        // Works from the recorded size and not the current one, so repeated zooming does not pile
        // up rounding errors. A page recorded at 400 pixels becomes 600 at zoom 150; if it is 1200
        // units wide, its new scale is 0.5.
        const float w = entry.width * zoom * 0.01f;
        const float h = entry.height * zoom * 0.01f;
        const int32_t pageWidth = entry.view->GetLogicalWidth();
        const int32_t pageHeight = entry.view->GetLogicalHeight();
        const float sx = w / pageWidth;
        const float sy = h / pageHeight;
        const float x = entry.x * zoom * 0.01f;
        const float y = entry.y * zoom * 0.01f;
        // Keeps a view between 1 and 50000 pixels a side and its scale between 0.001 and 5. The
        // test comes before Release, so the page that fails it keeps its present view.
        if (sx < 0.001f || sx > 5.0f || sy < 0.001f || sy > 5.0f || w < 1 || w > 50000 || h < 1 || h > 50000)
            return false;
        // The view forgets its window in Release, so the layout's own pointer is handed to Create
        // again.
        CScrollWnd* window = m_window;
        entry.view->Release();
        if (!entry.view->Create(window, pageWidth, pageHeight, sx, sy))
            return false;
        entry.view->SetPosition(static_cast<int32_t>(x), static_cast<int32_t>(y));
        m_totalWidth = static_cast<int32_t>(x + w);
        m_totalHeight = std::max(m_totalHeight, static_cast<int32_t>(h));
    }
    return true;
}

// Returns false without a live window or while another zoom is running. m_busy turns away calls
// that come back in while the scroll sizes and positions are being changed.
bool PageLayout::SetZoom(int32_t percent)
{
    CScrollWnd* window = GetWindow();
    if (!window || m_busy)
        return false;
    m_busy = true;
    POINT centre { m_clientWidth / 2, m_clientHeight / 2 };
    WindowToLayout(&centre, 1);
    if (Relayout(percent)) {
        UpdateScrollSizes();
        ScrollTo(centre.x, centre.y);
        ::InvalidateRect(window->GetSafeHwnd(), nullptr, FALSE);
    }
    m_busy = false;
    return true;
}

int32_t PageLayout::FitZoom(int32_t width, int32_t height)
{
    if (m_extentWidth <= 0 || m_extentHeight <= 0)
        return 100;
    int fittedWidth = 0;
    int fittedHeight = 0;
    FitSize(m_extentWidth, m_extentHeight, width, height, &fittedWidth, &fittedHeight);
    // Rounding can overshoot: a row 300 pixels high fitted to a height of 200 gives 67, which
    // needs 201 pixels, so the check below takes it down to 66.
    int32_t zoom = static_cast<int32_t>(fittedHeight * 100.0 / m_extentHeight + 0.5);
    // The rounding may make the row a little taller than the height, or,
    // when the width is what limits it, a little wider than the width (a
    // scroll bar for a few pixels): one percent less fits.
    if (height < m_extentHeight * zoom * 0.01 || width < m_extentWidth * zoom * 0.01)
        zoom -= 1;
    SetZoom(zoom);
    return zoom;
}

void PageLayout::UpdateScrollSizes()
{
    if (CScrollWnd* window = GetWindow())
        window->SetScrollSizes(MM_TEXT, SIZE { m_totalWidth, m_totalHeight });
}

// Spare client space is split evenly: a 600 pixel row in a 1000 pixel client area starts at 200. A
// row that is at least as large as the client area starts at 0 and is reached by scrolling. All
// pages get the same offset, so their spacing is kept.
void PageLayout::UpdateCentring()
{
    m_centreX = m_totalWidth < m_clientWidth ? (m_clientWidth - m_totalWidth) / 2 : 0;
    m_centreY = m_totalHeight < m_clientHeight ? (m_clientHeight - m_totalHeight) / 2 : 0;
    for (Entry& entry : m_pages)
        entry.view->SetCentring(m_centreX, m_centreY);
}

void PageLayout::Paint(HDC dc)
{
    // Each page sets its own viewport origin, so the one the DC arrived with is kept and put back
    // after every page and at the end.
    POINT origin {};
    ::GetViewportOrgEx(dc, &origin);
    // AddPage and SetZoom change the row's size without computing the centring themselves, so it
    // is brought up to date before anything is placed.
    UpdateCentring();
    if (CScrollWnd* window = GetWindow()) {
        m_scrollX = window->GetScrollPos(SCROLLWND_HORZ);
        m_scrollY = window->GetScrollPos(SCROLLWND_VERT);
    }
    RECT clip {};
    ::GetClipBox(dc, &clip);
    ::FillRect(dc, &clip, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    for (Entry& entry : m_pages) {
        entry.view->Render(entry.root);
        entry.view->PrepareDC(dc);
        entry.view->Draw(dc);
        ::SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    }
    if (m_frameCurrent) {
        if (PageView* page = GetCurrentPage()) {
            page->PrepareDC(dc);
            // One pixel larger on every side, so the border surrounds the page without covering
            // its outer pixels. It is drawn after all pages, so a neighbour cannot paint over it.
            RECT frame { -1, -1, page->GetViewWidth() + 1, page->GetViewHeight() + 1 };
            HBRUSH brush = ::CreateSolidBrush(m_frameColor);
            ::FrameRect(dc, &frame, brush);
            ::DeleteObject(brush);
        }
    }
    ::SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
}

void PageLayout::OnSize(int32_t cx, int32_t cy)
{
    const bool changed = cx != m_clientWidth || cy != m_clientHeight;
    m_clientWidth = cx;
    m_clientHeight = cy;
    UpdateCentring();
    // The window repaints only what a resize uncovers, but the pages moved
    // with the centring (and the scroll position the new size allows): all
    // of it is drawn again, or the page shows twice.
    if (changed)
        if (CScrollWnd* window = GetWindow())
            ::InvalidateRect(window->GetSafeHwnd(), nullptr, FALSE);
}

// Stores the position for use when no window can be asked, and passes it to the pages; repainting
// is not started here.
void PageLayout::OnHScroll(int32_t code, int32_t pos)
{
    m_scrollX = pos;
    for (Entry& entry : m_pages)
        entry.view->SetScroll(m_scrollX, m_scrollY);
}

void PageLayout::OnVScroll(int32_t code, int32_t pos)
{
    m_scrollY = pos;
    for (Entry& entry : m_pages)
        entry.view->SetScroll(m_scrollX, m_scrollY);
}

// Layout coordinates are pixels in the whole row, before a page's own position is subtracted.
// Compare PageView::WindowToView, which goes on to a single page.
void PageLayout::WindowToLayout(POINT* points, int count) const
{
    POINT scroll { m_scrollX, m_scrollY };
    if (CScrollWnd* window = GetWindow())
        scroll = POINT { window->GetScrollPos(SCROLLWND_HORZ), window->GetScrollPos(SCROLLWND_VERT) };
    for (int i = 0; i < count; ++i) {
        points[i].x = points[i].x - m_centreX + scroll.x;
        points[i].y = points[i].y - m_centreY + scroll.y;
    }
}

void PageLayout::LayoutToWindow(POINT* points, int count) const
{
    POINT scroll { m_scrollX, m_scrollY };
    if (CScrollWnd* window = GetWindow())
        scroll = POINT { window->GetScrollPos(SCROLLWND_HORZ), window->GetScrollPos(SCROLLWND_VERT) };
    for (int i = 0; i < count; ++i) {
        points[i].x = points[i].x + m_centreX - scroll.x;
        points[i].y = points[i].y + m_centreY - scroll.y;
    }
}

// The height is ignored: a point above or below a page still belongs to it.
int32_t PageLayout::PageAtWindowPoint(int32_t x, int32_t y) const
{
    POINT point { x, y };
    WindowToLayout(&point, 1);
    return PageAtLayoutPoint(point.x);
}

// Splits the gap between neighbours in the middle, so the pages must be stored from left to right.
// If one page ends at 100 and the next starts at 120, x up to 110 gives the first and 111 the
// second. Points outside the row go to the first or last page; -1 means there are no pages.
int32_t PageLayout::PageAtLayoutPoint(int32_t x) const
{
    const int32_t count = GetPageCount();
    if (count == 0)
        return -1;
    if (count == 1)
        return 0;
    int32_t right = m_pages[0].view->GetPosition().x + m_pages[0].view->GetViewWidth();
    for (int32_t i = 1; i < count; ++i) {
        const int32_t left = m_pages[i].view->GetPosition().x;
        if (static_cast<int32_t>((left - right) * 0.5) + right >= x)
            return i - 1;
        right = left + m_pages[i].view->GetViewWidth();
    }
    return count - 1;
}

// 0 for a negative index or no pages, the page count for an index past the
// last page or the page already current, else what the window answers to
// WM_PAGE_CHANGED (0 without a window).
LRESULT PageLayout::SelectPage(int32_t index)
{
    if (index < 0 || m_pages.empty())
        return 0;
    if (index >= GetPageCount() || index == m_current)
        return GetPageCount();
    const int32_t old = m_current;
    // The index changes before the message is sent. SendMessage waits for the handler, which
    // therefore already sees the new page as current and gets the old index in LPARAM.
    m_current = index;
    CScrollWnd* window = GetWindow();
    if (!window)
        return 0;
    ::InvalidateRect(window->GetSafeHwnd(), nullptr, FALSE);
    return ::SendMessage(window->GetSafeHwnd(), WM_PAGE_CHANGED, static_cast<WPARAM>(index), static_cast<LPARAM>(old));
}

// Null for an index out of range, as with GetRoot and GetLayer. The view remains owned by the
// layout.
PageView* PageLayout::GetPage(int32_t index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)].view.get() : nullptr;
}

Glyph* PageLayout::GetRoot(int32_t index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)].root : nullptr;
}

Glyph* PageLayout::GetLayer(int32_t index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)].layer : nullptr;
}

void PageLayout::SetRoot(int32_t index, Glyph* glyph)
{
    if (index >= 0 && index < GetPageCount())
        m_pages[static_cast<size_t>(index)].root = glyph;
}

void PageLayout::SetLayer(int32_t index, Glyph* glyph)
{
    if (index >= 0 && index < GetPageCount())
        m_pages[static_cast<size_t>(index)].layer = glyph;
}

// Marks all pages as changed; the rendering itself happens in the next Paint.
void PageLayout::RenderAll()
{
    for (Entry& entry : m_pages)
        entry.view->Invalidate(nullptr);
}

void PageLayout::InvalidateLayoutRect(const RECT* rect)
{
    CScrollWnd* window = GetWindow();
    if (!window)
        return;
    if (!rect) {
        ::InvalidateRect(window->GetSafeHwnd(), nullptr, FALSE);
        return;
    }
    POINT corners[2] = { { rect->left, rect->top }, { rect->right, rect->bottom } };
    LayoutToWindow(corners, 2);
    RECT area = Normalized(RECT { corners[0].x, corners[0].y, corners[1].x, corners[1].y });
    ::InflateRect(&area, 1, 1);
    ::InvalidateRect(window->GetSafeHwnd(), &area, FALSE);
}

// Brings a layout point to the middle of the client area, as far as the scroll range allows. The
// positions are read back because the window may have limited them.
void PageLayout::ScrollTo(int32_t x, int32_t y)
{
    CScrollWnd* window = GetWindow();
    if (!window)
        return;
    window->SetScrollPos(SCROLLWND_HORZ, x - m_clientWidth / 2, FALSE);
    window->SetScrollPos(SCROLLWND_VERT, y - m_clientHeight / 2, TRUE);
    m_scrollX = window->GetScrollPos(SCROLLWND_HORZ);
    m_scrollY = window->GetScrollPos(SCROLLWND_VERT);
}

POINT PageLayout::GetCentre() const
{
    POINT centre { m_clientWidth / 2, m_clientHeight / 2 };
    WindowToLayout(&centre, 1);
    return centre;
}

// Like the snap and pitch setters, this updates existing pages, while AddPage copies the value to
// later ones. None of them repaints, so the caller has to invalidate the window.
void PageLayout::SetGridVisible(bool visible)
{
    if (visible == m_gridVisible)
        return;
    m_gridVisible = visible;
    for (Entry& entry : m_pages)
        entry.view->gridVisible = visible;
}

void PageLayout::SetSnap(bool snap)
{
    if (snap == m_snap)
        return;
    m_snap = snap;
    for (Entry& entry : m_pages)
        entry.view->snap = snap;
}

// The pitch is in page units. Zero or less hides the grid and turns snapping into a no-op.
void PageLayout::SetGridPitch(int32_t pitch)
{
    m_gridPitch = pitch;
    for (Entry& entry : m_pages)
        entry.view->gridPitch = pitch;
}

// Returns the previous setting so that a caller can restore it; the change shows at the next
// paint.
bool PageLayout::SetFrameCurrentPage(bool frame)
{
    const bool old = m_frameCurrent;
    m_frameCurrent = frame;
    return old;
}

COLORREF PageLayout::SetFrameColor(COLORREF color)
{
    const COLORREF old = m_frameColor;
    m_frameColor = color;
    return old;
}

} // namespace lum::editor
