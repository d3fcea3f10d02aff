/*
 * Divides a client area into two regions by a bar the user can drag, and keeps panes anchored
 * inside them. Resizing and dragging both settle m_barPosition through ClampBarPosition and then
 * call LayoutPanes, which moves the panes and paints at once. m_wantedPosition is the place asked
 * for and m_barPosition the place the present size allows. The saved position is read in OnCreate
 * and used in SetLayout, so the value name has to be set before the window is created and the
 * layout given after.
 */
#include "uikit/UISplitterWnd.h"

#include "afxgdi.h"
#include "afxmsg.h"
#include "duzo_effect.h"
#include "env/RegKey.h"
#include "resources/uikit_dialogs_ids.h"
#include "uikit/UITheme.h"

#include <algorithm>

namespace {

// The junction images: the frame's corner, and the divider meeting a
// horizontal or a vertical frame edge.
enum Junction { kCorner = 0, kVerticalLines = 1, kHorizontalLines = 2 };
// The quarter drawn of a junction image: bit 0 the right half, bit 1 the bottom half.
enum Quarter { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

constexpr COLORREF kJunctionPenColor = RGB(84, 83, 102);
constexpr COLORREF kFramePenColor = RGB(83, 83, 102);

HINSTANCE ResourceModule()
{
    HINSTANCE module = AfxGetResourceHandle();
    return module ? module : lum::ResourceSource();
}

// Panes hold only region 0 or 1: any positive number becomes 1, zero and negative numbers become
// 0.
int Region(int region) { return region > 0 ? 1 : 0; }

// A junction image drawn large with a thick pen and reduced, so that its
// curve comes out smooth: the circle, and the two lines of the divider.
bool DrawJunction(TImage& work, int radius, COLORREF background, Junction kind)
{
    // Three times the final size of 2 * radius + 2. For a radius of 4 the drawing is 30 pixels
    // wide and the image 10, and the pen of 6 comes out 2 wide, like the pen Paint uses for the
    // frame.
    const int size = 6 * radius + 6;
    HDC dc = work.GetDC();
    if (!dc)
        return false;
    RECT all { 0, 0, size, size };
    HBRUSH fill = ::CreateSolidBrush(background);
    ::FillRect(dc, &all, fill);
    ::DeleteObject(fill);
    HPEN pen = ::CreatePen(PS_SOLID, 6, kJunctionPenColor);
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(WHITE_BRUSH));
    ::Ellipse(dc, 3, 3, 6 * radius + 3, 6 * radius + 3);
    // The lines run along the sides of the circle's box and touch it at its outermost points, so
    // the arc of a quarter passes smoothly into the straight edge.
    if (kind == kVerticalLines) {
        for (int x : { 3, 6 * radius + 3 }) {
            ::MoveToEx(dc, x, 0, nullptr);
            ::LineTo(dc, x, size);
        }
    } else if (kind == kHorizontalLines) {
        for (int y : { 3, 6 * radius + 3 }) {
            ::MoveToEx(dc, 0, y, nullptr);
            ::LineTo(dc, size, y);
        }
    }
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
    // The DC is given back before the caller hands the picture to Resize.
    work.ReleaseDC();
    return true;
}

} // namespace

IMPLEMENT_DYNAMIC(UISplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(UISplitterWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
    ON_WM_SIZE()
END_MESSAGE_MAP()

UISplitterWnd::UISplitterWnd() = default;

UISplitterWnd::~UISplitterWnd() = default;

BOOL UISplitterWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // The arrow off the bar: the bar's own cursor is set as the mouse moves.
    return CWnd::Create(AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW)), "", style | WS_CHILD, rect, parent,
                        id);
}

BOOL UISplitterWnd::SetLayout(const UILayoutRecord* record, int defaultPosition)
{
    if (!record)
        return FALSE;
    // The record is copied, so the caller need not keep it.
    m_layout = *record;
    if (m_layout.orientation > 0)
        m_layout.orientation = 1;
    // A saved position goes before the default; a negative one means that none was found. The
    // value is not clamped here, since OnSize does that against the real client size.
    m_barPosition = !m_valueName.empty() && m_savedPosition >= 0 ? m_savedPosition : defaultPosition;
    m_wantedPosition = m_barPosition;
    // The images depend on the corner radius, which may differ in the new record.
    BuildJunctionImages();
    return TRUE;
}

