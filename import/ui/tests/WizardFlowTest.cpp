// The wizard's hand-over and its end: the deletion of a card's imported
// files, and a card import from the device step through the destination to
// the review's item list and the card's import log.
#include "WizardTestSupport.h"

#include "ImportPictures.h"
#include "ImportTestSupport.h"

#include "appframe/SceneTable.h"
#include "import/ImportLog.h"
#include "import/ui/ImportSelectDstWnd.h"
#include "import/ui/LumarcSceneAcquisition.h"
#include "import/ui/LumarcSceneAcquisition2.h"
#include "import/ui/LumarcSceneAcquisition3.h"
#include "import/ui/SelectCameraWnd.h"
#include "resources/import_ids.h"
#include "resources/resource.h"

#include "render/WrapCoreForImage.h"
#include "render/WrapCoreList.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIWizardStepBar.h"
#include "uikit/UIWizardStepButton.h"
#include "user_harness.h"

#include "env/RegKey.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

class WizardFlow : public wiztest::WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        MakeWizardWindow();
    }
    // The "Folders" keyword the import files its folders under.
    static void MakeFoldersKeyword()
    {
        const std::string folders = LoadImportString(IDS_KEYWORD_FOLDERS);
        if (DbManager::Instance()->GetKeywordID(folders.c_str(), TRUE) < 1) {
            ASSERT_GT(DbManager::Instance()->CreateKeyword(0, folders.c_str()), 0);
        }
    }
    // Chooses the one card the wizard finds (offering that many photos, when
    // given) and starts its import into a new folder of that name.
    void StartCardImportInto(const char* folder, int offered = -1)
    {
        Manager()->ChangeScene(scenes::kImportSelectDevice);
        auto* step0 = Current<LumarcSceneAcquisition>();
        ASSERT_NE(step0, nullptr);
        ASSERT_TRUE(PumpUntil([step0] { return !step0->GetChooser()->IsScanning(); }));
        ASSERT_EQ(step0->GetChooser()->GetCellList().size(), 1u);
        const auto& cell = *step0->GetChooser()->GetCellList()[0];
        if (offered >= 0) {
            EXPECT_EQ(cell.toImport, offered);
        }
        uitest::Click(step0->GetChooser()->GetSafeHwnd(), CRect(step0->GetChooser()->PictureAreaOf(cell)).CenterPoint());
        ASSERT_TRUE(PumpUntil([this] { return Current<LumarcSceneAcquisition2>() != nullptr; }));
        ImportSelectDstWnd* destination = Current<LumarcSceneAcquisition2>()->GetDestinationWindow();
        ASSERT_NE(destination, nullptr);
        destination->GetFolderCombo()->SetCurSel(-1);
        destination->GetFolderCombo()->SetWindowText(folder);
        uitest::Click(destination->GetStartButton()->GetSafeHwnd(), POINT { 60, 25 });
    }
    // The same, then the review once it shows.
    void StartCardImportToReview(const char* folder)
    {
        ASSERT_NO_FATAL_FAILURE(StartCardImportInto(folder));
        ASSERT_TRUE(PumpUntil([this] { return Current<LumarcSceneAcquisition3>() != nullptr; }));
    }
    // `count` photos in the card's camera folder, "DSC00001.JPG" and on, the
    // i-th of level i * `levelStep`; the folder, with its closing slash.
    static std::string WriteCardPhotos(const TestCard& card, int count, int levelStep = 40)
    {
        const std::string camera = card.root() + "/DCIM/100MSDCF/";
        for (int i = 1; i <= count; ++i)
            WriteTestJpeg(camera + "DSC0000" + std::to_string(i) + ".JPG", i * levelStep);
        return camera;
    }
    // Finish on the review's step bar, and the wizard ends.
    void ClickFinish(LumarcSceneAcquisition3* review)
    {
        UIWizardStepButton* finish = review->GetStepBar()->GetStep(3);
        ASSERT_NE(finish, nullptr);
        CRect area;
        finish->GetClientRect(&area);
        uitest::Click(finish->GetSafeHwnd(), area.CenterPoint());
        ASSERT_TRUE(PumpUntil([this] { return Current<LumarcSceneAcquisition3>() == nullptr; }));
    }
    ImportTempDir dir;
};

