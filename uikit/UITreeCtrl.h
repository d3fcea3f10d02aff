// The program's own tree control: an interface modelled on the standard tree
// view (TVI_ROOT, TVI_FIRST, TVI_LAST and TVI_SORT, the TVE_ expand codes, a
// selection notification), drawn entirely by the program: rows of UITreeItem
// with per-state images from its own image list, optional dotted lines and
// expand buttons, per-item and per-control state colours, its own scroll bars,
// hover tracking, keyboard navigation, and moving items by drag and drop
// within the same tree. Items are addressed by pointer; TVI_ROOT stands for
// the invisible root whose children are the top-level items.
#pragma once

#include "uikit/DropScrollWnd.h"
#include "uikit/TreeItemMarks.h"
#include "uikit/UITreeImageList.h"
#include "uikit/UITreeItem.h"

#include "comctl.h"

#include <memory>

class TImage;
class UIDragImageWnd;
class UIDropTargetAdapter;

// Tree styles (the bits this control uses).
enum : int {
    UITS_CLICKEXPAND = 0x01,  // a click selects and toggles expansion (else a double click toggles)
    UITS_SINGLEEXPAND = 0x02, // only the branch that leads to the chosen item stays expanded
    UITS_LINES = 0x10,        // dotted lines
    UITS_LINESATROOT = 0x20,  // lines and buttons at the top level too
    UITS_BUTTONS = 0x80,      // expand buttons
    UITS_DEFAULT = 0x4D,
};

// Where a point lies in a row: the upper fifth, the lower fifth, or between.
enum : int { UITREE_PART_ABOVE = 0, UITREE_PART_BELOW = 1, UITREE_PART_ON = 2 };

// Expand codes. They are not the tree view's TVE_ values: 1 deletes the
// children.
enum : UINT {
    UITREE_COLLAPSE = 0,
    UITREE_COLLAPSE_RESET = 1, // collapse and delete the children
    UITREE_EXPAND = 2,
    UITREE_TOGGLE = 3,
};

// EnsureVisible flags.
enum : int {
    UITREE_SCROLL_HORZ = 1,
    UITREE_SCROLL_VERT = 2,
    UITREE_SCROLL_TOP = 4,    // the row's top to the view's top
    UITREE_SCROLL_BOTTOM = 8, // the row's bottom to the view's bottom
};

class UITreeCtrl : public DropScrollWnd {
public:
    // With drop support the control is an OLE drop target and its items can
    // be dragged to other places in it.
    explicit UITreeCtrl(BOOL dropSupport = FALSE);
    ~UITreeCtrl() override;

