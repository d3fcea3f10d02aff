/*
 * Draws a zoomed copy of a picture, lets the user drag it or pick points on it, and reports to the
 * parent window. Area() gives the shown rectangle in reference units; the zoom, the scroll range
 * and the client-to-picture mapping use it, while AreaInImage() converts it to picture pixels for
 * drawing. OnPaint records in m_displayed where the picture lies, and clicks, cursor and menu test
 * against that record, so no point can be hit before the first paint. A picked point or a mode
 * chosen in the menu is only sent to the parent, which has to act on it, for instance through
 * SetMode.
 */
#include "adjust/RedEyeView.h"

#include "resources/adjust_ids.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UIMemDC.h"
#include "uikit/UIScrollBarAdapter.h"

#include "duzo_image.h"

#include <algorithm>
#include <cmath>

namespace lum::adjust {

namespace {

constexpr int kBarSize = 13;

// The cursors are loaded once, on the first call. One that fails to load is replaced by the arrow,
// so the pointer does not vanish over the view.
HCURSOR ViewCursor(int kind, BOOL dragging)
{
    static HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    static HCURSOR pick = ::LoadCursor(ToolkitResources(), MAKEINTRESOURCE(IDC_REDEYE_PICK));
    static HCURSOR pan = ::LoadCursor(ToolkitResources(), MAKEINTRESOURCE(IDC_REDEYE_PAN));
    static HCURSOR panning = ::LoadCursor(ToolkitResources(), MAKEINTRESOURCE(IDC_REDEYE_PANNING));
    HCURSOR cursor = kind == 0 ? arrow : kind == 1 ? pick : dragging ? panning : pan;
    return cursor ? cursor : arrow;
}

// A string missing from the resources yields its id as text, so the menu item still has a label.
CString ResourceText(UINT id)
{
    CString text;
    if (!text.LoadString(id))
        text.Format("%u", id);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(RedEyeView, CScrollWnd)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEWHEEL()
    ON_WM_CONTEXTMENU()
    ON_WM_CAPTURECHANGED()
END_MESSAGE_MAP()

RedEyeView::RedEyeView() = default;

RedEyeView::~RedEyeView()
{
    // The window goes while the object is still a RedEyeView, so its last messages find this
    // class's handlers and members alive.
    if (m_hWnd)
        DestroyWindow();
}

BOOL RedEyeView::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, "RedEyeView", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect, parent, id);
}

void RedEyeView::CreateScrollBars()
{
    SetScrollBars(new UIScrollBarAdapter, new UIScrollBarAdapter, kBarSize, kBarSize);
}

BOOL RedEyeView::HasImage() const
{
    return m_image && m_image->IsValid() && m_image->GetWidth() > 0 && m_image->GetHeight() > 0;
}

CRect RedEyeView::Area() const
{
    // The source rectangle wins; otherwise each side falls back on its own from the reference size
    // to the picture's. With neither, the result is empty and Layout and OnPaint stop early.
    if (!m_source.IsRectEmpty())
        return m_source;
    const int w = m_referenceWidth ? m_referenceWidth : (m_image ? m_image->GetWidth() : 0);
    const int h = m_referenceHeight ? m_referenceHeight : (m_image ? m_image->GetHeight() : 0);
    return CRect(0, 0, w, h);
}

CRect RedEyeView::AreaInImage() const
{
    // With a 4000 pixel wide picture and a reference width of 1000, an area from 100 to 300
    // becomes 400 to 1200. Unless both reference sizes are set, the area is returned unscaled.
    const CRect area = Area();
    if (!HasImage() || !m_referenceWidth || !m_referenceHeight)
        return area;
    const double sx = double(m_image->GetWidth()) / m_referenceWidth;
    const double sy = double(m_image->GetHeight()) / m_referenceHeight;
    return CRect(int(area.left * sx), int(area.top * sy), int(area.right * sx), int(area.bottom * sy));
}

void RedEyeView::SetImage(const TImage* image, int referenceWidth, int referenceHeight)
{
    m_referenceWidth = referenceWidth;
    m_referenceHeight = referenceHeight;
    // The old rectangle was measured in the old reference size, so it is dropped; SetSourceRect
    // has to come after SetImage.
    m_source.SetRectEmpty();
    m_image = image ? std::make_unique<TImage>(*image) : nullptr;
    Relayout();
}

void RedEyeView::SetSourceRect(const RECT& rect)
{
    m_source = rect;
    Relayout();
}

void RedEyeView::SetFit(BOOL fit)
{
    m_fit = fit;
    Relayout();
}

// The current zoom is not adjusted here: the limits take effect at the next SetZoom, and the zoom
// chosen by fitting ignores them.
void RedEyeView::SetZoomRange(int minimum, int maximum)
{
    m_zoomMin = minimum;
    m_zoomMax = maximum;
}

int RedEyeView::SetMode(int mode)
{
    const int previous = m_mode;
    m_mode = mode;
    // Pick mode starts with the arrow; the next mouse move finds out whether the pointer is over
    // the picture.
    m_cursorKind = mode == Pick ? 0 : 2;
    return previous;
}

// Writing through this pointer does not repaint the view; the caller has to invalidate it. The
// pointer must not be kept across SetImage, which replaces the copy.
BYTE* RedEyeView::GetBits() { return m_image ? m_image->GetBits() : nullptr; }

void RedEyeView::Relayout()
{
    // Settings made before the window exists are only stored; OnSize lays them out once there is
    // one.
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    Layout(client.Width(), client.Height());
    Invalidate(FALSE);
}

void RedEyeView::SetScrollRange()
{
    const CRect area = Area();
    SetScrollSizes(MM_TEXT, CSize(area.Width() * m_zoom / 100, area.Height() * m_zoom / 100));
}

// Fitting takes the smaller of the two ratios: a 4000 x 2000 area in an 800 x 600 window gives 20
// and 30, so 20 per cent. Without a picture or an area, the zoom and scroll range stay as they
// were.
void RedEyeView::Layout(int clientWidth, int clientHeight)
{
    const CRect area = Area();
    if (!HasImage() || area.Width() <= 0 || area.Height() <= 0)
        return;
    // A window too small for any picture still shows it at 1 per cent: a zoom
    // of 0 would leave no picture to hit.
    if (m_fit)
        m_zoom = std::max(1, std::min(100 * clientWidth / area.Width(), 100 * clientHeight / area.Height()));
    SetScrollRange();
}

// While fitting is on, the next layout replaces the zoom set here, so a zoom that is to last needs
// SetFit(FALSE) first.
void RedEyeView::SetZoom(int percent)
{
    percent = std::max(percent, m_zoomMin);
    CRect client;
    if (m_hWnd)
        GetClientRect(&client);
    // Has to be read before m_zoom changes, because ClientToImage works with the current zoom and
    // scroll position.
    const CPoint middle = ClientToImage(CPoint(client.Width() / 2, client.Height() / 2));
    m_zoom = std::min(percent, m_zoomMax);
    if (!HasImage() || !m_hWnd)
        return;
    // The new range comes before the scrolling, since the position below is computed for the new
    // zoom. In a 400 pixel window at scroll 0, going from 100 to 200 per cent keeps point 200 in
    // the middle: 200 * 200 / 100 - 200 = 200.
    SetScrollRange();
    const CRect area = Area();
    const int x = std::max(0, m_zoom * (middle.x - area.left) / 100 - client.Width() / 2);
    const int y = std::max(0, m_zoom * (middle.y - area.top) / 100 - client.Height() / 2);
    ScrollToPosition(x, y);
    Invalidate(FALSE);
}

// The result is in reference units, like Area(), and is not clamped: a point beside the picture
// gives a coordinate outside the area. For an area 1000 wide at 50 per cent in a 700 pixel window,
// W is 500 and the margin 100, so client x 350 becomes 250 * 1000 / 500 = 500.
CPoint RedEyeView::ClientToImage(CPoint client) const
{
    const CRect area = Area();
    CRect view;
    if (m_hWnd)
        GetClientRect(&view);
    // At least a pixel: an empty area or zoom must not divide by zero.
    const int W = std::max(1, static_cast<int>(area.Width() * m_zoom * 0.01 + 0.5));
    const int H = std::max(1, static_cast<int>(area.Height() * m_zoom * 0.01 + 0.5));
    const int ox = W < view.Width() ? static_cast<int>((view.Width() - W + 1) * 0.5) : 0;
    const int oy = H < view.Height() ? static_cast<int>((view.Height() - H + 1) * 0.5) : 0;
    const CPoint scroll = GetScrollPosition();
    const int bx = client.x + scroll.x - ox;
    const int by = client.y + scroll.y - oy;
    return CPoint(static_cast<int>(double(area.Width()) * bx / W + 0.5) + area.left,
                  static_cast<int>(double(area.Height()) * by / H + 0.5) + area.top);
}

// OnPaint fills the whole client area itself; erasing first would only add flicker.
BOOL RedEyeView::OnEraseBkgnd(CDC*) { return TRUE; }

void RedEyeView::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC dc(&paint, FALSE);
    CRect client;
    GetClientRect(&client);
    CRect clip;
    dc.GetClipBox(&clip);
    clip.InflateRect(8, 8);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    const CRect area = Area();
    const CRect source = AreaInImage();
    if (!HasImage() || area.IsRectEmpty() || source.IsRectEmpty()) {
        // Emptied so that clicks and the menu no longer hit a picture that is not drawn.
        m_displayed.SetRectEmpty();
        return;
    }
    const int shownWidth = m_zoom * area.Width() / 100;
    const int shownHeight = m_zoom * area.Height() / 100;
    const CPoint scroll = GetScrollPosition();
    const int ox = std::max(0, (client.Width() - shownWidth) / 2);
    const int oy = std::max(0, (client.Height() - shownHeight) / 2);
    // Set before the clip test, so that it holds the whole picture's place even when only a strip,
    // or none of it, needs repainting.
    m_displayed.SetRect(ox - scroll.x, oy - scroll.y, ox - scroll.x + shownWidth, oy - scroll.y + shownHeight);
    CRect visible;
    if (shownWidth <= 0 || shownHeight <= 0 || !visible.IntersectRect(&m_displayed, &clip))
        return;
    // Only the picture pixels behind the visible part are stretched, whole
    // pixels so that partial repaints line up: a large picture at 800 per cent
    // would otherwise be scaled in full for a small strip.
    const double perX = double(source.Width()) / shownWidth;
    const double perY = double(source.Height()) / shownHeight;
    const int sx0 = std::max(0, static_cast<int>(std::floor((visible.left - m_displayed.left) * perX)));
    const int sy0 = std::max(0, static_cast<int>(std::floor((visible.top - m_displayed.top) * perY)));
    const int sx1 = std::min(source.Width(), static_cast<int>(std::ceil((visible.right - m_displayed.left) * perX)));
    const int sy1 = std::min(source.Height(), static_cast<int>(std::ceil((visible.bottom - m_displayed.top) * perY)));
    if (sx1 <= sx0 || sy1 <= sy0)
        return;
    // The target is computed back from the whole pixels, not from the strip: pixels 12 to 14 at
    // 0.125 cover 96 to 112. A pixel thus lands in the same place whichever strip is being
    // repainted.
    const int dx0 = m_displayed.left + static_cast<int>(std::lround(sx0 / perX));
    const int dy0 = m_displayed.top + static_cast<int>(std::lround(sy0 / perY));
    const int dx1 = m_displayed.left + static_cast<int>(std::lround(sx1 / perX));
    const int dy1 = m_displayed.top + static_cast<int>(std::lround(sy1 / perY));
    ::SetStretchBltMode(dc.GetSafeHdc(), HALFTONE);
    // The picture's rows run bottom-up: the source's y counts from its last row.
    const int imageHeight = m_image->GetHeight();
    ::StretchDIBits(dc.GetSafeHdc(), dx0, dy0, dx1 - dx0, dy1 - dy0, source.left + sx0,
                    imageHeight - (source.top + sy1), sx1 - sx0, sy1 - sy0, m_image->GetBits(),
                    m_image->GetBITMAPINFO(), DIB_RGB_COLORS, SRCCOPY);
}

