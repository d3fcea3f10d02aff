// The tree control's reactions to the user: hover highlighting on a polling
// timer, pressing and clicking, expand buttons, cursors, keyboard navigation,
// and moving an item within the tree by OLE drag and drop with an insertion
// mark and automatic scrolling near the edges.
#include "uikit/UITreeCtrl.h"

#include "uikit/FontManager.h"
#include "uikit/GdiObjectSelector.h"
#include "uikit/UIDragImageWnd.h"

#include "afxole.h"
#include "duzo_image.h"
#include "resources/uikit_tree_ids.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The test uses a strict comparison on each axis separately, so a move of 5 pixels is still a
// click and a move of 6 pixels across or down starts the drag.
constexpr int kDragThreshold = 5; // pixels the pointer moves after a press before a drag starts
// Pixels added per OnDragScroll call. The result is clamped there, so a step near either end of
// the range comes out shorter.
constexpr int kDragScrollStep = 8;

// Arrow, over an item, pressing an item; loaded once for every control.
HCURSOR g_cursors[3] {};

// Out-of-range kinds are pulled to the nearest entry. Until LoadCursors has run the entries are
// null, and ::SetCursor(nullptr) takes the pointer off the screen.
HCURSOR CursorOf(int kind) { return g_cursors[std::clamp(kind, 0, 2)]; }

// Decides which keys HandleKey takes over. A key missing here returns before the hover or repeat
// state is touched.
bool IsNavigationKey(WPARAM key)
{
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        return true;
    default:
        return false;
    }
}

} // namespace

// The work sits in the initialiser of a static local, so the first call does it and later calls
// find it done. A custom cursor that cannot be loaded falls back to the arrow, which keeps the two
// resource entries usable.
void UITreeCtrl::LoadCursors()
{
    static const bool loaded = [] {
        HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
        HINSTANCE resources = AfxGetResourceHandle();
        HCURSOR over = ::LoadCursor(resources, MAKEINTRESOURCE(IDC_TREE_OVER_ITEM));
        HCURSOR pressing = ::LoadCursor(resources, MAKEINTRESOURCE(IDC_TREE_PRESS_ITEM));
        g_cursors[0] = arrow;
        g_cursors[1] = over ? over : arrow;
        g_cursors[2] = pressing ? pressing : arrow;
        return true;
    }();
    (void)loaded;
}

// Stores the kind so that OnSetCursor repeats the same choice, and also sets the cursor at once,
// because Windows sends no WM_SETCURSOR while the mouse is captured.
void UITreeCtrl::SetCursorKind(int kind)
{
    m_cursorKind = kind;
    ::SetCursor(CursorOf(kind));
}

BOOL UITreeCtrl::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(CursorOf(m_cursorKind));
    // TRUE ends the handling here. Passing the message on would let the default processing put the
    // class cursor back.
    return TRUE;
}

// Pass false when the caller is going to invalidate the whole window anyway. The mark can point at
// an item that is not lit, since OnDragOver sets it for a drop between rows, so the item's own
// flag decides whether a repaint is needed.
void UITreeCtrl::ForgetHot(bool repaint)
{
    if (!m_marks[Mark::Hot])
        return;
    if (m_marks[Mark::Hot]->IsHot()) {
        m_marks[Mark::Hot]->SetHot(FALSE);
        if (repaint)
            InvalidateItem(m_marks[Mark::Hot]);
    }
    m_marks[Mark::Hot] = nullptr;
}

// The item is repainted while the mark still points at it; the mark is cleared last. With repaint
// false the caller has to invalidate.
void UITreeCtrl::ForgetPressed(bool repaint)
{
    if (!m_marks[Mark::Pressed])
        return;
    m_marks[Mark::Pressed]->SetPressed(FALSE);
    if (repaint)
        InvalidateItem(m_marks[Mark::Pressed]);
    m_marks[Mark::Pressed] = nullptr;
}

// ---- mouse

