#include "print/ui/PrintSceneParts.h"

#include "resources/browser_ids.h"
#include "resources/print_ids.h"

#include "app/frame/SceneWnd.h"
#include "app/shared/SceneManager.h"
#include "app/frame/SceneParts.h"
#include "uikit/FontManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIMessageHeader.h"
#include "uikit/UIWizardStepBar.h"

#include "duzo_image.h"

#include <string>

namespace printui {

void SetPrintHeader()
{
    SceneWnd::SetHeaderImage("AppImage_Print.png");
    SceneWnd::SetHeaderTitle("green_title_copy.png", IDS_BUTTON_PRINT);
}

std::unique_ptr<UIWizardStepBar> MakePrintStepBar(CWnd* parent, BOOL printEnabled, int current)
{
    auto bar = std::make_unique<UIWizardStepBar>();
    const CRect rect(236, 15, 740, 64);
    if (!bar->Create(AfxRegisterWndClass(0, nullptr, nullptr, nullptr), "",
                     WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect, parent, 0))
        return nullptr;
    bar->AddStepById("Step_SelectPhoto.bmp", IDS_PRINT_STEP_PHOTOS, TRUE);
    bar->AddStepById("Step_SelectPaper.bmp", IDS_PRINT_STEP_PAPER, TRUE);
    bar->AddStepById("Step_Print.bmp", IDS_PRINT_STEP_PRINT, printEnabled);
    bar->SetCurrentStep(current);
    return bar;
}

std::unique_ptr<UIMessageHeader> MakeHeader(CWnd* parent, UINT text)
{
    auto header = std::make_unique<UIMessageHeader>();
    if (!header->Create(CRect(0, 0, 20, 21), parent, 0))
        return nullptr;
    CString line;
    line.LoadString(text);
    header->SetText(line, 0);
    header->SetTextMargins(8, 0, 8, 0, 0);
    return header;
}

std::unique_ptr<UIBitmapButton> MakeTextButton(CWnd* parent, const CRect& rect, const char* picture, UINT text)
{
    auto button = std::make_unique<UIBitmapButton>();
    if (!button->Create(&rect, parent, 0))
        return nullptr;
    TImage strip;
    if (LoadSkinImage(strip, picture))
        button->SetImage(&strip);
    const CRect place(0, 0, rect.Width(), rect.Height());
    button->SetText(static_cast<HFONT>(FontManager::Instance()->GetFont()->GetSafeHandle()), text, &place);
    button->SetTextColors(sceneparts::kSceneButtonTextColors);
    return button;
}

GlobalValues* Values()
{
    SceneManager* manager = GetSceneManager();
    return manager ? &manager->GetValues() : nullptr;
}

std::string PaperLayout()
{
    std::string path;
    if (GlobalValues* values = Values())
        values->GetString("Paper Layout", path);
    return path;
}

} // namespace printui