    virtual BOOL Create(const RECT& rect, CWnd* parent, UINT id, int treeStyle = UITS_DEFAULT);
    // Images: see UITreeImageList. (Also called AddImageSet.)
    virtual int AddImage(const char* normalFile, const char* expandedFile, const RECT& imageRect, const RECT& textRect,
                         UINT textFormat, COLORREF transparent);
    virtual BOOL SetImage(int index, const TImage* normal, const TImage* expanded, COLORREF transparent);
    // An entry from skin pictures named by their bare file names (the shared
    // user-interface folder's file, else the resource library's); a null
    // expanded name shares the normal picture. When a picture is missing the
    // entry has none and no transparent colour: its rows show only their text.
    int AddSkinImage(const char* normalName, const char* expandedName, const RECT& imageRect, const RECT& textRect,
                     UINT textFormat, COLORREF transparent);
    // The colours in the order selected, pressed, hot, selected-and-hot
    // backgrounds, then the same four text colours. (Also called
    // InsertItemWithStateImages.)
    virtual UITreeItem* InsertItemWithColors(const char* text, const char* uri, int type, void* data, int image,
                                             const RECT& row, UITreeItemRef parent, UITreeItemRef after, BOOL redraw,
                                             COLORREF selectedBk, COLORREF pressedBk, COLORREF hotBk,
                                             COLORREF selectedHotBk, COLORREF selectedText, COLORREF pressedText,
                                             COLORREF hotText, COLORREF selectedHotText);
    // The colours in the order selected, hot, selected-and-hot backgrounds,
    // then the same three text colours.
    virtual UITreeItem* InsertItemWithSelectionColors(const char* text, const char* uri, int type, void* data, int image,
                                                      const RECT& row, UITreeItemRef parent, UITreeItemRef after,
                                                      BOOL redraw, COLORREF selectedBk, COLORREF hotBk,
                                                      COLORREF selectedHotBk, COLORREF selectedText, COLORREF hotText,
                                                      COLORREF selectedHotText);
    // `row` fixes the row's left edge and height; the layout sets the rest.
    // Null when the depth limit refuses the place or `after` is TVI_ROOT.
    virtual UITreeItem* InsertItem(const char* text, const char* uri, int type, void* data, int image, const RECT& row,
                                   UITreeItemRef parent = TVI_ROOT, UITreeItemRef after = TVI_LAST, BOOL redraw = TRUE);
    // Moves an item with its subtree under another parent; null (and nothing
    // moved) for a place inside the item's own subtree or at TVI_ROOT.
    virtual UITreeItem* InsertItemObject(UITreeItem* item, UITreeItemRef parent, UITreeItemRef after, BOOL redraw);
    virtual BOOL DeleteAllItems();
    virtual BOOL DeleteItem(UITreeItemRef item, BOOL redraw = TRUE);
    // Whether `levels` more levels fit under `parent` within the maximum depth.
    virtual BOOL CanInsert(int levels, UITreeItemRef parent, UITreeItemRef after);
    virtual void FillTestItems();
    // Lays every visible row out again. Changes made to items directly (their
    // texts, rows, images, expansion) show after the next Relayout.
    virtual void Relayout();
    // The item at a client point (null outside the view horizontally), the
    // part of its row, and whether the point is on its expand button.
    virtual UITreeItem* HitTest(int x, int y, int* part, BOOL* onButton);
    virtual void InvalidateItem(UITreeItem* item);
    virtual int GetIndent(UITreeItem* item);
    // The item's image and text in content coordinates, indentation included.
    virtual void GetItemBounds(CRect* rect, UITreeItem* item);
    virtual void DrawLines(CDC* dc, UITreeItem* item, CPoint scroll);
    virtual void DrawDottedLine(CDC* dc, CPoint from, CPoint to, COLORREF color);
    virtual void DrawButton(CDC* dc, int x, int y, int image);
    virtual CLIPFORMAT RegisterDragFormat();
    // Whether the item may be dragged (also called CanDragItem), and where a
    // dragged item may go (also called CheckDropPosition).
    virtual BOOL CanDrag(UITreeItem* item);
    virtual DROPEFFECT CanDropAt(DWORD keyState, int x, int y);
    virtual BOOL BeginDragImage();
    virtual void EndDragImage();
    // Called after every selection notification; the default does nothing.
    virtual int OnSelChanged(const char* text, UITreeItem* item);

    void CreateScrollBars() override;
    BOOL PreTranslateMessage(MSG* msg) override;

    // --- items (each accepts TVI_ROOT)
    const char* GetItemText(UITreeItemRef item);
    // Relayouts and repaints when the window exists.
    void SetItemText(UITreeItemRef item, const char* text);
    const char* GetItemURI(UITreeItemRef item);
    void SetItemURI(UITreeItemRef item, const char* uri);
    int GetItemType(UITreeItemRef item);
    void SetItemType(UITreeItemRef item, int type);
    // The first field of the item's data record, a text pointer.
    const char* GetItemDataText(UITreeItemRef item);
    void SetItemData(UITreeItemRef item, void* data);
    BOOL GetItemImage(UITreeItemRef item, int* index);
    void SetItemImage(UITreeItemRef item, int index);
    int GetItemHeight(UITreeItemRef item);
    // Keeps the row's top; relayouts and repaints.
    void SetItemHeight(UITreeItemRef item, int height);
    BOOL ItemHasChildren(UITreeItemRef item);
    // All items below the root.
    int GetCount();
    UITreeItem* GetSelectedItem() const { return m_marks[Mark::Selected]; }

    // --- navigation (null when there is none; the root is never answered)
    UITreeItem* GetChildItem(UITreeItemRef item);
    UITreeItem* GetNextSiblingItem(UITreeItemRef item);
    UITreeItem* GetPrevSiblingItem(UITreeItemRef item);
    UITreeItem* GetParentItem(UITreeItemRef item);
    // The first top-level item.
    UITreeItem* GetRootItem();
    UITreeItem* GetNextVisibleItem(UITreeItemRef item);
    UITreeItem* GetPrevVisibleItem(UITreeItemRef item);
    // The first visible item whose row starts at or below the scroll position.
    UITreeItem* GetFirstVisibleItem();
    // The last item from the first visible one down whose row ends in the view.
    UITreeItem* GetLastVisibleItem();
    // Rows wholly inside the view from the first visible one.
    int GetVisibleCount();
    int GetSiblingIndex(UITreeItemRef item);
    // Codes of the tree view: 0 selection, 1 child, 3 first visible, 4 next,
    // 5 next visible, 6 parent, 7 previous, 8 previous visible, 9 first item.
    UITreeItem* GetNextItem(UITreeItemRef item, UINT code);