UITreeItem* UITreeCtrl::HitTest(int x, int y, int* part, BOOL* onButton)
{
    // Cleared before the early returns, so a miss always reports no button. The part output is
    // different: a miss leaves it untouched, which is why callers preset it to UITREE_PART_ON.
    if (onButton)
        *onButton = FALSE;
    if (!HasWindow())
        return nullptr;
    // Items are laid out in content coordinates, while the caller passes client ones. With the
    // view scrolled down by 200, client y 10 looks up content y 210.
    const CPoint scroll = GetScrollPosition();
    const CPoint point(x + scroll.x, y + scroll.y);
    const CRect view = ViewRect();
    if (point.x < view.left || point.x >= view.right)
        return nullptr;
    UITreeItem* item = m_root->FindItemAt(point);
    if (!item)
        return nullptr;
    const CRect row = item->GetItemRect();
    // The outer fifths of a row mean "between rows" and the middle means "onto". In a row 20 high
    // a fifth is 4, so offsets 0 to 3 are above, 4 to 16 are on and 17 to 19 are below.
    if (part) {
        const int fifth = row.Height() / 5;
        if (point.y < row.top + fifth)
            *part = UITREE_PART_ABOVE;
        else if (point.y > row.top + 4 * fifth)
            *part = UITREE_PART_BELOW;
        else
            *part = UITREE_PART_ON;
    }
    // The button has no window of its own, so its rectangle is worked out here: centred in the
    // indent step to the left of the item. With an indent of 40, a step of 20 and a 9-pixel image,
    // left is 40 - (10 + 4) = 26.
    if (onButton && (m_treeStyle & UITS_BUTTONS) && item->HasChildren()) {
        CRect bounds;
        GetItemBounds(&bounds, item);
        const int width = m_buttonImage->Width();
        const int height = m_buttonImage->Height();
        const int left = GetIndent(item) - (m_indentWidth / 2 + width / 2);
        const int top = (bounds.top + bounds.bottom) / 2 - height / 2;
        *onButton = CRect(left, top, left + width, top + height).PtInRect(point);
    }
    return item;
}

void UITreeCtrl::OnMouseMove(UINT flags, CPoint point)
{
    // A release that never came here (another loop took it) ends the press.
    if (!(flags & MK_LBUTTON))
        m_dragPending = FALSE;
    if (m_dropSupport && m_dragPending && m_marks[Mark::DragSource] && CanDrag(m_marks[Mark::DragSource])
        && (std::abs(point.x - m_pressPoint.x) > kDragThreshold || std::abs(point.y - m_pressPoint.y) > kDragThreshold)) {
        // StartDrag returns when the whole drag is over. The point in hand is stale by then, so
        // the hover code below is skipped.
        StartDrag();
        return;
    }
    BOOL onButton = FALSE;
    UITreeItem* hit = HitTest(point.x, point.y, nullptr, &onButton);
    if (hit) {
        // Moving between the button and the rest of the same row counts as a change too, because
        // m_overButton differs even though the hot item does not.
        if (hit != m_marks[Mark::Hot] || onButton != m_overButton) {
            m_overButton = onButton;
            if (m_marks[Mark::Hot]) {
                m_marks[Mark::Hot]->SetHot(FALSE);
                InvalidateItem(m_marks[Mark::Hot]);
            }
            m_marks[Mark::Hot] = hit;
            hit->SetHot(TRUE);
            InvalidateItem(hit);
        }
        m_cursorKind = m_dragPending ? 2 : 1;
    } else {
        m_cursorKind = 0;
        m_overButton = FALSE;
        ForgetHot(true);
    }
    SetCursorKind(m_cursorKind);
    // Setting a timer with the same id restarts it, so each move postpones the check. The timer is
    // needed because no mouse move arrives once the pointer is outside the window.
    m_hoverTimer = SetTimer(kHoverTimer, kHoverInterval);
    Default();
}

