/*
 * Lays out, draws and hit-tests one box of the tree: a row of its own and, while open, the boxes
 * of its children nested inside it. Heights come up from the leaves through GetExtent, and
 * rectangles go down from parent to child through Layout, in the same coordinates at every level.
 * Drawing and hit testing only read the stored m_rect, so they are right only after a layout pass.
 * Opening or closing an item changes its own height but not the boxes above it or the siblings
 * below it, so the tree must be laid out again. A parent owns its children, and each child points
 * back to it through m_parent.
 */
#include "uikit/TreeWndItem.h"

#include "kernel_locale.h"
#include "uikit/FontManager.h"
#include "uikit/UITheme.h"

#include <algorithm>

namespace {

constexpr COLORREF kExpanderColor = RGB(139, 141, 150);
constexpr COLORREF kFrameColor = RGB(182, 184, 177);
constexpr COLORREF kSelectedBackground = RGB(84, 85, 149);
constexpr COLORREF kHotBackground = RGB(163, 163, 204);
constexpr COLORREF kBackground = RGB(236, 234, 225);

// The row's margins inside the item rectangle: the frame and its shadow.
constexpr int kRowLeft = 3;
constexpr int kRowTop = 3;
constexpr int kRowRight = 5;
constexpr int kRowBottom = 5;
// HitTestParts' inner rectangle.
constexpr int kInnerLeft = 3;
constexpr int kInnerTop = 5;
constexpr int kInnerRight = 5;
constexpr int kInnerBottom = 5;

// Where `item` is in a child list, or the list's end.
template <class List>
auto Find(List& list, const TreeWndItem* item)
{
    return std::find_if(list.begin(), list.end(), [item](const auto& entry) { return entry.get() == item; });
}

// Painting runs from front to back: what is filled here leaves the clip region, so a larger fill
// later cannot overwrite it.
void FillItemAndExclude(CDC* dc, const RECT& rect, COLORREF color)
{
    dc->FillSolidRect(&rect, color);
    dc->ExcludeClipRect(&rect);
}

void CopyDib(CDC* dc, int x, int y, const BITMAPINFOHEADER& header, const void* bits)
{
    const int width = header.biWidth;
    // A negative biHeight marks a top-down bitmap, so the number of scan lines is its absolute
    // value.
    const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    ::SetDIBitsToDevice(*dc, x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                        static_cast<UINT>(height), bits, reinterpret_cast<const BITMAPINFO*>(&header),
                        DIB_RGB_COLORS);
}

} // namespace

TreeWndItem::~TreeWndItem() = default;

void TreeWndItem::DrawSubtree(CDC* dc, const RECT* clip)
{
    // Children first: each excludes what it painted, so that this item's
    // label fill afterwards only covers the box around them.
    if (m_children) {
        // Children of a closed item are visited too, but SetVisible gave them an empty rectangle
        // that intersects no clip, so they paint nothing.
        for (const auto& child : *m_children)
            child->DrawSubtree(dc, clip);
    }
    DrawIfVisible(dc, clip);
}

void TreeWndItem::Draw(CDC* dc, const POINT* offset)
{
    // Selection wins over the drag-source look. A state without bits makes DrawItem leave the
    // picture out.
    const DibRef& image = m_selected ? m_stateImages[1] : m_dragSource ? m_stateImages[2] : m_stateImages[0];
    DrawItem(dc, offset, reinterpret_cast<const BITMAPINFO*>(&image.header), image.bits);
}

void TreeWndItem::DrawIfVisible(CDC* dc, const RECT* clip)
{
    RECT rect {};
    RECT common {};
    if (GetRect(&rect) && clip && ::IntersectRect(&common, &rect, clip)) {
        // The zero offset means that m_rect is used as it stands, so the device context must
        // already be mapped to the tree's coordinates.
        POINT origin { 0, 0 };
        Draw(dc, &origin);
    }
}