std::string FlowFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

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
    // Files a card import copied: the card's log has them.
    TestCard card(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string a = card.Put(std::string("DCIM/") + c.what + "/a.jpg", "a");
        const std::string b = card.Put(std::string("DCIM/") + c.what + "/b.jpg", "b");
        ImportLog log;
        log.SetDrive(card.root().c_str());
        ASSERT_TRUE(log.Load(true));
        log.AddFile(a.c_str());
        log.AddFile(b.c_str());
        ASSERT_TRUE(log.Save(true));
        Values().SetInt32("Import Device Type", c.deviceType);
        Values().SetBool("Import File Delete", c.deleteOn);
        Values().SetStringList("Import File List to Delete", { a, b });
        // The review lists their copies, which are in place.
        for (const std::string& source : { a, b }) {
            const std::string copy = dir.path() + "/copies/" + c.what + fs::path(source).filename().string();
            ImportTempDir::Write(copy, "copy");
            NoteImportedCopy(source, copy);
        }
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

// The card's log cannot be read at the end (damaged meanwhile, another
// card's): nothing says these are the files imported, so they stay, and the
// user is told why, not that they changed.
TEST_F(WizardFlow, FinishWithAnUnreadableCardLogDeletesNothingAndSaysWhy)
{
    TestCard card(dir.path());
    const std::string a = card.Put("DCIM/100MSDCF/a.jpg", "a");
    const std::string b = card.Put("DCIM/100MSDCF/b.jpg", "b");
    ImportLog log;
    log.SetDrive(card.root().c_str());
    ASSERT_TRUE(log.Load(true));
    log.AddFile(a.c_str());
    log.AddFile(b.c_str());
    ASSERT_TRUE(log.Save(true));
    for (const std::string& source : { a, b }) {
        const std::string copy = dir.path() + "/copies/" + fs::path(source).filename().string();
        ImportTempDir::Write(copy, "copy");
        NoteImportedCopy(source, copy);
    }
    ImportTempDir::Write(log.GetLogPath(), "not a log");
    Values().SetInt32("Import Device Type", 0);
    Values().SetBool("Import File Delete", TRUE);
    Values().SetStringList("Import File List to Delete", { a, b });
    wiztest::ScriptedPrompts prompts({ IDYES, IDOK, IDOK });

    DeleteImportedSources();

    EXPECT_TRUE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
    const std::string all = [&prompts] {
        std::string joined;
        for (const std::string& text : prompts.texts)
            joined += text + "\n";
        return joined;
    }();
    EXPECT_NE(all.find(LoadImportString(IDS_IMPORT_LOG_KEPT)), std::string::npos) << all;
    EXPECT_EQ(all.find(LoadImportString(IDS_IMPORT_CHANGED_KEPT)), std::string::npos) << all;
    EXPECT_NE(all.find("a.jpg"), std::string::npos) << all;
    EXPECT_NE(all.find("b.jpg"), std::string::npos) << all;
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
    MakeFoldersKeyword();
    wiztest::ScriptedPrompts prompts;

    ASSERT_NO_FATAL_FAILURE(StartCardImportInto("Holiday"));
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

// A double-click on a card's cell: its first click picks the folder and shows
// the destination step at once, and its second, a moment later at the same
// spot, fell on the Import button there and copied the card into the default
// folder before the user had seen where.
TEST_F(WizardFlow, TheSecondClickOfADoubleClickOnACardStartsNoImport)
{
    RegKey(RegKey::UserProgram, "Acquire").SetString("CameraModel", "");
    TestCard card(dir.path());
    for (int folder = 100; folder < 104; ++folder)
        WriteTestJpeg(card.root() + "/DCIM/" + std::to_string(folder) + "MSDCF/DSC00001.JPG", 20);
    Values().SetBool("Import File Difference", FALSE);
    MakeFoldersKeyword();
    wiztest::ScriptedPrompts prompts;

    // Where the destination step has its Import button, on the screen.
    Manager()->ChangeScene(scenes::kImportSelectDevice);
    auto* step = Current<LumarcSceneAcquisition>();
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(PumpUntil([step] { return !step->GetChooser()->IsScanning(); }));
    SelectCameraWnd* chooser = step->GetChooser();
    ASSERT_EQ(chooser->GetCellList().size(), 4u);
    uitest::Click(chooser->GetSafeHwnd(), CRect(chooser->PictureAreaOf(*chooser->GetCellList()[0])).CenterPoint());
    ASSERT_TRUE(PumpUntil([this] { return Current<LumarcSceneAcquisition2>() != nullptr; }));
    CRect start;
    ::GetWindowRect(Current<LumarcSceneAcquisition2>()->GetDestinationWindow()->GetStartButton()->GetSafeHwnd(), &start);
    Manager()->PreviousScene();
    step = Current<LumarcSceneAcquisition>();
    ASSERT_NE(step, nullptr);
    ASSERT_TRUE(PumpUntil([step] { return !step->GetChooser()->IsScanning(); }));

    // A spot of a cell's picture that the Import button covers in the next step.
    chooser = step->GetChooser();
    std::optional<POINT> spot;
    for (const auto& cell : chooser->GetCellList()) {
        CRect picture(chooser->PictureAreaOf(*cell));
        chooser->ClientToScreen(&picture);
        CRect both;
        if (both.IntersectRect(picture, start)) {
            spot = both.CenterPoint();
            break;
        }
    }
    ASSERT_TRUE(spot) << "a cell lies under the Import button";
    auto folders = [] { return std::distance(fs::directory_iterator(wiztest::PictureFolder()), fs::directory_iterator()); };
    const auto before = folders();
    auto clickAt = [](POINT screen) {
        lum::user::InjectMouse(WM_MOUSEMOVE, screen);
        lum::user::InjectMouse(WM_LBUTTONDOWN, screen, MK_LBUTTON);
        lum::user::InjectMouse(WM_LBUTTONUP, screen);
    };
    const DWORD first = ::GetTickCount();
    clickAt(*spot);
    ASSERT_TRUE(PumpUntil([this] { return Current<LumarcSceneAcquisition2>() != nullptr; }));
    if (::GetTickCount() - first > ::GetDoubleClickTime() / 2)
        GTEST_SKIP() << "SKIPPED LOUDLY: the destination step took too long to show for a double-click";
    clickAt(*spot);
    uitest::Pump();
    EXPECT_NE(Current<LumarcSceneAcquisition2>(), nullptr) << "the step stays for the user to choose the folder";
    EXPECT_EQ(folders(), before) << "no folder was made";
    EXPECT_TRUE(prompts.texts.empty()) << (prompts.texts.empty() ? "" : prompts.texts[0]);
    uitest::Pump();
    EXPECT_FALSE(SavePicture(Frame()->GetSafeHwnd(), "destination-after-double-click").empty());

    // A click of its own on the button imports.
    ::Sleep(::GetDoubleClickTime() + 100);
    clickAt(*spot);
    EXPECT_TRUE(PumpUntil([&values = Values()] { return values.GetCurrentItems() != nullptr; }));
    EXPECT_EQ(folders(), before + 1);
}

// A Pictures folder that fills stops the import at the photo it cannot take.
// The card's log holds the photos copied before the stop, so that the next
// import of the card offers only the others and no photo is imported twice.
TEST_F(WizardFlow, AnImportStoppedByAFullDiskLogsThePhotosItCopied)
{
    RegKey(RegKey::UserProgram, "Acquire").SetString("CameraModel", "");
    Values().SetBool("Import File Difference", TRUE);
    TestCard card(dir.path());
    constexpr int kPhotos = 8;
    WriteCardPhotos(card, kPhotos, 25);
    const std::string pictures = wiztest::PictureFolder();
    // Room for a few of the small photos, a page each.
    SmallDisk disk(pictures, 3 * 4096);
    if (!disk.Why().empty())
        GTEST_SKIP() << "no small disk for the pictures: " << disk.Why();
    MakeFoldersKeyword();
    wiztest::ScriptedPrompts prompts;

    // Picks the card's folder in the first step, checking what it offers,
    // and starts the import into a new folder of that name.
    auto import = [&](int offered, const char* name) { StartCardImportInto(name, offered); };
    auto names = [](const std::string& folder) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };

    import(kPhotos, "Full disk");
    ASSERT_TRUE(PumpUntil([&prompts] { return !prompts.texts.empty(); }));
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_NE(prompts.texts[0].find("DSC0000"), std::string::npos) << "the photo the disk could not take is named";
    const std::vector<std::string> first = names(pictures + "/Full disk");
    ASSERT_GT(first.size(), 0u);
    ASSERT_LT(first.size(), size_t(kPhotos)) << "the disk was to fill part way";
    ImportLog log;
    log.SetDrive(card.root().c_str());
    ASSERT_TRUE(log.Load(true));
    for (int i = 1; i <= kPhotos; ++i) {
        const std::string photo = "DSC0000" + std::to_string(i) + ".JPG";
        const bool copied = std::find(first.begin(), first.end(), photo) != first.end();
        EXPECT_EQ(log.Contains((card.root() + "/DCIM/100MSDCF/" + photo).c_str()), copied) << photo;
    }

    // With room again, the next import takes the others, once each.
    ASSERT_TRUE(disk.Resize(1 << 20));
    prompts.texts.clear();
    import(kPhotos - static_cast<int>(first.size()), "Full disk again");
    ASSERT_TRUE(PumpUntil([this] { return Values().GetCurrentItems() != nullptr; }));
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], FormatImportString(IDS_IMPORT_AUTO_DONE, pictures + "/Full disk again"));
    std::vector<std::string> all = first;
    for (const std::string& name : names(pictures + "/Full disk again"))
        all.push_back(name);
    std::sort(all.begin(), all.end());
    std::vector<std::string> expected;
    for (int i = 1; i <= kPhotos; ++i)
        expected.push_back("DSC0000" + std::to_string(i) + ".JPG");
    EXPECT_EQ(all, expected);
}


