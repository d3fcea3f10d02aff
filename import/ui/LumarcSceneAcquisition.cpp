#include "import/ui/LumarcSceneAcquisition.h"

#include "import/ui/AcquisitionScenes.h"
#include "import/ui/ImportSettingsDlg.h"
#include "import/ui/SelectCameraWnd.h"

#include "app/frame/LumarchiveSceneManager.h"
#include "app/frame/SceneTable.h"
#include "import/ImportFileItem.h"
#include "import/ImportMessages.h"
#include "import/SourceManager.h"
#include "resources/import_wizard_ids.h"

#include "uikit/FontManager.h"
#include "uikit/UILayoutRecord.h"
#include "uikit/UIMessageHeader.h"
#include "uikit/UISplitterWnd.h"
#include "uikit/UIWizardStepBar.h"

#include "env/PrivateMessages.h"

namespace {

constexpr UINT kStretchWidth = 16;
constexpr UINT kStretchBoth = 48;
constexpr SIZE kRefreshSize { 113, 21 };

} // namespace

BEGIN_MESSAGE_MAP(LumarcSceneAcquisition, SceneWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_COMMAND(ID_IMPORT_REFRESH, OnRefresh)
    ON_COMMAND(ID_IMPORT_OPTIONS, OnImportOptions)
    ON_MESSAGE(WM_DEVICE_SCAN_STATE, OnScanState)
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
    ON_MESSAGE(WM_WIZARD_STEP, OnWizardStep)
END_MESSAGE_MAP()

LumarcSceneAcquisition::LumarcSceneAcquisition() = default;

LumarcSceneAcquisition::~LumarcSceneAcquisition()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

int LumarcSceneAcquisition::OnCreate(LPCREATESTRUCT create)
{
    if (SceneWnd::OnCreate(create) == -1)
        return -1;
    m_done = 0;
    if (AcquisitionSceneInterface* step = GetAcquisitionSceneInterface()) {
        step->SetDeviceManager(nullptr);
        step->SetPhotoFolderData(nullptr);
    }
    importui::SetImportHeader();
    m_buttons.Create(this, FALSE);
    if (!m_steps)
        m_steps = importui::MakeImportStepBar(this, 1, 0);
    if (!m_splitter)
        m_splitter = importui::MakeSceneSplitter(this, importui::SingleRegionLayout(), 200);
    if (!m_refresh) {
        m_refresh = std::make_unique<LabelledButton>();
        const CRect rect(CPoint(0, 0), kRefreshSize);
        if (m_refresh->Create(&rect, this, 0)) {
            importui::LoadProgramPicture(*m_refresh, "ImageBack.bmp");
            const CRect text(0, 0, kRefreshSize.cx, kRefreshSize.cy);
            m_refresh->SetText(static_cast<HFONT>(FontManager::Instance()->GetFont()->GetSafeHandle()),
                               IDS_IMPORT_REFRESH, &text);
            m_refresh->SetTextColors(importui::kSceneButtonTextColors);
            m_refresh->Enable(FALSE);
        } else {
            m_refresh.reset();
        }
    }
    if (!m_header) {
        m_header = std::make_unique<UIMessageHeader>();
        if (m_header->Create(CRect(0, 0, 20, 21), this, 0)) {
            CString text;
            text.LoadString(IDS_IMPORT_DEVICE_HEADER);
            m_header->SetText(text, 0);
            m_header->SetTextMargins(8, 0, 8, 0, 0);
        } else {
            m_header.reset();
        }
    }
    if (!m_chooser) {
        m_chooser = std::make_unique<SelectCameraWnd>();
        if (!m_chooser->Create(this, CRect(0, 0, 400, 300), this, 0))
            m_chooser.reset();
    }
    if (m_splitter) {
        if (m_refresh)
            m_splitter->AddPaneWithMargins(m_refresh.get(), 0, 0, 5, 0, 0, 0, FALSE, 0);
        if (m_header)
            m_splitter->AddPaneWithMargins(m_header.get(), kStretchWidth, 0, kRefreshSize.cx + 10, 0, 0, 0, FALSE, 0);
        if (m_chooser)
            m_splitter->AddPaneWithMargins(m_chooser.get(), kStretchBoth, 0, 0, 24, 0, 0, FALSE, 0);
        m_splitter->LayoutPanes();
        importui::PlaceUnderSiblings({ m_splitter.get() });
    }
    return 0;
}

void LumarcSceneAcquisition::OnDestroy()
{
    if (!m_done)
        DeleteImportedSources();
    m_done = 1;
    SceneWnd::OnDestroy();
    importui::DestroyChildWindow(m_chooser);
    importui::DestroyChildWindow(m_header);
    importui::DestroyChildWindow(m_refresh);
    importui::DestroyChildWindow(m_splitter);
    importui::DestroyChildWindow(m_steps);
    m_buttons.Destroy();
}

void LumarcSceneAcquisition::OnSize(UINT type, int cx, int cy)
{
    SceneWnd::OnSize(type, cx, cy);
    importui::PlaceSceneSplitter(this, m_splitter.get());
}

BOOL LumarcSceneAcquisition::CanLeave()
{
    if (m_chooser)
        m_chooser->PrepareLeave();
    return TRUE;
}

BOOL LumarcSceneAcquisition::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CLumarchiveSceneManager* scenes = CLumarchiveSceneManager::GetInstance();
    switch (m_buttons.Which(wParam, lParam)) {
    case 1: // back to the browser
        if (!m_done)
            DeleteImportedSources();
        m_done = 1;
        scenes->ChangeScene(scenes::kBrowse);
        return TRUE;
    case 2:
        m_done = 1;
        scenes->NextScene();
        return TRUE;
    case 3:
        if (!m_done)
            DeleteImportedSources();
        m_done = 1;
        OnGoToTop();
        return TRUE;
    default:
        break;
    }
    if (wParam == 0 && m_refresh && lParam && reinterpret_cast<HWND>(lParam) == m_refresh->GetSafeHwnd()) {
        OnRefresh();
        return TRUE;
    }
    return SceneWnd::OnCommand(wParam, lParam);
}

