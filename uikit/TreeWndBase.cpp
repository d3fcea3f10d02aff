/*
 * Runs a scrolling window with a tree of items and turns mouse, keyboard and drag input into
 * selection, expansion and drag feedback. Items lie in content coordinates, which differ from
 * client coordinates by the scroll position; RecalcLayout stacks them, and OnPaint and ItemAt rely
 * on the result. m_items owns the top-level items, while m_marks holds bare pointers into the tree
 * that must be cleared when items go. A selection shows at once but is announced later by a timer.
 * A drag goes from OnLButtonDown through OnMouseMove to StartDrag, which waits in OLE's loop while
 * the drop handlers run.
 */
#include "uikit/TreeWndBase.h"

#include "duzo_image.h"
#include "env/AppEnv.h"
#include "env/PrivateMessages.h"
#include "uikit/FontManager.h"
#include "uikit/UIDragImageWnd.h"
#include "uikit/UIImageStrip.h"
#include "uikit/UIMemDC.h"
#include "uikit/UIScrollBarAdapter.h"
#include "user_clipboard.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kBarWidth = 13;
constexpr int kScrollStep = 8;
constexpr UINT kHoverCursorId = 153;
constexpr UINT kPressedCursorId = 154;
constexpr int kExpandIconMap[7] = { 1, 2, 0, 0, 0, 0, 0 };

// The three cursors of every tree, loaded by the first one; a cursor the
// resources lack is the arrow.
HCURSOR TreeCursor(int kind)
{
    static const std::array<HCURSOR, 3> cursors = [] {
        HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
        HCURSOR hover = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kHoverCursorId));
        HCURSOR pressed = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kPressedCursorId));
        return std::array<HCURSOR, 3> { arrow, hover ? hover : arrow, pressed ? pressed : arrow };
    }();
    // A kind outside 0 to 2 falls back to the arrow instead of reading past the array.
    return cursors[static_cast<size_t>((kind >= 0 && kind < 3) ? kind : 0)];
}

bool IsArrowKey(WPARAM key)
{
    return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

// The keys the tree answers itself: the arrows, and Home and End that go to
// its first and its last row.
bool IsTreeKey(WPARAM key) { return IsArrowKey(key) || key == VK_HOME || key == VK_END; }

// The last of the items that shows, or null.
TreeWndItem* LastShown(const TreeWndItem::ChildList& items)
{
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!(*it)->IsHidden())
            return it->get();
    }
    return nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(TreeWndBase, DropScrollWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_SETCURSOR()
    ON_WM_TIMER()
END_MESSAGE_MAP()

TreeWndBase::TreeWndBase(BOOL acceptDrops) : m_acceptDrops(acceptDrops)
{
    // Called for its side effect: the first call loads the shared cursors.
    TreeCursor(kArrowCursor);
}

TreeWndBase::~TreeWndBase()
{
    // Has to come while the items still exist, since it takes the flag off the drop-marked item.
    EndDrag();
    DeleteItems();
    if (m_tooltip.m_hWnd && ::IsWindow(m_tooltip.m_hWnd))
        m_tooltip.DestroyWindow();
    if (m_dropTargetRegistered)
        m_dropTarget.Revoke();
}

// ---- creation, layout, painting

int TreeWndBase::OnCreate(LPCREATESTRUCT cs)
{
    if (DropScrollWnd::OnCreate(cs) == -1)
        return -1;
    SetScrollSizes(MM_TEXT, CSize(1, 1), CSize(1, 1), CSize(1, 1));
    if (m_acceptDrops) {
        // The format's name contains the window handle, so it can't be made before the window
        // exists.
        m_dragFormat = GetDragFormat();
        m_dropTarget.SetHandler(this);
        m_dropTargetRegistered = m_dropTarget.Register(this);
    }
    if (m_tooltipEnabled) {
        DWORD style = TTS_ALWAYSTIP;
        if (AppEnv::Instance()->HasComCtl580())
            style |= TTS_BALLOON;
        // Returning -1 from here makes the creation of the whole window fail.
        if (!m_tooltip.Create(this, style))
            return -1;
        CRect client;
        GetClientRect(&client);
        CRect tool(client.left, client.top, 100, 100);
        m_tooltip.AddTool(this, LPSTR_TEXTCALLBACK, &tool, 1);
        m_tooltip.SetDelayTime(TTDT_INITIAL, 100);
    }
    m_expanderImage = AddSkinImage("ExpandIcon.bmp", kExpandIconMap);
    return 0;
}

void TreeWndBase::CreateScrollBars()
{
    SetScrollBars(new UIScrollBarAdapter, nullptr, kBarWidth, 0);
}

void TreeWndBase::OnDestroy()
{
    DropScrollWnd::OnDestroy();
    // Clearing the flag keeps the destructor from revoking the drop target a second time. The
    // destructor's own check covers a target still registered by then.
    if (m_dropTargetRegistered) {
        m_dropTarget.Revoke();
        m_dropTargetRegistered = FALSE;
    }
}

void TreeWndBase::OnSize(UINT type, int cx, int cy)
{
    DropScrollWnd::OnSize(type, cx, cy);
    RecalcLayout();
    if (m_tooltip.m_hWnd) {
        CRect client;
        GetClientRect(&client);
        m_tooltip.SetToolRect(this, 1, &client);
    }
}

// RegisterClipboardFormat gives equal names the same id in all processes. With the process id and
// the window handle in the name, two trees open at the same time get different formats, and
// OnDragEnter can tell its own drag from another tree's.
CLIPFORMAT TreeWndBase::GetDragFormat()
{
    char name[256];
    std::snprintf(name, sizeof name, "VelkVLDragCredit%#x%#x", static_cast<unsigned>(::GetCurrentProcessId()),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_hWnd)));
    return static_cast<CLIPFORMAT>(::RegisterClipboardFormat(name));
}