    // --- searches in preorder after `start` (TVI_ROOT: the whole tree)
    UITreeItem* FindItemByText(const char* text, BOOL ignoreCase, UITreeItemRef start = TVI_ROOT);
    UITreeItem* FindItemByURI(const char* uri, BOOL ignoreCase, UITreeItemRef start = TVI_ROOT);
    UITreeItem* FindItemByType(int type, UITreeItemRef start = TVI_ROOT);

    // --- appearance (none of these setters repaints)
    int GetTreeStyle() const { return m_treeStyle; }
    void SetTreeStyle(int style) { m_treeStyle = style; m_layoutCurrent = false; }
    int GetIndentWidth() const { return m_indentWidth; }
    void SetIndentWidth(int width) { m_indentWidth = width; m_layoutCurrent = false; }
    int GetMaxDepth() const { return m_maxDepth; }
    void SetMaxDepth(int depth) { m_maxDepth = depth; }
    COLORREF GetBkColor() const { return m_bkColor; }
    void SetBkColor(COLORREF color) { m_bkColor = color; }
    COLORREF GetTextColor() const { return m_textColor; }
    void SetTextColor(COLORREF color) { m_textColor = color; }
    COLORREF GetSelectedTextColor() const { return m_selectedTextColor; }
    void SetSelectedTextColor(COLORREF color) { m_selectedTextColor = color; }
    COLORREF GetHotBkColor() const { return m_hotBkColor; }
    void SetHotBkColor(COLORREF color) { m_hotBkColor = color; }
    COLORREF GetSelectedBkColor() const { return m_selectedBkColor; }
    void SetSelectedBkColor(COLORREF color) { m_selectedBkColor = color; }
    COLORREF GetInsertMarkColor() const { return m_insertMarkColor; }
    void SetInsertMarkColor(COLORREF color) { m_insertMarkColor = color; }
    COLORREF GetInactiveSelectionBkColor() const { return m_inactiveSelectionBkColor; }
    void SetInactiveSelectionBkColor(COLORREF color) { m_inactiveSelectionBkColor = color; }
    COLORREF GetLineColor() const { return m_lineColor; }
    void SetLineColor(COLORREF color) { m_lineColor = color; }
    int GetLeftMargin() const { return m_leftMargin; }
    void SetLeftMargin(int margin) { m_leftMargin = margin; m_layoutCurrent = false; }
    // Takes effect when the bars are created.
    void SetScrollBarSize(int size) { m_scrollBarSize = size; }
    // 0: texts keep their entries' rectangles and the width grows to the
    // widest row; 1: texts are fitted to their measured width; 2: fitted and
    // cut at the client width.
    int GetTextFitMode() const { return m_textFitMode; }
    void SetTextFitMode(int mode) { m_textFitMode = mode; m_layoutCurrent = false; }
    // Loads the expand-button strip (collapsed, expanded, and both hot).
    BOOL SetButtonImage(const char* file, COLORREF transparent);
    const UITreeImageSet& GetButtonImage() const { return *m_buttonImage; }
    const UITreeImageList& GetImageList() const { return m_imageList; }

    // --- selection and expansion
    // FALSE only when null is passed and nothing was selected.
    BOOL SetSelection(UITreeItemRef item, BOOL notify);
    BOOL SelectItem(UITreeItemRef item) { return SetSelection(item, TRUE); }
    // A UITREE_ code. Collapsing an item above the selection selects the item.
    BOOL Expand(UITreeItemRef item, UINT code);
    // Sets the flags only: the caller relayouts.
    void ExpandParents(UITreeItemRef item);
    void CollapseBranch(UITreeItemRef item);
    void EnsureVisible(UITreeItemRef item, int flags = UITREE_SCROLL_HORZ | UITREE_SCROLL_VERT);

    // The drag format of this window ("VelkVLDragCredit%#x%#x" of the process
    // id and the window handle), 0 before creation or without drop support.
    CLIPFORMAT GetDragFormat() const { return m_dragFormat; }
    BOOL IsInsertMarkShown() const { return m_insertMarkShown; }
    int GetInsertMarkY() const { return m_insertMarkY; }
    UITreeItem* GetHotItem() const { return m_marks[Mark::Hot]; }
    UITreeItem* GetPressedItem() const { return m_marks[Mark::Pressed]; }
    // The item being dragged within the tree; null outside a drag.
    UITreeItem* GetDragSourceItem() const { return m_marks[Mark::DragSource]; }