void RedEyeView::OnSize(UINT type, int cx, int cy)
{
    CScrollWnd::OnSize(type, cx, cy);
    CRect client;
    GetClientRect(&client);
    Layout(client.Width(), client.Height());
}

void RedEyeView::OnLButtonDown(UINT flags, CPoint point)
{
    CScrollWnd::OnLButtonDown(flags, point);
    if (m_mode == Pick) {
        if (m_displayed.PtInRect(point) && GetParent())
            GetParent()->SendMessage(WM_REDEYE_POINT, flags,
                                     MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y)));
        return;
    }
    // The start point and start scroll stay fixed during the drag; OnMouseMove works out each
    // position from them, so clamping at an edge does not add up to a drift.
    m_dragging = TRUE;
    m_dragStart = point;
    m_dragScroll = GetScrollPosition();
    SetCapture();
    // Windows sends no WM_SETCURSOR while the mouse is captured, so the cursor is changed by hand
    // here and after the release.
    ShowCursorOfKind();
}

void RedEyeView::OnMouseMove(UINT, CPoint point)
{
    if (m_mode == Pick) {
        // Only the kind is noted; the next WM_SETCURSOR shows it.
        m_cursorKind = m_displayed.PtInRect(point) ? 1 : 0;
        return;
    }
    m_cursorKind = 2;
    if (!m_dragging)
        return;
    // The picture follows the hand: dragging from x 200 to 150 with a start scroll of 30 gives 80.
    const CPoint target(m_dragScroll.x + m_dragStart.x - point.x, m_dragScroll.y + m_dragStart.y - point.y);
    const CPoint before = GetScrollPosition();
    ScrollToPosition(target.x, target.y);
    if (GetScrollPosition() != before)
        Invalidate(FALSE);
}