// Stacks the top-level items: each is placed at the running top, and the height its Layout returns
// moves the next one down. Heights of 20, 60 and 20 give tops of 0, 20 and 80 and a total of 100.
// Anything that changes the height of an item has to be followed by this or by the shifting in
// ExpandItem, or rows and hit tests no longer agree.
void TreeWndBase::RecalcLayout()
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    CRect all(0, 0, 0, 0);
    int top = 0;
    for (const auto& item : m_items) {
        item->Place(client.left, client.right, top);
        RECT rect { client.left, top, client.right, top };
        top += item->Layout(&rect);
        CRect placed(item->Rect());
        all.UnionRect(&all, &placed);
    }
    // The content is as wide as the client area, so only its height can ask for scrolling. An
    // empty tree or a window without width gets 1 by 1, as no zero size is passed on.
    CSize size(client.Width(), all.Height());
    if (size.cx <= 0 || size.cy <= 0)
        size = CSize(1, 1);
    SetScrollSizes(MM_TEXT, size, size, size);
    Invalidate(TRUE);
}

BOOL TreeWndBase::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void TreeWndBase::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC dc(&paint, FALSE);
    const CPoint scroll = GetScrollPosition();
    // From here on drawing uses content coordinates: scrolled down by 40, a row at 50 appears at
    // 10 in the window.
    dc.OffsetViewportOrg(-scroll.x, -scroll.y);
    CRect client;
    GetClientRect(&client);
    CRect visible = client;
    visible.OffsetRect(scroll);
    // The line is painted first and then cut out of the clip region, so the items drawn after it
    // can't cover it.
    if (m_insertionShown) {
        CRect band(visible.left, m_insertionY - 2, visible.right, m_insertionY + 2);
        dc.FillSolidRect(&band, RGB(0, 0, 0));
        dc.ExcludeClipRect(&band);
    }
    for (const auto& item : m_items)
        item->DrawSubtree(&dc, &visible);
    // White goes over the box around what is left of the clip region. Filling respects the region
    // itself, so the insertion line stays. This has to come last, because it would paint over
    // items drawn earlier that are still inside the region.
    CRect rest;
    dc.GetClipBox(&rest);
    dc.FillSolidRect(&rest, RGB(255, 255, 255));
}

// ---- items and selection

void TreeWndBase::DeleteItems()
{
    EndDrag();
    // The marks are dropped before the items are freed, and after EndDrag, which still needs the
    // drop mark to reach its item.
    m_marks.ForgetAll();
    m_dragArmed = FALSE;
    m_items.clear();
}