// Checks whether the pointer has left the window. The timer is killed and set again on each round,
// so a tick cannot repeat by itself after the early return below.
void UITreeCtrl::OnTimer(UINT_PTR id)
{
    if (id != kHoverTimer) {
        Default();
        return;
    }
    KillTimer(kHoverTimer);
    POINT cursor {};
    ::GetCursorPos(&cursor);
    // This asks for the topmost window at the pointer, so another window lying over the tree
    // counts as having left it.
    if (::WindowFromPoint(cursor) != m_hWnd) {
        m_overButton = FALSE;
        const bool hadHot = m_marks[Mark::Hot] != nullptr;
        ForgetHot(true);
        if (m_marks[Mark::Pressed]) {
            ForgetPressed(true);
            RepaintSelectedRow();
        }
        // The pointer has gone: poll no more until it moves over the window again.
        if (hadHot)
            return;
    }
    m_hoverTimer = SetTimer(kHoverTimer, kHoverInterval);
}

// A press has three outcomes. On an expand button it toggles the branch at once; on the rest of a
// row it marks the item pressed and arms a possible drag; on empty space it just takes the
// capture. Selection waits for the release in OnLButtonUp.
void UITreeCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    BOOL onButton = FALSE;
    UITreeItem* hit = HitTest(point.x, point.y, nullptr, &onButton);
    // Null when the press misses every item; OnMouseMove tests for that before it starts a drag.
    m_marks[Mark::DragSource] = hit;
    if (hit && onButton) {
        Expand(hit, UITREE_TOGGLE);
        Invalidate(TRUE);
    } else if (hit) {
        // Kept in client coordinates. OnMouseMove measures the drag threshold from it, and
        // StartDrag derives the grip position within the row from it.
        m_pressPoint = point;
        m_dragPending = TRUE;
        ForgetPressed(true);
        m_marks[Mark::Pressed] = hit;
        hit->SetPressed(TRUE);
        RepaintSelectedRow();
        InvalidateItem(hit);
        // With the capture held, the release arrives here even if the pointer has left the window,
        // and OnLButtonUp recognises a press that began here by it.
        SetCapture();
    } else {
        SetCapture();
    }
    SetCursorKind(hit ? 2 : 0);
    DropScrollWnd::OnLButtonDown(flags, point);
}

void UITreeCtrl::OnLButtonUp(UINT, CPoint point)
{
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        // The item under the pointer at the release is what gets selected, not the one that was
        // pressed. Releasing over empty space leaves the selection alone.
        UITreeItem* hit = HitTest(point.x, point.y, nullptr, nullptr);
        if (hit) {
            SetSelection(hit, TRUE);
            if ((m_treeStyle & UITS_CLICKEXPAND) && m_marks[Mark::Selected])
                Expand(m_marks[Mark::Selected], UITREE_TOGGLE);
        }
        // No repaint of its own, since the whole window is invalidated next.
        ForgetPressed(false);
        Invalidate(FALSE);
        SetCursorKind(hit ? 1 : 0);
    } else {
        ForgetPressed(true);
    }
    m_dragPending = FALSE;
    Default();
}

void UITreeCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    // With UITS_CLICKEXPAND the first click of the pair has already toggled the item on release,
    // and a second toggle here would undo it.
    if (!(m_treeStyle & UITS_CLICKEXPAND)) {
        UITreeItem* hit = HitTest(point.x, point.y, nullptr, nullptr);
        if (hit)
            Expand(hit, UITREE_TOGGLE);
        SetCursorKind(hit ? 2 : 0);
    }
    Default();
}

// ---- keys

BOOL UITreeCtrl::PreTranslateMessage(MSG* msg)
{
    // Keys are taken before dispatch, so a handled one does not reach the window procedure. Key-up
    // messages are needed as well, because HandleKey uses them to notice the end of an
    // auto-repeat.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && m_hasFocus && HandleKey(msg->message, msg->wParam, msg->lParam))
        return TRUE;
    return DropScrollWnd::PreTranslateMessage(msg);
}

// Null stands for "no neighbour in that direction", so stepping past either end keeps the current
// selection. The root is refused because it is the container of the top-level items.
void UITreeCtrl::SelectByKey(UITreeItem* item, bool notify)
{
    if (item && item != m_root.get())
        SetSelection(item, notify);
}

