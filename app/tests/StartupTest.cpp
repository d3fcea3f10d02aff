// The start-up of the application object in this process: the suite's guards,
// a second start, and a whole start to the main window and its orderly end.
#include "AppTestSupport.h"

#include "uikit/tests/UiTest.h"

#include "app/InstanceLock.h"
#include "app/LumarchiveApp.h"
#include "app/MainFrame.h"
#include "app/SecondStart.h"
#include "appframe/LumarchiveSceneManager.h"
#include "appframe/ShellText.h"
#include "resources/app_ids.h"
#include "resources/photodb_ids.h"

#include "browser/DateChangeDlg.h"
#include "photodb/ConvertingMutex.h"
#include "photodb/DbManager.h"
#include "photodb/DbStrings.h"
#include "photodb/FolderRecords.h"
#include "photodb/LinkRecords.h"
#include "photodb/PhotoRecords.h"
#include "photodb/RecordRef.h"
#include "photodb/tests/PhotoFiles.h"
#include "import/tests/ImportPictures.h"
#include "import/tests/ImportTestSupport.h"
#include "import/ui/ImportSettingsDlg.h"
#include "editor/MaterialImage.h"

#include "env/AppEnv.h"
#include "env/PathFunctions.h"
#include "env/PrivateMessages.h"
#include "env/RegKey.h"
#include "env/tests/StepKill.h"
#include "env/TextFunctions.h"
#include "duzo_exif.h"
#include "kernel.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

// The application with its message boxes answered and kept.
class TestApp : public CLumarchiveApp {
public:
    explicit TestApp(std::vector<std::string> arguments = {})
    {
        for (const std::string& argument : arguments)
            m_arguments.Add(argument.c_str());
    }
    int DoMessageBox(LPCSTR prompt, UINT type, UINT) override
    {
        messages.push_back(prompt);
        types.push_back(type);
        return answer;
    }
    BOOL OpenLibrary() override
    {
        libraryOpened = true;
        return CLumarchiveApp::OpenLibrary();
    }
    std::vector<std::string> messages;
    std::vector<UINT> types;
    int answer { IDOK };
    bool libraryOpened { false };
};

class Startup : public ::testing::Test {
protected:
    uitest::PrivateRegistry m_registry;
};

TEST_F(Startup, RefusedWhileTheSuitesSetUpToolRuns)
{
    HANDLE tool = CreateMutex(nullptr, FALSE, CLumarchiveApp::kInitToolMutex);
    TestApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.messages, (std::vector<std::string> { std::string(LoadShellText(IDS_INIT_TOOL_RUNNING)) }));
    EXPECT_FALSE(app.libraryOpened);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(app.ExitInstance(), 1);
    CloseHandle(tool);
}

TEST_F(Startup, RefusedWhileTheLibraryIsConverted)
{
    ConvertingMutex converting;
    ASSERT_TRUE(converting.Acquire());
    TestApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.messages, (std::vector<std::string> { std::string(LoadShellText(IDS_DATABASE_CONVERTING)) }));
    EXPECT_FALSE(app.libraryOpened);
    EXPECT_EQ(app.ExitInstance(), 1);
}

TEST_F(Startup, AResourceFileThatCannotBeReadStopsTheStartNamingIt)
{
    const std::string damaged = apptest::NewFolder("resources") + "/LumarchiveRes";
    std::ofstream(damaged) << "not a resource file";
    setenv("LUM_RESOURCE_FILE", damaged.c_str(), 1);
    TestApp app;
    EXPECT_FALSE(app.InitInstance());
    unsetenv("LUM_RESOURCE_FILE");
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_NE(app.messages[0].find(damaged), std::string::npos) << app.messages[0];
    EXPECT_FALSE(app.libraryOpened);
    EXPECT_EQ(app.ExitInstance(), 1);
}

// The lock file of this process's library, which a running instance holds.
std::string LibraryLockPath()
{
    return InstanceLock::PathFor(AddBackslash(AppEnv::Instance()->GetUserDataPath()) + DbManager::kFileName);
}

