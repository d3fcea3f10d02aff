/*
 * Links nodes into a tree in which a parent owns its first child and each child owns its next
 * sibling, while the parent, previous-sibling and last-child pointers are plain back links.
 * Linking, unlinking, sorting and deleting must keep both directions in agreement, because the
 * walks, the hit test and the layout figures follow them without checks. The root is known only by
 * having no parent. Visibility is not stored but worked out from the ancestors' expanded flags.
 * Drawing composes a row off-screen from rectangles that must have been set beforehand, then
 * copies it to the target in one step.
 */
#include "uikit/UITreeItem.h"

#include "uikit/FontManager.h"
#include "uikit/GdiObjectSelector.h"
#include "uikit/ScopedGdiObject.h"
#include "uikit/UITreeImageList.h"
#include "comctl.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The special handles are small constants cast to pointers, so they are only compared by value
// here and must not be dereferenced.
bool UITreeItemRef::IsRoot() const { return m_item == reinterpret_cast<UITreeItem*>(TVI_ROOT); }
bool UITreeItemRef::IsFirst() const { return m_item == reinterpret_cast<UITreeItem*>(TVI_FIRST); }
bool UITreeItemRef::IsLast() const { return m_item == reinterpret_cast<UITreeItem*>(TVI_LAST); }
bool UITreeItemRef::IsSort() const { return m_item == reinterpret_cast<UITreeItem*>(TVI_SORT); }

// Emptying the list here, before the members are destroyed, keeps m_firstChild from freeing a long
// chain of siblings recursively.
UITreeItem::~UITreeItem() { DeleteChildren(); }

void UITreeItem::SetText(const char* text)
{
    if (text)
        m_text = text;
    else
        m_text.reset();
    // Forgetting the font makes the next MeasureTextRect measure again. The new text may also
    // break the siblings' order, so the parent's flag is dropped and the next TVI_SORT link does a
    // full sort.
    m_measuredFont = nullptr;
    if (m_parent)
        m_parent->m_childrenSorted = false;
}

void UITreeItem::SetURI(const char* uri)
{
    if (uri)
        m_uri = uri;
    else
        m_uri.reset();
}

BOOL UITreeItem::IsExpanded()
{
    // The flag is corrected on reading, since neither DeleteChildren nor UnlinkChild touches it.
    // Children linked after such a read therefore start out collapsed.
    if (!m_firstChild)
        m_expanded = FALSE;
    return m_expanded;
}

const UITreeImageEntry* UITreeItem::GetImageEntry() const
{
    return m_imageList ? m_imageList->Get(m_imageIndex) : nullptr;
}

CRect UITreeItem::MeasureTextRect(CDC* dc) const
{
    const UITreeImageEntry* entry = GetImageEntry();
    if (!entry)
        return CRect();
    CRect text = entry->textRect;
    CRect overlap;
    // Centred or right-aligned text, and text drawn over its image, keep the
    // entry's whole rectangle: only plain text beside the image is fitted.
    if (dc && !(entry->textFormat & (DT_CENTER | DT_RIGHT)) && !overlap.IntersectRect(&entry->imageRect, &entry->textRect)) {
        const HGDIOBJ font = ::GetCurrentObject(dc->GetSafeHdc(), OBJ_FONT);
        // The width is cached against the font selected in the DC. It matches what Draw shows only
        // if the caller has selected the font that Draw takes from FontManager.
        if (!font || font != m_measuredFont) {
            CSize size(0, 0);
            if (const char* t = GetText())
                size = dc->GetTextExtent(t, static_cast<int>(std::strlen(t)));
            m_measuredWidth = size.cx;
            m_measuredFont = font;
        }
        // The width is not limited to the entry's rectangle: with a text rectangle from 20 to 100
        // and a text 130 wide, the right edge becomes 150. An item without text gets width 0.
        text.right = text.left + m_measuredWidth;
    }
    return text;
}

CRect UITreeItem::GetBoundsRect(CDC* dc) const
{
    const UITreeImageEntry* entry = GetImageEntry();
    CRect bounds = MeasureTextRect(dc);
    if (entry)
        bounds.UnionRect(&entry->imageRect, &bounds);
    CRect row = GetItemRect();
    bounds.OffsetRect(row.left, row.top);
    return bounds;
}