// Scrolling comes first: the selected row is brought to one edge of the window, and the row to
// select is then looked up at the opposite edge.
void UITreeCtrl::PageMove(bool down, bool notify)
{
    if (!m_marks[Mark::Selected] || m_marks[Mark::Selected] == m_root.get())
        return;
    if (down) {
        EnsureVisible(m_marks[Mark::Selected], UITREE_SCROLL_TOP);
        SelectByKey(GetLastVisibleItem(), notify);
    } else {
        EnsureVisible(m_marks[Mark::Selected], UITREE_SCROLL_BOTTOM);
        SelectByKey(GetFirstVisibleItem(), notify);
    }
}

void UITreeCtrl::ScrollToEnd(bool bottom)
{
    const CPoint position = GetScrollPosition();
    CRect client;
    GetClientRect(&client);
    // Content 500 high in a client area of 200 gives 300 for the bottom. Content of 150 would give
    // -50, which becomes 0.
    const int y = bottom ? std::max(0, static_cast<int>(GetTotalSize().cy) - client.Height()) : 0;
    if (y != position.y) {
        ScrollToPosition(position.x, y);
        Invalidate(FALSE);
    }
}

// True means the key is used up, even if it changed nothing. Without Ctrl the keys move the
// selection or open and close branches; with Ctrl they scroll and leave the selection where it is.
bool UITreeCtrl::HandleKey(UINT message, WPARAM key, LPARAM flags)
{
    if (!IsNavigationKey(key))
        return false; // Delete and the rest go to the class library
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const bool down = message == WM_KEYDOWN;
    // Bit 30 is the key's previous state. On a key-down it marks auto-repeat, but on a key-up it
    // is always set, so it has to be read together with down.
    const bool repeating = (flags & (1 << 30)) != 0;
    if (down && repeating)
        m_keyRepeat = TRUE;
    // True for the first navigation key-up after a repeated key-down. The key-up of a short tap
    // has nothing left to do and is swallowed further below.
    const bool endOfRepeat = !down && m_keyRepeat;
    if (endOfRepeat)
        m_keyRepeat = FALSE;
    ForgetHot(true);

    if (ctrl) {
        if (!down && !endOfRepeat)
            return true;
        // Ctrl scrolling goes through the ordinary scroll messages, so it takes the same path as a
        // click on the scroll bar.
        switch (key) {
        case VK_PRIOR: SendMessage(WM_VSCROLL, SB_PAGEUP, 0); break;
        case VK_NEXT: SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0); break;
        case VK_UP: SendMessage(WM_VSCROLL, SB_LINEUP, 0); break;
        case VK_DOWN: SendMessage(WM_VSCROLL, SB_LINEDOWN, 0); break;
        case VK_LEFT: SendMessage(WM_HSCROLL, SB_LINEUP, 0); break;
        case VK_RIGHT: SendMessage(WM_HSCROLL, SB_LINEDOWN, 0); break;
        case VK_END:
            if (down)
                ScrollToEnd(true);
            break;
        case VK_HOME:
            if (down)
                ScrollToEnd(false);
            break;
        }
        return true;
    }

    if (!down && !endOfRepeat)
        return true;
    // During auto-repeat the selection moves silently; the key-up that ends
    // it tells the parent once.
    const bool notify = down ? !m_keyRepeat : true;
    // A selected root counts as no selection, so the cases below need just a null check.
    UITreeItem* selected = m_marks[Mark::Selected] != m_root.get() ? m_marks[Mark::Selected] : nullptr;
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
        PageMove(key == VK_NEXT, down ? !repeating : true);
        break;
    case VK_END:
    case VK_HOME:
        // Holding the key would land on the same row again, so repeats are ignored and the one
        // move notifies straight away.
        if (down && !repeating) {
            ScrollToEnd(key == VK_END);
            SelectByKey(key == VK_END ? GetLastVisibleItem() : GetFirstVisibleItem(), true);
        }
        break;
    case VK_LEFT:
        if (selected) {
            // Leaving an open branch takes two presses: the first collapses it, the second goes to
            // the parent. A collapsed top-level item stays selected, since its parent is the root.
            if (selected->IsExpanded())
                Expand(selected, UITREE_COLLAPSE);
            else if (selected->GetParent() != m_root.get())
                SelectByKey(selected->GetParent(), notify);
        }
        break;
    case VK_RIGHT:
        // The mirror of the left arrow: a closed branch opens first, and the next press enters its
        // first child. A leaf ignores the key.
        if (selected && selected->HasChildren()) {
            if (selected->IsExpanded())
                SelectByKey(selected->GetFirstChild(), notify);
            else
                Expand(selected, UITREE_EXPAND);
        }
        break;
    case VK_UP:
        // Holding the key for one press and three repeats moves up to four rows: the first move
        // notifies, the next three are silent, and the key-up selects the current item again to
        // send the notification held back.
        if (down)
            SelectByKey(selected ? selected->GetPrevVisible() : nullptr, notify);
        else if (m_marks[Mark::Selected])
            SetSelection(m_marks[Mark::Selected], TRUE);
        break;
    case VK_DOWN:
        // With nothing selected, Down starts at the first row below the root, whereas Up has no
        // starting point and does nothing.
        if (down)
            SelectByKey(selected ? selected->GetNextVisible() : m_root->GetNextVisible(), !repeating);
        else if (m_marks[Mark::Selected])
            SetSelection(m_marks[Mark::Selected], TRUE);
        break;
    }
    return true;
}