// The card changes while the review is open (a card of the same name put in
// its reader, or the camera writing to it): Finish deletes only the files the
// import copied, as they were copied. A new photo under an imported one's name
// is never deleted, and the user is told which stayed.
TEST_F(WizardFlow, FinishDeletesOnlyTheCardFilesAsTheImportCopiedThem)
{
    RegKey(RegKey::UserProgram, "Acquire").SetString("CameraModel", "");
    TestCard card(dir.path());
    const std::string camera = WriteCardPhotos(card, 3);
    MakeFoldersKeyword();
    Values().SetBool("Import File Delete", TRUE);
    // "Imported into ...", then Yes to deleting the originals.
    wiztest::ScriptedPrompts prompts({ IDOK, IDYES, IDOK });

    ASSERT_NO_FATAL_FAILURE(StartCardImportToReview("Swapped"));
    auto* review = Current<LumarcSceneAcquisition3>();

    // Another picture now has the second photo's name; the third is gone.
    fs::remove(camera + "DSC00002.JPG");
    WriteTestJpeg(camera + "DSC00002.JPG", 200);
    const std::string newPhoto = FlowFileBytes(camera + "DSC00002.JPG");
    fs::remove(camera + "DSC00003.JPG");
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(fs::exists(wiztest::PictureFolder() + "/Swapped/DSC0000" + std::to_string(i) + ".JPG"));

    ASSERT_NO_FATAL_FAILURE(ClickFinish(review));

    EXPECT_FALSE(fs::exists(camera + "DSC00001.JPG")) << "the photo imported as it is goes";
    ASSERT_TRUE(fs::exists(camera + "DSC00002.JPG")) << "a photo never imported was deleted";
    EXPECT_EQ(FlowFileBytes(camera + "DSC00002.JPG"), newPhoto);
    ASSERT_EQ(prompts.texts.size(), 3u);
    EXPECT_EQ(prompts.texts[1], LoadImportString(IDS_IMPORT_ASK_DELETE));
    EXPECT_NE(prompts.texts[2].find("DSC00002.JPG"), std::string::npos) << prompts.texts[2];
    EXPECT_EQ(prompts.texts[2].find("DSC00003.JPG"), std::string::npos) << "a file already gone is no failure";
}


