// The destination window: its dated names in the user's locale, the checks
// of a typed name, the copy of the picked card files into a new folder and
// into an earlier import's folder, and the results it hands on.
#include "WizardTestSupport.h"

#include "ImportPictures.h"
#include "ImportTestSupport.h"

#include "import/ImportLog.h"
#include "import/ImportMessages.h"
#include "import/ui/ImportSelectDstWnd.h"
#include "photodb/DbManager.h"
#include "photodb/FolderRecords.h"
#include "photodb/KeywordRecords.h"
#include "photodb/LinkRecords.h"
#include "photodb/RecordRef.h"
#include "resources/import_ids.h"
#include "resources/browser_ids.h"
#include "resources/import_wizard_ids.h"
#include "resources/resource.h"

#include "uikit/UIBitmapButton.h"
#include "uikit/UIComboBox.h"

#include "env/Mutex.h"
#include "env/TextFunctions.h"
#include "env/tests/FullDisk.h"
#include "kernel/CopyHook.h"
#include "user_harness.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The locale's texts for the test's run: the time categories only.
class ScopedTimeLocale {
public:
    explicit ScopedTimeLocale(const char* value)
    {
        if (const char* old = std::getenv("LC_ALL"))
            m_saved = old, m_had = true;
        setenv("LC_ALL", value, 1);
    }
    ~ScopedTimeLocale()
    {
        if (m_had)
            setenv("LC_ALL", m_saved.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::string m_saved;
    bool m_had { false };
};

// Records WM_DESTINATION_CHOSEN reaching the destination's parent.
class Host : public CWnd {
public:
    int chosen { 0 };

protected:
    afx_msg LRESULT OnChosen(WPARAM, LPARAM)
    {
        ++chosen;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Host, CWnd)
    ON_MESSAGE(WM_DESTINATION_CHOSEN, OnChosen)
END_MESSAGE_MAP()

// Shows the program's own message box as a person sees it, keeps a picture
// of it and answers it with Return.
class PicturedMessages : public ImportPrompts {
public:
    explicit PicturedMessages(std::string picture) : m_picture(std::move(picture)) { SetImportPrompts(this); }
    ~PicturedMessages() override { SetImportPrompts(nullptr); }
    int Show(const std::string& text, UINT style) override
    {
        texts.push_back(text);
        const HWND owner = ::GetActiveWindow();
        shelltest::WhenReady(
            [owner] {
                const HWND box = ::GetActiveWindow();
                return box && box != owner && ::IsWindowVisible(box);
            },
            [this] {
                const std::string name = "import-" + m_picture + "-" + std::to_string(texts.size());
                pictures.push_back(lum::user::SaveTestPicture(lum::user::GrabWindowPixels(::GetActiveWindow()), name));
                lum::user::InjectKey(VK_RETURN, true);
                lum::user::InjectKey(VK_RETURN, false);
            });
        return ImportPrompts::Show(text, style);
    }
    std::vector<std::string> texts;
    std::vector<std::string> pictures;

private:
    std::string m_picture;
};

class DestinationStep : public wiztest::WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        db = std::make_unique<DbManager>(dir / DbManager::kFileName);
        ASSERT_GT(db->CreateKeyword(0, LoadImportString(IDS_KEYWORD_FOLDERS).c_str()), 0);
        MakeWizardWindow();
        // A window of its own above the main window, as the scene would hold it.
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0, nullptr, nullptr, nullptr), "host", WS_POPUP | WS_VISIBLE,
                                  CRect(40, 40, 840, 440), Frame(), 0));
    }
    void TearDown() override
    {
        window.reset();
        host.DestroyWindow();
        db.reset();
        WizardTest::TearDown();
    }
    ImportSelectDstWnd* Open(int deviceType = 0, const SYSTEMTIME* date = nullptr)
    {
        window = std::make_unique<ImportSelectDstWnd>(deviceType, -1, &files);
        window->SetManager(db.get());
        if (date)
            window->SetDate(*date);
        EXPECT_TRUE(window->Create(CRect(0, 0, 700, 350), &host, 0));
        uitest::Pump();
        return window.get();
    }
    static std::vector<std::string> Entries(UIComboBox* combo)
    {
        std::vector<std::string> entries;
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            entries.emplace_back(text.GetString());
        }
        return entries;
    }
    // Types into the folder name's edit field as a person would.
    void Type(const std::string& text)
    {
        HWND edit = ::GetWindow(window->GetFolderCombo()->GetSafeHwnd(), GW_CHILD);
        ASSERT_NE(edit, nullptr);
        uitest::Click(edit, POINT { 5, 5 });
        for (char c : text) {
            lum::user::InjectKey(static_cast<UINT>(std::toupper(static_cast<unsigned char>(c))), true,
                                 std::u32string(1, static_cast<char32_t>(c)));
            lum::user::InjectKey(static_cast<UINT>(std::toupper(static_cast<unsigned char>(c))), false);
        }
        uitest::Pump();
    }
    void SetName(const char* text)
    {
        window->GetFolderCombo()->SetCurSel(-1);
        window->GetFolderCombo()->SetWindowText(text);
    }
    void ClickStart() { uitest::Click(window->GetStartButton()->GetSafeHwnd(), POINT { 60, 25 }); }
    // `count` photos on the card, "DSC00001.JPG" and on in its camera folder,
    // the i-th of level i * `levelStep`, picked for the import.
    void PickCardPhotos(const TestCard& card, int count, int levelStep = 30)
    {
        for (int i = 1; i <= count; ++i) {
            const std::string path = card.root() + "/DCIM/100MSDCF/DSC0000" + std::to_string(i) + ".JPG";
            WriteTestJpeg(path, i * levelStep);
            files.Add(path.c_str());
        }
    }
    // The day the step names its folders by in these tests.
    static SYSTEMTIME SixteenthOfJanuary2004()
    {
        SYSTEMTIME day {};
        day.wYear = 2004;
        day.wMonth = 1;
        day.wDay = 16;
        return day;
    }

    ImportTempDir dir;
    std::unique_ptr<DbManager> db;
    Host host;
    FilePathList files;
    std::unique_ptr<ImportSelectDstWnd> window;
};

