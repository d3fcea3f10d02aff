/*
 * Keeps a grid of cells in scrolled space, paints it and turns mouse messages into hot, pressed
 * and clicked cells. RecalcLayout gives each cell its rectangle, and painting, hit testing and
 * invalidation all read those rectangles, so a change to m_cells or to the item size needs a
 * layout before it shows. Pointer positions pass through ToScrolled before they meet a cell, and
 * cell rectangles pass through ToClient before they meet the window. A press selects a cell and
 * takes the capture; the release decides whether that was a click. m_hotCell only borrows a cell,
 * so whoever deletes that cell must clear it.
 */
#include "render/ImageRenderWnd.h"

#include "render/RenderCell.h"

#include "afxgdi.h"
#include "env/AppEnv.h"
#include "env/PathUtil.h"
#include "env/PrivateMessages.h"
#include "gdi.h"
#include "uikit/FontManager.h"
#include "uikit/UIScrollBarAdapter.h"
#include "user.h"

#include <algorithm>

namespace {

// AddTool and SetToolRect must name the same tool, or OnSize would not move the tip's area.
constexpr UINT_PTR kToolId = 1;
// Milliseconds.
constexpr int kInitialTipDelay = 100;

} // namespace

BEGIN_MESSAGE_MAP(ImageRenderWnd, DropScrollWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_THUMBNAIL_READY, OnThumbnailReady)
    ON_MESSAGE(WM_THUMBNAIL_FAILED, OnThumbnailFailed)
    ON_MESSAGE(WM_FRAME_ACTIVATE, OnFrameActivate)
END_MESSAGE_MAP()

ImageRenderWnd::ImageRenderWnd(COLORREF background, const SIZE* itemSize, int leftMargin, int topMargin, int widthReserve)
    : m_background(background)
    , m_itemSize(itemSize ? *itemSize : SIZE {})
    , m_leftMargin(leftMargin)
    , m_topMargin(topMargin)
    , m_widthReserve(widthReserve)
{
}

ImageRenderWnd::~ImageRenderWnd()
{
    // The tip's window can already be gone together with its owner, so the handle is tested before
    // it is destroyed.
    if (m_tooltip.m_hWnd && ::IsWindow(m_tooltip.m_hWnd))
        m_tooltip.DestroyWindow();
}

BOOL ImageRenderWnd::Create(const RECT* rect, CWnd* parent, UINT id)
{
    // Without a rectangle the window starts empty at the origin, and a later resize lays it out.
    const RECT place = rect ? *rect : RECT {};
    return CWnd::Create(nullptr, "Image Render Window", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, place,
                        parent, id);
}

// ---- cells

int ImageRenderWnd::SelectItem(int index)
{
    // Comparing as int lets an index such as -1 match no cell, which deselects them all. The
    // chosen cell is repainted even when it was selected before, the others only when they change.
    for (size_t i = 0; i < m_cells.size(); ++i) {
        RenderCell* cell = m_cells[i];
        if (!cell)
            continue;
        if (static_cast<int>(i) == index) {
            cell->SetSelected(TRUE);
            InvalidateCell(cell);
        } else if (cell->IsSelected()) {
            cell->SetSelected(FALSE);
            InvalidateCell(cell);
        }
    }
    return 0;
}

BOOL ImageRenderWnd::RemoveMissingFiles(BOOL resetThumbnails)
{
    PathUtil paths;
    for (auto at = m_cells.begin(); at != m_cells.end();) {
        RenderCell* cell = *at;
        // Photos that IsRemotePhoto accepts stay without a look at the disk. Empty slots stay too.
        if (cell && !IsRemotePhoto(cell->GetItem()) && !paths.Exists(cell->GetPath())) {
            // The hot cell is forgotten before the delete, since mouse handling would otherwise
            // use a freed cell.
            if (m_hotCell == cell)
                m_hotCell = nullptr;
            delete cell;
            // erase answers the next element, so this branch must not advance the iterator again.
            at = m_cells.erase(at);
            continue;
        }
        if (cell && resetThumbnails && cell->GetItem()) {
            // The item drops its thumbnail and the cell its ready mark together; OnThumbnailReady
            // sets the mark again when the new picture arrives.
            cell->GetItem()->ResetThumbnail();
            cell->SetImageReady(FALSE);
        }
        ++at;
    }
    // Each removal shifts the later indexes, and a cell's place comes from its index.
    RecalcLayout();
    return TRUE;
}

