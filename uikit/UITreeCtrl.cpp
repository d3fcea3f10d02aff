// The tree control's items, layout, selection, expansion and painting; its
// mouse, keys and drag and drop are in UITreeCtrlInput.cpp.
#include "uikit/UITreeCtrl.h"

#include "uikit/FontManager.h"
#include "uikit/GdiObjectSelector.h"
#include "uikit/SkinImage.h"
#include "uikit/UIDragImageWnd.h"
#include "uikit/UIDropTargetAdapter.h"
#include "uikit/UIMemDC.h"
#include "uikit/UIScrollBarAdapter.h"

#include "duzo_image.h"
#include "env/PrivateMessages.h"
#include "kernel_locale.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A screen-compatible DC with the interface font, for measuring texts.
class MeasureDC {
public:
    // Without a font from the manager nothing is selected and m_old stays null, so measuring goes
    // on with the DC's default font.
    MeasureDC()
    {
        m_dc.Attach(::CreateCompatibleDC(nullptr));
        if (CFont* font = FontManager::Instance()->GetFont(); font && font->GetSafeHandle())
            m_old = ::SelectObject(m_dc, font->GetSafeHandle());
    }
    ~MeasureDC()
    {
        // The old font goes back first, because a DC should not be deleted while the shared font
        // is selected in it. Detach then takes the handle out of m_dc, so that CDC's own
        // destructor does not delete it a second time.
        if (m_old)
            ::SelectObject(m_dc, m_old);
        ::DeleteDC(m_dc.Detach());
    }
    CDC* operator->() { return &m_dc; }
    CDC* Get() { return &m_dc; }

private:
    CDC m_dc;
    HGDIOBJ m_old { nullptr };
};

} // namespace