TEST_F(DestinationStep, NamesTheFolderByTheDayInTheUsersShortDateWithDashesAndSkipsTakenNames)
{
    ScopedTimeLocale japanese("ja_JP.UTF-8");
    const SYSTEMTIME day = SixteenthOfJanuary2004();
    ImportSelectDstWnd* destination = Open(0, &day);
    std::vector<std::string> entries = Entries(destination->GetFolderCombo());
    ASSERT_GE(entries.size(), 8u);
    EXPECT_EQ(entries[1], "2004-01-16") << "the short date 2004/01/16 with its slashes made dashes";
    EXPECT_EQ(entries[3], "04-01-16");
    EXPECT_EQ(entries[4], "01-16-2004");
    EXPECT_EQ(entries[7], "16-01-04");
    EXPECT_EQ(destination->GetFolderCombo()->GetCurSel(), 1) << "the short date is chosen";
    EXPECT_FALSE(SavePicture(host.GetSafeHwnd(), "destination-names").empty());

    fs::create_directories(wiztest::PictureFolder() + "/2004-01-16");
    fs::create_directories(wiztest::PictureFolder() + "/2004-01-16 (1)");
    window.reset();
    destination = Open(0, &day);
    EXPECT_EQ(Entries(destination->GetFolderCombo())[1], "2004-01-16 (2)");
}

// The start button is larger than its plain face picture: the face covers all
// of it, rim at every edge, and none of it is left black under the caption.
TEST_F(DestinationStep, TheStartButtonsFaceCoversTheWholeButton)
{
    ImportSelectDstWnd* destination = Open();
    UIBitmapButton* start = destination->GetStartButton();
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start->HasImage());
    start->RedrawWindow();
    uitest::Pump();
    const lum::user::WindowPixels pixels = lum::user::GrabWindowPixels(start->GetSafeHwnd());
    ASSERT_EQ(pixels.width, 120);
    ASSERT_EQ(pixels.height, 50);
    int black = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            black += pixels.ColorAt(x, y) == RGB(0, 0, 0);
    EXPECT_EQ(black, 0);
    const COLORREF face = pixels.ColorAt(5, 5);
    const COLORREF rim = pixels.ColorAt(0, 0);
    EXPECT_NE(face, rim);
    EXPECT_EQ(pixels.ColorAt(pixels.width - 1, pixels.height - 1), rim) << "the rim at the far corner";
    EXPECT_EQ(pixels.ColorAt(pixels.width - 5, pixels.height - 5), face);
    EXPECT_FALSE(SavePicture(host.GetSafeHwnd(), "destination-start").empty());
}