    // --- drop handler (UIDropTargetHandler)
    DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, int x, int y) override;
    DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, int x, int y) override;
    BOOL OnDrop(COleDataObject* data, DROPEFFECT effect, int x, int y) override;
    DROPEFFECT OnDropEx(COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList, int x, int y) override;
    void OnDragLeave() override;
    DROPEFFECT OnDragScroll(DWORD keyState, int x, int y) override;

    static constexpr UINT_PTR kHoverTimer = 1204;
    static constexpr UINT kHoverInterval = 50;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnPaint();
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    // The arrow and cursors 153 and 154, loaded once for all controls.
    static void LoadCursors();
    // TVI_ROOT and null resolve to the root.
    UITreeItem* Resolve(UITreeItemRef item) { return item.IsRoot() || !item.Get() ? m_root.get() : item.Get(); }
    bool HasWindow() const { return ::IsWindow(m_hWnd) != FALSE; }
    void Notify(UITreeItem* item);
    void RepaintSelectedRow();
    void ForgetHot(bool repaint);
    void ForgetPressed(bool repaint);
    void CollapseAll();
    void ScrollExpandedIntoView(UITreeItem* item);
    // Lays a newly linked leaf into a current layout: its row, the rows below
    // it moved down, the width grown when it is the widest, the scroll sizes.
    // Answers false (nothing done) when only a whole Relayout will do.
    bool LayoutInserted(UITreeItem* item);
    // The content width of a row ending at the item's content bounds.
    int RowExtent(UITreeItem* item, CDC* dc);
    void LayoutText(UITreeItem* item, CDC* dc, int width);
    // Whether the row lies wholly inside the view vertically.
    bool RowInView(UITreeItem* item);
    CRect ViewRect();
    void ApplyPendingScroll();
    // Where a drop at a hit item's part puts the dragged item.
    bool DropTarget(UITreeItem* hit, int part, UITreeItem** parent, UITreeItemRef* after);
    void ShowInsertMark(bool show, int y);
    void SetCursorKind(int kind);
    void StartDrag();
    // Keys (PreTranslateMessage).
    bool HandleKey(UINT message, WPARAM key, LPARAM flags);
    void PageMove(bool down, bool notify);
    void ScrollToEnd(bool bottom);
    void SelectByKey(UITreeItem* item, bool notify);

    int m_treeStyle { UITS_DEFAULT };
    std::unique_ptr<UITreeItem> m_root;
    UITreeImageList m_imageList;
    int m_indentWidth { 20 };
    int m_maxDepth { 0 };
    COLORREF m_bkColor { 0xFFFFFF };
    COLORREF m_textColor { 0 };
    COLORREF m_selectedTextColor { kTreeNoColor };
    COLORREF m_hotBkColor { kTreeNoColor };
    COLORREF m_selectedBkColor { kTreeNoColor };
    COLORREF m_insertMarkColor { 0 };
    COLORREF m_lineColor { 0x808080 };
    UINT_PTR m_hoverTimer { 0 };
    // Hot: under the pointer; Selected; Pressed: under a pressed button, or
    // dragged; DragSource: the item a drag started from.
    enum class Mark { Hot, Selected, Pressed, DragSource, Count };
    TreeItemMarks<UITreeItem, Mark> m_marks;
    BOOL m_insertMarkShown { FALSE };
    int m_insertMarkY { 0 }; // content coordinates
    UITreeImageSet m_defaultButton;
    UITreeImageSet* m_buttonImage { &m_defaultButton };
    std::unique_ptr<UITreeImageSet> m_loadedButton;
    std::unique_ptr<UITreeImageSet> m_buttonMask;
    COLORREF m_inactiveSelectionBkColor { kTreeNoColor };
    BOOL m_overButton { FALSE };
    int m_leftMargin { 0 };
    BOOL m_keyRepeat { FALSE };
    int m_scrollBarSize { 13 };
    BOOL m_hasFocus { FALSE };
    int m_textFitMode { 0 };
    // The rows are where Relayout would put them, with this content size:
    // an insert then lays out one row instead of all of them.
    bool m_layoutCurrent { false };
    CSize m_contentSize;
    BOOL m_pendingScroll { FALSE };
    int m_pendingScrollFlags { 0 };
    BOOL m_dropSupport { FALSE };
    std::unique_ptr<UIDropTargetAdapter> m_dropTarget;
    CLIPFORMAT m_dragFormat { 0 };
    CPoint m_pressPoint;
    BOOL m_dragPending { FALSE };
    std::unique_ptr<UIDragImageWnd> m_dragImageWnd;
    std::unique_ptr<TImage> m_dragImage; // the window's picture: outlives it
    BOOL m_dragging { FALSE }; // this window's own drag is running
    CPoint m_dragHotspot;
    int m_cursorKind { 0 }; // 0 arrow, 1 over an item, 2 pressing an item
};
