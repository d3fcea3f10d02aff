#include "browser/UIThumbnailListWnd.h"

#include "appshared/SceneManager.h"
#include "browser/BrowseCommandRules.h"
#include "browser/ContextMenuBuilder.h"
#include "env/PrivateMessages.h"
#include "env/RegKey.h"
#include "render/DataCacheManager.h"
#include "render/RenderCell.h"
#include "render/RenderCellCaption.h"
#include "render/RenderCellFactory.h"
#include "render/RenderScheduler.h"
#include "render/ShellDropBlocks.h"
#include "render/VLOleDataSourceForDelayRendering.h"
#include "render/WrapCoreFinder.h"
#include "render/WrapCoreFinderFactory.h"
#include "render/WrapCoreList.h"
#include "resources/browser_ids.h"
#include "uikit/UIDragImageWnd.h"
#include "uikit/UIMarqueeWnd.h"

#include "afxmsg.h"
#include "duzo_image.h"
#include "gdi.h"
#include "kernel.h"
#include "user_clipboard.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <strings.h>

namespace {

// Whether the photo's shooting date is known.
bool IsDated(const WrapCore* item)
{
    const FILETIME date = item ? item->GetStoredPhotoDate() : FILETIME {};
    return date.dwLowDateTime != 0 || date.dwHighDateTime != 0;
}

// ASCII letters in lower case, as strcasecmp compares them.
std::string LowerCase(const char* text)
{
    std::string lower(text ? text : "");
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

constexpr COLORREF kBandColor = RGB(128, 128, 128);
constexpr COLORREF kMarkerColor = RGB(0, 128, 128);
constexpr COLORREF kMarqueeColor = RGB(0, 0, 128);
constexpr int kMarkerThickness = 4;
constexpr int kDragScrollStep = 32;

bool KeyHeld(int key) { return (GetKeyState(key) & 0x8000) != 0; }

bool IsFolderItem(const WrapCore* item) { return item && item->GetItemType() == ItemType::Folder; }

bool RectsMeet(const RECT& a, const RECT& b)
{
    RECT meet {};
    return IntersectRect(&meet, &a, &b) != FALSE;
}

// Where a glide into `view` from `current` (out of sight) starts: just
// beyond the view's edge on the side it comes from. A cell made while a large
// folder is listed starts on its row at the end of the list, which can be a
// million pixels below; at a quarter of the way per tick it would take
// seconds to come into view, and a listing whose parts keep landing in view
// would show it blank all along.
RECT StartAtViewEdge(const RECT& current, const RECT& view)
{
    const LONG width = current.right - current.left;
    const LONG height = current.bottom - current.top;
    const LONG left = std::clamp<LONG>(current.left, view.left - width, view.right);
    const LONG top = std::clamp<LONG>(current.top, view.top - height, view.bottom);
    return RECT { left, top, left + width, top + height };
}

RECT Normalised(POINT a, POINT b)
{
    return RECT { std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y) };
}

} // namespace

