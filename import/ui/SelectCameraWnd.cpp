#include "import/ui/SelectCameraWnd.h"

#include "import/ui/ImportFileSelectDlg.h"

#include "app/shared/SceneManager.h"
#include "import/CameraSource.h"
#include "import/ImportFileItem.h"
#include "import/ImportMessages.h"
#include "import/ImportPrompts.h"
#include "import/SourceManager.h"
#include "resources/import_wizard_ids.h"
#include "resources/render_grid_ids.h"

#include "render/DataCacheManager.h"
#include "render/WrapCoreForImage.h"
#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UITheme.h"

#include "env/AppEnv.h"
#include "env/PrivateMessages.h"
#include "kernel_files.h"

#include <cstdio>

namespace {

constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kProgressColor = RGB(120, 136, 190);
constexpr COLORREF kProgressFrame = RGB(80, 74, 109);
constexpr COLORREF kLinkColor = RGB(24, 24, 119);
constexpr int kThumbnailSide = 56;

bool Option(const char* key)
{
    SceneManager* manager = GetSceneManager();
    return manager && manager->GetValues().GetBool(key);
}

std::string FolderName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

} // namespace

BEGIN_MESSAGE_MAP(SelectCameraWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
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

SelectCameraWnd::SelectCameraWnd()
{
    LoadFrameStrip(m_folderFrames, "FolderBase.bmp");
    LoadFrameStrip(m_deviceFrames, "CameraBase.bmp");
}

SelectCameraWnd::~SelectCameraWnd()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

bool SelectCameraWnd::LoadFrameStrip(TImage& strip, const char* name)
{
    const char* folder = AppEnv::Instance()->GetUIDataPath();
    if (folder && *folder) {
        const std::string path = std::string(folder) + "/" + name;
        if (::GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES && LoadImageFile(strip, path.c_str()))
            return true;
    }
    return LoadBitmapResourceImage(strip, name);
}

BOOL SelectCameraWnd::Create(CWnd* owner, const RECT& rect, CWnd* parent, UINT id)
{
    m_owner = owner;
    return CWnd::Create(AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr),
                        "Select Camera Window", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

int SelectCameraWnd::OnCreate(LPCREATESTRUCT create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    Rescan();
    return 0;
}

void SelectCameraWnd::OnDestroy()
{
    m_scanner.Stop(10000);
    m_cells.clear();
    m_hot = nullptr;
    m_sources.reset();
    CWnd::OnDestroy();
}

BOOL SelectCameraWnd::Rescan()
{
    m_scanner.Stop(10000);
    m_folders.clear();
    m_sources.reset();
    m_cells.clear();
    m_hot = nullptr;
    m_nothingFound = false;
    m_progress = 0;
    m_progressTotal = DeviceScanJob::kSteps;
    if (!m_scanner.Start(m_hWnd))
        return FALSE;
    m_scanning = true;
    ++m_scanCount;
    Invalidate(FALSE);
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
    m_scanning = false;
    BuildCells();
    LayoutCells();
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_DEVICE_SCAN_STATE, 1, 0);
    return 1;
}

void SelectCameraWnd::BuildCells()
{
    m_cells.clear();
    m_hot = nullptr;
    const bool allTypes = Option("Import File All Types");
    const bool onlyNew = Option("Import File Difference");
    DataCacheManager* cache = GetDataCacheManager();
    for (const ScannedFolder& folder : m_folders) {
        auto cell = std::make_unique<Cell>();
        cell->kind = 0;
        cell->path = folder.path;
        cell->caption = folder.drive + " (" + FolderName(folder.path) + ")";
        const FolderCounts counts = CountFolder(folder.path, allTypes, onlyNew);
        for (const std::string& picture : counts.thumbnails) {
            auto* item = new WrapCoreForImage(picture.c_str(), m_hWnd, cache, FALSE);
            WrapCoreRef held(item);
            if (cache)
                cache->AddItem(item, m_hWnd);
            cell->thumbnails.push_back(held);
            cell->ready.push_back(false);
        }
        cell->toImport = counts.toImport;
        cell->seen = counts.seen;
        m_cells.push_back(std::move(cell));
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
        cell->kind = 1;
        cell->caption = device->name;
        cell->deviceIndex = i;
        cell->camera = device->type == DeviceEntry::kCamera;
        m_cells.push_back(std::move(cell));
    }
    m_nothingFound = m_cells.empty();
}

void SelectCameraWnd::LayoutCells()
{
    CRect client;
    GetClientRect(&client);
    const int columns = std::max(1, static_cast<int>((client.Width() - kWidthReserve) / kCellSize.cx));
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        m_cells[i]->rect = CRect(CPoint(column * kCellSize.cx, row * kCellSize.cy), kCellSize);
    }
    Invalidate(FALSE);
}

void SelectCameraWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    LayoutCells();
}

RECT SelectCameraWnd::PictureArea(const RECT& cell)
{
    return RECT { cell.left + 16, cell.top + 9, cell.right - 16, cell.bottom - 36 };
}