TEST_F(Startup, ASecondStartHandsItsLineToTheFirstAndEndsQuietly)
{
    HANDLE first = CreateMutex(nullptr, TRUE, CLumarchiveApp::kInstanceMutex);
    InstanceLock running; // the first instance runs the library
    ASSERT_EQ(running.Take(LibraryLockPath()), InstanceLock::Result::Taken);
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), "first", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                                200, nullptr, nullptr));
    ::SetProp(window.GetSafeHwnd(), "lumarchive", reinterpret_cast<HANDLE>(1));
    {
        TestApp app({ "-regist", "/photos/winter" });
        EXPECT_FALSE(app.InitInstance());
        EXPECT_TRUE(app.messages.empty());
        EXPECT_FALSE(app.libraryOpened);
        EXPECT_EQ(app.ExitInstance(), 0);
    }
    MSG message;
    ASSERT_TRUE(::PeekMessage(&message, window.GetSafeHwnd(), WM_SECOND_INSTANCE_ARGS, WM_SECOND_INSTANCE_ARGS,
                              PM_REMOVE));
    LumarchiveCommandLineInfo line;
    ASSERT_TRUE(second_start::ReadHandOff(static_cast<DWORD>(message.lParam), line));
    EXPECT_STREQ(line.m_regist.value, "/photos/winter");
    ::RemoveProp(window.GetSafeHwnd(), "lumarchive");
    window.DestroyWindow();
    CloseHandle(first);
}

// The library's instance lock is held, and no window of its holder is found.
// A holder of another session (another login) runs the library out of reach:
// the start says so and ends without opening it, whether or not an instance
// of this session runs (another home's, which keeps the mutex). A holder of
// this session is still starting: the start ends quietly, as it always has.
TEST_F(Startup, ALibraryRunByAnInstanceOutOfReachIsNotOpened)
{
    const std::string lock = LibraryLockPath();
    // The running instance's date change in progress: a start that ran would
    // take its journal for one a kill left, finish it and remove it.
    const std::string journal = std::string(AppEnv::Instance()->GetUserDataPath()) + "/DateChange.journal";
    std::ofstream(journal) << "the running instance's change";
    struct Case {
        const char* what;
        bool otherSession;
        bool instanceInSession;
    };
    for (const Case& c : { Case { "another login's", true, false },
                           Case { "another login's, with another home's here", true, true },
                           Case { "this session's, still starting", false, false } }) {
        SCOPED_TRACE(c.what);
        InstanceLock holder;
        ASSERT_EQ(holder.Take(lock), InstanceLock::Result::Taken);
        if (c.otherSession) {
            // What a holder started with another runtime folder writes.
            std::ofstream(lock, std::ios::trunc) << GetCurrentProcessId() << "\n/run/user/other|||\n";
        }
        HANDLE neighbour = c.instanceInSession ? CreateMutex(nullptr, TRUE, CLumarchiveApp::kInstanceMutex) : nullptr;
        TestApp app({ "-regist", "/photos/winter" });
        EXPECT_FALSE(app.InitInstance());
        EXPECT_FALSE(app.libraryOpened);
        EXPECT_EQ(app.m_pMainWnd, nullptr);
        if (c.otherSession) {
            ASSERT_EQ(app.messages.size(), 1u);
            EXPECT_NE(app.messages[0].find(DbManager::kFileName), std::string::npos) << app.messages[0];
            EXPECT_EQ(app.ExitInstance(), 1);
        } else {
            EXPECT_TRUE(app.messages.empty());
            EXPECT_EQ(app.ExitInstance(), 0);
        }
        EXPECT_EQ(InstanceLock::Holder(lock).processId, GetCurrentProcessId()) << "the lock stays its holder's";
        EXPECT_TRUE(std::filesystem::exists(journal)) << "the running instance's writes are left alone";
        if (neighbour)
            CloseHandle(neighbour);
        // Neither did the start keep the single-instance mutex, which would
        // make the next start of this session take it for a first instance.
        HANDLE mutex = CreateMutex(nullptr, FALSE, CLumarchiveApp::kInstanceMutex);
        EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        CloseHandle(mutex);
    }
    std::filesystem::remove(journal);
}

// Hands a line to the running first instance as a second start would.
LRESULT HandOver(CWnd* main, const LumarchiveCommandLineInfo& line, DWORD threadId)
{
    EXPECT_TRUE(second_start::WriteHandOff(line, second_start::HandOffPath(threadId)));
    return main->SendMessage(WM_SECOND_INSTANCE_ARGS, 0, static_cast<LPARAM>(threadId));
}