COLORREF UITreeItem::ChooseBkColor(COLORREF controlBk) const
{
    COLORREF chosen = controlBk;
    // Only one branch applies, so a selected item whose colour is unset shows the control's
    // background even if a pressed or hot colour is set. The item's own background counts only
    // when no state is on, and white there means the control's.
    if (m_selected) {
        COLORREF c = m_hot ? m_selectedHotBk : m_selectedBk;
        if (c != kTreeNoColor)
            chosen = c;
    } else if (m_pressed) {
        if (m_pressedBk != kTreeNoColor)
            chosen = m_pressedBk;
    } else if (m_hot) {
        if (m_hotBk != kTreeNoColor)
            chosen = m_hotBk;
    } else if (m_bkColor != kTreeItemDefaultBk) {
        chosen = m_bkColor;
    }
    return chosen;
}

COLORREF UITreeItem::ChooseTextColor(COLORREF current) const
{
    // Later states win: pressed over selected over hot.
    COLORREF chosen = current;
    // Unlike the background, an unset colour leaves the earlier choice standing: a selected and
    // hot item with only m_hotText and m_selectedText set is drawn in m_hotText.
    if (m_hot && m_hotText != kTreeNoColor)
        chosen = m_hotText;
    if (m_selected) {
        COLORREF c = m_hot ? m_selectedHotText : m_selectedText;
        if (c != kTreeNoColor)
            chosen = c;
    }
    if (m_pressed && m_pressedText != kTreeNoColor)
        chosen = m_pressedText;
    return chosen;
}

int UITreeItem::GetStateImage() const
{
    // Selected wins over pressed here, as for the background; in ChooseTextColor pressed wins.
    if (m_selected)
        return 3;
    if (m_pressed)
        return 2;
    if (m_hot)
        return 1;
    return 0;
}

void UITreeItem::Draw(CDC* dc, COLORREF controlBk, CPoint scroll, int indent)
{
    const CRect row = GetItemRect();
    if (!dc || row.Width() <= 0 || row.Height() <= 0)
        return;
    HDC target = dc->GetSafeHdc();
    ScopedGdiObject<HDC> mem(::CreateCompatibleDC(target));
    ScopedGdiObject<HBITMAP> bitmap(::CreateCompatibleBitmap(target, row.Width(), row.Height()));
    if (!mem || !bitmap)
        return;
    // Declared after the DC and the bitmap, so it is destroyed before either of them on return.
    GdiObjectSelector selected(mem, bitmap);

    const COLORREF bk = ChooseBkColor(controlBk);
    // The bitmap's origin is the row's top left corner, so the entry's row-relative rectangles
    // apply without adding the row's position.
    const RECT all = { 0, 0, row.Width(), row.Height() };
    HBRUSH brush = ::CreateSolidBrush(bk);
    ::FillRect(mem, &all, brush);
    ::DeleteObject(brush);

    const UITreeImageEntry* entry = GetImageEntry();
    const bool expanded = IsExpanded() != FALSE;
    if (entry) {
        const UITreeImageSet& images = entry->Images(expanded);
        if (images.HasPixels()) {
            CRect dest = entry->imageRect;
            dest.OffsetRect(indent, 0);
            DrawStateImage(mem, dest, images, entry->Mask(expanded), GetStateImage());
        }
    }

    if (const char* text = GetText()) {
        CFont* font = FontManager::Instance()->GetFont();
        HGDIOBJ oldFont = font ? ::SelectObject(mem, font->GetSafeHandle()) : nullptr;
        ::SetTextColor(mem, ChooseTextColor(::GetTextColor(target)));
        ::SetBkMode(mem, TRANSPARENT);
        // The indentation is added to the image only; the stored text rectangle must already
        // include it.
        CRect textRect = GetTextRect();
        const UINT format = (entry ? entry->textFormat : 0) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
        ::DrawText(mem, text, -1, &textRect, format);
        if (oldFont)
            ::SelectObject(mem, oldFont);
    }

    ::BitBlt(target, row.left - scroll.x, row.top - scroll.y, row.Width(), row.Height(), mem, 0, 0, SRCCOPY);
}

UITreeItem* UITreeItem::GetNextPreorder() const
{
    if (m_firstChild)
        return m_firstChild.get();
    // Without children, the next item is the next sibling of the nearest ancestor that has one,
    // starting with the item itself.
    for (const UITreeItem* item = this; item; item = item->m_parent) {
        if (item->m_next)
            return item->m_next.get();
    }
    return nullptr;
}

