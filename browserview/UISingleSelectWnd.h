// The strip of thumbnails beside the large picture: one cell per photo of the
// scene's list, exactly one selected (the photo on show). A click on another
// cell selects it and posts WM_ITEM_PICKED (0, 0) to the parent, which reads
// the choice with GetSelectedItem; the parent selects cells itself when it
// steps through the photos. Online-album items get their thumbnails through
// the online finder the owner hands over, when the main window relays the
// service's WM_ONLINE_ITEM_READY.
#pragma once

#include "render/ImageRenderWnd.h"

class RenderCell;
class RenderCellFactory;
class WrapCore;
class WrapCoreFinder;
class WrapCoreList;

class UISingleSelectWnd : public ImageRenderWnd {
public:
    static constexpr int kCellSide = 86;

    UISingleSelectWnd();
    ~UISingleSelectWnd() override;

    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // A cell per item the factory makes one for; the strip listens to each.
    void AddItems(const WrapCoreList& items, RenderCellFactory& factory);
    // The item of the first selected cell, or null.
    WrapCore* GetSelectedItem() const;
    // Selects that item's cell alone and scrolls it into view; an item
    // without a cell deselects every cell.
    void SelectItem(WrapCore* item);
    // Removes and deletes the item's cell, then the cells whose file is gone.
    void RemoveItem(WrapCore* item);

    // The finder of online-album items (not owned; null: none), which makes
    // an item's thumbnail when the service says it arrived.
    void SetOnlineFinder(WrapCoreFinder* finder) { m_onlineFinder = finder; }
    WrapCoreFinder* GetOnlineFinder() const { return m_onlineFinder; }

    // The width of the strip and its vertical scroll bar that shows the cells
    // whole beside the bar (cells come in the size their kind asks, wider
    // than kCellSide).
    int WholeCellsWidth() const;

    void RecalcLayout() override;

protected:
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    // wParam: the number of the online item that became ready.
    afx_msg LRESULT OnOnlineItemReady(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void StopListening();
    // Scrolls the least that shows the cell whole (its top when it is taller
    // than the strip).
    void ScrollIntoView(RenderCell* cell);

    WrapCoreFinder* m_onlineFinder { nullptr };
};
