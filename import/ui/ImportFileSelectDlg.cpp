/*
 * Shows pictures as a grid of checkable thumbnails in a dialog and hands the checked paths back to
 * the caller. The grid is filled either with files, whose items are queued with the cache manager,
 * or with a camera's pictures, whose previews are fetched while painting. The cells and m_paths
 * run in parallel, so entry i of one belongs to entry i of the other. Check changes travel to the
 * dialog as WM_ITEM_PICKED, and it draws its header from the counts they carry. The list or the
 * camera's pictures must be set before the dialog opens, as OnInitDialog fills the grid once.
 */
#include "import/ui/ImportFileSelectDlg.h"

#include "import/AcquisitionSource.h"
#include "import/ImportFileItem.h"
#include "import/ImportPrompts.h"
#include "appframe/SceneParts.h"
#include "resources/app_ids.h"
#include "resources/import_wizard_ids.h"

#include "render/DataCacheManager.h"
#include "render/RenderCellCaption.h"
#include "render/RenderScheduler.h"
#include "render/WrapCoreForImage.h"
#include "uikit/AnchorLayout.h"
#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UITheme.h"

#include "env/PathUtil.h"
#include "env/PrivateMessages.h"

#include "duzo_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A camera's picture in the chooser, shown by the camera's own preview. The
// preview is asked for on the user-interface thread when the cell is about to
// be painted, as the camera's session belongs to that thread; the render
// worker never talks to the camera.
class CameraPictureItem : public WrapCore {
public:
    // Keeps the bare pointer to `source`, which must therefore live as long as the item.
    CameraPictureItem(SourceItem* source, HWND owner, DataCacheManager* manager)
        : WrapCore(source->GetPath().c_str(), owner, manager), m_source(source)
    {
        SetDiskCacheFlag(FALSE);
    }
    int GetItemType() const override { return ItemType::Image; }
    // Only what LoadPreview kept: nothing to make on the worker.
    BOOL CreateThumbnail() override
    {
        SetTried(true);
        return HasThumbnail();
    }
    // A camera's pictures are never kept in the disk cache.
    BOOL LoadThumbnailCache() override { return FALSE; }
    BOOL SaveThumbnailCache() override { return FALSE; }

    // Asks the camera once; fitted into the chooser's thumbnail box.
    void LoadPreview()
    {
        if (m_asked || HasThumbnail())
            return;
        // Set before the camera is asked, so that a picture without a usable preview is not asked
        // for again at every paint.
        m_asked = true;
        const BITMAPINFOHEADER& header = m_source->GetHeader();
        // A negative biHeight is valid in a bitmap header (rows stored top-down), so only zero is
        // refused; a width must be positive.
        if (!m_source->LoadThumbnail() || header.biWidth <= 0 || header.biHeight == 0)
            return;
        auto preview = std::make_shared<TImage>();
        // The copy below reads GetSize() bytes from the camera's pixels; a shorter buffer would be
        // read past its end.
        if (!preview->Create(&header) || preview->GetSize() > m_source->GetPixels().size())
            return;
        std::copy_n(m_source->GetPixels().data(), preview->GetSize(), preview->GetBits());
        const int side = ImportImageSelectWnd::kThumbnailSide;
        const LONG width = preview->GetWidth();
        const LONG height = preview->GetHeight();
        if (width > side || height > side) {
            // The smaller ratio makes both sides fit: 160 x 120 gives min(0.45, 0.6) = 0.45, hence
            // 72 x 54. A very flat picture, say 2000 x 10, would round to a height of 0, so each
            // side is kept at 1 or more. Smaller pictures are not enlarged.
            const double scale = std::min(static_cast<double>(side) / width, static_cast<double>(side) / height);
            TEffectImage::Resize(preview.get(), std::max(1L, std::lround(width * scale)), std::max(1L, std::lround(height * scale)));
        }
        SetThumbnail(std::move(preview));
    }

private:
    SourceItem* const m_source;
    bool m_asked { false };
};

} // namespace

// ---- The grid ----

BEGIN_MESSAGE_MAP(ImportImageSelectWnd, ImageRenderWnd)
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

