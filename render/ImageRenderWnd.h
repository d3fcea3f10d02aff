// The scrolling grid every thumbnail grid of the program is built on: an
// ordered vector of cells laid out in rows (or columns) of equal size, each
// visible cell painted through the render manager, the cell under the pointer
// hot, a press shown on the pressed cell, a cell repainted when its item's
// thumbnail arrives, and an optional tooltip per cell.
//
// The cells belong to the subclass that made them: it creates them (usually
// through RenderCellFactory), appends them to m_cells, calls RecalcLayout and
// deletes them when it removes them or is destroyed. The base deletes cells
// only in RemoveMissingFiles. The base takes no drops.
//
// Coordinates: the cells' rectangles are in scrolled space (client coordinates
// plus the scroll position).
//
// User-interface thread only.
#pragma once

#include "uikit/DropScrollWnd.h"

#include "afxcmn.h"

#include <vector>

class RenderCell;

class ImageRenderWnd : public DropScrollWnd {
public:
    ImageRenderWnd() = default;
    ImageRenderWnd(COLORREF background, const SIZE* itemSize, int leftMargin, int topMargin, int widthReserve);
    ~ImageRenderWnd() override;

    // A visible child window named "Image Render Window".
    BOOL Create(const RECT* rect, CWnd* parent, UINT id);

    // Deletes the cells whose path no longer exists; with `resetThumbnails`
    // the other cells' items make their thumbnails anew. Relayouts; TRUE.
    virtual BOOL RemoveMissingFiles(BOOL resetThumbnails);
    // Stores the size only: the caller relayouts.
    virtual void SetItemSize(const SIZE* size);
    // A click completed on the cell (pressed and released on it).
    virtual void OnItemClicked(RenderCell* cell, int zero);
    virtual void RecalcLayout();
    virtual void GetToolTipText(NMHDR* notification, LRESULT* result);
    virtual void OnToolTipShow(NMHDR* notification, LRESULT* result);
    virtual void OnToolTipPop(NMHDR* notification, LRESULT* result);

    BOOL PreTranslateMessage(MSG* msg) override;
    void CreateScrollBars() override;

    // Selects the cell at the index and deselects every other; an index
    // outside the vector deselects all. Answers 0.
    int SelectItem(int index);

    const std::vector<RenderCell*>& GetCells() const { return m_cells; }
    RenderCell* GetHotCell() const { return m_hotCell; }
    SIZE GetItemSize() const { return m_itemSize; }
    COLORREF GetBackgroundColor() const { return m_background; }
    void SetBackgroundColor(COLORREF color) { m_background = color; }
    void SetRowLayout(BOOL rows) { m_rowLayout = rows; }
    void SetInputDisabled(BOOL disabled) { m_inputDisabled = disabled; }
    BOOL IsInputDisabled() const { return m_inputDisabled; }
    BOOL IsHoverTracking() const { return m_hoverTracking; }
    BOOL IsTipShown() const { return m_tipShown; }
    // Set before creation for a tooltip control; with in-place tips a shown
    // tip is moved over the tip placement rectangle.
    void EnableToolTips(BOOL on, BOOL inPlace = FALSE)
    {
        m_tooltipEnabled = on;
        m_inPlaceTips = inPlace;
    }
    CToolTipCtrl& GetToolTip() { return m_tooltip; }
    // A cell rectangle in client coordinates (scrolled space minus the scroll position).
    RECT ToClient(const RECT& scrolled) const;
    // Invalidates the cell's rectangle.
    void InvalidateCell(RenderCell* cell);

    // Default look of the grids that take the default constructor.
    static constexpr int kDefaultWidthReserve = 13;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg LRESULT OnThumbnailReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnThumbnailFailed(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFrameActivate(WPARAM wParam, LPARAM lParam);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    DECLARE_MESSAGE_MAP()

    CPoint ToScrolled(CPoint client) const;
    void LayoutRows(const CRect& client, int n);
    void LayoutColumns(const CRect& client, int n);

    BOOL m_pressed { FALSE };
    BOOL m_rowLayout { TRUE };
    BOOL m_inputDisabled { FALSE };
    COLORREF m_background { 0 };
    SIZE m_itemSize {};
    int m_leftMargin { 0 };
    int m_topMargin { 0 };
    int m_widthReserve { kDefaultWidthReserve };
    RenderCell* m_hotCell { nullptr };
    std::vector<RenderCell*> m_cells;
    BOOL m_hoverTracking { TRUE };
    BOOL m_tooltipEnabled { FALSE };
    BOOL m_inPlaceTips { FALSE };
    CToolTipCtrl m_tooltip;
    BOOL m_tipShown { FALSE };
    RECT m_tipHoverRect {};     // scrolled client coordinates
    RECT m_tipPlacementRect {}; // screen coordinates
};