// Moves the box and keeps its present height, which must therefore be up to date. Open children
// are laid out again because their rectangles do not depend on the parent's position by
// themselves.
int TreeWndItem::SetTop(int top)
{
    const int height = m_rect.bottom - m_rect.top;
    m_rect.top = top;
    m_rect.bottom = top + height;
    if (m_expanded && m_children) {
        int offset = m_rowHeight;
        for (const auto& child : *m_children) {
            SIZE extent {};
            child->GetExtent(&extent);
            RECT childRect = ChildRect(offset, extent.cy);
            offset += child->Layout(&childRect);
        }
    }
    return height;
}

// Takes left, top and right from the rectangle but works out the bottom from GetExtent, and
// returns the height so that the caller can stack the next box. With rows of 24 and two closed
// children, the children start at offsets 24 and 48, and the height is 72 plus kExpandedExtra. A
// null rectangle changes nothing and only asks for the height.
int TreeWndItem::Layout(const RECT* rect)
{
    if (!rect)
        return m_rect.bottom - m_rect.top;
    SIZE extent {};
    GetExtent(&extent);
    m_rect = *rect;
    m_rect.bottom = m_rect.top + extent.cy;
    if (m_children) {
        if (m_expanded) {
            int offset = m_rowHeight;
            for (const auto& child : *m_children) {
                SIZE childExtent {};
                child->GetExtent(&childExtent);
                RECT childRect = ChildRect(offset, childExtent.cy);
                offset += child->Layout(&childRect);
            }
        } else {
            // Rectangles left over from an open state would still be hit and drawn, so the
            // children of a closed item are parked.
            for (const auto& child : *m_children)
                child->SetVisible(FALSE);
        }
    }
    return m_rect.bottom - m_rect.top;
}

BOOL TreeWndItem::GetRect(RECT* out)
{
    if (!out)
        return FALSE;
    *out = m_rect;
    return TRUE;
}

void TreeWndItem::SetSelected(BOOL selected)
{
    m_selected = selected;
}

// Paints picture, label, expander column, frame and shadow in that order, excluding each from the
// clip. The narrowed clip stays on the device context on return; that is what keeps a parent from
// painting over its children.
void TreeWndItem::DrawItem(CDC* dc, const POINT* offset, const BITMAPINFO* stateHeader, const void* stateBits)
{
    const POINT shift = offset ? *offset : POINT { 0, 0 };
    RECT row { m_rect.left + shift.x + kRowLeft, m_rect.top + shift.y + kRowTop, m_rect.right + shift.x - kRowRight,
               m_rect.bottom + shift.y - kRowBottom };

    if (stateHeader && stateBits) {
        const BITMAPINFOHEADER& header = stateHeader->bmiHeader;
        const int height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
        const int x = row.left + 10;
        // Centres the picture in the item's own row, not in the whole open box. The 8 equals
        // kRowTop plus kRowBottom: a row height of 40 and a picture of 16 give (40 - 16 - 8) / 2 =
        // 8 pixels above and below.
        const int y = row.top + (m_rowHeight - height - 8) / 2;
        CopyDib(dc, x, y, header, stateBits);
        dc->ExcludeClipRect(x, y, x + header.biWidth, y + height);
    }

    RECT label = row;
    if (m_children)
        label.left += kExpanderWidth;
    DrawBackground(dc, &label);
    dc->ExcludeClipRect(&label);

    if (m_children) {
        RECT column { row.left, row.top, row.left + kExpanderWidth, row.bottom };
        const DibRef& glyph = m_expandGlyphs[m_expanded ? 1 : 0];
        if (glyph.bits) {
            const int height = glyph.header.biHeight < 0 ? -glyph.header.biHeight : glyph.header.biHeight;
            const int x = row.left + (kExpanderWidth - glyph.header.biWidth) / 2;
            CopyDib(dc, x, row.top, glyph.header, glyph.bits);
            dc->ExcludeClipRect(x, row.top, x + glyph.header.biWidth, row.top + height);
        }
        // The glyph is already excluded, so this colours only the rest of the column, down the
        // full height of an open box.
        FillItemAndExclude(dc, column, kExpanderColor);
    }

    // A 1-pixel ring, then a 2-pixel shadow to the right and below.
    RECT frame { row.left - 1, row.top - 1, row.right + 1, row.bottom + 1 };
    // The row is excluded by now, so only its 1-pixel rim is painted. For a box from 0 to 100
    // across, the row spans 3 to 95, the ring 2 to 96, and the two shadow steps end at 98, still
    // inside the box.
    FillItemAndExclude(dc, frame, kFrameColor);
    for (int step = 0; step < 2; ++step) {
        ::OffsetRect(&frame, 1, 1);
        FillItemAndExclude(dc, frame, kFrameColor);
    }
}

