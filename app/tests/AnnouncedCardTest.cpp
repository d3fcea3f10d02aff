// A card the desktop announces (the program started with the AutoPlay switch
// and the card's mount point, or a running program handed that line): the
// import options asked in their dialog, then the new pictures copied into a
// dated folder of the user's pictures, filed in the library and logged on the
// card, the browser showing them; and what the user is told when the options
// are cancelled, the card holds nothing new or the destination is full.
#include "AppTestSupport.h"

#include "uikit/tests/ModalSteps.h"
#include "uikit/tests/UiTest.h"

#include "app/LumarchiveApp.h"
#include "app/MainFrame.h"
#include "app/SecondStart.h"
#include "appframe/LumarchiveSceneManager.h"
#include "browser/LumarcSceneBrowse.h"
#include "browser/UIThumbnailListWnd.h"
#include "import/VLAutoAcquire.h"
#include "import/tests/ImportPictures.h"
#include "import/tests/ImportTestSupport.h"
#include "import/ui/ImportSettingsDlg.h"
#include "photodb/DbManager.h"
#include "photodb/FolderRecords.h"
#include "photodb/KeywordTree.h"
#include "photodb/KeywordTreeCache.h"
#include "render/RenderCell.h"
#include "render/WrapCore.h"
#include "resources/import_ids.h"
#include "resources/import_wizard_ids.h"
#include "resources/resource.h"

#include "env/AppEnv.h"
#include "env/PrivateMessages.h"
#include "env/RegKey.h"
#include "user_harness.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace {

// The program with the message boxes of its own windows (not the import's,
// which the prompts answer) kept and answered OK.
class CardApp : public CLumarchiveApp {
public:
    explicit CardApp(const std::vector<std::string>& arguments)
    {
        for (const std::string& argument : arguments)
            m_arguments.Add(argument.c_str());
    }
    int DoMessageBox(LPCSTR prompt, UINT, UINT) override
    {
        boxes.push_back(prompt);
        return IDOK;
    }
    std::vector<std::string> boxes;
};

// What a person does in the import options: the boxes clicked, then OK or Cancel.
struct OptionsAnswer {
    std::vector<int> clicks;
    int button { IDOK };
};

class AnnouncedCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("LUM_TEST_OUTPUT", apptest::OutputFolder().c_str(), 0);
        RegKey(RegKey::UserProgram, "Acquire").SetString("LogFileName", "tester.fws");
        m_pictures = AppEnv::Instance()->GetMyPicturesPath();
        m_date = VLAutoAcquire::TodayText();
        // The pictures folder is the test process's own: what an earlier test
        // of the process imported goes.
        for (const auto& entry : fs::directory_iterator(m_pictures))
            fs::remove_all(entry.path());
    }
    void TearDown() override
    {
        if (m_app && m_app->m_pMainWnd) {
            m_app->m_pMainWnd->PostMessage(WM_CLOSE);
            EXPECT_EQ(m_app->Run(), 0);
        }
        m_app.reset();
    }

    // Steps that answer the options dialog once it shows, keeping its picture.
    static std::vector<std::function<bool()>> Answer(const OptionsAnswer& answer, const std::string& picture)
    {
        return { modalsteps::InDialog("Import Options", [answer, picture](HWND dialog) {
            for (int id : answer.clicks)
                apptest::ClickDialogItem(dialog, id);
            lum::user::PumpUntilIdle();
            lum::user::SaveTestPicture(lum::user::GrabWindowPixels(dialog), picture);
            apptest::ClickDialogItem(dialog, answer.button);
        }) };
    }
    // Starts the program announcing the card, the options answered; then
    // lets the import the browser was asked for run. False when the program
    // refused to start.
    bool Start(const OptionsAnswer& answer, const std::string& picture)
    {
        m_app = std::make_unique<CardApp>(std::vector<std::string> { "-AutoPlay", m_card.root() });
        modalsteps::WhileModal steps(Answer(answer, picture));
        if (!m_app->InitInstance())
            return false;
        EXPECT_TRUE(modalsteps::WhileModal::Done()) << "the import options were asked";
        uitest::Pump();
        return true;
    }
    // A running program told of the card again, as by a second start.
    LRESULT Announce(const OptionsAnswer* answer, DWORD threadId)
    {
        LumarchiveCommandLineInfo line;
        line.m_autoPlay = { TRUE, m_card.root().c_str() };
        EXPECT_TRUE(second_start::WriteHandOff(line, second_start::HandOffPath(threadId)));
        std::unique_ptr<modalsteps::WhileModal> steps;
        if (answer)
            steps = std::make_unique<modalsteps::WhileModal>(Answer(*answer, "announced-again-options"));
        const LRESULT result = m_app->m_pMainWnd->SendMessage(WM_SECOND_INSTANCE_ARGS, 0, static_cast<LPARAM>(threadId));
        if (answer) {
            EXPECT_TRUE(modalsteps::WhileModal::Done()) << "the import options were asked again";
        }
        uitest::Pump();
        return result;
    }
    static GlobalValues& Values() { return CLumarchiveSceneManager::GetInstance()->GetValues(); }
    static LumarcSceneBrowse* Browser()
    {
        CLumarchiveSceneManager* manager = CLumarchiveSceneManager::Existing();
        return manager ? dynamic_cast<LumarcSceneBrowse*>(manager->GetCurrentSceneWnd()) : nullptr;
    }
    // The dated folder an import made: today's name, or today's with " (n)"
    // when a keyword of an earlier test of the process still has that name.
    std::string DatedFolder() const
    {
        for (const auto& entry : fs::directory_iterator(m_pictures))
            if (entry.is_directory() && entry.path().filename().string().rfind(m_date, 0) == 0)
                return entry.path().string();
        return m_pictures + "/" + m_date;
    }
    static std::vector<std::string> Names(const std::string& folder)
    {
        std::vector<std::string> names;
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Dispatches this thread's messages until `done` holds (true) or the time passed.
    static bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            lum::user::PumpUntilIdle();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return true;
    }
    std::string Picture(const std::string& name) const { return m_card.root() + "/DCIM/100CANON/" + name; }

    uitest::PrivateRegistry m_registry;
    ImportTempDir m_dir;
    TestCard m_card { m_dir.path() };
    RecordingPrompts m_prompts { IDYES };
    std::unique_ptr<CardApp> m_app;
    std::string m_pictures;
    std::string m_date;
};