TEST_F(Startup, RunsToTheMainWindowActsOnItsLinesAndEndsInOrder)
{
    const std::string folder = apptest::NewFolder("Summer") + "/Summer";
    std::filesystem::create_directories(folder);
    TestApp app({ "-regist", folder });
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.m_pMainWnd, nullptr);
    EXPECT_TRUE(app.m_pMainWnd->IsWindowVisible());
    EXPECT_TRUE(app.libraryOpened);
    CString title;
    app.m_pMainWnd->GetWindowText(title);
    EXPECT_STREQ(title, "Lumarchive ");
    EXPECT_NE(lum::editor::GetMaterialFilterHost(), nullptr) << "the editor's pictures reach the program's filters";

    // "regist" filed the folder under the folders' keyword and pointed the browser at it.
    DbManager* library = DbManager::Instance();
    std::vector<RegisteredFolderRow> rows;
    library->GetRegisteredFolders(rows);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.FolderPath == folder; }));
    const int keyword = library->GetKeywordID("Summer", TRUE);
    EXPECT_GT(keyword, 0);
    GlobalValues& values = CLumarchiveSceneManager::GetInstance()->GetValues();
    std::string uri;
    values.GetString("Current URI", uri);
    EXPECT_NE(uri.find("/" + std::to_string(keyword)), std::string::npos) << uri;

    // A folder of a name already taken becomes "name (0)"; the hand-over of a
    // second start acts like a start.
    auto* main = static_cast<CMainFrame*>(app.m_pMainWnd);
    const std::string other = apptest::NewFolder("Other") + "/Summer";
    std::filesystem::create_directories(other);
    LumarchiveCommandLineInfo regist;
    regist.m_regist = { TRUE, other.c_str() };
    EXPECT_EQ(HandOver(main, regist, 0x71000001), TRUE);
    EXPECT_GT(library->GetKeywordID("Summer (0)", TRUE), 0);

    // An online-album invitation: stored once; the same id again is refused.
    const std::string invitation = apptest::NewFolder("invite") + "/album.qzv";
    std::ofstream(invitation) << "Holiday album\nABC-123\n";
    LumarchiveCommandLineInfo invite;
    invite.m_strFileName = invitation.c_str();
    app.messages.clear();
    HandOver(main, invite, 0x71000002);
    HandOver(main, invite, 0x71000003);
    EXPECT_EQ(app.messages,
              (std::vector<std::string> { std::string(LoadShellText(IDS_INVITATION_ASK)),
                                          std::string(LoadShellText(IDS_INVITATION_STORED)),
                                          std::string(LoadShellText(IDS_INVITATION_ASK)),
                                          std::string(LoadShellText(IDS_INVITATION_KNOWN)) }));
    std::string name;
    RegKey(RegKey::UserProgramVersion, "GlimmerpostInvitation\\Inv000").GetString("Name", name);
    EXPECT_EQ(name, "Holiday album");

    // While a print layout is being edited a hand-over is dropped.
    values.SetInt32("Current core", 1);
    LumarchiveCommandLineInfo dropped;
    dropped.m_regist = { TRUE, folder.c_str() };
    EXPECT_EQ(HandOver(main, dropped, 0x71000004), 0);
    values.SetInt32("Current core", 0);

    main->PostMessage(WM_CLOSE);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(CLumarchiveSceneManager::Existing(), nullptr);
    EXPECT_EQ(lum::editor::GetMaterialFilterHost(), nullptr);
    DWORD showCmd = 0;
    EXPECT_TRUE(RegKey(RegKey::UserProgramVersion, "WindowPlacement").GetDWORD("ShowCmd", &showCmd));
    std::string move;
    RegKey(RegKey::UserProgramVersion, "Settings\\GlobalValues").GetString("UI Object Move", move);
    EXPECT_EQ(move, "true") << "the global values are persisted as the scene manager goes";
}

