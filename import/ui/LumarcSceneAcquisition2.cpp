#include "import/ui/LumarcSceneAcquisition2.h"

#include "import/ui/AcquisitionScenes.h"
#include "import/ui/ImportSelectDstWnd.h"
#include "import/ui/ImportSettingsDlg.h"

#include "appframe/LumarchiveSceneManager.h"
#include "import/ImportFileItem.h"
#include "import/ImportMessages.h"
#include "resources/import_wizard_ids.h"

#include "render/DataCacheManager.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"
#include "uikit/AnchorLayout.h"
#include "uikit/UIMessageHeader.h"
#include "uikit/UISplitterWnd.h"
#include "uikit/UIWizardStepBar.h"

#include "env/PrivateMessages.h"
#include "kernel_files.h"
#include "kernel_handles.h"

BEGIN_MESSAGE_MAP(LumarcSceneAcquisition2, ImportSceneWnd)
    ON_COMMAND(ID_IMPORT_OPTIONS, OnImportOptions)
    ON_MESSAGE(WM_WIZARD_STEP, OnWizardStep)
    ON_MESSAGE(WM_DESTINATION_CHOSEN, OnDestinationChosen)
END_MESSAGE_MAP()

LumarcSceneAcquisition2::LumarcSceneAcquisition2() : ImportSceneWnd(2, 1) { }

LumarcSceneAcquisition2::~LumarcSceneAcquisition2()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

void LumarcSceneAcquisition2::CreatePanes()
{
    GlobalValues* values = GetSceneManager() ? &GetSceneManager()->GetValues() : nullptr;
    if (values)
        values->SetString("AutoPlay Drive", "");
    m_header = sceneparts::MakeStepHeader(this, IDS_IMPORT_FOLDER_HEADER);
    int type = 0;
    int index = -1;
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

void LumarcSceneAcquisition2::AddPanes(UISplitterWnd& splitter)
{
    if (m_header)
        splitter.AddPane(m_header.get(), kAnchorStretchWidth, 0);
    if (m_destination)
        splitter.AddPaneWithMargins(m_destination.get(), kAnchorStretchWidth | kAnchorStretchHeight, 0, 0, 23, 0, 0,
                                    FALSE, 0);
}

void LumarcSceneAcquisition2::DestroyPanes()
{
    sceneparts::DestroyChildWindow(m_destination);
    sceneparts::DestroyChildWindow(m_header);
}

BOOL LumarcSceneAcquisition2::CanLeave()
{
    // A camera's transfer dispatches the thread's messages between its
    // pictures, so a close of the main window or a scene change can come in
    // the middle of it: letting the sources go then would pull the camera
    // from under the transfer and leave the pictures it copied out of the
    // library.
    if (!CanLeaveGroup())
        return FALSE;
    if (m_destination)
        m_destination->ReleaseSourceManager();
    return TRUE;
}

BOOL LumarcSceneAcquisition2::CanLeaveGroup()
{
    if (!m_destination || !m_destination->IsTransferring())
        return TRUE;
    // The user wants to go: a scan stops, and the window can go once it has.
    m_destination->StopScan();
    return FALSE;
}

BOOL LumarcSceneAcquisition2::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (GetStepBar() && lParam && reinterpret_cast<HWND>(lParam) == GetStepBar()->GetSafeHwnd()) {
        if (wParam == 0)
            EndStep();
        CLumarchiveSceneManager::GetInstance()->PreviousScene();
        return TRUE;
    }
    return ImportSceneWnd::OnCommand(wParam, lParam);
}

void LumarcSceneAcquisition2::OnImportOptions()
{
    // The destination does not depend on the options.
    ImportSettingsDlg dialog(this);
    dialog.DoModal();
}

LRESULT LumarcSceneAcquisition2::OnWizardStep(WPARAM step, LPARAM)
{
    if (step == 0)
        OnBack();
    return 0;
}

LRESULT LumarcSceneAcquisition2::OnDestinationChosen(WPARAM, LPARAM)
{
    BuildItemList();
    OnNext();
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

    // The copied card files are in the card's import log already (the
    // destination window writes it as the copy ends).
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
    values.SetCurrentItems(std::move(items));
}