TEST_F(AnnouncedCard, ItsNewPicturesAreImportedOnceIntoADatedFolderOfTheLibrary)
{
    WriteTestJpeg(Picture("IMG_0001.JPG"), 10);
    WriteTestJpeg(Picture("IMG_0002.JPG"), 20);
    WriteTestJpeg(Picture(".IMG_0003.JPG"), 30); // hidden: never imported
    ASSERT_TRUE(Start({}, "announced-options"));
    CWnd* main = m_app->m_pMainWnd;
    EXPECT_TRUE(main->IsWindowVisible());
    EXPECT_FALSE(main->IsIconic());

    const std::string target = DatedFolder();
    EXPECT_EQ(Names(target), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
    EXPECT_EQ(m_prompts.texts, std::vector<std::string> { FormatImportString(IDS_IMPORT_AUTO_DONE, target) });
    DbManager* library = DbManager::Instance();
    EXPECT_GT(library->GetPhotoID((target + "/IMG_0001.JPG").c_str(), TRUE), 0);
    EXPECT_GT(library->GetKeywordID(m_date.c_str(), TRUE), 0) << "the folder is filed under a keyword of its name";
    EXPECT_TRUE(fs::exists(m_card.root() + "/tester.fws")) << "the card's log";
    EXPECT_TRUE(fs::exists(Picture("IMG_0001.JPG"))) << "originals are deleted only when asked for";

    // The browser shows the import's keyword, as after an import through the wizard.
    LumarcSceneBrowse* browser = Browser();
    ASSERT_NE(browser, nullptr);
    std::string uri;
    Values().GetString("Current URI", uri);
    EXPECT_EQ(uri.rfind("KEY://", 0), 0u) << uri;
    EXPECT_EQ(browser->GetCurrentUri(), uri);
    EXPECT_FALSE(Values().GetBool("Import Auto Acquire"));
    EXPECT_TRUE(PumpUntil([browser] { return browser->GetThumbnailList()->Count() == 2; }))
        << "the imported photos are shown";
    PumpUntil([] { return false; }, 1500); // the cells glide in, the thumbnails come
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(main->GetSafeHwnd()),
                               "announced-imported");

    // Announced again: nothing new, and the user is told so.
    m_prompts.texts.clear();
    const OptionsAnswer ok;
    EXPECT_EQ(Announce(&ok, 0x73000001), TRUE);
    EXPECT_EQ(m_prompts.texts, std::vector<std::string> { LoadImportString(IDS_IMPORT_NOTHING_NEW) });
    EXPECT_FALSE(fs::exists(target + " (1)"));
    EXPECT_EQ(Names(target).size(), 2u);
    EXPECT_EQ(browser, Browser());
    EXPECT_EQ(browser->GetCurrentUri(), uri) << "the browser stays where it was";

    // A new picture, with the originals to be deleted and the dialog not to
    // show again: only the new picture is taken, and only it leaves the card.
    WriteTestJpeg(Picture("IMG_0004.JPG"), 40);
    m_prompts.texts.clear();
    const OptionsAnswer deleting { { IDC_IMPORT_SETTINGS_DELETE, IDC_IMPORT_SETTINGS_SHOW_AGAIN } };
    EXPECT_EQ(Announce(&deleting, 0x73000002), TRUE);
    EXPECT_TRUE(ImportSettingsDlg::IsSuppressed());
    const std::string second = target + " (1)";
    EXPECT_EQ(Names(second), std::vector<std::string> { "IMG_0004.JPG" });
    EXPECT_EQ(m_prompts.texts, (std::vector<std::string> { FormatImportString(IDS_IMPORT_AUTO_DONE, second),
                                                           LoadImportString(IDS_IMPORT_ASK_DELETE) }));
    EXPECT_FALSE(fs::exists(Picture("IMG_0004.JPG")));
    EXPECT_TRUE(fs::exists(Picture("IMG_0001.JPG"))) << "imported before, not in this import";

    // Suppressed, the options are not asked; the stored ones decide.
    m_prompts.texts.clear();
    EXPECT_EQ(Announce(nullptr, 0x73000003), TRUE);
    EXPECT_EQ(m_prompts.texts, std::vector<std::string> { LoadImportString(IDS_IMPORT_NOTHING_NEW) });
    EXPECT_TRUE(m_app->boxes.empty());
}

TEST_F(AnnouncedCard, CancelInTheOptionsOpensTheBrowserAndImportsNothing)
{
    WriteTestJpeg(Picture("IMG_0001.JPG"), 10);
    ASSERT_TRUE(Start({ {}, IDCANCEL }, "announced-cancel"));
    CWnd* main = m_app->m_pMainWnd;
    EXPECT_TRUE(main->IsWindowVisible());
    EXPECT_FALSE(main->IsIconic());
    EXPECT_FALSE(fs::exists(m_pictures + "/" + m_date));
    EXPECT_FALSE(fs::exists(m_card.root() + "/tester.fws"));
    EXPECT_TRUE(m_prompts.texts.empty());
    LumarcSceneBrowse* browser = Browser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetCurrentUri(), m_pictures) << "the browser opens where a start opens it";
    EXPECT_FALSE(Values().GetBool("Import Auto Acquire"));
}