// A card with its lock switch set (its file system mounted read-only) keeps
// its files at Finish, and the user is told it is write-protected: not only
// that access was denied, nor, when the lock kept the import from writing the
// card's log, that the files changed since their import.
TEST_F(WizardFlow, FinishOnAWriteProtectedCardKeepsItsFilesAndSaysItIsWriteProtected)
{
    for (const bool logged : { true, false }) {
        SCOPED_TRACE(logged ? "locked after the import" : "locked before the import, its log unwritten");
        ImportTempDir cardDir;
        TestCard card(cardDir.path());
        SmallDisk disk(card.root(), 4 << 20);
        if (!disk.Why().empty())
            GTEST_SKIP() << "no card of its own to lock: " << disk.Why();
        const std::string photo = card.Put("DCIM/100MSDCF/DSC00001.JPG", "photo");
        ImportLog log;
        log.SetDrive(card.root().c_str());
        ASSERT_TRUE(log.Load(true));
        if (logged)
            log.AddFile(photo.c_str());
        ASSERT_TRUE(log.Save(true));
        const std::string copy = cardDir.path() + "/copies/DSC00001.JPG";
        ImportTempDir::Write(copy, "photo");
        NoteImportedCopy(photo, copy);
        ASSERT_TRUE(disk.MakeReadOnly());
        Values().SetInt32("Import Device Type", 0);
        Values().SetBool("Import File Delete", TRUE);
        Values().SetStringList("Import File List to Delete", { photo });
        wiztest::ScriptedPrompts prompts({ IDYES, IDOK });

        DeleteImportedSources();

        EXPECT_TRUE(fs::exists(photo));
        ASSERT_EQ(prompts.texts.size(), 2u);
        EXPECT_EQ(prompts.texts[0], LoadImportString(IDS_IMPORT_ASK_DELETE));
        EXPECT_NE(prompts.texts[1].find("write protected"), std::string::npos) << prompts.texts[1];
    }
}