BEGIN_MESSAGE_MAP(UITreeCtrl, DropScrollWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

UITreeCtrl::UITreeCtrl(BOOL dropSupport)
    : m_root(std::make_unique<UITreeItem>())
    , m_dropSupport(dropSupport)
    , m_dropTarget(std::make_unique<UIDropTargetAdapter>())
{
    MakeDefaultButtonImage(&m_defaultButton);
    LoadCursors();
}

// The window is destroyed here and not left to the base destructors: during this body messages
// still reach this class, so OnDestroy can revoke the drop target. The items go last, since
// handlers run by DestroyWindow may still look at them.
UITreeCtrl::~UITreeCtrl()
{
    EndDragImage();
    if (m_hWnd)
        DestroyWindow();
    m_root.reset();
}

BOOL UITreeCtrl::Create(const RECT& rect, CWnd* parent, UINT id, int treeStyle)
{
    // The tree style is not a window style: Windows gets only WS_CHILD and WS_VISIBLE, while the
    // UITS_ bits stay here for layout and painting to test. It is stored before the window exists
    // because creation already sends messages that may lead to a layout.
    m_treeStyle = treeStyle;
    return CWnd::Create(nullptr, "UI Tree Control Window", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

void UITreeCtrl::CreateScrollBars()
{
    SetScrollBars(new UIScrollBarAdapter, new UIScrollBarAdapter, m_scrollBarSize, m_scrollBarSize);
}

int UITreeCtrl::OnCreate(LPCREATESTRUCT cs)
{
    // Returning -1 from WM_CREATE makes the window creation fail, so nothing may be registered
    // before the base class has succeeded.
    if (DropScrollWnd::OnCreate(cs) == -1)
        return -1;
    // A placeholder extent of one pixel; Relayout puts the real content size in its place.
    SetScrollSizes(MM_TEXT, CSize(1, 1));
    if (m_dropSupport) {
        m_dragFormat = RegisterDragFormat();
        m_dropTarget->SetHandler(this);
        m_dropTarget->Register(this);
    }
    return 0;
}

void UITreeCtrl::OnDestroy()
{
    DropScrollWnd::OnDestroy();
    // Tests the same flag as OnCreate, so Revoke is only called where Register was. The window
    // handle is still valid while WM_DESTROY is handled.
    if (m_dropSupport)
        m_dropTarget->Revoke();
}

void UITreeCtrl::OnSize(UINT type, int cx, int cy)
{
    DropScrollWnd::OnSize(type, cx, cy);
    // Comes before the scroll request: row widths depend on the client width, and EnsureVisible
    // works with the row rectangles and scroll limits that this sets.
    Relayout();
    // A size given by the bars' own update comes before its limits are known:
    // the size that started the update applies the request.
    if (m_pendingScroll && cx > 0 && cy > 0 && !IsUpdatingBars()) {
        // Copied first because EnsureVisible may lay out, resize the view and so enter this
        // handler again, or store a new request over the old flags.
        const int flags = m_pendingScrollFlags;
        // A hidden window may be sized again before it shows: keep the request until then.
        if (IsWindowVisible())
            m_pendingScroll = FALSE;
        // EnsureVisible keeps only the flags of a postponed request, not its item, so the item
        // selected by now is the one scrolled to.
        if (m_marks[Mark::Selected])
            EnsureVisible(m_marks[Mark::Selected], flags);
    }
}

void UITreeCtrl::OnSetFocus(CWnd*)
{
    Default();
    // OnPaint chooses the selection's background by this flag. No other row's colour depends on
    // it, so one row is repainted.
    m_hasFocus = TRUE;
    RepaintSelectedRow();
}

void UITreeCtrl::OnKillFocus(CWnd*)
{
    Default();
    m_hasFocus = FALSE;
    RepaintSelectedRow();
}

// ---- images

int UITreeCtrl::AddImage(const char* normalFile, const char* expandedFile, const RECT& imageRect, const RECT& textRect,
                         UINT textFormat, COLORREF transparent)
{
    // Clearing m_layoutCurrent moves no row by itself. It tells LayoutInserted that the stored
    // rectangles may be out of date, so the next insertion with redraw runs a full Relayout
    // instead of shifting rows.
    m_layoutCurrent = false;
    return m_imageList.Add(normalFile, expandedFile, imageRect, textRect, textFormat, transparent);
}

BOOL UITreeCtrl::SetImage(int index, const TImage* normal, const TImage* expanded, COLORREF transparent)
{
    m_layoutCurrent = false;
    return m_imageList.Set(index, normal, expanded, transparent);
}

int UITreeCtrl::AddSkinImage(const char* normalName, const char* expandedName, const RECT& imageRect,
                             const RECT& textRect, UINT textFormat, COLORREF transparent)
{
    TImageBMP normal;
    TImageBMP expanded;
    // The pictures count only as a set: if the normal one, or an expanded one that was asked for,
    // fails to load, neither is used. The entry is still added with its rectangles, so the caller
    // gets an index for laying out text even without pictures.
    const bool pictures = normalName && LoadSkinImage(normal, normalName)
        && (!expandedName || LoadSkinImage(expanded, expandedName));
    // With null file names AddImage only makes the entry and its rectangles; SetImage below puts
    // the loaded pictures in.
    const int index = AddImage(nullptr, nullptr, imageRect, textRect, textFormat, pictures ? transparent : kTreeNoColor);
    if (pictures && index >= 0)
        SetImage(index, &normal, expandedName ? &expanded : nullptr, transparent);
    return index;
}

BOOL UITreeCtrl::SetButtonImage(const char* file, COLORREF transparent)
{
    // Both are loaded into new objects, so a file that fails leaves the present button and its
    // mask untouched.
    auto strip = std::make_unique<UITreeImageSet>();
    auto mask = std::make_unique<UITreeImageSet>();
    if (!LoadStateImages(file, strip.get(), UITreeImageSet::kStates, transparent, mask.get()))
        return FALSE;
    // The assignment frees a strip loaded earlier, to which m_buttonImage may still point, so the
    // pointer must be set again right after it.
    m_loadedButton = std::move(strip);
    m_buttonImage = m_loadedButton.get();
    m_layoutCurrent = false; // the indentation counts the button's width
    // DrawButton decides by the presence of m_buttonMask whether to compose the button over the
    // row's colour. Without a transparent colour an older mask must go too, or it would be applied
    // to the new strip.
    if (transparent != kTreeNoColor)
        m_buttonMask = std::move(mask);
    else
        m_buttonMask.reset();
    return TRUE;
}

// ---- items

UITreeItem* UITreeCtrl::InsertItem(const char* text, const char* uri, int type, void* data, int image, const RECT& row,
                                   UITreeItemRef parent, UITreeItemRef after, BOOL redraw)
{
    // Asked before anything is built, so a refused insertion leaves the tree as it was. A limit of
    // 0 or less means no limit.
    if (m_maxDepth > 0 && !CanInsert(1, parent, after))
        return nullptr;
    UITreeItem* parentItem = Resolve(parent);
    auto item = std::make_unique<UITreeItem>();
    item->SetImageList(&m_imageList);
    item->SetText(text);
    item->SetBkColor(m_bkColor);
    item->SetItemRect(row);
    item->SetImageIndex(image);
    item->SetURI(uri);
    item->SetType(type);
    item->SetData(data);
    // Taken now because the unique_ptr is empty once the item has been moved to its parent; from
    // then on the tree owns it and callers hold only this plain pointer.
    UITreeItem* inserted = item.get();
    // A sort that reorders the siblings moves other rows too.
    const bool inPlace = !after.IsSort() || parentItem->HasChildrenInTextOrder();
    // The text order had to be tested before this link, while the parent's list did not yet hold
    // the new child. If the link is refused, the caller gets null and no layout is touched.
    if (!parentItem->LinkChild(std::move(item), after))
        return nullptr;
    // LayoutInserted is tried first because it only shifts the rows below; Relayout measures and
    // places all of them. With redraw off the layout is just marked stale, so a caller adding many
    // items can pass FALSE and pay for one Relayout at the end, as FillTestItems does.
    if (redraw && HasWindow()) {
        if (!inPlace || !LayoutInserted(inserted))
            Relayout();
        Invalidate(TRUE);
    } else {
        m_layoutCurrent = false;
    }
    return inserted;
}

UITreeItem* UITreeCtrl::InsertItemWithColors(const char* text, const char* uri, int type, void* data, int image,
                                             const RECT& row, UITreeItemRef parent, UITreeItemRef after, BOOL redraw,
                                             COLORREF selectedBk, COLORREF pressedBk, COLORREF hotBk,
                                             COLORREF selectedHotBk, COLORREF selectedText, COLORREF pressedText,
                                             COLORREF hotText, COLORREF selectedHotText)
{
    UITreeItem* item = InsertItem(text, uri, type, data, image, row, parent, after, redraw);
    if (!item)
        return nullptr;
    // Setting the colours after the insertion is early enough: InsertItem only invalidates the
    // window, and the row is painted when WM_PAINT is handled.
    item->SetSelectedBkColor(selectedBk);
    item->SetPressedBkColor(pressedBk);
    item->SetHotBkColor(hotBk);
    item->SetSelectedHotBkColor(selectedHotBk);
    item->SetSelectedTextColor(selectedText);
    item->SetPressedTextColor(pressedText);
    item->SetHotTextColor(hotText);
    item->SetSelectedHotTextColor(selectedHotText);
    return item;
}

UITreeItem* UITreeCtrl::InsertItemWithSelectionColors(const char* text, const char* uri, int type, void* data,
                                                      int image, const RECT& row, UITreeItemRef parent,
                                                      UITreeItemRef after, BOOL redraw, COLORREF selectedBk,
                                                      COLORREF hotBk, COLORREF selectedHotBk, COLORREF selectedText,
                                                      COLORREF hotText, COLORREF selectedHotText)
{
    // The pressed colours stay unset.
    return InsertItemWithColors(text, uri, type, data, image, row, parent, after, redraw, selectedBk, kTreeNoColor, hotBk,
                                selectedHotBk, selectedText, kTreeNoColor, hotText, selectedHotText);
}

// Moves an item that is already in the tree, together with its subtree: UnlinkChild gives up the
// owning pointer and LinkChild takes it over, so no item is copied. Rows can change at both the
// old and the new place, hence the full Relayout and not LayoutInserted.
UITreeItem* UITreeCtrl::InsertItemObject(UITreeItem* item, UITreeItemRef parent, UITreeItemRef after, BOOL redraw)
{
    UITreeItem* newParent = Resolve(parent);
    // An item cannot move into its own subtree (the branch would be cut off
    // the tree) nor to TVI_ROOT as a place (it would be linked nowhere).
    if (!item || item == m_root.get() || !item->GetParent() || item->IsAncestorOf(newParent) || after.IsRoot())
        return nullptr;
    newParent->LinkChild(item->GetParent()->UnlinkChild(item), after);
    m_layoutCurrent = false;
    if (redraw && HasWindow()) {
        Relayout();
        Invalidate(TRUE);
    }
    return item;
}

// Does no layout, repaint or notification, even if an item was selected. A caller that wants the
// emptied tree to show has to bring that about itself.
BOOL UITreeCtrl::DeleteAllItems()
{
    m_root->DeleteChildren();
    m_marks.ForgetAll();
    m_layoutCurrent = false;
    return TRUE;
}

// Refuses special references such as TVI_ROOT and the hidden root, which has no parent to unlink
// it from.
BOOL UITreeCtrl::DeleteItem(UITreeItemRef item, BOOL redraw)
{
    UITreeItem* target = item.Get();
    if (!target || item.IsSpecial() || target == m_root.get() || !target->GetParent())
        return FALSE;
    UITreeItem* parent = target->GetParent();
    // The selection must leave the branch while its items still exist. It goes to the next
    // sibling, else to the parent, else, for a top-level item, to the previous sibling. Deleting
    // the last child of A selects A; deleting the last of three top-level items selects the
    // second.
    if (m_marks[Mark::Selected] && target->IsAncestorOf(m_marks[Mark::Selected])) {
        UITreeItem* next = target->GetNextSibling();
        if (!next)
            next = parent != m_root.get() ? parent : target->GetPrevSibling();
        if (next) {
            // The parent window is told at once by SendMessage, while target is still linked in
            // the tree.
            SetSelection(next, TRUE);
        } else {
            // Reached when the only top-level item goes: nothing is left to select, and no
            // notification is sent.
            m_marks[Mark::Selected]->SetSelected(FALSE);
            m_marks[Mark::Selected] = nullptr;
        }
    }
    // Has to come before the unlinking below, since that frees the items and the marks must not be
    // left pointing at them.
    m_marks.ForgetSubtree(target);
    parent->UnlinkChild(target); // the owner it answers deletes the subtree here
    m_layoutCurrent = false;
    if (redraw && HasWindow()) {
        Relayout();
        Invalidate(TRUE);
    }
    return TRUE;
}

// The levels argument is the height of what is to be inserted. With a limit of 3, a branch of 2
// levels fits under a parent of depth 1 (2 + 1 = 3) but not under one of depth 2 (2 + 2 = 4). The
// place among the siblings has no influence, so the last parameter is unnamed.
BOOL UITreeCtrl::CanInsert(int levels, UITreeItemRef parent, UITreeItemRef)
{
    if (m_maxDepth <= 0)
        return TRUE;
    return levels + Resolve(parent)->GetDepth() <= m_maxDepth;
}

void UITreeCtrl::FillTestItems()
{
    // A COLORREF holds blue in its high byte: 0xFF0000 is pure blue here, and 0xFFB7B9 a light
    // blue with red 0xB9 and green 0xB7.
    SetBkColor(0xFFFFFF);
    SetSelectedBkColor(0xFFB7B9);
    SetHotBkColor(0xFFD0D1);
    SetInsertMarkColor(0xFF0000);
    const CRect rect(4, 2, 166, 18);
    const int image = AddImage(nullptr, nullptr, rect, rect, 0, kTreeNoColor);
    // Of the row rectangle only the height of 20 lasts; Relayout sets the top and the right edge.
    // Redraw is off here and in the loop, so the rows are laid out once, after the last insertion.
    UITreeItem* top = InsertItem("テスト1", nullptr, 0, nullptr, image, CRect(0, 0, 166, 20), TVI_ROOT, TVI_LAST, FALSE);
    for (int i = 1; i <= 100; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "テスト1-%d", i);
        InsertItem(text, nullptr, 0, nullptr, image, CRect(0, 0, 166, 20), top, TVI_LAST, FALSE);
    }
    if (HasWindow())
        Relayout();
    SelectItem(top);
}

// ---- item properties

const char* UITreeCtrl::GetItemText(UITreeItemRef item) { return Resolve(item)->GetText(); }

void UITreeCtrl::SetItemText(UITreeItemRef item, const char* text)
{
    // A new text may be wider than the present content, which would change the width of all the
    // rows, so everything is laid out again and not just this one.
    Resolve(item)->SetText(text);
    m_layoutCurrent = false;
    if (HasWindow()) {
        Relayout();
        Invalidate(TRUE);
    }
}

const char* UITreeCtrl::GetItemURI(UITreeItemRef item) { return Resolve(item)->GetURI(); }
void UITreeCtrl::SetItemURI(UITreeItemRef item, const char* uri) { Resolve(item)->SetURI(uri); }
int UITreeCtrl::GetItemType(UITreeItemRef item) { return Resolve(item)->GetType(); }
void UITreeCtrl::SetItemType(UITreeItemRef item, int type) { Resolve(item)->SetType(type); }

// The data pointer must lead to an object whose first member is a const char*, and that pointer is
// returned. Items with any other kind of data must not be asked; null data gives null.
const char* UITreeCtrl::GetItemDataText(UITreeItemRef item)
{
    const void* data = Resolve(item)->GetData();
    return data ? *static_cast<const char* const*>(data) : nullptr;
}

void UITreeCtrl::SetItemData(UITreeItemRef item, void* data) { Resolve(item)->SetData(data); }

// Answers TRUE whatever the item; a null index is allowed and ignored.
BOOL UITreeCtrl::GetItemImage(UITreeItemRef item, int* index)
{
    if (index)
        *index = Resolve(item)->GetImageIndex();
    return TRUE;
}

// Unlike SetItemText this neither lays out nor repaints, so a change made alone shows only after
// the caller does both.
void UITreeCtrl::SetItemImage(UITreeItemRef item, int index)
{
    Resolve(item)->SetImageIndex(index);
    m_layoutCurrent = false;
}
int UITreeCtrl::GetItemHeight(UITreeItemRef item) { return Resolve(item)->GetItemRect().Height(); }

// Only the distance from top to bottom matters: Relayout keeps each row's height and moves its top
// to the end of the row before it.
void UITreeCtrl::SetItemHeight(UITreeItemRef item, int height)
{
    UITreeItem* target = Resolve(item);
    CRect row = target->GetItemRect();
    row.bottom = row.top + height;
    target->SetItemRect(row);
    m_layoutCurrent = false;
    if (HasWindow()) {
        Relayout();
        Invalidate(TRUE);
    }
}

BOOL UITreeCtrl::ItemHasChildren(UITreeItemRef item) { return Resolve(item)->HasChildren(); }
int UITreeCtrl::GetCount() { return m_root->GetDescendantCount(); }

// ---- navigation

namespace {
// The hidden root is the one item of the tree without a parent. Navigation turns it into null so
// that callers do not take it for a row.
UITreeItem* NotRoot(UITreeItem* item) { return item && item->GetParent() ? item : nullptr; }
} // namespace

UITreeItem* UITreeCtrl::GetChildItem(UITreeItemRef item) { return Resolve(item)->GetFirstChild(); }
UITreeItem* UITreeCtrl::GetNextSiblingItem(UITreeItemRef item) { return Resolve(item)->GetNextSibling(); }
UITreeItem* UITreeCtrl::GetPrevSiblingItem(UITreeItemRef item) { return Resolve(item)->GetPrevSibling(); }
UITreeItem* UITreeCtrl::GetParentItem(UITreeItemRef item) { return NotRoot(Resolve(item)->GetParent()); }
// The first top-level item, not the hidden m_root that holds the top level.
UITreeItem* UITreeCtrl::GetRootItem() { return m_root->GetFirstChild(); }
// Visible means here that no closed parent hides the item; it may well be scrolled out of the
// view. GetFirstVisibleItem and GetLastVisibleItem do look at the scroll position.
UITreeItem* UITreeCtrl::GetNextVisibleItem(UITreeItemRef item) { return Resolve(item)->GetNextVisible(); }
UITreeItem* UITreeCtrl::GetPrevVisibleItem(UITreeItemRef item) { return NotRoot(Resolve(item)->GetPrevVisible()); }

// A row cut by the upper edge is passed over. With rows 20 high and a scroll position of 30, the
// tops are 0, 20, 40 and the item at 40 is returned. The rectangles must come from a current
// layout.
UITreeItem* UITreeCtrl::GetFirstVisibleItem()
{
    const int top = HasWindow() ? GetScrollPosition().y : 0;
    for (UITreeItem* item = m_root->GetNextVisible(); item; item = item->GetNextVisible()) {
        if (item->GetItemRect().top >= top)
            return item;
    }
    return nullptr;
}

// Only rows that fit whole count. In a client area 100 high scrolled to 30 the view ends at 130,
// so the row from 100 to 120 is the last and the one from 120 to 140 is left out.
UITreeItem* UITreeCtrl::GetLastVisibleItem()
{
    const int bottom = ViewRect().bottom;
    UITreeItem* last = nullptr;
    for (UITreeItem* item = GetFirstVisibleItem(); item && item->GetItemRect().bottom <= bottom; item = item->GetNextVisible())
        last = item;
    return last;
}

// Walks the same rows as GetLastVisibleItem: in the example there, those starting at 40, 60, 80
// and 100, which makes 4.
int UITreeCtrl::GetVisibleCount()
{
    const int bottom = ViewRect().bottom;
    int count = 0;
    for (UITreeItem* item = GetFirstVisibleItem(); item && item->GetItemRect().bottom <= bottom; item = item->GetNextVisible())
        ++count;
    return count;
}

int UITreeCtrl::GetSiblingIndex(UITreeItemRef item)
{
    UITreeItem* target = Resolve(item);
    // The hidden root has no siblings to be counted among, so it is answered here.
    return target == m_root.get() ? 0 : target->GetSiblingIndex();
}

// The codes are this control's own and differ from the TVGN_ values of the Windows tree view:
// there 0 asks for the root and 9 for the selected item, here it is the other way round. The item
// is ignored for 0, 3 and 9; a code not listed gives null.
UITreeItem* UITreeCtrl::GetNextItem(UITreeItemRef item, UINT code)
{
    switch (code) {
    case 0: return m_marks[Mark::Selected];
    case 1: return GetChildItem(item);
    case 3: return GetFirstVisibleItem();
    case 4: return GetNextSiblingItem(item);
    case 5: return GetNextVisibleItem(item);
    case 6: return GetParentItem(item);
    case 7: return GetPrevSiblingItem(item);
    case 8: return GetPrevVisibleItem(item);
    case 9: return GetRootItem();
    default: return nullptr;
    }
}

// ---- searches

namespace {
// Null matches nothing, not even another null, so items without a text or URI are passed over.
// _mbsicmp respects double-byte characters, whose second byte can look like a letter and must not
// be compared without case.
bool SameText(const char* wanted, const char* have, BOOL ignoreCase)
{
    if (!wanted || !have)
        return false;
    return ignoreCase ? _mbsicmp(wanted, have) == 0 : std::strcmp(wanted, have) == 0;
}
} // namespace

// The search starts after the given item and runs to the end of the tree, not just through that
// item's subtree. Passing the last hit as start therefore finds the next one. Items under closed
// parents are searched too.
UITreeItem* UITreeCtrl::FindItemByText(const char* text, BOOL ignoreCase, UITreeItemRef start)
{
    for (UITreeItem* item = Resolve(start)->GetNextPreorder(); item; item = item->GetNextPreorder()) {
        if (SameText(text, item->GetText(), ignoreCase))
            return item;
    }
    return nullptr;
}

UITreeItem* UITreeCtrl::FindItemByURI(const char* uri, BOOL ignoreCase, UITreeItemRef start)
{
    for (UITreeItem* item = Resolve(start)->GetNextPreorder(); item; item = item->GetNextPreorder()) {
        if (SameText(uri, item->GetURI(), ignoreCase))
            return item;
    }
    return nullptr;
}

UITreeItem* UITreeCtrl::FindItemByType(int type, UITreeItemRef start)
{
    for (UITreeItem* item = Resolve(start)->GetNextPreorder(); item; item = item->GetNextPreorder()) {
        if (item->GetType() == type)
            return item;
    }
    return nullptr;
}

// ---- selection and expansion

void UITreeCtrl::Notify(UITreeItem* item)
{
    // A null item means that nothing is selected any more; the parent then gets 0 in both
    // parameters.
    const char* text = item ? item->GetText() : nullptr;
    ::SendMessage(::GetParent(m_hWnd), WM_TREE_SELCHANGED, reinterpret_cast<WPARAM>(text), reinterpret_cast<LPARAM>(item));
    // Runs after the parent has finished with the message and uses the same item and text again,
    // so the parent's handler must leave the item in the tree.
    OnSelChanged(text, item);
}

// A hook for derived classes; Notify ignores the result.
int UITreeCtrl::OnSelChanged(const char*, UITreeItem*) { return 0; }

BOOL UITreeCtrl::SetSelection(UITreeItemRef item, BOOL notify)
{
    // An empty reference means no selection, so it must not go through Resolve.
    UITreeItem* target = item.Get() ? Resolve(item) : nullptr;
    BOOL result = FALSE;
    if (target) {
        // Choosing the selected item again only scrolls back to it. If it lies under a closed
        // parent it stays hidden, whereas a newly selected item has its parents opened by
        // EnsureVisible.
        if (target == m_marks[Mark::Selected]) {
            if (!RowInView(target) && target->IsVisible())
                EnsureVisible(target, UITREE_SCROLL_VERT);
        } else {
            if (m_marks[Mark::Selected]) {
                // The item's own flag and the mark are changed together, so that at most one item
                // is drawn as selected. The old row is invalidated while the mark still names it.
                m_marks[Mark::Selected]->SetSelected(FALSE);
                InvalidateItem(m_marks[Mark::Selected]);
            }
            target->SetSelected(TRUE);
            m_marks[Mark::Selected] = target;
            // Both tests are needed: Relayout skips items under closed parents, so their old
            // rectangles can happen to lie within the view.
            if (RowInView(target) && target->IsVisible())
                InvalidateItem(target);
            else
                EnsureVisible(target, UITREE_SCROLL_VERT);
        }
        result = TRUE;
    } else if (m_marks[Mark::Selected]) {
        m_marks[Mark::Selected]->SetSelected(FALSE);
        InvalidateItem(m_marks[Mark::Selected]);
        m_marks[Mark::Selected] = nullptr;
        result = TRUE;
    }
    // Sent even when the same item is chosen again: the parent may act on
    // every choice.
    if (notify && HasWindow() && ::GetParent(m_hWnd))
        Notify(m_marks[Mark::Selected]);
    return result;
}

void UITreeCtrl::CollapseAll()
{
    // Only the flags change here and in the two methods below; the caller has to run Relayout
    // before the rows match them.
    m_layoutCurrent = false;
    for (UITreeItem* item = m_root->GetNextPreorder(); item; item = item->GetNextPreorder())
        item->SetExpanded(FALSE);
}

void UITreeCtrl::ExpandParents(UITreeItemRef item)
{
    m_layoutCurrent = false;
    // Opens the items above the given one but leaves its own state alone. The hidden root is left
    // out.
    for (UITreeItem* p = Resolve(item)->GetParent(); p && p != m_root.get(); p = p->GetParent())
        p->SetExpanded(TRUE);
}

void UITreeCtrl::CollapseBranch(UITreeItemRef item)
{
    UITreeItem* top = Resolve(item);
    m_layoutCurrent = false;
    top->SetExpanded(FALSE);
    // In preorder a branch is followed by the first item that is not deeper than its top. For a
    // top of depth 1, items of depth 2 and 3 are closed and the next item of depth 1 ends the
    // walk.
    const int depth = top->GetDepth();
    for (UITreeItem* i = top->GetNextPreorder(); i && i->GetDepth() > depth; i = i->GetNextPreorder())
        i->SetExpanded(FALSE);
}

BOOL UITreeCtrl::Expand(UITreeItemRef item, UINT code)
{
    UITreeItem* target = Resolve(item);
    // Read before CollapseAll can clear the flag; otherwise a toggle in single-expand mode would
    // take every item for closed.
    const bool wasExpanded = target->IsExpanded() != FALSE;
    const bool single = (m_treeStyle & UITS_SINGLEEXPAND) != 0;
    const bool expand = code == UITREE_EXPAND || (code == UITREE_TOGGLE && !wasExpanded);
    const bool collapse = code == UITREE_COLLAPSE || code == UITREE_COLLAPSE_RESET || (code == UITREE_TOGGLE && wasExpanded);
    if (!expand && !collapse)
        return TRUE;

    // Only one path stays open in this mode: everything is closed and the way down to the target
    // opened again. This also happens when the target is being collapsed, since it must stay
    // visible itself.
    if (single && code != UITREE_COLLAPSE_RESET) {
        CollapseAll();
        ExpandParents(target);
    }
    if (expand) {
        target->SetExpanded(TRUE);
    } else {
        // A selection inside the closing branch would be hidden, or deleted by a reset, so the
        // target takes it over while the children still exist.
        if (m_marks[Mark::Selected] && target->IsAncestorOf(m_marks[Mark::Selected]))
            SetSelection(target, TRUE);
        // A reset also deletes the children. The marks are cleared for each child's subtree and
        // not for the target, which stays and may be the selected item.
        if (code == UITREE_COLLAPSE_RESET) {
            for (UITreeItem* child = target->GetFirstChild(); child; child = child->GetNextSibling())
                m_marks.ForgetSubtree(child);
            target->DeleteChildren();
        }
        target->SetExpanded(FALSE);
    }
    m_layoutCurrent = false;

    if (HasWindow()) {
        // The scrolling below reads row positions, which are right only after this.
        Relayout();
        if (expand)
            ScrollExpandedIntoView(target);
        Invalidate(TRUE);
    }
    return TRUE;
}

void UITreeCtrl::ScrollExpandedIntoView(UITreeItem* item)
{
    const CRect row = item->GetItemRect();
    const int subtreeBottom = item->GetLastVisibleInSubtree()->GetItemRect().bottom;
    // The height from the item's row to the end of its open subtree. In a client area 100 high at
    // position 100, a row at 150 with a subtree ending at 230 needs 80 but has 50, so the view
    // moves to 130 and the subtree ends at the lower edge. If it is taller than the client area,
    // the row goes to the top instead; if it fits already, nothing moves.
    const int h = std::max(0, subtreeBottom - row.top);
    CRect client;
    GetClientRect(&client);
    const CPoint position = GetScrollPosition();
    if (client.Height() < h)
        ScrollToPosition(position.x, row.top);
    else if (position.y + client.Height() - row.top < h)
        ScrollToPosition(position.x, std::max(0, subtreeBottom - client.Height()));
}

// The visible part in content coordinates, the ones row rectangles use: a client area 100 high at
// scroll position 30 gives 30 to 130. It is empty without a window.
CRect UITreeCtrl::ViewRect()
{
    CRect view;
    if (!HasWindow())
        return view;
    GetClientRect(&view);
    view.OffsetRect(GetScrollPosition());
    return view;
}

// Tests the vertical direction alone. An empty view counts as not showing the row, which sends
// SetSelection on to EnsureVisible, where the request is kept for later.
bool UITreeCtrl::RowInView(UITreeItem* item)
{
    const CRect view = ViewRect();
    const CRect row = item->GetItemRect();
    return !view.IsRectEmpty() && row.top >= view.top && row.bottom <= view.bottom;
}

void UITreeCtrl::EnsureVisible(UITreeItemRef item, int flags)
{
    UITreeItem* target = Resolve(item);
    CRect client;
    if (HasWindow())
        GetClientRect(&client);
    // Without a client area no position can be worked out. OnSize makes up for the request once
    // the window has a size.
    if (client.IsRectEmpty()) {
        m_pendingScroll = TRUE;
        m_pendingScrollFlags = flags;
        return;
    }
    // Rows move only if a closed parent has to be opened. In single-expand mode other branches
    // close as well, so there the layout is always redone.
    bool relayout = !target->IsVisible();
    if (m_treeStyle & UITS_SINGLEEXPAND) {
        CollapseAll();
        relayout = true;
    }
    ExpandParents(target);
    if (relayout)
        Relayout();

    CRect bounds;
    GetItemBounds(&bounds, target);
    const CRect row = target->GetItemRect();
    // The sides come from the item's picture and text with the indentation, because the row itself
    // spans the whole content; top and bottom come from the row.
    const CRect extent(bounds.left, row.top, bounds.right, row.bottom);
    const CPoint position = GetScrollPosition();
    CRect view = client;
    view.OffsetRect(position);
    const int limitX = GetScrollLimit(SCROLLWND_HORZ);
    const int limitY = GetScrollLimit(SCROLLWND_VERT);
    int x = position.x;
    int y = position.y;
    // Leaves a margin of 5 pixels and moves no further than needed. In a view 100 high at position
    // 0, a row from 120 to 140 gives 140 + 5 - 100 = 45, if the scroll limit allows it. An item
    // taller than the view is shown from its top.
    if (flags & UITREE_SCROLL_VERT) {
        if (extent.top < view.top)
            y = std::max(0, extent.top - 5);
        else if (extent.bottom > view.bottom)
            y = view.Height() >= extent.Height() ? std::min(limitY, extent.bottom + 5 - view.Height()) : std::max(0, extent.top - 5);
    }
    if (flags & UITREE_SCROLL_HORZ) {
        if (extent.left < view.left)
            x = std::max(0, extent.left - 5);
        else if (extent.right > view.right)
            x = view.Width() >= extent.Width() ? std::min(limitX, extent.right + 5 - view.Width()) : std::max(0, extent.left - 5);
    }
    // These two override the vertical result above and leave no margin: for the row from 120 to
    // 140, the first gives 120 within the limit, the second 140 - 100 = 40. With both flags set
    // the second wins.
    if (flags & UITREE_SCROLL_TOP)
        y = std::min(limitY, extent.top);
    if (flags & UITREE_SCROLL_BOTTOM)
        y = std::max(0, extent.bottom - view.Height());
    ScrollToPosition(x, y);
    Invalidate(FALSE);
}

// ---- layout

int UITreeCtrl::GetIndent(UITreeItem* item)
{
    const int levels = std::max(0, item->GetDepth() - 1);
    int indent = levels * m_indentWidth + m_leftMargin;
    // Lines or buttons at the top level need a column of their own. With an indent width of 20, a
    // left margin of 4 and a button 9 wide, an item of depth 3 is indented by 2 * 20 + 4 = 44, and
    // by 4 + 10 more with this column, so 58.
    if ((m_treeStyle & UITS_LINESATROOT) && (m_treeStyle & (UITS_LINES | UITS_BUTTONS)))
        indent += m_buttonImage->Width() / 2 + m_indentWidth / 2;
    return indent;
}

void UITreeCtrl::GetItemBounds(CRect* rect, UITreeItem* item)
{
    if (!rect || !item)
        return;
    // Makes a DC for this one call. Loops over many items use RowExtent and share a single
    // MeasureDC.
    MeasureDC dc;
    *rect = item->GetBoundsRect(dc.Get());
    rect->OffsetRect(GetIndent(item), 0);
}

// The width the content needs for this item, with 5 pixels to spare at its right. Needs a DC that
// has the interface font selected.
int UITreeCtrl::RowExtent(UITreeItem* item, CDC* dc)
{
    return item->GetBoundsRect(dc).right + GetIndent(item) + 5;
}

void UITreeCtrl::LayoutText(UITreeItem* item, CDC* dc, int width)
{
    CRect text = item->MeasureTextRect(m_textFitMode == 1 || m_textFitMode == 2 ? dc : nullptr);
    text.OffsetRect(GetIndent(item), 0);
    // Mode 2 cuts the text at the row's right edge but leaves it at least 5 pixels wide: with a
    // width of 100, a text starting at 98 and ending at 180 is cut at 103.
    if (m_textFitMode == 2 && text.right > width)
        text.right = std::max(width, static_cast<int>(text.left) + 5);
    item->SetTextRect(text);
}

void UITreeCtrl::Relayout()
{
    if (!HasWindow())
        return;
    CRect client;
    GetClientRect(&client);
    // The rows are at least as wide as the client area, so a selected row's background reaches its
    // right edge.
    int width = std::max(0, client.Width());
    MeasureDC dc;
    // Needs a pass of its own, since one long item widens all the rows and the second pass must
    // know the final width. In mode 2 texts are cut instead, so the content stays as wide as the
    // client area.
    if (m_textFitMode == 0 || m_textFitMode == 1) {
        for (UITreeItem* item = m_root->GetNextVisible(); item; item = item->GetNextVisible())
            width = std::max(width, RowExtent(item, dc.Get()));
    }
    int y = 0;
    // Stacks the open rows without gaps, each keeping its height. Items under closed parents keep
    // whatever rectangle they had.
    for (UITreeItem* item = m_root->GetNextVisible(); item; item = item->GetNextVisible()) {
        CRect row = item->GetItemRect();
        const int height = row.Height();
        row.top = y;
        row.bottom = y + height;
        row.right = width;
        item->SetItemRect(row);
        y += height;
        LayoutText(item, dc.Get(), width);
    }
    // Set before the scroll sizes: the bars may resize the view, which lays
    // it out again from within.
    m_contentSize = CSize(width, y);
    m_layoutCurrent = true;
    SetScrollSizes(MM_TEXT, m_contentSize, m_contentSize, m_contentSize);
}

bool UITreeCtrl::LayoutInserted(UITreeItem* item)
{
    // Shifting rows works only from correct rectangles, and only for an item that adds a single
    // row. A false answer makes InsertItem run Relayout.
    if (!m_layoutCurrent || item->HasChildren())
        return false;
    if (!item->IsVisible())
        return true; // under a closed item: no row moves
    // The row right below the visible row above it; the rows after it move down.
    UITreeItem* above = item->GetPrevSibling() ? item->GetPrevSibling()->GetLastVisibleInSubtree() : item->GetParent();
    CRect row = item->GetItemRect();
    const int height = row.Height();
    // The hidden root has no row, so an item right under it with no sibling before it starts at 0.
    row.top = above == m_root.get() ? 0 : above->GetItemRect().bottom;
    row.bottom = row.top + height;
    row.right = m_contentSize.cx;
    item->SetItemRect(row);
    // With rows 20 high, an item inserted below a row ending at 60 takes 60 to 80, and the row
    // that was at 60 moves to 80.
    for (UITreeItem* below = item->GetNextVisible(); below; below = below->GetNextVisible()) {
        CRect moved = below->GetItemRect();
        moved.OffsetRect(0, height);
        below->SetItemRect(moved);
    }
    MeasureDC dc;
    // A wider item widens all the open rows, as Relayout would. The other texts need no new
    // rectangles, because only mode 2 cuts them by the width.
    if (m_textFitMode == 0 || m_textFitMode == 1) {
        const int extent = RowExtent(item, dc.Get());
        if (extent > m_contentSize.cx) {
            m_contentSize.cx = extent;
            for (UITreeItem* each = m_root->GetNextVisible(); each; each = each->GetNextVisible()) {
                CRect widened = each->GetItemRect();
                widened.right = extent;
                each->SetItemRect(widened);
            }
        }
    }
    LayoutText(item, dc.Get(), m_contentSize.cx);
    // Updated before the scroll sizes are set for the same reason as in Relayout: the call may lay
    // the view out again, and older values must not overwrite that result.
    m_contentSize.cy += height;
    SetScrollSizes(MM_TEXT, m_contentSize, m_contentSize, m_contentSize);
    return true;
}

// ---- painting

void UITreeCtrl::InvalidateItem(UITreeItem* item)
{
    if (!item || !HasWindow())
        return;
    const CRect row = item->GetItemRect();
    // Reaches to the full content width, so a row whose rectangle is narrower is still repainted
    // to its end.
    CRect rect(row.left, row.top, std::max(static_cast<int>(row.right), static_cast<int>(GetTotalSize().cx)), row.bottom);
    rect.OffsetRect(-GetScrollPosition());
    InvalidateRect(&rect, TRUE);
}

void UITreeCtrl::RepaintSelectedRow()
{
    if (m_marks[Mark::Selected])
        InvalidateItem(m_marks[Mark::Selected]);
}

void UITreeCtrl::OnPaint()
{
    PAINTSTRUCT paint;
    CDC* target = BeginPaint(&paint);
    if (!target)
        return;
    {
        // The inner block ends the life of the font selector and then of this DC before EndPaint
        // releases the target they work on.
        UIMemDC dc(target, FALSE);
        CRect client;
        GetClientRect(&client);
        const CPoint scroll = GetScrollPosition();
        if (m_insertMarkShown) {
            CRect mark(client.left, m_insertMarkY - 2 - scroll.y, client.right, m_insertMarkY + 2 - scroll.y);
            dc.FillSolidRect(&mark, m_insertMarkColor);
            // Painting goes from front to back: what is finished is taken out of the clip region,
            // so the rows cannot paint over the mark.
            dc.ExcludeClipRect(&mark);
        }
        GdiObjectSelector font(&dc, FontManager::Instance()->GetFont());
        for (UITreeItem* item = m_root->GetNextVisible(); item; item = item->GetNextVisible()) {
            CRect row = item->GetItemRect();
            row.OffsetRect(-scroll);
            // Rows are stacked downwards, so once one starts below the client area the rest do
            // too.
            if (row.top >= client.bottom)
                break;
            // Skips rows above the view as well as those outside the area to be repainted.
            if (!dc.RectVisible(&row))
                continue;
            // Set anew for each row, since a selected row before it may have left its own colour
            // in the DC.
            dc.SetTextColor(m_textColor);
            COLORREF bk = m_bkColor;
            // While an item is pressed it takes over the selection's colours, and the selected row
            // falls through to the last branch, where it gets the inactive colour unless it is
            // hot. An unset colour leaves the control's plain one.
            if (item->IsSelected() && !m_marks[Mark::Pressed]) {
                if (m_selectedBkColor != kTreeNoColor) {
                    bk = m_selectedBkColor;
                    if (!m_hasFocus && m_inactiveSelectionBkColor != kTreeNoColor)
                        bk = m_inactiveSelectionBkColor;
                }
                if (m_selectedTextColor != kTreeNoColor)
                    dc.SetTextColor(m_selectedTextColor);
            } else if (item == m_marks[Mark::Pressed]) {
                if (m_selectedBkColor != kTreeNoColor)
                    bk = m_selectedBkColor;
                if (m_selectedTextColor != kTreeNoColor)
                    dc.SetTextColor(m_selectedTextColor);
            } else if (item->IsHot()) {
                if (m_hotBkColor != kTreeNoColor)
                    bk = m_hotBkColor;
            } else if (item->IsSelected()) {
                if (m_inactiveSelectionBkColor != kTreeNoColor)
                    bk = m_inactiveSelectionBkColor;
            }
            item->Draw(&dc, bk, scroll, GetIndent(item));
            // A masked button shows the row's colour around it.
            dc.SetBkColor(item->ChooseBkColor(bk));
            // Comes after the background and the row colour are set, which DrawButton reads back
            // from the DC, and before the row is clipped away.
            DrawLines(&dc, item, scroll);
            dc.ExcludeClipRect(&row);
        }
        // Fills just what is left: the rows, the mark and the buttons are out of the clip region
        // by now, so nothing is painted twice.
        dc.FillSolidRect(&client, m_bkColor);
    }
    EndPaint(&paint);
}

void UITreeCtrl::DrawLines(CDC* dc, UITreeItem* item, CPoint scroll)
{
    if (!(m_treeStyle & (UITS_LINES | UITS_BUTTONS)))
        return;
    int levels = item->GetDepth();
    // The number of columns in which vertical lines can run. Without lines at the root, top-level
    // items get neither a line nor a button.
    if (!(m_treeStyle & UITS_LINESATROOT))
        --levels;
    if (levels < 1)
        return;
    CRect row = item->GetItemRect();
    row.OffsetRect(-scroll);
    CRect bounds = item->GetBoundsRect(dc);
    bounds.OffsetRect(GetIndent(item) - scroll.x, -scroll.y);
    // The middle of the indent column left of the item, where its button is centred and its
    // vertical line runs.
    const int x = GetIndent(item) - m_indentWidth / 2 - scroll.x;
    const int y = (bounds.top + bounds.bottom) / 2;

    // Drawn before the button, which then covers the part of the line beneath it.
    DrawDottedLine(dc, CPoint(x, y), CPoint(bounds.left, y), m_lineColor);
    if (item->HasChildren())
        DrawButton(dc, x, y, (item->IsExpanded() ? 1 : 0) + (m_overButton && item == m_marks[Mark::Hot] ? 2 : 0));
    // The first top-level item has nothing above it to connect to, so its vertical line starts at
    // its middle and not at the top of its row.
    const bool veryFirst = item == m_root->GetFirstChild();
    UITreeItem* level = item;
    int lineX = x;
    // Goes up one ancestor and one indent to the left at a time. A level with a later sibling gets
    // a line through the whole row. The item itself, when it is the last sibling, gets one from
    // the top to its middle, and an ancestor without a later sibling leaves its column empty.
    for (int i = 0; i < levels && level; ++i, level = level->GetParent(), lineX -= m_indentWidth) {
        if (level->GetNextSibling())
            DrawDottedLine(dc, CPoint(lineX, veryFirst && i == 0 ? y : row.top), CPoint(lineX, row.bottom), m_lineColor);
        else if (i == 0 && !veryFirst)
            DrawDottedLine(dc, CPoint(lineX, row.top), CPoint(lineX, y), m_lineColor);
    }
}

void UITreeCtrl::DrawDottedLine(CDC* dc, CPoint from, CPoint to, COLORREF color)
{
    // Tested here because DrawLines also runs for trees that have buttons but no lines.
    if (!(m_treeStyle & UITS_LINES))
        return;
    HDC hdc = dc->GetSafeHdc();
    if (from.y == to.y) {
        const int start = std::min(from.x, to.x);
        // Sets every second pixel from the smaller coordinate on and leaves out the end: from 10
        // to 20 the dots are at 10, 12, 14, 16 and 18. A slanted line matches neither case and
        // draws nothing.
        const int count = std::abs(to.x - from.x) / 2;
        for (int i = 0; i < count; ++i)
            ::SetPixelV(hdc, start + 2 * i, from.y, color);
    } else if (from.x == to.x) {
        const int start = std::min(from.y, to.y);
        const int count = std::abs(to.y - from.y) / 2;
        for (int i = 0; i < count; ++i)
            ::SetPixelV(hdc, from.x, start + 2 * i, color);
    }
}

void UITreeCtrl::DrawButton(CDC* dc, int x, int y, int image)
{
    if (!(m_treeStyle & UITS_BUTTONS) || !m_buttonImage->HasPixels())
        return;
    const int width = m_buttonImage->Width();
    const int height = m_buttonImage->Height();
    // Centred by whole-number halves: a button 9 wide covers x - 4 up to, but not including, x +
    // 5.
    const CRect rect(x - width / 2, y - height / 2, x - width / 2 + width, y - height / 2 + height);
    HDC target = dc->GetSafeHdc();
    if (!m_buttonMask || !m_buttonMask->HasPixels()) {
        DrawStateImage(target, rect, *m_buttonImage, nullptr, image);
    } else {
        // The button is put together off screen on the row's colour and copied in one step.
        HDC mem = ::CreateCompatibleDC(target);
        // Must be made for the target: a new memory DC holds a monochrome bitmap, and one
        // compatible with it would lose the colours.
        HBITMAP bitmap = ::CreateCompatibleBitmap(target, width, height);
        HGDIOBJ old = ::SelectObject(mem, bitmap);
        const RECT all = { 0, 0, width, height };
        // The background colour that OnPaint set in the DC for this row just before the lines.
        HBRUSH brush = ::CreateSolidBrush(::GetBkColor(target));
        ::FillRect(mem, &all, brush);
        ::DeleteObject(brush);
        DrawStateImage(mem, all, *m_buttonImage, m_buttonMask.get(), image);
        ::BitBlt(target, rect.left, rect.top, width, height, mem, 0, 0, SRCCOPY);
        ::SelectObject(mem, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(mem);
    }
    // DrawLines draws its vertical lines after the button and through its centre; the clipping
    // keeps their dots off the picture.
    dc->ExcludeClipRect(&rect);
}