BEGIN_MESSAGE_MAP(UIThumbnailListWnd, ImageRenderWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_WM_SHOWWINDOW()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_RBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KEYDOWN()
    ON_MESSAGE(WM_TICK, OnTick)
    ON_MESSAGE(WM_ITEMS_FOUND, OnItemsFound)
    ON_MESSAGE(WM_THUMBNAIL_READY, OnListThumbnailReady)
    ON_MESSAGE(WM_ONLINE_ITEM_READY, OnOnlineItemReady)
    ON_COMMAND(ID_BROWSE_COPY, OnEditCopy)
    ON_COMMAND(ID_BROWSE_CUT, OnEditCut)
    ON_COMMAND(ID_BROWSE_PASTE, OnEditPaste)
    ON_UPDATE_COMMAND_UI(ID_BROWSE_PASTE, OnUpdateEditPaste)
END_MESSAGE_MAP()

UIThumbnailListWnd::UIThumbnailListWnd(COLORREF background, BOOL selectNewItems, BOOL dropTarget)
    : ImageRenderWnd(background, nullptr, kLeftMargin, kTopMargin, kWidthReserve), m_listBackground(background),
      m_selectNewItems(selectNewItems), m_dropTarget(dropTarget)
{
    // The back buffer holds the client area's picture: a scroll draws it
    // again, so the window's old pixels need not be moved first.
    SetScrollNotify(TRUE);
    SetRedrawOnScroll(TRUE);
}

UIThumbnailListWnd::~UIThumbnailListWnd()
{
    m_ticker.Stop();
    DeleteCells();
    DestroyDragImage();
}

BOOL UIThumbnailListWnd::Create(const RECT& rect, CWnd* parent, UINT id, BOOL singleSelection)
{
    m_singleSelection = singleSelection;
    return ImageRenderWnd::Create(&rect, parent, id);
}

// ---- set-up

int UIThumbnailListWnd::SetSortMode(int mode)
{
    const int old = m_sortMode;
    m_sortMode = mode;
    ApplySort();
    return old;
}

BOOL UIThumbnailListWnd::SetSortDescending(BOOL descending)
{
    const BOOL old = m_sortDescending;
    m_sortDescending = descending ? TRUE : FALSE;
    ApplySort();
    return old;
}

std::unique_ptr<RenderCellFactory> UIThumbnailListWnd::SetCellFactory(std::unique_ptr<RenderCellFactory> factory)
{
    std::swap(m_cellFactory, factory);
    return factory;
}

void UIThumbnailListWnd::SetContextMenuBuilder(std::unique_ptr<ContextMenuBuilder> builder)
{
    m_menuBuilder = std::move(builder);
}

// ---- creation and destruction

int UIThumbnailListWnd::OnCreate(LPCREATESTRUCT create)
{
    if (ImageRenderWnd::OnCreate(create) == -1)
        return -1;
    ReadSettings();
    m_autoScroller.Start(this);
    PrepareWhiteCanvasImage(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // The first frame of a listing draws every caption in view: the font is
    // loaded and its glyphs made here, with the window, not in that frame.
    RenderCellCaption::PrepareCaptionText();
    m_ticker.Start(m_hWnd);
    if (m_dropTarget) {
        RegisterDragFormat();
        m_dropAdapter.SetHandler(this);
        m_dropRegistered = m_dropAdapter.Register(this);
    }
    TellParent(WM_ITEM_PICKED, 0, 0, false);
    return 0;
}

void UIThumbnailListWnd::OnDestroy()
{
    m_autoScroller.Stop();
    if (m_dropRegistered) {
        m_dropAdapter.Revoke();
        m_dropRegistered = FALSE;
    }
    if (m_band) {
        if (m_band->m_hWnd)
            m_band->DestroyWindow();
        m_band.reset();
    }
    WriteSettings();
    m_ticker.Stop();
    ImageRenderWnd::OnDestroy();
}

void UIThumbnailListWnd::ReadSettings()
{
    SceneManager* manager = GetSceneManager();
    const std::string scene = manager && manager->GetCurrentScene() ? manager->GetCurrentScene() : "";
    const std::string group = manager ? manager->GetCurrentGroup() : "";
    m_settingsPrefix = scene + " - " + group;
    RegKey key(RegKey::UserProgramVersion, kSettingsSubkey);
    // The settings file is outside input: a mode the list does not have keeps
    // the current one (the views size their cells by the display mode, and a
    // list in no sort order would stay unsorted).
    DWORD value = 0;
    if (key.GetDWORD((m_settingsPrefix + " - DisplayMode").c_str(), &value) && value <= 3)
        m_displayMode = static_cast<int>(value);
    if (key.GetDWORD((m_settingsPrefix + " - SortMode").c_str(), &value) && value >= static_cast<DWORD>(SortMode::Path)
        && value <= static_cast<DWORD>(SortMode::Name))
        m_sortMode = static_cast<int>(value);
    if (key.GetDWORD((m_settingsPrefix + " - SortDescending").c_str(), &value))
        m_sortDescending = value ? TRUE : FALSE;
}

void UIThumbnailListWnd::WriteSettings() const
{
    RegKey key(RegKey::UserProgramVersion, kSettingsSubkey);
    key.SetDWORD((m_settingsPrefix + " - DisplayMode").c_str(), static_cast<DWORD>(m_displayMode));
    key.SetDWORD((m_settingsPrefix + " - SortMode").c_str(), static_cast<DWORD>(m_sortMode));
    key.SetDWORD((m_settingsPrefix + " - SortDescending").c_str(), m_sortDescending ? 1u : 0u);
}

// ---- cells

void UIThumbnailListWnd::DeleteCell(RenderCell* cell)
{
    if (cell == m_pressedCell)
        m_pressedCell = nullptr;
    if (cell == m_anchorCell)
        m_anchorCell = nullptr;
    if (cell == m_hotCell)
        m_hotCell = nullptr;
    if (cell == m_dropHitCell)
        m_dropHitCell = nullptr;
    if (cell == m_insertBefore)
        m_insertBefore = nullptr;
    if (cell == m_keptTop)
        m_keptTop = nullptr;
    m_bandCells.erase(std::remove(m_bandCells.begin(), m_bandCells.end(), cell), m_bandCells.end());
    m_moving.erase(cell);
    m_drawnAt.erase(cell);
    m_newLook.erase(cell);
    if (const auto found = m_cellOfItem.find(cell->GetItem()); found != m_cellOfItem.end() && found->second == cell) {
        m_cellOfItem.erase(found);
        m_undatedAtSort.erase(cell->GetItem());
    }
    delete cell;
}

void UIThumbnailListWnd::DeleteCells()
{
    std::vector<RenderCell*> cells;
    cells.swap(m_cells);
    for (RenderCell* cell : cells)
        DeleteCell(cell);
    m_moving.clear();
    m_cellOfItem.clear();
    m_undatedAtSort.clear();
    FrameDrawn();
    m_frameValid = FALSE;
    m_ordered = FALSE;
    m_waitingFrom = SIZE_MAX;
}

SIZE UIThumbnailListWnd::CalcCellSize(SIZE natural, int displayMode, int availableWidth)
{
    switch (displayMode) {
    case 1: return SIZE { natural.cx * 3 / 2, natural.cy * 3 / 2 };
    case 2: return SIZE { natural.cx * 3, natural.cy * 3 };
    case 3: return SIZE { availableWidth, natural.cy / 2 };
    default: return natural;
    }
}

SIZE UIThumbnailListWnd::CellSize() const
{
    if (m_cells.empty())
        return SIZE {};
    CRect client;
    GetClientRect(&client);
    return CalcCellSize(*m_cells.front()->GetBaseSize(), m_displayMode, client.Width() - kWidthReserve);
}

void UIThumbnailListWnd::PlaceAtStart(RenderCell* cell, int index)
{
    CRect client;
    GetClientRect(&client);
    const SIZE size = CellSize();
    if (size.cx <= 0 || size.cy <= 0)
        return;
    const int columns = (client.Width() - kWidthReserve) / size.cx;
    const int row = columns > 0 ? (index + columns) / columns : 0; // ceiling((index + 1) / columns)
    const RECT start { client.Width(), kTopMargin + size.cy * (row - 1), client.Width() + size.cx,
                       kTopMargin + size.cy * row };
    cell->SetCurrentRect(&start);
}

RenderCell* UIThumbnailListWnd::MakeCell(WrapCore* item)
{
    if (!m_cellFactory || !item)
        return nullptr;
    RenderCell* cell = m_cellFactory->CreateCell(item, m_displayMode == 3);
    if (!cell)
        return nullptr;
    cell->SetNotifyWindow(m_hWnd);
    cell->SetSelectionTally(&m_selection);
    if (m_selectNewItems)
        cell->SetSelected(TRUE);
    PlaceAtStart(cell, static_cast<int>(m_cells.size()));
    m_cellOfItem.emplace(cell->GetItem(), cell);
    return cell;
}

RenderCell* UIThumbnailListWnd::HitCell(CPoint scrolled)
{
    LayOutWaitingCells();
    for (RenderCell* cell : m_cells)
        if (cell->HitTest(&scrolled, 0))
            return cell;
    return nullptr;
}

void UIThumbnailListWnd::MarkAllDirty()
{
    // Every visible cell is drawn again at the next pass.
    m_renderRequested = TRUE;
}

// ---- PhotoListView

int UIThumbnailListWnd::SetWrapCoreFinder(WrapCoreFinder* finder)
{
    std::unique_ptr<WrapCoreFinder> next(finder);
    if (m_finder)
        m_finder->StopFinding();
    ClearBackBuffer();
    m_anchorCell = nullptr;
    DeleteCells();
    m_finder.reset();
    if (next) {
        DataCacheManager* manager = GetDataCacheManager();
        manager->GetScheduler().CancelAll();
        m_finder = std::move(next);
        m_finder->SetListOrder(m_sortMode, m_sortDescending);
        m_finder->StartToFind(m_hWnd, manager);
    }
    RecalcLayout();
    return 1;
}

template <class Keep> BOOL UIThumbnailListWnd::CollectItems(WrapCoreList* list, bool selectedOnly, Keep keep)
{
    if (!list)
        return FALSE;
    // The selected cells are counted: the pass ends at the last of them.
    int selectedLeft = m_selection.selected;
    for (RenderCell* cell : m_cells) {
        if (selectedOnly && selectedLeft <= 0)
            break;
        if (selectedOnly && !cell->IsSelected())
            continue;
        --selectedLeft;
        WrapCore* item = cell->GetItem();
        if (item && keep(item))
            list->Add(item);
    }
    return TRUE;
}

int UIThumbnailListWnd::VisitSelection(const std::function<bool(WrapCore*)>& visit)
{
    int selectedLeft = m_selection.selected;
    for (RenderCell* cell : m_cells) {
        if (selectedLeft <= 0)
            break;
        if (!cell->IsSelected())
            continue;
        --selectedLeft;
        if (WrapCore* item = cell->GetItem(); item && !visit(item))
            break;
    }
    return m_selection.selected;
}

BOOL UIThumbnailListWnd::GetSelectedItems(WrapCoreList* list)
{
    return CollectItems(list, true, [](WrapCore* item) { return IsAvailable(item); });
}

BOOL UIThumbnailListWnd::GetSelectedFiles(WrapCoreList* list)
{
    return CollectItems(list, true, [](WrapCore* item) { return !IsContainer(item) && IsAvailable(item); });
}

BOOL UIThumbnailListWnd::GetSelectedAll(WrapCoreList* list)
{
    return CollectItems(list, true, [](WrapCore*) { return true; });
}

BOOL UIThumbnailListWnd::GetAllItems(WrapCoreList* list)
{
    return CollectItems(list, false, [](WrapCore*) { return true; });
}

BOOL UIThumbnailListWnd::GetAllFiles(WrapCoreList* list)
{
    return CollectItems(list, false, [](WrapCore* item) { return !IsContainer(item) && IsAvailable(item); });
}

bool UIThumbnailListWnd::HasAvailableFile()
{
    // Each cell asked costs a look at the disk: the first file found ends it.
    return std::any_of(m_cells.begin(), m_cells.end(), [](RenderCell* cell) {
        const WrapCore* item = cell->GetItem();
        return item && !IsContainer(item) && IsAvailable(item);
    });
}

BOOL UIThumbnailListWnd::Clear()
{
    DeleteCells();
    RecalcLayout();
    Invalidate(FALSE);
    return 1;
}

int UIThumbnailListWnd::SelectedCount() const { return m_selection.selected; }

void UIThumbnailListWnd::SetAllSelected(BOOL selected)
{
    for (RenderCell* cell : m_cells)
        cell->SetSelected(selected);
    m_renderRequested = TRUE;
    Invalidate(FALSE);
}

BOOL UIThumbnailListWnd::SelectAll()
{
    SetAllSelected(TRUE);
    TellSelection(Count(), Count());
    return 1;
}

BOOL UIThumbnailListWnd::SelectNone()
{
    SetAllSelected(FALSE);
    TellSelection(0, Count());
    return 1;
}

BOOL UIThumbnailListWnd::OnOptionsChanged(BOOL resetThumbnails) { return Refresh(resetThumbnails); }

BOOL UIThumbnailListWnd::Refresh(BOOL resetThumbnails)
{
    PhotoListView::OnOptionsChanged(resetThumbnails);
    std::vector<RenderCell*> kept;
    bool removed = false;
    for (RenderCell* cell : m_cells) {
        const char* path = cell->GetPath();
        if (path && !IsRemotePhoto(cell->GetItem()) && GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
            DeleteCell(cell);
            removed = true;
        } else {
            kept.push_back(cell);
        }
    }
    m_cells.swap(kept);
    if (resetThumbnails) {
        for (RenderCell* cell : m_cells)
            if (WrapCore* item = cell->GetItem())
                item->ResetThumbnail();
        // Their dates went with the thumbnails: a part merged later would
        // go by an order the cells no longer have.
        m_ordered = FALSE;
    }
    RecalcLayout();
    // A photo whose file went was maybe chosen: the scene's bar of links
    // would still describe it.
    if (removed)
        TellSelection(SelectedCount(), Count());
    return 1;
}

int UIThumbnailListWnd::SetDisplayMode(int mode)
{
    const int old = m_displayMode;
    m_displayMode = mode;
    if (old == 3 || mode == 3)
        for (RenderCell* cell : m_cells)
            cell->SetDetails(mode == 3);
    RecalcLayout();
    return old;
}

void UIThumbnailListWnd::TellParent(UINT message, WPARAM wParam, LPARAM lParam, bool post)
{
    HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (!parent)
        return;
    if (post)
        ::PostMessage(parent, message, wParam, lParam);
    else
        ::SendMessage(parent, message, wParam, lParam);
}

void UIThumbnailListWnd::TellSelection(int selected, int total)
{
    TellParent(WM_ITEM_PICKED, static_cast<WPARAM>(selected), static_cast<LPARAM>(total), false);
}

// ---- listing

LRESULT UIThumbnailListWnd::OnItemsFound(WPARAM wParam, LPARAM lParam)
{
    GetDataCacheManager();
    if (!m_finder) {
        RecalcLayout();
        Invalidate(FALSE);
        return 0;
    }
    bool folderChanged = false;
    // The cell at the top of the view stays there while cells come and go
    // before it.
    LONG anchorOffset = 0;
    RenderCell* anchor = TopVisibleCell(&anchorOffset);
    // Those that show now may have to leave the view: they are laid out at
    // once, wherever the change moves them.
    std::vector<ShownCell> shownBefore = CellsInView();
    // The rest of a part taken in before: the finder is not asked again (once
    // its listing has ended, that would read the whole folder once more).
    const bool rest = lParam == kRestOfPart;
    if (!rest)
        m_finder->Refresh(m_finder.get());
    const BOOL refreshLeft = rest && m_finder->ContinueRefresh();
    WrapCoreList taken;
    m_finder->TakeRemoved(&taken);
    const size_t cellsBefore = m_cells.size();
    size_t firstMoved = RemoveCells(taken, &folderChanged, &anchor, &shownBefore);
    const size_t removedCount = cellsBefore - m_cells.size();
    // The whole view is drawn again only for a new listing; else the cells
    // that move or change, and the places of those gone (RemoveCells), are
    // drawn at the next tick.
    bool redraw = false;
    taken.Clear();
    // A part of a listing or a change comes in slices of cells, each its own
    // message, so that a scroll, a paint or a tick waits for one slice only.
    const bool sliced = wParam != ItemsFound::Listed;
    const bool found = m_finder->TakeFound(&taken, sliced ? kCellsPerSlice : SIZE_MAX) != FALSE;
    // The rest on a timer, whose message comes after the user's input and the
    // paints waiting; a posted one would come before them.
    if ((sliced && m_finder->HasFound()) || refreshLeft || (!rest && m_finder->HasRefreshLeft()))
        SetTimer(kRestTimer, 0, nullptr);
    // The cells sized for the whole listing at once: doubled as they came,
    // they were copied in one slice (a megabyte of new memory at 65,536
    // cells).
    const size_t expected = std::max(m_finder->GetExpectedCount(), m_cells.size() + static_cast<size_t>(taken.Count()));
    m_cells.reserve(expected);
    std::vector<RenderCell*> added;
    for (const WrapCoreRef& item : taken) {
        folderChanged = folderChanged || IsFolderItem(item.Get());
        if (RenderCell* cell = MakeCell(item.Get())) {
            m_cells.push_back(cell);
            added.push_back(cell);
        }
    }
    if (wParam == ItemsFound::Listed && !m_cells.empty()) {
        // A date that comes later (with a thumbnail) sorts its cell again
        // on the tick after it arrives: nothing waits for dates here.
        ApplySort();
        for (size_t i = 0; i < m_cells.size(); ++i)
            PlaceAtStart(m_cells[i], static_cast<int>(i));
        redraw = true;
    } else {
        if (wParam == ItemsFound::More || (wParam == ItemsFound::Changed && found)) {
            // A further part of the listing, or photos renamed, pasted or
            // dropped into the folder: merged into the cells in order. The
            // cells shown stay where they are and the new ones slide in from
            // where MakeCell put them to their places.
            firstMoved = std::min(firstMoved, InsertInOrder(m_cells.size() - added.size(), added));
            m_raiseVisible = TRUE;
        }
        LayoutFrom(firstMoved, anchor, anchorOffset, shownBefore, added.size(), removedCount);
    }
    RenderCell* chosen = SelectByPaths(added);
    const int total = Count();
    TellSelection(m_selectNewItems ? total : SelectedCount(), total);
    if (wParam == ItemsFound::Changed && FolderIsGone()) {
        // Another program removed or renamed the folder shown: the parent
        // shows what is left of it, once this message is done with the cells.
        TellParent(WM_LIST_REBUILT, 0, 0, true);
    } else if (wParam == ItemsFound::Changed && folderChanged) {
        TellParent(WM_LIST_REBUILT, 0, 0, false);
    }
    if (chosen)
        ScrollToCell(chosen);
    if (m_keptTop)
        m_keptTopScroll = GetScrollPosition();
    // A part that lands below the view (the usual part of a long listing)
    // changes only the scroll bar: the picture is left as it is, so that the
    // interface thread does not draw and paint it again for every part. One
    // that lands in view moves cells, which the next tick draws where they
    // were and where they go.
    if (redraw || chosen) {
        m_renderRequested = TRUE;
        Invalidate(FALSE);
    }
    return 0;
}

bool UIThumbnailListWnd::FolderIsGone() const
{
    if (!m_finder || m_finder->GetFinderType() != FinderType::Folder)
        return false;
    const char* path = m_finder->GetPath();
    return path && *path && GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES;
}

size_t UIThumbnailListWnd::RemoveCells(WrapCoreList& removed, bool* folderChanged, RenderCell** anchor,
                                       std::vector<ShownCell>* shown)
{
    size_t firstRemoved = m_cells.size();
    if (removed.Count() == 0)
        return firstRemoved;
    std::unordered_set<RenderCell*> gone;
    for (const WrapCoreRef& item : removed) {
        *folderChanged = *folderChanged || IsFolderItem(item.Get());
        if (const auto found = m_cellOfItem.find(item.Get()); found != m_cellOfItem.end())
            gone.insert(found->second);
    }
    if (gone.empty())
        return firstRemoved;
    if (shown)
        shown->erase(std::remove_if(shown->begin(), shown->end(),
                                    [&](const ShownCell& at) { return gone.count(at.cell) != 0; }),
                     shown->end());
    std::vector<RenderCell*> kept;
    kept.reserve(m_cells.size());
    const RECT view = ViewRect();
    for (RenderCell* cell : m_cells) {
        if (!gone.count(cell)) {
            kept.push_back(cell);
            continue;
        }
        firstRemoved = std::min(firstRemoved, kept.size());
        if (cell == *anchor)
            *anchor = nullptr;
        // Nothing may be left to draw over its place; and a cell copied
        // from the frame must not take along what it showed of this one.
        const RECT& now = cell->GetCurrentRect();
        if (RectsMeet(now, view))
            AddDamage(now);
        const auto drawn = m_drawnAt.find(cell);
        const RECT framed = drawn != m_drawnAt.end() ? drawn->second : now;
        if (RectsMeet(framed, view))
            m_goneAt.push_back(framed);
        DeleteCell(cell);
    }
    m_cells.swap(kept);
    return firstRemoved;
}

size_t UIThumbnailListWnd::InsertInOrder(size_t kept, const std::vector<RenderCell*>& added)
{
    const size_t count = m_cells.size();
    if (kept >= count)
        return count;
    // The cells still stand in the order they were sorted in, by keys that
    // have not changed since: the new ones are merged in (by the part's size
    // and one copy of the pointers). Else, or when the finder does not sort,
    // all are sorted again.
    size_t firstMoved = 0;
    RenderCell** first = m_cells.data();
    if (kept > 0 && m_ordered && !m_datesArrived && m_finder->GetKeyChanges() == m_keyChangesAtSort
        && m_finder->MergeSorted(first, first + kept, first + count, m_sortMode, m_sortDescending, &firstMoved)) {
        if (m_sortMode == SortMode::PhotoDate)
            for (RenderCell* cell : added)
                if (!IsDated(cell->GetItem()))
                    m_undatedAtSort.insert(cell->GetItem());
        return firstMoved;
    }
    SortAll();
    return 0;
}

RenderCell* UIThumbnailListWnd::SelectByPaths(const std::vector<RenderCell*>& added)
{
    const std::vector<std::string>* paths = m_finder->GetSelectPaths();
    if (!paths)
        return nullptr;
    // Only the cells that came now: those before were looked at when they
    // came, and one the user left unselected since stays so.
    RenderCell* chosen = nullptr;
    if (!paths->empty() && !added.empty()) {
        std::unordered_set<std::string> wanted;
        for (const std::string& path : *paths)
            wanted.insert(LowerCase(path.c_str()));
        for (RenderCell* cell : added) {
            if (!cell->GetPath() || !wanted.count(LowerCase(cell->GetPath())))
                continue;
            // The first of them in the grid goes by the cells' places.
            if (!chosen)
                LayOutWaitingCells();
            cell->SetSelected(TRUE);
            const RECT& rect = *cell->GetItemRect();
            if (!chosen || rect.top < chosen->GetItemRect()->top
                || (rect.top == chosen->GetItemRect()->top && rect.left < chosen->GetItemRect()->left))
                chosen = cell;
        }
    }
    // A path may still be on its way in a later part.
    if (!m_finder->IsFinding())
        m_finder->SetSelectPaths(nullptr);
    return chosen;
}

void UIThumbnailListWnd::ScrollToCell(RenderCell* cell)
{
    LayOutWaitingCells();
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    const RECT rect = OffsetRectBy(*cell->GetItemRect(), -scroll.x, -scroll.y);
    if (rect.top < client.top || rect.bottom > client.bottom)
        ScrollToPosition(0, cell->GetItemRect()->top);
}

RenderCell* UIThumbnailListWnd::TopVisibleCell(LONG* offset)
{
    // The cell kept at the top for the last part, while the view has not
    // been scrolled since: cells that came before it in its line would
    // otherwise take its place as the first of the line.
    if (m_keptTop && GetScrollPosition() == m_keptTopScroll) {
        *offset = m_keptTopOffset;
        return m_keptTop;
    }
    m_keptTop = nullptr;
    if (m_cells.empty() || m_grid.count != m_cells.size() || m_grid.lines <= 0 || m_grid.cell.cx <= 0
        || m_grid.cell.cy <= 0)
        return nullptr;
    const CPoint scroll = GetScrollPosition();
    const LONG from = m_grid.rows ? scroll.y : scroll.x;
    // At its start the list stays at its start: cells that come before the
    // first show.
    if (from <= 0)
        return nullptr;
    LayOutWaitingInView();
    const LONG span = m_grid.rows ? m_grid.cell.cy : m_grid.cell.cx;
    const LONG margin = m_grid.rows ? kTopMargin : kLeftMargin;
    const long long line = std::max<long long>(0, (from - margin) / span);
    const size_t index = static_cast<size_t>(
        std::min<long long>(static_cast<long long>(m_cells.size()) - 1, line * m_grid.lines));
    RenderCell* cell = m_cells[index];
    const RECT& rect = *cell->GetItemRect();
    *offset = (m_grid.rows ? rect.top : rect.left) - from;
    m_keptTop = cell;
    m_keptTopOffset = *offset;
    return cell;
}

// ---- layout and sorting

UIThumbnailListWnd::Grid UIThumbnailListWnd::GridFor(const CRect& client, SIZE size, size_t count) const
{
    const LONG room = m_rowLayout ? (client.Width() - kWidthReserve) / size.cx
                                  : (client.Height() - kWidthReserve) / size.cy;
    return Grid { m_rowLayout != FALSE, std::max(1, static_cast<int>(room)), size, count };
}

RECT UIThumbnailListWnd::TargetOf(size_t index) const
{
    const int along = static_cast<int>(index % static_cast<size_t>(m_grid.lines));
    const int across = static_cast<int>(index / static_cast<size_t>(m_grid.lines));
    const int left = kLeftMargin + m_grid.cell.cx * (m_grid.rows ? along : across);
    const int top = kTopMargin + m_grid.cell.cy * (m_grid.rows ? across : along);
    return RECT { left, top, left + m_grid.cell.cx, top + m_grid.cell.cy };
}

SIZE UIThumbnailListWnd::GridScrollSize(const CRect& client) const
{
    const int count = static_cast<int>(m_grid.count);
    const int lines = (count + m_grid.lines - 1) / m_grid.lines;
    if (m_grid.rows)
        return SIZE { client.Width() + kLeftMargin, lines * m_grid.cell.cy + kTopMargin };
    return SIZE { lines * m_grid.cell.cx + kLeftMargin, kTopMargin + client.Height() };
}

void UIThumbnailListWnd::RecalcLayout()
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    if (m_cells.empty()) {
        ClearBackBuffer();
        SetScrollSizes(MM_TEXT, SIZE { 10, 10 });
        Invalidate(FALSE);
        return;
    }
    const SIZE size = CellSize();
    if (size.cx <= 0 || size.cy <= 0)
        return;
    const CPoint position = GetScrollPosition();
    m_collectMoving = !m_placeAtOnce;
    m_waitingFrom = SIZE_MAX;
    m_grid = GridFor(client, size, m_cells.size());
    SetScrollSizes(MM_TEXT, GridScrollSize(client));
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const RECT target = TargetOf(i);
        LayOutCell(m_cells[i], target);
        if (m_placeAtOnce)
            m_cells[i]->SetCurrentRect(m_cells[i]->GetItemRect());
    }
    if (m_placeAtOnce)
        m_moving.clear();
    ScrollIfMoved(position);
    m_renderRequested = TRUE;
}

