/*
 * Lays out, paints and answers clicks on scrolling grids of fixed-size preview cells. Free
 * functions hold the shared rules: LayoutPickerCells gives the cells rectangles in content
 * coordinates, and PickCellAt turns a press into a selection and a synchronous WM_ITEM_PICKED to
 * the parent. Filling a picture grid deletes the old cells, builds new ones with their items and
 * ends in RecalcLayout, without which they would have no place. Thumbnail messages arriving later
 * mark or unmark items by id. The window handle goes into cells and items during a fill, so a grid
 * is created before it is filled.
 */
#include "palettes/PickerGrids.h"

#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"
#include "resources/palette_ids.h"

#include "render/DataCacheManager.h"
#include "render/RenderCell.h"
#include "render/RenderCellPicker.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreForTextureImage.h"

#include "editor/EditDataStore.h"
#include "env/PrivateMessages.h"

#include <algorithm>
#include <strings.h>

namespace lum::palettes {

// Rectangles are measured from the top of the content, not of the visible part, so they stay valid
// while the grid scrolls. Row mode fills a line from left to right and grows downwards; column
// mode fills from top to bottom and grows sideways. A null cell keeps its slot but is not laid
// out.
void LayoutPickerCells(ImageRenderWnd& grid, std::vector<RenderCell*>& cells, SIZE cell, int leftMargin,
    int topMargin, BOOL rows)
{
    if (!grid.GetSafeHwnd())
        return;
    grid.ScrollToPosition(0, 0);
    grid.Invalidate(TRUE);
    CRect client;
    grid.GetClientRect(&client);
    const int n = static_cast<int>(cells.size());
    // How many cells fit on one line, by whole division: a client 243 wide holds 3 cells of 76. A
    // cell size of zero counts as none fitting, which avoids a division by zero and leaves through
    // the test below.
    const int across = rows ? (cell.cx > 0 ? client.Width() / cell.cx : 0) : (cell.cy > 0 ? client.Height() / cell.cy : 0);
    if (across <= 0)
        return;
    // Rounds up so that a part-filled last line counts: 7 cells at 3 across give (7 + 2) / 3 = 3
    // lines, and with a top margin of 2 a content height of 3 * 76 + 2 = 230.
    const int lines = (n + across - 1) / across;
    // An empty grid gets this small extent, so the scroll range of an earlier fill does not stay
    // behind.
    SIZE total { 10, 10 };
    if (n > 0)
        total = rows ? SIZE { leftMargin + client.Width(), lines * cell.cy + topMargin }
                     : SIZE { lines * cell.cx + leftMargin, topMargin + client.Height() };
    grid.SetScrollSizes(MM_TEXT, total, SIZE { total.cx, client.Height() }, SIZE { cell.cx, cell.cy });
    for (int i = 0; i < n; ++i) {
        // With 3 across, cell 7 lands in column 1 of row 2 in row mode, and in column 2 of row 1
        // in column mode.
        const int column = rows ? i % across : i / across;
        const int row = rows ? i / across : i % across;
        const int left = leftMargin + cell.cx * column;
        const int top = topMargin + cell.cy * row;
        const RECT rect { left, top, left + cell.cx, top + cell.cy };
        if (cells[static_cast<size_t>(i)])
            cells[static_cast<size_t>(i)]->Layout(&rect);
    }
}

// Returns false, with the selection untouched and nothing sent, when no cell lies under the point.
// A press on the cell that is already selected still notifies the parent.
bool PickCellAt(ImageRenderWnd& grid, std::vector<RenderCell*>& cells, CPoint client)
{
    // The press comes in client coordinates and the cells are laid out in content coordinates.
    // Scrolled down by 152, a press at y 30 means content y 182, which is in the third row of
    // 76-pixel cells below a margin of 2 (154 to 230).
    const CPoint scroll = grid.GetScrollPosition();
    const POINT point { client.x + scroll.x, client.y + scroll.y };
    RenderCell* hit = nullptr;
    for (RenderCell* cell : cells)
        if (cell && cell->HitTest(&point, 0)) {
            hit = cell;
            break;
        }
    if (!hit)
        return false;
    // The others are deselected before the message goes out, so a parent that asks for the
    // selection in its handler finds the new cell alone.
    for (RenderCell* cell : cells)
        if (cell && cell != hit && cell->IsSelected()) {
            cell->SetSelected(FALSE);
            grid.InvalidateCell(cell);
        }
    hit->SetSelected(TRUE);
    grid.InvalidateCell(hit);
    // SendMessage comes back after the parent's handler has finished, and a handler may refill the
    // grid and so delete the cells. The hit cell must not be used past this point.
    if (CWnd* parent = grid.GetParent())
        ::SendMessage(parent->GetSafeHwnd(), WM_ITEM_PICKED, reinterpret_cast<WPARAM>(grid.GetSafeHwnd()), 0);
    return true;
}

// A rectangle without width or height is ignored, so a grid in a palette that is too small keeps
// its last place.
void PlaceGrid(ImageRenderWnd& grid, RECT outer)
{
    if (!grid.GetSafeHwnd() || outer.right <= outer.left || outer.bottom <= outer.top)
        return;
    grid.SetAutoLayout(FALSE);
    grid.SetLayoutRect(&outer);
    grid.MoveWindow(&outer, TRUE);
}

} // namespace lum::palettes

