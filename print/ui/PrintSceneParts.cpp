/*
 * Makes captioned picture buttons and reads the global values for the print scenes, giving null or
 * an empty text when there is no scene manager.
 */
#include "print/ui/PrintSceneParts.h"

#include "appframe/SceneParts.h"
#include "appshared/SceneManager.h"
#include "uikit/SkinImage.h"
#include "uikit/UIBitmapButton.h"

#include "duzo_image.h"

namespace printui {

std::unique_ptr<UIBitmapButton> MakeTextButton(CWnd* parent, const CRect& rect, const char* picture, UINT text)
{
    std::unique_ptr<UIBitmapButton> button = sceneparts::MakeCaptionButton(parent, rect, text);
    TImage strip;
    // A picture that does not load still leaves a usable button with its caption.
    if (button && LoadSkinImage(strip, picture))
        button->SetImage(&strip);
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