// ---- dragging

CLIPFORMAT UITreeCtrl::RegisterDragFormat()
{
    // Private to this process and this window: an item can only be dropped in
    // the tree it came from.
    CString name;
    // Windows hands out one id per format name, so process id plus window handle gives this tree
    // its own. The cast to 32 bits loses nothing, as window handles have just 32 significant bits.
    // A failed registration yields zero, which the drag handlers treat as no match.
    name.Format("VelkVLDragCredit%#x%#x", static_cast<unsigned>(::GetCurrentProcessId()),
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_hWnd)));
    return static_cast<CLIPFORMAT>(::RegisterClipboardFormat(name));
}

BOOL UITreeCtrl::CanDrag(UITreeItem* item) { return item && item != m_root.get(); }

// Runs the complete drag: DoDragDrop loops until the button is released or the drag is cancelled,
// and the OnDrag and OnDrop handlers of this class are called from inside it.
void UITreeCtrl::StartDrag()
{
    // Cleared first, so that a mouse move handled later cannot start a second drag from the same
    // press.
    m_dragPending = FALSE;
    const CPoint scroll = GetScrollPosition();
    const CRect row = m_marks[Mark::DragSource]->GetItemRect();
    // Where in the row the item was gripped, taken from the press rather than the current pointer.
    // Press y 50, scroll 100 and row top 140 give 10, so the image hangs under the pointer just as
    // it was picked up.
    m_dragHotspot = CPoint(m_pressPoint.x + scroll.x - row.left, m_pressPoint.y + scroll.y - row.top);
    ::ReleaseCapture();
    BeginDragImage();
    auto* source = new COleDataSource;
    // One zero byte is enough, because the presence of the format is the whole message; the item
    // itself is found through the DragSource mark. The data source takes over the memory block.
    source->CacheGlobalData(m_dragFormat, ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1));
    // OnDragEnter and OnDragLeave read this flag to tell the tree's own drag from a foreign one,
    // so it must cover exactly the DoDragDrop call.
    m_dragging = TRUE;
    source->DoDragDrop(DROPEFFECT_MOVE);
    m_dragging = FALSE;
    // Released rather than deleted, because the object is reference counted and OLE may still hold
    // it.
    source->InternalRelease();
    // A drag that ended outside the window, or was cancelled, leaves nothing behind.
    EndDragImage();
    ForgetPressed(true);
    ShowInsertMark(false, 0);
}