ImportImageSelectWnd::ImportImageSelectWnd(COLORREF background, BOOL initialCheck)
    : ImageRenderWnd(background, &kCellSize, 0, 0, kWidthReserve), m_initialCheck(initialCheck)
{
}

// The window is destroyed here, while the object is still whole, so that OnDestroy of this class
// runs. ClearCells then takes care of cells left without a window, and does nothing on an empty
// grid.
ImportImageSelectWnd::~ImportImageSelectWnd()
{
    if (GetSafeHwnd())
        DestroyWindow();
    ClearCells();
}

BOOL ImportImageSelectWnd::Create(const RECT& rect, CWnd* parent, UINT id)
{
    // The window class has no CS_DBLCLKS, so the second press of a double-click arrives as another
    // WM_LBUTTONDOWN and toggles the cell back. It has no background brush either.
    return CWnd::Create(AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr),
                        "Image Select Window", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, parent,
                        id);
}

void ImportImageSelectWnd::OnDestroy()
{
    // The cells go while the window handle their items were given is still valid.
    ClearCells();
    ImageRenderWnd::OnDestroy();
}

// Empties the cells and their paths together, and drops m_hotCell, which would otherwise point to
// a deleted cell.
void ImportImageSelectWnd::ClearCells()
{
    for (RenderCell* cell : m_cells)
        delete cell;
    m_cells.clear();
    m_paths.clear();
    m_hotCell = nullptr;
}

// Adds to both vectors, which keeps their indexes equal. It sends no notification; the callers
// send one for the whole set.
void ImportImageSelectWnd::AddCell(WrapCore* item, const std::string& path)
{
    auto* cell = new RenderCellCaption;
    cell->SetItem(item);
    cell->SetPath(path.c_str());
    cell->SetSelected(m_initialCheck);
    m_cells.push_back(cell);
    m_paths.push_back(path);
}

// Replaces the whole content. A null `paths` leaves the grid empty, and the parent is still told,
// with 0 of 0.
BOOL ImportImageSelectWnd::SetFiles(const std::vector<std::string>* paths, BOOL diskCache, BOOL cancelPending)
{
    ClearCells();
    DataCacheManager* cache = GetDataCacheManager();
    if (paths) {
        if (cancelPending && cache)
            cache->GetScheduler().CancelAll();
        for (const std::string& path : *paths) {
            auto* item = new WrapCoreForFileIcon(path.c_str(), m_hWnd, cache, diskCache);
            WrapCoreRef held(item);
            item->SetThumbnailBox(kThumbnailSide, kThumbnailSide);
            if (cache)
                cache->AddItem(item, m_hWnd);
            AddCell(item, path);
        }
        // The first file's thumbnail first.
        if (cache)
            for (auto cell = m_cells.rbegin(); cell != m_cells.rend(); ++cell)
                cache->RaisePriority((*cell)->GetItem()->GetId());
    }
    // New cells share one check state, so nothing needs counting: 12 files unchecked at first are
    // reported as (0, 12).
    const int total = GetCount();
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_ITEM_PICKED, m_initialCheck ? total : 0, total);
    RecalcLayout();
    return TRUE;
}

// Null entries are skipped, so a cell's index may differ from the index in `items`. No thumbnail
// box is set, as LoadPreview does its own scaling.
BOOL ImportImageSelectWnd::SetSourceItems(const std::vector<SourceItem*>& items)
{
    ClearCells();
    DataCacheManager* cache = GetDataCacheManager();
    for (SourceItem* source : items) {
        if (!source)
            continue;
        auto* item = new CameraPictureItem(source, m_hWnd, cache);
        WrapCoreRef held(item);
        if (cache)
            cache->AddItem(item, m_hWnd);
        AddCell(item, source->GetPath());
    }
    const int total = GetCount();
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_ITEM_PICKED, m_initialCheck ? total : 0, total);
    RecalcLayout();
    return TRUE;
}

RECT ImportImageSelectWnd::GetCellRect(int index) const
{
    // An index outside the cells gives an empty rectangle instead of reading past the vector.
    if (index < 0 || index >= GetCount())
        return RECT {};
    return ToClient(*m_cells[static_cast<size_t>(index)]->GetItemRect());
}