RECT SelectCameraWnd::LinkArea(const RECT& cell)
{
    return RECT { cell.left + 170, cell.bottom - 30, cell.right - 16, cell.bottom - 10 };
}

BOOL SelectCameraWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void SelectCameraWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&paint, std::max(1, client.Width()), std::max(1, client.Height()));
    CBitmap* oldBitmap = memory.SelectObject(&bitmap);
    memory.FillSolidRect(&client, kBackground);
    CFont* oldFont = memory.SelectObject(FontManager::Instance()->GetFont());
    memory.SetBkMode(TRANSPARENT);
    if (!m_cells.empty()) {
        for (const auto& cell : m_cells) {
            CRect visible;
            if (visible.IntersectRect(&cell->rect, &paint.m_ps.rcPaint))
                DrawCell(memory, *cell);
        }
        // Cells on screen get their thumbnails first.
        for (const auto& cell : m_cells)
            for (const WrapCoreRef& item : cell->thumbnails)
                item->RaisePriority();
    } else {
        DrawMessage(memory, client);
    }
    memory.SelectObject(oldFont);
    paint.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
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
    if (!m_scanning)
        return;
    text.LoadString(IDS_IMPORT_SCANNING);
    CRect line(client.left, middle.y - 30, client.right, middle.y - 10);
    dc.DrawText(text, &line, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    const CRect bar(middle.x - 200, middle.y + 10, middle.x + 200, middle.y + 30);
    dc.FillSolidRect(&bar, RGB(255, 255, 255));
    const int done = m_progressTotal > 0 ? m_progress * 400 / m_progressTotal : 0;
    if (done > 0) {
        CRect part(bar.left, bar.top, bar.left + done, bar.bottom);
        dc.FillSolidRect(&part, kProgressColor);
    }
    CPen pen(PS_SOLID, 1, kProgressFrame);
    CPen* oldPen = dc.SelectObject(&pen);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&bar);
    dc.SelectObject(oldPen);
}

