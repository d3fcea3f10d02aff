// A node of the self-drawing tree (TreeWndBase): it owns its children, keeps
// its rectangle in the tree's content coordinates, lays its subtree out and
// paints itself. An expanded item is a framed box enclosing its children, so
// the tree reads as nested groups. Derived items add their data and may
// replace the painting steps.
#pragma once

#include "afxgdi.h"

#include <memory>
#include <vector>

class TreeWndItem {
public:
    // Part codes of HitTestParts.
    static constexpr int kPartExpander = 0x1;
    static constexpr int kPartLabel = 0x2;
    static constexpr int kPartInside = 0x10000;
    static constexpr int kPartAbove = 0x20000;
    static constexpr int kPartBelow = 0x40000;
    static constexpr int kPartLeft = 0x80000;
    static constexpr int kPartRight = 0x100000;

    // Geometry of the nested boxes.
    static constexpr int kChildIndent = 16;
    static constexpr int kChildRightMargin = 5;
    static constexpr int kExpandedExtra = 10;
    static constexpr int kExpanderWidth = 9;

    using ChildList = std::vector<std::unique_ptr<TreeWndItem>>;

    TreeWndItem() = default;
    virtual ~TreeWndItem();
    TreeWndItem(const TreeWndItem&) = delete;
    TreeWndItem& operator=(const TreeWndItem&) = delete;

    virtual void DrawSubtree(CDC* dc, const RECT* clip);
    virtual void Draw(CDC* dc, const POINT* offset);
    virtual void DrawIfVisible(CDC* dc, const RECT* clip);
    // Moves the item to `top` keeping its height; answers the height.
    virtual int SetTop(int top);
    virtual int Layout(const RECT* rect);
    virtual BOOL GetRect(RECT* out);
    virtual void SetSelected(BOOL selected);
    virtual void DrawItem(CDC* dc, const POINT* offset, const BITMAPINFO* stateHeader, const void* stateBits);
    virtual void DrawBackground(CDC* dc, const RECT* label);

    // Both take the child only when they answer TRUE; the caller keeps it otherwise.
    BOOL AddChild(std::unique_ptr<TreeWndItem>&& child, BOOL first);
    BOOL InsertChild(std::unique_ptr<TreeWndItem>&& child, TreeWndItem* sibling, BOOL before);
    // Takes the child out of the list and hands it over; null when it is not a child.
    std::unique_ptr<TreeWndItem> RemoveChild(TreeWndItem* child);
    // Null while the item has no child list.
    const ChildList* GetChildren() const { return m_children.get(); }
    TreeWndItem* GetParent() const { return m_parent; }

    BOOL SetText(const CString* text);
    const CString& GetText() const { return m_text; }
    // The label shown in place of the text when set (the text may be a
    // location that FindByText compares).
    void SetText2(const CString& text) { m_text2 = text; }
    const CString& GetText2() const { return m_text2; }
    void SetStateImage(int index, const BITMAPINFOHEADER* header, void* bits);
    void SetExpandGlyph(int index, const BITMAPINFOHEADER* header, void* bits);
    void SetDragSource(BOOL on) { m_dragSource = on; }
    BOOL GetDragSource() const { return m_dragSource; }
    void SetHot(BOOL on) { m_hot = on; }
    BOOL GetHot() const { return m_hot; }
    BOOL GetSelected() const { return m_selected; }
    BOOL IsExpanded() const { return m_expanded; }
    BOOL IsHidden() const { return m_hidden; }
    void SetRowHeight(int height) { m_rowHeight = height; }
    int GetRowHeight() const { return m_rowHeight; }
    const RECT& Rect() const { return m_rect; }

    BOOL GetExtent(SIZE* out) const;
    // Sets the rectangle to (left, top, right, top + extent height); answers its bottom.
    int Place(int left, int right, int top);
    TreeWndItem* HitTest(POINT point);
    TreeWndItem* FindByText(const char* text);
    int HitTestParts(POINT point) const;
    BOOL IsAncestorOf(const TreeWndItem* item) const;
    TreeWndItem* GetNextSibling() const;
    TreeWndItem* GetPrevSibling() const;
    int GetDepth() const;
    int GetSubtreeDepth() const;
    int Expand(BOOL toggle);
    BOOL ExpandPath(TreeWndItem* target, int ignored, BOOL expand, BOOL toggle);
    void SetVisible(BOOL visible);

protected:
    struct DibRef {
        BITMAPINFOHEADER header {};
        const void* bits { nullptr };
    };

    // The rectangle of a child laid out `offset` pixels below this item's top.
    RECT ChildRect(int offset, int height) const;
    void Collapse();
    const ChildList* SiblingList() const;

    TreeWndItem* m_parent { nullptr };
    std::unique_ptr<ChildList> m_children;
    RECT m_rect {};
    int m_rowHeight { 0 };
    BOOL m_selected { FALSE };
    BOOL m_expanded { FALSE };
    BOOL m_dragSource { FALSE };
    BOOL m_hot { FALSE };
    CString m_text;
    CString m_text2;
    DibRef m_stateImages[3];
    DibRef m_expandGlyphs[2];
    BOOL m_hidden { FALSE };
};