void ImportImageSelectWnd::OnPaint()
{
    // A camera's previews of the cells about to be shown come first.
    CRect client;
    GetClientRect(&client);
    for (RenderCell* cell : m_cells) {
        auto* camera = dynamic_cast<CameraPictureItem*>(cell->GetItem());
        CRect shown;
        const RECT rect = ToClient(*cell->GetItemRect());
        // Only cells that overlap the client area ask the camera; the rest wait until they are
        // scrolled into view. The call finishes before the base class paints, so a preview just
        // loaded can be drawn in the same pass.
        if (camera && shown.IntersectRect(&rect, &client))
            camera->LoadPreview();
    }
    ImageRenderWnd::OnPaint();
}

// Default() passes the message to the window procedure and so goes round the base class's handler;
// the same holds for OnLButtonUp.
void ImportImageSelectWnd::OnMouseMove(UINT, CPoint) { Default(); }

void ImportImageSelectWnd::OnLButtonUp(UINT, CPoint) { Default(); }

void ImportImageSelectWnd::OnLButtonDown(UINT flags, CPoint point)
{
    // Cell rectangles are in scrolled coordinates, the mouse point in client ones, so the point is
    // converted before the test.
    const CPoint scrolled = ToScrolled(point);
    for (RenderCell* cell : m_cells)
        if (::PtInRect(cell->GetItemRect(), scrolled)) {
            cell->ToggleSelected();
            InvalidateCell(cell);
            Notify();
            break;
        }
    // Calls DropScrollWnd directly, passing over whatever ImageRenderWnd does with a press, and
    // gives it the unconverted point.
    DropScrollWnd::OnLButtonDown(flags, point);
}

int ImportImageSelectWnd::GetCheckedCount() const
{
    return static_cast<int>(std::count_if(m_cells.begin(), m_cells.end(), [](const RenderCell* c) { return c->IsSelected(); }));
}

// Sent, not posted: the parent's counts are up to date when this returns.
void ImportImageSelectWnd::Notify()
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_ITEM_PICKED, static_cast<WPARAM>(GetCheckedCount()), GetCount());
}

void ImportImageSelectWnd::SetAll(BOOL checked)
{
    // The cells are set silently and one notification follows, rather than one for each cell.
    for (RenderCell* cell : m_cells)
        cell->SetSelected(checked);
    Invalidate(FALSE);
    Notify();
}

void ImportImageSelectWnd::SelectAll() { SetAll(TRUE); }

void ImportImageSelectWnd::SelectNone() { SetAll(FALSE); }

// Appends in cell order without clearing `out`, so a caller that wants only the checked paths
// passes an empty vector.
BOOL ImportImageSelectWnd::GetCheckedPaths(std::vector<std::string>* out) const
{
    if (!out)
        return FALSE;
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i]->IsSelected())
            out->push_back(m_paths[i]);
    return TRUE;
}

BOOL ImportImageSelectWnd::RemoveMissingFiles(BOOL resetThumbnails)
{
    PathUtil paths;
    for (size_t i = 0; i < m_cells.size();) {
        // A camera's pictures are places on the camera, not files here.
        const bool onCamera = dynamic_cast<CameraPictureItem*>(m_cells[i]->GetItem()) != nullptr;
        if (!onCamera && !paths.Exists(m_paths[i].c_str())) {
            if (m_hotCell == m_cells[i])
                m_hotCell = nullptr;
            delete m_cells[i];
            m_cells.erase(m_cells.begin() + static_cast<std::ptrdiff_t>(i));
            m_paths.erase(m_paths.begin() + static_cast<std::ptrdiff_t>(i));
            // The index stays put after a removal: with cell 1 of four gone, the old cell 2 is now
            // cell 1 and must be tested next.
            continue;
        }
        if (resetThumbnails && m_cells[i]->GetItem()) {
            m_cells[i]->GetItem()->ResetThumbnail();
            m_cells[i]->SetImageReady(FALSE);
        }
        ++i;
    }
    RecalcLayout();
    return TRUE;
}

// ---- The dialog ----