TEST_F(DestinationStep, ATypedNameIsLimitedAndCheckedBeforeAnythingIsMade)
{
    wiztest::ScriptedPrompts prompts;
    ImportSelectDstWnd* destination = Open();
    SetName("");
    Type("abcdefghijklmnopqrstuvwxyz012345"); // 32 characters
    CString typed;
    destination->GetFolderCombo()->GetWindowText(typed);
    EXPECT_EQ(std::string(typed.GetString()), "abcdefghijklmnopqrstuvwxyz0123") << "30 at most";

    const struct {
        const char* name;
        UINT message;
    } cases[] = {
        { "", IDS_IMPORT_DST_EMPTY_NAME },
        { "   ", IDS_IMPORT_DST_EMPTY_NAME },
        { "a/b", IDS_NAME_INVALID_CHARACTER },
        { "what?", IDS_NAME_INVALID_CHARACTER },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("name \"") + c.name + "\"");
        prompts.texts.clear();
        SetName(c.name);
        ClickStart();
        ASSERT_EQ(prompts.texts.size(), 1u);
        EXPECT_EQ(prompts.texts[0], LoadImportString(c.message));
    }
    EXPECT_TRUE(fs::is_empty(wiztest::PictureFolder())) << "no folder was made";

    fs::create_directories(wiztest::PictureFolder() + "/Summer");
    prompts.texts.clear();
    SetName("  Summer ");
    ClickStart();
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], FormatImportString(IDS_IMPORT_DST_EXISTS, wiztest::PictureFolder() + "/Summer/"))
        << "the name is trimmed at both ends";
}

TEST_F(DestinationStep, StartCopiesThePickedFilesIntoTheNewFolderAndHandsTheResultsOn)
{
    TestCard card(dir.path());
    PickCardPhotos(card, 3);
    wiztest::ScriptedPrompts prompts;
    ImportSelectDstWnd* destination = Open();
    SetName(" Trip ");
    ClickStart();
    ASSERT_TRUE(PumpUntil([this] { return host.chosen == 1; }));

    const std::string folder = wiztest::PictureFolder() + "/Trip";
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], FormatImportString(IDS_IMPORT_AUTO_DONE, folder));
    EXPECT_STREQ(files.GetBasePath(), (folder + "/").c_str());
    const FilePathList& result = destination->GetResult();
    EXPECT_STREQ(result.GetBasePath(), (folder + "/").c_str());
    ASSERT_EQ(result.GetCount(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(result.GetPaths()[i], folder + "/DSC0000" + std::to_string(i + 1) + ".JPG");
        EXPECT_EQ(ImportTempDir::Read(result.GetPaths()[i]), ImportTempDir::Read(files.GetPaths()[i]));
    }
    const int keyword = db->GetKeywordID("Trip", TRUE);
    EXPECT_GT(keyword, 0) << "the folder's keyword under the import keyword";
    for (const std::string& path : result.GetPaths())
        EXPECT_GT(db->GetPhotoID(path.c_str(), TRUE), 0) << path;

    // A second import goes into the earlier one's folder through its keyword.
    const std::string more = card.root() + "/DCIM/100MSDCF/DSC00009.JPG";
    WriteTestJpeg(more, 99);
    files.Clear();
    files.Add(more.c_str());
    window.reset();
    destination = Open();
    ASSERT_TRUE(destination->GetKeywordRadio()->IsEnabled());
    EXPECT_EQ(Entries(destination->GetKeywordCombo()), std::vector<std::string> { "Trip" });
    uitest::Click(destination->GetKeywordRadio()->GetSafeHwnd(), POINT { 10, 10 });
    EXPECT_EQ(destination->GetMode(), 0);
    EXPECT_FALSE(destination->GetFolderCombo()->IsWindowEnabled());
    ClickStart();
    ASSERT_TRUE(PumpUntil([this] { return host.chosen == 2; }));
    EXPECT_TRUE(fs::exists(folder + "/DSC00009.JPG"));
    EXPECT_GT(db->GetPhotoID((folder + "/DSC00009.JPG").c_str(), TRUE), 0) << "filed in the library too";
}