// Takes the item out of its parent's list, or out of the tree's own list when it has no parent,
// and hands its ownership to the caller. The result is null for a null item or a top-level one the
// tree doesn't hold. RecalcLayout is not called here.
std::unique_ptr<TreeWndItem> TreeWndBase::RemoveItem(TreeWndItem* item)
{
    TreeWndItem* parent = item ? item->GetParent() : nullptr;
    std::unique_ptr<TreeWndItem> removed;
    if (parent) {
        removed = parent->RemoveChild(item);
    } else if (item) {
        auto at = std::find_if(m_items.begin(), m_items.end(), [item](const auto& top) { return top.get() == item; });
        if (at != m_items.end()) {
            removed = std::move(*at);
            m_items.erase(at);
        }
    }
    // The removed subtree is still alive at this point, which ForgetSubtree needs to ask it about
    // its descendants.
    m_marks.ForgetSubtree(removed.get());
    return removed;
}

// Expects content coordinates, so mouse points go through ToContent first. Null means that the
// point meets no item.
TreeWndItem* TreeWndBase::ItemAt(POINT content) const
{
    for (const auto& item : m_items) {
        if (TreeWndItem* found = item->HitTest(content))
            return found;
    }
    return nullptr;
}

POINT TreeWndBase::ToContent(POINT client) const
{
    const CPoint scroll = GetScrollPosition();
    return POINT { client.x + scroll.x, client.y + scroll.y };
}

void TreeWndBase::InvalidateItem(TreeWndItem* item)
{
    if (!item || !m_hWnd)
        return;
    CRect rect(item->Rect());
    // Items hold content coordinates while InvalidateRect wants client ones, hence the scroll
    // position is taken off.
    rect.OffsetRect(-GetScrollPosition());
    InvalidateRect(&rect, TRUE);
}

// Moves a mark whose item shows it by a flag (hot, drop-marked) to another
// item, repainting both.
void TreeWndBase::MoveFlagMark(Mark mark, TreeWndItem* item, void (TreeWndItem::*setFlag)(BOOL))
{
    // A reference into m_marks, so the assignment below changes the mark itself.
    TreeWndItem*& marked = m_marks[mark];
    // Mouse moves within one item end here and cause no repaint.
    if (item == marked)
        return;
    if (marked) {
        (marked->*setFlag)(FALSE);
        InvalidateItem(marked);
    }
    marked = item;
    if (marked) {
        (marked->*setFlag)(TRUE);
        InvalidateItem(marked);
    }
}

void TreeWndBase::SetHotItem(TreeWndItem* item) { MoveFlagMark(Mark::Hot, item, &TreeWndItem::SetHot); }

// The marked item is the one being dragged, not the one under the pointer: OnDragEnter passes the
// drag item, and the flag set is SetDragSource.
void TreeWndBase::SetDropMarked(TreeWndItem* item) { MoveFlagMark(Mark::DropMarked, item, &TreeWndItem::SetDragSource); }

// Moves the selection mark, scrolls the item into view and starts the timer; expansion and
// WM_TREE_ITEM_ACTIVATED follow in OnTimer. Null just clears the selection, and a timer still
// running then finds nothing to announce.
void TreeWndBase::SelectItem(TreeWndItem* item)
{
    if (item)
        m_activationPending = TRUE;
    if (m_marks[Mark::Selected]) {
        m_marks[Mark::Selected]->SetSelected(FALSE);
        InvalidateItem(m_marks[Mark::Selected]);
    }
    m_marks[Mark::Selected] = item;
    if (!item)
        return;
    item->SetSelected(TRUE);
    InvalidateItem(item);
    RECT rect {};
    item->GetRect(&rect);
    EnsureRectVisible(&rect);
    // A selection that follows within the delay restarts the timer: only the
    // last one is announced.
    m_selectionTimer = SetTimer(kSelectionTimer, kSelectionDelay);
}

// Offers the item to each top-level item until ExpandPath reports that it was found there. The
// top-level items after that one are then moved up or down to close the gap: if its bottom goes
// from 20 to 80, the next one starts at 80. Selecting here neither repaints nor starts the timer,
// unlike SelectItem. The result tells whether the item was found.
BOOL TreeWndBase::ExpandItem(TreeWndItem* item, BOOL select, BOOL toggle, BOOL expand)
{
    bool found = false;
    int nextTop = 0;
    for (const auto& top : m_items) {
        if (found) {
            top->SetTop(nextTop);
            nextTop = top->Rect().bottom;
        } else if (top->ExpandPath(item, 0, expand, toggle)) {
            found = true;
            nextTop = top->Rect().bottom;
        }
    }
    if (found && select) {
        if (m_marks[Mark::Selected] && m_marks[Mark::Selected] != item)
            m_marks[Mark::Selected]->SetSelected(FALSE);
        item->SetSelected(TRUE);
        m_marks[Mark::Selected] = item;
    }
    m_selectionExpanded = m_marks[Mark::Selected] ? m_marks[Mark::Selected]->IsExpanded() : FALSE;
    return found;
}