UITreeItem* UITreeItem::GetPrevPreorder() const
{
    // The item just before is the deepest last descendant of the previous sibling, whether
    // expanded or not.
    if (UITreeItem* item = m_prev) {
        while (item->m_lastChild)
            item = item->m_lastChild;
        return item;
    }
    return m_parent;
}

UITreeItem* UITreeItem::GetTopAncestor()
{
    UITreeItem* item = this;
    while (item->m_parent && item->m_parent->m_parent)
        item = item->m_parent;
    return item;
}

BOOL UITreeItem::IsVisible() const
{
    // The root's own flag does not count: top-level items always show.
    for (UITreeItem* p = m_parent; p && p->m_parent; p = p->m_parent) {
        if (!p->IsExpanded())
            return FALSE;
    }
    return TRUE;
}

UITreeItem* UITreeItem::GetNextVisible() const
{
    if (m_firstChild && m_firstChild->IsVisible())
        return m_firstChild.get();
    // Siblings share their visibility, so the climb leaves a collapsed branch and stops at the
    // first level that shows and has a next sibling.
    for (const UITreeItem* item = this; item; item = item->m_parent) {
        if (item->m_next && item->m_next->IsVisible())
            return item->m_next.get();
    }
    return nullptr;
}

UITreeItem* UITreeItem::GetPrevVisible() const
{
    UITreeItem* item = GetPrevPreorder();
    // Hidden items are stepped over one by one: from B after a collapsed A with children A1 and
    // A2, the walk passes A2 and A1 and ends at A.
    while (item && !item->IsVisible())
        item = item->GetPrevPreorder();
    return item;
}

UITreeItem* UITreeItem::GetVisibleSelf() { return IsVisible() ? this : nullptr; }

UITreeItem* UITreeItem::GetLastVisibleInSubtree()
{
    UITreeItem* item = this;
    while (item->IsExpanded() && item->m_lastChild)
        item = item->m_lastChild;
    return item;
}

int UITreeItem::GetDepth() const
{
    // The root has depth 0 and a top-level item depth 1.
    int depth = 0;
    for (UITreeItem* p = m_parent; p; p = p->m_parent)
        ++depth;
    return depth;
}

int UITreeItem::GetSubtreeDepth() const
{
    // Starting at -1 makes an item without children answer 0 and one with only childless children
    // answer 1.
    int deepest = -1;
    for (UITreeItem* child = m_firstChild.get(); child; child = child->m_next.get())
        deepest = std::max(deepest, child->GetSubtreeDepth());
    return deepest + 1;
}

int UITreeItem::GetVisibleSubtreeDepth() const
{
    // The root's own flag counts here, unlike in IsVisible: a root that is not expanded answers 0.
    if (!m_expanded || !m_firstChild)
        return 0;
    int deepest = 0;
    for (UITreeItem* child = m_firstChild.get(); child; child = child->m_next.get())
        deepest = std::max(deepest, child->GetVisibleSubtreeDepth());
    return deepest + 1;
}

int UITreeItem::GetDescendantCount() const
{
    int count = 0;
    for (UITreeItem* child = m_firstChild.get(); child; child = child->m_next.get())
        count += 1 + child->GetDescendantCount();
    return count;
}

int UITreeItem::GetSiblingIndex() const
{
    int index = 0;
    for (UITreeItem* p = m_prev; p; p = p->m_prev)
        ++index;
    return index;
}

BOOL UITreeItem::IsAncestorOf(const UITreeItem* item) const
{
    for (; item; item = item->m_parent) {
        if (item == this)
            return TRUE;
    }
    return FALSE;
}

void UITreeItem::DeleteChildren()
{
    // One sibling at a time: letting each own pointer free the next would
    // recurse once per sibling.
    std::unique_ptr<UITreeItem> child = std::move(m_firstChild);
    m_lastChild = nullptr;
    while (child) {
        std::unique_ptr<UITreeItem> next = std::move(child->m_next);
        // With its next sibling already moved out, the child frees only its own subtree, so
        // recursion goes as deep as the tree and not as far as the list is long.
        child->m_parent = child->m_prev = nullptr;
        child.reset();
        child = std::move(next);
    }
}