// What a kill in the middle of an import leaves on the card: the card's log,
// read afresh (as the next import reads it) when the third picture's copy has
// begun, holds the two copied before it, so that a next import of only the
// new pictures does not copy them again.
struct LogSeenMidCopy {
    static inline lum::Mutex lock;
    static inline std::string card, held;
    static inline std::vector<std::string> files;
    static inline std::vector<bool> logged GUARDED_BY(lock);
    static void Look(const char* source, long long copied)
    {
        lum::MutexLock guard(lock);
        if (copied != 0 || held != source || !logged.empty())
            return;
        ImportLog log;
        log.SetDrive(card.c_str());
        log.Load(true);
        for (const std::string& file : files)
            logged.push_back(log.Contains(file.c_str()));
    }
};

TEST_F(DestinationStep, EachCardFileIsLoggedOnTheCardAsSoonAsItIsCopied)
{
    TestCard card(dir.path());
    PickCardPhotos(card, 4);
    LogSeenMidCopy::card = card.root();
    LogSeenMidCopy::held = files.GetPaths()[2];
    LogSeenMidCopy::files = files.GetPaths();
    {
        lum::MutexLock guard(LogSeenMidCopy::lock);
        LogSeenMidCopy::logged.clear();
    }
    lum::kernel::SetCopyHook(LogSeenMidCopy::Look);
    wiztest::ScriptedPrompts prompts;
    Open();
    SetName("Cut");
    ClickStart();
    const bool chosen = PumpUntil([this] { return host.chosen == 1; });
    lum::kernel::SetCopyHook(nullptr);
    ASSERT_TRUE(chosen);

    lum::MutexLock guard(LogSeenMidCopy::lock);
    EXPECT_EQ(LogSeenMidCopy::logged, (std::vector<bool> { true, true, false, false }))
        << "the pictures copied before the third are on the card's log while it is copied";
    ImportLog log;
    log.SetDrive(card.root().c_str());
    ASSERT_TRUE(log.Load(true));
    for (const std::string& file : files.GetPaths())
        EXPECT_TRUE(log.Contains(file.c_str())) << file << " is logged once the import ended";
    EXPECT_EQ(log.GetEntries().size(), 4u);
}

// The folder of the import deleted while the copy runs (by the user, another
// program): the photos copied before are gone with it and only on the card,
// so the card's log does not count them as imported, and the next import of
// the new pictures offers them again.
struct FolderGoneMidCopy {
    static inline std::string folder, at;
    static void Remove(const char* source, long long copied)
    {
        if (copied == 0 && at == source) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }
};

TEST_F(DestinationStep, PhotosWhoseFolderWasDeletedMidCopyAreNotLoggedAsImported)
{
    TestCard card(dir.path());
    PickCardPhotos(card, 4);
    FolderGoneMidCopy::folder = wiztest::PictureFolder() + "/Gone";
    FolderGoneMidCopy::at = files.GetPaths()[2];
    lum::kernel::SetCopyHook(FolderGoneMidCopy::Remove);
    wiztest::ScriptedPrompts prompts;
    Open();
    SetName("Gone");
    ClickStart();
    const bool told = PumpUntil([&prompts] { return !prompts.texts.empty(); });
    lum::kernel::SetCopyHook(nullptr);
    ASSERT_TRUE(told);
    uitest::Pump();

    EXPECT_NE(prompts.texts[0].find("DSC00003.JPG"), std::string::npos) << prompts.texts[0];
    EXPECT_FALSE(fs::exists(FolderGoneMidCopy::folder));
    EXPECT_EQ(host.chosen, 0) << "the step stays";
    ImportLog log;
    log.SetDrive(card.root().c_str());
    ASSERT_TRUE(log.Load(true));
    for (const std::string& file : files.GetPaths())
        EXPECT_FALSE(log.Contains(file.c_str())) << file << " is only on the card";
}

