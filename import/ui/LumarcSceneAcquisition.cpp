/*
 * Lets the user choose where photos come from and hands that choice to the following step. The
 * chooser pane reports back by window messages: the scan state switches the refresh button, and a
 * pick makes OnItemPicked empty the chooser into the shared AcquisitionSceneInterface and the
 * manager's GlobalValues before it calls OnNext. Creating the window clears those hand-over slots
 * first, so a new pick is not mixed with an earlier one. A pane whose creation failed is a null
 * pointer, which the methods here allow for.
 */
#include "import/ui/LumarcSceneAcquisition.h"

#include "import/ui/AcquisitionScenes.h"
#include "import/ui/ImportSettingsDlg.h"
#include "import/ui/SelectCameraWnd.h"

#include "import/ImportFileItem.h"
#include "import/ImportMessages.h"
#include "import/SourceManager.h"
#include "resources/import_wizard_ids.h"

#include "uikit/AnchorLayout.h"
#include "uikit/UIMessageHeader.h"
#include "uikit/UISplitterWnd.h"

#include "env/PrivateMessages.h"

namespace {

constexpr SIZE kRefreshSize { 113, 21 };

} // namespace

BEGIN_MESSAGE_MAP(LumarcSceneAcquisition, ImportSceneWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_IMPORT_REFRESH, OnRefresh)
    ON_COMMAND(ID_IMPORT_OPTIONS, OnImportOptions)
    ON_MESSAGE(WM_DEVICE_SCAN_STATE, OnScanState)
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
    ON_MESSAGE(WM_WIZARD_STEP, OnWizardStep)
END_MESSAGE_MAP()

LumarcSceneAcquisition::LumarcSceneAcquisition() : ImportSceneWnd(1, 0) { }

LumarcSceneAcquisition::~LumarcSceneAcquisition()
{
    // Destroying the window here, while this class's part of the object still exists, lets virtual
    // calls made on the way reach its own overrides; from the base destructor they no longer
    // would.
    if (GetSafeHwnd())
        DestroyWindow();
}

int LumarcSceneAcquisition::OnCreate(LPCREATESTRUCT create)
{
    // A new pick replaces what the last one handed over.
    if (AcquisitionSceneInterface* step = GetAcquisitionSceneInterface()) {
        // Both slots are emptied because a pick fills just one of them: the device manager for a
        // kind other than 0, the folder list for kind 0.
        step->SetDeviceManager(nullptr);
        step->SetPhotoFolderData(nullptr);
    }
    return ImportSceneWnd::OnCreate(create);
}

void LumarcSceneAcquisition::CreatePanes()
{
    m_refresh = sceneparts::MakeCaptionButton(this, CRect(CPoint(0, 0), kRefreshSize), IDS_IMPORT_REFRESH);
    if (m_refresh) {
        sceneparts::LoadProgramPicture(*m_refresh, "ImageBack.bmp");
        // Starts disabled; OnScanState enables it once a scan reports that it is done.
        m_refresh->Enable(FALSE);
    }
    m_header = sceneparts::MakeStepHeader(this, IDS_IMPORT_DEVICE_HEADER);
    m_chooser = std::make_unique<SelectCameraWnd>();
    if (!m_chooser->Create(this, CRect(0, 0, 400, 300), this, 0))
        m_chooser.reset();
}

void LumarcSceneAcquisition::AddPanes(UISplitterWnd& splitter)
{
    if (m_refresh)
        splitter.AddPaneWithMargins(m_refresh.get(), 0, 0, 5, 0, 0, 0, FALSE, 0);
    // The offset is 113 + 10 = 123, which keeps the header clear of the refresh button's width.
    if (m_header)
        splitter.AddPaneWithMargins(m_header.get(), kAnchorStretchWidth, 0, kRefreshSize.cx + 10, 0, 0, 0, FALSE, 0);
    if (m_chooser)
        splitter.AddPaneWithMargins(m_chooser.get(), kAnchorStretchWidth | kAnchorStretchHeight, 0, 0, 24, 0, 0, FALSE,
                                    0);
}

void LumarcSceneAcquisition::DestroyPanes()
{
    sceneparts::DestroyChildWindow(m_chooser);
    sceneparts::DestroyChildWindow(m_header);
    sceneparts::DestroyChildWindow(m_refresh);
}

BOOL LumarcSceneAcquisition::CanLeave()
{
    if (m_chooser)
        m_chooser->PrepareLeave();
    return TRUE;
}

void LumarcSceneAcquisition::OnBack() { OnTop(); }

BOOL LumarcSceneAcquisition::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A click on the button is told by its window handle and a wParam of 0. A command that carries
    // ID_IMPORT_REFRESH goes on to the base class and reaches OnRefresh by the message map.
    if (wParam == 0 && m_refresh && lParam && reinterpret_cast<HWND>(lParam) == m_refresh->GetSafeHwnd()) {
        OnRefresh();
        return TRUE;
    }
    return ImportSceneWnd::OnCommand(wParam, lParam);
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
    // Both rules are read before the dialog opens, so that the values after it closes can be
    // compared with them.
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
        // The entry comes out of the manager, so its type and identity are read before the manager
        // is moved on below. Without such a device the step gets type 0 and an empty identity.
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
    // Comes last: the next step's panes are built from the values and data stored above.
    OnNext();
    return 1;
}

// The first step moves on only by a pick: the step bar does nothing here.
LRESULT LumarcSceneAcquisition::OnWizardStep(WPARAM, LPARAM) { return 0; }
