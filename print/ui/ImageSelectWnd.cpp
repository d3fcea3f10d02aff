/*
 * Shows a grid of photos in which the user picks pictures and sets how many copies of each to
 * print. SetPhotoList builds one cell per list entry, mouse and keyboard change the cells'
 * selection and counts, and ApplyCounts writes the counts back to the same list. A press records
 * the active cell and area, and the release or a repeat timer carries out the step through
 * ButtonUpAt. The parent hears of changes through WM_ITEM_PICKED.
 */
#include "print/ui/ImageSelectWnd.h"

#include "render/DataCacheManager.h"
#include "render/RenderCellTemplate.h"
#include "render/WrapCoreForImage.h"

#include "env/PrivateMessages.h"
#include "uikit/UITheme.h"

#include <algorithm>

namespace {
constexpr SIZE kCellSize { 106, 141 };
constexpr SIZE kThumbnailSize { 72, 72 };
} // namespace

BEGIN_MESSAGE_MAP(ImageSelectWnd, ImageRenderWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

ImageSelectWnd::ImageSelectWnd() : ImageRenderWnd(DialogBackgroundColor, &kCellSize, 0, 0, kDefaultWidthReserve) { }

ImageSelectWnd::~ImageSelectWnd()
{
    // Destroyed here, while the object is still an ImageSelectWnd, so that its own OnDestroy runs.
    // The DeleteCells below covers a window that was never created and does no harm after
    // OnDestroy, as the lists are then empty.
    if (GetSafeHwnd())
        DestroyWindow();
    DeleteCells();
}

BOOL ImageSelectWnd::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, "Image Select Window", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect,
                        parent, id);
}

void ImageSelectWnd::DeleteCells()
{
    // Both m_selectCells and the base's m_cells hold these same pointers, so they are deleted
    // through one list and cleared from both. The hot cell is reset too, or it would dangle.
    for (RenderCellPhotoSelect* cell : m_selectCells)
        delete cell;
    m_selectCells.clear();
    m_cells.clear();
    m_hotCell = nullptr;
    m_marks.clear();
    m_items.Clear();
    m_paths.clear();
    m_active = m_keyTarget = -1;
}

// Call it after Create: the items and cells receive the window handle, which is null before. The
// list is not copied, so it has to outlive its use by ApplyCounts.
void ImageSelectWnd::SetPhotoList(PrintPhotoList* list)
{
    DeleteCells();
    m_list = list;
    DataCacheManager* manager = GetDataCacheManager();
    if (list) {
        for (const PrintPhotoEntry& entry : *list) {
            auto* item = new WrapCoreForImage(entry.path.c_str(), m_hWnd, manager, FALSE);
            item->SetCellSize(kThumbnailSize.cx, kThumbnailSize.cy);
            m_items.Add(item);
            // Without a manager the picture gets the id -1, but its cell is still made, so cells
            // and list entries keep matching by index.
            const int id = manager ? manager->AddItem(item) : -1;
            auto* cell = new RenderCellPhotoSelect;
            cell->SetPath(entry.path.c_str());
            cell->SetItem(item);
            cell->SetNotifyWindow(m_hWnd);
            // A stored count outside 0 to kMaxCount is brought into range; only a count above 0
            // shows the photo as selected.
            cell->SetCount(std::clamp<int>(entry.selected, 0, kMaxCount));
            cell->SetSelected(entry.selected > 0);
            m_selectCells.push_back(cell);
            m_cells.push_back(cell);
            m_marks.push_back(FALSE);
            m_paths.emplace_back(entry.path, id);
        }
    }
    m_active = -1;
    Notify(WPARAM(GetCellCount()));
    RecalcLayout();
}

int ImageSelectWnd::GetTotalCount() const
{
    int total = 0;
    for (const RenderCellPhotoSelect* cell : m_selectCells)
        total += cell->GetCount();
    return total;
}

PrintPhotoList* ImageSelectWnd::ApplyCounts()
{
    if (!m_list)
        return nullptr;
    // Cell i belongs to entry i. The second bound guards against a list that has become shorter
    // since the cells were built.
    for (size_t i = 0; i < m_selectCells.size() && i < m_list->size(); ++i)
        (*m_list)[i].selected = m_selectCells[i]->GetCount();
    return m_list;
}

// Selection and count change together: selecting starts at one copy, deselecting drops the count
// to 0, whatever it was. The index must be valid.
void ImageSelectWnd::Choose(int index, BOOL selected)
{
    RenderCellPhotoSelect* cell = m_selectCells[size_t(index)];
    cell->SetSelected(selected);
    cell->SetCount(selected ? 1 : 0);
    m_marks[size_t(index)] = selected;
}