int UISplitterWnd::AddPane(CWnd* window, UINT anchor, int region, const int* values)
{
    // `values` holds six numbers: left, top, right and bottom margin, frame flag, frame colour.
    // GetPaneMargins and SetPaneMargins use the same order. Without it the pane has no margins and
    // no frame.
    if (!values)
        return AddPaneWithMargins(window, anchor, region, 0, 0, 0, 0, FALSE, 0);
    return AddPaneWithMargins(window, anchor, region, values[0], values[1], values[2], values[3], values[4],
                              static_cast<COLORREF>(values[5]));
}

int UISplitterWnd::AddPaneWithMargins(CWnd* window, UINT anchor, int region, int left, int top, int right,
                                      int bottom, BOOL frame, COLORREF frameColor)
{
    UISplitterPane pane;
    pane.window = window;
    pane.margins = { left, top, right, bottom };
    pane.frame = frame;
    pane.frameColor = frameColor;
    pane.anchor = anchor;
    pane.region = Region(region);
    // The window may still lack a handle here: layout and painting pass over such a pane. The
    // answered index stays valid because panes are only ever appended.
    m_panes.push_back(pane);
    return static_cast<int>(m_panes.size()) - 1;
}

int UISplitterWnd::AddRectPane(const RECT& rect, UINT anchor, int region, const int* values)
{
    if (!values)
        return AddRectPaneWithMargins(rect, anchor, region, 0, 0, 0, 0, 0);
    // values[4] is passed over: a rectangle pane starts with its frame on, and SetRectPaneFrame
    // switches it.
    return AddRectPaneWithMargins(rect, anchor, region, values[0], values[1], values[2], values[3],
                                  static_cast<COLORREF>(values[5]));
}

int UISplitterWnd::AddRectPaneWithMargins(const RECT& rect, UINT anchor, int region, int left, int top, int right,
                                          int bottom, COLORREF frameColor)
{
    int index = AddPaneWithMargins(nullptr, anchor, region, left, top, right, bottom, TRUE, frameColor);
    // The null window marks this as a rectangle pane; the rectangle given here is where the first
    // layout starts from.
    m_panes.back().rect = rect;
    return index;
}

void UISplitterWnd::SetRectPaneFrame(int index, BOOL frame)
{
    if (index < 0 || index >= GetPaneCount() || m_panes[static_cast<size_t>(index)].window)
        return;
    m_panes[static_cast<size_t>(index)].frame = frame;
}

BOOL UISplitterWnd::GetPaneMargins(int index, int* values) const
{
    if (index < 0 || index >= GetPaneCount() || !values)
        return FALSE;
    const UISplitterPane& pane = m_panes[static_cast<size_t>(index)];
    values[0] = pane.margins.left;
    values[1] = pane.margins.top;
    values[2] = pane.margins.right;
    values[3] = pane.margins.bottom;
    values[4] = pane.frame;
    values[5] = static_cast<int>(pane.frameColor);
    return TRUE;
}

BOOL UISplitterWnd::SetPaneMargins(int index, const int* values)
{
    if (index < 0 || index >= GetPaneCount() || !values)
        return FALSE;
    // Only the record changes; the margins take effect at the next LayoutPanes.
    UISplitterPane& pane = m_panes[static_cast<size_t>(index)];
    pane.margins = { values[0], values[1], values[2], values[3] };
    pane.frame = values[4];
    pane.frameColor = static_cast<COLORREF>(values[5]);
    return TRUE;
}

const UISplitterPane* UISplitterWnd::GetPane(int index) const
{
    // The pointer leads into the vector, so it must not be kept across the adding of another pane.
    return index < 0 || index >= GetPaneCount() ? nullptr : &m_panes[static_cast<size_t>(index)];
}