using namespace lum::palettes;

// ---- PickerGridWnd

BEGIN_MESSAGE_MAP(PickerGridWnd, ImageRenderWnd)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

PickerGridWnd::PickerGridWnd() { m_hoverTracking = FALSE; }

// Hover tracking is off in both constructors, in line with OnMouseMove, which does not pass the
// message to ImageRenderWnd.
PickerGridWnd::PickerGridWnd(COLORREF background, int widthReserve)
    : ImageRenderWnd(background, nullptr, 0, 0, widthReserve)
{
    m_hoverTracking = FALSE;
}

// The window class has no background brush, so the system does not fill the grid's background; the
// paint code has to cover the whole client area.
BOOL PickerGridWnd::CreateGrid(const RECT& rect, CWnd* parent, UINT id, const char* title)
{
    LPCSTR className = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    return CWnd::Create(className, title, WS_CHILD | WS_VISIBLE, rect, parent, id);
}

// Stores the values and moves nothing: they take effect at the next RecalcLayout.
void PickerGridWnd::SetCellLayout(SIZE cell, int leftMargin, int topMargin, int widthReserve)
{
    m_itemSize = cell;
    m_leftMargin = leftMargin;
    m_topMargin = topMargin;
    m_widthReserve = widthReserve;
}

void PickerGridWnd::RecalcLayout()
{
    LayoutPickerCells(*this, m_cells, m_itemSize, m_leftMargin, m_topMargin, m_rowLayout);
}

void PickerGridWnd::SetEmptyText(const std::string& text)
{
    m_emptyText = text;
    // The text may be set before the window exists; it is then just kept for the first paint.
    if (m_hWnd)
        Invalidate(TRUE);
}

// HoldsNothing is virtual: this class asks the cell list, the picture grid asks its list of paths.
// The CPaintDC is opened after the hand-over to ImageRenderWnd, because opening one validates the
// update region and would leave the base class nothing to draw.
void PickerGridWnd::OnPaint()
{
    if (!HoldsNothing() || m_emptyText.empty()) {
        ImageRenderWnd::OnPaint();
        return;
    }
    // A grid with nothing to offer says so (and why), instead of showing a blank area.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetBackgroundColor());
    client.DeflateRect(12, 12);
    // The font is selected by handle and the old one put back at the end, so the device context
    // does not go away with the interface font still in it.
    HGDIOBJ old = ::SelectObject(dc.GetSafeHdc(), InterfaceFont());
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(64, 64, 64));
    dc.DrawText(m_emptyText.c_str(), static_cast<int>(m_emptyText.size()), &client,
                DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX); // a long folder name breaks too
    ::SelectObject(dc.GetSafeHdc(), old);
}

// The cells go while the derived object is still whole. Derived destructors delete their cells as
// well, since DeleteCells is pure virtual here and a grid may never have had a window; a second
// call finds an empty list.
void PickerGridWnd::OnDestroy()
{
    DeleteCells();
    ImageRenderWnd::OnDestroy();
}

// A press picks at once: ImageRenderWnd's own press, capture, release and
// hover handling is passed over.
void PickerGridWnd::OnLButtonDown(UINT flags, CPoint point)
{
    PickCellAt(*this, m_cells, point);
    CScrollWnd::OnLButtonDown(flags, point);
}

void PickerGridWnd::OnLButtonUp(UINT, CPoint) { Default(); }

void PickerGridWnd::OnMouseMove(UINT, CPoint) { Default(); }

// ---- DecorPickerWnd

DecorPickerWnd::DecorPickerWnd() = default;

DecorPickerWnd::~DecorPickerWnd() { Clear(); }

// FALSE leaves the layout direction as it is; it does not switch a grid back to rows.
BOOL DecorPickerWnd::Create(const RECT& rect, CWnd* parent, UINT id, BOOL columnMode)
{
    if (columnMode)
        m_rowLayout = FALSE;
    return CreateGrid(rect, parent, id, "Image Render For Decor Window");
}