// The card announced again while its options are asked (the desktop tells
// twice, or the user plugs it in again): the second start restores the hidden
// main window and brings the program to the front, and the options dialog,
// still in front of it, takes the user's clicks.
TEST_F(AnnouncedCard, AnnouncedAgainWhileTheOptionsAreAskedTheDialogStillTakesClicks)
{
    WriteTestJpeg(Picture("IMG_0001.JPG"), 10);
    m_app = std::make_unique<CardApp>(std::vector<std::string> { "-AutoPlay", m_card.root() });
    const std::string root = m_card.root();
    bool leftOpen = false;
    modalsteps::WhileModal steps({
        modalsteps::InDialog("Import Options",
                             [root](HWND dialog) {
                                 LumarchiveCommandLineInfo line;
                                 line.m_autoPlay = { TRUE, root.c_str() };
                                 EXPECT_TRUE(second_start::HandOver(line, VLMainFrm::InstancePropertyName()));
                                 lum::user::PumpUntilIdle();
                                 apptest::ClickDialogItem(dialog, IDC_IMPORT_SETTINGS_DELETE);
                                 lum::user::PumpUntilIdle();
                                 lum::user::SaveTestPicture(lum::user::GrabScreenPixels({ 0, 0, 1280, 1024 }),
                                                            "announced-twice-options");
                                 apptest::ClickDialogItem(dialog, IDOK);
                             }),
        // A dialog the clicks never reached is closed, so that the test ends.
        [&leftOpen] {
            if (HWND dialog = modalsteps::ShownWindow("Import Options")) {
                leftOpen = true;
                ::PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
            }
            return true;
        },
    });
    ASSERT_TRUE(m_app->InitInstance());
    uitest::Pump();
    EXPECT_FALSE(leftOpen) << "the options dialog took no clicks";
    EXPECT_TRUE(Values().GetBool("Import File Delete"));
    EXPECT_EQ(Names(DatedFolder()), std::vector<std::string> { "IMG_0001.JPG" });
    EXPECT_FALSE(fs::exists(Picture("IMG_0001.JPG"))) << "deleted from the card, as chosen";
}

// The keyword of today's name is left from a dated folder deleted or renamed
// outside the program (here: by the earlier tests of this process, or made
// now). The import goes into a folder of a name of its own with a keyword of
// its own, and the browser shows it; the old keyword gets none of its photos.
TEST_F(AnnouncedCard, AKeywordLeftByAGoneFolderKeepsItsPhotosAndTheImportGetsItsOwn)
{
    ASSERT_TRUE(Start({ {}, IDCANCEL }, "announced-left-keyword-cancel"));
    DbManager* library = DbManager::Instance();
    int old = library->GetKeywordID(m_date.c_str(), TRUE);
    if (old == 0)
        old = library->CreateKeywordUnderName(LoadImportString(IDS_KEYWORD_FOLDERS).c_str(), m_date.c_str());
    ASSERT_GT(old, 0);
    ASSERT_FALSE(fs::exists(m_pictures + "/" + m_date)) << "the keyword's folder is gone";
    const std::string oldPhoto = m_dir.path() + "/elsewhere/IMG_0900.JPG";
    WriteTestJpeg(oldPhoto, 90);
    std::string message;
    ASSERT_TRUE(library->AddKeywordToPhoto(oldPhoto.c_str(), old, message)) << message;
    std::string oldUri;
    ASSERT_TRUE(KeywordTreeCache(library).GetURIByID(old, oldUri));
    // The first of the day's names that neither a folder nor a keyword has.
    std::string name = m_date;
    for (int n = 1; fs::exists(m_pictures + "/" + name) || library->GetKeywordID(name.c_str(), TRUE) != 0; ++n)
        name = m_date + " (" + std::to_string(n) + ")";

    WriteTestJpeg(Picture("IMG_0001.JPG"), 10);
    WriteTestJpeg(Picture("IMG_0002.JPG"), 20);
    const OptionsAnswer ok;
    EXPECT_EQ(Announce(&ok, 0x73000021), TRUE);
    const std::string target = m_pictures + "/" + name;
    EXPECT_EQ(Names(m_pictures), std::vector<std::string> { name });
    EXPECT_EQ(Names(target), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
    EXPECT_EQ(m_prompts.texts, std::vector<std::string> { FormatImportString(IDS_IMPORT_AUTO_DONE, target) });
    EXPECT_EQ(library->GetKeywordID(m_date.c_str(), TRUE), old) << "no second keyword of the old one's name";

    std::string uri;
    Values().GetString("Current URI", uri);
    ASSERT_NE(uri, oldUri) << "the browser opens the import's own keyword";
    std::string shown;
    EXPECT_TRUE(library->GetKeywordName(atoi(uri.substr(uri.rfind('/') + 1).c_str()), shown, TRUE));
    EXPECT_EQ(shown, name);
    LumarcSceneBrowse* browser = Browser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetCurrentUri(), uri);
    EXPECT_TRUE(PumpUntil([browser] { return browser->GetThumbnailList()->Count() == 2; }))
        << "the imported photos are shown: " << browser->GetThumbnailList()->Count();
    PumpUntil([] { return false; }, 1000);
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(m_app->m_pMainWnd->GetSafeHwnd()),
                               "announced-left-keyword");

    // The old keyword shows its own photo and none of the import's.
    browser->Navigate(oldUri.c_str(), TRUE, nullptr);
    EXPECT_TRUE(PumpUntil([&] {
        for (RenderCell* cell : browser->GetThumbnailList()->GetCells())
            if (std::string(cell->GetItem()->GetPath()) == oldPhoto)
                return true;
        return false;
    }));
    PumpUntil([] { return false; }, 500);
    for (RenderCell* cell : browser->GetThumbnailList()->GetCells())
        EXPECT_NE(std::string(cell->GetItem()->GetPath()).rfind(target, 0), 0u) << cell->GetItem()->GetPath();
}