void SelectCameraWnd::DrawCell(CDC& dc, const Cell& cell)
{
    const TImage& frames = cell.kind == 0 ? m_folderFrames : m_deviceFrames;
    const CRect rect(cell.rect);
    if (frames.IsValid()) {
        const int frame = cell.pressed ? 2 : cell.state ? 1 : 0;
        const int height = frames.GetHeight() / 3;
        frames.Blt(dc.GetSafeHdc(), rect.left, rect.top, 0, frame * height, frames.GetWidth(), height, SRCCOPY);
    }
    const CRect picture(PictureArea(rect));
    for (size_t i = 0; i < cell.thumbnails.size(); ++i) {
        const CRect box(CPoint(picture.left + 12 + static_cast<int>(i) * (kThumbnailSide + 8), picture.top + 2),
                        CSize(kThumbnailSide, kThumbnailSide));
        RECT drawn {};
        if (!cell.thumbnails[i]->DrawIntoDC(dc.GetSafeHdc(), box, &drawn))
            dc.FillSolidRect(&box, RGB(230, 231, 226));
    }
    dc.SetTextColor(CaptionTextColor);
    CFont* old = dc.SelectObject(FontManager::Instance()->GetBoldFont());
    if (cell.kind == 1) {
        CRect caption(picture.left + 12, picture.top, picture.right, picture.bottom);
        dc.DrawText(cell.caption.c_str(), &caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        if (cell.camera) {
            CString link;
            link.LoadString(IDS_DEVICE_IMPORT);
            CRect linkRect(LinkArea(rect));
            dc.SelectObject(FontManager::Instance()->GetUnderlineFont());
            dc.SetTextColor(kLinkColor);
            dc.DrawText(link, &linkRect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        dc.SelectObject(old);
        return;
    }
    CRect caption(rect.left + 16, rect.bottom - 34, rect.right - 16, rect.bottom - 20);
    dc.DrawText(cell.caption.c_str(), &caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    dc.SelectObject(FontManager::Instance()->GetFont());
    // "n new of m" when only new files are taken, else "n photos in all".
    CString format;
    char counts[128];
    if (Option("Import File Difference")) {
        format.LoadString(IDS_DEVICE_COUNTS);
        std::snprintf(counts, sizeof counts, format.GetString(), cell.toImport, cell.seen);
    } else {
        format.LoadString(IDS_DEVICE_ALL_COUNT);
        std::snprintf(counts, sizeof counts, format.GetString(), cell.toImport);
    }
    CRect countRect(rect.left + 16, rect.bottom - 20, rect.left + 170, rect.bottom - 6);
    dc.DrawText(counts, -1, &countRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    CString link;
    link.LoadString(IDS_DEVICE_IMPORT);
    CRect linkRect(LinkArea(rect));
    dc.SelectObject(FontManager::Instance()->GetUnderlineFont());
    dc.SetTextColor(kLinkColor);
    dc.DrawText(link, &linkRect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.SelectObject(old);
}

SelectCameraWnd::Cell* SelectCameraWnd::HitTest(CPoint point, int* area)
{
    for (const auto& cell : m_cells) {
        const RECT picture = PictureArea(cell->rect);
        const RECT link = LinkArea(cell->rect);
        if (::PtInRect(&picture, point)) {
            *area = 0;
            return cell.get();
        }
        if ((cell->kind == 0 || cell->camera) && ::PtInRect(&link, point)) {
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
    if (hit == m_hot)
        return;
    if (m_hot) {
        m_hot->state = 0;
        InvalidateRect(&m_hot->rect, FALSE);
    }
    m_hot = hit;
    if (m_hot) {
        m_hot->state = 1;
        InvalidateRect(&m_hot->rect, FALSE);
    }
}

void SelectCameraWnd::OnLButtonDown(UINT, CPoint point)
{
    m_buttonDown = true;
    int area = 0;
    if (Cell* hit = HitTest(point, &area)) {
        hit->pressed = true;
        InvalidateRect(&hit->rect, FALSE);
    }
    SetCapture();
}

void SelectCameraWnd::OnLButtonUp(UINT, CPoint point)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_buttonDown = false;
    int area = 0;
    Cell* hit = HitTest(point, &area);
    Cell* clicked = hit && hit->pressed ? hit : nullptr;
    for (const auto& cell : m_cells)
        if (cell->pressed) {
            cell->pressed = false;
            InvalidateRect(&cell->rect, FALSE);
        }
    if (clicked)
        OnCellClicked(clicked, area != 0);
}

void SelectCameraWnd::OnCellClicked(Cell* cell, BOOL link)
{
    const bool allTypes = Option("Import File All Types");
    const bool onlyNew = Option("Import File Difference");
    if (!m_owner || !cell)
        return;
    m_picking = true;
    CWnd* parent = GetParent();
    if (cell->kind == 1) {
        m_chosenPictures.clear();
        if (link && cell->camera && !ChooseCameraPictures(*cell)) {
            m_picking = false;
            return;
        }
        parent->PostMessage(WM_ITEM_PICKED, 1, static_cast<LPARAM>(cell->deviceIndex));
        m_picking = false;
        return;
    }
    auto list = std::make_unique<FilePathList>();
    list->SetBasePath(cell->caption.c_str());
    for (const std::string& path : ListFolderForImport(cell->path, allTypes, onlyNew))
        list->Add(path.c_str());
    if (list->GetCount() == 0) {
        GetImportPrompts().Show(LoadImportString(IDS_IMPORT_NOTHING_IN_FOLDER), MB_OK | MB_ICONWARNING);
        m_picking = false;
        return;
    }
    if (link) {
        ImportFileSelectDlg chooser(this);
        chooser.SetSourceName(cell->caption.c_str());
        chooser.SetList(list.get());
        if (chooser.DoModal() != IDOK) {
            m_picking = false;
            return;
        }
    }
    FilePathList* handed = list.get();
    m_picked = std::move(list);
    parent->PostMessage(WM_ITEM_PICKED, 0, reinterpret_cast<LPARAM>(handed));
    m_picking = false;
}

bool SelectCameraWnd::ChooseCameraPictures(const Cell& cell)
{
    const DeviceEntry* device = m_sources ? m_sources->GetDevice(cell.deviceIndex) : nullptr;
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
    chooser.SetSourceName(cell.caption.c_str());
    std::vector<std::string> chosen;
    chooser.SetSourceItems(std::move(items), &chosen);
    if (chooser.DoModal() != IDOK)
        return false;
    m_chosenPictures = std::move(chosen);
    return true;
}

std::unique_ptr<SourceManager> SelectCameraWnd::TakeDeviceManager() { return std::move(m_sources); }

std::unique_ptr<FilePathList> SelectCameraWnd::TakePhotoFolderData() { return std::move(m_picked); }

LRESULT SelectCameraWnd::OnThumbnailReady(WPARAM id, LPARAM)
{
    for (const auto& cell : m_cells)
        for (size_t i = 0; i < cell->thumbnails.size(); ++i)
            if (cell->thumbnails[i]->GetId() == static_cast<int>(id)) {
                cell->ready[i] = true;
                InvalidateRect(&cell->rect, FALSE);
                return 1;
            }
    return 1;
}

LRESULT SelectCameraWnd::OnThumbnailFailed(WPARAM, LPARAM) { return 1; }

LRESULT SelectCameraWnd::OnDeviceListChanged(WPARAM, LPARAM)
{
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
    EnableOwnerAndSelf();
    const std::vector<std::string>* files = m_sources ? m_sources->GetTransferredFiles() : nullptr;
    if (!files || files->empty()) {
        GetImportPrompts().Show(LoadImportString(IDS_IMPORT_NO_TRANSFER), MB_OK);
        RunPendingRescan();
    }
    return 1;
}
