#include "import/ui/ImportFileSelectDlg.h"

#include "import/AcquisitionSource.h"
#include "import/ImportFileItem.h"
#include "import/ImportPrompts.h"
#include "import/ui/WizardParts.h"
#include "resources/import_wizard_ids.h"

#include "render/DataCacheManager.h"
#include "render/RenderScheduler.h"
#include "render/WrapCoreForImage.h"
#include "uikit/AnchorLayout.h"
#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UITheme.h"

#include "env/PathUtil.h"
#include "env/PrivateMessages.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr COLORREF kCheckColor = RGB(40, 56, 130);
constexpr COLORREF kHeaderTextColor = CaptionTextColor;

} // namespace

// ---- The grid ----

BEGIN_MESSAGE_MAP(ImportImageSelectWnd, CScrollWnd)
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_THUMBNAIL_READY, OnThumbnailReady)
END_MESSAGE_MAP()

ImportImageSelectWnd::ImportImageSelectWnd(COLORREF background, BOOL initialCheck)
    : m_background(background), m_initialCheck(initialCheck)
{
}

ImportImageSelectWnd::~ImportImageSelectWnd()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

BOOL ImportImageSelectWnd::Create(const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr),
                        "Image Select Window", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

BOOL ImportImageSelectWnd::SetFiles(const std::vector<std::string>* paths, BOOL diskCache, BOOL cancelPending)
{
    m_cells.clear();
    DataCacheManager* cache = GetDataCacheManager();
    if (paths) {
        if (cancelPending && cache)
            cache->GetScheduler().CancelAll();
        for (const std::string& path : *paths) {
            auto* item = new WrapCoreForFileIcon(path.c_str(), m_hWnd, cache, diskCache);
            item->SetThumbnailBox(kThumbnailSide, kThumbnailSide);
            Cell cell;
            cell.path = path;
            cell.item = WrapCoreRef(item);
            cell.checked = m_initialCheck;
            if (cache)
                cache->AddItem(item, m_hWnd);
            m_cells.push_back(std::move(cell));
        }
        // The first file's thumbnail first.
        for (auto cell = m_cells.rbegin(); cell != m_cells.rend(); ++cell)
            if (cache)
                cache->RaisePriority(cell->item->GetId());
    }
    const int total = GetCount();
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_ITEM_PICKED, m_initialCheck ? total : 0, total);
    Layout();
    return TRUE;
}

BOOL ImportImageSelectWnd::SetSourceItems(const std::vector<SourceItem*>& items)
{
    m_cells.clear();
    for (SourceItem* item : items) {
        if (!item)
            continue;
        Cell cell;
        cell.path = item->GetPath();
        cell.source = item;
        cell.checked = m_initialCheck;
        m_cells.push_back(std::move(cell));
    }
    const int total = GetCount();
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_ITEM_PICKED, m_initialCheck ? total : 0, total);
    Layout();
    return TRUE;
}

void ImportImageSelectWnd::Layout()
{
    if (!GetSafeHwnd())
        return;
    CRect client;
    GetClientRect(&client);
    const int columns = std::max(1, static_cast<int>((client.Width() - kWidthReserve) / kCellSize.cx));
    for (size_t i = 0; i < m_cells.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        m_cells[i].rect = CRect(CPoint(column * kCellSize.cx, row * kCellSize.cy), kCellSize);
    }
    const int rows = (GetCount() + columns - 1) / columns;
    SetScrollSizes(MM_TEXT, CSize(columns * kCellSize.cx, std::max(1, rows * static_cast<int>(kCellSize.cy))),
                   CSize(client.Width(), client.Height()), CSize(kCellSize.cx / 4, kCellSize.cy / 4));
    Invalidate(FALSE);
}

void ImportImageSelectWnd::OnSize(UINT type, int cx, int cy)
{
    CScrollWnd::OnSize(type, cx, cy);
    Layout();
}

RECT ImportImageSelectWnd::GetCellRect(int index) const
{
    if (index < 0 || index >= GetCount())
        return RECT {};
    CRect rect(m_cells[static_cast<size_t>(index)].rect);
    rect.OffsetRect(-GetDeviceScrollPosition());
    return rect;
}

