/*
 * Supplies the import scenes with their common header, step bar and splitter layout. The functions
 * keep no state between calls: the header is set through SceneWnd's static calls, while the bar
 * and the layout are returned for the caller to own.
 */
#include "import/ui/WizardParts.h"

#include "app/frame/SceneWnd.h"
#include "resources/browser_ids.h"
#include "resources/import_wizard_ids.h"

#include "uikit/UILayoutRecord.h"
#include "uikit/UIWizardStepBar.h"

namespace importui {

void SetImportHeader()
{
    SceneWnd::SetHeaderImage("AppImage_Input.png");
    SceneWnd::SetHeaderTitle("green_title_taking.png", IDS_BUTTON_IMPORT);
}

std::unique_ptr<UIWizardStepBar> MakeImportStepBar(CWnd* parent, int enabledSteps, int current)
{
    auto bar = std::make_unique<UIWizardStepBar>();
    const CRect rect(236, 15, 740, 64);
    // The child style needs a parent whose window already exists. The class has no background
    // brush, so the system does not erase behind the bar. On failure the caller gets null.
    if (!bar->Create(AfxRegisterWndClass(0, nullptr, nullptr, nullptr), "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, parent, 0))
        return nullptr;
    static constexpr struct {
        const char* image;
        UINT text;
    } kSteps[] = {
        { "Step_SelectDevice.bmp", IDS_IMPORT_STEP_DEVICE },
        { "Step_SaveFolder.bmp", IDS_IMPORT_STEP_FOLDER },
        { "Step_Edit.bmp", IDS_IMPORT_STEP_EDIT },
        { "Step_ImportFinish.bmp", IDS_IMPORT_STEP_FINISH },
    };
    // With enabledSteps 2, indices 0 and 1 (device and folder) are enabled; 0 enables none. The
    // bound must match the rows of kSteps.
    for (int i = 0; i < 4; ++i)
        bar->AddStepById(kSteps[i].image, kSteps[i].text, i < enabledSteps);
    bar->SetCurrentStep(current);
    return bar;
}

UILayoutRecord SingleRegionLayout()
{
    // Fields not assigned below keep what default construction leaves in them.
    UILayoutRecord layout;
    layout.orientation = -1;
    layout.leftMargin = 5;
    layout.topMargin = 4;
    layout.bottomMargin = 6;
    layout.rightMargin = 5;
    layout.barThickness = 12;
    layout.cornerRadius = 8;
    return layout;
}

} // namespace importui