BOOL UISplitterWnd::GetRegionRect(int region, RECT* rect) const
{
    if ((region != 0 && region != 1) || !rect)
        return FALSE;
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    const UILayoutRecord& l = m_layout;
    RECT r { client.left + l.leftMargin, client.top + l.topMargin, client.right - l.rightMargin,
             client.bottom - l.bottomMargin };
    // The bar replaces the margin on the side facing it. With a client width of 400, side margins
    // of 5, the bar at 150 and 6 thick, region 0 spans 5..150 and region 1 spans 156..395. While a
    // region is maximized, both answer the whole area within the margins.
    if (HasBar() && m_maximizedRegion < 0) {
        const int s = m_barPosition;
        const int t = l.barThickness;
        if (IsVertical()) {
            if (region == 0)
                r.right = client.left + s;
            else
                r.left = client.left + s + t;
        } else {
            if (region == 0)
                r.bottom = client.top + s;
            else
                r.top = client.top + s + t;
        }
    }
    *rect = r;
    return TRUE;
}

void UISplitterWnd::MaximizeRegion(int region)
{
    // A second call before RestoreRegions is ignored. Otherwise the panes hidden by the first
    // would be noted as hidden beforehand and would not come back.
    if (m_maximizedRegion >= 0)
        return;
    m_maximizedRegion = Region(region);
    for (UISplitterPane& pane : m_panes) {
        if (!pane.window || !pane.window->m_hWnd)
            continue;
        if (::IsWindowVisible(pane.window->m_hWnd))
            ::ShowWindow(pane.window->m_hWnd, SW_HIDE);
        else
            pane.wasHidden = TRUE;
    }
    Invalidate();
}

void UISplitterWnd::RestoreRegions()
{
    for (UISplitterPane& pane : m_panes) {
        // Panes that were already hidden before MaximizeRegion stay hidden. The mark is then
        // cleared so that the next round starts afresh.
        if (pane.window && pane.window->m_hWnd && !pane.wasHidden)
            ::ShowWindow(pane.window->m_hWnd, SW_SHOW);
        pane.wasHidden = FALSE;
    }
    m_maximizedRegion = -1;
    Invalidate();
}

RECT UISplitterWnd::GetBarRect() const
{
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    const int s = m_barPosition;
    const int t = m_layout.barThickness;
    // The bar runs the full length of the client area, across the margins, so it can be grabbed up
    // to the edges.
    if (IsVertical())
        return RECT { s, client.top, s + t, client.bottom };
    return RECT { client.left, s, client.right, s + t };
}

int UISplitterWnd::ClampBarPosition(int position) const
{
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    const UILayoutRecord& l = m_layout;
    int lower = 0;
    int upper = 0;
    if (IsVertical()) {
        lower = l.leftMargin + l.firstMinimum;
        // For a width of 400, a bar of 6, side margins of 5 and minimums of 100 and 150, the
        // bounds are 105 and 400 - 6 - 5 - 150 = 239, so a wish of 300 becomes 239. At a width of
        // 200 the upper bound is 39, and 39 is the answer although the lower bound is 105.
        upper = (client.right - client.left) - l.barThickness - l.rightMargin - l.secondMinimum;
    } else {
        lower = l.topMargin + l.firstMinimum;
        upper = (client.bottom - client.top) - l.barThickness - l.bottomMargin - l.secondMinimum;
    }
    // When the bounds cross, the second region's minimum wins.
    return std::min(std::max(position, lower), upper);
}

HCURSOR UISplitterWnd::BarCursor(bool verticalBar)
{
    // Loaded once: each load of a cursor resource makes a new cursor.
    static const HCURSOR vertical = ::LoadCursor(ResourceModule(), MAKEINTRESOURCE(IDC_SPLITTER_VERTICAL_BAR));
    static const HCURSOR horizontal = ::LoadCursor(ResourceModule(), MAKEINTRESOURCE(IDC_SPLITTER_HORIZONTAL_BAR));
    return verticalBar ? vertical : horizontal;
}

void UISplitterWnd::SetBarCursor() const
{
    // Without a cursor the pointer keeps its present shape.
    if (HCURSOR cursor = BarCursor(IsVertical()))
        ::SetCursor(cursor);
}