void ImageSelectWnd::SelectAll()
{
    // Photos already selected are skipped, so a count of 3 stays 3 and does not fall back to 1.
    for (int i = 0; i < GetCellCount(); ++i)
        if (!m_selectCells[size_t(i)]->IsSelected()) {
            Choose(i, TRUE);
            Repaint(i);
        }
    Notify(WPARAM(GetCellCount()));
}

void ImageSelectWnd::DeselectAll()
{
    for (int i = 0; i < GetCellCount(); ++i)
        if (m_selectCells[size_t(i)]->IsSelected()) {
            Choose(i, FALSE);
            Repaint(i);
        }
    Notify(0);
}

void ImageSelectWnd::Notify(WPARAM wParam)
{
    // Does nothing before the window exists. SendMessage waits for the parent, whose handler
    // therefore runs before the caller goes on.
    CWnd* parent = m_hWnd ? GetParent() : nullptr;
    if (parent)
        parent->SendMessage(WM_ITEM_PICKED, wParam, LPARAM(GetCellCount()));
}

void ImageSelectWnd::Repaint(int index, BOOL erase)
{
    if (!m_hWnd || index < 0 || index >= GetCellCount())
        return;
    const RECT rect = ToClient(*m_selectCells[size_t(index)]->GetItemRect());
    InvalidateRect(&rect, erase);
}

ImageSelectWnd::Hit ImageSelectWnd::HitAt(CPoint client) const
{
    // Cells are laid out in scrolled coordinates, so the client point is converted once. Where
    // areas overlap, the one with the lower number wins.
    const CPoint scrolled = ToScrolled(client);
    for (int i = 0; i < GetCellCount(); ++i)
        for (int area = 0; area < AreaCount; ++area)
            if (m_selectCells[size_t(i)]->HitTest(&scrolled, area))
                return { i, area };
    return {};
}

void ImageSelectWnd::StopTimers()
{
    if (!m_hWnd)
        return;
    KillTimer(kFirstRepeatTimer);
    KillTimer(kRepeatTimer);
}

void ImageSelectWnd::OnLButtonDown(UINT, CPoint point)
{
    StopTimers();
    // Key messages go to the focused window, and typing a count depends on them.
    SetFocus();
    const Hit hit = HitAt(point);
    if (hit.cell >= 0) {
        m_active = hit.cell;
        m_activeArea = hit.area;
        RenderCellPhotoSelect* cell = m_selectCells[size_t(hit.cell)];
        switch (hit.area) {
        // The photo toggles on the press already; ButtonUpAt toggles it back if the release lands
        // elsewhere.
        case Photo: Choose(hit.cell, !cell->IsSelected()); break;
        case Up: PressActiveButton(); break;
        case Down:
            if (cell->IsSelected())
                PressActiveButton();
            break;
        case TipArea:
            if (cell->IsSelected())
                m_marks[size_t(hit.cell)] = !m_marks[size_t(hit.cell)];
            break;
        case CountBox:
            if (!cell->IsSelected())
                Choose(hit.cell, TRUE);
            break;
        default: break;
        }
        Repaint(hit.cell);
    }
    // With the capture, a release outside the window still arrives here and can undo the press.
    SetCapture();
}

// The second press of a quick pair arrives as a double click; treating it as a press lets fast
// clicking on a button count each time.
void ImageSelectWnd::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

// Only draws the button pressed and starts the 500 ms wait; the count changes in ButtonUpAt.
// m_active and m_activeArea must be set before.
void ImageSelectWnd::PressActiveButton()
{
    m_selectCells[size_t(m_active)]->SetButtonState(m_activeArea == Up ? 0 : 1, TRUE);
    SetTimer(kFirstRepeatTimer, 500, nullptr);
}

void ImageSelectWnd::OnLButtonUp(UINT, CPoint point)
{
    StopTimers();
    if (GetCapture() == this)
        ::ReleaseCapture();
    ButtonUpAt(point);
    // Cleared only now, as ButtonUpAt needs the active cell. m_activeArea stays, because OnKeyDown
    // still checks it.
    m_active = -1;
    Notify(0);
}

