// The scrolling window of the self-drawing tree: a tree of TreeWndItem
// objects laid out from top to bottom as nested boxes. It tracks the item
// under the pointer, selects with the mouse and the arrow keys, opens and
// closes items, and posts WM_TREE_ITEM_ACTIVATED to itself 200 ms after a
// selection (at once after a double-click) for the derived tree to act on.
// Optionally it moves its own items by drag and drop inside the window, with
// a translucent picture, an insertion line and scrolling near the edges.
#pragma once

#include "afxcmn.h"
#include "afxole.h"
#include "uikit/DropScrollWnd.h"
#include "uikit/TreeItemMarks.h"
#include "uikit/TreeWndItem.h"
#include "uikit/UIDropTargetAdapter.h"

#include <memory>
#include <vector>

class TImage;
class UIDragImageWnd;
class UIImageStrip;

class TreeWndBase : public DropScrollWnd {
public:
    static constexpr UINT_PTR kSelectionTimer = 4180;
    static constexpr UINT kSelectionDelay = 200;
    // The pointer must move further than this from the press to start a drag.
    static constexpr int kDragDistance = 5;
    // Cursor kinds.
    enum CursorKind { kArrowCursor = 0, kHoverCursor = 1, kPressedCursor = 2 };

    explicit TreeWndBase(BOOL acceptDrops);
    ~TreeWndBase() override;

    // The derived tree deletes its items and builds them again.
    virtual void Reload() = 0;
    // Finds the item among the top-level items' subtrees and opens the path to
    // it (see TreeWndItem::ExpandPath); with `select` it becomes the selection.
    virtual BOOL ExpandItem(TreeWndItem* item, BOOL select, BOOL toggle, BOOL expand);
    // Selects the item and opens it and every item above it.
    BOOL ExpandToItem(TreeWndItem* item) { return ExpandItem(item, TRUE, FALSE, TRUE); }
    virtual void RecalcLayout();
    // "VelkVLDragCredit%#x%#x" of this process and window: only this very
    // window of this process accepts the drag.
    virtual CLIPFORMAT GetDragFormat();
    // Whether the item may be dragged (also called CanDragItem).
    virtual BOOL CanDrag(TreeWndItem* item);
    virtual DROPEFFECT DragTest(COleDataObject* data, int x, int y, TreeWndItem** item, int* parts);
    virtual void BeginDrag();
    virtual void EndDrag();
    virtual LRESULT OnToolTipNeedText(NMHDR* header);
    virtual void OnToolTipShow();
    virtual void OnToolTipHidden();

    // The drop handler.
    DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, int x, int y) override;
    DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, int x, int y) override;
    BOOL OnDrop(COleDataObject* data, DROPEFFECT effect, int x, int y) override;
    DROPEFFECT OnDropEx(COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList, int x, int y) override;
    void OnDragLeave() override;
    DROPEFFECT OnDragScroll(DWORD keyState, int x, int y) override;

    BOOL PreTranslateMessage(MSG* msg) override;

    // Selects the item (null only deselects), scrolls it into view and starts
    // the activation timer.
    void SelectItem(TreeWndItem* item);
    void InvalidateItem(TreeWndItem* item);
    // Scrolls vertically so that the rectangle (content coordinates) shows.
    void EnsureRectVisible(const RECT* rect);
    // Adds an image strip; answers its 1-based index.
    int AddImage(const char* path, const int frameMap[7]);
    // The same from a skin picture named by its bare file name: the shared
    // user-interface folder's file, else the resource library's.
    int AddSkinImage(const char* name, const int frameMap[7]);
    UIImageStrip* GetImage(int index);

    TreeWndItem* GetSelectedItem() const { return m_marks[Mark::Selected]; }
    TreeWndItem* GetHotItem() const { return m_marks[Mark::Hot]; }
    const TreeWndItem::ChildList& GetItems() const { return m_items; }
    BOOL IsInsertionLineShown() const { return m_insertionShown; }
    int GetInsertionLineY() const { return m_insertionY; }
    int GetCursorKind() const { return m_cursorKind; }
    TreeWndItem* GetDropMarkedItem() const { return m_marks[Mark::DropMarked]; }

protected:
    // The items the tree points at. Pressed: under the mouse button;
    // DragItem: the item a drag moves; DropMarked: shown as the drag's source
    // while it runs.
    enum class Mark { Selected, Hot, Pressed, DragItem, DropMarked, Count };

    // Deletes every item and forgets the pointers into them (a Reload starts here).
    void DeleteItems();
    // Takes an item with its subtree out of the tree (a top-level item or a
    // child) and hands it over, after the selection, hot, pressed, dragged
    // and drop-marked items among them are forgotten; null for an item not in
    // the tree. The caller lays the tree out again.
    std::unique_ptr<TreeWndItem> RemoveItem(TreeWndItem* item);
    void CreateScrollBars() override;
    // The item under a content point, and its parts.
    TreeWndItem* ItemAt(POINT content) const;
    POINT ToContent(POINT client) const;
    void SetHotItem(TreeWndItem* item);
    void MoveFlagMark(Mark mark, TreeWndItem* item, void (TreeWndItem::*setFlag)(BOOL));
    void SetDropMarked(TreeWndItem* item);
    void HideInsertionLine();
    // The feedback of a move of the drag item to `target`: the target shown
    // hot for a move into it, else the insertion line at its edge; nothing
    // for a refused move. DROPEFFECT_MOVE when allowed.
    DROPEFFECT ShowMoveFeedback(TreeWndItem* target, int parts, bool allowed);
    CRect InsertionBand() const;
    void ApplyCursor();
    void HandleArrowKey(UINT key);
    // Home and End: selects the first or the last row and scrolls to that end.
    void SelectEndRow(bool last);
    void StartDrag();

    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnTimer(UINT_PTR id);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    DECLARE_MESSAGE_MAP()

    // Top-level items; derived trees fill it.
    TreeWndItem::ChildList m_items;
    // The selected item's expanded flag after the last activation, for
    // derived trees to restore after a rebuild.
    BOOL m_selectionExpanded { FALSE };
    TreeItemMarks<TreeWndItem, Mark> m_marks;
    UINT_PTR m_selectionTimer { 0 };
    BOOL m_activationPending { FALSE };
    BOOL m_leaveNoticeRequested { FALSE };
    BOOL m_acceptDrops { FALSE };
    BOOL m_startDrags { FALSE };
    UIDropTargetAdapter m_dropTarget;
    BOOL m_dropTargetRegistered { FALSE };
    CLIPFORMAT m_dragFormat { 0 };
    POINT m_dragStart {};
    BOOL m_dragArmed { FALSE };
    UIDragImageWnd* m_dragImageWnd { nullptr };
    std::unique_ptr<TImage> m_dragPicture;
    POINT m_grabOffset {};
    BOOL m_insertionShown { FALSE };
    int m_insertionY { 0 };
    int m_cursorKind { kArrowCursor };
    int m_expanderImage { 0 };
    std::vector<std::unique_ptr<UIImageStrip>> m_images;
    BOOL m_tooltipEnabled { TRUE };
    CToolTipCtrl m_tooltip;
    BOOL m_tooltipShown { FALSE };
    RECT m_toolRect {};
    CString m_tooltipText;
};
