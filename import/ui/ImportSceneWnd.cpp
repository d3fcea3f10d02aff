/*
 * Ties the offer to delete imported sources to the life of a wizard step's window. OnTop and
 * OnDestroy both reach EndImport, while OnBack and OnNext mark the window as left first. They
 * share m_ended, which each window creation resets.
 */
#include "import/ui/ImportSceneWnd.h"

#include "import/ui/AcquisitionScenes.h"
#include "resources/browser_ids.h"
#include "resources/import_wizard_ids.h"

namespace {

constexpr WizardSceneWnd::Step kImportSteps[] = {
    { "Step_SelectDevice.bmp", IDS_IMPORT_STEP_DEVICE },
    { "Step_SaveFolder.bmp", IDS_IMPORT_STEP_FOLDER },
    { "Step_Edit.bmp", IDS_IMPORT_STEP_EDIT },
    { "Step_ImportFinish.bmp", IDS_IMPORT_STEP_FINISH },
};

} // namespace

BEGIN_MESSAGE_MAP(ImportSceneWnd, WizardSceneWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

ImportSceneWnd::ImportSceneWnd(int enabledSteps, int current) : m_enabledSteps(enabledSteps), m_current(current) { }

int ImportSceneWnd::OnCreate(LPCREATESTRUCT create)
{
    m_ended = false;
    return WizardSceneWnd::OnCreate(create);
}

void ImportSceneWnd::OnDestroy()
{
    EndImport();
    WizardSceneWnd::OnDestroy();
}

void ImportSceneWnd::ShowHeader()
{
    SceneWnd::SetHeaderImage("AppImage_Input.png");
    SceneWnd::SetHeaderTitle("green_title_taking.png", IDS_BUTTON_IMPORT);
}

WizardSceneWnd::StepPlace ImportSceneWnd::GetStepPlace() const { return { kImportSteps, m_enabledSteps, m_current }; }

void ImportSceneWnd::OnBack()
{
    // Must come before the base call: if that destroys this window, OnDestroy would otherwise
    // offer the deletion in mid-import. OnNext keeps the same order.
    EndStep();
    WizardSceneWnd::OnBack();
}

void ImportSceneWnd::OnNext()
{
    EndStep();
    WizardSceneWnd::OnNext();
}

void ImportSceneWnd::OnTop()
{
    EndImport();
    WizardSceneWnd::OnTop();
}

void ImportSceneWnd::EndImport()
{
    // After OnTop the window's destruction calls this again and finds m_ended set.
    if (!m_ended)
        DeleteImportedSources();
    m_ended = true;
}