// The hot cell pointer is dropped before its cell is deleted, and the list is emptied before the
// repaint is asked for, so nothing keeps a pointer to a deleted cell.
void DecorPickerWnd::Clear()
{
    for (RenderCell* cell : m_cells) {
        if (cell == m_hotCell)
            m_hotCell = nullptr;
        delete cell;
    }
    m_cells.clear();
    m_hotCell = nullptr;
    if (m_hWnd)
        Invalidate(TRUE);
}

// Null as the chosen cell deselects everything. Nobody is notified; Select does that.
void DecorPickerWnd::SelectOnly(RenderCell* chosen)
{
    for (RenderCell* cell : m_cells)
        if (cell && cell != chosen && cell->IsSelected()) {
            cell->SetSelected(FALSE);
            InvalidateCell(cell);
        }
    if (chosen) {
        chosen->SetSelected(TRUE);
        InvalidateCell(chosen);
    }
}

void DecorPickerWnd::Select(int index)
{
    if (m_cells.empty())
        return;
    // A negative index falls back to the first cell too, so a stale index still gives a selection:
    // index 9 in a grid of 5 selects cell 0.
    if (index < 0 || static_cast<size_t>(index) >= m_cells.size())
        index = 0;
    SelectOnly(m_cells[static_cast<size_t>(index)]);
    if (CWnd* parent = GetParent())
        ::SendMessage(parent->GetSafeHwnd(), WM_ITEM_PICKED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

int DecorPickerWnd::GetSelectedIndex() const
{
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i] && m_cells[i]->IsSelected())
            return static_cast<int>(i);
    return -1;
}

// Agrees with GetSelectedIndex while at most one cell is selected, which is how SelectOnly and
// PickCellAt leave the grid.
RenderCell* DecorPickerWnd::GetSelectedCell() const
{
    RenderCell* selected = nullptr;
    for (RenderCell* cell : m_cells)
        if (cell && cell->IsSelected())
            selected = cell;
    return selected;
}

// The grid owns the cell from here on and Clear deletes it. The window handle is taken at this
// moment, so the window must exist already. No layout happens here: call RecalcLayout after the
// last cell has been added.
void DecorPickerWnd::AppendCell(RenderCell* cell, WrapCore* item)
{
    cell->SetItem(item);
    cell->SetNotifyWindow(m_hWnd);
    m_cells.push_back(cell);
}

// ---- OriginalImageRenderWnd

BEGIN_MESSAGE_MAP(OriginalImageRenderWnd, PickerGridWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_THUMBNAIL_READY, OnPictureReady)
    ON_MESSAGE(WM_THUMBNAIL_FAILED, OnPictureFailed)
END_MESSAGE_MAP()

OriginalImageRenderWnd::OriginalImageRenderWnd() : PickerGridWnd(RGB(192, 192, 192), 12)
{
    m_itemSize = SIZE { 76, 76 };
}

OriginalImageRenderWnd::~OriginalImageRenderWnd() { DeleteCells(); }

// A null kind keeps the default. The kind is read at each fill, where it decides which item and
// cell classes SetPaths builds.
BOOL OriginalImageRenderWnd::Create(const RECT& rect, CWnd* parent, UINT id, const char* kind)
{
    if (kind)
        m_kind = kind;
    return CreateGrid(rect, parent, id, "Image Render For Original Image Window");
}

// The four members describe the same fill and are emptied together. Ids left in the unreadable set
// could otherwise mark cells of the next fill.
void OriginalImageRenderWnd::DeleteCells()
{
    for (RenderCell* cell : m_cells)
        delete cell;
    m_cells.clear();
    m_hotCell = nullptr;
    m_entries.clear();
    m_unreadable.clear();
}

bool OriginalImageRenderWnd::IsUnreadable(const RenderCell* cell) const
{
    return cell && cell->GetItem() && m_unreadable.count(cell->GetItem()->GetId()) != 0;
}

LRESULT OriginalImageRenderWnd::OnPictureReady(WPARAM wParam, LPARAM lParam)
{
    // A file put right since (the thumbnails are made again after a fill).
    m_unreadable.erase(static_cast<int>(wParam));
    return ImageRenderWnd::OnThumbnailReady(wParam, lParam);
}