void UIThumbnailListWnd::OnTimer(UINT_PTR id)
{
    if (id == kLayoutTimer) {
        KillTimer(kLayoutTimer);
        if (LayOutWaiting(kCellsPerLayoutSlice))
            SetTimer(kLayoutTimer, 0, nullptr);
        return;
    }
    if (id != kRestTimer)
        return;
    KillTimer(kRestTimer);
    if (m_finder)
        OnItemsFound(ItemsFound::More, kRestOfPart);
}

void UIThumbnailListWnd::OnSize(UINT type, int cx, int cy)
{
    // A window dragged wider or maximised shows the new grid in its next
    // frame: cells gliding across the whole list for a size change only delay
    // the picture the user waits for.
    m_placeAtOnce = TRUE;
    ImageRenderWnd::OnSize(type, cx, cy);
    m_placeAtOnce = FALSE;
}

void UIThumbnailListWnd::OnShowWindow(BOOL show, UINT status)
{
    ImageRenderWnd::OnShowWindow(show, status);
    // The calendar view draws into the same back buffer while it shows in
    // the list's stead: the list draws its whole frame again when shown.
    m_frameValid = FALSE;
    if (show)
        m_renderRequested = TRUE;
}

bool UIThumbnailListWnd::LayoutFrom(size_t first, RenderCell* anchor, LONG anchorOffset,
                                    const std::vector<ShownCell>& shownBefore, size_t added, size_t removed)
{
    if (!m_hWnd)
        return false;
    CRect client;
    GetClientRect(&client);
    const SIZE size = CellSize();
    const Grid grid = size.cx > 0 && size.cy > 0 ? GridFor(client, size, m_cells.size()) : Grid {};
    // The cells before `first` stand where the last layout put them, on the
    // same grid; else all are laid out.
    if (m_cells.empty() || size.cx <= 0 || size.cy <= 0 || first > m_grid.count || grid.rows != m_grid.rows
        || grid.lines != m_grid.lines || grid.cell.cx != m_grid.cell.cx || grid.cell.cy != m_grid.cell.cy) {
        RecalcLayout();
        if (anchor)
            KeepAtTop(anchor, anchorOffset);
        return true;
    }
    m_grid = grid;
    SetScrollSizes(MM_TEXT, GridScrollSize(client));
    CPoint position = GetScrollPosition();
    if (anchor) {
        // Where the anchor will stand, found among the pointers (the cells
        // themselves are not read).
        const auto at = std::find(m_cells.begin(), m_cells.end(), anchor);
        if (at != m_cells.end()) {
            const RECT target = TargetOf(static_cast<size_t>(at - m_cells.begin()));
            (m_grid.rows ? position.y : position.x) = (m_grid.rows ? target.top : target.left) - anchorOffset;
        }
        const SIZE total = GridScrollSize(client);
        position.x = std::clamp<LONG>(position.x, 0, std::max<LONG>(0, total.cx - client.Width()));
        position.y = std::clamp<LONG>(position.y, 0, std::max<LONG>(0, total.cy - client.Height()));
    }
    FollowView(ClampedScroll(position) - GetScrollPosition(), shownBefore);
    const size_t count = m_cells.size();
    if (m_collectMoving) {
        // The next tick looks at every cell for moving ones anyway.
        for (size_t i = first; i < count; ++i)
            LayOutCell(m_cells[i], TargetOf(i));
        ScrollIfMoved(position);
        m_renderRequested = TRUE;
        return true;
    }
    // Only the cells from `first` on get new places, and of them at once
    // only those that may show: in view at the new position, or in view
    // before, or still moving (a cell moving only out of sight goes to its
    // place at once). The others wait: a part that lands before the view
    // would otherwise lay out every cell after it, up to the whole folder.
    const RECT view = OffsetRectBy(client, position.x, position.y);
    bool inView = false;
    // Plain names, not a structured binding: the lambda below captures them,
    // which the lock checker's compiler refuses for bindings.
    const auto lines = LinesInView(position);
    const size_t viewFirst = lines.first;
    const size_t viewLast = lines.second;
    for (size_t i = std::max(first, viewFirst); i < viewLast; ++i)
        inView = PlaceCell(i, view) || inView;
    // A cell that moved was at most `removed` places before its old one, or
    // `added` after it, when the cells kept their order; else it is looked for.
    std::unordered_set<RenderCell*> lost;
    auto placeMoved = [&](RenderCell* cell, size_t old) {
        if (old < first)
            return; // it stayed
        if (old == SIZE_MAX) {
            lost.insert(cell);
            return;
        }
        const size_t from = std::max(first, old >= removed ? old - removed : 0);
        const size_t to = std::min(count, old + added + 1);
        for (size_t i = from; i < to; ++i)
            if (m_cells[i] == cell) {
                if (i < viewFirst || i >= viewLast)
                    inView = PlaceCell(i, view) || inView;
                return;
            }
        lost.insert(cell);
    };
    for (const ShownCell& shown : shownBefore)
        placeMoved(shown.cell, shown.index);
    const std::vector<RenderCell*> moving(m_moving.begin(), m_moving.end());
    for (RenderCell* cell : moving)
        placeMoved(cell, IndexOfTarget(*cell->GetItemRect()));
    for (size_t i = first; i < count && !lost.empty(); ++i)
        if (lost.erase(m_cells[i]))
            inView = PlaceCell(i, view) || inView;
    if (first < count) {
        m_waitingFrom = std::min(m_waitingFrom, first);
        // Laid out once the parts pause; a part that comes first puts it off.
        SetTimer(kLayoutTimer, kLayoutDelay, nullptr);
    }
    // A scroll moves the picture and draws it at once (OnScrolled). The
    // cells placed in view joined m_moving: the next tick steps them and
    // draws their old and new places.
    ScrollIfMoved(position);
    return inView;
}