BOOL UITreeItem::LinkChild(std::unique_ptr<UITreeItem>&& child, UITreeItemRef after)
{
    // TVI_ROOT is no place among siblings: an item linked nowhere could never
    // be reached or freed again.
    if (!child || after.IsRoot())
        return FALSE;
    UITreeItem* item = child.get();
    item->m_parent = this;
    // Read before linking, because an empty list counts as ordered.
    const bool inOrder = HasChildrenInTextOrder();
    UITreeItem* previous = m_lastChild;
    if (after.IsFirst())
        previous = nullptr;
    else if (!after.IsSpecial() && after.Get() && after.Get()->m_parent == this)
        previous = after.Get();
    else if (after.IsSort() && inOrder)
        previous = SortedPlaceFor(item->GetText());

    std::unique_ptr<UITreeItem>& slot = previous ? previous->m_next : m_firstChild;
    item->m_prev = previous;
    // The rest of the list must move into the new item before the slot takes it; assigning the
    // slot first would delete every sibling behind it.
    item->m_next = std::move(slot);
    if (item->m_next)
        item->m_next->m_prev = item;
    else
        m_lastChild = item;
    slot = std::move(child);

    if (after.IsSort() && !inOrder)
        SortChildrenByText();
    // Any other placement clears the flag, even if the item happens to land in order, so the next
    // TVI_SORT link sorts once and sets it again.
    m_childrenSorted = after.IsSort();
    return TRUE;
}

namespace {
// Byte order, so "B" comes before "a"; an item without text sorts first.
int CompareTexts(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : ""); }
} // namespace

UITreeItem* UITreeItem::SortedPlaceFor(const char* text) const
{
    // From the end: a sorted source adds each item after the last one.
    UITreeItem* place = m_lastChild;
    // Equal texts stop the search, so a new "c" among "a", "c", "d" goes after the existing "c",
    // just as the stable sort would leave it.
    while (place && CompareTexts(place->GetText(), text) > 0)
        place = place->m_prev;
    return place;
}

std::unique_ptr<UITreeItem> UITreeItem::UnlinkChild(UITreeItem* child)
{
    // An unlinked item keeps its parent pointer; only the list says whether it is in.
    if (!child || child->m_parent != this || (!child->m_prev && m_firstChild.get() != child))
        return nullptr;
    std::unique_ptr<UITreeItem>& slot = child->m_prev ? child->m_prev->m_next : m_firstChild;
    std::unique_ptr<UITreeItem> owned = std::move(slot);
    // The following siblings are moved back into the slot before the child is handed over,
    // otherwise they would leave with it. Removal cannot disturb the order, so the sorted flag
    // stays.
    slot = std::move(owned->m_next);
    if (slot)
        slot->m_prev = child->m_prev;
    else
        m_lastChild = child->m_prev;
    child->m_prev = nullptr;
    return owned;
}

void UITreeItem::SortChildrenByText()
{
    std::vector<std::unique_ptr<UITreeItem>> children;
    while (m_firstChild) {
        // Each m_next is emptied on the way out, so whichever item ends up last already has a null
        // next. Only ownership moves; item addresses stay valid.
        std::unique_ptr<UITreeItem> next = std::move(m_firstChild->m_next);
        children.push_back(std::move(m_firstChild));
        m_firstChild = std::move(next);
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& a, const auto& b) { return CompareTexts(a->GetText(), b->GetText()) < 0; });
    UITreeItem* previous = nullptr;
    std::unique_ptr<UITreeItem>* slot = &m_firstChild;
    for (auto& child : children) {
        child->m_prev = previous;
        // Taken before the move, which leaves the vector's pointer null.
        previous = child.get();
        *slot = std::move(child);
        slot = &previous->m_next;
    }
    m_lastChild = previous;
    m_childrenSorted = true;
}

UITreeItem* UITreeItem::FindItemAt(CPoint point)
{
    for (UITreeItem* child = m_firstChild.get(); child; child = child->m_next.get()) {
        // Siblings are all visible or all hidden, so the first hidden one ends the search.
        if (!child->IsVisible())
            break;
        const CRect row = child->GetItemRect();
        if (row.top > point.y)
            break; // rows are laid out in order: nothing further down holds the point
        if (row.bottom > point.y)
            return child;
        // With rows 20 high, A at 0, its child A1 at 20 and B at 40, y = 25 lies below A's row and
        // is found in its subtree; y = 45 finds nothing there and goes on to B.
        if (child->IsExpanded()) {
            if (UITreeItem* hit = child->FindItemAt(point))
                return hit;
        }
    }
    return nullptr;
}
