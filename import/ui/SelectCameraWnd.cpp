/*
 * Lets the user pick where to import from and hands the pick to the parent window. Rescan empties
 * the window and starts the worker; OnWorkDone takes the folders found, BuildCells makes cells of
 * them and of the source manager's devices, and LayoutCells passes these to the base class. m_list
 * owns the cells, while m_cells, m_hotCell and m_hot only point at them and are cleared before
 * cells are destroyed. A click runs from OnLButtonDown through OnLButtonUp to OnCellClicked, which
 * posts WM_ITEM_PICKED or ends in EndPickInPlace. Device changes during a pick, or while the
 * window is disabled, wait in m_rescanPending.
 */
#include "import/ui/SelectCameraWnd.h"

#include "import/ui/ImportFileSelectDlg.h"

#include "appshared/SceneManager.h"
#include "import/CameraSource.h"
#include "import/ImportFileItem.h"
#include "import/ImportMessages.h"
#include "import/ImportPrompts.h"
#include "import/SourceManager.h"
#include "resources/import_wizard_ids.h"

#include "render/DataCacheManager.h"
#include "render/WrapCoreForImage.h"
#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UITheme.h"

#include "env/AppEnv.h"
#include "env/PathUtil.h"
#include "env/PrivateMessages.h"
#include "duzo_effect.h"
#include "kernel_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kProgressColor = RGB(120, 136, 190);
constexpr COLORREF kProgressFrame = RGB(80, 74, 109);

// Where and when the last click that picked a cell ended (screen, tick count).
struct PickClick {
    bool made { false };
    DWORD time { 0 };
    POINT where {};
};
// Kept outside the window object because IsSecondClickOfPick is static and can be asked after the
// window that took the pick is gone.
PickClick g_lastPick;

// Without a scene manager every option counts as off.
bool Option(const char* key)
{
    SceneManager* manager = GetSceneManager();
    return manager && manager->GetValues().GetBool(key);
}

// A path without a slash comes back whole, since npos + 1 is 0. A path ending in a slash gives an
// empty name.
std::string FolderName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

} // namespace

BEGIN_MESSAGE_MAP(SelectCameraWnd, ImageRenderWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_PROGRESS_STEP, OnProgressStep)
    ON_MESSAGE(WM_WORK_DONE, OnWorkDone)
    ON_MESSAGE(WM_THUMBNAIL_READY, OnThumbnailReady)
    ON_MESSAGE(WM_THUMBNAIL_FAILED, OnThumbnailFailed)
    ON_MESSAGE(WM_DEVICE_LIST_CHANGED, OnDeviceListChanged)
    ON_MESSAGE(WM_TRANSFER_FAILED, OnTransferFailed)
    ON_MESSAGE(WM_TRANSFER_DONE, OnTransferDone)
END_MESSAGE_MAP()

SelectCameraWnd::SelectCameraWnd() : ImageRenderWnd(kBackground, &kCellSize, 0, 0, kWidthReserve)
{
    LoadFrameStrip("FolderBase.bmp", m_folderFrames);
    LoadFrameStrip("CameraBase.bmp", m_deviceFrames);
}

SelectCameraWnd::~SelectCameraWnd()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

bool SelectCameraWnd::LoadFrameStrip(const char* name, FrameStrip& strip)
{
    TImage& image = strip.image;
    GroupPicture& picture = strip.picture;
    const char* folder = AppEnv::Instance()->GetUIDataPath();
    bool loaded = false;
    // A file in the data folder takes precedence, and the bitmap resource of the same name is used
    // when that file is absent or does not load.
    if (folder && *folder) {
        const std::string path = std::string(folder) + "/" + name;
        loaded = ::GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES && LoadImageFile(image, path.c_str());
    }
    if (!loaded)
        loaded = LoadBitmapResourceImage(image, name);
    if (!loaded || (image.GetBitCount() != 24 && !TEffectImage::ConvertDepth(&image, 24)) || image.GetHeight() < 3)
        return false;
    // Rows left over by the division are not used: a height of 314 gives three frames of 104 and
    // leaves two rows.
    const LONG height = image.GetHeight() / 3;
    picture.header = *image.GetBITMAPINFOHEADER();
    // The sign is kept because it tells whether the rows run from the top or from the bottom.
    picture.header.biHeight = picture.header.biHeight < 0 ? -height : height;
    picture.header.biSizeImage = 0;
    // A frame's rows lie together whichever way the picture is stored: its
    // block starts at the lower address of its top and bottom rows.
    const BYTE** frames[3] = { &picture.normal, &picture.hot, &picture.hotSelected };
    // With frames of 104 rows the second one covers rows 104 to 207. Stored from the bottom, row
    // 207 has the lower address, otherwise row 104. The pointers lead into strip.image, which must
    // therefore live as long as the cells drawn with them.
    for (LONG k = 0; k < 3; ++k)
        *frames[k] = std::min(image.GetLine(k * height), image.GetLine((k + 1) * height - 1));
    return true;
}

