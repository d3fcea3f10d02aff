// The browser's main list: the grid of thumbnails of the current location.
// The browse scene hands it a finder through PhotoListView; the list turns
// the finder's found and removed items into cells, sorts them through the
// finder (a further part of a listing is merged into them, the cell at the
// top of the view kept there), lays them out row by row and lets each cell glide from where it is
// to where it belongs, drawing every cell into the shared back buffer on a
// 33 ms tick. It handles selection by mouse and keys (click, Shift range,
// Ctrl toggle at button-up, rubber band, Ctrl+A), double-click opening, the
// context menu, drag out, drop in, reordering inside the list and the
// clipboard. The display mode, sort mode and sort direction are read from
// "Settings\Browser" at creation and written back at destruction, under the
// names of the scene and group that made the list.
//
// User-interface thread only, apart from its ticker thread, which only posts
// WM_TICK while the window exists, is shown and enabled, and no tick is waiting.
#pragma once

#include "browser/PhotoListView.h"
#include "browser/WindowTicker.h"
#include "render/ImageRenderWnd.h"
#include "uikit/DragAutoScroller.h"
#include "uikit/UIDropTargetAdapter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class ContextMenuBuilder;
class RenderCell;
class RenderCellFactory;
class UIDragImageWnd;
class UIMarqueeWnd;

class UIThumbnailListWnd : public ImageRenderWnd, public PhotoListView {
public:
    static constexpr int kLeftMargin = 10;
    static constexpr int kTopMargin = 10;
    static constexpr int kWidthReserve = 13;
    static constexpr const char* kSettingsSubkey = "Settings\\Browser";

    UIThumbnailListWnd(COLORREF background, BOOL selectNewItems, BOOL dropTarget);
    ~UIThumbnailListWnd() override;

    // A visible child; with `singleSelection` every click selects exactly the
    // clicked cell.
    BOOL Create(const RECT& rect, CWnd* parent, UINT id, BOOL singleSelection);

    // Both store the value, sort and answer the previous one.
    int SetSortMode(int mode);
    BOOL SetSortDescending(BOOL descending);
    int GetSortMode() const { return m_sortMode; }
    BOOL IsSortDescending() const { return m_sortDescending; }
    // Answers the previous factory.
    std::unique_ptr<RenderCellFactory> SetCellFactory(std::unique_ptr<RenderCellFactory> factory);
    void SetContextMenuBuilder(std::unique_ptr<ContextMenuBuilder> builder);
    // Drops the cells of vanished files; with `resetThumbnails` the others'
    // thumbnails are made again. TRUE.
    BOOL Refresh(BOOL resetThumbnails);
    const std::string& GetSettingsPrefix() const { return m_settingsPrefix; }
    // How long a tick may spend before it leaves the changed cells it has not
    // drawn yet to the next tick (a group of touching cells is drawn whole);
    // INFINITE draws all in every tick. Answers the previous budget.
    DWORD SetTickBudget(DWORD milliseconds);

    // PhotoListView
    DWORD ViewKind() const override { return kThumbnailListKind; }
    int SetWrapCoreFinder(WrapCoreFinder* finder) override;
    WrapCoreFinder* GetFinder() const override { return m_finder.get(); }
    BOOL GetSelectedItems(WrapCoreList* list) override;
    BOOL GetSelectedFiles(WrapCoreList* list) override;
    BOOL GetSelectedAll(WrapCoreList* list) override;
    BOOL GetAllItems(WrapCoreList* list) override;
    BOOL GetAllFiles(WrapCoreList* list) override;
    bool HasAvailableFile() override;
    int VisitSelection(const std::function<bool(WrapCore*)>& visit) override;
    unsigned long long SelectionStamp() const override { return m_selection.changes; }
    BOOL Clear() override;
    int Count() override { return static_cast<int>(m_cells.size()); }
    BOOL SelectAll() override;
    BOOL SelectNone() override;
    BOOL OnOptionsChanged(BOOL resetThumbnails) override;
    int GetDisplayMode() override { return m_displayMode; }
    int SetDisplayMode(int mode) override;
    BOOL CopyToClipboard(BOOL cut) override;

    void RecalcLayout() override;
    int OnScrolled(int x, int y, int dx, int dy) override;

    // Gives every cell whose place a part of a listing left waiting its place
    // now. A part lays out at once only the cells in view and those that
    // showed or still move; the rest go to their places (out of sight, so at
    // once) when the listing pauses, or here, before whatever reads every
    // cell's place.
    void LayOutWaitingCells();
    // The cell size of the display mode for a cell of natural size `natural`.
    static SIZE CalcCellSize(SIZE natural, int displayMode, int availableWidth);
    int SelectedCount() const;
    BOOL IsDragging() const { return m_dragging; }
    // The registered format that marks this window's own drags.
    UINT GetDragCreditFormat() const { return m_dragFormat; }