void TreeWndItem::DrawBackground(CDC* dc, const RECT* label)
{
    if (!label)
        return;
    // Selection takes precedence over hot.
    const COLORREF background = m_selected ? kSelectedBackground : m_hot ? kHotBackground : kBackground;
    dc->FillSolidRect(label, background);
    // An item whose text is a location shows its second text, the label.
    const CString& shown = m_text2.IsEmpty() ? m_text : m_text2;
    if (shown.IsEmpty())
        return;
    const COLORREF oldText = dc->SetTextColor(m_selected ? RGB(255, 255, 255) : DialogTextColor);
    const COLORREF oldBack = dc->SetBkColor(background);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CFont* oldFont = dc->SelectObject(FontManager::Instance()->GetFont());
    // The label may span an open box with all its children, so the text is held to the first row.
    // DT_VCENTER then centres it there.
    RECT textRect { label->left + 35, label->top, label->right, label->top + m_rowHeight - 9 };
    dc->DrawText(shown, &textRect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    // The font comes from FontManager and is only borrowed, so the previous one goes back into the
    // device context.
    if (oldFont)
        dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
}

// Takes over the child and creates the list with the first one. Together with RemoveChild this
// keeps a rule that the other methods rely on: a non-null m_children holds at least one child. No
// rectangle changes until the next layout.
BOOL TreeWndItem::AddChild(std::unique_ptr<TreeWndItem>&& child, BOOL first)
{
    if (!child)
        return FALSE;
    if (!m_children)
        m_children = std::make_unique<ChildList>();
    child->m_parent = this;
    m_children->insert(first ? m_children->begin() : m_children->end(), std::move(child));
    return TRUE;
}

// The sibling must be a direct child of this item. On failure nothing has been moved out of the
// argument, so the caller still owns the child.
BOOL TreeWndItem::InsertChild(std::unique_ptr<TreeWndItem>&& child, TreeWndItem* sibling, BOOL before)
{
    if (!child || !sibling || !m_children)
        return FALSE;
    auto at = Find(*m_children, sibling);
    if (at == m_children->end())
        return FALSE;
    if (!before)
        ++at;
    child->m_parent = this;
    m_children->insert(at, std::move(child));
    return TRUE;
}

std::unique_ptr<TreeWndItem> TreeWndItem::RemoveChild(TreeWndItem* child)
{
    if (!child || !m_children)
        return nullptr;
    auto at = Find(*m_children, child);
    if (at == m_children->end())
        return nullptr;
    // Moving the pointer out first leaves an empty slot, so that erase does not delete the item.
    std::unique_ptr<TreeWndItem> removed = std::move(*at);
    m_children->erase(at);
    // An empty list would still count as having children and keep the expander column on show.
    if (m_children->empty())
        m_children.reset();
    return removed;
}


BOOL TreeWndItem::SetText(const CString* text)
{
    if (!text)
        return FALSE;
    m_text = *text;
    return TRUE;
}

// The header is copied but the pixels are only pointed at, so they must outlive their use here.
// Without a header the bits are dropped too, so drawing never meets pixels of unknown size.
void TreeWndItem::SetStateImage(int index, const BITMAPINFOHEADER* header, void* bits)
{
    if (index < 0 || index > 2)
        return;
    m_stateImages[index].header = header ? *header : BITMAPINFOHEADER {};
    m_stateImages[index].bits = header ? bits : nullptr;
}

void TreeWndItem::SetExpandGlyph(int index, const BITMAPINFOHEADER* header, void* bits)
{
    if (index < 0 || index > 1)
        return;
    m_expandGlyphs[index].header = header ? *header : BITMAPINFOHEADER {};
    m_expandGlyphs[index].bits = header ? bits : nullptr;
}

// The height is summed from row heights and open states, not from stored rectangles, so it can be
// asked before a layout. The width is merely that of the current rectangle.
BOOL TreeWndItem::GetExtent(SIZE* out) const
{
    if (!out)
        return FALSE;
    out->cx = m_rect.right - m_rect.left;
    out->cy = m_rowHeight;
    if (m_expanded && m_children) {
        for (const auto& child : *m_children) {
            SIZE extent {};
            child->GetExtent(&extent);
            out->cy += extent.cy;
        }
        out->cy += kExpandedExtra;
    }
    return TRUE;
}

// Sets this item's box alone and returns its bottom, the top for the next box. Children keep their
// old rectangles until Layout or SetTop runs.
int TreeWndItem::Place(int left, int right, int top)
{
    SIZE extent {};
    GetExtent(&extent);
    m_rect = RECT { left, top, right, top + extent.cy };
    return top + extent.cy;
}

// Children are asked first because their boxes lie inside this one, so the deepest item under the
// point wins. Parked children have empty rectangles and never match.
TreeWndItem* TreeWndItem::HitTest(POINT point)
{
    if (m_children) {
        for (const auto& child : *m_children) {
            if (TreeWndItem* found = child->HitTest(point))
                return found;
        }
    }
    return ::PtInRect(&m_rect, point) ? this : nullptr;
}

// Searches closed branches as well, children before the item itself, so a match further down is
// found first. The comparison ignores case and looks at m_text, not at the second text that may be
// shown.
TreeWndItem* TreeWndItem::FindByText(const char* text)
{
    if (!text)
        return nullptr;
    if (m_children) {
        for (const auto& child : *m_children) {
            if (TreeWndItem* found = child->FindByText(text))
                return found;
        }
    }
    return _mbsicmp(m_text.GetString(), text) == 0 ? this : nullptr;
}

// Outside the inner rectangle a corner sets two flags. For a box 0, 0, 100, 40 the inner one is 3,
// 5, 95, 35: the point 1, 2 is left and above, and 95, 20 is right, since right and bottom edges
// are exclusive.
int TreeWndItem::HitTestParts(POINT point) const
{
    const RECT inner { m_rect.left + kInnerLeft, m_rect.top + kInnerTop, m_rect.right - kInnerRight,
                       m_rect.bottom - kInnerBottom };
    if (::PtInRect(&inner, point)) {
        if (m_children && point.x < inner.left + kExpanderWidth)
            return kPartInside | kPartExpander;
        return kPartInside | kPartLabel;
    }
    int parts = 0;
    if (point.x < inner.left)
        parts |= kPartLeft;
    else if (point.x >= inner.right)
        parts |= kPartRight;
    if (point.y < inner.top)
        parts |= kPartAbove;
    else if (point.y >= inner.bottom)
        parts |= kPartBelow;
    return parts;
}

// An item does not count as its own ancestor, and null gives FALSE.
BOOL TreeWndItem::IsAncestorOf(const TreeWndItem* item) const
{
    for (const TreeWndItem* up = item ? item->m_parent : nullptr; up; up = up->m_parent) {
        if (up == this)
            return TRUE;
    }
    return FALSE;
}

// An item without a parent has no list here, so both sibling lookups return null for it.
const TreeWndItem::ChildList* TreeWndItem::SiblingList() const
{
    return m_parent ? m_parent->m_children.get() : nullptr;
}

TreeWndItem* TreeWndItem::GetNextSibling() const
{
    const ChildList* list = SiblingList();
    if (!list)
        return nullptr;
    auto at = Find(*list, this);
    if (at == list->end() || ++at == list->end())
        return nullptr;
    return at->get();
}

TreeWndItem* TreeWndItem::GetPrevSibling() const
{
    const ChildList* list = SiblingList();
    if (!list)
        return nullptr;
    auto at = Find(*list, this);
    if (at == list->end() || at == list->begin())
        return nullptr;
    return (at - 1)->get();
}

int TreeWndItem::GetDepth() const
{
    int depth = 0;
    for (const TreeWndItem* up = m_parent; up; up = up->m_parent)
        ++depth;
    return depth;
}

// A leaf gives 0 and an item with only leaves below gives 1; closed branches count too.
int TreeWndItem::GetSubtreeDepth() const
{
    if (!m_children)
        return 0;
    int deepest = 0;
    for (const auto& child : *m_children)
        deepest = std::max(deepest, child->GetSubtreeDepth());
    return 1 + deepest;
}

RECT TreeWndItem::ChildRect(int offset, int height) const
{
    return RECT { m_rect.left + kChildIndent, m_rect.top + offset, m_rect.right - kChildRightMargin,
                  m_rect.top + offset + height };
}

// Parking the children also closes them, so open states further down are lost and a later Expand
// shows closed rows.
void TreeWndItem::Collapse()
{
    if (m_children) {
        for (const auto& child : *m_children)
            child->SetVisible(FALSE);
    }
    m_rect.bottom = m_rect.top + m_rowHeight;
    m_expanded = FALSE;
}

// With toggle an open item closes; without it an open item stays as it is. Either way the return
// value is the resulting height.
int TreeWndItem::Expand(BOOL toggle)
{
    if (m_expanded) {
        if (toggle)
            Collapse();
        return m_rect.bottom - m_rect.top;
    }
    int offset = m_rowHeight;
    if (m_children) {
        for (const auto& child : *m_children) {
            SIZE extent {};
            child->GetExtent(&extent);
            child->SetVisible(TRUE);
            // The tree lays everything out again right after, with the margins.
            RECT childRect { m_rect.left + kChildIndent, m_rect.top + offset, m_rect.right,
                             m_rect.top + offset + extent.cy };
            offset += child->Layout(&childRect);
        }
        // Added only when there are children, as in GetExtent, so that both give the same height.
        offset += kExpandedExtra;
    }
    m_rect.bottom = m_rect.top + offset;
    m_expanded = TRUE;
    return m_rect.bottom - m_rect.top;
}

// Searches depth first and opens ancestors on the way back, innermost first, so each level
// measures children that already have their final height. Without expand the target's own state
// stays as it is while the path to it still opens. If the target is not in this subtree, nothing
// changes.
BOOL TreeWndItem::ExpandPath(TreeWndItem* target, int, BOOL expand, BOOL toggle)
{
    if (this == target) {
        if (expand)
            Expand(toggle);
        return TRUE;
    }
    if (!m_children)
        return FALSE;
    bool found = false;
    int nextTop = 0;
    for (const auto& child : *m_children) {
        if (found) {
            // Siblings after the branch with the target move down to make room for its new height.
            child->SetTop(nextTop);
            nextTop = child->m_rect.bottom;
        } else if (child->ExpandPath(target, 0, expand, toggle)) {
            found = true;
            nextTop = child->m_rect.bottom;
        }
    }
    if (!found)
        return FALSE;

    // Open the whole path down to the target.
    int offset = m_rowHeight;
    for (const auto& child : *m_children) {
        SIZE extent {};
        child->SetVisible(TRUE);
        child->GetExtent(&extent);
        RECT childRect = ChildRect(offset, extent.cy);
        offset += child->Layout(&childRect);
    }
    m_rect.bottom = m_rect.top + offset + kExpandedExtra;
    m_expanded = TRUE;
    return TRUE;
}

// Showing only clears the flag; the box stays parked until a Layout call, which is why Expand and
// ExpandPath do both. Hiding closes the whole subtree and gives it zero-size boxes that neither
// hit tests nor drawing can match.
void TreeWndItem::SetVisible(BOOL visible)
{
    if (visible) {
        m_hidden = FALSE;
        return;
    }
    m_expanded = FALSE;
    m_rect = RECT { -100, -100, -100, -100 };
    m_hidden = TRUE;
    if (m_children) {
        for (const auto& child : *m_children)
            child->SetVisible(FALSE);
    }
}