BOOL SelectCameraWnd::Create(CWnd* owner, const RECT& rect, CWnd* parent, UINT id)
{
    // The owner is separate from the parent: it is enabled again after a transfer, and without one
    // OnCellClicked ignores clicks. Creating the window runs OnCreate, so the first scan is
    // started before this method returns.
    m_owner = owner;
    return CWnd::Create(AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr),
                        "Select Camera Window", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, parent,
                        id);
}

int SelectCameraWnd::OnCreate(LPCREATESTRUCT create)
{
    if (ImageRenderWnd::OnCreate(create) == -1)
        return -1;
    // The result is not looked at: if the worker cannot start, the window is still created and
    // stays empty.
    Rescan();
    return 0;
}

void SelectCameraWnd::OnDestroy()
{
    // The worker is stopped first, because it was started with this window's handle.
    m_scanner.Stop(10000);
    ClearCells();
    m_sources.reset();
    ImageRenderWnd::OnDestroy();
}

void SelectCameraWnd::ClearCells()
{
    // The plain pointers go before m_list, whose clearing destroys the cells they point at.
    m_cells.clear();
    m_hotCell = nullptr;
    m_hot = nullptr;
    m_list.clear();
}

BOOL SelectCameraWnd::Rescan()
{
    m_scanner.Stop(10000);
    m_folders.clear();
    // Dropping the source manager makes BuildCells create a new one, and with it a fresh device
    // list, when the scan is done.
    m_sources.reset();
    ClearCells();
    RecalcLayout();
    m_nothingFound = false;
    m_progress = 0;
    m_progressTotal = DeviceScanJob::kSteps;
    if (!m_scanner.Start(m_hWnd))
        return FALSE;
    m_scanning = true;
    ++m_scanCount;
    Invalidate(FALSE);
    // The parent is told at once, with 0 when a scan starts and 1 when its cells are in place.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_DEVICE_SCAN_STATE, 0, 0);
    return TRUE;
}

LRESULT SelectCameraWnd::OnProgressStep(WPARAM step, LPARAM total)
{
    m_progress = static_cast<int>(step);
    m_progressTotal = static_cast<int>(total);
    Invalidate(FALSE);
    return 0;
}

LRESULT SelectCameraWnd::OnWorkDone(WPARAM, LPARAM)
{
    DeviceScanJob* job = m_scanner.GetJob();
    // A message of a worker given up on since: its results are not this scan's.
    if (!job || !job->IsFinished() || !m_scanning)
        return 1;
    m_scanner.Stop(10000);
    m_folders = job->TakeFolders();
    // Cleared before the parent is told, so that IsScanning already answers false there. It also
    // makes a repeated message for the same scan end at the check above.
    m_scanning = false;
    BuildCells();
    LayoutCells();
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_DEVICE_SCAN_STATE, 1, 0);
    return 1;
}

void SelectCameraWnd::DropGoneFolderCells()
{
    PathUtil paths;
    // Device cells have kind 1 and are never dropped here, as they stand for no folder.
    const auto gone = [&paths](const std::unique_ptr<Cell>& cell) {
        return cell->GetKind() == 0 && cell->GetPath() && !paths.Exists(cell->GetPath());
    };
    if (std::none_of(m_list.begin(), m_list.end(), gone))
        return;
    // Erasing destroys cells that m_cells may point at, so it is emptied first and LayoutCells
    // fills it again from what is left.
    m_cells.clear();
    m_hotCell = nullptr;
    m_hot = nullptr;
    m_list.erase(std::remove_if(m_list.begin(), m_list.end(), gone), m_list.end());
    // When the last cell goes, the window turns to the message that nothing was found.
    m_nothingFound = m_list.empty();
    LayoutCells();
    Invalidate(FALSE);
}