std::pair<size_t, size_t> UIThumbnailListWnd::LinesInView(CPoint scroll) const
{
    const size_t count = m_cells.size();
    if (m_grid.lines <= 0 || m_grid.cell.cx <= 0 || m_grid.cell.cy <= 0)
        return { 0, count };
    CRect client;
    GetClientRect(&client);
    const int span = m_grid.rows ? m_grid.cell.cy : m_grid.cell.cx;
    const LONG from = m_grid.rows ? scroll.y - kTopMargin : scroll.x - kLeftMargin;
    const LONG extent = m_grid.rows ? client.Height() : client.Width();
    const long long firstLine = std::max<long long>(0, from / span - 1);
    const long long lastLine = std::max<long long>(0, (from + extent) / span + 1);
    const auto clampToCount = [&](long long line) {
        return static_cast<size_t>(std::min<long long>(static_cast<long long>(count), line * m_grid.lines));
    };
    return { clampToCount(firstLine), clampToCount(lastLine + 1) };
}

std::vector<UIThumbnailListWnd::ShownCell> UIThumbnailListWnd::CellsInView() const
{
    std::vector<ShownCell> shown;
    if (m_grid.count != m_cells.size())
        return shown;
    const auto [first, last] = LinesInView(GetScrollPosition());
    for (size_t i = first; i < last; ++i)
        shown.push_back(ShownCell { m_cells[i], i });
    return shown;
}

size_t UIThumbnailListWnd::IndexOfTarget(const RECT& target) const
{
    if (m_grid.lines <= 0 || m_grid.cell.cx <= 0 || m_grid.cell.cy <= 0)
        return SIZE_MAX;
    const LONG x = target.left - kLeftMargin;
    const LONG y = target.top - kTopMargin;
    if (x < 0 || y < 0)
        return SIZE_MAX;
    const LONG along = m_grid.rows ? x / m_grid.cell.cx : y / m_grid.cell.cy;
    const LONG across = m_grid.rows ? y / m_grid.cell.cy : x / m_grid.cell.cx;
    if (along >= m_grid.lines)
        return SIZE_MAX;
    return static_cast<size_t>(across) * static_cast<size_t>(m_grid.lines) + static_cast<size_t>(along);
}

bool UIThumbnailListWnd::PlaceCell(size_t index, const RECT& view)
{
    RenderCell* cell = m_cells[index];
    const RECT target = TargetOf(index);
    LayOutCell(cell, target);
    const RECT& current = cell->GetCurrentRect();
    const bool shows = RectsMeet(target, view) || RectsMeet(current, view);
    if (EqualRect(&target, &current) && !cell->IsDirty())
        return shows;
    if (!shows) {
        cell->SetCurrentRect(&target);
        return false;
    }
    if (!RectsMeet(current, view)) {
        const RECT start = StartAtViewEdge(current, view);
        cell->SetCurrentRect(&start);
    }
    m_moving.insert(cell);
    return true;
}

void UIThumbnailListWnd::PlaceWaitingCell(size_t index, const RECT& view)
{
    RenderCell* cell = m_cells[index];
    const RECT target = TargetOf(index);
    LayOutCell(cell, target);
    if (!m_moving.empty() && m_moving.count(cell))
        return;
    const RECT was = cell->GetCurrentRect();
    if (EqualRect(&was, &target))
        return;
    if (RectsMeet(was, view) || RectsMeet(target, view)) {
        AddDamage(was);
        AddDamage(target);
        m_drawnAt.emplace(cell, was);
    }
    cell->SetCurrentRect(&target);
}

void UIThumbnailListWnd::LayOutCell(RenderCell* cell, const RECT& target)
{
    cell->Layout(&target);
    // A cell draws itself at its place's size wherever it stands, and what a
    // tick draws again are the shown rectangles: one of another size would
    // leave what the cell drew past it on the screen once it moves on (a
    // thumbnail size change makes every cell glide to a place of a new size).
    // It takes the new size at once, from where it stands; its corner glides
    // as before.
    const RECT& current = cell->GetCurrentRect();
    const LONG width = target.right - target.left;
    const LONG height = target.bottom - target.top;
    if (current.right - current.left != width || current.bottom - current.top != height) {
        const RECT resized { current.left, current.top, current.left + width, current.top + height };
        cell->SetCurrentRect(&resized);
    }
}

RECT UIThumbnailListWnd::ViewRect() const
{
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    return OffsetRectBy(client, scroll.x, scroll.y);
}

void UIThumbnailListWnd::AddDamage(const RECT& place)
{
    if (!IsRectEmpty(&place))
        m_damage.push_back(place);
}

bool UIThumbnailListWnd::LayOutWaiting(size_t count)
{
    if (m_waitingFrom >= m_cells.size() || m_grid.count != m_cells.size()) {
        m_waitingFrom = SIZE_MAX;
        return false;
    }
    const size_t to = std::min(m_cells.size(), m_waitingFrom + std::min(count, m_cells.size()));
    const RECT view = ViewRect();
    for (size_t i = m_waitingFrom; i < to; ++i)
        PlaceWaitingCell(i, view);
    m_waitingFrom = to < m_cells.size() ? to : SIZE_MAX;
    return m_waitingFrom != SIZE_MAX;
}

void UIThumbnailListWnd::LayOutWaitingCells()
{
    if (m_waitingFrom == SIZE_MAX)
        return;
    KillTimer(kLayoutTimer);
    LayOutWaiting(SIZE_MAX);
}

void UIThumbnailListWnd::LayOutWaitingInView()
{
    if (m_waitingFrom >= m_cells.size() || m_grid.count != m_cells.size())
        return;
    const auto [first, last] = LinesInView(GetScrollPosition());
    const RECT view = ViewRect();
    for (size_t i = std::max(first, m_waitingFrom); i < last; ++i)
        PlaceWaitingCell(i, view);
}

CPoint UIThumbnailListWnd::ClampedScroll(CPoint position) const
{
    return CPoint(std::clamp<LONG>(position.x, 0, std::max(0, GetScrollLimit(SCROLLWND_HORZ))),
                  std::clamp<LONG>(position.y, 0, std::max(0, GetScrollLimit(SCROLLWND_VERT))));
}

void UIThumbnailListWnd::ScrollIfMoved(CPoint position)
{
    // Asked to stay where it is, the scroll would still paint the whole window.
    const CPoint clamped = ClampedScroll(position);
    if (clamped != GetScrollPosition())
        ScrollToPosition(clamped.x, clamped.y);
}