// What the library refused during an import (its disk was full) is noted in
// the settings; the next start files it: the folder registered with its
// keyword under the import keyword, the photo under that keyword.
TEST_F(Startup, PhotosTheLibraryRefusedInAnImportAreFiledAtTheNextStart)
{
    DbManager* library = DbManager::Instance();
    ASSERT_TRUE(library->MarkFirstRunFinished());
    if (library->GetKeywordID("Folders", TRUE) < 1) {
        ASSERT_GT(library->CreateKeyword(0, "Folders"), 0);
    }
    const std::string folder = apptest::NewFolder("refused") + "/Lake";
    const std::string photo = folder + "/DSC00001.JPG";
    WriteTestJpeg(photo, 60);
    RegKey(RegKey::UserProgram, "Acquire\\Library Refused Folders").SetString(folder.c_str(), "Lake");
    RegKey(RegKey::UserProgram, "Acquire\\Library Refused Photos").SetString(photo.c_str(), "Lake");

    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.m_pMainWnd, nullptr);
    const int keyword = library->GetKeywordID("Lake", TRUE);
    EXPECT_GT(keyword, 0);
    const int photoId = library->GetPhotoID(photo.c_str(), TRUE);
    EXPECT_GT(photoId, 0);
    RecordRef filed(new GetPhotoListByKeyword(nullptr, nullptr, keyword));
    ASSERT_TRUE(library->Submit(filed.Get(), nullptr, TRUE) && filed->GetPhotoIDs());
    EXPECT_EQ(*filed->GetPhotoIDs(), std::vector<int32_t> { photoId });
    std::vector<RegisteredFolderRow> rows;
    library->GetRegisteredFolders(rows);
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.FolderPath == folder; }));
    for (const char* noted : { "Acquire\\Library Refused Folders", "Acquire\\Library Refused Photos" }) {
        std::vector<std::string> left;
        RegKey(RegKey::UserProgram, noted).EnumStringValues(left);
        EXPECT_TRUE(left.empty()) << noted;
    }
    app.m_pMainWnd->PostMessage(WM_CLOSE);
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(Startup, AnAutoPlayStartRestoresTheWindowAndAsksForTheAutomaticImport)
{
    // The options are not asked (the user chose so); the import's messages
    // (no card there) are answered.
    RegKey(RegKey::UserProgramVersion, ImportSettingsDlg::kSettingsKey).SetDWORD(ImportSettingsDlg::kSuppressValue, 1);
    RecordingPrompts prompts;
    TestApp app({ "-AutoPlay", "/media/card" });
    ASSERT_TRUE(app.InitInstance());
    CWnd* main = app.m_pMainWnd;
    EXPECT_TRUE(main->IsWindowVisible());
    EXPECT_FALSE(main->IsIconic());
    GlobalValues& values = CLumarchiveSceneManager::GetInstance()->GetValues();
    std::string drive;
    values.GetString("AutoPlay Drive", drive);
    EXPECT_EQ(drive, "/media/card");
    EXPECT_TRUE(values.GetBool("Import Auto Acquire")) << "automatic import is the stored choice";
    uitest::Pump();
    EXPECT_FALSE(values.GetBool("Import Auto Acquire")) << "the browser took the import on";
    EXPECT_EQ(prompts.texts, std::vector<std::string> { FormatImportString(IDS_IMPORT_NO_MEDIUM, "/media/card") });
    main->PostMessage(WM_CLOSE);
    EXPECT_EQ(app.Run(), 0);
}

// The child of the start test below: a photo's date change cut off between
// its file and its library row.
TEST(StartupChild, DateChangeCutOff)
{
    const char* photo = std::getenv("LUM_TEST_CUT_OFF_PHOTO");
    if (!steptest::KillPointChosen() || !photo)
        GTEST_SKIP() << "runs only as the child of AStartPutsRightWhatAKillLeftHalfDone";
    DateChangeEntry entry = datechange::LoadEntry(photo);
    entry.newDate = COleDateTime(2012, 3, 4, 5, 6, 0);
    datechange::WriteDateChanges({ entry }, nullptr);
}