void SelectCameraWnd::BuildCells()
{
    ClearCells();
    // Read once so that all folders are counted by the same rules. OnCellClicked reads the options
    // again, so a later change shows in the list but not in the counts.
    const bool allTypes = Option("Import File All Types");
    const bool onlyNew = Option("Import File Difference");
    DataCacheManager* cache = GetDataCacheManager();
    for (const ScannedFolder& folder : m_folders) {
        auto cell = std::make_unique<Cell>();
        cell->SetKind(0);
        cell->SetPath(folder.path.c_str());
        // The folder "/Volumes/CARD/DCIM/100ABC" on the drive "CARD" is captioned "CARD (100ABC)".
        cell->SetName((folder.drive + " (" + FolderName(folder.path) + ")").c_str());
        const FolderCounts counts = CountFolder(folder.path, allTypes, onlyNew);
        for (const std::string& picture : counts.thumbnails) {
            auto* item = new WrapCoreForImage(picture.c_str(), m_hWnd, cache, FALSE);
            // Holds a reference from the start, while the cache and the cell are handed the plain
            // pointer.
            WrapCoreRef held(item);
            if (cache)
                cache->AddItem(item, m_hWnd);
            cell->AddItem(item);
        }
        cell->toImport = counts.toImport;
        cell->seen = counts.seen;
        cell->SetCounts(counts.toImport, counts.seen);
        m_list.push_back(std::move(cell));
    }
    m_folders.clear();
    if (!m_sources) {
        m_sources = std::make_unique<SourceManager>();
        m_sources->Init(m_hWnd);
        m_sources->BuildDeviceList();
    }
    for (int i = 0; i < m_sources->GetDeviceCount(); ++i) {
        const DeviceEntry* device = m_sources->GetDevice(i);
        // Drives are shown by their camera folders above.
        if (!device || device->type == DeviceEntry::kDrive)
            continue;
        auto cell = std::make_unique<Cell>();
        cell->SetKind(1);
        cell->SetName(device->name.c_str());
        // The index counts the skipped entries too. With a drive, a camera and a scanner in the
        // list, the camera's cell gets 1 and the scanner's 2, so GetDevice finds the right entry
        // later.
        cell->SetIndex(i);
        cell->camera = device->type == DeviceEntry::kCamera;
        // A camera's pictures can be chosen one by one, as a folder's files.
        cell->SetButton(cell->camera);
        m_list.push_back(std::move(cell));
    }
    m_nothingFound = m_list.empty();
}

void SelectCameraWnd::LayoutCells()
{
    m_cells.clear();
    const COLORREF frame = ThemeBorder;
    for (const auto& cell : m_list) {
        cell->SetNotifyWindow(m_hWnd);
        cell->SetFrameColor(frame);
        // Both frame strips are members, so the rows the cells draw from last as long as the
        // window object.
        cell->SetStyleA(m_folderFrames.picture);
        cell->SetStyleB(m_deviceFrames.picture);
        m_cells.push_back(cell.get());
    }
    RecalcLayout();
}

void SelectCameraWnd::OnPaint()
{
    // Only one of the two branches may paint: after a first CPaintDC the update region is already
    // validated, and a second one in the same WM_PAINT would draw nothing.
    if (!m_cells.empty()) {
        ImageRenderWnd::OnPaint();
        // Cells on screen get their thumbnails first.
        CRect client;
        GetClientRect(&client);
        for (const auto& cell : m_list) {
            CRect shown;
            // Cell rectangles are in scrolled coordinates and have to be converted before they are
            // compared with the client area.
            const RECT rect = ToClient(*cell->GetItemRect());
            if (!shown.IntersectRect(&rect, &client))
                continue;
            for (int i = 0; i < cell->GetItemCount(); ++i)
                cell->GetItem(i)->RaisePriority();
        }
        return;
    }
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    // Drawing goes to a bitmap first, so the progress bar does not flicker at each step. One pixel
    // is the least size, so that an empty client area still gets a bitmap.
    bitmap.CreateCompatibleBitmap(&paint, std::max(1, client.Width()), std::max(1, client.Height()));
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    memory.FillSolidRect(&client, m_background);
    CFont* oldFont = memory.SelectObject(FontManager::Instance()->GetFont());
    memory.SetBkMode(TRANSPARENT);
    DrawMessage(memory, client);
    memory.SelectObject(oldFont);
    paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // The bitmap is destroyed before the memory DC, and GDI does not delete a bitmap that is still
    // selected.
    memory.SelectObject(oldBitmap);
}