void UIThumbnailListWnd::FollowView(CPoint moveBy, const std::vector<ShownCell>& shownBefore)
{
    if (moveBy.x == 0 && moveBy.y == 0)
        return;
    // The view follows its top cell down the list (cells came before it) or
    // up (cells went). The cells it showed stood in the list's coordinates,
    // which the view leaves: each would show out of sight, and glide back
    // in from the view's edge. They move with the view instead, so that they
    // show where they did and glide only by what their new places change on
    // the screen.
    std::unordered_set<RenderCell*> moved;
    auto follow = [&](RenderCell* cell) {
        if (!moved.insert(cell).second)
            return;
        const RECT shifted = OffsetRectBy(cell->GetCurrentRect(), moveBy.x, moveBy.y);
        cell->SetCurrentRect(&shifted);
        if (!EqualRect(&shifted, cell->GetItemRect()))
            m_moving.insert(cell);
    };
    for (const ShownCell& shown : shownBefore)
        follow(shown.cell);
    const std::vector<RenderCell*> moving(m_moving.begin(), m_moving.end());
    for (RenderCell* cell : moving)
        follow(cell);
}

void UIThumbnailListWnd::KeepAtTop(RenderCell* anchor, LONG offset)
{
    const RECT& rect = *anchor->GetItemRect();
    const CPoint position = GetScrollPosition();
    if (m_grid.rows)
        ScrollToPosition(position.x, rect.top - offset);
    else
        ScrollToPosition(rect.left - offset, position.y);
}

BOOL UIThumbnailListWnd::SortAll()
{
    if (!m_finder)
        return FALSE;
    BOOL sorted = FALSE;
    if (!m_cells.empty()) {
        RenderCell** first = m_cells.data();
        RenderCell** last = first + m_cells.size();
        sorted = m_sortDescending ? m_finder->SortDescending(last, first, m_sortMode)
                                  : m_finder->SortAscending(first, last, m_sortMode);
    }
    // What a later merge may rely on: the order, and by shooting date the
    // cells whose date is not known yet (one that arrives makes the order
    // out of date).
    m_ordered = sorted;
    m_keyChangesAtSort = m_finder->GetKeyChanges();
    m_datesArrived = FALSE;
    m_undatedAtSort.clear();
    if (m_sortMode == SortMode::PhotoDate)
        for (RenderCell* cell : m_cells)
            if (cell->GetItem() && !IsDated(cell->GetItem()))
                m_undatedAtSort.insert(cell->GetItem());
    return sorted;
}

int UIThumbnailListWnd::ApplySort()
{
    if (!m_finder)
        return 1;
    m_finder->SetListOrder(m_sortMode, m_sortDescending);
    const BOOL sorted = SortAll();
    RecalcLayout();
    m_raiseVisible = TRUE;
    m_renderRequested = TRUE;
    return sorted;
}

int UIThumbnailListWnd::OnScrolled(int x, int y, int dx, int dy)
{
    const int result = ImageRenderWnd::OnScrolled(x, y, dx, dy);
    // The bars' update after each new scroll size "scrolls" to where the
    // view already is: its picture has not moved.
    if (dx == 0 && dy == 0)
        return result;
    m_raiseVisible = TRUE;
    if (IsWindowVisible() && IsWindowEnabled()) {
        // The new picture at once: the paint that follows the scroll shows
        // it rather than the old one, and the next tick has nothing to redo.
        // A frame still waiting for its paint is out of date now.
        m_framePending = FALSE;
        ClearBackBuffer();
        RenderCells();
    } else {
        MarkAllDirty();
    }
    Invalidate(FALSE);
    return result;
}

// ---- ticking and painting

void UIThumbnailListWnd::ClearBackBuffer()
{
    // No frame of the list's is left to draw the damage into.
    m_frameValid = FALSE;
    TImage& canvas = GetWhiteCanvasImage();
    if (!canvas.GetBits())
        return;
    if (HDC dc = canvas.GetDC())
        SelectClipRgn(dc, nullptr);
    // The buffer has the screen's size; only the client area's part is shown.
    CRect client(0, 0, canvas.GetWidth(), canvas.GetHeight());
    if (m_hWnd)
        GetClientRect(&client);
    const LONG width = std::clamp<LONG>(client.right, 0, canvas.GetWidth());
    const LONG height = std::clamp<LONG>(client.bottom, 0, canvas.GetHeight());
    const size_t bytes = static_cast<size_t>(width) * (canvas.GetBitCount() / 8);
    for (LONG y = 0; y < height; ++y)
        std::memset(canvas.GetLine(y), GetRValue(m_listBackground), bytes);
}

std::vector<RenderCell*> UIThumbnailListWnd::CellsNearView() const
{
    const size_t count = m_cells.size();
    if (m_collectMoving || m_grid.count != count || m_grid.lines <= 0 || m_grid.cell.cx <= 0 || m_grid.cell.cy <= 0)
        return m_cells;
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    // The lines of the grid that meet the client area, one more each side.
    const int span = m_grid.rows ? m_grid.cell.cy : m_grid.cell.cx;
    const LONG from = m_grid.rows ? scroll.y - kTopMargin : scroll.x - kLeftMargin;
    const LONG extent = m_grid.rows ? client.Height() : client.Width();
    const long long firstLine = std::max<long long>(0, from / span - 1);
    const long long lastLine = std::max<long long>(0, (from + extent) / span + 1);
    const size_t first = static_cast<size_t>(std::min<long long>(static_cast<long long>(count), firstLine * m_grid.lines));
    const size_t last
        = static_cast<size_t>(std::min<long long>(static_cast<long long>(count), (lastLine + 1) * m_grid.lines));
    std::vector<RenderCell*> near(m_cells.begin() + static_cast<std::ptrdiff_t>(first),
                                  m_cells.begin() + static_cast<std::ptrdiff_t>(last));
    for (RenderCell* cell : m_moving)
        near.push_back(cell);
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    return near;
}

void UIThumbnailListWnd::CollectMovingCells()
{
    if (!m_collectMoving)
        return;
    m_collectMoving = FALSE;
    const RECT view = ViewRect();
    for (RenderCell* cell : m_cells) {
        const RECT& target = *cell->GetItemRect();
        const RECT& current = cell->GetCurrentRect();
        if (EqualRect(&target, &current) && !cell->IsDirty())
            continue;
        // A cell that moves only out of sight goes to its place at once: its
        // way there would never show.
        const bool targetShows = RectsMeet(target, view);
        if (!targetShows && !RectsMeet(current, view)) {
            cell->SetCurrentRect(&target);
            continue;
        }
        if (!RectsMeet(current, view)) {
            const RECT start = StartAtViewEdge(current, view);
            cell->SetCurrentRect(&start);
        }
        m_moving.insert(cell);
    }
}

BOOL UIThumbnailListWnd::StepCells()
{
    CollectMovingCells();
    LayOutWaitingInView();
    BOOL changed = FALSE;
    MoveStrategy* mover = GetMoveStrategy();
    for (RenderCell* cell : CellsNearView()) {
        const RECT was = cell->GetCurrentRect();
        const BOOL newLook = cell->IsDirty();
        if (!cell->Step(mover, nullptr))
            continue;
        changed = TRUE;
        if (newLook)
            m_newLook.insert(cell);
        m_drawnAt.emplace(cell, was); // the first: where the frame has it
        // Drawn again where it was and where it is now (the same place when
        // only its look changed).
        const RECT& now = cell->GetCurrentRect();
        AddDamage(was);
        if (!EqualRect(&was, &now))
            AddDamage(now);
    }
    for (auto at = m_moving.begin(); at != m_moving.end();) {
        RenderCell* cell = *at;
        if (EqualRect(cell->GetItemRect(), &cell->GetCurrentRect()) && !cell->IsDirty())
            at = m_moving.erase(at);
        else
            ++at;
    }
    return changed;
}

DWORD UIThumbnailListWnd::SetTickBudget(DWORD milliseconds)
{
    const DWORD previous = m_tickBudget;
    m_tickBudget = milliseconds;
    return previous;
}

