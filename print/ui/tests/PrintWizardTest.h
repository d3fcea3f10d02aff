// Fixture of the print wizard's tests in the program's real main frame: the
// three print scenes in the shell's scene table, the photos the browser hands
// over, and the walk from the photo step to the paper step.
#pragma once

#include "PrintUiTestSupport.h"
#include "ShellTest.h"

#include "print/PrintCore.h"
#include "print/ui/ImageSelectWnd.h"
#include "print/ui/LumarcScenePrintPhoto.h"
#include "print/ui/LumarcScenePrintPhoto2.h"
#include "print/ui/PrintScenes.h"

#include "appframe/SceneTable.h"
#include "render/DataCacheManager.h"
#include "uikit/UIBitmapButton.h"

namespace printuitest {

class PrintWizardTest : public shelltest::ShellTest {
protected:
    void TearDown() override
    {
        ShellTest::TearDown();
        lum::print::PrintCore::DestroyInstance();
        DestroyDataCacheManager();
    }
    void MakeWizard()
    {
        auto factories = shelltest::TestScenes();
        factories[1] = [] { return std::unique_ptr<SceneInterface>(std::make_unique<PrintPhotoSceneInterface>()); };
        factories[2] = [] { return std::unique_ptr<SceneInterface>(std::make_unique<PrintPhotoSceneInterface2>()); };
        factories[3] = [] { return std::unique_ptr<SceneInterface>(std::make_unique<PrintPhotoSceneInterface3>()); };
        MakeMainWindow(factories);
    }
    GlobalValues& Values() const { return Manager()->GetValues(); }
    template <typename Window> Window* Current() const
    {
        return dynamic_cast<Window*>(Manager()->GetCurrentSceneWnd());
    }
    // Photos handed over by the browser, none chosen yet.
    void HandOver(const std::vector<std::string>& paths)
    {
        PrintPhotoList list;
        for (const std::string& path : paths)
            list.push_back({ path, 0 });
        Values().SetPrintPhotos(list);
    }
    // Every photo handed over chosen once, then on to the paper step; null
    // when the wizard did not get there.
    LumarcScenePrintPhoto2* ChooseAllAndGoToPaper()
    {
        Manager()->ChangeScene(scenes::kPrintSelectPhotos);
        auto* photos = Current<LumarcScenePrintPhoto>();
        if (!photos)
            return nullptr;
        ClickMiddle(photos->GetSelectAllButton()->GetSafeHwnd());
        ClickMiddle(photos->GetButtons().next->GetSafeHwnd());
        return Current<LumarcScenePrintPhoto2>();
    }

    uitest::TempFolder m_photos;
    ScriptedPrompts m_prompts;
};

} // namespace printuitest