// Scrolls no further than needed. With a client height of 200 at position 0, a row from 190 to 210
// scrolls to 10. A rectangle taller than the window is aligned at its top if it begins below the
// view, and left alone if part of it already shows there. One that begins above the view is
// aligned at its top.
void TreeWndBase::EnsureRectVisible(const RECT* rect)
{
    if (!rect || ::IsRectEmpty(rect) || !m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    const int visibleTop = scroll.y;
    const int visibleBottom = scroll.y + client.Height();
    int y = scroll.y;
    if (rect->bottom > visibleBottom) {
        if (rect->bottom - rect->top <= client.Height())
            y = rect->bottom - client.Height();
        else if (rect->top >= visibleBottom)
            y = rect->top;
    } else if (rect->top < visibleTop) {
        y = rect->top;
    }
    if (y != scroll.y)
        ScrollToPosition(scroll.x, y);
}

int TreeWndBase::AddImage(const char* path, const int frameMap[7])
{
    auto strip = std::make_unique<UIImageStrip>();
    strip->Load(path, frameMap);
    m_images.push_back(std::move(strip));
    return static_cast<int>(m_images.size());
}

int TreeWndBase::AddSkinImage(const char* name, const int frameMap[7])
{
    auto strip = std::make_unique<UIImageStrip>();
    strip->LoadSkin(name, frameMap);
    m_images.push_back(std::move(strip));
    return static_cast<int>(m_images.size());
}

// Image numbers count from 1, because AddImage and AddSkinImage return the size of the list after
// adding. Zero, negative or too large numbers give null.
UIImageStrip* TreeWndBase::GetImage(int index)
{
    if (index < 1 || index > static_cast<int>(m_images.size()))
        return nullptr;
    return m_images[static_cast<size_t>(index - 1)].get();
}

// ---- pointer

void TreeWndBase::OnLButtonDown(UINT flags, CPoint point)
{
    // A new press calls off an announcement still waiting for the timer; the release may start
    // another.
    m_activationPending = FALSE;
    if (TreeWndItem* item = ItemAt(ToContent(point))) {
        m_marks[Mark::Pressed] = item;
        m_marks[Mark::DragItem] = item;
        m_dragStart = point;
        m_dragArmed = TRUE;
    }
    DropScrollWnd::OnLButtonDown(flags, point);
}

void TreeWndBase::OnMouseMove(UINT flags, CPoint point)
{
    // A release that never came here (another loop took it) ends the press.
    if (!(flags & MK_LBUTTON))
        m_dragArmed = FALSE;
    if (m_startDrags && m_dragArmed && m_marks[Mark::DragItem] && CanDrag(m_marks[Mark::DragItem])
        && (std::abs(point.x - m_dragStart.x) > kDragDistance || std::abs(point.y - m_dragStart.y) > kDragDistance)) {
        // StartDrag returns only when the drag is over. By then the point is out of date and the
        // items may have changed, so the rest of the move is skipped.
        StartDrag();
        return;
    }
    // One request brings a single leave message. OnMouseLeave clears the flag, so the next move
    // into the window asks again.
    if (!m_leaveNoticeRequested) {
        TRACKMOUSEEVENT track {};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hWnd;
        ::TrackMouseEvent(&track);
        m_leaveNoticeRequested = TRUE;
    }
    TreeWndItem* item = ItemAt(ToContent(point));
    SetHotItem(item);
    m_cursorKind = !item ? kArrowCursor : m_dragArmed ? kPressedCursor : kHoverCursor;
    ApplyCursor();
    DropScrollWnd::OnMouseMove(flags, point);
}

void TreeWndBase::OnLButtonUp(UINT flags, CPoint point)
{
    const POINT content = ToContent(point);
    TreeWndItem* item = ItemAt(content);
    // A click counts only if the button is released over the item it was pressed on. Where a point
    // belongs to both the label and the expander, the label wins.
    if (item && item == m_marks[Mark::Pressed]) {
        const int parts = item->HitTestParts(content);
        if (parts & TreeWndItem::kPartLabel)
            SelectItem(item);
        else if (parts & TreeWndItem::kPartExpander)
            ExpandItem(item, FALSE, TRUE, TRUE);
    }
    m_marks[Mark::Pressed] = nullptr;
    m_marks[Mark::DragItem] = nullptr;
    m_dragArmed = FALSE;
    RecalcLayout();
    DropScrollWnd::OnLButtonUp(flags, point);
}

void TreeWndBase::OnLButtonDblClk(UINT flags, CPoint point)
{
    const POINT content = ToContent(point);
    TreeWndItem* item = ItemAt(content);
    // The first click of the pair has normally selected the item through OnLButtonUp, so a double
    // click acts on the selected item's label only.
    if (item && item == m_marks[Mark::Selected] && (item->HitTestParts(content) & TreeWndItem::kPartLabel)) {
        // The first click left its announcement pending; without this the timer would post the
        // activation a second time.
        m_activationPending = FALSE;
        if (ExpandItem(item, TRUE, TRUE, TRUE))
            PostMessage(WM_TREE_ITEM_ACTIVATED, 0, 0);
    }
    m_marks[Mark::Pressed] = nullptr;
    RecalcLayout();
    DropScrollWnd::OnLButtonDblClk(flags, point);
}

void TreeWndBase::OnMouseLeave()
{
    SetHotItem(nullptr);
    SetDropMarked(nullptr);
    m_cursorKind = kArrowCursor;
    ::SetCursor(TreeCursor(kArrowCursor));
    m_leaveNoticeRequested = FALSE;
    DropScrollWnd::OnMouseLeave();
}

BOOL TreeWndBase::OnSetCursor(CWnd*, UINT, UINT)
{
    ApplyCursor();
    // TRUE ends the handling of the message, so the default cursor does not replace the one just
    // set.
    return TRUE;
}

void TreeWndBase::ApplyCursor()
{
    ::SetCursor(TreeCursor(m_cursorKind));
}

void TreeWndBase::OnTimer(UINT_PTR id)
{
    // Other timers belong to the base class. The zero check also passes on a late tick that was
    // queued before the selection timer was stopped.
    if (id != kSelectionTimer || m_selectionTimer == 0) {
        DropScrollWnd::OnTimer(id);
        return;
    }
    if (m_activationPending && m_marks[Mark::Selected] && ExpandItem(m_marks[Mark::Selected], TRUE, TRUE, FALSE)) {
        PostMessage(WM_TREE_ITEM_ACTIVATED, 0, 0);
        m_selectionExpanded = m_marks[Mark::Selected]->IsExpanded();
        // Opening the ancestors of an item selected inside a closed one moves
        // the items below them.
        RecalcLayout();
    }
    // The timer is good for one announcement. It stops even when a press has called that
    // announcement off.
    KillTimer(m_selectionTimer);
    m_selectionTimer = 0;
}

// ---- keyboard and tooltip

BOOL TreeWndBase::PreTranslateMessage(MSG* msg)
{
    if (m_tooltipEnabled && m_tooltip.m_hWnd && ::IsWindow(m_tooltip.m_hWnd)) {
        if (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST) {
            POINT point = msg->pt;
            ScreenToClient(&point);
            point = ToContent(point);
            // m_toolRect is compared in content coordinates, so it keeps to its item while the
            // tree scrolls. Switching the tooltip off and on outside it takes down a tip still
            // showing for that place.
            if (!::PtInRect(&m_toolRect, point)) {
                m_tooltip.Activate(FALSE);
                m_tooltip.Activate(TRUE);
            }
        }
        m_tooltip.RelayEvent(msg);
    }
    // Both the press and the release are swallowed, so the base class doesn't see half of a key
    // stroke. Without the focus the keys go on to others.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && IsTreeKey(msg->wParam)
        && ::GetFocus() == m_hWnd) {
        SetHotItem(nullptr);
        if (msg->message == WM_KEYDOWN)
            HandleArrowKey(static_cast<UINT>(msg->wParam));
        return TRUE;
    }
    return DropScrollWnd::PreTranslateMessage(msg);
}

