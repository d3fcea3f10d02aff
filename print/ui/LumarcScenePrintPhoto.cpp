/*
 * Lets the user choose photos and print counts in a grid and carries the result on to the later
 * steps. OnCreate fills m_photos and gives the grid its address, so the grid works on the scene's
 * own list. A WM_ITEM_PICKED message makes the scene rewrite the total in the header. The ways
 * forward pass HandOver, which puts the counts into m_photos and then stores that list.
 */
#include "print/ui/LumarcScenePrintPhoto.h"

#include "print/ui/ImageSelectWnd.h"
#include "print/ui/PrintPrompts.h"
#include "print/ui/PrintSceneParts.h"
#include "resources/browser_ids.h"
#include "resources/print_ids.h"

#include "appframe/LumarchiveSceneManager.h"
#include "appframe/SceneTable.h"
#include "env/PrivateMessages.h"
#include "uikit/AnchorLayout.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIMessageHeader.h"
#include "uikit/UISplitterWnd.h"

#include <string>

BEGIN_MESSAGE_MAP(LumarcScenePrintPhoto, PrintSceneWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_BROWSE_SELECT_ALL, OnSelectAll)
    ON_COMMAND(ID_SELECT_NONE, OnDeselectAll)
    ON_MESSAGE(WM_ITEM_PICKED, OnItemPicked)
    ON_MESSAGE(WM_WIZARD_STEP, OnWizardStep)
END_MESSAGE_MAP()

LumarcScenePrintPhoto::LumarcScenePrintPhoto() : PrintSceneWnd(0) { }

LumarcScenePrintPhoto::~LumarcScenePrintPhoto()
{
    // Destroying the window here, while the object is still of this class, keeps its overrides in
    // reach of the messages sent meanwhile; from the base destructor, virtual calls would no
    // longer arrive here.
    if (GetSafeHwnd())
        DestroyWindow();
}

int LumarcScenePrintPhoto::OnCreate(LPCREATESTRUCT create)
{
    if (PrintSceneWnd::OnCreate(create) == -1)
        return -1;
    // The list is filled before the grid gets it, since SetPhotoList makes one cell for each entry
    // it finds.
    if (GlobalValues* values = printui::Values())
        m_photos = values->GetPrintPhotos();
    if (m_grid)
        m_grid->SetPhotoList(&m_photos);
    return 0;
}

void LumarcScenePrintPhoto::CreatePanes()
{
    m_selectAll = printui::MakeTextButton(this, CRect(0, 2, 132, 24), "SelectButton.bmp", IDS_PRINT_SELECT_ALL);
    m_deselectAll = printui::MakeTextButton(this, CRect(140, 2, 272, 24), "SelectButton.bmp", IDS_PRINT_DESELECT_ALL);
    m_next2 = printui::MakeTextButton(this, CRect(0, 0, 170, 24), "NextStepButton.bmp", IDS_PRINT_NEXT_STEP);
    m_grid = std::make_unique<ImageSelectWnd>();
    if (!m_grid->Create(CRect(0, 0, 400, 300), this, 0))
        m_grid.reset();
    m_header = sceneparts::MakeStepHeader(this, IDS_PRINT_PHOTOS_HEADER);
    if (m_header) {
        // The count stands at the right end of the header's one row.
        m_header->SetTextFormat(DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, 1);
        m_header->SetTextMargins(8, 0, 8, 0, 1);
    }
    // Called directly to give the header a first count; it must follow the making of the header,
    // as OnItemPicked does nothing without one.
    OnItemPicked(0, 0);
}

void LumarcScenePrintPhoto::AddPanes(UISplitterWnd& splitter)
{
    if (m_header)
        splitter.AddPaneWithMargins(m_header.get(), kAnchorStretchWidth, 0, 0, 0, 0, 0, FALSE, 0);
    if (m_grid)
        splitter.AddPaneWithMargins(m_grid.get(), kAnchorStretchWidth | kAnchorStretchHeight, 0, 0, 56, 0, 0, FALSE, 0);
    // The two selection buttons are 22 high and set at 28, so they end at 50, clear of the grid's
    // top at 56.
    if (m_selectAll)
        splitter.AddPaneWithMargins(m_selectAll.get(), 0, 0, 8, 28, 0, 0, FALSE, 0);
    if (m_deselectAll)
        splitter.AddPaneWithMargins(m_deselectAll.get(), 0, 0, 148, 28, 0, 0, FALSE, 0);
    if (m_next2)
        splitter.AddPaneWithMargins(m_next2.get(), kAnchorFollowRight, 0, 0, 28, 8, 0, FALSE, 0);
}

void LumarcScenePrintPhoto::DestroyPanes()
{
    sceneparts::DestroyChildWindow(m_grid);
    sceneparts::DestroyChildWindow(m_header);
    sceneparts::DestroyChildWindow(m_selectAll);
    sceneparts::DestroyChildWindow(m_deselectAll);
    sceneparts::DestroyChildWindow(m_next2);
}

BOOL LumarcScenePrintPhoto::HandOver()
{
    if (!m_grid || m_grid->GetTotalCount() <= 0) {
        ShowPrintMessage(IDS_PRINT_NO_PHOTO, MB_ICONEXCLAMATION | MB_OK);
        return FALSE;
    }
    // ApplyCounts writes into m_photos through the pointer given in OnCreate, so it must run
    // before the list is stored.
    m_grid->ApplyCounts();
    if (GlobalValues* values = printui::Values())
        values->SetPrintPhotos(m_photos);
    return TRUE;
}

void LumarcScenePrintPhoto::OnBack() { OnTop(); }

void LumarcScenePrintPhoto::OnNext()
{
    if (HandOver())
        PrintSceneWnd::OnNext();
}

BOOL LumarcScenePrintPhoto::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const HWND sender = reinterpret_cast<HWND>(lParam);
    // The buttons are told apart by window handle; menu and accelerator commands carry none and go
    // on to the base class.
    if (wParam == 0 && sender) {
        if (m_selectAll && sender == m_selectAll->GetSafeHwnd())
            return OnSelectAll(), TRUE;
        if (m_deselectAll && sender == m_deselectAll->GetSafeHwnd())
            return OnDeselectAll(), TRUE;
        if (m_next2 && sender == m_next2->GetSafeHwnd())
            return OnNext(), TRUE;
    }
    return PrintSceneWnd::OnCommand(wParam, lParam);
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
    // The first %d is replaced as plain text: "Chosen: %d" with 12 prints gives "Chosen: 12", and
    // a text without it shows unchanged.
    if (const size_t at = line.find("%d"); at != std::string::npos)
        line.replace(at, 2, std::to_string(m_grid ? m_grid->GetTotalCount() : 0));
    m_header->SetText(line.c_str(), 1);
    return 0;
}

LRESULT LumarcScenePrintPhoto::OnWizardStep(WPARAM step, LPARAM)
{
    // ChangeScene does not pass through this class's OnNext, so the jump to step 2 hands the
    // counts over itself.
    if (step == 1)
        OnNext();
    else if (step == 2 && HandOver())
        CLumarchiveSceneManager::GetInstance()->ChangeScene(scenes::kPrint);
    return 0;
}