// A card that holds no camera pictures (taken out before the program came
// up): the user is told, and the browser shows its location.
TEST_F(AnnouncedCard, ACardWithoutCameraPicturesIsNamedToTheUser)
{
    ASSERT_TRUE(Start({}, "announced-empty"));
    EXPECT_EQ(m_prompts.texts, std::vector<std::string> { FormatImportString(IDS_IMPORT_NO_MEDIUM, m_card.root()) });
    ASSERT_NE(Browser(), nullptr);
    EXPECT_EQ(Browser()->GetCurrentUri(), m_pictures);
}

// A destination that fills up: the copy stops at the picture that does not fit
// and says the disk is full; where the pictures copied before it went is said,
// never as if all were imported, and nothing is offered for deletion. The card
// keeps every picture; its log holds only those copied, so that once there is
// room the next announcement takes the others.
TEST_F(AnnouncedCard, ADestinationThatFillsUpLosesNothingAndTheNextAnnouncementTakesTheRest)
{
    constexpr size_t kSize = 1 << 20;
    SmallDisk disk(m_pictures, kSize);
    if (!disk.Why().empty())
        GTEST_SKIP() << "no disk to fill under the pictures folder: " << disk.Why();
    for (int n = 1; n <= 3; ++n)
        WriteTestJpeg(Picture("IMG_000" + std::to_string(n) + ".JPG"), 10 * n);
    // Room for one small picture (a page) and no more.
    disk.Fill();
    ASSERT_TRUE(disk.Resize(kSize + 4096));
    ASSERT_TRUE(Start({ { IDC_IMPORT_SETTINGS_DELETE } }, "announced-full"));
    ASSERT_TRUE(Values().GetBool("Import File Delete"));
    const std::string first = DatedFolder();
    EXPECT_EQ(Names(first), std::vector<std::string> { "IMG_0001.JPG" });
    EXPECT_EQ(m_prompts.texts,
              (std::vector<std::string> { FormatImportString(IDS_IMPORT_DISK_FULL, Picture("IMG_0002.JPG")),
                                          FormatImportString(IDS_IMPORT_AUTO_PART, first) }));
    for (const char* name : { "IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG" })
        EXPECT_TRUE(fs::exists(Picture(name))) << name;

    disk.Free();
    m_prompts.texts.clear();
    const std::string second = VLAutoAcquire::MakeTargetFolder(m_pictures, m_date, DbManager::Instance());
    const OptionsAnswer ok;
    EXPECT_EQ(Announce(&ok, 0x73000011), TRUE);
    EXPECT_EQ(Names(second), (std::vector<std::string> { "IMG_0002.JPG", "IMG_0003.JPG" }));
    EXPECT_EQ(m_prompts.texts, (std::vector<std::string> { FormatImportString(IDS_IMPORT_AUTO_DONE, second),
                                                           LoadImportString(IDS_IMPORT_ASK_DELETE) }));
    EXPECT_FALSE(fs::exists(Picture("IMG_0002.JPG"))) << "deleted once its copy was whole";
    EXPECT_TRUE(fs::exists(Picture("IMG_0001.JPG"))) << "not part of this import";
    EXPECT_GT(DbManager::Instance()->GetPhotoID((second + "/IMG_0003.JPG").c_str(), TRUE), 0);
}