void TreeWndBase::HandleArrowKey(UINT key)
{
    if (key == VK_HOME || key == VK_END) {
        SelectEndRow(key == VK_END);
        return;
    }
    // With Ctrl held, the arrows scroll and leave the selection as it is. Home and End were
    // handled above and ignore Ctrl.
    if (::GetKeyState(VK_CONTROL) & 0x8000) {
        switch (key) {
        case VK_LEFT: SendMessage(WM_HSCROLL, SB_LINELEFT, 0); break;
        case VK_RIGHT: SendMessage(WM_HSCROLL, SB_LINERIGHT, 0); break;
        case VK_UP: SendMessage(WM_VSCROLL, SB_LINEUP, 0); break;
        default: SendMessage(WM_VSCROLL, SB_LINEDOWN, 0); break;
        }
        return;
    }
    TreeWndItem* selected = m_marks[Mark::Selected];
    if (!selected)
        return;
    TreeWndItem* parent = selected->GetParent();
    // Top-level items are siblings in the tree's own list.
    const TreeWndItem::ChildList& siblings = parent ? *parent->GetChildren() : m_items;
    auto at = std::find_if(siblings.begin(), siblings.end(), [selected](const auto& item) { return item.get() == selected; });
    switch (key) {
    case VK_LEFT:
        // The first Left closes an open item, the next one goes to its parent; a closed top-level
        // item stays selected.
        if (selected->IsExpanded())
            ExpandItem(selected, FALSE, TRUE, TRUE);
        else if (parent)
            SelectItem(parent);
        RecalcLayout();
        break;
    case VK_RIGHT:
        if (const auto* children = selected->GetChildren(); children && !children->empty()) {
            // The first Right opens a closed item, the next one goes to its first child. An item
            // without children ignores the key.
            if (selected->IsExpanded())
                SelectItem(children->front().get());
            else
                ExpandItem(selected, FALSE, TRUE, TRUE);
        }
        RecalcLayout();
        break;
    case VK_UP:
        // Goes to the sibling before, passing over rows shown inside that sibling. The first child
        // goes to its parent, the first top-level item stays.
        if (at != siblings.end() && at != siblings.begin())
            SelectItem((at - 1)->get());
        else if (parent)
            SelectItem(parent);
        break;
    case VK_DOWN:
        if (at != siblings.end() && at + 1 != siblings.end())
            SelectItem((at + 1)->get());
        else if (parent)
            SelectItem(parent);
        break;
    default:
        break;
    }
}