BOOL ImportImageSelectWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void ImportImageSelectWnd::OnDraw(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    const CPoint scroll = GetDeviceScrollPosition();
    CRect visible = client;
    visible.OffsetRect(scroll);
    CRect fill(visible);
    fill.right = std::max(fill.right, static_cast<LONG>(GetTotalSize().cx));
    dc->FillSolidRect(&fill, m_background);
    CFont* old = dc->SelectObject(FontManager::Instance()->GetSmallFont());
    dc->SetBkMode(TRANSPARENT);
    for (const Cell& cell : m_cells) {
        CRect shown;
        if (!shown.IntersectRect(&cell.rect, &visible))
            continue;
        const CRect rect(cell.rect);
        const CRect picture(rect.left + (kCellSize.cx - kThumbnailSide) / 2, rect.top + 10,
                            rect.left + (kCellSize.cx + kThumbnailSide) / 2, rect.top + 10 + kThumbnailSide);
        if (cell.checked) {
            CRect mark(rect);
            mark.DeflateRect(3, 3);
            dc->FillSolidRect(&mark, RGB(214, 224, 246));
        }
        RECT drawn {};
        if (cell.source) {
            // A camera's preview, fitted into the picture's box.
            const BITMAPINFOHEADER& header = cell.source->GetHeader();
            if (cell.source->LoadThumbnail() && header.biWidth > 0 && header.biHeight > 0) {
                const double scale = std::min(static_cast<double>(picture.Width()) / header.biWidth,
                                              static_cast<double>(picture.Height()) / header.biHeight);
                const int w = std::max(1, static_cast<int>(header.biWidth * scale));
                const int h = std::max(1, static_cast<int>(header.biHeight * scale));
                BITMAPINFO info {};
                info.bmiHeader = header;
                ::SetStretchBltMode(dc->GetSafeHdc(), HALFTONE);
                ::StretchDIBits(dc->GetSafeHdc(), picture.left + (picture.Width() - w) / 2, picture.top + (picture.Height() - h) / 2,
                                w, h, 0, 0, header.biWidth, header.biHeight, cell.source->GetPixels().data(), &info,
                                DIB_RGB_COLORS, SRCCOPY);
            } else {
                dc->FillSolidRect(&picture, RGB(230, 231, 226));
            }
        } else if (!cell.item->DrawIntoDC(dc->GetSafeHdc(), picture, &drawn)) {
            dc->FillSolidRect(&picture, RGB(230, 231, 226));
        }
        // The check box at the top left of the cell.
        CRect box(rect.left + 6, rect.top + 6, rect.left + 19, rect.top + 19);
        dc->FillSolidRect(&box, RGB(255, 255, 255));
        CPen pen(PS_SOLID, 1, kCheckColor);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(&box);
        if (cell.checked) {
            const POINT tick[] = { { box.left + 3, box.top + 6 }, { box.left + 5, box.top + 9 }, { box.left + 10, box.top + 3 } };
            dc->Polyline(tick, 3);
            const POINT tick2[] = { { box.left + 3, box.top + 7 }, { box.left + 5, box.top + 10 }, { box.left + 10, box.top + 4 } };
            dc->Polyline(tick2, 3);
        }
        dc->SelectObject(oldPen);
        const std::string name = cell.path.substr(cell.path.find_last_of('/') + 1);
        CRect caption(rect.left + 4, picture.bottom + 4, rect.right - 4, rect.bottom - 4);
        dc->SetTextColor(DialogTextColor);
        dc->DrawText(name.c_str(), -1, &caption, DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    dc->SelectObject(old);
}

void ImportImageSelectWnd::OnLButtonDown(UINT flags, CPoint point)
{
    const CPoint scrolled = point + GetDeviceScrollPosition();
    for (Cell& cell : m_cells)
        if (::PtInRect(&cell.rect, scrolled)) {
            cell.checked = !cell.checked;
            CRect rect(cell.rect);
            rect.OffsetRect(-GetDeviceScrollPosition());
            InvalidateRect(&rect, FALSE);
            Notify();
            break;
        }
    CScrollWnd::OnLButtonDown(flags, point);
}

LRESULT ImportImageSelectWnd::OnThumbnailReady(WPARAM id, LPARAM)
{
    for (const Cell& cell : m_cells)
        if (cell.item && cell.item->GetId() == static_cast<int>(id)) {
            CRect rect(cell.rect);
            rect.OffsetRect(-GetDeviceScrollPosition());
            InvalidateRect(&rect, FALSE);
        }
    return 1;
}

int ImportImageSelectWnd::GetCheckedCount() const
{
    return static_cast<int>(std::count_if(m_cells.begin(), m_cells.end(), [](const Cell& c) { return c.checked; }));
}

void ImportImageSelectWnd::Notify()
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_ITEM_PICKED, static_cast<WPARAM>(GetCheckedCount()), GetCount());
}

