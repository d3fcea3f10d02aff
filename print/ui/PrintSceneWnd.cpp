/*
 * Gives the wizard base the print header and the step table, and works out how far the user may
 * go.
 */
#include "print/ui/PrintSceneWnd.h"

#include "print/ui/PrintSceneParts.h"
#include "resources/browser_ids.h"
#include "resources/print_ids.h"

namespace {

constexpr int kPrintStep = 2;

constexpr WizardSceneWnd::Step kPrintSteps[] = {
    { "Step_SelectPhoto.bmp", IDS_PRINT_STEP_PHOTOS },
    { "Step_SelectPaper.bmp", IDS_PRINT_STEP_PAPER },
    { "Step_Print.bmp", IDS_PRINT_STEP_PRINT },
};

} // namespace

void PrintSceneWnd::ShowHeader()
{
    SceneWnd::SetHeaderImage("AppImage_Print.png");
    SceneWnd::SetHeaderTitle("green_title_copy.png", IDS_BUTTON_PRINT);
}

WizardSceneWnd::StepPlace PrintSceneWnd::GetStepPlace() const
{
    // The count of open steps is 3 on the print step or with a layout chosen, otherwise 2.
    const bool printable = m_current == kPrintStep || !printui::PaperLayout().empty();
    return { kPrintSteps, printable ? kPrintStep + 1 : kPrintStep, m_current };
}