// What a release does at the point: completes the press of the active cell's
// area there, or undoes it elsewhere.
void ImageSelectWnd::ButtonUpAt(CPoint point)
{
    // Each release ends the typing of a count; a release that follows a press on a count box
    // begins a new one.
    m_keyTarget = -1;
    m_typed = 0;
    if (m_active < 0)
        return;
    RenderCellPhotoSelect* cell = m_selectCells[size_t(m_active)];
    const Hit hit = HitAt(point);
    if (hit.cell == m_active && hit.area == m_activeArea) {
        switch (m_activeArea) {
        case Up:
            cell->SetButtonState(0, FALSE);
            if (cell->IsSelected())
                cell->SetCount(std::min(cell->GetCount() + 1, kMaxCount));
            else
                Choose(m_active, TRUE);
            break;
        case Down:
            cell->SetButtonState(1, FALSE);
            if (cell->IsSelected())
                cell->DecrementCount();
            break;
        case CountBox: m_keyTarget = m_active; break;
        default: break;
        }
        // A count of 0 and a selected photo do not go together, so the cell is deselected.
        // Clearing m_active also makes OnTimer stop repeating.
        if (cell->GetCount() == 0) {
            Choose(m_active, FALSE);
            Repaint(m_active);
            m_active = -1;
            return;
        }
    } else {
        switch (m_activeArea) {
        case Photo: Choose(m_active, !cell->IsSelected()); break;
        case Up: cell->SetButtonState(0, FALSE); break;
        case Down: cell->SetButtonState(1, FALSE); break;
        case CountBox: m_keyTarget = m_active; break;
        default: break;
        }
    }
    Repaint(m_active);
}

void ImageSelectWnd::OnTimer(UINT_PTR id)
{
    if (id != kFirstRepeatTimer && id != kRepeatTimer)
        return ImageRenderWnd::OnTimer(id);
    // The first step comes after 500 ms, later ones every 200 ms. Holding Up for a second from a
    // count of 1 gives 2, 3 and 4 at 500, 700 and 900 ms, and the release adds a fifth copy.
    if (id == kFirstRepeatTimer) {
        KillTimer(kFirstRepeatTimer);
        SetTimer(kRepeatTimer, 200, nullptr);
    }
    // One step as if released here, then the button goes down again.
    POINT cursor {};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const int active = m_active;
    const int area = m_activeArea;
    ButtonUpAt(cursor);
    Notify(0);
    // With the pointer off the button no step is made, but the timer keeps running, so stepping
    // resumes when the pointer returns.
    if (m_active >= 0 && m_active == active && (area == Up || area == Down)) {
        m_selectCells[size_t(m_active)]->SetButtonState(area == Up ? 0 : 1, TRUE);
        Repaint(m_active);
    } else {
        StopTimers();
    }
}

void ImageSelectWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (m_keyTarget >= 0 && m_activeArea == CountBox && m_selectCells[size_t(m_keyTarget)]->IsSelected()) {
        int digit = -1;
        if (key >= '0' && key <= '9')
            digit = int(key - '0');
        else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
            digit = int(key - VK_NUMPAD0);
        // Two digits at most: 1 then 2 gives 12, and a further digit is ignored. Backspace turns
        // 12 into 1. The first digit replaces the old count, since m_typed starts at 0.
        if (digit >= 0 && m_typed < 10)
            m_typed = m_typed * 10 + digit;
        else if (key == VK_BACK)
            m_typed /= 10;
        RenderCellPhotoSelect* cell = m_selectCells[size_t(m_keyTarget)];
        // A typed 0 or an emptied number counts as one copy, so typing cannot deselect the photo.
        cell->SetCount(std::max(m_typed, 1));
        cell->SetSelected(TRUE);
        Repaint(m_keyTarget, FALSE);
        Notify(WPARAM(GetCellCount()));
    }
    ImageRenderWnd::OnKeyDown(key, repeat, flags);
}

void ImageSelectWnd::GetToolTipText(NMHDR* notification, LRESULT* result)
{
    ImageRenderWnd::GetToolTipText(notification, result);
    POINT cursor {};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const Hit hit = HitAt(cursor);
    if (hit.cell < 0 || hit.area != TipArea || m_tipText.empty())
        return;
    const RECT area = m_selectCells[size_t(hit.cell)]->GetCountRect();
    // The hover rectangle stays in the cells' scrolled coordinates, while the placement rectangle
    // is converted to client and then screen coordinates.
    m_tipHoverRect = area;
    RECT screen = ToClient(area);
    ClientToScreen(&screen);
    m_tipPlacementRect = screen;
    if (notification)
        reinterpret_cast<NMTTDISPINFO*>(notification)->lpszText = m_tipText.data();
}

// The cells hold references to items the render manager keeps; they go with
// the window, so that nothing outlives the manager when it is torn down after
// the windows.
void ImageSelectWnd::OnDestroy()
{
    StopTimers();
    ImageRenderWnd::OnDestroy();
    DeleteCells();
}