// FALSE means there is no picture at all. If just the image window cannot be created the result is
// still TRUE, and the drag goes on without a visible image; users of m_dragImageWnd check it for
// null.
BOOL UITreeCtrl::BeginDragImage()
{
    EndDragImage();
    if (!m_marks[Mark::DragSource])
        return FALSE;
    const CRect row = m_marks[Mark::DragSource]->GetItemRect();
    auto image = std::make_unique<TImage>();
    // A row of zero width or height still gets a one-pixel image.
    if (!image->Create(std::max(1, row.Width()), std::max(1, row.Height()), DUZO_PF_24BIT))
        return FALSE;
    if (HDC dc = image->GetDC()) {
        CDC* target = CDC::FromHandle(dc);
        GdiObjectSelector font(target, FontManager::Instance()->GetFont());
        m_marks[Mark::DragSource]->Draw(target, 0xFFFFFF, row.TopLeft(), GetIndent(m_marks[Mark::DragSource]));
        // The font has to leave the device context before the image takes the context back.
        font.Restore();
        image->ReleaseDC();
    }
    m_dragImage = std::move(image);
    // The control's background colour is left out, so only the item's own
    // pixels follow the pointer.
    m_dragImageWnd = std::make_unique<UIDragImageWnd>();
    if (!m_dragImageWnd->Create(m_dragImage.get(), this, 0, m_dragHotspot.x, m_dragHotspot.y, m_bkColor))
        m_dragImageWnd.reset();
    return TRUE;
}

// The window goes before the image, since it was created with a pointer to that image. Repeated
// calls do nothing, which matters because both the drop handlers and StartDrag end the drag image.
void UITreeCtrl::EndDragImage()
{
    if (m_dragImageWnd && ::IsWindow(m_dragImageWnd->m_hWnd))
        m_dragImageWnd->DestroyWindow();
    m_dragImageWnd.reset();
    m_dragImage.reset();
}

// Turns a row and the part of it that was hit into a parent and the sibling to insert after. The
// hit item must not be null. With A open over its child A1 and B following, "above B" finds A1 as
// the previous row and gives parent A after A1, while "above A1" finds A, the parent itself, and
// gives A's first place.
bool UITreeCtrl::DropTarget(UITreeItem* hit, int part, UITreeItem** parent, UITreeItemRef* after)
{
    if (part == UITREE_PART_ABOVE) {
        UITreeItem* previous = hit->GetPrevVisible();
        if (!previous || previous == m_root.get() || previous == hit->GetParent()) {
            *parent = hit->GetParent();
            *after = TVI_FIRST;
        } else {
            *parent = previous->GetParent();
            *after = previous;
        }
    } else if (part == UITREE_PART_BELOW) {
        // Below an expanded item the gap leads into its children. A leaf has
        // no first child to compare with, however its next item looks.
        if (hit->GetFirstChild() && hit->GetNextVisible() == hit->GetFirstChild()) {
            *parent = hit;
            *after = TVI_FIRST;
        } else {
            *parent = hit->GetParent();
            *after = hit;
        }
    } else {
        *parent = hit;
        *after = TVI_LAST;
    }
    return *parent != nullptr;
}

// Takes the height in content coordinates, so the mark stays with its row when the view scrolls;
// the scroll offset is subtracted just for the invalidation.
void UITreeCtrl::ShowInsertMark(bool show, int y)
{
    // Repeated drag messages over the same gap would otherwise repaint constantly. A hidden mark
    // ignores y, so hiding twice is also a no-op.
    if (show == (m_insertMarkShown != FALSE) && (!show || y == m_insertMarkY))
        return;
    CRect client;
    if (HasWindow())
        GetClientRect(&client);
    const int scrollY = HasWindow() ? GetScrollPosition().y : 0;
    auto strip = [&](int at) {
        // A band 4 pixels high around the mark: content y 100 with a scroll of 30 invalidates
        // client rows 68 to 71.
        CRect rect(client.left, at - 2 - scrollY, client.right, at + 2 - scrollY);
        if (HasWindow())
            InvalidateRect(&rect, FALSE);
    };
    // The old band is invalidated before m_insertMarkY changes; otherwise a trace of the mark
    // would stay on screen.
    if (m_insertMarkShown)
        strip(m_insertMarkY);
    m_insertMarkShown = show;
    if (show) {
        m_insertMarkY = y;
        strip(y);
    }
}