// No room at all: the copy takes nothing, and the dated folder made for it
// goes again with its keyword and registration, so the library shows no empty
// day; once there is room the next announcement imports into that name.
TEST_F(AnnouncedCard, ADestinationWithNoRoomLeavesNoEmptyFolderKeywordOrRegistration)
{
    SmallDisk disk(m_pictures, 1 << 20);
    if (!disk.Why().empty())
        GTEST_SKIP() << "no disk to fill under the pictures folder: " << disk.Why();
    ASSERT_TRUE(Start({ {}, IDCANCEL }, "announced-noroom-cancel"));
    DbManager* library = DbManager::Instance();
    const auto keywords = [library] { return KeywordTreeCache(library).GetTree()->GetCount(); };
    const auto registered = [library] {
        std::vector<RegisteredFolderRow> rows;
        library->GetRegisteredFolders(rows);
        std::vector<std::string> paths;
        for (const RegisteredFolderRow& row : rows)
            paths.push_back(row.FolderPath);
        return paths;
    };
    const int keywordsBefore = keywords();
    const std::vector<std::string> registeredBefore = registered();
    const std::string target = VLAutoAcquire::MakeTargetFolder(m_pictures, m_date, library);

    WriteTestJpeg(Picture("IMG_0001.JPG"), 10);
    WriteTestJpeg(Picture("IMG_0002.JPG"), 20);
    disk.Fill();
    const OptionsAnswer deleting { { IDC_IMPORT_SETTINGS_DELETE } };
    EXPECT_EQ(Announce(&deleting, 0x73000010), TRUE);
    ASSERT_TRUE(Values().GetBool("Import File Delete"));
    ASSERT_EQ(m_prompts.texts.size(), 1u) << "only the copy's own message";
    EXPECT_EQ(m_prompts.texts[0], FormatImportString(IDS_IMPORT_DISK_FULL, Picture("IMG_0001.JPG")));
    EXPECT_TRUE(fs::exists(Picture("IMG_0001.JPG")));
    EXPECT_TRUE(fs::exists(Picture("IMG_0002.JPG")));
    EXPECT_EQ(Names(m_pictures), std::vector<std::string> { ".filler" }) << "no empty dated folder is left";
    EXPECT_EQ(keywords(), keywordsBefore) << "nor its keyword";
    EXPECT_EQ(registered(), registeredBefore) << "nor its registration";

    disk.Free();
    m_prompts.texts.clear();
    ASSERT_EQ(VLAutoAcquire::MakeTargetFolder(m_pictures, m_date, library), target) << "the day's name is free again";
    const OptionsAnswer ok;
    EXPECT_EQ(Announce(&ok, 0x73000011), TRUE);
    EXPECT_EQ(Names(target), (std::vector<std::string> { "IMG_0001.JPG", "IMG_0002.JPG" }));
    EXPECT_EQ(m_prompts.texts, (std::vector<std::string> { FormatImportString(IDS_IMPORT_AUTO_DONE, target),
                                                           LoadImportString(IDS_IMPORT_ASK_DELETE) }));
    EXPECT_FALSE(fs::exists(Picture("IMG_0001.JPG"))) << "deleted once its copy was whole";
    EXPECT_GT(library->GetPhotoID((target + "/IMG_0002.JPG").c_str(), TRUE), 0);
}

} // namespace
