// The header of every scene names that scene, on the program's real main
// frame: the title a scene sets is not the one the scene before it left.
#include "ShellTest.h"

#include "app/frame/SceneTable.h"
#include "browser/view/LumarcSceneViewer.h"
#include "editor/EditHistory.h"
#include "editor/MaterialStocker.h"
#include "editor/SelectedGlyph.h"
#include "editor/ui/DecorCore.h"
#include "editor/ui/DecorScene.h"
#include "import/tests/ImportPictures.h"
#include "import/ui/AcquisitionScenes.h"
#include "print/PrintCore.h"
#include "print/ui/PrintScenes.h"
#include "render/DataCacheManager.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

using namespace lum::editor;

template <class Controller> CLumarchiveSceneManager::ControllerFactory Make()
{
    return [] { return std::unique_ptr<SceneInterface>(std::make_unique<Controller>()); };
}

class SceneHeadersTest : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        // The import's device step asks the scanner library, which must not
        // probe the machine's own scanners: it gets a configuration without any.
        const std::string scanners = m_folder.Path().string();
        std::ofstream(scanners + "/dll.conf");
        setenv("SANE_CONFIG_DIR", scanners.c_str(), 1);
        ShellTest::SetUp();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        unsetenv("SANE_CONFIG_DIR");
        DecorCore::DestroyInstance();
        SelectedGlyph::DestroyInstance();
        EditHistory::DestroyInstance();
        MaterialStocker::Release();
        lum::print::PrintCore::DestroyInstance();
        DestroyDataCacheManager();
    }
    std::string Title() const { return Frame()->GetSkinPainter().GetTitleText(); }
};

TEST_F(SceneHeadersTest, EachSceneTitlesItsHeaderWithItsOwnName)
{
    const std::string photo = (m_folder.Path() / "Lake.jpg").string();
    WriteTestJpeg(photo, 150);
    auto factories = shelltest::TestScenes();
    factories[1] = Make<PrintPhotoSceneInterface>();
    factories[4] = Make<AcquisitionSceneInterface>();
    factories[6] = Make<AcquisitionSceneInterface3>();
    factories[7] = Make<ViewerSceneInterface>();
    factories[8] = Make<DecorSceneInterface>();
    MakeMainWindow(factories);

    GlobalValues& values = Manager()->GetValues();
    auto items = std::make_shared<WrapCoreList>();
    auto* item = new WrapCoreForImportFile(photo.c_str(), nullptr, GetDataCacheManager(), TRUE);
    GetDataCacheManager()->AddItem(item);
    items->Add(item);
    values.SetCurrentItems(items);
    values.SetString(LumarcSceneDecor::kImagePathKey, photo.c_str());
    values.SetPrintPhotos({ { photo, 0 } });

    const struct {
        SceneRow row;
        const char* title;
        const char* shot;
    } cases[] = {
        { scenes::kView, "View", "header-view" },
        { scenes::kDecor, "Decorate", "header-decor" },
        { scenes::kPrintSelectPhotos, "Print", "header-print" },
        { scenes::kImportSelectDevice, "Import", "header-import" },
        { scenes::kImportEdit, "Import", "header-import-review" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.scene);
        Manager()->EnableScene(c.row.scene, TRUE, c.row.group);
        Manager()->ChangeScene(c.row);
        uitest::Pump();
        ASSERT_STREQ(Manager()->GetCurrentScene(), c.row.scene);
        EXPECT_EQ(Title(), c.title);
        EXPECT_TRUE(Frame()->GetSkinPainter().GetTitleImage().IsValid()) << "the title is drawn";
        EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), c.shot).empty());
    }
}

} // namespace