void LumarcSceneAcquisition::OnRefresh()
{
    if (m_refresh)
        m_refresh->Enable(FALSE);
    if (m_chooser)
        m_chooser->Rescan();
}

void LumarcSceneAcquisition::OnImportOptions()
{
    SceneManager* manager = GetSceneManager();
    if (!manager)
        return;
    GlobalValues& values = manager->GetValues();
    const BOOL allTypes = values.GetBool("Import File All Types");
    const BOOL onlyNew = values.GetBool("Import File Difference");
    ImportSettingsDlg dialog(this);
    dialog.DoModal();
    // Only the two listing rules change what the chooser shows.
    if (allTypes != values.GetBool("Import File All Types") || onlyNew != values.GetBool("Import File Difference"))
        OnRefresh();
}

LRESULT LumarcSceneAcquisition::OnScanState(WPARAM done, LPARAM)
{
    if (m_refresh)
        m_refresh->Enable(done != 0);
    return 1;
}

LRESULT LumarcSceneAcquisition::OnItemPicked(WPARAM kind, LPARAM value)
{
    if (!m_chooser)
        return 0;
    SceneManager* manager = GetSceneManager();
    AcquisitionSceneInterface* step = GetAcquisitionSceneInterface();
    if (!manager || !step)
        return 0;
    GlobalValues& values = manager->GetValues();
    values.SetInt32("Import Device Type", static_cast<int>(kind));
    if (kind != 0) {
        std::unique_ptr<SourceManager> devices = m_chooser->TakeDeviceManager();
        const int index = static_cast<int>(value);
        const DeviceEntry* device = devices ? devices->GetDevice(index) : nullptr;
        step->SetPickedDevice(device ? device->type : 0, device ? device->identity : std::string());
        step->SetPickedPictures(m_chooser->TakeChosenPictures());
        // The value says only that a manager was handed over; it is never used.
        values.SetInt32("DeviceManager Pointer", devices ? 1 : 0);
        values.SetInt32("Import Device Index", index);
        step->SetDeviceManager(std::move(devices));
    } else {
        std::unique_ptr<FilePathList> list = m_chooser->TakePhotoFolderData();
        values.SetInt32("Import PhotoFolder Data", list ? 1 : 0);
        step->SetPickedDevice(0, {});
        step->SetPickedPictures({});
        step->SetPhotoFolderData(std::move(list));
    }
    m_done = 1;
    CLumarchiveSceneManager::GetInstance()->NextScene();
    return 1;
}

LRESULT LumarcSceneAcquisition::OnWizardStep(WPARAM, LPARAM) { return 0; }