// The card is pulled out while the review is open: at the finish the user,
// who asked for its files to be deleted, is told they were not (the card's
// folder cannot be found), never left to think they went.
TEST_F(WizardFlow, FinishWithTheCardPulledOutSaysItsFilesWereNotDeleted)
{
    RegKey(RegKey::UserProgram, "Acquire").SetString("CameraModel", "");
    TestCard card(dir.path());
    const std::string camera = WriteCardPhotos(card, 2);
    MakeFoldersKeyword();
    Values().SetBool("Import File Delete", TRUE);
    // "Imported into ...", then Yes to deleting the originals and OK to what came of it.
    wiztest::ScriptedPrompts prompts({ IDOK, IDYES, IDOK });

    ASSERT_NO_FATAL_FAILURE(StartCardImportToReview("Gone Card"));
    auto* review = Current<LumarcSceneAcquisition3>();
    const std::string away = dir / "away";
    fs::rename(card.root() + "/DCIM", away);

    ASSERT_NO_FATAL_FAILURE(ClickFinish(review));
    ASSERT_EQ(prompts.texts.size(), 3u);
    EXPECT_EQ(prompts.texts[1], LoadImportString(IDS_IMPORT_ASK_DELETE));
    EXPECT_EQ(prompts.texts[2], FormatImportString(IDS_IMPORT_DELETE_CARD_GONE, card.root() + "/DCIM/100MSDCF"));
    EXPECT_TRUE(fs::exists(away + "/100MSDCF/DSC00001.JPG"));
    EXPECT_TRUE(fs::exists(away + "/100MSDCF/DSC00002.JPG"));
}

// The card's originals go only once their copies are on the destination: a
// copy gone while the review was open (the destination drive pulled out,
// another program) keeps its original on the card, and the user is told
// which stayed. A copy the user deleted in the review goes with its original.
TEST_F(WizardFlow, FinishKeepsTheCardFilesWhoseCopiesAreGone)
{
    RegKey(RegKey::UserProgram, "Acquire").SetString("CameraModel", "");
    TestCard card(dir.path());
    const std::string camera = WriteCardPhotos(card, 4);
    MakeFoldersKeyword();
    Values().SetBool("Import File Delete", TRUE);
    // "Imported into ...", OK to deleting a photo in the review, then Yes to
    // deleting the originals and OK to what stayed.
    wiztest::ScriptedPrompts prompts({ IDOK, IDOK, IDYES, IDOK });

    ASSERT_NO_FATAL_FAILURE(StartCardImportToReview("Pulled"));
    auto* review = Current<LumarcSceneAcquisition3>();
    const std::string copies = wiztest::PictureFolder() + "/Pulled/";
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(fs::exists(copies + "DSC0000" + std::to_string(i) + ".JPG"));

    // The user deletes the fourth photo in the review.
    review->ShowImage(3);
    uitest::Click(review->GetDeleteButton()->GetSafeHwnd(), POINT { 22, 20 });
    ASSERT_EQ(review->GetItems()->Count(), 3);
    // Another program takes the first copy away; the second's place is a folder now.
    fs::remove(copies + "DSC00001.JPG");
    fs::remove(copies + "DSC00002.JPG");
    fs::create_directory(copies + "DSC00002.JPG");

    ASSERT_NO_FATAL_FAILURE(ClickFinish(review));

    EXPECT_TRUE(fs::exists(camera + "DSC00001.JPG")) << "an original whose copy is gone was deleted";
    EXPECT_TRUE(fs::exists(camera + "DSC00002.JPG")) << "an original whose copy is no file was deleted";
    EXPECT_FALSE(fs::exists(camera + "DSC00003.JPG")) << "the original of a copy in its place goes";
    EXPECT_FALSE(fs::exists(camera + "DSC00004.JPG")) << "the original of a photo deleted in the review goes";
    ASSERT_EQ(prompts.texts.size(), 4u);
    EXPECT_EQ(prompts.texts[2], LoadImportString(IDS_IMPORT_ASK_DELETE));
    EXPECT_NE(prompts.texts[3].find(LoadImportString(IDS_IMPORT_COPY_GONE_KEPT)), std::string::npos) << prompts.texts[3];
    EXPECT_NE(prompts.texts[3].find("DSC00001.JPG"), std::string::npos) << prompts.texts[3];
    EXPECT_NE(prompts.texts[3].find("DSC00002.JPG"), std::string::npos) << prompts.texts[3];
    EXPECT_EQ(prompts.texts[3].find("DSC00003.JPG"), std::string::npos) << prompts.texts[3];
}

} // namespace