// What a kill left half done is put right by the next start, before its
// window shows: the photo's date change is finished, so that its Exif block
// and its library row agree, and the temporaries of writes cut off are gone
// from the pictures folder, the folders right below it and the registered
// folders. The photos beside them stay.
TEST_F(Startup, AStartPutsRightWhatAKillLeftHalfDone)
{
    const std::string pictures = AppEnv::Instance()->GetMyPicturesPath();
    const std::string imported = pictures + "/2024-05-01";
    const std::string registered = apptest::NewFolder("Registered");
    std::filesystem::create_directories(imported);
    DbManager* library = DbManager::Instance();
    // The import registered its destination; the other folder was registered by hand.
    for (const std::string& known : { imported, registered }) {
        RecordRef folder(new CreateRegisterFolderRecor(nullptr, known.c_str(), FALSE));
        ASSERT_TRUE(library->Submit(folder.Get(), nullptr, TRUE));
    }
    const std::string photo = registered + "/IMG_0007.JPG";
    phototest::WriteBytes(photo, phototest::ExifJpeg("2004:05:01 10:00:00", "2004:05:01 10:00:00", ""));
    ASSERT_TRUE(library->AddPhotoFile(photo.c_str()));
    const std::string kept = imported + "/IMG_0001.JPG";
    phototest::WriteBytes(kept, phototest::PlainJpeg());
    const std::vector<std::string> leftovers = { pictures + "/a.jpg.lumtmp-Qw3rty", kept + ".lumcopy-x1y2z3",
                                                 registered + "/$00001a2f00$.JPG" };
    for (const std::string& path : leftovers)
        phototest::WriteBytes(path, phototest::PlainJpeg());

    setenv(apptest::kSharedAreaVariable, apptest::AreaRoot().c_str(), 1);
    setenv("LUM_TEST_CUT_OFF_PHOTO", photo.c_str(), 1);
    const steptest::ChildEnd end =
        steptest::RunChildKilledAt("app_tests", "StartupChild.DateChangeCutOff", "date-change.file-written");
    unsetenv("LUM_TEST_CUT_OFF_PHOTO");
    unsetenv(apptest::kSharedAreaVariable);
    ASSERT_TRUE(end.killed);
    auto rowDate = [&] {
        RecordRef query(new GetPhotoPhotoDate(photo.c_str(), nullptr));
        library->Submit(query.Get(), nullptr, TRUE);
        return static_cast<GetPhotoPhotoDate*>(query.Get())->GetDate();
    };
    ASSERT_STREQ(TExifFile(photo.c_str()).GetDateTime(), "2012:03:04 05:06:00") << "the file was written";
    ASSERT_EQ(rowDate().wYear, 2004) << "the library was not";

    TestApp app;
    ASSERT_TRUE(app.InitInstance());
    EXPECT_STREQ(TExifFile(photo.c_str()).GetDateTime(), "2012:03:04 05:06:00");
    const SYSTEMTIME row = rowDate();
    EXPECT_EQ(row.wYear, 2012);
    EXPECT_EQ(row.wMinute, 6);
    for (const std::string& path : leftovers)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_TRUE(std::filesystem::exists(photo));
    app.m_pMainWnd->PostMessage(WM_CLOSE);
    EXPECT_EQ(app.Run(), 0);
}

// The offer of picture folders during the start, seen from inside its own
// loop: how many messages the user had read by then; the offer is declined.
struct FolderOfferWatch {
    static inline const std::vector<std::string>* messages = nullptr;
    static inline int toldBefore = -1;
    static void CALLBACK Look(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND offer = GetActiveWindow();
        if (toldBefore >= 0 || !offer || !IsWindowVisible(offer) || !::GetDlgItem(offer, IDC_FOLDER_CHECKLIST_LIST))
            return;
        toldBefore = static_cast<int>(messages->size());
        ::PostMessage(offer, WM_COMMAND, IDCANCEL, 0);
    }
};

// A damaged library is set aside and a new one started, whose first run
// offers the picture folders again: the user is told of the damage and of the
// copy kept before being asked about the folders, not after.
TEST_F(Startup, ADamagedLibraryIsToldBeforeItsFoldersAreOfferedAgain)
{
    const char* data = AppEnv::Instance()->GetUserDataPath();
    const char* pictures = AppEnv::Instance()->GetMyPicturesPath();
    ASSERT_TRUE(data && pictures);
    const std::string library = std::string(data) + "/" + DbManager::kFileName;
    std::ofstream(library, std::ios::binary) << "not a library at all" + std::string(8000, 'x');
    WriteTestJpeg(std::string(pictures) + "/Trip/DSC00001.JPG", 60);

    TestApp app;
    FolderOfferWatch::messages = &app.messages;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &FolderOfferWatch::Look);
    ASSERT_TRUE(app.InitInstance());
    KillTimer(nullptr, timer);
    EXPECT_EQ(FolderOfferWatch::toldBefore, 1) << "the folders were offered, after the damage was told";
    ASSERT_FALSE(app.messages.empty());
    EXPECT_EQ(app.messages[0], FormatDbString(IDS_LIBRARY_DAMAGED, library + ".old0"));
    app.m_pMainWnd->PostMessage(WM_CLOSE);
    EXPECT_EQ(app.Run(), 0);
}

TEST_F(Startup, SystemErrorsAreShownInTheProgramsMessageBox)
{
    TestApp app;
    EXPECT_EQ(ShowSystemErrorMessage(0), 0);
    EXPECT_TRUE(app.messages.empty());
    app.answer = IDOK;
    EXPECT_EQ(ShowSystemErrorMessage(ERROR_FILE_NOT_FOUND), IDOK);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_FALSE(app.messages[0].empty());
    EXPECT_EQ(app.types[0] & 0x70, static_cast<UINT>(MB_ICONWARNING));
}

} // namespace