void ImageRenderWnd::SetItemSize(const SIZE* size)
{
    if (size)
        m_itemSize = *size;
}

// A grid that acts on a click overrides this; the base does nothing with it.
void ImageRenderWnd::OnItemClicked(RenderCell*, int) { }

RECT ImageRenderWnd::ToClient(const RECT& scrolled) const
{
    // With the view scrolled down by 300, a cell whose top is 450 answers 150.
    const CPoint scroll = GetScrollPosition();
    return RECT { scrolled.left - scroll.x, scrolled.top - scroll.y, scrolled.right - scroll.x, scrolled.bottom - scroll.y };
}

void ImageRenderWnd::InvalidateCell(RenderCell* cell)
{
    if (!cell || !m_hWnd)
        return;
    const RECT client = ToClient(*cell->GetItemRect());
    InvalidateRect(&client, TRUE);
}

CPoint ImageRenderWnd::ToScrolled(CPoint client) const
{
    return client + GetScrollPosition();
}

// ---- layout

void ImageRenderWnd::RecalcLayout()
{
    // Cells may be added before the window exists; OnSize lays them out once it does.
    if (!m_hWnd)
        return;
    Invalidate(TRUE);
    CRect client;
    GetClientRect(&client);
    // Read before the layout sets new scroll sizes, so that it can be restored at the end.
    const CPoint position = GetScrollPosition();
    const int n = static_cast<int>(m_cells.size());
    if (m_rowLayout)
        LayoutRows(client, n);
    else
        LayoutColumns(client, n);
    // Back to where it was, within the new range. The whole window is
    // invalid already: it paints with the next WM_PAINT, not inside the layout.
    ScrollToDevicePosition(position.x, position.y, FALSE);
}

void ImageRenderWnd::LayoutRows(const CRect& client, int n)
{
    if (m_itemSize.cx <= 0)
        return;
    // The reserve comes off first: with 100-wide cells and a reserve of 13, a client width of 413
    // gives four columns and 412 gives three.
    const int columns = (client.Width() - m_widthReserve) / m_itemSize.cx;
    if (columns <= 0)
        return; // narrower than one cell: the cells stay where they were
    // An empty grid still gets a small extent that is not zero.
    SIZE total { 10, 10 };
    if (n > 0) {
        // Rounds up so that a partly filled last row counts: 10 cells in 4 columns give 13 / 4 = 3
        // rows.
        const int rows = (n + columns - 1) / columns;
        total = SIZE { m_leftMargin + client.Width(), m_topMargin + rows * m_itemSize.cy };
    }
    SetScrollSizes(MM_TEXT, total, total, total);
    for (int i = 0; i < n; ++i) {
        // An empty slot still takes up its place, because positions follow the index and not the
        // number of cells laid out.
        if (!m_cells[static_cast<size_t>(i)])
            continue;
        // With 4 columns, index 6 lands in column 2 of row 1, both counted from zero.
        const int left = m_leftMargin + m_itemSize.cx * (i % columns);
        const int top = m_topMargin + m_itemSize.cy * (i / columns);
        const RECT rect { left, top, left + m_itemSize.cx, top + m_itemSize.cy };
        m_cells[static_cast<size_t>(i)]->Layout(&rect);
    }
}

