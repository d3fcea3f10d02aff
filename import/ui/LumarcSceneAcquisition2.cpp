#include "import/ui/LumarcSceneAcquisition2.h"

#include "import/ui/AcquisitionScenes.h"
#include "import/ui/ImportSelectDstWnd.h"
#include "import/ui/ImportSettingsDlg.h"

#include "app/frame/LumarchiveSceneManager.h"
#include "import/ImportFileItem.h"
#include "import/ImportLog.h"
#include "import/ImportMessages.h"
#include "resources/import_wizard_ids.h"

#include "render/DataCacheManager.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"
#include "uikit/UILayoutRecord.h"
#include "uikit/UIMessageHeader.h"
#include "uikit/UISplitterWnd.h"
#include "uikit/UIWizardStepBar.h"

#include "env/PrivateMessages.h"
#include "kernel_files.h"
#include "kernel_handles.h"

namespace {

constexpr UINT kStretchWidth2 = 16;
constexpr UINT kStretchBoth2 = 48;

} // namespace

BEGIN_MESSAGE_MAP(LumarcSceneAcquisition2, SceneWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_COMMAND(ID_IMPORT_OPTIONS, OnImportOptions)
    ON_MESSAGE(WM_WIZARD_STEP, OnWizardStep)
    ON_MESSAGE(WM_DESTINATION_CHOSEN, OnDestinationChosen)
END_MESSAGE_MAP()

LumarcSceneAcquisition2::LumarcSceneAcquisition2() = default;

LumarcSceneAcquisition2::~LumarcSceneAcquisition2()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

int LumarcSceneAcquisition2::OnCreate(LPCREATESTRUCT create)
{
    if (SceneWnd::OnCreate(create) == -1)
        return -1;
    m_done = 0;
    importui::SetImportHeader();
    m_buttons.Create(this, FALSE);
    if (!m_steps)
        m_steps = importui::MakeImportStepBar(this, 2, 1);
    if (!m_splitter)
        m_splitter = importui::MakeSceneSplitter(this, importui::SingleRegionLayout(), 200);
    if (GlobalValues* values = GetSceneManager() ? &GetSceneManager()->GetValues() : nullptr)
        values->SetString("AutoPlay Drive", "");
    if (!m_header) {
        m_header = std::make_unique<UIMessageHeader>();
        if (m_header->Create(CRect(0, 0, 10, 21), this, 0)) {
            CString text;
            text.LoadString(IDS_IMPORT_FOLDER_HEADER);
            m_header->SetText(text, 0);
            m_header->SetTextMargins(8, 0, 8, 0, 0);
        } else {
            m_header.reset();
        }
    }
    if (!m_destination) {
        int type = 0;
        int index = -1;
        GlobalValues* values = GetSceneManager() ? &GetSceneManager()->GetValues() : nullptr;
        if (values) {
            values->GetInt32("Import Device Type", &type);
            values->GetInt32("Import Device Index", &index);
        }
        AcquisitionSceneInterface* step0 = GetAcquisitionSceneInterface();
        FilePathList* photoFolder = step0 && type == 0 ? step0->GetPhotoFolderData() : nullptr;
        m_destination = std::make_unique<ImportSelectDstWnd>(type, index, photoFolder);
        if (!m_destination->Create(CRect(0, 0, 400, 600), this, 0))
            m_destination.reset();
        // The window lists the devices afresh; the picked one is found there by its identity.
        else if (step0 && type != 0 && m_destination->GetSourceManager()) {
            m_destination->SetDeviceIndex(step0->ResolveDeviceIndex(*m_destination->GetSourceManager(), index));
            m_destination->SetChosenPictures(step0->GetPickedPictures());
        }
    }
    if (m_splitter) {
        if (m_header)
            m_splitter->AddPane(m_header.get(), kStretchWidth2, 0);
        if (m_destination)
            m_splitter->AddPaneWithMargins(m_destination.get(), kStretchBoth2, 0, 0, 23, 0, 0, FALSE, 0);
        m_splitter->LayoutPanes();
        importui::PlaceUnderSiblings({ m_splitter.get() });
    }
    return 0;
}

void LumarcSceneAcquisition2::OnDestroy()
{
    if (!m_done)
        DeleteImportedSources();
    m_done = 1;
    SceneWnd::OnDestroy();
    importui::DestroyChildWindow(m_destination);
    importui::DestroyChildWindow(m_header);
    importui::DestroyChildWindow(m_splitter);
    importui::DestroyChildWindow(m_steps);
    m_buttons.Destroy();
}

void LumarcSceneAcquisition2::OnSize(UINT type, int cx, int cy)
{
    SceneWnd::OnSize(type, cx, cy);
    importui::PlaceSceneSplitter(this, m_splitter.get());
}

BOOL LumarcSceneAcquisition2::CanLeave()
{
    if (m_destination)
        m_destination->ReleaseSourceManager();
    return TRUE;
}

BOOL LumarcSceneAcquisition2::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CLumarchiveSceneManager* scenes = CLumarchiveSceneManager::GetInstance();
    switch (m_buttons.Which(wParam, lParam)) {
    case 1: // back to the device step
        m_done = 1;
        scenes->PreviousScene();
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
    if (m_steps && lParam && reinterpret_cast<HWND>(lParam) == m_steps->GetSafeHwnd()) {
        if (wParam == 0)
            m_done = 1;
        scenes->PreviousScene();
        return TRUE;
    }
    return SceneWnd::OnCommand(wParam, lParam);
}

void LumarcSceneAcquisition2::OnImportOptions()
{
    // The destination does not depend on the options.
    ImportSettingsDlg dialog(this);
    dialog.DoModal();
}

LRESULT LumarcSceneAcquisition2::OnWizardStep(WPARAM step, LPARAM)
{
    if (step == 0) {
        m_done = 1;
        CLumarchiveSceneManager::GetInstance()->PreviousScene();
    }
    return 0;
}

LRESULT LumarcSceneAcquisition2::OnDestinationChosen(WPARAM, LPARAM)
{
    BuildItemList();
    m_done = 1;
    CLumarchiveSceneManager::GetInstance()->NextScene();
    return 0;
}

void LumarcSceneAcquisition2::BuildItemList()
{
    SceneManager* manager = GetSceneManager();
    if (!m_destination || !manager)
        return;
    GlobalValues& values = manager->GetValues();
    const FilePathList& result = m_destination->GetResult();
    values.SetString("CurrentFolder", result.GetBasePath() ? result.GetBasePath() : "");
    int type = 0;
    values.GetInt32("Import Device Type", &type);
    const bool drive = type == 0;
    static const std::vector<std::string> kNone;
    FilePathList* sourceList = m_destination->GetPhotoFolderData();
    const std::vector<std::string>& sources = drive && sourceList ? sourceList->GetPaths() : kNone;

    std::unique_ptr<ImportLog> log;
    if (drive && !sources.empty()) {
        log = std::make_unique<ImportLog>();
        log->SetDrive(sources.front().c_str());
        log->Load(false);
    }
    auto items = std::make_shared<WrapCoreList>();
    DataCacheManager* cache = GetDataCacheManager();
    const std::vector<std::string>& targets = result.GetPaths();
    for (size_t i = 0; i < targets.size() && (!drive || i < sources.size()); ++i) {
        WIN32_FIND_DATA found {};
        HANDLE find = ::FindFirstFile(targets[i].c_str(), &found);
        // A copy that vanished since is left out; its source still pairs with it.
        if (find == INVALID_HANDLE_VALUE)
            continue;
        ::FindClose(find);
        if (log)
            log->AddFile(sources[i].c_str());
        auto* item = new WrapCoreForImportFile(targets[i].c_str(), nullptr, cache, TRUE);
        if (drive)
            item->SetSourceFolder(sources[i].c_str());
        item->SetUserValue(0);
        item->SetFileTimes(found.ftCreationTime, found.ftLastWriteTime);
        item->SetFileSize((static_cast<ULONGLONG>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
        if (cache)
            cache->AddItem(item);
        items->Add(item);
    }
    if (log)
        log->Save(false);
    values.SetCurrentItems(std::move(items));
}
