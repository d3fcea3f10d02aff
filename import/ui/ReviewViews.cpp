/*
 * Draws the two panes of the import review and keeps what they show. In the photo pane the setters
 * store a value and invalidate, and OnPaint works out the rest from it through SourceRect,
 * PictureArea and GetZoom. The strip holds a reference to each item and registers its window as
 * the item's listener, so items are added once the window exists and leave through RemoveItem or
 * OnDestroy. A click in the strip changes the selection and posts a message to the parent, while
 * SelectItem changes it without one.
 */
#include "import/ui/ReviewViews.h"

#include "render/WrapCoreList.h"
#include "uikit/FontManager.h"
#include "uikit/UITheme.h"

#include "duzo_image.h"
#include "env/PrivateMessages.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr COLORREF kViewBackground = RGB(64, 64, 64);
constexpr COLORREF kInfoBackground = RGB(237, 235, 225);
constexpr COLORREF kStripBackground = RGB(255, 255, 255);
constexpr COLORREF kSelected = RGB(214, 224, 246);
constexpr COLORREF kSelectedFrame = RGB(72, 88, 150);

HBRUSH Brush(COLORREF color) { return ::CreateSolidBrush(color); }

} // namespace

// ---- The photo ----

BEGIN_MESSAGE_MAP(ReviewPhotoView, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

ReviewPhotoView::ReviewPhotoView() = default;

ReviewPhotoView::~ReviewPhotoView()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL ReviewPhotoView::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr), "Review Photo View",
                        WS_CHILD | WS_VISIBLE, rect, parent, id);
}