void ImageRenderWnd::LayoutColumns(const CRect& client, int n)
{
    if (m_itemSize.cy <= 0)
        return;
    // The mirror of LayoutRows: cells fill downwards first, and the reserve comes off the height.
    // A height of 313 with a reserve of 13 and 100-high cells gives 3 rows; 7 cells then need 3
    // columns, and index 5 lands in column 1, row 2.
    const int rows = (client.Height() - m_widthReserve) / m_itemSize.cy;
    if (rows <= 0)
        return;
    SIZE total { 10, 10 };
    if (n > 0) {
        const int columns = (n + rows - 1) / rows;
        total = SIZE { m_leftMargin + columns * m_itemSize.cx, m_topMargin + client.Height() };
    }
    SetScrollSizes(MM_TEXT, total, total, total);
    for (int i = 0; i < n; ++i) {
        if (!m_cells[static_cast<size_t>(i)])
            continue;
        const int left = m_leftMargin + m_itemSize.cx * (i / rows);
        const int top = m_topMargin + m_itemSize.cy * (i % rows);
        const RECT rect { left, top, left + m_itemSize.cx, top + m_itemSize.cy };
        m_cells[static_cast<size_t>(i)]->Layout(&rect);
    }
}

void ImageRenderWnd::CreateScrollBars()
{
    // The layouts subtract this same m_widthReserve, so the strip kept free of cells follows the
    // value passed here.
    SetScrollBars(new UIScrollBarAdapter, nullptr, m_widthReserve, m_widthReserve);
}

// ---- messages

int ImageRenderWnd::OnCreate(LPCREATESTRUCT cs)
{
    // An answer of -1 makes the window's creation fail, here and when the tooltip cannot be made.
    if (DropScrollWnd::OnCreate(cs) == -1)
        return -1;
    CRect client;
    GetClientRect(&client);
    // The extent starts equal to the client area, so there is nothing to scroll until the first
    // layout.
    SetScrollSizes(MM_TEXT, client.Size(), client.Size(), client.Size());
    if (m_tooltipEnabled) {
        DWORD style = TTS_ALWAYSTIP | TTS_NOPREFIX;
        // A tip placed over a cell's own text cannot be a balloon, so in-place tips keep the plain
        // style.
        if (AppEnv::Instance()->HasComCtl580() && !m_inPlaceTips)
            style |= TTS_BALLOON;
        if (!m_tooltip.Create(this, style))
            return -1;
        m_tooltip.SetFont(FontManager::Instance()->GetFont(), TRUE);
        // Only a starting area: OnSize replaces it with the whole client area. The text callback
        // makes the control ask through TTN_NEEDTEXT, which OnNotify passes to GetToolTipText.
        const CRect tool(0, 0, 100, 100);
        m_tooltip.AddTool(this, LPSTR_TEXTCALLBACK, &tool, kToolId);
        m_tooltip.SetDelayTime(TTDT_INITIAL, kInitialTipDelay);
    }
    return 0;
}

void ImageRenderWnd::OnDestroy()
{
    DropScrollWnd::OnDestroy();
    // The subclass may delete its cells once the window goes, so no pointer to one is kept.
    m_hotCell = nullptr;
}

// TRUE tells the system that the background is done, which avoids a flash before OnPaint fills the
// space around the cells.
BOOL ImageRenderWnd::OnEraseBkgnd(CDC*)
{
    return TRUE; // painting covers everything
}

void ImageRenderWnd::OnSize(UINT type, int cx, int cy)
{
    DropScrollWnd::OnSize(type, cx, cy);
    RecalcLayout();
    // The size message can arrive before the tip exists. Later the single tool has to follow the
    // client area, or tips would come up only over its old rectangle.
    if (m_tooltip.m_hWnd) {
        CRect client;
        GetClientRect(&client);
        m_tooltip.SetToolRect(this, kToolId, &client);
    }
}

void ImageRenderWnd::OnPaint()
{
    CPaintDC dc(this);
    const CPoint scroll = GetScrollPosition();
    CRect clip;
    // The clip box must be read before the viewport origin moves. It is then in client
    // coordinates, and the offset takes it to scrolled space; read afterwards, it would be shifted
    // twice. With a scroll of 200, a clip top of 50 becomes 250, and a cell at 250 is drawn at 50.
    dc.GetClipBox(&clip);
    clip.OffsetRect(scroll);
    dc.SetViewportOrg(-scroll.x, -scroll.y);
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    cursor = ToScrolled(cursor);
    for (RenderCell* cell : m_cells) {
        // RectVisible works in the shifted coordinates too, so cell rectangles go in unchanged and
        // cells outside the update region cost no drawing.
        if (cell && dc.RectVisible(cell->GetItemRect()))
            cell->Draw(&dc, &clip, &cursor, m_pressed);
    }
    // Only what no cell excluded is left in the clip region.
    dc.FillSolidRect(&clip, m_background);
}