// Besides answering, this shows or hides the insertion mark, so it must run for the drag position
// that is to be displayed. An allowed drop implies a hit item and a drag source.
DROPEFFECT UITreeCtrl::CanDropAt(DWORD, int x, int y)
{
    int part = UITREE_PART_ON;
    UITreeItem* hit = HitTest(x, y, &part, nullptr);
    UITreeItem* source = m_marks[Mark::DragSource];
    bool allowed = hit && source;
    UITreeItem* q = nullptr;
    if (allowed) {
        // The row the drop is measured from: the previous row for a drop above the hit item,
        // otherwise the hit item itself.
        q = part == UITREE_PART_ABOVE ? hit->GetPrevVisible() : hit;
        // Refuses the item itself, anything inside its own subtree, which would make it its own
        // ancestor, and a row whose first child it already is.
        allowed = q && q != source && q->GetFirstChild() != source && !source->IsAncestorOf(q);
        if (allowed && part == UITREE_PART_ON && q == source->GetParent())
            allowed = false;
        // Just below the item above it, the item would not move.
        if (allowed && part != UITREE_PART_ON && q == source->GetPrevSibling() && q == source->GetPrevVisible())
            allowed = false;
    }
    UITreeItem* parent = nullptr;
    UITreeItemRef after = TVI_LAST;
    if (allowed)
        allowed = DropTarget(hit, part, &parent, &after);
    // A limit of zero or less means any depth. The extra one accounts for the dragged item itself
    // on top of the levels below it.
    if (allowed && m_maxDepth > 0)
        allowed = CanInsert(source->GetSubtreeDepth() + 1, parent, after) != FALSE;

    if (allowed && part != UITREE_PART_ON) {
        const CRect row = hit->GetItemRect();
        ShowInsertMark(true, part == UITREE_PART_ABOVE ? row.top : row.bottom);
    } else {
        ShowInsertMark(false, 0);
    }
    return allowed ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
}

DROPEFFECT UITreeCtrl::OnDragEnter(COleDataObject* data, DWORD, int, int)
{
    // Foreign data changes nothing on entry; OnDragOver then answers DROPEFFECT_NONE for it.
    if (!data || !m_dragFormat || !data->IsDataAvailable(m_dragFormat))
        return DROPEFFECT_MOVE;
    if (m_dragImageWnd)
        m_dragImageWnd->ShowWindow(SW_SHOWNOACTIVATE);
    // Also serves a pointer that left and came back: OnDragLeave dropped the pressed look, and it
    // is restored from the DragSource mark, which leaving does not clear.
    if (m_dragging && m_marks[Mark::DragSource]) {
        if (m_marks[Mark::Pressed])
            m_marks[Mark::Pressed]->SetPressed(FALSE);
        m_marks[Mark::Pressed] = m_marks[Mark::DragSource];
        m_marks[Mark::Pressed]->SetPressed(TRUE);
        Invalidate(FALSE);
    }
    return DROPEFFECT_MOVE;
}

DROPEFFECT UITreeCtrl::OnDragOver(COleDataObject* data, DWORD keyState, int x, int y)
{
    if (!data || !m_dragFormat || !data->IsDataAvailable(m_dragFormat))
        return DROPEFFECT_NONE;
    int part = UITREE_PART_ON;
    UITreeItem* hit = HitTest(x, y, &part, nullptr);
    const DROPEFFECT effect = CanDropAt(keyState, x, y);
    // DROPEFFECT_MOVE guarantees that hit is not null, so the branch uses it without a check.
    if (effect == DROPEFFECT_MOVE) {
        if (m_marks[Mark::Hot] && m_marks[Mark::Hot] != hit) {
            m_marks[Mark::Hot]->SetHot(FALSE);
            InvalidateItem(m_marks[Mark::Hot]);
        }
        m_marks[Mark::Hot] = hit;
        // Only dropping onto the row lights it; between rows the mark shows the place.
        const BOOL onto = part == UITREE_PART_ON;
        if (hit->IsHot() != onto) {
            hit->SetHot(onto);
            InvalidateItem(hit);
        }
    } else {
        // Either entry can be null, and both can be the same item, in which case the second round
        // finds it unlit already.
        for (UITreeItem* item : { hit, m_marks[Mark::Hot] }) {
            if (item && item->IsHot()) {
                item->SetHot(FALSE);
                InvalidateItem(item);
            }
        }
    }
    if (m_dragImageWnd)
        m_dragImageWnd->MoveTo(this, CPoint(x, y));
    return effect;
}