BEGIN_MESSAGE_MAP(ImportFileSelectDlg, UIResizableDlg)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_COMMAND(IDC_IMPORT_FILE_ALL, OnSelectAll)
    ON_COMMAND(IDC_IMPORT_FILE_NONE, OnSelectNone)
    ON_COMMAND(IDC_IMPORT_FILE_OK, OnChooseOk)
END_MESSAGE_MAP()

ImportFileSelectDlg::ImportFileSelectDlg(CWnd* parent) : UIResizableDlg(IDD_IMPORT_FILE_SELECT, parent)
{
    AddAnchor(IDC_IMPORT_FILE_GRID, kAnchorStretchWidth | kAnchorStretchHeight);
    AddAnchor(IDC_IMPORT_FILE_ALL, kAnchorFollowBottom);
    AddAnchor(IDC_IMPORT_FILE_NONE, kAnchorFollowBottom);
    AddAnchor(IDC_IMPORT_FILE_OK, kAnchorFollowRight | kAnchorFollowBottom);
    AddAnchor(IDCANCEL, kAnchorFollowRight | kAnchorFollowBottom);
}

ImportFileSelectDlg::~ImportFileSelectDlg() = default;

void ImportFileSelectDlg::SetSourceName(const char* name)
{
    // A null name hides the header band, while an empty one still shows it with the counts.
    m_hasSourceName = name != nullptr;
    m_sourceName = name ? name : "";
}

void ImportFileSelectDlg::DoDataExchange(CDataExchange* dx)
{
    UIResizableDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_IMPORT_FILE_OK, m_ok);
    DDX_Control(dx, IDC_IMPORT_FILE_ALL, m_all);
    DDX_Control(dx, IDC_IMPORT_FILE_NONE, m_none);
    DDX_Control(dx, IDCANCEL, m_cancel);
}

BOOL ImportFileSelectDlg::OnInitDialog()
{
    UIResizableDlg::OnInitDialog();
    // OnPaint fills an area that includes the grid; without this style it would paint over the
    // child windows.
    ModifyStyle(0, WS_CLIPCHILDREN);
    // The dialog stands for the program in the task bar while it is open. The
    // icon is loaded once and kept, as every chooser shows the same.
    static const HICON programIcon = ::LoadIcon(ToolkitResources(), MAKEINTRESOURCE(IDR_MAINFRAME));
    SetIcon(programIcon, TRUE);
    if (!m_grip.IsValid())
        LoadSkinImage(m_grip, "ResizeGrip.bmp");
    if (CWnd* placeholder = GetDlgItem(IDC_IMPORT_FILE_GRID)) {
        CRect rect;
        placeholder->GetWindowRect(&rect);
        ScreenToClient(&rect);
        // The placeholder only marks the position. It is destroyed first because the grid takes
        // over its control ID, the one the constructor anchored.
        placeholder->DestroyWindow();
        m_grid = std::make_unique<ImportImageSelectWnd>(WhiteColor, FALSE);
        if (m_grid->Create(rect, this, IDC_IMPORT_FILE_GRID)) {
            // Camera pictures take precedence over a list; with neither, the grid stays empty.
            if (!m_sourceItems.empty())
                m_grid->SetSourceItems(m_sourceItems);
            else if (m_list)
                m_grid->SetFiles(&m_list->GetPaths(), m_diskCache, TRUE);
        } else {
            // Without a window there is no grid at all, so the other handlers test m_grid and OK
            // then does nothing.
            m_grid.reset();
        }
    }
    return TRUE;
}

void ImportFileSelectDlg::OnDestroy()
{
    sceneparts::DestroyChildWindow(m_grid);
    UIResizableDlg::OnDestroy();
}

void ImportFileSelectDlg::OnSize(UINT type, int cx, int cy)
{
    UIResizableDlg::OnSize(type, cx, cy);
    // The frame, header band and grip are drawn from the current sizes, so the whole dialog is
    // repainted once the base class has handled the resize.
    Invalidate(FALSE);
}

