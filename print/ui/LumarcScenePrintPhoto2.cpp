#include "print/ui/LumarcScenePrintPhoto2.h"

#include "print/ui/PrintMessages.h"
#include "print/ui/PrintPrompts.h"
#include "print/ui/PrintSceneParts.h"
#include "print/ui/TemplateRenderWnd.h"
#include "resources/print_ids.h"

#include "app/frame/LumarchiveSceneManager.h"
#include "app/frame/SceneTable.h"
#include "env/PrivateMessages.h"
#include "uikit/AnchorLayout.h"
#include "uikit/SkinImage.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIButtonListWnd.h"
#include "uikit/UILayoutRecord.h"
#include "uikit/UIMessageHeader.h"
#include "uikit/UISplitterWnd.h"
#include "uikit/UIWizardStepBar.h"

#include "duzo_image.h"

namespace {
constexpr SIZE kCategoryCell { 185, 32 };
constexpr int kColumnWidth = 185 + 36;
} // namespace

BEGIN_MESSAGE_MAP(LumarcScenePrintPhoto2, SceneWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_MESSAGE(WM_TEMPLATE_CHOSEN, OnTemplateChosen)
    ON_MESSAGE(WM_WIZARD_STEP, OnWizardStep)
END_MESSAGE_MAP()

LumarcScenePrintPhoto2::LumarcScenePrintPhoto2() = default;

LumarcScenePrintPhoto2::~LumarcScenePrintPhoto2()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

int LumarcScenePrintPhoto2::OnCreate(LPCREATESTRUCT create)
{
    if (SceneWnd::OnCreate(create) == -1)
        return -1;
    printui::SetPrintHeader();
    const BOOL chosen = !printui::PaperLayout().empty();
    m_buttons.Create(this, chosen);
    m_recent = printui::MakeTextButton(this, CRect(CPoint(24, 73), kCategoryCell), "CategoryButton.bmp",
                                       IDS_PRINT_CATEGORY_RECENT);
    m_grid = std::make_unique<TemplateRenderWnd>();
    if (!m_grid->Create(this, CRect(0, 0, 400, 300), this, 0))
        m_grid.reset();
    m_list = std::make_unique<UIButtonListWnd>();
    m_list->SetLayout(&kCategoryCell, 13, 16, 8);
    if (m_list->Create(CRect(0, 0, kColumnWidth, 300), this)) {
        if (m_grid)
            m_grid->GetCategoryNames(m_names);
        TImage strip;
        LoadSkinImage(strip, "CategoryButton.bmp");
        for (const std::string& name : m_names) {
            UIBitmapButton* button = m_list->AddButton(name.c_str(), 0);
            if (button && strip.IsValid())
                button->SetImage(&strip);
            m_categoryButtons.push_back(button);
        }
    } else {
        m_list.reset();
    }
    m_steps = printui::MakePrintStepBar(this, chosen, 1);
    m_header = printui::MakeHeader(this, IDS_PRINT_FORM_HEADER);

    UILayoutRecord layout;
    layout.orientation = -1;
    layout.firstMinimum = 200;
    layout.secondMinimum = 200;
    layout.leftMargin = 5;
    layout.topMargin = 4;
    layout.bottomMargin = 6;
    layout.rightMargin = 5;
    layout.barThickness = 12;
    layout.cornerRadius = 8;
    m_splitter = sceneparts::MakeSceneSplitter(this, layout, 200);
    if (m_splitter) {
        if (m_header)
            m_splitter->AddPaneWithMargins(m_header.get(), kAnchorStretchWidth, 0, kColumnWidth, 0, 0, 0, FALSE, 0);
        if (m_grid)
            m_splitter->AddPaneWithMargins(m_grid.get(), kAnchorStretchWidth | kAnchorStretchHeight, 0, kColumnWidth, 26,
                                           0, 0, FALSE, 0);
        if (m_recent)
            m_splitter->AddPaneWithMargins(m_recent.get(), 0, 0, 18, 8, 0, 0, FALSE, 0);
        if (m_list)
            m_splitter->AddPaneWithMargins(m_list.get(), kAnchorStretchHeight, 0, 2, 48, 0, 8, FALSE, 0);
        // The column's plain panes frame the category buttons.
        m_splitter->AddRectPaneWithMargins(CRect(0, 0, 1, 1), kAnchorStretchHeight, 0, kColumnWidth - 2, 0, 0, 0,
                                           printui::kPlainPaneColor);
        m_splitter->AddRectPaneWithMargins(CRect(0, 0, kColumnWidth - 4, 1), 0, 0, 2, 44, 0, 0,
                                           printui::kPlainPaneColor);
        m_splitter->LayoutPanes();
        sceneparts::PlaceUnderSiblings({ m_splitter.get() });
    }
    // A maker without templates has its button disabled; the first that has some is shown.
    UIBitmapButton* first = nullptr;
    std::string firstName;
    for (size_t i = 0; i < m_categoryButtons.size(); ++i) {
        UIBitmapButton* button = m_categoryButtons[i];
        if (!button)
            continue;
        const BOOL has = m_grid && m_grid->HasTemplates(m_names[i].c_str());
        button->Enable(has);
        if (has && !first) {
            first = button;
            firstName = m_names[i];
        }
    }
    if (first)
        ShowCategory(first, firstName);
    return 0;
}

void LumarcScenePrintPhoto2::OnDestroy()
{
    SceneWnd::OnDestroy();
    m_categoryButtons.clear();
    sceneparts::DestroyChildWindow(m_grid);
    sceneparts::DestroyChildWindow(m_list);
    sceneparts::DestroyChildWindow(m_recent);
    sceneparts::DestroyChildWindow(m_header);
    sceneparts::DestroyChildWindow(m_splitter);
    sceneparts::DestroyChildWindow(m_steps);
    m_buttons.Destroy();
}

void LumarcScenePrintPhoto2::OnSize(UINT type, int cx, int cy)
{
    SceneWnd::OnSize(type, cx, cy);
    sceneparts::PlaceSceneSplitter(this, m_splitter.get());
}

void LumarcScenePrintPhoto2::ShowCategory(UIBitmapButton* button, const std::string& name)
{
    if (m_recent)
        m_recent->SetState(0);
    for (UIBitmapButton* other : m_categoryButtons)
        if (other)
            other->SetState(0);
    if (button)
        button->SetState(1);
    if (m_grid)
        m_grid->ShowCategory(name.c_str());
    Invalidate(TRUE);
}

BOOL LumarcScenePrintPhoto2::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CLumarchiveSceneManager* scenes = CLumarchiveSceneManager::GetInstance();
    switch (m_buttons.Which(wParam, lParam)) {
    case 1: scenes->PreviousScene(); return TRUE;
    case 2:
        if (scenes->IsSceneEnabled(scenes::kPrint.scene, FALSE))
            scenes->NextScene();
        return TRUE;
    case 3: OnGoToTop(); return TRUE;
    default: break;
    }
    const HWND sender = reinterpret_cast<HWND>(lParam);
    if (wParam == 0 && sender) {
        if (m_recent && sender == m_recent->GetSafeHwnd()) {
            ShowCategory(m_recent.get(), LoadPrintString(IDS_PRINT_CATEGORY_RECENT));
            return TRUE;
        }
        for (size_t i = 0; i < m_categoryButtons.size(); ++i)
            if (m_categoryButtons[i] && sender == m_categoryButtons[i]->GetSafeHwnd()) {
                ShowCategory(m_categoryButtons[i], m_names[i]);
                return TRUE;
            }
    }
    return SceneWnd::OnCommand(wParam, lParam);
}

LRESULT LumarcScenePrintPhoto2::OnTemplateChosen(WPARAM file, LPARAM)
{
    if (file)
        CLumarchiveSceneManager::GetInstance()->NextScene();
    return 0;
}

LRESULT LumarcScenePrintPhoto2::OnWizardStep(WPARAM step, LPARAM)
{
    CLumarchiveSceneManager* scenes = CLumarchiveSceneManager::GetInstance();
    if (step == 0)
        scenes->PreviousScene();
    else if (step == 2 && scenes->IsSceneEnabled(scenes::kPrint.scene, FALSE))
        scenes->NextScene();
    return 0;
}
