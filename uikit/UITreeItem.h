// One node of the owner-drawn tree control: it owns its children, its text and
// its URI, carries the caller's type code and data pointer, its state flags,
// its row and text rectangles, its image-list index and its state colours, and
// draws itself. The control keeps an invisible root item whose children are
// the top-level items.
#pragma once

#include "afxgdi.h"
#include "afxtypes.h"

#include <memory>
#include <optional>
#include <string>

class UITreeImageList;
class UITreeItem;
struct UITreeImageEntry;

// A state colour that was never set: it replaces nothing.
inline constexpr COLORREF kTreeNoColor = static_cast<COLORREF>(-1);
// An item background colour that defers to the control's.
inline constexpr COLORREF kTreeItemDefaultBk = 0xFFFFFF;

// An item argument of the tree control's interface: an item, null, or one of
// the tree view's special handles (TVI_ROOT, TVI_FIRST, TVI_LAST, TVI_SORT),
// so that callers pass those handles as they would to a tree view.
class UITreeItemRef {
public:
    UITreeItemRef(UITreeItem* item) : m_item(item) { }
    UITreeItemRef(HTREEITEM handle) : m_item(reinterpret_cast<UITreeItem*>(handle)) { }
    UITreeItemRef(std::nullptr_t) { }

    UITreeItem* Get() const { return m_item; }
    bool IsRoot() const;
    bool IsFirst() const;
    bool IsLast() const;
    bool IsSort() const;
    // One of the four special handles.
    bool IsSpecial() const { return IsRoot() || IsFirst() || IsLast() || IsSort(); }

private:
    UITreeItem* m_item { nullptr };
};

class UITreeItem {
public:
    UITreeItem() = default;
    virtual ~UITreeItem();
    UITreeItem(const UITreeItem&) = delete;
    UITreeItem& operator=(const UITreeItem&) = delete;

    // --- rectangles (virtual, so that a derived tree can change its geometry)
    // The row in content coordinates.
    virtual CRect GetItemRect() const { return m_itemRect; }
    virtual void SetItemRect(const CRect& rect) { m_itemRect = rect; }
    // The image and the measured text together, in content coordinates
    // before the indentation.
    virtual CRect GetBoundsRect(CDC* dc) const;
    // Where the text is drawn, relative to the row.
    virtual CRect GetTextRect() const { return m_textRect; }
    virtual void SetTextRect(const CRect& rect) { m_textRect = rect; }
    // The image-list entry's text rectangle, its right edge fitted to the text
    // when a DC is given and the text is left-aligned beside the image. The
    // width is measured once per text and font and kept.
    virtual CRect MeasureTextRect(CDC* dc) const;
    // Draws the row at its position less `scroll`; `controlBk` is the colour
    // the control chose for the row, `indent` the item's indentation.
    virtual void Draw(CDC* dc, COLORREF controlBk, CPoint scroll, int indent);

    // --- data
    UITreeItem* GetParent() const { return m_parent; }
    void SetParent(UITreeItem* parent) { m_parent = parent; }
    // Null when the item has no text.
    const char* GetText() const { return m_text ? m_text->c_str() : nullptr; }
    void SetText(const char* text);
    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    const char* GetURI() const { return m_uri ? m_uri->c_str() : nullptr; }
    void SetURI(const char* uri);
    void* GetData() const { return m_data; }
    void SetData(void* data) { m_data = data; }

    // --- state
    BOOL IsHot() const { return m_hot; }
    void SetHot(BOOL hot) { m_hot = hot; }
    BOOL IsSelected() const { return m_selected; }
    void SetSelected(BOOL selected) { m_selected = selected; }
    BOOL IsPressed() const { return m_pressed; }
    void SetPressed(BOOL pressed) { m_pressed = pressed; }
    // An item without children is never expanded: the flag is dropped when
    // the last child went away.
    BOOL IsExpanded();
    void SetExpanded(BOOL expanded) { m_expanded = m_firstChild ? expanded : FALSE; }