// Reports the background as erased, as OnPaint draws it itself; this avoids flicker.
BOOL ImportFileSelectDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void ImportFileSelectDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    DrawBackground(&dc);
    if (m_grid && m_grid->GetSafeHwnd()) {
        CRect area;
        m_grid->GetWindowRect(&area);
        ScreenToClient(&area);
        // Wider on the right than elsewhere: a grid at (30, 60) - (500, 400) gets the area (5, 35)
        // - (540, 425).
        area.InflateRect(25, 25, 40, 25);
        dc.FillSolidRect(&area, WhiteColor);
        CPen pen(PS_SOLID, 1, FrameColor);
        CPen* oldPen = dc.SelectObject(&pen);
        // With the null brush, Rectangle draws only the outline and leaves the white fill as it
        // is.
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(&area);
        // Sits directly on the frame: for an area from (5, 35) to a right edge of 540 the band is
        // (6, 7) - (539, 35), 28 pixels high.
        CRect band(area.left + 1, area.top - 29 + 1, area.right - 1, area.top + 1 - 1);
        if (m_hasSourceName) {
            dc.FillSolidRect(&band, WhiteColor);
            dc.Rectangle(&band);
            CString format;
            format.LoadString(IDS_IMPORT_CHOSEN_COUNT);
            char text[512];
            // The format resource must take a string and then two ints, in this order. Longer text
            // is cut at 511 characters.
            std::snprintf(text, sizeof text, format.GetString(), m_sourceName.c_str(), m_checked, m_total);
            CFont* oldFont = dc.SelectObject(FontManager::Instance()->GetFont());
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(CaptionTextColor);
            // DT_NOPREFIX shows an ampersand in the name as it is instead of underlining the next
            // letter.
            dc.DrawText(text, -1, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            dc.SelectObject(oldFont);
        }
        // The pen must leave the device context before `pen` is destroyed at the end of this
        // block.
        dc.SelectObject(oldPen);
    }
    if (m_grip.IsValid())
        m_grip.Blt(dc.GetSafeHdc(), client.right - 1 - m_grip.GetWidth(), client.bottom - 1 - m_grip.GetHeight(), SRCCOPY);
}

LRESULT ImportFileSelectDlg::OnIdleUpdateCmdUI(WPARAM, LPARAM)
{
    // FALSE keeps controls without an update handler enabled.
    UpdateDialogControls(this, FALSE);
    return 0;
}

LRESULT ImportFileSelectDlg::OnItemPicked(WPARAM checked, LPARAM total)
{
    // Arrives first while OnInitDialog is filling the grid, then after each change of a check.
    m_checked = static_cast<int>(checked);
    m_total = static_cast<int>(total);
    Invalidate(FALSE);
    return 1;
}

void ImportFileSelectDlg::OnSelectAll()
{
    if (m_grid)
        m_grid->SelectAll();
}

void ImportFileSelectDlg::OnSelectNone()
{
    if (m_grid)
        m_grid->SelectNone();
}

// Plain IDOK, as Enter can send it, takes the same route; the base class would close the dialog
// without handing over the paths.
void ImportFileSelectDlg::OnOK() { OnChooseOk(); }

void ImportFileSelectDlg::OnChooseOk()
{
    if (!m_grid)
        return;
    if (m_grid->GetCheckedCount() == 0) {
        // Any answer but Yes leaves the dialog open and the caller's list untouched.
        if (GetImportPrompts().Show(LoadImportString(IDS_IMPORT_ASK_ALL), MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
        m_grid->SelectAll();
    }
    if (m_chosen) {
        m_chosen->clear();
        m_grid->GetCheckedPaths(m_chosen);
    } else if (m_list) {
        std::vector<std::string> checked;
        m_grid->GetCheckedPaths(&checked);
        // The base path is copied before Clear(), as the pointer belongs to the list. `hasBase`
        // keeps a missing base path apart from an empty one, so that a list without one stays
        // without.
        const std::string base = m_list->GetBasePath() ? m_list->GetBasePath() : "";
        const bool hasBase = m_list->GetBasePath() != nullptr;
        m_list->Clear();
        if (hasBase)
            m_list->SetBasePath(base.c_str());
        for (const std::string& path : checked)
            m_list->Add(path.c_str());
    }
    EndDialog(IDOK);
}