void ImageRenderWnd::OnMouseMove(UINT flags, CPoint point)
{
    // While input is disabled or the frame is inactive, no cell changes its hot state.
    if (m_inputDisabled || !m_hoverTracking) {
        Default();
        return;
    }
    const CPoint scrolled = ToScrolled(point);
    RenderCell* hit = nullptr;
    // The loop does not stop at the hit, because a cell that was hot before may come later and
    // must be set back. Only states 0 and 1 are switched here; others are left alone.
    for (RenderCell* cell : m_cells) {
        if (!cell)
            continue;
        if (cell->HitTest(&scrolled, 0)) {
            hit = cell;
            if (cell->GetState() == 0) {
                cell->SetState(1);
                InvalidateCell(cell);
                // A leave request serves once, so it is made anew whenever a cell turns hot.
                // Without it no WM_MOUSELEAVE would come to cool the cell.
                TRACKMOUSEEVENT track {};
                track.cbSize = sizeof track;
                track.dwFlags = TME_LEAVE;
                track.hwndTrack = m_hWnd;
                track.dwHoverTime = 0;
                ::TrackMouseEvent(&track);
            }
        } else if (cell->GetState() == 1) {
            cell->SetState(0);
            InvalidateCell(cell);
        }
    }
    // Compared before m_hotCell is replaced, so the full repaint happens once, when the pointer
    // moves off the last hot cell onto none.
    if (!hit && m_hotCell)
        Invalidate(TRUE);
    m_hotCell = hit;
    (void)flags;
    Default();
}

void ImageRenderWnd::OnMouseLeave()
{
    // The leave message carries no position, so the real one is fetched and handled as a move; a
    // cell no longer under the pointer then cools.
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    OnMouseMove(0, cursor);
}

void ImageRenderWnd::OnLButtonDown(UINT flags, CPoint point)
{
    if (!m_inputDisabled) {
        m_pressed = TRUE;
        const CPoint scrolled = ToScrolled(point);
        for (RenderCell* cell : m_cells) {
            if (!cell)
                continue;
            if (cell->HitTest(&scrolled, 0)) {
                cell->SetSelected(TRUE);
                m_hotCell = cell;
                InvalidateCell(cell);
                // Cells before the hit have been deselected by now; those after it are dealt with
                // on release.
                break;
            }
            if (cell->IsSelected()) {
                cell->SetSelected(FALSE);
                InvalidateCell(cell);
            }
        }
        // With the capture, a release outside the window still reaches OnLButtonUp, which resets
        // m_pressed.
        SetCapture();
    }
    DropScrollWnd::OnLButtonDown(flags, point);
}

void ImageRenderWnd::OnLButtonUp(UINT, CPoint point)
{
    // Without the capture the press did not start here or was taken over by another window, so it
    // is no click.
    if (!m_inputDisabled && CWnd::GetCapture() == this) {
        ::ReleaseCapture();
        m_pressed = FALSE;
        const CPoint scrolled = ToScrolled(point);
        bool completed = false;
        for (RenderCell* cell : m_cells) {
            if (!cell)
                continue;
            if (!cell->HitTest(&scrolled, 0)) {
                if (cell->SetSelected(FALSE))
                    InvalidateCell(cell);
            } else if (cell->IsSelected() && m_hotCell) {
                // Only noted here, because OnItemClicked may change m_cells and that would break
                // the running loop. Dragging from one cell to an unselected one ends in no click.
                completed = true;
            }
        }
        if (completed)
            OnItemClicked(m_hotCell, 0);
        // The click may have changed the cells (a subclass that rebuilds its
        // list on a click); the hot cell is only deselected when still shown.
        if (m_hotCell && std::find(m_cells.begin(), m_cells.end(), m_hotCell) != m_cells.end()) {
            m_hotCell->SetSelected(FALSE);
            InvalidateCell(m_hotCell);
        }
    }
    Default();
}