    void SetImageList(UITreeImageList* list) { m_imageList = list; }
    UITreeImageList* GetImageList() const { return m_imageList; }
    int GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index) { m_imageIndex = index; }

    COLORREF GetBkColor() const { return m_bkColor; }
    void SetBkColor(COLORREF color) { m_bkColor = color; }
    COLORREF GetSelectedBkColor() const { return m_selectedBk; }
    void SetSelectedBkColor(COLORREF color) { m_selectedBk = color; }
    COLORREF GetSelectedTextColor() const { return m_selectedText; }
    void SetSelectedTextColor(COLORREF color) { m_selectedText = color; }
    COLORREF GetHotBkColor() const { return m_hotBk; }
    void SetHotBkColor(COLORREF color) { m_hotBk = color; }
    COLORREF GetHotTextColor() const { return m_hotText; }
    void SetHotTextColor(COLORREF color) { m_hotText = color; }
    COLORREF GetPressedBkColor() const { return m_pressedBk; }
    void SetPressedBkColor(COLORREF color) { m_pressedBk = color; }
    COLORREF GetPressedTextColor() const { return m_pressedText; }
    void SetPressedTextColor(COLORREF color) { m_pressedText = color; }
    COLORREF GetSelectedHotBkColor() const { return m_selectedHotBk; }
    void SetSelectedHotBkColor(COLORREF color) { m_selectedHotBk = color; }
    COLORREF GetSelectedHotTextColor() const { return m_selectedHotText; }
    void SetSelectedHotTextColor(COLORREF color) { m_selectedHotText = color; }

    // The row background and text colours the item's state chooses, starting
    // from the control's background and the DC's current text colour.
    COLORREF ChooseBkColor(COLORREF controlBk) const;
    COLORREF ChooseTextColor(COLORREF current) const;
    // Which of the entry's four state images the item shows: 3 selected,
    // 2 pressed, 1 hot, 0 normal.
    int GetStateImage() const;

    // --- navigation (null when there is none)
    UITreeItem* GetFirstChild() const { return m_firstChild.get(); }
    UITreeItem* GetLastChild() const { return m_lastChild; }
    UITreeItem* GetNextSibling() const { return m_next.get(); }
    UITreeItem* GetPrevSibling() const { return m_prev; }
    UITreeItem* GetNextPreorder() const;
    UITreeItem* GetPrevPreorder() const;
    // The top-level item this item lies in (the item itself for a top-level
    // item, the root for the root).
    UITreeItem* GetTopAncestor();

    // --- visibility
    // Every ancestor below the root is expanded.
    BOOL IsVisible() const;
    UITreeItem* GetNextVisible() const;
    // The root counts as visible: the first top-level item answers the root.
    UITreeItem* GetPrevVisible() const;
    // The item when it is visible, else null.
    UITreeItem* GetVisibleSelf();
    // The last item of the subtree that shows while the item shows.
    UITreeItem* GetLastVisibleInSubtree();

    // --- counting
    int GetDepth() const;
    int GetSubtreeDepth() const;
    int GetVisibleSubtreeDepth() const;
    int GetDescendantCount() const;
    int GetSiblingIndex() const;
    BOOL HasChildren() const { return m_firstChild != nullptr; }
    // The children are known to be in text order: TVI_SORT then links a new
    // one in its place without sorting them.
    bool HasChildrenInTextOrder() const { return m_childrenSorted || !m_firstChild; }

    // The given item is this item or lies below it.
    BOOL IsAncestorOf(const UITreeItem* item) const;

    // --- structure
    // Deletes every descendant and empties the child list.
    void DeleteChildren();
    // Links an item among the children, which then own it: TVI_FIRST first,
    // TVI_LAST last, TVI_SORT sorted by text (byte order; children already
    // in order take it in its place without a sort), a child of this item
    // right after it, any other item last. FALSE for TVI_ROOT (no place
    // among siblings); the caller keeps the item then.
    BOOL LinkChild(std::unique_ptr<UITreeItem>&& child, UITreeItemRef after);
    // Takes a child out of the list and hands it over; null when it is not a
    // child of this item.
    std::unique_ptr<UITreeItem> UnlinkChild(UITreeItem* child);

    // The visible item whose row holds the content point's y, searching the
    // visible children in order.
    UITreeItem* FindItemAt(CPoint point);

    // The image-list entry the item draws with, or null.
    const UITreeImageEntry* GetImageEntry() const;

private:
    void SortChildrenByText();
    // Where a new item with this text goes among children in text order:
    // after the last one whose text is not greater (null: first).
    UITreeItem* SortedPlaceFor(const char* text) const;

    UITreeItem* m_parent { nullptr };
    // Children as a doubly linked list, each owning the next: sibling steps
    // stay constant time in folders with thousands of entries.
    std::unique_ptr<UITreeItem> m_firstChild;
    UITreeItem* m_lastChild { nullptr };
    UITreeItem* m_prev { nullptr };
    std::unique_ptr<UITreeItem> m_next;
    // The children are in text order (a sort left them so, and nothing since
    // linked one elsewhere or changed a text).
    bool m_childrenSorted { false };

    std::optional<std::string> m_text;
    int m_type { 0 };
    std::optional<std::string> m_uri;
    void* m_data { nullptr }; // the caller's, not owned
    BOOL m_hot { FALSE };
    BOOL m_selected { FALSE };
    BOOL m_expanded { FALSE };
    BOOL m_pressed { FALSE };
    CRect m_itemRect;
    CRect m_textRect;
    // The text's width in the font it was measured with (handles are never
    // reused); measuring is the costly part of a layout.
    mutable HGDIOBJ m_measuredFont { nullptr };
    mutable int m_measuredWidth { 0 };
    UITreeImageList* m_imageList { nullptr };
    int m_imageIndex { -1 };
    COLORREF m_bkColor { kTreeItemDefaultBk };
    COLORREF m_selectedBk { kTreeNoColor };
    COLORREF m_selectedText { kTreeNoColor };
    COLORREF m_hotBk { kTreeNoColor };
    COLORREF m_hotText { kTreeNoColor };
    COLORREF m_pressedBk { kTreeNoColor };
    COLORREF m_pressedText { kTreeNoColor };
    COLORREF m_selectedHotBk { kTreeNoColor };
    COLORREF m_selectedHotText { kTreeNoColor };
};