// The day's name is chosen when the step opens; the user erases it and types
// a name of their own. The photos go into the folder the field names.
TEST_F(DestinationStep, ANameTypedOverTheOfferedDayIsTheFolderMade)
{
    TestCard card(dir.path());
    PickCardPhotos(card, 1, 40);
    wiztest::ScriptedPrompts prompts;
    const SYSTEMTIME day = SixteenthOfJanuary2004();
    ImportSelectDstWnd* destination = Open(0, &day);
    ASSERT_EQ(destination->GetFolderCombo()->GetCurSel(), 1) << "a day's name is offered";
    HWND edit = ::GetWindow(destination->GetFolderCombo()->GetSafeHwnd(), GW_CHILD);
    ASSERT_NE(edit, nullptr);
    uitest::Click(edit, POINT { 5, 5 });
    lum::user::InjectKey(VK_END, true);
    lum::user::InjectKey(VK_END, false);
    for (int i = 0; i < 40; ++i) {
        lum::user::InjectKey(VK_BACK, true);
        lum::user::InjectKey(VK_BACK, false);
    }
    Type("Harbour");
    CString shown;
    destination->GetFolderCombo()->GetWindowText(shown);
    ASSERT_EQ(std::string(shown.GetString()), "Harbour");
    ClickStart();
    ASSERT_TRUE(PumpUntil([this] { return host.chosen == 1; }));
    EXPECT_TRUE(fs::exists(wiztest::PictureFolder() + "/Harbour/DSC00001.JPG")) << "the folder the user named";
    EXPECT_GT(db->GetKeywordID("Harbour", TRUE), 0);
    for (const auto& entry : fs::directory_iterator(wiztest::PictureFolder()))
        EXPECT_EQ(entry.path().filename().string(), "Harbour") << "no folder of the offered day's name";
}

// The day's keyword is left from a folder deleted or renamed outside the
// program (or in another pictures folder): the names offered skip it as they
// skip a folder, and Start takes the one chosen, with a keyword of its own.
TEST_F(DestinationStep, AKeywordLeftByAGoneFolderIsSkippedByTheOfferedNames)
{
    const std::string folders = LoadImportString(IDS_KEYWORD_FOLDERS);
    const int left = db->CreateKeywordUnderName(folders.c_str(), "2004-01-16");
    ASSERT_GT(left, 0);
    fs::create_directories(wiztest::PictureFolder() + "/2004-01-16 (1)");
    ASSERT_GT(db->CreateKeywordUnderName(folders.c_str(), "2004-01-16 (2)"), 0);
    TestCard card(dir.path());
    PickCardPhotos(card, 1, 40);
    wiztest::ScriptedPrompts prompts;
    const SYSTEMTIME day = SixteenthOfJanuary2004();
    ScopedTimeLocale japanese("ja_JP.UTF-8");
    ImportSelectDstWnd* destination = Open(0, &day);
    ASSERT_EQ(destination->GetFolderCombo()->GetCurSel(), 1);
    EXPECT_EQ(Entries(destination->GetFolderCombo())[1], "2004-01-16 (3)");
    ClickStart();
    ASSERT_TRUE(PumpUntil([this] { return host.chosen == 1; })) << (prompts.texts.empty() ? "" : prompts.texts[0]);
    const std::string folder = wiztest::PictureFolder() + "/2004-01-16 (3)";
    EXPECT_EQ(prompts.texts, std::vector<std::string> { FormatImportString(IDS_IMPORT_AUTO_DONE, folder) });
    EXPECT_TRUE(fs::exists(folder + "/DSC00001.JPG"));
    EXPECT_GT(db->GetKeywordID("2004-01-16 (3)", TRUE), 0);
    EXPECT_EQ(db->GetKeywordID("2004-01-16", TRUE), left);
}