void ImportImageSelectWnd::SetAll(BOOL checked)
{
    for (Cell& cell : m_cells)
        cell.checked = checked;
    Invalidate(FALSE);
    Notify();
}

void ImportImageSelectWnd::SelectAll() { SetAll(TRUE); }

void ImportImageSelectWnd::SelectNone() { SetAll(FALSE); }

BOOL ImportImageSelectWnd::GetCheckedPaths(std::vector<std::string>* out) const
{
    if (!out)
        return FALSE;
    for (const Cell& cell : m_cells)
        if (cell.checked)
            out->push_back(cell.path);
    return TRUE;
}

BOOL ImportImageSelectWnd::RemoveMissingFiles(BOOL resetThumbnails)
{
    PathUtil paths;
    std::erase_if(m_cells, [&](const Cell& cell) { return !paths.Exists(cell.path.c_str()); });
    if (resetThumbnails)
        for (Cell& cell : m_cells)
            if (cell.item)
                cell.item->ResetThumbnail();
    Layout();
    return TRUE;
}

// ---- The dialog ----

BEGIN_MESSAGE_MAP(ImportFileSelectDlg, UIResizableDlg)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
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
    ModifyStyle(0, WS_CLIPCHILDREN);
    if (!m_grip.IsValid())
        LoadSkinImage(m_grip, "ResizeGrip.bmp");
    if (CWnd* placeholder = GetDlgItem(IDC_IMPORT_FILE_GRID)) {
        CRect rect;
        placeholder->GetWindowRect(&rect);
        ScreenToClient(&rect);
        placeholder->DestroyWindow();
        m_grid = std::make_unique<ImportImageSelectWnd>(WhiteColor, FALSE);
        if (m_grid->Create(rect, this, IDC_IMPORT_FILE_GRID)) {
            if (!m_sourceItems.empty())
                m_grid->SetSourceItems(m_sourceItems);
            else if (m_list)
                m_grid->SetFiles(&m_list->GetPaths(), m_diskCache, TRUE);
        } else {
            m_grid.reset();
        }
    }
    return TRUE;
}

void ImportFileSelectDlg::OnDestroy()
{
    importui::DestroyChildWindow(m_grid);
    UIResizableDlg::OnDestroy();
}

void ImportFileSelectDlg::OnSize(UINT type, int cx, int cy)
{
    UIResizableDlg::OnSize(type, cx, cy);
    Invalidate(FALSE);
}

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
        area.InflateRect(25, 25, 40, 25);
        dc.FillSolidRect(&area, WhiteColor);
        CPen pen(PS_SOLID, 1, FrameColor);
        CPen* oldPen = dc.SelectObject(&pen);
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(&area);
        CRect band(area.left + 1, area.top - 29 + 1, area.right - 1, area.top + 1 - 1);
        if (m_hasSourceName) {
            dc.FillSolidRect(&band, WhiteColor);
            dc.Rectangle(&band);
            CString format;
            format.LoadString(IDS_IMPORT_CHOSEN_COUNT);
            char text[512];
            std::snprintf(text, sizeof text, format.GetString(), m_sourceName.c_str(), m_checked, m_total);
            CFont* oldFont = dc.SelectObject(FontManager::Instance()->GetFont());
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(kHeaderTextColor);
            dc.DrawText(text, -1, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
            dc.SelectObject(oldFont);
        }
        dc.SelectObject(oldPen);
    }
    if (m_grip.IsValid())
        m_grip.Blt(dc.GetSafeHdc(), client.right - 1 - m_grip.GetWidth(), client.bottom - 1 - m_grip.GetHeight(), SRCCOPY);
}

LRESULT ImportFileSelectDlg::OnItemPicked(WPARAM checked, LPARAM total)
{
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

void ImportFileSelectDlg::OnOK() { OnChooseOk(); }

void ImportFileSelectDlg::OnChooseOk()
{
    if (!m_grid)
        return;
    if (m_grid->GetCheckedCount() == 0) {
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
