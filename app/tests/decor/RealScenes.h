// The real main frame with the program's own scenes in chosen rows: a scanner
// library that probes no scanner of the machine, the scenes' singletons ended
// after each test, and one photo handed to every scene as the current one.
#pragma once

#include "ShellTest.h"

#include "browser/LumarcSceneBrowse.h"
#include "browser/tests/BrowserTestSupport.h"
#include "browserview/LumarcSceneViewer.h"
#include "editor/EditHistory.h"
#include "editor/MaterialStocker.h"
#include "editor/SelectedGlyph.h"
#include "editor_ui/DecorCore.h"
#include "editor_ui/DecorScene.h"
#include "import/tests/ImportPictures.h"
#include "import/ui/AcquisitionScenes.h"
#include "print/PrintCore.h"
#include "print/ui/PrintScenes.h"
#include "render/DataCacheManager.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace realscenes {

using namespace lum::editor;

template <class Controller> CLumarchiveSceneManager::ControllerFactory Make()
{
    return [] { return std::unique_ptr<SceneInterface>(std::make_unique<Controller>()); };
}

// The program's own scenes in their rows of the table; the print form step
// (row 3) keeps a test scene.
inline CLumarchiveSceneManager::ControllerFactories ProgramScenes()
{
    auto factories = shelltest::TestScenes();
    factories[0] = Make<BrowseSceneInterface>();
    factories[1] = Make<PrintPhotoSceneInterface>();
    factories[2] = Make<PrintPhotoSceneInterface2>();
    factories[4] = Make<AcquisitionSceneInterface>();
    factories[5] = Make<AcquisitionSceneInterface2>();
    factories[6] = Make<AcquisitionSceneInterface3>();
    factories[7] = Make<ViewerSceneInterface>();
    factories[8] = Make<DecorSceneInterface>();
    return factories;
}

class RealScenesTest : public shelltest::ShellTest {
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
    // Writes a photo and makes it the one the view, decoration, print and
    // import scenes work on; its path.
    std::string ShareOnePhoto(const std::string& name)
    {
        const std::string photo = (m_folder.Path() / name).string();
        WriteTestJpeg(photo, 150);
        GlobalValues& values = Manager()->GetValues();
        auto items = std::make_shared<WrapCoreList>();
        auto* item = new WrapCoreForImportFile(photo.c_str(), nullptr, GetDataCacheManager(), TRUE);
        GetDataCacheManager()->AddItem(item);
        items->Add(item);
        values.SetCurrentItems(items);
        values.SetString(LumarcSceneDecor::kImagePathKey, photo.c_str());
        values.SetPrintPhotos({ { photo, 0 } });
        return photo;
    }
    // A folder of photos named "<prefix>1.jpg", ... each of its own shade; its path.
    std::string ShadedPhotoFolder(const std::string& name, const std::string& prefix, int count)
    {
        const std::string folder = (m_folder.Path() / name).string();
        std::filesystem::create_directories(folder);
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(browsertest::WriteJpeg(folder + "/" + prefix + std::to_string(i + 1) + ".jpg", 320, 240,
                                               static_cast<BYTE>(40 + 50 * i)));
        return folder;
    }
};

} // namespace realscenes