// A card file gone between the choice and the copy (the card's owner deleted
// it): the copy takes nothing, and the folder made for it goes again with its
// keyword and registration; the step stays and offers the name again.
TEST_F(DestinationStep, ACopyThatTakesNothingLeavesNoFolderKeywordOrRegistration)
{
    TestCard card(dir.path());
    const std::string kept = card.root() + "/DCIM/100MSDCF/DSC00002.JPG";
    WriteTestJpeg(kept, 40);
    files.Add((card.root() + "/DCIM/100MSDCF/DSC00001.JPG").c_str());
    files.Add(kept.c_str());
    wiztest::ScriptedPrompts prompts;
    Open();
    SetName("Trip");
    ClickStart();
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], CopyFailedText(card.root() + "/DCIM/100MSDCF/DSC00001.JPG", ERROR_FILE_NOT_FOUND));
    EXPECT_NE(prompts.texts[0].find("The system cannot find the file specified."), std::string::npos)
        << "the cause is told: " << prompts.texts[0];
    EXPECT_EQ(host.chosen, 0);
    EXPECT_TRUE(fs::is_empty(wiztest::PictureFolder())) << "no empty folder is left";
    EXPECT_EQ(db->GetKeywordID("Trip", TRUE), 0) << "nor its keyword";
    std::vector<RegisteredFolderRow> registered;
    db->GetRegisteredFolders(registered);
    EXPECT_TRUE(registered.empty()) << registered.front().FolderPath;
}

// The user has a keyword "Harbour" of their own (under "Travel", which comes
// first in the tree) besides the import folder "Harbour": a second import
// into that folder through its keyword files the photo under the folder's
// keyword, never under the user's.
TEST_F(DestinationStep, AnImportIntoAnEarlierFolderTakesTheFoldersKeywordNotOneOfTheSameNameElsewhere)
{
    const int travel = db->CreateKeyword(0, "Travel");
    ASSERT_GT(travel, 0);
    const int folders = db->GetKeywordID(LoadImportString(IDS_KEYWORD_FOLDERS).c_str(), TRUE);
    RecordRef last(new UpdateKeywordListUIOrder(nullptr, folders, 100));
    ASSERT_TRUE(db->Submit(last.Get(), nullptr, TRUE)) << "the folders' keyword comes after the user's";
    const int users = db->CreateKeyword(travel, "Harbour");
    ASSERT_GT(users, 0);
    const int folderKeyword = db->CreateKeyword(folders, "Harbour");
    ASSERT_GT(folderKeyword, 0);
    const std::string folder = wiztest::PictureFolder() + "/Harbour";
    fs::create_directories(folder);
    TestCard card(dir.path());
    PickCardPhotos(card, 1, 40);
    wiztest::ScriptedPrompts prompts;
    ImportSelectDstWnd* destination = Open();
    ASSERT_EQ(Entries(destination->GetKeywordCombo()), std::vector<std::string> { "Harbour" });
    uitest::Click(destination->GetKeywordRadio()->GetSafeHwnd(), POINT { 10, 10 });
    ASSERT_EQ(destination->GetMode(), 0);
    ClickStart();
    ASSERT_TRUE(PumpUntil([this] { return host.chosen == 1; })) << (prompts.texts.empty() ? "" : prompts.texts[0]);
    const auto filedUnder = [this](int keyword) {
        RecordRef filed(new GetPhotoListByKeyword(nullptr, nullptr, keyword));
        EXPECT_TRUE(db->Submit(filed.Get(), nullptr, TRUE));
        auto* list = static_cast<GetPhotoListByKeyword*>(filed.Get());
        return list->GetPhotoIDs() ? *list->GetPhotoIDs() : std::vector<int32_t> {};
    };
    const int id = db->GetPhotoID((folder + "/DSC00001.JPG").c_str(), TRUE);
    ASSERT_GT(id, 0) << "filed in the library";
    EXPECT_EQ(filedUnder(folderKeyword), std::vector<int32_t> { id });
    EXPECT_TRUE(filedUnder(users).empty()) << "the user's keyword of the same name gets nothing";
}