DROPEFFECT UITreeCtrl::OnDropEx(COleDataObject* data, DROPEFFECT, DROPEFFECT, int x, int y)
{
    DROPEFFECT result = DROPEFFECT_NONE;
    int part = UITREE_PART_ON;
    UITreeItem* hit = HitTest(x, y, &part, nullptr);
    // Only this window's own drag carries its format: anything else dropped
    // here must not move the item last pressed.
    const bool ours = data && m_dragFormat && data->IsDataAvailable(m_dragFormat);
    // The target is checked again at the drop position. Success also means DropTarget will fill in
    // a parent, so its result can be ignored below.
    if (ours && hit && CanDropAt(0, x, y) == DROPEFFECT_MOVE) {
        UITreeItem* parent = nullptr;
        UITreeItemRef after = TVI_LAST;
        DropTarget(hit, part, &parent, &after);
        UITreeItem* moved = m_marks[Mark::DragSource];
        InsertItemObject(moved, parent, after, TRUE);
        ForgetPressed(false);
        ExpandParents(moved);
        Relayout(); // the rows the selection scrolls by include the newly opened branch
        SetSelection(moved, TRUE);
        result = DROPEFFECT_MOVE;
    }
    // From here on the clean-up is shared by accepted and refused drops.
    ShowInsertMark(false, 0);
    EndDragImage();
    Relayout();
    Invalidate(FALSE);
    SetFocus();
    return result;
}

// MFC falls back to this handler when OnDropEx returns -1, which the one above does not do. It
// moves nothing and just clears the drag display.
BOOL UITreeCtrl::OnDrop(COleDataObject*, DROPEFFECT, int, int)
{
    ShowInsertMark(false, 0);
    Invalidate(FALSE);
    EndDragImage();
    return FALSE;
}

void UITreeCtrl::OnDragLeave()
{
    // Only this window's own drag has anything to take back.
    if (!m_dragging)
        return;
    ShowInsertMark(false, 0);
    // Hidden, not destroyed, so that OnDragEnter can show it again if the pointer returns during
    // the same drag.
    if (m_dragImageWnd)
        m_dragImageWnd->ShowWindow(SW_HIDE);
    ForgetPressed(false);
    if (m_marks[Mark::Hot]) {
        m_marks[Mark::Hot]->SetHot(FALSE);
        m_marks[Mark::Hot] = nullptr;
    }
    Invalidate(FALSE);
    SetFocus();
}

// Each border zone is 11 pixels deep: in a client area 100 high, y from 0 to 10 scrolls up and
// from 89 to 99 scrolls down. The axes are independent, so a corner scrolls diagonally.
DROPEFFECT UITreeCtrl::OnDragScroll(DWORD, int x, int y)
{
    CRect client;
    GetClientRect(&client);
    const CPoint position = GetScrollPosition();
    int newX = position.x;
    int newY = position.y;
    if (y < client.top + 11 && position.y > 0)
        newY -= kDragScrollStep;
    else if (y > client.bottom - 12)
        newY += kDragScrollStep;
    if (x < client.left + 11 && position.x > 0)
        newX -= kDragScrollStep;
    else if (x > client.right - 12)
        newX += kDragScrollStep;
    // Position 4 minus a step of 8 gives -4, which becomes 0. The inner max keeps the upper bound
    // from falling below zero, since std::clamp needs its bounds in order.
    newX = std::clamp(newX, 0, std::max(0, GetScrollLimit(SCROLLWND_HORZ)));
    newY = std::clamp(newY, 0, std::max(0, GetScrollLimit(SCROLLWND_VERT)));
    if (newX != position.x || newY != position.y) {
        ScrollToPosition(newX, newY);
        Invalidate(FALSE);
    }
    // Never DROPEFFECT_SCROLL: the class library still asks OnDragOver.
    return DROPEFFECT_NONE;
}