// The view keeps only the pointer, so the picture must live until another call replaces it.
void ReviewPhotoView::SetImage(const TImage* image, int fullWidth, int fullHeight)
{
    m_image = image && image->IsValid() ? image : nullptr;
    if (m_image) {
        // A full size of zero or less falls back to the picture's own size, which makes the scale
        // in OnPaint 1.
        m_fullWidth = fullWidth > 0 ? fullWidth : image->GetWidth();
        m_fullHeight = fullHeight > 0 ? fullHeight : image->GetHeight();
    }
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void ReviewPhotoView::SetPath(const char* path, int width, int height)
{
    // The old picture goes together with its size, because OnPaint scales by the ratio of the two.
    m_image = nullptr;
    m_path = path ? path : "";
    m_fullWidth = width;
    m_fullHeight = height;
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void ReviewPhotoView::SetFitMode(int fit)
{
    // Leaving fit mode freezes the fitted zoom, so the photo keeps its size on screen. This has to
    // come before m_fit changes, as GetZoom reads it.
    if (!fit)
        m_zoom = GetZoom();
    m_fit = fit ? 1 : 0;
    Invalidate(FALSE);
}

int ReviewPhotoView::GetZoom() const
{
    if (!m_fit)
        return m_zoom;
    const CRect source = SourceRect();
    const CRect area = PictureArea();
    if (source.IsRectEmpty() || area.IsRectEmpty())
        return 100;
    // The tighter direction decides, rounded down so the result still fits. A 4000 x 3000 source
    // in an 800 x 500 area gives 20 and 16, so 16 percent, drawn as 640 x 480.
    return std::max(1, static_cast<int>(std::min<long long>(100LL * area.Width() / source.Width(),
                                                            100LL * area.Height() / source.Height())));
}

void ReviewPhotoView::SetZoom(int percent)
{
    // In fit mode this value has no effect, and SetFitMode(0) overwrites it with the fitted zoom.
    // A caller switches fitting off first and sets the zoom afterwards.
    m_zoom = std::max(1, percent);
    Invalidate(FALSE);
}

void ReviewPhotoView::ShowInfo(BOOL show)
{
    m_info = show ? TRUE : FALSE;
    Invalidate(FALSE);
}

void ReviewPhotoView::SetSourceRect(const RECT& rect)
{
    m_source = rect;
    Invalidate(FALSE);
}

CRect ReviewPhotoView::PictureArea() const
{
    CRect client;
    GetClientRect(&client);
    // A 400 x 300 client with the information line leaves 280 rows, and the margin then gives (4,
    // 4, 396, 276). In a tiny window the margin can turn the rectangle inside out, which GetZoom
    // treats as empty.
    if (m_info)
        client.bottom = std::max(client.top, client.bottom - kInfoHeight);
    client.DeflateRect(4, 4);
    return client;
}

CRect ReviewPhotoView::SourceRect() const
{
    CRect source(m_source);
    if (source.IsRectEmpty())
        source = CRect(0, 0, m_fullWidth, m_fullHeight);
    return source;
}

// OnPaint fills the whole client area itself, so erasing first would only make it flicker.
BOOL ReviewPhotoView::OnEraseBkgnd(CDC*) { return TRUE; }

void ReviewPhotoView::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // The fitted zoom and the centring both depend on the client size, so the whole pane is
    // redrawn and not just the newly exposed edge.
    Invalidate(FALSE);
}

void ReviewPhotoView::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kViewBackground);
    const CRect area = PictureArea();
    const CRect source = SourceRect();
    if (m_image && !source.IsRectEmpty() && m_fullWidth > 0 && m_fullHeight > 0) {
        const int zoom = GetZoom();
        const int width = static_cast<int>(static_cast<long long>(source.Width()) * zoom / 100);
        const int height = static_cast<int>(static_cast<long long>(source.Height()) * zoom / 100);
        // A part larger than the area gets a start outside it: 1000 pixels in a 792 wide area from
        // 4 start at -100. The middle is shown and the clipping cuts off the rest.
        const int x = area.left + (area.Width() - width) / 2;
        const int y = area.top + (area.Height() - height) / 2;
        // The part of the picture that stands for the source rectangle of the full photo.
        const double sx = static_cast<double>(m_image->GetWidth()) / m_fullWidth;
        const double sy = static_cast<double>(m_image->GetHeight()) / m_fullHeight;
        // For a 4000 x 3000 photo shown by a 1000 x 750 picture both scales are 0.25. A source of
        // (400, 300, 2400, 1800) becomes left 100, top 75 and 500 x 375 pixels, and its row
        // counted from the bottom is 750 - 75 - 375 = 300.
        const int left = static_cast<int>(source.left * sx);
        const int top = static_cast<int>(source.top * sy);
        const int partWidth = std::max(1, static_cast<int>(source.Width() * sx));
        const int partHeight = std::max(1, static_cast<int>(source.Height() * sy));
        const BITMAPINFO* info = m_image->GetBITMAPINFO();
        // The clipping must end before the information line is drawn, since that lies outside the
        // picture area.
        const int saved = dc.SaveDC();
        dc.IntersectClipRect(&area);
        ::SetStretchBltMode(dc.GetSafeHdc(), HALFTONE);
        // DIB rows run from the bottom: the part's bottom edge is counted from there.
        ::StretchDIBits(dc.GetSafeHdc(), x, y, width, height, left, m_image->GetHeight() - top - partHeight, partWidth,
                        partHeight, m_image->GetBits(), info, DIB_RGB_COLORS, SRCCOPY);
        dc.RestoreDC(saved);
    }
    if (m_info) {
        CRect line(client.left, client.bottom - kInfoHeight, client.right, client.bottom);
        dc.FillSolidRect(&line, kInfoBackground);
        CString text;
        if (m_fullWidth > 0)
            text.Format("%d x %d    %d%%", m_fullWidth, m_fullHeight, GetZoom());
        CFont* old = dc.SelectObject(FontManager::Instance()->GetFont());
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(CaptionTextColor);
        line.DeflateRect(8, 0);
        dc.DrawText(text, &line, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc.SelectObject(old);
    }
}

// ---- The strip ----

BEGIN_MESSAGE_MAP(ReviewStrip, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEWHEEL()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_THUMBNAIL_READY, OnThumbnailReady)
END_MESSAGE_MAP()

ReviewStrip::ReviewStrip() = default;

// The window is destroyed while the object is still a ReviewStrip. In the base destructor
// OnDestroy would no longer be reached and the items would keep a dead window as listener.
ReviewStrip::~ReviewStrip()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL ReviewStrip::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr), "Review Strip",
                        WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void ReviewStrip::OnDestroy()
{
    for (const WrapCoreRef& item : m_items)
        item->RemoveListener(m_hWnd);
    m_items.clear();
    CWnd::OnDestroy();
}

void ReviewStrip::AddItems(const WrapCoreList* items)
{
    if (!items)
        return;
    // Duplicates are not filtered: an item given twice gets two cells, and IndexOf finds the
    // first.
    for (const WrapCoreRef& item : *items) {
        if (!item)
            continue;
        m_items.push_back(item);
        item->AddListener(m_hWnd);
    }
    Invalidate(FALSE);
}

int ReviewStrip::IndexOf(const WrapCore* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Get() == item)
            return static_cast<int>(i);
    return -1;
}

WrapCore* ReviewStrip::GetSelectedItem() const
{
    return m_selected >= 0 && m_selected < GetCount() ? m_items[static_cast<size_t>(m_selected)].Get() : nullptr;
}