void RedEyeView::OnLButtonUp(UINT, CPoint)
{
    if (!m_dragging)
        return;
    // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED at once.
    m_dragging = FALSE;
    ReleaseCapture();
    ShowCursorOfKind();
}

void RedEyeView::OnCaptureChanged(CWnd*)
{
    // A drag whose capture was taken away ends there.
    m_dragging = FALSE;
}

BOOL RedEyeView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (hitTest != HTCLIENT)
        return CScrollWnd::OnSetCursor(wnd, hitTest, message);
    ShowCursorOfKind();
    // TRUE ends the processing, so no default cursor replaces the one just set.
    return TRUE;
}

void RedEyeView::ShowCursorOfKind() const { ::SetCursor(ViewCursor(m_cursorKind, m_dragging)); }

BOOL RedEyeView::OnMouseWheel(UINT, short delta, CPoint)
{
    // One wheel notch is 120; a smaller turn is swallowed and not added up.
    const int steps = delta / 120;
    if (steps == 0)
        return TRUE;
    // However many notches arrive at once, the zoom moves one step, rounded up to a multiple of 5:
    // 100 goes up to 150, or down through 66 to 70.
    const int z = steps > 0 ? m_zoom * 3 / 2 : m_zoom * 2 / 3;
    ZoomTo((z + 4) / 5 * 5);
    return TRUE;
}