// The file of a cell could not be made into a picture: the cell shows a mark
// instead of standing empty, and offers nothing to pick.
LRESULT OriginalImageRenderWnd::OnPictureFailed(WPARAM wParam, LPARAM)
{
    // The message carries just the item's id, so the cell is looked up. An id that no longer
    // belongs to a cell, after a refill for instance, matches nothing and changes nothing.
    const int id = static_cast<int>(wParam);
    for (RenderCell* cell : m_cells) {
        WrapCore* item = cell ? cell->GetItem() : nullptr;
        if (!item || item->GetId() != id)
            continue;
        // Failed for good only once tried without a picture (not when merely
        // asked again while being made).
        if (item->IsTried() && !item->HasThumbnail()) {
            m_unreadable.insert(id);
            InvalidateCell(cell);
        }
        break;
    }
    return 1;
}

// Finds the cell the way PickCellAt does, first hit in content coordinates, so both agree on which
// cell was pressed. On an unreadable one the press skips the picking step: the selection stays and
// the parent hears nothing.
void OriginalImageRenderWnd::OnLButtonDown(UINT flags, CPoint point)
{
    const CPoint scroll = GetScrollPosition();
    const POINT at { point.x + scroll.x, point.y + scroll.y };
    for (RenderCell* cell : m_cells)
        if (cell && cell->HitTest(&at, 0)) {
            if (IsUnreadable(cell)) {
                CScrollWnd::OnLButtonDown(flags, point);
                return;
            }
            break;
        }
    PickerGridWnd::OnLButtonDown(flags, point);
}

// Null empties the grid. The window must exist, because items and cells are given its handle.
// Cells and entries are added in step, one of each per path.
void OriginalImageRenderWnd::SetPaths(const std::vector<std::string>* paths)
{
    DeleteCells();
    if (paths) {
        // Compared without regard to case; a kind other than this one gives plain image items.
        const bool textures = strcasecmp(m_kind.c_str(), "WrapCoreForTextureImage") == 0;
        DataCacheManager* manager = GetDataCacheManager();
        for (const std::string& path : *paths) {
            WrapCore* item = nullptr;
            if (textures) {
                auto* texture = new WrapCoreForTextureImage(path.c_str(), m_hWnd, manager, FALSE);
                // The box is set before the item is handed to the manager, so the item carries its
                // thumbnail size by then.
                texture->SetThumbnailBox(m_thumbnail.cx, m_thumbnail.cy);
                item = texture;
            } else {
                auto* image = new WrapCoreForImage(path.c_str(), m_hWnd, manager, FALSE);
                image->SetThumbnailBox(m_thumbnail.cx, m_thumbnail.cy);
                item = image;
            }
            // Without a cache manager the entry gets the id -1, and the cell is still added and
            // can be picked.
            const int id = manager ? manager->AddItem(item, m_hWnd) : -1;
            RenderCell* cell = textures ? static_cast<RenderCell*>(new RenderCellTexture)
                                        : static_cast<RenderCell*>(new RenderCellOriginal);
            cell->SetPath(path.c_str());
            cell->SetItem(item);
            cell->SetNotifyWindow(m_hWnd);
            if (m_markCells)
                cell->SetFrameColor(m_markColor);
            m_cells.push_back(cell);
            m_entries.push_back(Entry { path, id });
        }
    }
    // Selected directly, so the parent gets no message; whoever fills the grid reads
    // GetCurrentPath afterwards.
    if (!m_cells.empty())
        m_cells.front()->SetSelected(TRUE);
    RecalcLayout();
}

RenderCell* OriginalImageRenderWnd::SelectedCell() const
{
    for (RenderCell* cell : m_cells)
        if (cell && cell->IsSelected())
            return cell;
    return nullptr;
}

// The pointer comes from the cell, and a refill deletes the cells, so use it before the grid is
// filled again.
const char* OriginalImageRenderWnd::GetCurrentPath() const
{
    RenderCell* cell = SelectedCell();
    return cell ? cell->GetPath() : nullptr;
}

// The old selection is dropped before the search, so a path that is not found leaves nothing
// selected. Callers that need a selection then call SelectFirst. Null simply deselects.
BOOL OriginalImageRenderWnd::SelectPath(const char* path)
{
    if (RenderCell* old = SelectedCell()) {
        old->SetSelected(FALSE);
        InvalidateCell(old);
    }
    if (!path)
        return FALSE;
    for (RenderCell* cell : m_cells)
        if (cell && cell->GetPath() && std::string(cell->GetPath()) == path) {
            cell->SetSelected(TRUE);
            InvalidateCell(cell);
            return TRUE;
        }
    return FALSE;
}