void UISplitterWnd::LayoutPanes()
{
    if (!m_hWnd)
        return;
    HWND parent = ::GetParent(m_hWnd);
    // Panes are placed in this window's client coordinates, but DeferWindowPos wants those of the
    // pane's parent. The offset is taken from this window's own parent, so pane windows must be
    // its siblings, not its children.
    POINT origin { 0, 0 };
    ::MapWindowPoints(m_hWnd, parent, &origin, 1);

    HDWP batch = ::BeginDeferWindowPos(static_cast<int>(m_panes.size()));
    for (UISplitterPane& pane : m_panes) {
        RECT region {};
        GetRegionRect(pane.region, &region);
        if (!pane.window) {
            // The result is stored and is the starting rectangle of the next layout.
            pane.rect = PlaceAnchored(pane.rect, region, pane.anchor, pane.margins);
            continue;
        }
        if (!pane.window->m_hWnd)
            continue;
        RECT placed = PlaceAnchored(GetLayoutWindowRect(pane.window, m_hWnd), region, pane.anchor, pane.margins);
        ::OffsetRect(&placed, origin.x, origin.y);
        RECT view = PrepareLayoutRect(pane.window, placed);
        if (batch) {
            // Each call may answer a different handle, so the old one is replaced. A null answer
            // means the batch is lost: the remaining windows are skipped and EndDeferWindowPos
            // must not be called.
            batch = ::DeferWindowPos(batch, pane.window->m_hWnd, nullptr, view.left, view.top,
                                     view.right - view.left, view.bottom - view.top,
                                     SWP_NOACTIVATE | SWP_NOZORDER);
        }
    }
    if (batch)
        ::EndDeferWindowPos(batch);

    // Painted at once, not by invalidating, so that bar and frames keep up with a drag. The batch
    // has to be finished first, because Paint leaves out the panes at their present places.
    CClientDC dc(this);
    Paint(&dc);
}

void UISplitterWnd::BuildJunctionImages()
{
    // Cleared first and set only after all three images are done, so that Paint draws no frame
    // from a half-replaced set.
    m_junctionsBuilt = false;
    const int r = std::max(0, m_layout.cornerRadius);
    const int workSize = 6 * r + 6;
    const int size = 2 * r + 2;
    TImage work;
    if (!work.Create(workSize, workSize, DUZO_PF_24BIT))
        return;
    // The colour outside the circle: the band at the frame's outer corners, and white where the
    // divider meets an edge, since both sides of it lie within the frame.
    const COLORREF backgrounds[3] = { HeaderBandColor, RGB(255, 255, 255), RGB(255, 255, 255) };
    for (int kind = kCorner; kind <= kHorizontalLines; ++kind) {
        if (!DrawJunction(work, r, backgrounds[kind], static_cast<Junction>(kind)))
            return;
        auto image = std::make_unique<TImage>();
        if (!image->Create(size, size, DUZO_PF_24BIT) || !TEffectImage::Resize(image.get(), &work))
            return;
        m_junctions[kind] = std::move(image);
    }
    m_junctionsBuilt = true;
}

void UISplitterWnd::DrawQuarter(CDC* dc, TImage& image, int corner, int x, int y) const
{
    const int q = image.GetWidth() / 2;
    const int sourceX = (corner & 1) ? q : 0;
    const int sourceY = (corner & 2) ? q : 0;
    image.Blt(dc->m_hDC, x, y, sourceX, sourceY, q, q, SRCCOPY);
    // The quarter is taken out of the clip, so the frame drawn afterwards cannot paint over its
    // smooth curve. It must therefore be drawn before the RoundRect calls.
    dc->ExcludeClipRect(x, y, x + q, y + q);
}