// For zoom changes that start in the view. SetZoom alone sends nothing, so a parent calling it
// gets no echo; the message carries the zoom after limiting.
void RedEyeView::ZoomTo(int percent)
{
    SetZoom(percent);
    if (GetParent())
        GetParent()->SendMessage(WM_REDEYE_ZOOM_CHANGED, static_cast<WPARAM>(m_zoom), 0);
}

void RedEyeView::OnContextMenu(CWnd*, CPoint point)
{
    // A request from the keyboard has no point to correct.
    if (point.x == -1 && point.y == -1)
        return;
    // Both forms of the point are needed: the menu opens at the screen point, while the hit test
    // and the message to the parent use the client point.
    CPoint client = point;
    ScreenToClient(&client);
    FlatPopupMenuManager* manager = FlatPopupMenuManager::Instance();
    std::unique_ptr<FlatPopupMenu> menu(manager->CreatePopup());
    std::unique_ptr<FlatPopupMenu> zoomMenu(manager->CreatePopup());
    if (!menu || !zoomMenu)
        return;
    constexpr UINT kDisabled = 0x2;
    constexpr UINT kSeparator = 0x1;
    menu->AppendItem(m_displayed.PtInRect(client) ? 0 : kDisabled, ResourceText(IDS_REDEYE_CORRECT_HERE),
                     IDS_REDEYE_CORRECT_HERE, 0);
    menu->AppendItem(kSeparator, "", 0, 0);
    // The zoom strings must have consecutive ids in the order of kZooms, which is indexed by the
    // distance from the first: the third id gives 200 per cent.
    for (UINT id = IDS_REDEYE_ZOOM_50; id <= IDS_REDEYE_ZOOM_800; ++id)
        zoomMenu->AppendItem(0, ResourceText(id), id, 0);
    // The submenu is passed as a bare pointer; zoomMenu still owns it and lives until after Track.
    menu->AppendSubmenu(0, ResourceText(IDS_REDEYE_ZOOM), zoomMenu.get());
    menu->AppendItem(kSeparator, "", 0, 0);
    const UINT modeItem = m_mode == Pick ? IDS_REDEYE_TO_PAN : IDS_REDEYE_TO_PICK;
    menu->AppendItem(0, ResourceText(modeItem), modeItem, 0);

    const UINT chosen = menu->Track(point.x, point.y, m_hWnd, TRUE, FALSE, FALSE, FALSE);
    CWnd* parent = GetParent();
    if (!parent || !chosen)
        return;
    static constexpr int kZooms[] = { 50, 100, 200, 400, 600, 800 };
    if (chosen == IDS_REDEYE_CORRECT_HERE)
        parent->SendMessage(WM_REDEYE_POINT, 0, MAKELPARAM(static_cast<WORD>(client.x), static_cast<WORD>(client.y)));
    else if (chosen >= IDS_REDEYE_ZOOM_50 && chosen <= IDS_REDEYE_ZOOM_800)
        ZoomTo(kZooms[chosen - IDS_REDEYE_ZOOM_50]);
    else if (chosen == IDS_REDEYE_TO_PAN)
        parent->SendMessage(WM_REDEYE_MODE, Pan, 0);
    else if (chosen == IDS_REDEYE_TO_PICK)
        parent->SendMessage(WM_REDEYE_MODE, Pick, 0);
}

} // namespace lum::adjust
