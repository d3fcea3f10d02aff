/*
 * Lets the user pick a layout template by category. CreatePanes makes one button for each category
 * name the grid reports, and OnCreate then disables those without templates and decides which
 * category shows first. A click reaches ShowCategory through OnCommand, and WM_TEMPLATE_CHOSEN
 * moves the wizard on. m_names and m_categoryButtons run in parallel: the same index must mean the
 * same category in both.
 */
#include "print/ui/LumarcScenePrintPhoto2.h"

#include "print/ui/PrintMessages.h"
#include "print/ui/PrintPrompts.h"
#include "print/ui/PrintSceneParts.h"
#include "print/ui/TemplateRenderWnd.h"
#include "resources/print_ids.h"

#include "appframe/LumarchiveSceneManager.h"
#include "appframe/SceneTable.h"
#include "env/PrivateMessages.h"
#include "uikit/AnchorLayout.h"
#include "uikit/SkinImage.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIButtonListWnd.h"
#include "uikit/UILayoutRecord.h"
#include "uikit/UIMessageHeader.h"
#include "uikit/UISplitterWnd.h"

#include "duzo_image.h"

namespace {
constexpr SIZE kCategoryCell { 185, 32 };
constexpr int kColumnWidth = 185 + 36;
} // namespace

BEGIN_MESSAGE_MAP(LumarcScenePrintPhoto2, PrintSceneWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_TEMPLATE_CHOSEN, OnTemplateChosen)
    ON_MESSAGE(WM_WIZARD_STEP, OnWizardStep)
END_MESSAGE_MAP()

LumarcScenePrintPhoto2::LumarcScenePrintPhoto2() : PrintSceneWnd(1) { }

LumarcScenePrintPhoto2::~LumarcScenePrintPhoto2()
{
    if (GetSafeHwnd())
        DestroyWindow();
}

int LumarcScenePrintPhoto2::OnCreate(LPCREATESTRUCT create)
{
    if (PrintSceneWnd::OnCreate(create) == -1)
        return -1;
    // A maker without templates has its button disabled; the one holding the
    // layout chosen before is shown (coming back to the step), else the first
    // that has some.
    if (m_grid)
        m_grid->SetChosenLayout(printui::PaperLayout());
    // Holds the best candidate so far. With A empty, B filled and C holding the chosen layout, A
    // is disabled, B becomes the candidate, and C then replaces it and sets holdsChosen. Without a
    // chosen layout B would stay.
    UIBitmapButton* first = nullptr;
    std::string firstName;
    bool holdsChosen = false;
    for (size_t i = 0; i < m_categoryButtons.size(); ++i) {
        UIBitmapButton* button = m_categoryButtons[i];
        if (!button)
            continue;
        const BOOL has = m_grid && m_grid->HasTemplates(m_names[i].c_str());
        button->Enable(has);
        // Once the chosen layout's category is found, the loop goes on just to enable or disable
        // the remaining buttons.
        if (!has || holdsChosen)
            continue;
        bool chosenHere = false;
        for (const TemplateCategory& category : m_grid->GetCategories())
            if (category.IsNamed(m_names[i]))
                for (const std::string& file : category.GetFiles())
                    chosenHere = chosenHere || m_grid->IsChosenLayout(file);
        if (!first || chosenHere) {
            first = button;
            firstName = m_names[i];
            holdsChosen = chosenHere;
        }
    }
    // With no templates in any category, no button is pressed and the grid is not asked to show
    // one.
    if (first)
        ShowCategory(first, firstName);
    return 0;
}

std::unique_ptr<UISplitterWnd> LumarcScenePrintPhoto2::MakeSplitter()
{
    UILayoutRecord layout = sceneparts::SingleRegionLayout();
    layout.firstMinimum = 200;
    layout.secondMinimum = 200;
    return sceneparts::MakeSceneSplitter(this, layout, 200);
}