void OriginalImageRenderWnd::SelectFirst()
{
    if (m_entries.empty())
        return;
    // The vanished files go first: selecting the first path and then dropping
    // its cell, when that file had gone, left the grid with no selection.
    RemoveMissingFiles(TRUE);
    // RemoveMissingFiles works on the cells, so the entries without a cell are dropped here to
    // match. HoldsNothing asks the entries: stale ones would keep the empty text from showing.
    // With a, b and c listed and a gone, b and c stay and b is selected.
    std::erase_if(m_entries, [this](const Entry& entry) {
        return std::none_of(m_cells.begin(), m_cells.end(), [&](RenderCell* cell) {
            return cell && cell->GetPath() && entry.path == cell->GetPath();
        });
    });
    SelectPath(m_entries.empty() ? nullptr : m_entries.front().path.c_str());
}

// ---- TexturePickerWnd

BOOL TexturePickerWnd::Create(const RECT& rect, CWnd* owner)
{
    // The texture grid has the control id 0, so the owner tells it by the window handle in
    // WM_ITEM_PICKED.
    m_owner = owner;
    return OriginalImageRenderWnd::Create(rect, owner, 0, "WrapCoreForTextureImage");
}

void OriginalImageRenderWnd::OnPaint()
{
    // The marks go on after the normal paint, which would otherwise draw over them.
    PickerGridWnd::OnPaint();
    if (!HoldsNothing() && !m_unreadable.empty())
        MarkUnreadableCells();
}

// Over each unreadable cell's picture: a grey plate crossed in red, the way
// a picture that cannot be shown is marked.
void OriginalImageRenderWnd::MarkUnreadableCells()
{
    // The base class's paint has ended, so this is a plain client device context. It is not
    // clipped to the update region, and the marks are redrawn in full at each paint.
    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    for (RenderCell* cell : m_cells) {
        if (!IsUnreadable(cell))
            continue;
        // Item rectangles are content coordinates and have to be shifted by the scroll position
        // before drawing.
        CRect plate(ToClient(*cell->GetItemRect()));
        plate.DeflateRect(8, 8);
        // Plates too small to carry a cross and cells scrolled out of view are skipped.
        if (plate.Width() < 8 || plate.Height() < 8 || !CRect().IntersectRect(&plate, &client))
            continue;
        dc.FillSolidRect(&plate, RGB(224, 224, 224));
        CPen frame(PS_SOLID, 1, RGB(128, 128, 128));
        CPen* old = dc.SelectObject(&frame);
        dc.MoveTo(plate.left, plate.top);
        // The right and bottom edges of a rectangle lie just outside it, hence the 1 taken off to
        // keep the frame on the plate.
        dc.LineTo(plate.right - 1, plate.top);
        dc.LineTo(plate.right - 1, plate.bottom - 1);
        dc.LineTo(plate.left, plate.bottom - 1);
        dc.LineTo(plate.left, plate.top);
        CPen cross(PS_SOLID, 3, RGB(200, 32, 32));
        dc.SelectObject(&cross);
        // A quarter off each side leaves the middle half for the cross: a 76-pixel cell has a
        // 60-pixel plate and a cross 30 pixels wide.
        plate.DeflateRect(plate.Width() / 4, plate.Height() / 4);
        dc.MoveTo(plate.left, plate.top);
        dc.LineTo(plate.right, plate.bottom);
        dc.MoveTo(plate.right, plate.top);
        dc.LineTo(plate.left, plate.bottom);
        // Puts back the pen from before the frame pen, so neither local pen is still selected when
        // it is destroyed.
        dc.SelectObject(old);
    }
}

// Loads the store's list when it is still empty. If it stays empty, the text set here is what the
// grid shows.
void TexturePickerWnd::FillTextures()
{
    lum::editor::EditDataStore& store = lum::editor::EditDataStore::Instance();
    if (store.textures.empty())
        store.LoadPens(); // the texture list comes with the pens
    SetEmptyText(PaletteString(IDS_PALETTE_NO_TEXTURES));
    SetPaths(&store.textures);
}

// The order matters: the fill reads the cell layout, thumbnail size and mark colour and needs the
// window, so it comes last. Thumbnails of 68 in cells of 76 leave 4 pixels on each side.
std::unique_ptr<TexturePickerWnd> lum::palettes::MakeTexturePicker(CWnd* parent, const RECT& rect)
{
    auto picker = std::make_unique<TexturePickerWnd>();
    picker->SetCellLayout(SIZE { 76, 76 }, 2, 2, 11);
    picker->SetThumbnailSize(SIZE { 68, 68 });
    picker->SetBackgroundColor(kPanelFill);
    picker->SetMarkColor(kMarkColor);
    picker->Create(rect, parent);
    picker->FillTextures();
    return picker;
}