void SelectCameraWnd::DrawMessage(CDC& dc, const CRect& client)
{
    CString text;
    const CPoint middle = client.CenterPoint();
    dc.SetTextColor(CaptionTextColor);
    if (m_nothingFound) {
        text.LoadString(IDS_IMPORT_NOTHING_FOUND);
        CRect band(client.left + 20, middle.y - 40, client.right - 20, middle.y + 40);
        dc.DrawText(text, &band, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_NOPREFIX);
        return;
    }
    // With no scan running and nothing reported missing, for instance when the worker could not
    // start, only the background is shown.
    if (!m_scanning)
        return;
    text.LoadString(IDS_IMPORT_SCANNING);
    CRect line(client.left, middle.y - 30, client.right, middle.y - 10);
    dc.DrawText(text, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const CRect bar(middle.x - 200, middle.y + 10, middle.x + 200, middle.y + 30);
    dc.FillSolidRect(&bar, RGB(255, 255, 255));
    // The bar is 400 pixels wide: step 3 of 8 fills 150. A total of zero fills nothing instead of
    // dividing by it.
    const int done = m_progressTotal > 0 ? m_progress * 400 / m_progressTotal : 0;
    if (done > 0) {
        CRect part(bar.left, bar.top, bar.left + done, bar.bottom);
        dc.FillSolidRect(&part, kProgressColor);
    }
    CPen pen(PS_SOLID, 1, kProgressFrame);
    CPen* oldPen = dc.SelectObject(&pen);
    // With an empty brush Rectangle draws just the frame and leaves the filled part visible.
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&bar);
    dc.SelectObject(oldPen);
}

SelectCameraWnd::Cell* SelectCameraWnd::HitTest(CPoint point, int* area)
{
    // The picture is tried before the button. On a miss `area` is left as it was, so callers set
    // it beforehand.
    const CPoint scrolled = ToScrolled(point);
    for (const auto& cell : m_list) {
        if (cell->HitTest(&scrolled, 0)) {
            *area = 0;
            return cell.get();
        }
        if (cell->HitTest(&scrolled, 1)) {
            *area = 1;
            return cell.get();
        }
    }
    return nullptr;
}

void SelectCameraWnd::OnMouseMove(UINT, CPoint point)
{
    int area = 0;
    Cell* hit = HitTest(point, &area);
    // The state changes only when the pointer enters another cell or leaves them all, so moving
    // within a picture redraws nothing.
    if (hit != m_hot) {
        if (m_hot) {
            m_hot->SetState(0);
            InvalidateCell(m_hot);
        }
        m_hot = hit;
        if (m_hot) {
            m_hot->SetState(1);
            InvalidateCell(m_hot);
        }
    } else if (hit && area == 1) {
        // The button under the pointer looks hot.
        InvalidateCell(hit);
    }
    Default();
}

void SelectCameraWnd::OnLButtonDown(UINT, CPoint point)
{
    m_pressed = TRUE;
    int area = 0;
    if (Cell* hit = HitTest(point, &area)) {
        // The selected state records which cell the press began on, and OnLButtonUp reads it. The
        // capture lets the release arrive even when the mouse has left the window.
        hit->SetSelected(TRUE);
        InvalidateCell(hit);
    }
    SetCapture();
}

void SelectCameraWnd::OnLButtonUp(UINT, CPoint point)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_pressed = FALSE;
    int area = 0;
    Cell* hit = HitTest(point, &area);
    // A click counts only when it ends on the cell where it began: pressing on one cell and
    // releasing on another does nothing. Picture or button is decided by the place of the release.
    Cell* clicked = hit && hit->IsSelected() ? hit : nullptr;
    // The marks are removed before the click is handled, since handling it can open a dialog or
    // destroy the cells.
    for (const auto& cell : m_list)
        if (cell->SetSelected(FALSE))
            InvalidateCell(cell.get());
    if (clicked) {
        POINT cursor {};
        ::GetCursorPos(&cursor);
        // Noted before OnCellClicked, so the time is that of the click and not of the moment a
        // dialog was closed.
        g_lastPick = { true, ::GetTickCount(), cursor };
        OnCellClicked(clicked, area != 0);
    }
}

