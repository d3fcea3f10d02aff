/*
 * Keeps a scrolling strip of cells, one selected at a time, and turns clicks into a selection plus
 * a message to the parent. The strip owns the cells in m_cells, and a cell's index there decides
 * its place. RecalcLayout gives the cells rectangles in scrolled coordinates, which hit testing
 * and ScrollIntoView rely on, so adding or removing cells ends with a new layout. Items notify the
 * strip through its window handle. That registration has to be undone while the cells can still
 * name their items, before they are deleted.
 */
#include "browserview/UISingleSelectWnd.h"

#include "render/DataCacheManager.h"
#include "render/RenderCell.h"
#include "render/RenderCellFactory.h"
#include "render/WrapCoreFinder.h"
#include "render/WrapCore.h"
#include "render/WrapCoreList.h"

#include "env/PrivateMessages.h"

#include <algorithm>

namespace {
const SIZE kCellSize { UISingleSelectWnd::kCellSide, UISingleSelectWnd::kCellSide };
}

BEGIN_MESSAGE_MAP(UISingleSelectWnd, ImageRenderWnd)
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_ONLINE_ITEM_READY, OnOnlineItemReady)
END_MESSAGE_MAP()

UISingleSelectWnd::UISingleSelectWnd() : ImageRenderWnd(RGB(255, 255, 255), &kCellSize, 0, 0, 13) { }

UISingleSelectWnd::~UISingleSelectWnd()
{
    // Destroyed here, while this class's message map still applies, so that OnDestroy runs and
    // empties m_cells. The loop below then finds cells only when there was no window.
    if (m_hWnd)
        DestroyWindow();
    for (RenderCell* cell : m_cells)
        delete cell;
    m_cells.clear();
}

BOOL UISingleSelectWnd::Create(const RECT& rect, CWnd* parent, UINT id)
{
    if (!ImageRenderWnd::Create(&rect, parent, id))
        return FALSE;
    SetWindowText("Single Select Window");
    return TRUE;
}

void UISingleSelectWnd::AddItems(const WrapCoreList& items, RenderCellFactory& factory)
{
    for (const WrapCoreRef& ref : items) {
        WrapCore* item = ref.Get();
        RenderCell* cell = factory.CreateCell(item, FALSE);
        if (!cell)
            continue;
        // Without a window there is no handle to register, and nothing here registers these items
        // later: Create comes before AddItems if the strip is to hear from them.
        if (m_hWnd)
            item->AddListener(m_hWnd);
        m_cells.push_back(cell);
    }
    RecalcLayout();
}

WrapCore* UISingleSelectWnd::GetSelectedItem() const
{
    for (RenderCell* cell : m_cells)
        if (cell && cell->IsSelected())
            return cell->GetItem();
    return nullptr;
}

void UISingleSelectWnd::SelectItem(WrapCore* item)
{
    RenderCell* found = nullptr;
    for (RenderCell* cell : m_cells) {
        if (!cell)
            continue;
        // Only the first matching cell counts, so an item added twice still leaves one cell
        // selected. A null item matches none.
        const bool mine = item && cell->GetItem() == item && !found;
        if (mine)
            found = cell;
        if (cell->SetSelected(mine ? TRUE : FALSE) && m_hWnd)
            InvalidateCell(cell);
    }
    if (found && m_hWnd)
        ScrollIntoView(found);
}

void UISingleSelectWnd::ScrollIntoView(RenderCell* cell)
{
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    const RECT& r = *cell->GetItemRect();
    int top = scroll.y;
    if (r.bottom > scroll.y + client.Height())
        top = r.bottom - client.Height();
    // Tested after the bottom edge so that the top wins. With a client height of 300 and scroll 0,
    // a cell at 344 to 430 gives 130; one at 100 to 500 gives 200, then 100 here.
    if (r.top < top)
        top = r.top;
    if (top != scroll.y) {
        ScrollToPosition(scroll.x, std::max(0, top));
        Invalidate(FALSE);
    }
}

void UISingleSelectWnd::RemoveItem(WrapCore* item)
{
    auto at = std::find_if(m_cells.begin(), m_cells.end(), [&](RenderCell* c) { return c && c->GetItem() == item; });
    if (at != m_cells.end()) {
        if (m_hWnd && item)
            item->RemoveListener(m_hWnd);
        // The hot cell is a bare pointer into the list and would dangle after the delete.
        if (*at == m_hotCell)
            m_hotCell = nullptr;
        delete *at;
        m_cells.erase(at);
    }
    RemoveMissingFiles(FALSE);
    RecalcLayout();
}

int UISingleSelectWnd::WholeCellsWidth() const
{
    int cellWidth = kCellSide;
    if (!m_cells.empty() && m_cells.front() && m_cells.front()->GetBaseSize()->cx > 0)
        cellWidth = m_cells.front()->GetBaseSize()->cx;
    // The vertical bar is a sibling beside the window, as wide as the reserve.
    return m_leftMargin + cellWidth + m_widthReserve;
}

