// The wizard's hand-over and its end: the deletion of a card's imported
// files, and a card import from the device step through the destination to
// the review's item list and the card's import log.
#include "WizardTestSupport.h"

#include "ImportPictures.h"
#include "ImportTestSupport.h"

#include "app/frame/SceneTable.h"
#include "import/ImportLog.h"
#include "import/ui/ImportSelectDstWnd.h"
#include "import/ui/LumarcSceneAcquisition.h"
#include "import/ui/LumarcSceneAcquisition2.h"
#include "import/ui/SelectCameraWnd.h"
#include "resources/import_ids.h"
#include "resources/resource.h"

#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIComboBox.h"

#include "env/RegKey.h"

#include <cstdlib>

namespace {

class WizardFlow : public wiztest::WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        MakeWizardWindow();
    }
    ImportTempDir dir;
};

TEST_F(WizardFlow, DeletingTheImportedSourcesAsksOnlyForACardImportWithDeletionOn)
{
    const struct {
        const char* what;
        int deviceType;
        BOOL deleteOn;
        int reply;
        bool asked, deleted, emptied;
    } cases[] = {
        { "camera import", 1, TRUE, IDYES, false, false, false },
        { "deletion off", 0, FALSE, IDYES, false, false, true },
        { "answered yes", 0, TRUE, IDYES, true, true, true },
        { "answered no", 0, TRUE, IDNO, true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string a = dir / (std::string(c.what) + "/a.jpg");
        const std::string b = dir / (std::string(c.what) + "/b.jpg");
        ImportTempDir::Write(a, "a");
        ImportTempDir::Write(b, "b");
        Values().SetInt32("Import Device Type", c.deviceType);
        Values().SetBool("Import File Delete", c.deleteOn);
        Values().SetStringList("Import File List to Delete", { a, b });
        wiztest::ScriptedPrompts prompts({ c.reply });

        DeleteImportedSources();

        EXPECT_EQ(prompts.texts.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(prompts.texts[0], LoadImportString(IDS_IMPORT_ASK_DELETE));
            EXPECT_EQ(prompts.styles[0], static_cast<UINT>(MB_ICONQUESTION | MB_YESNO));
        }
        EXPECT_EQ(!fs::exists(a) && !fs::exists(b), c.deleted);
        EXPECT_EQ(fs::exists(a) && fs::exists(b), !c.deleted);
        std::vector<std::string> left;
        Values().GetStringList("Import File List to Delete", left);
        EXPECT_EQ(left.empty(), c.emptied);
    }
}

TEST_F(WizardFlow, ACardImportEndsWithTheReviewsItemsAndTheCardsLog)
{
    RegKey(RegKey::UserProgram, "Acquire").SetString("CameraModel", "");
    TestCard card(dir.path());
    std::vector<std::string> sources;
    for (int i = 1; i <= 3; ++i) {
        sources.push_back(card.root() + "/DCIM/100MSDCF/DSC0000" + std::to_string(i) + ".JPG");
        WriteTestJpeg(sources.back(), i * 40);
    }
    const int keyword = DbManager::Instance()->CreateKeyword(0, LoadImportString(IDS_KEYWORD_FOLDERS).c_str());
    ASSERT_TRUE(keyword > 0 || DbManager::Instance()->GetKeywordID(LoadImportString(IDS_KEYWORD_FOLDERS).c_str(), TRUE) > 0);
    wiztest::ScriptedPrompts prompts;

    Manager()->ChangeScene(scenes::kImportSelectDevice);
    auto* step0 = Current<LumarcSceneAcquisition>();
    ASSERT_NE(step0, nullptr);
    ASSERT_TRUE(PumpUntil([step0] { return !step0->GetChooser()->IsScanning(); }));
    ASSERT_EQ(step0->GetChooser()->GetCellList().size(), 1u);
    uitest::Click(step0->GetChooser()->GetSafeHwnd(),
                  CRect(step0->GetChooser()->PictureAreaOf(*step0->GetChooser()->GetCellList()[0])).CenterPoint());
    ASSERT_TRUE(PumpUntil([this] { return Current<LumarcSceneAcquisition2>() != nullptr; }));

    auto* step1 = Current<LumarcSceneAcquisition2>();
    ImportSelectDstWnd* destination = step1->GetDestinationWindow();
    ASSERT_NE(destination, nullptr);
    destination->GetFolderCombo()->SetCurSel(-1);
    destination->GetFolderCombo()->SetWindowText("Holiday");
    uitest::Click(destination->GetStartButton()->GetSafeHwnd(), POINT { 60, 25 });
    GlobalValues& values = Values();
    ASSERT_TRUE(PumpUntil([&values] { return values.GetCurrentItems() != nullptr; }));

    const std::string folder = wiztest::PictureFolder() + "/Holiday";
    std::string current;
    values.GetString("CurrentFolder", current);
    EXPECT_EQ(current, folder + "/");
    WrapCoreList* items = values.GetCurrentItems();
    ASSERT_EQ(items->Count(), 3);
    for (int i = 0; i < 3; ++i) {
        auto* item = dynamic_cast<WrapCoreForImportFile*>(items->At(i));
        ASSERT_NE(item, nullptr);
        EXPECT_STREQ(item->GetPath(), (folder + "/DSC0000" + std::to_string(i + 1) + ".JPG").c_str());
        EXPECT_STREQ(item->GetSourceFolder(), sources[static_cast<size_t>(i)].c_str());
    }
    ImportLog log;
    log.SetDrive(card.root().c_str());
    ASSERT_TRUE(log.Load(true));
    for (const std::string& source : sources)
        EXPECT_TRUE(log.Contains(source.c_str())) << source << " is logged on the card";
}

} // namespace