bool SelectCameraWnd::IsSecondClickOfPick(POINT screen)
{
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x64 it is
    // 356. The system's double-click size is a full width around the first click, so half of it is
    // allowed on either side.
    return g_lastPick.made && ::GetTickCount() - g_lastPick.time <= ::GetDoubleClickTime()
        && std::abs(screen.x - g_lastPick.where.x) <= ::GetSystemMetrics(SM_CXDOUBLECLK) / 2
        && std::abs(screen.y - g_lastPick.where.y) <= ::GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

void SelectCameraWnd::OnCellClicked(Cell* cell, BOOL link)
{
    const bool allTypes = Option("Import File All Types");
    const bool onlyNew = Option("Import File Difference");
    if (!m_owner || !cell)
        return;
    // Dialogs opened below keep handling messages, and a rescan in the middle would destroy
    // `cell`. From here on OnDeviceListChanged puts it off, so each way out has to clear the flag.
    m_picking = true;
    CWnd* parent = GetParent();
    if (cell->GetKind() == 1) {
        // An earlier choice must not carry over: an empty list means that all pictures are
        // imported.
        m_chosenPictures.clear();
        if (link && cell->camera && !ChooseCameraPictures(*cell)) {
            EndPickInPlace();
            return;
        }
        parent->PostMessage(WM_ITEM_PICKED, 1, static_cast<LPARAM>(cell->GetIndex()));
        // A rescan put off meanwhile is not run here, because the posted index is a place in the
        // present device list, which Rescan would drop.
        m_picking = false;
        return;
    }
    // A card pulled out since the scan: the user is told it is gone, not that
    // its folder has nothing to import, and its cells go.
    if (cell->GetPath() && !PathUtil().Exists(cell->GetPath())) {
        // Copied first, because DropGoneFolderCells destroys the cell. `cell` must not be used
        // after that call.
        std::string folder = cell->GetPath();
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        DropGoneFolderCells();
        GetImportPrompts().Show(FormatImportString(IDS_IMPORT_SOURCE_GONE, folder), MB_OK | MB_ICONWARNING);
        EndPickInPlace();
        return;
    }
    auto list = std::make_unique<FilePathList>();
    list->SetBasePath(cell->GetName().c_str());
    // The folder is listed anew at the click, so the files can differ from those counted at the
    // scan.
    for (const std::string& path : ListFolderForImport(cell->GetPath(), allTypes, onlyNew))
        list->Add(path.c_str());
    if (list->GetCount() == 0) {
        GetImportPrompts().Show(LoadImportString(IDS_IMPORT_NOTHING_IN_FOLDER), MB_OK | MB_ICONWARNING);
        EndPickInPlace();
        return;
    }
    if (link) {
        ImportFileSelectDlg chooser(this);
        chooser.SetSourceName(cell->GetName().c_str());
        // The dialog gets a plain pointer and the list stays owned here, so cancelling frees it.
        chooser.SetList(list.get());
        if (chooser.DoModal() != IDOK) {
            EndPickInPlace();
            return;
        }
    }
    // The address is taken before the move, which leaves `list` empty. m_picked keeps the list
    // alive for the receiver of the message until TakePhotoFolderData is called or another folder
    // pick replaces it.
    FilePathList* handed = list.get();
    m_picked = std::move(list);
    parent->PostMessage(WM_ITEM_PICKED, 0, reinterpret_cast<LPARAM>(handed));
    m_picking = false;
}

// The rescan can destroy the clicked cell, so callers return right after this.
void SelectCameraWnd::EndPickInPlace()
{
    m_picking = false;
    // A device plugged in or pulled out while the user chose stands in the
    // list now: the step stays, and its cells would name what is gone.
    RunPendingRescan();
}

bool SelectCameraWnd::ChooseCameraPictures(const Cell& cell)
{
    // Two numbers are in play: the cell's index is a place in the manager's list, while
    // device->index is what the camera source selects by. Any result of SelectDevice but 0 counts
    // as failure.
    const DeviceEntry* device = m_sources ? m_sources->GetDevice(cell.GetIndex()) : nullptr;
    auto* camera = device ? dynamic_cast<CameraSource*>(m_sources->GetSource(DeviceEntry::kCamera)) : nullptr;
    if (!camera || camera->SelectDevice(device->index) != 0) {
        GetImportPrompts().Show(LoadImportString(IDS_IMPORT_NO_TRANSFER), MB_OK | MB_ICONWARNING);
        return false;
    }
    BeginWaitCursor();
    camera->ListItems();
    std::vector<SourceItem*> items;
    if (SourceItemCursor* cursor = camera->BeginItemEnum()) {
        SourceItem* item = nullptr;
        // The call that returns false may still hand over an item, so the item is kept before the
        // loop condition is tested.
        for (bool more = true; more;) {
            more = camera->NextItem(cursor, &item);
            if (item)
                items.push_back(item);
        }
        delete cursor;
    }
    EndWaitCursor();
    if (items.empty()) {
        GetImportPrompts().Show(LoadImportString(IDS_IMPORT_NOTHING_IN_FOLDER), MB_OK | MB_ICONWARNING);
        return false;
    }
    ImportFileSelectDlg chooser(this);
    chooser.SetSourceName(cell.GetName().c_str());
    std::vector<std::string> chosen;
    // The dialog writes into a local list that is stored only after OK. A cancelled choice leaves
    // m_chosenPictures empty, as OnCellClicked made it.
    chooser.SetSourceItems(std::move(items), &chosen);
    if (chooser.DoModal() != IDOK)
        return false;
    m_chosenPictures = std::move(chosen);
    return true;
}

// Ownership passes to the caller and m_sources is null until the next BuildCells, which is why the
// handlers below test it.
std::unique_ptr<SourceManager> SelectCameraWnd::TakeDeviceManager() { return std::move(m_sources); }

std::unique_ptr<FilePathList> SelectCameraWnd::TakePhotoFolderData() { return std::move(m_picked); }

LRESULT SelectCameraWnd::OnThumbnailReady(WPARAM id, LPARAM)
{
    // Only the first four items of a cell are searched, and the first match ends the search. An id
    // that belongs to no present cell, as after a rescan, is ignored.
    for (const auto& cell : m_list)
        for (int i = 0; i < cell->GetItemCount() && i < 4; ++i)
            if (cell->GetItem(i)->GetId() == static_cast<int>(id)) {
                cell->SetItemValue(i, 1);
                InvalidateCell(cell.get());
                return 1;
            }
    return 1;
}

// A picture without a thumbnail keeps its cell's empty frame: nothing to do.
LRESULT SelectCameraWnd::OnThumbnailFailed(WPARAM, LPARAM) { return 1; }

LRESULT SelectCameraWnd::OnDeviceListChanged(WPARAM, LPARAM)
{
    // However many changes arrive while waiting, the flag leads to a single rescan.
    if (!IsWindowEnabled() || m_picking)
        m_rescanPending = true;
    else
        Rescan();
    return 1;
}

void SelectCameraWnd::EnableOwnerAndSelf()
{
    if (m_owner)
        m_owner->EnableWindow(TRUE);
    EnableWindow(TRUE);
}

void SelectCameraWnd::RunPendingRescan()
{
    if (!m_rescanPending)
        return;
    // Cleared before the scan starts, so a change put off from then on is remembered anew.
    m_rescanPending = false;
    Rescan();
}

LRESULT SelectCameraWnd::OnTransferFailed(WPARAM, LPARAM)
{
    EnableOwnerAndSelf();
    RunPendingRescan();
    return 1;
}

LRESULT SelectCameraWnd::OnTransferDone(WPARAM, LPARAM)
{
    // The manager may have been handed over by TakeDeviceManager, in which case there is nothing
    // to close and no files are found below.
    if (m_sources)
        m_sources->CloseTwainSource();
    EnableOwnerAndSelf();
    const std::vector<std::string>* files = m_sources ? m_sources->GetTransferredFiles() : nullptr;
    // The rescan runs only when nothing was transferred. With files present it would destroy
    // m_sources, and the list of files with it.
    if (!files || files->empty()) {
        GetImportPrompts().Show(LoadImportString(IDS_IMPORT_NO_TRANSFER), MB_OK);
        RunPendingRescan();
    }
    return 1;
}
