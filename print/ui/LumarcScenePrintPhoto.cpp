#include "print/ui/LumarcScenePrintPhoto.h"

#include "print/ui/ImageSelectWnd.h"
#include "print/ui/PrintPrompts.h"
#include "print/ui/PrintSceneParts.h"
#include "resources/browser_ids.h"
#include "resources/print_ids.h"

#include "app/frame/LumarchiveSceneManager.h"
#include "app/frame/SceneTable.h"
#include "env/PrivateMessages.h"
#include "uikit/AnchorLayout.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UILayoutRecord.h"
#include "uikit/UIMessageHeader.h"
#include "uikit/UISplitterWnd.h"
#include "uikit/UIWizardStepBar.h"

#include <string>

BEGIN_MESSAGE_MAP(LumarcScenePrintPhoto, SceneWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_COMMAND(ID_BROWSE_SELECT_ALL, OnSelectAll)
    ON_COMMAND(ID_SELECT_NONE, OnDeselectAll)
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
    ON_MESSAGE(WM_WIZARD_STEP, OnWizardStep)
END_MESSAGE_MAP()

LumarcScenePrintPhoto::LumarcScenePrintPhoto() = default;

LumarcScenePrintPhoto::~LumarcScenePrintPhoto()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

int LumarcScenePrintPhoto::OnCreate(LPCREATESTRUCT create)
{
    if (SceneWnd::OnCreate(create) == -1)
        return -1;
    printui::SetPrintHeader();
    m_buttons.Create(this, TRUE);
    m_selectAll = printui::MakeTextButton(this, CRect(0, 2, 132, 24), "SelectButton.bmp", IDS_PRINT_SELECT_ALL);
    m_deselectAll = printui::MakeTextButton(this, CRect(140, 2, 272, 24), "SelectButton.bmp", IDS_PRINT_DESELECT_ALL);
    m_next2 = printui::MakeTextButton(this, CRect(0, 0, 170, 24), "NextStepButton.bmp", IDS_PRINT_NEXT_STEP);
    m_grid = std::make_unique<ImageSelectWnd>();
    if (!m_grid->Create(CRect(0, 0, 400, 300), this, 0))
        m_grid.reset();
    m_steps = printui::MakePrintStepBar(this, !printui::PaperLayout().empty(), 0);
    m_header = printui::MakeHeader(this, IDS_PRINT_PHOTOS_HEADER);
    if (m_header) {
        // The count stands at the right end of the header's one row.
        m_header->SetTextFormat(DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, 1);
        m_header->SetTextMargins(8, 0, 8, 0, 1);
    }
    OnItemPicked(0, 0);

    UILayoutRecord layout;
    layout.orientation = -1;
    layout.leftMargin = 5;
    layout.topMargin = 4;
    layout.bottomMargin = 6;
    layout.rightMargin = 5;
    layout.barThickness = 12;
    layout.cornerRadius = 8;
    m_splitter = sceneparts::MakeSceneSplitter(this, layout, 200);
    if (m_splitter) {
        if (m_header)
            m_splitter->AddPaneWithMargins(m_header.get(), kAnchorStretchWidth, 0, 0, 0, 0, 0, FALSE, 0);
        if (m_grid)
            m_splitter->AddPaneWithMargins(m_grid.get(), kAnchorStretchWidth | kAnchorStretchHeight, 0, 0, 56, 0, 0,
                                           FALSE, 0);
        if (m_selectAll)
            m_splitter->AddPaneWithMargins(m_selectAll.get(), 0, 0, 8, 28, 0, 0, FALSE, 0);
        if (m_deselectAll)
            m_splitter->AddPaneWithMargins(m_deselectAll.get(), 0, 0, 148, 28, 0, 0, FALSE, 0);
        if (m_next2)
            m_splitter->AddPaneWithMargins(m_next2.get(), kAnchorFollowRight, 0, 0, 28, 8, 0, FALSE, 0);
        m_splitter->LayoutPanes();
        sceneparts::PlaceUnderSiblings({ m_splitter.get() });
    }
    if (GlobalValues* values = printui::Values())
        m_photos = values->GetPrintPhotos();
    if (m_grid)
        m_grid->SetPhotoList(&m_photos);
    return 0;
}

void LumarcScenePrintPhoto::OnDestroy()
{
    SceneWnd::OnDestroy();
    sceneparts::DestroyChildWindow(m_grid);
    sceneparts::DestroyChildWindow(m_header);
    sceneparts::DestroyChildWindow(m_selectAll);
    sceneparts::DestroyChildWindow(m_deselectAll);
    sceneparts::DestroyChildWindow(m_next2);
    sceneparts::DestroyChildWindow(m_splitter);
    sceneparts::DestroyChildWindow(m_steps);
    m_buttons.Destroy();
}

void LumarcScenePrintPhoto::OnSize(UINT type, int cx, int cy)
{
    SceneWnd::OnSize(type, cx, cy);
    sceneparts::PlaceSceneSplitter(this, m_splitter.get());
}

BOOL LumarcScenePrintPhoto::HandOver()
{
    if (!m_grid || m_grid->GetTotalCount() <= 0) {
        ShowPrintMessage(IDS_PRINT_NO_PHOTO, MB_ICONEXCLAMATION | MB_OK);
        return FALSE;
    }
    m_grid->ApplyCounts();
    if (GlobalValues* values = printui::Values())
        values->SetPrintPhotos(m_photos);
    return TRUE;
}

BOOL LumarcScenePrintPhoto::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CLumarchiveSceneManager* scenes = CLumarchiveSceneManager::GetInstance();
    switch (m_buttons.Which(wParam, lParam)) {
    case 1:
    case 3: OnGoToTop(); return TRUE;
    case 2:
        if (HandOver())
            scenes->NextScene();
        return TRUE;
    default: break;
    }
    const HWND sender = reinterpret_cast<HWND>(lParam);
    if (wParam == 0 && sender) {
        if (m_selectAll && sender == m_selectAll->GetSafeHwnd())
            return OnSelectAll(), TRUE;
        if (m_deselectAll && sender == m_deselectAll->GetSafeHwnd())
            return OnDeselectAll(), TRUE;
        if (m_next2 && sender == m_next2->GetSafeHwnd()) {
            if (HandOver())
                scenes->NextScene();
            return TRUE;
        }
    }
    return SceneWnd::OnCommand(wParam, lParam);
}

void LumarcScenePrintPhoto::OnSelectAll()
{
    if (m_grid)
        m_grid->SelectAll();
}

void LumarcScenePrintPhoto::OnDeselectAll()
{
    if (m_grid)
        m_grid->DeselectAll();
}

LRESULT LumarcScenePrintPhoto::OnItemPicked(WPARAM, LPARAM)
{
    if (!m_header)
        return 0;
    std::string line = LoadPrintString(IDS_PRINT_CHOSEN_COUNT);
    if (const size_t at = line.find("%d"); at != std::string::npos)
        line.replace(at, 2, std::to_string(m_grid ? m_grid->GetTotalCount() : 0));
    m_header->SetText(line.c_str(), 1);
    return 0;
}

LRESULT LumarcScenePrintPhoto::OnWizardStep(WPARAM step, LPARAM)
{
    if ((step == 1 || step == 2) && HandOver()) {
        CLumarchiveSceneManager* scenes = CLumarchiveSceneManager::GetInstance();
        if (step == 1)
            scenes->NextScene();
        else
            scenes->ChangeScene(scenes::kPrint);
    }
    return 0;
}