namespace {

int64_t ThumbnailTickClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool UIThumbnailListWnd::OverTickBudget() const
{
    return m_tickBudget != INFINITE && ThumbnailTickClockNs() - m_tickStartNs >= int64_t(m_tickBudget) * 1000000;
}

LRESULT UIThumbnailListWnd::OnTick(WPARAM, LPARAM)
{
    m_tickStartNs = ThumbnailTickClockNs();
    if (IsWindowVisible() && IsWindowEnabled()) {
        if (m_datesArrived && !m_buttonDown && !m_dragging) {
            m_datesArrived = FALSE;
            if (m_sortMode == SortMode::PhotoDate)
                ApplySort();
        }
        StepCells();
        // A frame drawn but not painted yet waits; the damage stays for the
        // next tick.
        if (!m_framePending && (m_renderRequested || !m_damage.empty())) {
            if (m_renderRequested || !m_frameValid) {
                m_renderRequested = FALSE;
                ClearBackBuffer();
                RenderCells();
                Invalidate(TRUE);
            } else {
                RenderDamage();
            }
        }
    }
    m_ticker.TickHandled();
    return 0;
}

void UIThumbnailListWnd::RenderCells()
{
    if (m_framePending)
        return;
    TImage& canvas = GetWhiteCanvasImage();
    if (!canvas.IsValid())
        return;
    LayOutWaitingInView();
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    std::vector<RenderCell*> drawn;
    // The whole view is drawn: what was waiting to be drawn again is in it.
    m_damage.clear();
    FrameDrawn();
    m_frameValid = TRUE;
    for (RenderCell* cell : CellsInDrawingOrder()) {
        const RECT& current = cell->GetCurrentRect();
        const RECT shown = OffsetRectBy(current, -scroll.x, -scroll.y);
        if (!RectsMeet(shown, client))
            continue;
        const POINT origin { shown.left, shown.top };
        cell->DrawToImageAt(&canvas, &origin, &client, 0, 0);
        drawn.push_back(cell);
    }
    canvas.ReleaseDC();
    if (m_raiseVisible) {
        std::vector<const WrapCore*> waiting;
        for (RenderCell* cell : drawn)
            if (WrapCore* item = cell->GetItem(); item && !item->HasThumbnail())
                waiting.push_back(item);
        GetDataCacheManager()->RaisePriorities(waiting);
        m_raiseVisible = FALSE;
    }
    m_framePending = TRUE;
}

void UIThumbnailListWnd::FrameDrawn()
{
    m_drawnAt.clear();
    m_newLook.clear();
    m_goneAt.clear();
}

std::vector<RenderCell*> UIThumbnailListWnd::CellsInDrawingOrder() const
{
    std::vector<RenderCell*> near = CellsNearView();
    if (near.size() != m_cells.size())
        std::sort(near.begin(), near.end(), [](RenderCell* a, RenderCell* b) {
            const RECT& ra = *a->GetItemRect();
            const RECT& rb = *b->GetItemRect();
            return ra.top != rb.top ? ra.top < rb.top : ra.left < rb.left;
        });
    return near;
}

void UIThumbnailListWnd::RenderDamage()
{
    TImage& canvas = GetWhiteCanvasImage();
    if (m_framePending || !canvas.IsValid())
        return;
    LayOutWaitingInView();
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetScrollPosition();
    // What is drawn again, in client coordinates, within the client area.
    std::vector<RECT> areas;
    for (const RECT& place : m_damage) {
        const RECT shown = OffsetRectBy(place, -scroll.x, -scroll.y);
        RECT meet {};
        if (IntersectRect(&meet, &shown, &client))
            areas.push_back(meet);
    }
    m_damage.clear();
    if (areas.empty())
        return;
    // Every cell that meets it is drawn whole (its thumbnail is copied into
    // the buffer past any clip), so its place is drawn again too, and so on
    // until no cell is added: only cells that still glide overlap others,
    // and their places are damaged already, so this ends after a pass or two.
    const std::vector<RenderCell*> near = CellsInDrawingOrder();
    std::vector<RECT> shown(near.size());
    std::vector<char> redrawn(near.size(), 0);
    for (size_t i = 0; i < near.size(); ++i)
        shown[i] = OffsetRectBy(near[i]->GetCurrentRect(), -scroll.x, -scroll.y);
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < near.size(); ++i) {
            if (redrawn[i] || !RectsMeet(shown[i], client))
                continue;
            if (std::none_of(areas.begin(), areas.end(), [&](const RECT& area) { return RectsMeet(area, shown[i]); }))
                continue;
            redrawn[i] = 1;
            RECT meet {};
            IntersectRect(&meet, &shown[i], &client);
            areas.push_back(meet);
            grew = true;
        }
    }
    // The cells that only moved, copied from where the frame has them: their
    // places there and now, against every other cell's there and now.
    const int bytesPerPixel = canvas.GetBitCount() / 8;
    std::vector<RECT> before(near.size());
    for (size_t i = 0; i < near.size(); ++i) {
        const auto drawn = m_drawnAt.find(near[i]);
        before[i] = drawn != m_drawnAt.end() ? OffsetRectBy(drawn->second, -scroll.x, -scroll.y) : shown[i];
    }
    // Cells the frame has that are no longer near the view, or gone.
    const std::unordered_set<RenderCell*> nearSet(near.begin(), near.end());
    std::vector<RECT> othersBefore;
    for (const auto& [cell, place] : m_drawnAt)
        if (!nearSet.count(cell))
            othersBefore.push_back(OffsetRectBy(place, -scroll.x, -scroll.y));
    for (const RECT& place : m_goneAt)
        othersBefore.push_back(OffsetRectBy(place, -scroll.x, -scroll.y));
    auto inside = [&](const RECT& rect) {
        return rect.left >= client.left && rect.top >= client.top && rect.right <= client.right
            && rect.bottom <= client.bottom && rect.right <= canvas.GetWidth() && rect.bottom <= canvas.GetHeight();
    };
    // Where each copied cell's pixels start in m_movedPixels (none: drawn).
    constexpr size_t kNotCopied = SIZE_MAX;
    std::vector<size_t> copyAt(near.size(), kNotCopied);
    size_t copiedBytes = 0;
    for (size_t i = 0; i < near.size(); ++i) {
        RenderCell* cell = near[i];
        if (!redrawn[i] || !m_drawnAt.count(cell) || m_newLook.count(cell) || !cell->HasDrawn()
            || EqualRect(&before[i], &shown[i]) || !inside(before[i])
            || before[i].right - before[i].left != shown[i].right - shown[i].left
            || before[i].bottom - before[i].top != shown[i].bottom - shown[i].top)
            continue;
        bool alone = true;
        for (size_t j = 0; j < near.size() && alone; ++j)
            alone = j == i || (!RectsMeet(before[i], before[j]) && !RectsMeet(shown[i], shown[j]));
        const RECT own = before[i];
        for (size_t k = 0; k < othersBefore.size() && alone; ++k)
            alone = !RectsMeet(own, othersBefore[k]);
        if (!alone)
            continue;
        const size_t rowBytes = static_cast<size_t>(own.right - own.left) * bytesPerPixel;
        const size_t bytes = rowBytes * static_cast<size_t>(own.bottom - own.top);
        if (m_movedPixels.size() < copiedBytes + bytes)
            m_movedPixels.resize(copiedBytes + bytes);
        copyAt[i] = copiedBytes;
        BYTE* copy = m_movedPixels.data() + copiedBytes;
        copiedBytes += bytes;
        for (LONG y = own.top; y < own.bottom; ++y)
            std::memcpy(copy + rowBytes * static_cast<size_t>(y - own.top),
                        canvas.GetLine(y) + static_cast<size_t>(own.left) * bytesPerPixel, rowBytes);
    }
    // The damage falls apart into groups that share no pixel: overlapping
    // areas, and a cell with every area that meets where it stands and where
    // the frame has it. A group is drawn whole in one tick, so a frame never
    // shows a cell twice or half drawn, and each group's pixels end as a
    // drawing of all would leave them. Once the tick has used its budget the
    // groups left wait for the next tick (a part landing in view and many
    // thumbnails arriving at once are drawn over two or three ticks instead
    // of holding up input for one long one).
    const size_t areaCount = areas.size();
    std::vector<size_t> parent(areaCount + near.size());
    std::iota(parent.begin(), parent.end(), size_t { 0 });
    auto root = [&](size_t node) {
        while (parent[node] != node)
            node = parent[node] = parent[parent[node]];
        return node;
    };
    auto join = [&](size_t a, size_t b) { parent[root(a)] = root(b); };
    for (size_t a = 0; a < areaCount; ++a)
        for (size_t b = a + 1; b < areaCount; ++b)
            if (RectsMeet(areas[a], areas[b]))
                join(a, b);
    for (size_t i = 0; i < near.size(); ++i) {
        if (!redrawn[i])
            continue;
        for (size_t a = 0; a < areaCount; ++a)
            if (RectsMeet(areas[a], shown[i]) || RectsMeet(areas[a], before[i]))
                join(areaCount + i, a);
    }
    if (HDC dc = canvas.GetDC())
        SelectClipRgn(dc, nullptr);
    // Each group is cleared as ClearBackBuffer clears, then its cells are
    // drawn in the frame's order.
    std::vector<char> drawnGroup(parent.size(), 0);
    std::vector<char> decided(parent.size(), 0);
    auto drawGroup = [&](size_t group) {
        drawnGroup[group] = 1;
        for (size_t a = 0; a < areaCount; ++a) {
            if (root(a) != group)
                continue;
            const RECT& area = areas[a];
            const LONG left = std::clamp<LONG>(area.left, 0, canvas.GetWidth());
            const LONG right = std::clamp<LONG>(area.right, 0, canvas.GetWidth());
            const LONG bottom = std::clamp<LONG>(area.bottom, 0, canvas.GetHeight());
            if (right <= left)
                continue;
            const size_t bytes = static_cast<size_t>(right - left) * bytesPerPixel;
            for (LONG y = std::max<LONG>(area.top, 0); y < bottom; ++y)
                std::memset(canvas.GetLine(y) + static_cast<size_t>(left) * bytesPerPixel,
                            GetRValue(m_listBackground), bytes);
        }
        for (size_t i = 0; i < near.size(); ++i) {
            if (!redrawn[i] || root(areaCount + i) != group)
                continue;
            if (copyAt[i] != kNotCopied) {
                const RECT& to = shown[i];
                const size_t rowBytes = static_cast<size_t>(to.right - to.left) * bytesPerPixel;
                const LONG left = std::max<LONG>(to.left, 0);
                const LONG right = std::min<LONG>(to.right, canvas.GetWidth());
                if (right <= left)
                    continue;
                for (LONG y = std::max<LONG>(to.top, 0); y < std::min<LONG>(to.bottom, canvas.GetHeight()); ++y)
                    std::memcpy(canvas.GetLine(y) + static_cast<size_t>(left) * bytesPerPixel,
                                m_movedPixels.data() + copyAt[i] + rowBytes * static_cast<size_t>(y - to.top)
                                    + static_cast<size_t>(left - to.left) * bytesPerPixel,
                                static_cast<size_t>(right - left) * bytesPerPixel);
                continue;
            }
            const POINT origin { shown[i].left, shown[i].top };
            near[i]->DrawToImageAt(&canvas, &origin, &client, 0, 0);
        }
    };
    // The groups in the order of their first cell, then those of areas alone.
    std::vector<size_t> order;
    for (size_t i = 0; i < near.size(); ++i)
        if (redrawn[i])
            order.push_back(areaCount + i);
    for (size_t a = 0; a < areaCount; ++a)
        order.push_back(a);
    bool drewAny = false;
    for (size_t node : order) {
        const size_t group = root(node);
        if (decided[group])
            continue;
        decided[group] = 1;
        if (drewAny && OverTickBudget())
            continue;
        drawGroup(group);
        drewAny = true;
    }
    canvas.ReleaseDC();
    // What the frame now holds: the cells drawn are forgotten; those left
    // over keep where the frame has them, and their damage waits.
    std::vector<RECT> left;
    for (size_t a = 0; a < areaCount; ++a)
        if (!drawnGroup[root(a)])
            left.push_back(areas[a]);
    if (left.empty()) {
        FrameDrawn();
    } else {
        auto meetsLeft = [&](const RECT& place) {
            return std::any_of(left.begin(), left.end(), [&](const RECT& area) { return RectsMeet(area, place); });
        };
        for (size_t i = 0; i < near.size(); ++i)
            if (redrawn[i] && drawnGroup[root(areaCount + i)]) {
                m_drawnAt.erase(near[i]);
                m_newLook.erase(near[i]);
            }
        for (auto at = m_drawnAt.begin(); at != m_drawnAt.end();) {
            if (!nearSet.count(at->first) && !meetsLeft(OffsetRectBy(at->second, -scroll.x, -scroll.y)))
                at = m_drawnAt.erase(at);
            else
                ++at;
        }
        m_goneAt.erase(std::remove_if(m_goneAt.begin(), m_goneAt.end(),
                                      [&](const RECT& place) {
                                          return !meetsLeft(OffsetRectBy(place, -scroll.x, -scroll.y));
                                      }),
                       m_goneAt.end());
        for (const RECT& area : left)
            AddDamage(OffsetRectBy(area, scroll.x, scroll.y));
    }
    if (m_raiseVisible) {
        std::vector<const WrapCore*> waiting;
        for (size_t i = 0; i < near.size(); ++i)
            if (WrapCore* item = near[i]->GetItem(); item && !item->HasThumbnail() && RectsMeet(shown[i], client))
                waiting.push_back(item);
        GetDataCacheManager()->RaisePriorities(waiting);
        m_raiseVisible = FALSE;
    }
    // The paint copies only the places drawn into the window.
    for (size_t a = 0; a < areaCount; ++a)
        if (drawnGroup[root(a)])
            InvalidateRect(&areas[a], FALSE);
    m_framePending = TRUE;
}

void UIThumbnailListWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect box;
    dc.GetClipBox(&box);
    GetWhiteCanvasImage().Blt(dc.GetSafeHdc(), box.left, box.top, box.left, box.top, box.Width(), box.Height(),
                              SRCCOPY);
    m_framePending = FALSE;
    // The band and the insertion marker go over the frame: the next frame
    // copies over them again.
    const CPoint scroll = GetScrollPosition();
    if (m_band && m_band->m_hWnd && !m_singleSelection) {
        CPoint cursor;
        GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        const RECT band = Normalised(CPoint(m_pressPoint.x - scroll.x, m_pressPoint.y - scroll.y), cursor);
        CBrush outline(kBandColor);
        dc.FrameRect(&band, &outline);
    }
    if (m_dragging && m_marker.left >= 0) {
        const RECT marker = OffsetRectBy(m_marker, -scroll.x, -scroll.y);
        dc.FillSolidRect(&marker, kMarkerColor);
    }
}

LRESULT UIThumbnailListWnd::OnListThumbnailReady(WPARAM wParam, LPARAM lParam)
{
    if (!m_finder || lParam != reinterpret_cast<LPARAM>(m_finder.get()))
        return 1;
    WrapCoreRef item = GetDataCacheManager()->GetItem(static_cast<int>(wParam));
    // A thumbnail may bring its photo's shooting date: the next tick sorts
    // again if a cell undated at the last sort has one now.
    if (item && m_sortMode == SortMode::PhotoDate) {
        const auto undated = m_undatedAtSort.find(item.Get());
        if (undated != m_undatedAtSort.end() && IsDated(item.Get())) {
            m_undatedAtSort.erase(undated);
            m_datesArrived = TRUE;
        }
    }
    if (!item || !item->GetPath())
        return 1;
    // The item's own cell at once; a search by path only for an item the list
    // holds under another object of the same file.
    RenderCell* ready = nullptr;
    if (const auto found = m_cellOfItem.find(item.Get()); found != m_cellOfItem.end())
        ready = found->second;
    for (auto at = m_cells.begin(); !ready && at != m_cells.end(); ++at)
        if ((*at)->GetPath() && strcasecmp((*at)->GetPath(), item->GetPath()) == 0)
            ready = *at;
    if (ready) {
        ready->SetImageReady(TRUE);
        m_newLook.insert(ready);
        // Drawn at the next tick if it shows; one out of sight is drawn when
        // scrolled to.
        CRect client;
        GetClientRect(&client);
        const CPoint scroll = GetScrollPosition();
        if (RectsMeet(OffsetRectBy(ready->GetCurrentRect(), -scroll.x, -scroll.y), client))
            AddDamage(ready->GetCurrentRect());
    } else if (m_grid.count == m_cells.size() && m_grid.lines > 0) {
        // One of the pictures a folder's cell shows of its photos: the folder
        // cells in view are drawn again (a tick no longer draws the whole view).
        const RECT view = ViewRect();
        const auto [first, last] = LinesInView(GetScrollPosition());
        for (size_t i = first; i < last; ++i) {
            RenderCell* cell = m_cells[i];
            if (IsFolderItem(cell->GetItem()) && RectsMeet(cell->GetCurrentRect(), view)) {
                m_newLook.insert(cell);
                AddDamage(cell->GetCurrentRect());
            }
        }
    }
    return 1;
}

LRESULT UIThumbnailListWnd::OnOnlineItemReady(WPARAM wParam, LPARAM)
{
    if (m_finder)
        m_finder->OnOnlineItemReady(static_cast<int>(wParam));
    return 0;
}

// ---- mouse and keys

void UIThumbnailListWnd::OnButtonDown(CPoint point, UINT flags)
{
    SetCapture();
    m_pressPoint = point + GetScrollPosition();
    m_pressedCell = HitCell(m_pressPoint);
    const bool shift = (flags & MK_SHIFT) != 0;
    const bool control = (flags & MK_CONTROL) != 0;
    if (m_pressedCell) {
        if (!m_singleSelection && shift) {
            if (m_pressedCell == m_anchorCell) {
                for (RenderCell* cell : m_cells)
                    cell->SetSelected(cell == m_pressedCell);
            } else {
                if (!m_anchorCell)
                    m_anchorCell = m_cells.front();
                const auto anchor = std::find(m_cells.begin(), m_cells.end(), m_anchorCell);
                const auto pressed = std::find(m_cells.begin(), m_cells.end(), m_pressedCell);
                const auto from = std::min(anchor, pressed);
                const auto to = std::max(anchor, pressed);
                for (auto at = m_cells.begin(); at != m_cells.end(); ++at)
                    (*at)->SetSelected(at >= from && at <= to);
            }
        } else {
            m_anchorCell = m_pressedCell;
            if (m_singleSelection) {
                for (RenderCell* cell : m_cells)
                    cell->SetSelected(cell == m_pressedCell);
            } else if (m_pressedCell->IsSelected()) {
                // Kept for a drag of the whole selection; reduced at button-up.
                m_pendingClick = TRUE;
            } else if (!control) {
                for (RenderCell* cell : m_cells)
                    cell->SetSelected(cell == m_pressedCell);
            }
            // With Ctrl held the toggle waits for button-up.
        }
    } else if (!m_singleSelection) {
        m_bandCells.clear();
        if (m_band && m_band->m_hWnd)
            m_band->DestroyWindow();
        m_band = std::make_unique<UIMarqueeWnd>();
        if (m_band->Create(kMarqueeColor, this)) {
            m_band->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        }
        if (!control && !shift)
            for (RenderCell* cell : m_cells)
                cell->SetSelected(FALSE);
    }
    m_renderRequested = TRUE;
    m_buttonDown = TRUE;
}

void UIThumbnailListWnd::OnButtonUp(BOOL reduce, UINT flags)
{
    if (GetCapture() == this)
        ReleaseCapture();
    if (reduce && m_pendingClick && m_pressedCell) {
        for (RenderCell* cell : m_cells)
            cell->SetSelected(FALSE);
        m_pressedCell->ToggleSelected();
    } else if (!m_singleSelection && (flags & MK_CONTROL) && m_pressedCell) {
        m_pressedCell->ToggleSelected();
    }
    m_pendingClick = FALSE;
    if (!m_singleSelection && m_band) {
        if (m_band->m_hWnd) {
            m_band->ShowWindow(SW_HIDE);
            m_band->DestroyWindow();
        }
        m_band.reset();
        m_bandCells.clear();
    }
    TellSelection(SelectedCount(), Count());
    m_renderRequested = TRUE;
    Invalidate(TRUE);
    m_buttonDown = FALSE;
}

void UIThumbnailListWnd::OnLButtonDown(UINT flags, CPoint point)
{
    OnButtonDown(point, flags);
    SetFocus();
}

void UIThumbnailListWnd::OnRButtonDown(UINT flags, CPoint point) { OnButtonDown(point, flags); }

void UIThumbnailListWnd::OnLButtonUp(UINT flags, CPoint) { OnButtonUp(!(flags & MK_CONTROL), flags); }

void UIThumbnailListWnd::OnRButtonUp(UINT flags, CPoint point)
{
    OnButtonUp(FALSE, flags);
    if (!m_menuBuilder)
        return;
    std::unique_ptr<WrapCoreList> selection = MakeList();
    GetSelectedAll(selection.get());
    CPoint screen = point;
    ClientToScreen(&screen);
    UINT command = 0;
    if (m_menuBuilder->Build(m_hWnd, screen.x, screen.y, m_finder.get(), selection.get(), &command) && command) {
        if (command == ID_BROWSE_COPY || command == ID_BROWSE_CUT || command == ID_BROWSE_PASTE)
            PostMessage(WM_COMMAND, command, 0);
        else
            TellParent(WM_COMMAND, command, 0, true);
    }
}

void UIThumbnailListWnd::OnMouseMove(UINT flags, CPoint point)
{
    // The band and the hover go by every cell's place.
    LayOutWaitingCells();
    if (m_buttonDown && GetCapture() == this && !(flags & (MK_LBUTTON | MK_RBUTTON))) {
        // The release never reached the list (another loop took it): the
        // press is over, and a move without a held button drags nothing.
        OnButtonUp(FALSE, 0);
    }
    if (m_buttonDown && GetCapture() == this) {
        const CPoint scrolled = point + GetScrollPosition();
        if (m_band) {
            const RECT band = Normalised(m_pressPoint, scrolled);
            for (RenderCell* cell : m_cells) {
                const bool inside = RectsMeet(*cell->GetHitRect(), band);
                const auto listed = std::find(m_bandCells.begin(), m_bandCells.end(), cell);
                if (inside && listed == m_bandCells.end()) {
                    m_bandCells.push_back(cell);
                    cell->ToggleSelected();
                    m_renderRequested = TRUE;
                } else if (!inside && listed != m_bandCells.end()) {
                    m_bandCells.erase(listed);
                    cell->ToggleSelected();
                    m_renderRequested = TRUE;
                }
            }
            m_autoScroller.OnDragPoint(point);
            Invalidate(FALSE);
        } else if (m_pressedCell && (std::abs(scrolled.x - m_pressPoint.x) > GetSystemMetrics(SM_CXDRAG)
                                     || std::abs(scrolled.y - m_pressPoint.y) > GetSystemMetrics(SM_CYDRAG))) {
            m_buttonDown = FALSE;
            ReleaseCapture();
            BeginDrag();
        }
    }
    ImageRenderWnd::OnMouseMove(flags, point);
}

void UIThumbnailListWnd::OnLButtonDblClk(UINT flags, CPoint point)
{
    RenderCell* cell = HitCell(point + GetScrollPosition());
    if (cell && cell->GetItem()) {
        WrapCore* item = cell->GetItem();
        if (IsContainer(item)) {
            WrapCoreFinder* finder = nullptr;
            if (item->GetItemType() == ItemType::Folder)
                finder = WrapCoreFinderFactory().Create(item->GetPath());
            TellParent(WM_OPEN_CONTAINER, reinterpret_cast<WPARAM>(finder), 0, true);
        } else {
            TellParent(WM_OPEN_ITEM, reinterpret_cast<WPARAM>(item), 0, true);
        }
    }
    CScrollWnd::OnLButtonDown(flags, point);
}

void UIThumbnailListWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == 'A' && KeyHeld(VK_CONTROL)) {
        if (KeyHeld(VK_SHIFT))
            SelectNone();
        else
            SelectAll();
    }
    // Home and End go to the first and the last photos, along the way the
    // cells run (Page Up and Page Down are the scroll window's own).
    if ((key == VK_HOME || key == VK_END) && !KeyHeld(VK_SHIFT)) {
        SendMessage(m_rowLayout ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(key == VK_HOME ? SB_TOP : SB_BOTTOM, 0), 0);
        return;
    }
    CScrollWnd::OnKeyDown(key, repeat, flags);
}

// ---- drag out, drop in

void UIThumbnailListWnd::RegisterDragFormat()
{
    char name[64];
    std::snprintf(name, sizeof name, "VelkVLDragCredit%#x%#x", static_cast<unsigned>(GetCurrentProcessId()),
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_hWnd)));
    m_dragFormat = RegisterClipboardFormat(name);
}

bool UIThumbnailListWnd::IsOwnDrag(COleDataObject* data) const
{
    return data && m_dragFormat && data->IsDataAvailable(static_cast<CLIPFORMAT>(m_dragFormat));
}

void UIThumbnailListWnd::CreateDragImage()
{
    DestroyDragImage();
    if (!m_pressedCell)
        return;
    const RECT& rect = *m_pressedCell->GetItemRect();
    m_dragImage = std::make_unique<TImage>();
    if (!m_dragImage->Create(rect.right - rect.left, rect.bottom - rect.top, DUZO_PF_24BIT))
        return;
    std::memset(m_dragImage->GetBits(), GetRValue(m_listBackground), m_dragImage->GetSize());
    const POINT origin { 0, 0 };
    const RECT all { 0, 0, rect.right - rect.left, rect.bottom - rect.top };
    m_pressedCell->DrawToImageAt(m_dragImage.get(), &origin, &all, 0, 1);
    m_dragImage->ReleaseDC();
    m_dragImageWnd = std::make_unique<UIDragImageWnd>();
    if (!m_dragImageWnd->Create(m_dragImage.get(), this, 0, m_hotSpot.x, m_hotSpot.y, m_listBackground))
        m_dragImageWnd.reset();
}

void UIThumbnailListWnd::DestroyDragImage()
{
    if (m_dragImageWnd && m_dragImageWnd->m_hWnd)
        m_dragImageWnd->DestroyWindow();
    m_dragImageWnd.reset();
    m_dragImage.reset();
}

void UIThumbnailListWnd::BeginDrag()
{
    m_pendingClick = FALSE;
    m_dragging = TRUE;
    m_hotSpot = CPoint(0, 0);
    if (m_pressedCell) {
        const RECT& rect = *m_pressedCell->GetItemRect();
        m_hotSpot = CPoint(m_pressPoint.x - rect.left, m_pressPoint.y - rect.top);
    }
    CreateDragImage();
    auto* source = new VLOleDataSourceForDelayRendering(MakeList().release());
    if (m_pressedCell && m_finder) {
        HGLOBAL credit = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1);
        if (credit)
            source->CacheGlobalData(static_cast<CLIPFORMAT>(m_dragFormat), credit);
        std::unique_ptr<WrapCoreList> selected = MakeList();
        std::unique_ptr<WrapCoreList> all = MakeList();
        GetSelectedItems(selected.get());
        GetAllItems(all.get());
        if (selected->Count() > 0)
            m_finder->DoDragDrop(selected.get(), all.get(), source, static_cast<int>(m_dragFormat));
        else
            m_marker = RECT { -1, -1, -1, -1 };
    }
    m_dragging = FALSE;
    m_dropHitCell = nullptr;
    m_insertBefore = nullptr;
    m_insertAtEnd = false;
    m_marker = RECT { -1, -1, -1, -1 };
    DestroyDragImage();
    source->InternalRelease();
    m_renderRequested = TRUE;
    Invalidate(FALSE);
    // The press that began the drag may have chosen the photo dragged; its
    // release, which tells a choice, ended the drag instead.
    TellSelection(SelectedCount(), Count());
}

DROPEFFECT UIThumbnailListWnd::OnDragEnter(COleDataObject* data, DWORD, int, int)
{
    if (IsOwnDrag(data)) {
        if (m_dragImageWnd && m_dragImageWnd->m_hWnd)
            m_dragImageWnd->ShowWindow(SW_SHOWNA);
        m_dragging = TRUE;
        Invalidate(FALSE);
    }
    return DROPEFFECT_MOVE;
}

DROPEFFECT UIThumbnailListWnd::OnDragOver(COleDataObject* data, DWORD keyState, int x, int y)
{
    if (IsOwnDrag(data)) {
        LayOutWaitingCells();
        m_insertBefore = nullptr;
        m_insertAtEnd = false;
        m_dropHitCell = nullptr;
        m_marker = RECT { -1, -1, -1, -1 };
        const CPoint scrolled = CPoint(x, y) + GetScrollPosition();
        for (size_t i = 0; i < m_cells.size(); ++i) {
            RenderCell* cell = m_cells[i];
            const int quarter = cell->HitTest(&scrolled, CellHit::Quadrant);
            if (!quarter)
                continue;
            m_dropHitCell = cell;
            const RECT& rect = *cell->GetItemRect();
            const bool before = m_displayMode == 3 ? (quarter & CellHit::Upper) : (quarter & CellHit::Left);
            if (before)
                m_insertBefore = cell;
            else if (i + 1 < m_cells.size())
                m_insertBefore = m_cells[i + 1];
            else
                m_insertAtEnd = true;
            if (m_displayMode == 3) {
                const LONG edge = before ? rect.top : rect.bottom;
                m_marker = RECT { rect.left, edge - kMarkerThickness / 2, rect.right, edge + kMarkerThickness / 2 };
            } else {
                const LONG edge = before ? rect.left : rect.right;
                m_marker = RECT { edge - kMarkerThickness / 2, rect.top, edge + kMarkerThickness / 2, rect.bottom };
            }
            break;
        }
        if (m_dragImageWnd && m_dragImageWnd->m_hWnd) {
            // The image puts the hot spot (where the press caught the cell)
            // on the pointer itself; the list's scroll has no part in it.
            m_dragImageWnd->MoveTo(this, CPoint(x, y));
        }
        Invalidate(FALSE);
        return DROPEFFECT_MOVE;
    }
    if (data && data->IsDataAvailable(CF_HDROP) && m_finder)
        return m_finder->DragOver(data, keyState, x, y);
    return DROPEFFECT_NONE;
}

BOOL UIThumbnailListWnd::OnDrop(COleDataObject* data, DROPEFFECT effect, int x, int y)
{
    return OnDropEx(data, effect, effect, x, y) != DROPEFFECT_NONE;
}

void UIThumbnailListWnd::PostRefreshIfUnhandled(int handled)
{
    if (!handled && m_finder && (m_finder->GetFinderType() & FinderType::ContainerBit))
        TellParent(WM_REFRESH_LOCATION, 0, 0, true);
}

DROPEFFECT UIThumbnailListWnd::OnDropEx(COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT dropList, int x,
                                        int y)
{
    m_dragging = FALSE;
    DestroyDragImage();
    if (!IsOwnDrag(data)) {
        if (!m_finder || !m_finder->CanAcceptDrop())
            return DROPEFFECT_NONE;
        int handled = 0;
        const int effect = m_finder->Drop(data, dropDefault, dropList, x, y, &handled);
        PostRefreshIfUnhandled(handled);
        return static_cast<DROPEFFECT>(effect);
    }
    Reorder();
    return DROPEFFECT_MOVE;
}

void UIThumbnailListWnd::Reorder()
{
    std::vector<RenderCell*> selected;
    for (RenderCell* cell : m_cells)
        if (cell->IsSelected())
            selected.push_back(cell);
    RenderCell* insertBefore = m_insertAtEnd ? nullptr : m_insertBefore;
    std::vector<RenderCell*> order;
    order.reserve(m_cells.size());
    bool placed = false;
    for (RenderCell* cell : m_cells) {
        if (cell == insertBefore) {
            order.insert(order.end(), selected.begin(), selected.end());
            placed = true;
        }
        if (!cell->IsSelected())
            order.push_back(cell);
    }
    if (!placed)
        order.insert(order.end(), selected.begin(), selected.end());
    m_cells.swap(order);
    // The user's own order: a part or photo that comes later sorts them all.
    m_ordered = FALSE;
    m_marker = RECT { -1, -1, -1, -1 };
    m_insertBefore = nullptr;
    m_insertAtEnd = false;
    m_dropHitCell = nullptr;
    RecalcLayout();
    if (selected.size() == 1)
        TellSelection(1, 1);
}

void UIThumbnailListWnd::OnDragLeave()
{
    if (m_dragImageWnd && m_dragImageWnd->m_hWnd && m_dragImageWnd->IsWindowVisible()) {
        if (m_dragging)
            Invalidate(FALSE);
        m_dragging = FALSE;
        m_dragImageWnd->ShowWindow(SW_HIDE);
    }
}

DROPEFFECT UIThumbnailListWnd::OnDragScroll(DWORD, int, int y)
{
    CRect client;
    GetClientRect(&client);
    const CPoint position = GetScrollPosition();
    int dy = 0;
    if (position.y > 0 && y <= 11)
        dy = -kDragScrollStep;
    else if (y > client.bottom - 12)
        dy = kDragScrollStep;
    if (dy == 0)
        return DROPEFFECT_NONE;
    OnScrollBy(0, dy, TRUE);
    MarkAllDirty();
    Invalidate(FALSE);
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    return DROPEFFECT_NONE;
}

// ---- clipboard

BOOL UIThumbnailListWnd::CopyToClipboard(BOOL cut)
{
    std::unique_ptr<WrapCoreList> items = MakeList();
    GetSelectedItems(items.get());
    return PlaceItemsOnClipboard(m_hWnd, *items, cut);
}

void UIThumbnailListWnd::OnEditCopy() { CopyToClipboard(FALSE); }

void UIThumbnailListWnd::OnEditCut()
{
    if (m_finder && !m_finder->IsRemote())
        CopyToClipboard(TRUE);
}

void UIThumbnailListWnd::OnEditPaste()
{
    if (!m_finder || !m_finder->CanPaste())
        return;
    int handled = 0;
    m_finder->Paste(&handled);
    PostRefreshIfUnhandled(handled);
}

void UIThumbnailListWnd::OnUpdateEditPaste(CCmdUI* ui) { ui->Enable(m_finder && m_finder->CanPaste()); }