// The earlier import chosen cannot take the photos: its keyword was removed
// from the library since the step opened, or its folder was removed and a
// file took the name, or (for a user the folder's permissions hold) its
// folder may not be written. Each start says why, copies nothing and the
// step stays.
TEST_F(DestinationStep, StartIntoAnEarlierImportThatCannotBeHadSaysWhy)
{
    const int folders = db->GetKeywordID(LoadImportString(IDS_KEYWORD_FOLDERS).c_str(), TRUE);
    const int harbour = db->CreateKeyword(folders, "Harbour");
    ASSERT_GT(harbour, 0);
    const std::string folder = wiztest::PictureFolder() + "/Harbour";
    TestCard card(dir.path());
    PickCardPhotos(card, 1, 40);
    wiztest::ScriptedPrompts prompts;
    ImportSelectDstWnd* destination = Open();
    ASSERT_EQ(Entries(destination->GetKeywordCombo()), std::vector<std::string> { "Harbour" });
    uitest::Click(destination->GetKeywordRadio()->GetSafeHwnd(), POINT { 10, 10 });
    ASSERT_EQ(destination->GetMode(), 0);

    // The folder removed, a file of its name in its place.
    ImportTempDir::Write(folder, "not a folder");
    ClickStart();
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0],
              WithSystemCause(FormatImportString(IDS_IMPORT_EARLIER_UNUSABLE, folder), ERROR_ALREADY_EXISTS));
    EXPECT_NE(prompts.texts[0], FormatImportString(IDS_IMPORT_EARLIER_UNUSABLE, folder)) << "the cause is told";
    EXPECT_EQ(host.chosen, 0);
    fs::remove(folder);

    // A folder this user may not write to.
    if (::geteuid() != 0) {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        prompts.texts.clear();
        ClickStart();
        fs::permissions(folder, fs::perms::owner_all);
        ASSERT_EQ(prompts.texts.size(), 1u);
        EXPECT_EQ(prompts.texts[0],
                  WithSystemCause(FormatImportString(IDS_IMPORT_EARLIER_UNUSABLE, folder), ERROR_ACCESS_DENIED));
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_EQ(host.chosen, 0);
    }

    // The import removed from the library meanwhile.
    RecordRef removed(new DeleteKeywordListRecordByKeywordID(nullptr, harbour));
    ASSERT_TRUE(db->Submit(removed.Get(), nullptr, TRUE));
    prompts.texts.clear();
    ClickStart();
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], FormatImportString(IDS_IMPORT_EARLIER_GONE, "Harbour"));
    EXPECT_EQ(host.chosen, 0);
    EXPECT_FALSE(fs::exists(folder + "/DSC00001.JPG")) << "nothing was copied";
}

// The picture folder's disk is mounted read-only: the folder that cannot be
// made is named, with the cause, and the step stays.
TEST_F(DestinationStep, ANewFolderThatCannotBeMadeIsNamedWithTheCause)
{
    TestCard card(dir.path());
    PickCardPhotos(card, 1, 40);
    wiztest::ScriptedPrompts prompts;
    Open();
    lum::test::FullDisk disk(wiztest::PictureFolder());
    if (!disk.Why().empty())
        GTEST_SKIP() << "no disk of the test's own: " << disk.Why();
    ASSERT_EQ(::mount(nullptr, wiztest::PictureFolder().c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr), 0)
        << std::strerror(errno);
    SetName("Locked Day");
    ClickStart();
    ASSERT_EQ(prompts.texts.size(), 1u);
    const std::string made = wiztest::PictureFolder() + "/Locked Day";
    EXPECT_EQ(prompts.texts[0], WithSystemCause(FormatImportString(IDS_IMPORT_DST_NOT_MADE, made), ERROR_WRITE_PROTECT));
    EXPECT_NE(prompts.texts[0], FormatImportString(IDS_IMPORT_DST_NOT_MADE, made)) << "the cause is told";
    EXPECT_EQ(host.chosen, 0);
    EXPECT_NE(window->GetSafeHwnd(), nullptr);
}