void TreeWndBase::SelectEndRow(bool last)
{
    TreeWndItem* row = nullptr;
    if (last) {
        // The bottom row: the last item, or inside it the last of its shown
        // children while it is open.
        row = LastShown(m_items);
        while (row && row->IsExpanded() && row->GetChildren()) {
            TreeWndItem* child = LastShown(*row->GetChildren());
            if (!child)
                break;
            row = child;
        }
    } else {
        auto first = std::find_if(m_items.begin(), m_items.end(), [](const auto& item) { return !item->IsHidden(); });
        row = first != m_items.end() ? first->get() : nullptr;
    }
    if (!row)
        return;
    // Selecting the same row again would restart the timer and announce it once more.
    if (row != m_marks[Mark::Selected])
        SelectItem(row);
    // The whole way to the edge, the margin above the first row or below the
    // last included.
    const CPoint scroll = GetScrollPosition();
    CRect client;
    GetClientRect(&client);
    // Content 500 high in a window of 200 gives 300; content that fits the window gives 0.
    const int y = last ? std::max(0, static_cast<int>(GetTotalSize().cy) - client.Height()) : 0;
    if (y != scroll.y) {
        ScrollToPosition(scroll.x, y);
        Invalidate(FALSE);
    }
}

BOOL TreeWndBase::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // The window handle is checked because other controls send notifications here too; those go to
    // the base class.
    if (header && m_tooltip.m_hWnd && header->hwndFrom == m_tooltip.m_hWnd) {
        switch (header->code) {
        case TTN_NEEDTEXT:
            *result = OnToolTipNeedText(header);
            return TRUE;
        case TTN_SHOW:
            OnToolTipShow();
            *result = 0;
            return TRUE;
        case TTN_POP:
            OnToolTipHidden();
            *result = 0;
            return TRUE;
        default:
            break;
        }
    }
    return DropScrollWnd::OnNotify(wParam, lParam, result);
}

// The trees that show tips supply their text; the base has none.
LRESULT TreeWndBase::OnToolTipNeedText(NMHDR*)
{
    return 0;
}

void TreeWndBase::OnToolTipShow()
{
    m_tooltipShown = TRUE;
}

void TreeWndBase::OnToolTipHidden()
{
    m_tooltipShown = FALSE;
}

// ---- drag and drop

BOOL TreeWndBase::CanDrag(TreeWndItem*)
{
    return TRUE;
}