void UISplitterWnd::PaintPaneFrame(CDC* dc, const UISplitterPane& pane)
{
    // A scrolling pane is framed with its bars.
    RECT r = pane.window ? GetLayoutWindowRect(pane.window, m_hWnd) : pane.rect;
    ::InflateRect(&r, 1, 1);
    const COLORREF c = pane.frameColor;
    // The frame lies one pixel outside the pane and its lines stop short of the corners. A pane at
    // 10,10 to 50,40 gives a rectangle of 9,9 to 51,41 with a top line from x = 11 to 48; dots at
    // the pane's own corners, such as 10,10, close the gaps.
    const RECT lines[4] = {
        { r.left + 2, r.top, r.right - 2, r.top + 1 },
        { r.left + 2, r.bottom - 1, r.right - 2, r.bottom },
        { r.left, r.top + 2, r.left + 1, r.bottom - 1 },
        { r.right - 1, r.top + 2, r.right, r.bottom - 1 },
    };
    for (const RECT& line : lines) {
        dc->FillSolidRect(&line, c);
        dc->ExcludeClipRect(&line);
    }
    if (pane.window) {
        // The pane's own corner pixels round the frame off.
        RECT client {};
        ::GetClientRect(pane.window->m_hWnd, &client);
        // Paint has taken the visible pane windows out of its clip, so these pixels are set
        // through the pane's own DC.
        if (HDC paneDc = ::GetDC(pane.window->m_hWnd)) {
            ::SetPixel(paneDc, client.left, client.top, c);
            ::SetPixel(paneDc, client.right - 1, client.top, c);
            ::SetPixel(paneDc, client.left, client.bottom - 1, c);
            ::SetPixel(paneDc, client.right - 1, client.bottom - 1, c);
            ::ReleaseDC(pane.window->m_hWnd, paneDc);
        }
    } else {
        // Kept out of the clip, or the frame's white inside would cover them.
        for (POINT dot : { POINT { r.left + 1, r.top + 1 }, POINT { r.right - 2, r.top + 1 },
                           POINT { r.left + 1, r.bottom - 2 }, POINT { r.right - 2, r.bottom - 2 } }) {
            dc->SetPixel(dot, c);
            dc->ExcludeClipRect(dot.x, dot.y, dot.x + 1, dot.y + 1);
        }
    }
}

void UISplitterWnd::Paint(CDC* dc)
{
    // Painting goes from front to back: whatever is finished leaves the clip, and later, larger
    // fills cover only what remains. This avoids flicker without a memory bitmap, but it makes the
    // order of the steps binding. Hidden panes are not left out, so their area is painted over.
    for (const UISplitterPane& pane : m_panes) {
        if (pane.window && pane.window->m_hWnd && ::IsWindowVisible(pane.window->m_hWnd)) {
            RECT r {};
            ::GetWindowRect(pane.window->m_hWnd, &r);
            ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
            dc->ExcludeClipRect(&r);
        }
    }
    for (const UISplitterPane& pane : m_panes) {
        if (pane.frame && pane.region != m_maximizedRegion && (!pane.window || pane.window->m_hWnd))
            PaintPaneFrame(dc, pane);
    }

    RECT client {};
    GetClientRect(&client);
    const LONG L = client.left, T = client.top, R = client.right, B = client.bottom;
    // Without a frame or without the images, the band colour fills everything still in the clip.
    if (!m_layout.noFrame && m_junctionsBuilt) {
        const int r = m_layout.cornerRadius;
        const int q = m_junctions[kCorner]->GetWidth() / 2;
        CPen pen(PS_SOLID, 2, kFramePenColor);
        CPen* oldPen = dc->SelectObject(&pen);
        CGdiObject* oldBrush = dc->SelectStockObject(WHITE_BRUSH);
        TImage& corner = *m_junctions[kCorner];
        DrawQuarter(dc, corner, kTopLeft, L, T);
        // One pixel further in than the edge, to match the frame, whose outline ends at R - 1.
        DrawQuarter(dc, corner, kTopRight, R - q - 1, T);
        DrawQuarter(dc, corner, kBottomLeft, L, B - q - 1);
        DrawQuarter(dc, corner, kBottomRight, R - q - 1, B - q - 1);
        dc->RoundRect(L + 1, T + 1, R - 1, B - 1, r, r);
        if (HasBar() && m_maximizedRegion < 0 && !m_layout.noDivider) {
            // The middle of the bar: at 150 with a thickness of 6 the line is drawn at 153. The
            // divider is the near edge of a second rounded rectangle laid over the first around
            // region 1.
            const int c = m_barPosition + m_layout.barThickness / 2;
            if (IsVertical()) {
                // A vertical bar meets the top and bottom edges, so its junctions come from the
                // image with horizontal lines.
                TImage& junction = *m_junctions[kHorizontalLines];
                DrawQuarter(dc, junction, kTopLeft, c - 1, T);
                DrawQuarter(dc, junction, kBottomLeft, c - 1, B - q - 1);
                dc->RoundRect(c, T + 1, R - 1, B - 1, r, r);
            } else {
                TImage& junction = *m_junctions[kVerticalLines];
                DrawQuarter(dc, junction, kTopLeft, L, c - 1);
                DrawQuarter(dc, junction, kTopRight, R - q - 1, c - 1);
                dc->RoundRect(L + 1, c, R - 1, B - 1, r, r);
            }
        }
        // The old pen goes back before `pen` is destroyed at the end of this block, as a pen still
        // selected cannot be deleted.
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
        // The frame's pen ends a pixel short of the right and bottom edges,
        // and the round region below reaches them: that column and row are
        // band, or they keep whatever a pane showed there before.
        const RECT lastColumn { R - 1, T, R, B }, lastRow { L, B - 1, R, B };
        dc->FillSolidRect(&lastColumn, HeaderBandColor);
        dc->FillSolidRect(&lastRow, HeaderBandColor);
        CRgn inside;
        inside.CreateRoundRectRgn(L, T, R, B, r, r);
        // With the rounded inside taken out of the clip, the last fill reaches only the corners
        // outside the curve.
        dc->SelectClipRgn(&inside, RGN_DIFF);
    }
    dc->FillSolidRect(&client, HeaderBandColor);
}

int UISplitterWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    // Stays -1 when there is no name or no stored value, and SetLayout then takes the default.
    m_savedPosition = -1;
    if (!m_valueName.empty()) {
        DWORD saved = 0;
        if (RegKey(RegKey::UserProgramVersion, kRegistrySubkey).GetDWORD(m_valueName.c_str(), &saved))
            m_savedPosition = static_cast<int>(saved);
    }
    return 0;
}

void UISplitterWnd::OnDestroy()
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_dragging = FALSE;
    if (!m_valueName.empty() && HasBar() && !m_layout.fixed) {
        // The wanted position is stored, not the present one, so closing the window while it is
        // small does not lose the place the user chose.
        RegKey(RegKey::UserProgramVersion, kRegistrySubkey)
            .SetDWORD(m_valueName.c_str(), static_cast<DWORD>(m_wantedPosition));
    }
    CWnd::OnDestroy();
}

void UISplitterWnd::OnPaint()
{
    CPaintDC dc(this);
    Paint(&dc);
}

// Paint covers the whole client area apart from the panes, so there is nothing to erase.
BOOL UISplitterWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void UISplitterWnd::OnLButtonDown(UINT, CPoint point)
{
    if (!CanDrag())
        return;
    RECT bar = GetBarRect();
    if (::PtInRect(&bar, point)) {
        m_dragging = TRUE;
        // The capture keeps moves and the release coming while the pointer is over a pane or
        // outside the window.
        SetCapture();
        SetBarCursor();
    }
}

void UISplitterWnd::OnMouseMove(UINT, CPoint point)
{
    if (!CanDrag())
        return;
    if (m_dragging) {
        SetBarCursor();
        // The bar's near edge goes to the pointer itself; where within the bar it was grabbed is
        // not kept.
        int position = ClampBarPosition(IsVertical() ? point.x : point.y);
        // Noted even when the bar stays put: if a small window had pushed the bar away from the
        // old wish, a drag makes the visible place the new wish.
        m_wantedPosition = position;
        // Once the pointer is beyond a limit the clamped position no longer changes, and the panes
        // are not laid out again for each move.
        if (position != m_barPosition) {
            m_barPosition = position;
            LayoutPanes();
        }
        return;
    }
    RECT bar = GetBarRect();
    if (::PtInRect(&bar, point))
        SetBarCursor();
}

void UISplitterWnd::OnLButtonUp(UINT, CPoint)
{
    if (!m_dragging)
        return;
    // Cleared before the capture is released, because ReleaseCapture calls OnCaptureChanged before
    // it returns.
    m_dragging = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void UISplitterWnd::OnCaptureChanged(CWnd* wnd)
{
    // A drag whose capture was taken away ends, or the bar would follow the
    // pointer with no button held.
    if (AfxGetSafeHwnd(wnd) != m_hWnd)
        m_dragging = FALSE;
    CWnd::OnCaptureChanged(wnd);
}

void UISplitterWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // Clamped from the wanted position each time, so a bar pushed aside by a narrow window returns
    // when it widens. With the margins and minimums of 5, 100 and 150 and a bar of 6, a wish of
    // 300 gives 239 at a width of 400 and 300 again at 600.
    if (HasBar())
        m_barPosition = ClampBarPosition(m_wantedPosition);
    LayoutPanes();
}