// The camera picked in the first step is gone by the start (unplugged, so
// the step's own device list no longer has it): the user is told it could
// not be found or opened, not only that nothing came; no folder is left and
// the step stays.
TEST_F(DestinationStep, ADevicePickedButGoneByTheStartSaysSo)
{
    wiztest::ScriptedPrompts prompts;
    ImportSelectDstWnd* destination = Open(1);
    ASSERT_EQ(destination->GetDeviceIndex(), -1) << "no such device in the step's list";
    SetName("Gone Camera");
    ClickStart();
    ASSERT_TRUE(PumpUntil([&] { return !prompts.texts.empty() && !destination->IsTransferring(); }));
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], LoadImportString(IDS_IMPORT_DEVICE_NOT_OPENED));
    EXPECT_FALSE(fs::exists(wiztest::PictureFolder() + "/Gone Camera")) << "the empty folder goes again";
    EXPECT_EQ(host.chosen, 0);
    EXPECT_TRUE(::IsWindowEnabled(destination->GetSafeHwnd())) << "the step can be used again";
}

// The step makes no folder for a card that is not there: none is left empty
// to take the name, and with the card back the same name is taken.
TEST_F(DestinationStep, ACardTakenOutBeforeTheStartIsToldAndTheStepStays)
{
    const std::string photo = dir / "card/DCIM/100MSDCF/DSC00001.JPG";
    files.Add(photo.c_str());
    wiztest::ScriptedPrompts prompts;
    Open();
    SetName("Gone");
    ClickStart();
    ASSERT_EQ(prompts.texts.size(), 1u);
    EXPECT_EQ(prompts.texts[0], FormatImportString(IDS_IMPORT_SOURCE_GONE, dir / "card/DCIM/100MSDCF"));
    EXPECT_EQ(host.chosen, 0);
    EXPECT_FALSE(fs::exists(wiztest::PictureFolder() + "/Gone")) << "an empty folder took the name";

    WriteTestJpeg(photo, 40);
    prompts.texts.clear();
    ClickStart();
    ASSERT_TRUE(PumpUntil([this] { return host.chosen == 1; })) << (prompts.texts.empty() ? "" : prompts.texts[0]);
    EXPECT_TRUE(fs::exists(wiztest::PictureFolder() + "/Gone/DSC00001.JPG"));
}

// A library whose disk is full refuses the photos of a card import. The copy
// went well and the review follows, but the end message does not tell of an
// import well done: it names the photos that are not in the library.
TEST_F(DestinationStep, TheEndMessageNamesThePhotosTheLibraryRefused)
{
    SmallDisk disk(dir / "library", 1 << 20);
    if (!disk.Why().empty())
        GTEST_SKIP() << "no disk to fill under the library: " << disk.Why();
    db.reset();
    db = std::make_unique<DbManager>(dir / ("library/" + std::string(DbManager::kFileName)));
    ASSERT_GT(db->CreateKeyword(0, LoadImportString(IDS_KEYWORD_FOLDERS).c_str()), 0);
    TestCard card(dir.path());
    PickCardPhotos(card, 3);
    disk.Fill();
    PicturedMessages messages("destination-not-in-library");
    Open();
    SetName("Trip");
    ClickStart();
    ASSERT_TRUE(PumpUntil([this] { return host.chosen == 1; })) << "the photos were copied: the review follows";

    const std::string folder = wiztest::PictureFolder() + "/Trip";
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_NE(messages.texts[0], FormatImportString(IDS_IMPORT_AUTO_DONE, folder));
    EXPECT_NE(messages.texts[0].find(folder), std::string::npos);
    int refused = 0;
    for (int i = 1; i <= 3; ++i) {
        const std::string photo = "DSC0000" + std::to_string(i) + ".JPG";
        ASSERT_TRUE(fs::exists(folder + "/" + photo));
        if (db->GetPhotoID((folder + "/" + photo).c_str(), TRUE) < 1) {
            ++refused;
            EXPECT_NE(messages.texts[0].find("\n" + photo), std::string::npos) << photo << " is named";
        }
    }
    EXPECT_GT(refused, 0) << "the full disk refused the photos";
    ASSERT_EQ(messages.pictures.size(), 1u);
    EXPECT_FALSE(messages.pictures[0].empty());
}

} // namespace