void TreeWndBase::StartDrag()
{
    // Disarmed first, so that a mouse move handled during the drag can't start a second one.
    m_dragArmed = FALSE;
    const POINT start = ToContent(m_dragStart);
    // Measured from the point of the press, not from where the drag distance was passed: an item
    // at top 60 pressed at 67 gives 7, and the picture keeps that offset to the pointer.
    m_grabOffset = POINT { start.x - m_marks[Mark::DragItem]->Rect().left, start.y - m_marks[Mark::DragItem]->Rect().top };
    ::ReleaseCapture();
    BeginDrag();
    // Nothing is transferred: the tree knows its drag item. The format only
    // tells this window of this process that the drag is its own.
    auto* source = new COleDataSource;
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1);
    source->CacheGlobalData(m_dragFormat, block);
    // Returns only after the drop or the cancel; this window's own drop handlers run inside the
    // call.
    source->DoDragDrop(DROPEFFECT_MOVE);
    // The data source is reference counted, so it is released rather than deleted: OLE may still
    // hold it.
    source->InternalRelease();
    // The drop has been handled inside DoDragDrop; the items may have been
    // rebuilt since, so no pointer into them is kept.
    EndDrag();
    m_marks[Mark::Pressed] = nullptr;
    m_marks[Mark::DragItem] = nullptr;
}

void TreeWndBase::BeginDrag()
{
    EndDrag();
    if (!m_marks[Mark::DragItem])
        return;
    const RECT rect = m_marks[Mark::DragItem]->Rect();
    auto picture = std::make_unique<TImage>();
    // Without the picture the drag still takes place, just with nothing following the pointer.
    if (!picture->Create(rect.right - rect.left, rect.bottom - rect.top, DUZO_PF_24BIT))
        return;
    if (HDC pictureDC = picture->GetDC()) {
        CDC* dc = CDC::FromHandle(pictureDC);
        CFont* oldFont = dc->SelectObject(FontManager::Instance()->GetFont());
        // Moves the item's top-left corner to 0, 0 of the picture, whatever its row in the tree.
        const POINT offset { -rect.left, -rect.top };
        m_marks[Mark::DragItem]->Draw(dc, &offset);
        dc->SelectClipRgn(nullptr);
        if (oldFont)
            dc->SelectObject(oldFont);
        picture->ReleaseDC();
    }
    // The drag window gets a bare pointer to the picture, so the picture is kept in a member for
    // as long as the window exists.
    m_dragPicture = std::move(picture);
    m_dragImageWnd = new UIDragImageWnd;
    if (!m_dragImageWnd->Create(m_dragPicture.get(), this, 0, m_grabOffset.x, m_grabOffset.y, RGB(0, 0, 0))) {
        delete m_dragImageWnd;
        m_dragImageWnd = nullptr;
    }
}

// Can be called at any time and more than once, because everything it takes down is reset to null.
// The window goes before the picture it was given.
void TreeWndBase::EndDrag()
{
    if (m_dragImageWnd) {
        if (m_dragImageWnd->m_hWnd && ::IsWindow(m_dragImageWnd->m_hWnd))
            m_dragImageWnd->DestroyWindow();
        delete m_dragImageWnd;
        m_dragImageWnd = nullptr;
    }
    m_dragPicture.reset();
    SetDropMarked(nullptr);
}

// The same four-pixel band that OnPaint fills, but in client coordinates for InvalidateRect.
CRect TreeWndBase::InsertionBand() const
{
    CRect client;
    GetClientRect(&client);
    const int y = m_insertionY - GetScrollPosition().y;
    return CRect(client.left, y - 2, client.right, y + 2);
}

void TreeWndBase::HideInsertionLine()
{
    if (!m_insertionShown)
        return;
    m_insertionShown = FALSE;
    CRect band = InsertionBand();
    InvalidateRect(&band, FALSE);
}