LRESULT ImageRenderWnd::OnThumbnailReady(WPARAM wParam, LPARAM)
{
    // Matched by item id, since the cell may have moved or gone while its thumbnail was made; an
    // unknown id changes nothing.
    const int id = static_cast<int>(wParam);
    for (RenderCell* cell : m_cells) {
        if (cell && cell->GetItem() && cell->GetItem()->GetId() == id) {
            cell->SetImageReady(TRUE);
            InvalidateCell(cell);
            break;
        }
    }
    return 1;
}

// A cell whose thumbnail failed keeps its empty frame: nothing to draw anew.
LRESULT ImageRenderWnd::OnThumbnailFailed(WPARAM, LPARAM)
{
    return 1;
}

LRESULT ImageRenderWnd::OnFrameActivate(WPARAM wParam, LPARAM)
{
    // FALSE stops hot tracking in OnMouseMove. The message then goes to the direct children, each
    // of which has to pass it further itself.
    m_hoverTracking = static_cast<BOOL>(wParam);
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::SendMessage(child, WM_FRAME_ACTIVATE, wParam, 0);
    return 1;
}

// ---- tooltips

BOOL ImageRenderWnd::PreTranslateMessage(MSG* msg)
{
    // This range spans mouse moves and the left, right and middle buttons. The control has to be
    // shown these messages to time its tips.
    if (m_tooltip.m_hWnd && ::IsWindow(m_tooltip.m_hWnd) && msg->message >= WM_MOUSEMOVE
        && msg->message <= WM_MBUTTONDBLCLK) {
        CPoint point = msg->pt;
        ScreenToClient(&point);
        point = ToScrolled(point);
        // The whole client area is one tool, so moving between cells would not make the control
        // ask for new text. Switching it off and on outside the last tip's rectangle hides the old
        // tip and lets it ask again.
        if (!::PtInRect(&m_tipHoverRect, point)) {
            m_tooltip.Activate(FALSE);
            m_tooltip.Activate(TRUE);
        }
        m_tooltip.RelayEvent(msg);
    }
    return DropScrollWnd::PreTranslateMessage(msg);
}

BOOL ImageRenderWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && m_tooltip.m_hWnd && header->hwndFrom == m_tooltip.m_hWnd) {
        // Gives the handlers somewhere to write when the caller passes no result.
        LRESULT ignored = 0;
        LRESULT* answer = result ? result : &ignored;
        switch (header->code) {
        case TTN_NEEDTEXT: GetToolTipText(header, answer); return TRUE;
        case TTN_SHOW: OnToolTipShow(header, answer); return TRUE;
        case TTN_POP: OnToolTipPop(header, answer); return TRUE;
        default: break;
        }
    }
    return DropScrollWnd::OnNotify(wParam, lParam, result);
}

void ImageRenderWnd::GetToolTipText(NMHDR* notification, LRESULT* result)
{
    // The base offers no tip: empty text keeps the control from showing one, and the emptied
    // rectangles drop what an earlier tip left. The buffer is static because the control reads it
    // after this method returns.
    SetRectEmpty(&m_tipHoverRect);
    SetRectEmpty(&m_tipPlacementRect);
    static char empty[] = "";
    if (notification)
        reinterpret_cast<NMTTDISPINFO*>(notification)->lpszText = empty;
    if (result)
        *result = 0;
}

void ImageRenderWnd::OnToolTipShow(NMHDR*, LRESULT* result)
{
    m_tipShown = TRUE;
    if (!m_inPlaceTips || IsRectEmpty(&m_tipPlacementRect))
        return;
    RECT place = m_tipPlacementRect;
    if (AppEnv::Instance()->HasComCtl580()) {
        // Grows the text rectangle to the window rectangle around it, so that the tip's text lies
        // exactly over the placement rectangle.
        m_tooltip.SendMessage(TTM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&place));
    } else {
        // A fixed border stands in for that calculation: text at 100, 50 puts the window at 97,
        // 48.
        place.left -= 3;
        place.top -= 2;
    }
    m_tooltip.SetWindowPos(nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (result)
        *result = TRUE;
}

void ImageRenderWnd::OnToolTipPop(NMHDR*, LRESULT*)
{
    m_tipShown = FALSE;
}