void UISingleSelectWnd::RecalcLayout()
{
    if (!m_hWnd || m_cells.empty() || !m_cells.front())
        return;
    const SIZE natural = *m_cells.front()->GetBaseSize();
    // The first cell's size serves for the whole strip. A zero side is not taken over, as the
    // divisions below use it.
    if (natural.cx > 0 && natural.cy > 0)
        m_itemSize = natural;
    CRect client;
    GetClientRect(&client);
    const CPoint position = GetScrollPosition();
    const int n = static_cast<int>(m_cells.size());
    if (m_rowLayout) {
        int columns = (client.Width() - m_widthReserve) / m_itemSize.cx;
        if (client.Width() - m_widthReserve < 0)
            return;
        columns = std::max(1, columns); // narrower than a cell: still one column
        // Rounded up: 7 cells in 3 columns take (7 + 2) / 3 = 3 rows, and cell 5 lands in column 2
        // of row 1, counting from 0.
        const int rows = (n + columns - 1) / columns;
        SetScrollSizes(MM_TEXT, CSize(client.Width() + m_leftMargin, rows * m_itemSize.cy + m_topMargin));
        for (int i = 0; i < n; ++i) {
            const int x = m_leftMargin + m_itemSize.cx * (i % columns);
            const int y = m_topMargin + m_itemSize.cy * (i / columns);
            const RECT r { x, y, x + m_itemSize.cx, y + m_itemSize.cy };
            m_cells[static_cast<size_t>(i)]->Layout(&r);
        }
    } else {
        const int rows = (client.Height() - m_widthReserve) / m_itemSize.cy;
        // Too low for one cell, the strip keeps its former rectangles; this also guards the
        // division by rows.
        if (rows <= 0)
            return;
        const int columns = (n + rows - 1) / rows;
        SetScrollSizes(MM_TEXT, CSize(columns * m_itemSize.cx + m_leftMargin, client.Height() + m_topMargin));
        for (int i = 0; i < n; ++i) {
            const int x = m_leftMargin + m_itemSize.cx * (i / rows);
            const int y = m_topMargin + m_itemSize.cy * (i % rows);
            const RECT r { x, y, x + m_itemSize.cx, y + m_itemSize.cy };
            m_cells[static_cast<size_t>(i)]->Layout(&r);
        }
    }
    // Puts back the position read before the scroll sizes were set.
    ScrollToPosition(position.x, position.y);
    // A strip made smaller (the window restored from maximised) would leave
    // the photo on show cut off at its bottom edge, its name hidden.
    for (RenderCell* cell : m_cells)
        if (cell && cell->IsSelected()) {
            ScrollIntoView(cell);
            break;
        }
    Invalidate(FALSE);
}

void UISingleSelectWnd::OnLButtonDown(UINT flags, CPoint point)
{
    const CPoint scrolled = ToScrolled(point);
    for (RenderCell* cell : m_cells) {
        if (!cell || !::PtInRect(cell->GetHitRect(), scrolled))
            continue;
        if (cell->IsSelected())
            break; // the photo on show already
        if (WrapCore* item = cell->GetItem()) {
            // Posted, not sent: the parent handles it after this handler has returned, when
            // SelectItem has already moved the selection.
            if (CWnd* parent = GetParent())
                parent->PostMessage(WM_ITEM_PICKED, 0, 0);
            SelectItem(item);
        }
        break;
    }
    CScrollWnd::OnLButtonDown(flags, point);
}

void UISingleSelectWnd::OnLButtonUp(UINT, CPoint) { Default(); }

LRESULT UISingleSelectWnd::OnOnlineItemReady(WPARAM wParam, LPARAM)
{
    if (!m_onlineFinder)
        return 0;
    // Told first, so that a thumbnail it makes is seen by the loop below.
    m_onlineFinder->OnOnlineItemReady(static_cast<int>(wParam));
    // Every cell whose item has its thumbnail by now draws it.
    for (RenderCell* cell : m_cells)
        if (cell && cell->GetItem() && cell->GetItem()->HasThumbnail())
            cell->SetImageReady(TRUE);
    Invalidate(FALSE);
    return 0;
}

void UISingleSelectWnd::StopListening()
{
    // The worker is held so that no thumbnail notice is posted to a window
    // that is going.
    RenderThreadSuspender hold;
    for (RenderCell* cell : m_cells)
        if (cell && cell->GetItem())
            cell->GetItem()->RemoveListener(m_hWnd);
}

void UISingleSelectWnd::OnDestroy()
{
    StopListening();
    // The cells go with the window: the view scene makes its window, and so
    // this strip's, again on each return and adds its photos again.
    ImageRenderWnd::OnDestroy();
    // StopListening released its own hold on returning, so the worker is held again while the
    // cells are deleted.
    RenderThreadSuspender hold;
    for (RenderCell* cell : m_cells)
        delete cell;
    m_cells.clear();
}