DROPEFFECT TreeWndBase::DragTest(COleDataObject*, int x, int y, TreeWndItem** itemOut, int* partsOut)
{
    if (!m_acceptDrops)
        return DROPEFFECT_NONE;
    const POINT content = ToContent(POINT { x, y });
    TreeWndItem* target = ItemAt(content);
    if (!target)
        return DROPEFFECT_NONE;
    const int parts = target->HitTestParts(content);
    // Filled in before the drag item is checked, so a caller learns what lies under the point even
    // if the answer is DROPEFFECT_NONE. Over empty space both outputs stay untouched.
    if (itemOut)
        *itemOut = target;
    if (partsOut)
        *partsOut = parts;
    if (!m_marks[Mark::DragItem])
        return DROPEFFECT_NONE;

    const bool inside = (parts & TreeWndItem::kPartInside) != 0;
    // An item can't go onto itself or below itself, as its subtree would then hang from one of its
    // own members. Dropping it inside its present parent is refused as well.
    const bool allowed = target != m_marks[Mark::DragItem] && !m_marks[Mark::DragItem]->IsAncestorOf(target)
        && (inside ? target != m_marks[Mark::DragItem]->GetParent() : target != m_marks[Mark::DragItem]->GetPrevSibling());
    return ShowMoveFeedback(target, parts, allowed);
}

DROPEFFECT TreeWndBase::ShowMoveFeedback(TreeWndItem* target, int parts, bool allowed)
{
    if (!allowed || !target) {
        HideInsertionLine();
        SetHotItem(nullptr);
        return DROPEFFECT_NONE;
    }
    if (parts & TreeWndItem::kPartInside) {
        HideInsertionLine();
        SetHotItem(target);
    } else {
        const int lineY = (parts & TreeWndItem::kPartAbove) ? target->Rect().top : target->Rect().bottom;
        // Repaints only when the line appears or moves, since this may run for each small move of
        // the pointer.
        if (!m_insertionShown || lineY != m_insertionY) {
            m_insertionY = lineY;
            m_insertionShown = TRUE;
            Invalidate(TRUE);
        }
    }
    return DROPEFFECT_MOVE;
}

DROPEFFECT TreeWndBase::OnDragEnter(COleDataObject* data, DWORD, int, int)
{
    if (!data || !m_dragFormat || !data->IsDataAvailable(m_dragFormat))
        return DROPEFFECT_NONE;
    if (m_dragImageWnd) {
        m_dragImageWnd->ShowWindow(SW_SHOWNA);
        if (m_marks[Mark::DragItem]) {
            SetDropMarked(m_marks[Mark::DragItem]);
            Invalidate(TRUE);
        }
    }
    return DROPEFFECT_COPY;
}

DROPEFFECT TreeWndBase::OnDragOver(COleDataObject*, DWORD, int x, int y)
{
    if (!m_acceptDrops)
        return DROPEFFECT_NONE;
    if (m_dragImageWnd)
        m_dragImageWnd->MoveTo(this, POINT { x, y });
    return DROPEFFECT_COPY;
}

BOOL TreeWndBase::OnDrop(COleDataObject*, DROPEFFECT, int, int)
{
    HideInsertionLine();
    Invalidate(TRUE);
    EndDrag();
    return FALSE;
}

DROPEFFECT TreeWndBase::OnDropEx(COleDataObject* data, DROPEFFECT, DROPEFFECT, int x, int y)
{
    DragTest(data, x, y, nullptr, nullptr);
    HideInsertionLine();
    // StartDrag calls EndDrag again once DoDragDrop returns; that second call finds nothing left
    // to take down.
    EndDrag();
    RecalcLayout();
    Invalidate(TRUE);
    SetFocus();
    return DROPEFFECT_NONE;
}

void TreeWndBase::OnDragLeave()
{
    if (!m_acceptDrops)
        return;
    HideInsertionLine();
    // The picture is hidden, not destroyed, because the drag may come back, and OnDragEnter then
    // shows it again.
    if (m_dragImageWnd)
        m_dragImageWnd->ShowWindow(SW_HIDE);
    SetDropMarked(nullptr);
    SetHotItem(nullptr);
    Invalidate(TRUE);
    SetFocus();
}

// Scrolls by kScrollStep while the pointer is near an edge. In a window 200 high, y from 0 to 11
// scrolls up, unless already at the top, and y from 189 scrolls down. Both axes are tested
// separately, so a corner scrolls diagonally.
DROPEFFECT TreeWndBase::OnDragScroll(DWORD, int x, int y)
{
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    CPoint target = scroll;
    if (scroll.y > 0 && y <= 11)
        target.y -= kScrollStep;
    else if (y > client.bottom - 12)
        target.y += kScrollStep;
    if (scroll.x > 0 && x <= 11)
        target.x -= kScrollStep;
    else if (x > client.right - 12)
        target.x += kScrollStep;
    if (target != scroll) {
        ScrollToPosition(target.x, target.y);
        Invalidate(TRUE);
    }
    return DROPEFFECT_NONE;
}