void ReviewStrip::RemoveItem(WrapCore* item)
{
    const int index = IndexOf(item);
    if (index < 0)
        return;
    // The listener goes before the erase, which may drop the last reference to the item.
    item->RemoveListener(m_hWnd);
    m_items.erase(m_items.begin() + index);
    // The selection stays on the same item: with 5 selected, removing 3 makes it 4. Removing the
    // selected item leaves none selected.
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
    Invalidate(FALSE);
}

void ReviewStrip::SelectItem(WrapCore* item)
{
    // An item not in the strip, or null, gives -1, which clears the selection and leaves the
    // scroll offset alone.
    m_selected = IndexOf(item);
    ScrollIntoView(m_selected);
    Invalidate(FALSE);
}

RECT ReviewStrip::GetCellRect(int index) const
{
    CRect client;
    GetClientRect(&client);
    return CRect(client.left, index * kCellHeight - m_top, client.right, (index + 1) * kCellHeight - m_top);
}

void ReviewStrip::ScrollIntoView(int index)
{
    if (index < 0)
        return;
    CRect client;
    GetClientRect(&client);
    // Scrolls by the least that shows the whole cell. In a 350 pixel high strip at offset 0, cell
    // 4 ends at 500, so the offset becomes 150.
    const int top = index * kCellHeight;
    if (top < m_top)
        m_top = top;
    else if (top + kCellHeight > m_top + client.Height())
        m_top = std::max(0, top + kCellHeight - client.Height());
}

BOOL ReviewStrip::OnEraseBkgnd(CDC*) { return TRUE; }

void ReviewStrip::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kStripBackground);
    CFont* old = dc.SelectObject(FontManager::Instance()->GetSmallFont());
    dc.SetBkMode(TRANSPARENT);
    for (int i = 0; i < GetCount(); ++i) {
        CRect cell(GetCellRect(i));
        if (cell.bottom < client.top || cell.top > client.bottom)
            continue;
        if (i == m_selected) {
            CRect mark(cell);
            mark.DeflateRect(2, 2);
            dc.FillSolidRect(&mark, kSelected);
            CBrush frame(kSelectedFrame);
            dc.FrameRect(&mark, &frame);
        }
        // Of the 100 pixels of a cell the picture takes 6 to 80 and the caption 81 to 97.
        CRect picture(cell.left + 8, cell.top + 6, cell.right - 8, cell.bottom - 20);
        RECT drawn {};
        WrapCore* item = m_items[static_cast<size_t>(i)].Get();
        // A plain block stands in when nothing could be drawn; OnThumbnailReady repaints the cell
        // later.
        if (!item->DrawIntoDC(dc.GetSafeHdc(), picture, &drawn))
            dc.FillSolidRect(&picture, RGB(230, 231, 226));
        CRect caption(cell.left + 4, cell.bottom - 19, cell.right - 4, cell.bottom - 3);
        dc.SetTextColor(DialogTextColor);
        dc.DrawText(item->GetName(), -1, &caption, DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    dc.SelectObject(old);
}

void ReviewStrip::OnLButtonDown(UINT, CPoint point)
{
    // With an offset of 150, a click at y 120 is at 270 in the list, so cell 2. A click on the
    // selected cell or below the last one tells the parent nothing.
    const int index = (point.y + m_top) / kCellHeight;
    if (index < 0 || index >= GetCount() || index == m_selected)
        return;
    m_selected = index;
    Invalidate(FALSE);
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_ITEM_PICKED, static_cast<WPARAM>(index), 0);
}

BOOL ReviewStrip::OnMouseWheel(UINT, short delta, CPoint)
{
    CRect client;
    GetClientRect(&client);
    // Ten cells in a 350 pixel high strip scroll to 650 at most. One wheel notch of 120 moves the
    // list by 60 pixels.
    const int most = std::max(0, GetCount() * kCellHeight - client.Height());
    m_top = std::clamp(m_top - delta / 2, 0, most);
    Invalidate(FALSE);
    return TRUE;
}

LRESULT ReviewStrip::OnThumbnailReady(WPARAM id, LPARAM)
{
    // The search goes on after a match, so that every cell with this id is redrawn.
    for (int i = 0; i < GetCount(); ++i)
        if (m_items[static_cast<size_t>(i)]->GetId() == static_cast<int>(id)) {
            CRect cell(GetCellRect(i));
            InvalidateRect(&cell, FALSE);
        }
    return 1;
}