    // Drop interface (client coordinates).
    DROPEFFECT OnDragEnter(COleDataObject* data, DWORD keyState, int x, int y) override;
    DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, int x, int y) override;
    BOOL OnDrop(COleDataObject* data, DROPEFFECT effect, int x, int y) override;
    DROPEFFECT OnDropEx(COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList, int x, int y) override;
    void OnDragLeave() override;
    DROPEFFECT OnDragScroll(DWORD keyState, int x, int y) override;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT create);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg LRESULT OnTick(WPARAM, LPARAM);
    afx_msg LRESULT OnItemsFound(WPARAM wParam, LPARAM);
    afx_msg LRESULT OnListThumbnailReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOnlineItemReady(WPARAM wParam, LPARAM);
    afx_msg void OnEditCopy();
    afx_msg void OnEditCut();
    afx_msg void OnEditPaste();
    afx_msg void OnUpdateEditPaste(CCmdUI* ui);
    DECLARE_MESSAGE_MAP()

private:
    void OnButtonDown(CPoint point, UINT flags);
    void OnButtonUp(BOOL reduce, UINT flags);
    RenderCell* HitCell(CPoint scrolled);
    void DeleteCells();
    void DeleteCell(RenderCell* cell);
    RenderCell* MakeCell(WrapCore* item);
    // The start place of the cell at `index`: on its row, beyond the right edge.
    void PlaceAtStart(RenderCell* cell, int index);
    SIZE CellSize() const;
    // Sorts every cell and lays them out again.
    int ApplySort();
    // Sorts every cell; what the finder answered.
    BOOL SortAll();
    // Puts the cells from `kept` on (`added`, just made) in order among the
    // others; the index of the first cell that moved.
    size_t InsertInOrder(size_t kept, const std::vector<RenderCell*>& added);
    // Drops the cells of the removed items; the index of the first that went
    // (the count when none did). A dropped `anchor` becomes null, and a
    // dropped cell leaves `shown`.
    struct ShownCell {
        RenderCell* cell;
        size_t index;
    };
    size_t RemoveCells(WrapCoreList& removed, bool* folderChanged, RenderCell** anchor, std::vector<ShownCell>* shown);
    // The list shows a folder of the disk that is no longer there.
    bool FolderIsGone() const;
    // Selects the cells among `added` whose path the finder was asked to
    // select; the first of them in the grid, or null.
    RenderCell* SelectByPaths(const std::vector<RenderCell*>& added);
    void ScrollToCell(RenderCell* cell);
    // The first cell of the top line in view and its place from the view's
    // top (left in columns); null at the list's start.
    RenderCell* TopVisibleCell(LONG* offset);
    // Lays out the cells from `first` on (all when the grid changed) and
    // scrolls so that `anchor` stands `anchorOffset` from the view's top;
    // whether a cell laid out shows in the view (its picture must be drawn).
    // Of the cells from `first` on only those in view at the new position,
    // those among `shownBefore` (with their indices before the change, which
    // added `added` cells and removed `removed`) and the moving ones are laid
    // out at once; the others wait (m_waitingFrom).
    bool LayoutFrom(size_t first, RenderCell* anchor, LONG anchorOffset, const std::vector<ShownCell>& shownBefore = {},
                    size_t added = 0, size_t removed = 0);
    // The cells of the lines in view at `scroll`, a line more each side, as
    // indices [first, last) into m_cells, on m_grid.
    std::pair<size_t, size_t> LinesInView(CPoint scroll) const;
    std::vector<ShownCell> CellsInView() const;
    // The index on m_grid of the cell whose place is `target` (SIZE_MAX: none).
    size_t IndexOfTarget(const RECT& target) const;
    // The cell at `index` to its place on m_grid: one whose place or way
    // shows in `view` glides (joins m_moving), another goes at once; whether
    // it shows.
    bool PlaceCell(size_t index, const RECT& view);
    // A waiting cell to its place: it was out of sight when its place
    // changed, so it goes there at once (a moving one keeps gliding).
    // One that moves where the view (scrolled coordinates) shows leaves
    // damage where it was and where it goes.
    void PlaceWaitingCell(size_t index, const RECT& view);
    // Gives the cell its place; its shown rectangle keeps where it stands
    // and takes the place's size.
    void LayOutCell(RenderCell* cell, const RECT& target);
    // The client area in scrolled coordinates.
    RECT ViewRect() const;
    // The waiting cells in the lines in view.
    void LayOutWaitingInView();
    // Up to `count` waiting cells, from the first; whether some still wait.
    bool LayOutWaiting(size_t count);
    // Scrolls to `position` (within the limits) unless the view is there.
    void ScrollIfMoved(CPoint position);
    // `position` within the scroll limits.
    CPoint ClampedScroll(CPoint position) const;
    // The view is about to scroll by `moveBy` to keep its top cell: the
    // cells it showed (`shownBefore`, and those moving) move along, so that
    // they keep their place on the screen and glide from there.
    void FollowView(CPoint moveBy, const std::vector<ShownCell>& shownBefore);
    void KeepAtTop(RenderCell* anchor, LONG offset);
    // One step of every cell near the view; the places (scrolled
    // coordinates) of those that changed, where they were and where they
    // are, join m_damage.
    BOOL StepCells();
    // Draws every cell in view again, over a cleared view (the caller clears
    // it), and marks the back buffer as holding the list's frame.
    void RenderCells();
    // Draws again only what m_damage covers: the cells that meet it, drawn
    // whole over their cleared places and the damage, in the order of the
    // whole frame, so that the picture is the one RenderCells would draw;
    // and invalidates only that much of the window. A tick in which a few
    // cells changed costs those cells, not the view.
    void RenderDamage();
    // The cells near the view in the order a frame draws them: by their
    // places in reading order (the thumbnails waited for are raised in it).
    std::vector<RenderCell*> CellsInDrawingOrder() const;
    // Adds a place (scrolled coordinates) that the next frame draws again.
    void AddDamage(const RECT& place);
    // The cells whose shown rectangle may meet the client area, in no order:
    // those the last layout put in view and those still moving (every cell
    // while the layout is out of date). A tick and a render pass cost what is
    // in view, not what the folder holds.
    std::vector<RenderCell*> CellsNearView() const;
    // Every cell that is not where the layout put it, or changed, joins
    // m_moving; one that will not show until it settles is put there at once.
    void CollectMovingCells();
    void ClearBackBuffer();
    void SetAllSelected(BOOL selected);
    void TellSelection(int selected, int total);
    void TellParent(UINT message, WPARAM wParam, LPARAM lParam, bool post);
    void MarkAllDirty();
    template <class Keep> BOOL CollectItems(WrapCoreList* list, bool selectedOnly, Keep keep);
    void ReadSettings();
    void WriteSettings() const;
    void BeginDrag();
    void CreateDragImage();
    void DestroyDragImage();
    void RegisterDragFormat();
    bool IsOwnDrag(COleDataObject* data) const;
    void Reorder();
    void PostRefreshIfUnhandled(int handled);

    COLORREF m_listBackground;
    BOOL m_selectNewItems;
    BOOL m_dropTarget;
    BOOL m_singleSelection { FALSE };
    std::unique_ptr<WrapCoreFinder> m_finder;
    std::unique_ptr<RenderCellFactory> m_cellFactory;
    std::unique_ptr<ContextMenuBuilder> m_menuBuilder;
    int m_displayMode { 0 };
    int m_sortMode { 1 };
    BOOL m_sortDescending { FALSE };
    std::string m_settingsPrefix;

    // The grid of the last layout: cells of `lines` to a row (to a column
    // when the rows fill the height), each `cell` large.
    struct Grid {
        bool rows { true };
        int lines { 0 };
        SIZE cell {};
        size_t count { 0 };
    };
    Grid m_grid;
    Grid GridFor(const CRect& client, SIZE size, size_t count) const;
    // The target of the cell at `index` on m_grid.
    RECT TargetOf(size_t index) const;
    SIZE GridScrollSize(const CRect& client) const;
    // Cells still moving towards their place (or changed) out of view, and
    // whether every cell must be looked at for them (a layout moved them).
    std::unordered_set<RenderCell*> m_moving;
    BOOL m_collectMoving { TRUE };
    // A layout for a new size puts the cells in their places at once, without the glide.
    BOOL m_placeAtOnce { FALSE };
    // The cells made in one message of a listing; the rest of its part, and
    // of a re-read the finder does in slices, follow on the timer kRestTimer
    // (as OnItemsFound(ItemsFound::More, kRestOfPart)).
    static constexpr size_t kCellsPerSlice = 250;
    static constexpr LPARAM kRestOfPart = 1;
    static constexpr UINT_PTR kRestTimer = 0x4C52;
    // The cells from this index on may stand where an earlier layout put
    // them (SIZE_MAX: none), except those laid out since: while a listing
    // sorted by size lands parts all over the order, each part moves every
    // cell after its first place, and laying all of them out took longer than
    // a frame. They are laid out kCellsPerLayoutSlice at a time on
    // kLayoutTimer, once no part came for kLayoutDelay ms.
    size_t m_waitingFrom { SIZE_MAX };
    static constexpr UINT_PTR kLayoutTimer = 0x4C4C;
    static constexpr UINT kLayoutDelay = 50;
    static constexpr size_t kCellsPerLayoutSlice = 8192;
    // Each item's cell: a ready thumbnail finds its cell without a search.
    // A tree, not a hash table: a table grown as a listing's parts come is
    // rehashed whole in one message, and one sized for the whole folder at
    // the first part takes hundreds of new pages in that message (each a
    // fault, 20-80 us on a busy machine); a tree takes a node a cell.
    std::map<const WrapCore*, RenderCell*> m_cellOfItem;
    // Every cell counts its selection here: how many are selected is asked
    // for every part of a listing, and a pass over 100,000 cells each time
    // held the listing's messages up.
    CellSelectionTally m_selection;

    BOOL m_framePending { FALSE };
    // The whole view is drawn again at the next tick.
    BOOL m_renderRequested { FALSE };
    // Places (scrolled coordinates) that the next tick draws again: cells
    // moved, changed, gone or given their thumbnails. Only while the back
    // buffer holds this list's last frame (m_frameValid) is a tick drawn from
    // them alone; a cleared buffer, or one the calendar view drew into while
    // the list was hidden, is drawn whole.
    std::vector<RECT> m_damage;
    BOOL m_frameValid { FALSE };
    // Since the frame in the back buffer was drawn: where each cell moved
    // since stood in it, the cells whose look changed (selected, hot, a
    // thumbnail arrived) and the places of cells gone in view. A cell that only
    // moved, stood wholly in view and overlaps no other cell there or where
    // it goes is copied from the frame instead of drawn: a part landing
    // before the view moves every cell in it.
    std::unordered_map<RenderCell*, RECT> m_drawnAt;
    std::unordered_set<RenderCell*> m_newLook;
    std::vector<RECT> m_goneAt;
    // The pixels of the cells copied in a tick, kept from tick to tick: on
    // this kind of machine memory new to the process costs a fault a page,
    // and a tick that moved forty cells took 5-28 ms of processor time to
    // allocate their copies afresh.
    std::vector<BYTE> m_movedPixels;
    // The tick's budget (SetTickBudget) and when the tick being handled began.
    static constexpr DWORD kTickBudgetMs = 8;
    DWORD m_tickBudget { kTickBudgetMs };
    // In nanoseconds of the steady clock, so that this header, read by many
    // files, needs no clock types.
    int64_t m_tickStartNs { 0 };
    // Whether the tick being handled has used its budget.
    bool OverTickBudget() const;
    // Forgets what the last frame held of the cells (a new frame is drawn).
    void FrameDrawn();
    BOOL m_raiseVisible { TRUE };
    // The cells stand in the finder's order of the sort mode and direction
    // (not after the user reordered them), by keys as they were when the
    // finder had changed them this many times: a part is merged in.
    BOOL m_ordered { FALSE };
    unsigned m_keyChangesAtSort { 0 };
    // Sorted by shooting date: the items undated at the last sort or merge;
    // one whose date arrived with its thumbnail since sets m_datesArrived,
    // and the cells are sorted again on the next tick.
    std::unordered_set<const WrapCore*> m_undatedAtSort;
    BOOL m_datesArrived { FALSE };
    // The cell a part last kept at the top of the view, its place from the
    // view's top and the scroll position that left.
    RenderCell* m_keptTop { nullptr };
    LONG m_keptTopOffset { 0 };
    CPoint m_keptTopScroll;
    BOOL m_buttonDown { FALSE };
    RenderCell* m_pressedCell { nullptr };
    RenderCell* m_anchorCell { nullptr };
    CPoint m_pressPoint;
    BOOL m_pendingClick { FALSE };
    std::unique_ptr<UIMarqueeWnd> m_band;
    std::vector<RenderCell*> m_bandCells;
    DragAutoScroller m_autoScroller;
    UIDropTargetAdapter m_dropAdapter;
    BOOL m_dropRegistered { FALSE };

    // Drag and drop.
    BOOL m_dragging { FALSE };
    std::unique_ptr<UIDragImageWnd> m_dragImageWnd;
    std::unique_ptr<TImage> m_dragImage;
    CPoint m_hotSpot;
    RenderCell* m_dropHitCell { nullptr };
    RenderCell* m_insertBefore { nullptr };
    bool m_insertAtEnd { false };
    RECT m_marker { -1, -1, -1, -1 };
    UINT m_dragFormat { 0 };

    ThumbnailListTicker m_ticker;
};