void LumarcScenePrintPhoto2::CreatePanes()
{
    m_recent = printui::MakeTextButton(this, CRect(CPoint(24, 73), kCategoryCell), "CategoryButton.bmp",
                                       IDS_PRINT_CATEGORY_RECENT);
    m_grid = std::make_unique<TemplateRenderWnd>();
    if (!m_grid->Create(this, CRect(0, 0, 400, 300), this, 0))
        m_grid.reset();
    m_list = std::make_unique<UIButtonListWnd>();
    m_list->SetLayout(&kCategoryCell, 13, 16, 8);
    if (m_list->Create(CRect(0, 0, kColumnWidth, 300), this)) {
        // The names are read only once the list window exists, so a failed list adds neither names
        // nor buttons.
        if (m_grid)
            m_grid->GetCategoryNames(m_names);
        TImage strip;
        LoadSkinImage(strip, "CategoryButton.bmp");
        for (const std::string& name : m_names) {
            UIBitmapButton* button = m_list->AddButton(name.c_str(), 0);
            if (button && strip.IsValid())
                button->SetImage(&strip);
            // A null button is kept too: dropping it would shift the later buttons against their
            // names.
            m_categoryButtons.push_back(button);
        }
    } else {
        m_list.reset();
    }
    m_header = sceneparts::MakeStepHeader(this, IDS_PRINT_FORM_HEADER);
}

void LumarcScenePrintPhoto2::AddPanes(UISplitterWnd& splitter)
{
    if (m_header)
        splitter.AddPaneWithMargins(m_header.get(), kAnchorStretchWidth, 0, kColumnWidth, 0, 0, 0, FALSE, 0);
    if (m_grid)
        splitter.AddPaneWithMargins(m_grid.get(), kAnchorStretchWidth | kAnchorStretchHeight, 0, kColumnWidth, 26, 0,
                                    0, FALSE, 0);
    if (m_recent)
        splitter.AddPaneWithMargins(m_recent.get(), 0, 0, 18, 8, 0, 0, FALSE, 0);
    if (m_list)
        splitter.AddPaneWithMargins(m_list.get(), kAnchorStretchHeight, 0, 2, 48, 0, 8, FALSE, 0);
    // The column's plain panes frame the category buttons.
    splitter.AddRectPaneWithMargins(CRect(0, 0, 1, 1), kAnchorStretchHeight, 0, kColumnWidth - 2, 0, 0, 0,
                                    printui::kPlainPaneColor);
    // This line is 217 wide from 2, so it ends at 219, where the upright one stands. At 44 it lies
    // between the recent button, which ends at 8 + 32 = 40, and the list, which starts at 48.
    splitter.AddRectPaneWithMargins(CRect(0, 0, kColumnWidth - 4, 1), 0, 0, 2, 44, 0, 0, printui::kPlainPaneColor);
}

void LumarcScenePrintPhoto2::DestroyPanes()
{
    // These pointers came from m_list's AddButton, so they are dropped before the list is
    // destroyed.
    m_categoryButtons.clear();
    sceneparts::DestroyChildWindow(m_grid);
    sceneparts::DestroyChildWindow(m_list);
    sceneparts::DestroyChildWindow(m_recent);
    sceneparts::DestroyChildWindow(m_header);
}

void LumarcScenePrintPhoto2::ShowCategory(UIBitmapButton* button, const std::string& name)
{
    // Every button is released before one is pressed, so no record of the previous one is needed;
    // a null button leaves all released.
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

void LumarcScenePrintPhoto2::OnNext()
{
    // Until the PRINT scene is enabled, Next stays on this step without a message.
    if (CLumarchiveSceneManager::GetInstance()->IsSceneEnabled(scenes::kPrint.scene, FALSE))
        PrintSceneWnd::OnNext();
}

BOOL LumarcScenePrintPhoto2::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const HWND sender = reinterpret_cast<HWND>(lParam);
    if (wParam == 0 && sender) {
        if (m_recent && sender == m_recent->GetSafeHwnd()) {
            // The recent category is asked for by its button's text, so the same string resource
            // serves as label and as key.
            ShowCategory(m_recent.get(), LoadPrintString(IDS_PRINT_CATEGORY_RECENT));
            return TRUE;
        }
        for (size_t i = 0; i < m_categoryButtons.size(); ++i)
            if (m_categoryButtons[i] && sender == m_categoryButtons[i]->GetSafeHwnd()) {
                ShowCategory(m_categoryButtons[i], m_names[i]);
                return TRUE;
            }
    }
    return PrintSceneWnd::OnCommand(wParam, lParam);
}

LRESULT LumarcScenePrintPhoto2::OnTemplateChosen(WPARAM file, LPARAM)
{
    // The parameter is only tested: zero stays on this step, and the layout itself is not taken
    // from the message.
    if (file)
        CLumarchiveSceneManager::GetInstance()->NextScene();
    return 0;
}

LRESULT LumarcScenePrintPhoto2::OnWizardStep(WPARAM step, LPARAM)
{
    // Step 2 goes through OnNext and so keeps its check; step 1 is this scene and does nothing.
    if (step == 0)
        OnBack();
    else if (step == 2)
        OnNext();
    return 0;
}
