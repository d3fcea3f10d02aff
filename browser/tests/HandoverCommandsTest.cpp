// The browse window handing its photos on, driven as a person does: a
// double-click opens the viewer on the folder's photos at the clicked one,
// View with nothing to show says so, Print hands every photo with the
// selected ones marked, the slide show gets a list of every photo when none is
// selected, and the "open with" menu lists the desktop's and the user's
// applications.
#include "browser/LumarcSceneBrowse.h"
#include "browser/OpenWithMenu.h"
#include "browser/UIFolderSelectDialog.h"
#include "browser/UIShellFolderCtrl.h"
#include "import/ImportPrompts.h"
#include "kernel/MountTable.h"

#include "BrowseSceneFixture.h"
#include "online/tests/FakeGPCore.h"
#include "online/GlimmerpostService.h"
#include "online/VLGPCmdSet.h"
#include "BrowserTestSupport.h"
#include "DialogSteps.h"
#include "uikit/tests/ModalSteps.h"
#include "appframe/LumarchiveSceneManager.h"
#include "appframe/SceneTable.h"
#include "apphandover/ExternalApp.h"
#include "browser/CalendarViewWnd.h"
#include "browser/UIThumbnailListWnd.h"
#include "browser/UILinkBar.h"
#include "editor_ui/DecorCore.h"
#include "print/PrintCore.h"
#include "resources/app_ids.h"
#include "env/AppEnv.h"
#include "env/Mutex.h"
#include "env/PrivateMessages.h"
#include "env/RegKey.h"
#include "render/DataCacheManager.h"
#include "render/RenderCell.h"
#include "render/WrapCoreList.h"
#include "resources/browser_handover_ids.h"
#include "resources/browser_ids.h"
#include "resources/converter_ids.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/FlatPopupMenuManager.h"
#include "uikit/UIMenuButton.h"
#include "uikit/tests/ModalDialogRun.h"
#include "uikit/tests/UiTest.h"

#include "duzo_exif.h"
#include "test_cut_photos.h"
#include "test_oriented_photos.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

// The installation's language, which the environment reads once at its start.
struct AppEnvTestAccess {
    static void SetJapanese(BOOL japanese) { AppEnv::Instance()->m_isJapanese = japanese; }
};

namespace {

// The scenes a switch reached, by row of the scene table.
std::vector<std::string>& ScenesEntered()
{
    static std::vector<std::string> entered;
    return entered;
}

template <int Row> class EnteredScene : public SceneInterface {
public:
    SceneWnd* Create(CWnd**) override
    {
        ScenesEntered().push_back(scenes::kRows[Row].group);
        return nullptr; // the switch is all the test looks at
    }
};

template <int Row> std::unique_ptr<SceneInterface> MakeEnteredScene() { return std::make_unique<EnteredScene<Row>>(); }

using modalsteps::MessageBoxWatch;
using modalsteps::ShownWindow;
using modalsteps::WhileModal;

class HandoverCommands : public browsertest::BrowseSceneFixture {
protected:
    HandoverCommands() : BrowseSceneFixture("handover") { }
    void SetUp() override
    {
        ScenesEntered().clear();
        MessageBoxWatch::Seen().clear();
        CLumarchiveSceneManager::ControllerFactories factories {};
        factories[1] = &MakeEnteredScene<1>; // PRINTPHOTO/SELECT_PHOTOS
        factories[4] = &MakeEnteredScene<4>; // ACQUISITION/SELECT_DEVICE
        factories[7] = &MakeEnteredScene<7>; // VIEWER/VIEW
        // The scene reads its settings from the process's scene manager: it is
        // made before the scene and outlives it.
        m_manager = std::make_unique<CLumarchiveSceneManager>(factories);
        BrowseSceneFixture::SetUp();
    }
    void TearDown() override
    {
        BrowseSceneFixture::TearDown();
        m_manager.reset();
    }
    void ShowPhotos(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string path = m_folder / ("photo" + std::to_string(i + 1) + ".jpg");
            ASSERT_TRUE(browsertest::WriteJpeg(path, 160, 120, static_cast<BYTE>(40 + 40 * i)));
            m_paths.push_back(path);
        }
        ShowLocation(m_folder.path(), count);
    }
    // Opens `location` and waits until its `count` items are listed.
    void ShowLocation(const std::string& location, int count)
    {
        m_scene->Navigate(location.c_str(), TRUE, nullptr);
        ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == count; }));
        browsertest::Settle(300);
    }
    // The cell showing a photo (the list sorts by its own rule).
    RenderCell* CellOf(const std::string& path)
    {
        for (RenderCell* cell : List().GetCells())
            if (cell->GetItem() && cell->GetItem()->GetPath() && path == cell->GetItem()->GetPath())
                return cell;
        return nullptr;
    }
    void ClickPhoto(const std::string& path, WPARAM keys = 0, bool twice = false)
    {
        RenderCell* cell = CellOf(path);
        ASSERT_NE(cell, nullptr) << path;
        const RECT& rect = *cell->GetHitRect();
        const POINT middle { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
        browsertest::Click(List().m_hWnd, middle, keys);
        if (twice) {
            const POINT screen = browsertest::ToScreen(List().m_hWnd, middle);
            lum::user::InjectMouse(WM_LBUTTONDOWN, screen, keys | MK_LBUTTON);
            lum::user::InjectMouse(WM_LBUTTONUP, screen, keys);
            lum::user::PumpUntilIdle();
        }
    }
    GlobalValues& Values() { return m_manager->GetValues(); }
    // A step that answers the box shown once the converter has closed,
    // keeping its texts in `question`.
    std::function<bool()> AnswerTheConvertersQuestion(std::string& question, WPARAM answer)
    {
        return [this, &question, answer] {
            HWND box = GetActiveWindow();
            if (!box || ShownWindow("Convert Photos") || box == m_frame.m_hWnd || !IsWindowVisible(box))
                return false;
            for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
                question += uitest::WindowText(child) + "|";
            PostMessage(box, WM_COMMAND, answer, 0);
            return true;
        };
    }
    // The toolbar's Rotate tapped and "Rotate Right" chosen from its menu by
    // the keys; `shot` names a picture of the menu when given. The caller
    // answers the question that follows.
    void RotateRightFromTheToolbar(UIMenuButton* rotate, DWORD settle, const char* shot = nullptr)
    {
        WhileModal steps({ [&] {
            HWND popup = rotate->GetMenu()->GetWindow();
            if (!popup || !::IsWindowVisible(popup))
                return false;
            if (shot)
                browsertest::SaveShot(popup, shot);
            for (UINT key : { VK_DOWN, VK_RETURN }) {
                lum::user::InjectKey(key, true);
                lum::user::InjectKey(key, false);
            }
            return true;
        } });
        browsertest::Click(rotate->m_hWnd, POINT { 20, 20 });
        browsertest::Settle(settle);
    }

    std::vector<std::string> m_paths;
    std::unique_ptr<CLumarchiveSceneManager> m_manager;
};

TEST_F(HandoverCommands, TheBrowserReleasesTheItemsLeftForTheViewerWhenItIsEnteredAgain)
{
    ShowPhotos(2);
    ClickPhoto(m_paths[0], 0, true);
    ASSERT_TRUE(browsertest::PumpUntil([] { return !ScenesEntered().empty(); }));
    std::weak_ptr<WrapCoreList> left = Values().ShareCurrentItems();
    ASSERT_FALSE(left.expired());

    m_scene->DestroyWindow();
    m_scene = std::make_unique<LumarcSceneBrowse>(&m_history);
    ASSERT_TRUE(m_scene->CreateScene(nullptr, &m_frame, 125));
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Values().GetCurrentItems(), nullptr);
    EXPECT_TRUE(left.expired()) << "the list and its items are freed";
}

TEST_F(HandoverCommands, ADoubleClickOpensTheViewerOnEveryPhotoAtTheClickedOne)
{
    ShowPhotos(3);
    ClickPhoto(m_paths[1], 0, true);
    ASSERT_TRUE(browsertest::PumpUntil([] { return !ScenesEntered().empty(); }));
    EXPECT_EQ(ScenesEntered(), std::vector<std::string> { "VIEWER" });
    WrapCoreList* items = Values().GetCurrentItems();
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->Count(), 3);
    ASSERT_NE(items->GetCurrent(), nullptr);
    EXPECT_EQ(std::string(items->GetCurrent()->GetPath()), m_paths[1]);
}

TEST_F(HandoverCommands, ViewWithoutPhotosSaysSoAndStays)
{
    std::filesystem::create_directories(m_folder / "only a folder");
    m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1; }));
    MessageBoxWatch watch;
    m_scene->RunCommand(ID_OPEN_VIEWER);
    EXPECT_TRUE(ScenesEntered().empty());
    ASSERT_EQ(MessageBoxWatch::Seen().size(), 1u);
    EXPECT_NE(MessageBoxWatch::Seen()[0].find("no photos"), std::string::npos) << MessageBoxWatch::Seen()[0];
}

TEST_F(HandoverCommands, PrintHandsEveryPhotoWithTheSelectedOnesMarked)
{
    ShowPhotos(5);
    ClickPhoto(m_paths[1]);
    ClickPhoto(m_paths[3], MK_CONTROL);
    m_scene->RunCommand(ID_PRINT);
    EXPECT_EQ(ScenesEntered(), std::vector<std::string> { "PRINTPHOTO" });
    const PrintPhotoList& photos = Values().GetPrintPhotos();
    ASSERT_EQ(photos.size(), 5u);
    int marked = 0;
    for (const PrintPhotoEntry& photo : photos) {
        const bool chosen = photo.path == m_paths[1] || photo.path == m_paths[3];
        EXPECT_EQ(photo.selected != FALSE, chosen) << photo.path;
        marked += photo.selected ? 1 : 0;
    }
    EXPECT_EQ(marked, 2);
}

// The slide-show program: a script of the test's own that keeps its arguments
// and the list it was given, in the returned file. The environment keeps the
// path it first finds for the process's lifetime: empty when it found another.
// `lasting`: the program then runs, as a slide show does, until "stop" appears
// beside it (30 seconds at most), each start adding a line to "starts".
std::string InstallSlideShowStandIn(bool lasting = false)
{
    static const std::string suite = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "slidereel.XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
    const std::string program = suite + "/Slidereel.exe";
    const std::string mark = suite + "/arguments";
    std::filesystem::remove(mark);
    std::ofstream script(program);
    script << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << mark << ".new'\ncat \"$1\" >> '" << mark
           << ".new'\nmv '" << mark << ".new' '" << mark << "'\n";
    if (lasting)
        script << "echo $$ >> '" << suite << "/starts'\ni=0\nwhile [ ! -e '" << suite
               << "/stop' ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done\n";
    script.close();
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    if (!RegKey(RegKey::MachineProduct, "Slidereel").SetString("RootPath", suite.c_str()))
        return {};
    return AppEnv::Instance()->GetSlidereelExePath() == program ? mark : std::string();
}

std::vector<std::string> LinesOf(const std::string& path)
{
    std::ifstream written(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(written, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(HandoverCommands, TheSlideShowGetsAListOfEveryPhotoWhenNoneIsSelected)
{
    const std::string mark = InstallSlideShowStandIn();
    if (mark.empty())
        GTEST_SKIP() << "this process found another slide-show program earlier";

    ShowPhotos(3);
    m_scene->RunCommand(ID_SLIDE_SHOW);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return std::filesystem::exists(mark); }));
    const std::vector<std::string> lines = LinesOf(mark);
    ASSERT_EQ(lines.size(), 4u) << "the list file's name, then its three photos";
    std::vector<std::string> listed(lines.begin() + 1, lines.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, m_paths);
}

// Two quick taps on the toolbar's Slide show (the second coming as a double
// click, which the button takes as a press) started two slide shows, one over
// the other. The second tap finds the first slide show coming up and starts
// none; once it has ended, Slide show starts one again.
TEST_F(HandoverCommands, TwoQuickTapsOnSlideShowStartOneSlideShow)
{
    const std::string mark = InstallSlideShowStandIn(true);
    if (mark.empty())
        GTEST_SKIP() << "this process found another slide-show program earlier";
    const std::filesystem::path suite = std::filesystem::path(mark).parent_path();
    std::filesystem::remove(suite / "starts");
    std::filesystem::remove(suite / "stop");
    const auto starts = [&] { return LinesOf(suite / "starts").size(); };
    // Whatever happens, the stand-ins end with the test.
    struct Stop {
        std::filesystem::path file;
        ~Stop() { TempDir::Write(file, ""); }
    } stop { suite / "stop" };

    ShowPhotos(2);
    CWnd* button = m_scene->GetToolbarButton(ID_SLIDE_SHOW);
    ASSERT_NE(button, nullptr);
    CRect rect;
    button->GetClientRect(&rect);
    for (int tap = 0; tap < 2; ++tap)
        browsertest::Click(button->m_hWnd, rect.CenterPoint());
    ASSERT_TRUE(browsertest::PumpUntil([&] { return starts() >= 1; }));
    browsertest::Settle(1500);
    EXPECT_EQ(starts(), 1u) << "two slide shows started";

    // Ended, the next tap (later than a double click) starts another.
    TempDir::Write(suite / "stop", "");
    browsertest::Settle(GetDoubleClickTime() + 500);
    std::filesystem::remove(suite / "stop");
    browsertest::Click(button->m_hWnd, rect.CenterPoint());
    EXPECT_TRUE(browsertest::PumpUntil([&] { return starts() >= 2; })) << "no slide show after the first ended";
    TempDir::Write(suite / "stop", "");
    browsertest::Settle(500);
}

// A list file holds one path a line: a photo whose name holds a line break
// (it came so from a card or an archive) cannot be written there. Written as
// it stands, it named two other files to the receiving program; it is left out.
TEST_F(HandoverCommands, APhotoWhoseNameHoldsALineBreakIsLeftOutOfAListFile)
{
    const std::string mark = InstallSlideShowStandIn();
    if (mark.empty())
        GTEST_SKIP() << "this process found another slide-show program earlier";

    ShowPhotos(2);
    ASSERT_TRUE(browsertest::WriteJpeg(m_folder / "photo1.jpg\nphoto2.jpg", 160, 120, 200));
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 3; }));
    m_scene->RunCommand(ID_SLIDE_SHOW);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return std::filesystem::exists(mark); }));
    const std::vector<std::string> lines = LinesOf(mark);
    ASSERT_EQ(lines.size(), 3u) << "the list file's name, then the two photos that a line can name";
    std::vector<std::string> listed(lines.begin() + 1, lines.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, m_paths);
}

// Open With on a selection the program cannot all get: the photos it got
// are handed over and the others are named in one message, an empty file as
// unreadable and a photo cut short (a card pulled out during a copy) as
// damaged, instead of being dropped in silence.
TEST_F(HandoverCommands, OpenWithNamesThePhotosItDidNotHandOver)
{
    const std::string log = m_folder / "started.log";
    const std::string recorder = m_folder / "recorder";
    {
        std::ofstream script(recorder);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << log << "'\n";
    }
    std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
    const RegKey entry(RegKey::UserProgramVersion, "RegisteredApplication\\Recorder");
    ASSERT_TRUE(entry.SetString("Path", recorder.c_str()) && entry.SetString("Param", "")
                && entry.SetString("Version", "") && entry.SetDWORD("SupportedFormat", DUZO_IMAGE_PNG)
                && entry.SetDWORD("ConvertFormat", DUZO_IMAGE_PNG));
    // The scene reads the registered programs when it is made.
    m_scene->DestroyWindow();
    m_scene = std::make_unique<LumarcSceneBrowse>(&m_history);
    ASSERT_TRUE(m_scene->CreateScene(nullptr, &m_frame, 125));
    lum::user::PumpUntilIdle();

    ShowPhotos(2);
    const std::vector<BYTE> cut = lum::test::CutJpeg(lum::test::CameraLikeJpeg(640, 480, 5, true), 0.3);
    std::ofstream(m_folder / "cut.jpg", std::ios::binary).write(reinterpret_cast<const char*>(cut.data()),
                                                               static_cast<std::streamsize>(cut.size()));
    std::ofstream(m_folder / "empty.jpg").close();
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 4; }));
    m_scene->RunCommand(ID_BROWSE_SELECT_ALL);
    {
        MessageBoxWatch watch;
        m_scene->RunCommand(ID_REGISTERED_APP_FIRST);
    }
    ASSERT_EQ(MessageBoxWatch::Seen().size(), 1u) << "the photos left out are named";
    const std::string told = MessageBoxWatch::Seen()[0];
    const size_t damagedPart = told.find("are damaged");
    const size_t unreadPart = told.find("could not be read");
    ASSERT_NE(damagedPart, std::string::npos) << told;
    ASSERT_NE(unreadPart, std::string::npos) << told;
    EXPECT_GT(told.find("cut.jpg", damagedPart), damagedPart) << told;
    EXPECT_LT(told.find("cut.jpg", damagedPart), unreadPart) << told;
    EXPECT_NE(told.find("empty.jpg", unreadPart), std::string::npos) << told;
    ASSERT_TRUE(browsertest::PumpUntil([&] { return LinesOf(log).size() == 2; }));
    for (const std::string& handed : LinesOf(log))
        EXPECT_EQ(std::filesystem::path(handed).extension(), ".png") << "the two sound photos, converted: " << handed;
}

TEST_F(HandoverCommands, ACommandForASuiteProgramThatIsNotInstalledSaysSo)
{
    // Another test may have installed a slide-show program of its own for
    // this process: move it away meanwhile.
    const char* slidereel = AppEnv::Instance()->GetSlidereelExePath();
    const std::string installed = slidereel && *slidereel ? slidereel : "";
    const std::string away = installed + ".away";
    if (!installed.empty() && std::filesystem::exists(installed))
        std::filesystem::rename(installed, away);

    ShowPhotos(2);
    ClickPhoto(m_paths[0]);
    const struct {
        UINT command;
        const char* program;
    } cases[] = { { ID_SLIDE_SHOW, "Slidereel" },        { ID_SLIDE_SHOW_WINDOW, "Slidereel" },
                  { ID_SCREEN_SAVER, "screen saver" },   { ID_LEAFBOOK, "Leafbook" },
                  { ID_STITCHBOX, "Stitchbox" },         { ID_INKROOM_CARD, "Inkroom" } };
    for (const auto& c : cases) {
        MessageBoxWatch::Seen().clear();
        {
            MessageBoxWatch watch;
            m_scene->RunCommand(c.command);
        }
        ASSERT_EQ(MessageBoxWatch::Seen().size(), 1u) << c.program;
        EXPECT_NE(MessageBoxWatch::Seen()[0].find(c.program), std::string::npos) << MessageBoxWatch::Seen()[0];
        EXPECT_NE(MessageBoxWatch::Seen()[0].find("not installed"), std::string::npos) << MessageBoxWatch::Seen()[0];
    }
    if (!installed.empty() && std::filesystem::exists(away))
        std::filesystem::rename(away, installed);
}

TEST_F(HandoverCommands, RotateTurnsTheSelectedFilesAfterAsking)
{
    ShowPhotos(3);
    ClickPhoto(m_paths[0]);
    ClickPhoto(m_paths[2], MK_CONTROL);
    {
        MessageBoxWatch watch;
        m_scene->RunCommand(ID_ROTATE_CLOCKWISE);
    }
    ASSERT_EQ(MessageBoxWatch::Seen().size(), 1u);
    EXPECT_NE(MessageBoxWatch::Seen()[0].find("Rotate 2 photos"), std::string::npos) << MessageBoxWatch::Seen()[0];
    for (size_t i = 0; i < m_paths.size(); ++i) {
        TImage photo;
        ASSERT_GE(photo.Open(m_paths[i].c_str(), DUZO_OPEN_PATH), 0);
        ASSERT_GE(photo.GetImage(0), 0);
        const bool turned = i != 1;
        EXPECT_EQ(photo.GetWidth(), turned ? 120 : 160) << m_paths[i];
        if (!turned)
            continue;
        // The photo's red grows to the right and its green downwards: turned
        // right, its dark top-left corner is now at the top right.
        const BYTE* top = photo.GetLine(0);
        const BYTE* topRight = top + (photo.GetWidth() - 1) * 3;
        EXPECT_LT(topRight[1] + topRight[2], 60) << m_paths[i];
        EXPECT_GT(top[1], 180) << "the bottom-left corner came to the top left";
    }
}

// A turn whose file cannot be written (a full disk here: the process may
// write no file larger than a few bytes) leaves the photo as it was and says
// so, where the turn ended without a word.
TEST_F(HandoverCommands, ARotateThatCannotBeWrittenIsToldAndLeavesThePhotoAsItWas)
{
    ShowPhotos(1);
    std::ifstream in(m_paths[0], std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ClickPhoto(m_paths[0]);
    {
        rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit tiny { 64, old.rlim_max };
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        {
            MessageBoxWatch watch;
            m_scene->RunCommand(ID_ROTATE_CLOCKWISE);
        }
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    ASSERT_EQ(MessageBoxWatch::Seen().size(), 2u) << "the question and what became of the turn";
    EXPECT_NE(MessageBoxWatch::Seen()[1].find("could not be turned"), std::string::npos) << MessageBoxWatch::Seen()[1];
    EXPECT_NE(MessageBoxWatch::Seen()[1].find(m_paths[0]), std::string::npos) << MessageBoxWatch::Seen()[1];
    std::ifstream after(m_paths[0], std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()), before);
}

// The JPEG's coded picture: everything from its first scan on.
std::string ScanOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t scan = bytes.find("\xFF\xDA");
    return scan == std::string::npos ? std::string() : bytes.substr(scan);
}

TEST_F(HandoverCommands, RotateOnTheToolbarAsksOnceAndTheThumbnailTurnsWithThePhoto)
{
    // A camera photo, lying as taken; it is turned right from the toolbar's
    // Rotate menu.
    const std::string path = m_folder / "camera.jpg";
    ASSERT_TRUE(lum::test::WriteOrientedJpeg(path, 1, 160, 120));
    const std::string scan = ScanOf(path);
    ASSERT_FALSE(scan.empty());
    m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1 && List().GetCells()[0]->IsImageReady(); }));
    browsertest::Settle(300);
    // Read with nothing selected and the pointer away from it: the
    // selection and the hot cell are drawn in colour too.
    auto thumbnail = [&] {
        RECT client {};
        ::GetClientRect(List().m_hWnd, &client);
        const POINT away { client.right - 20, client.bottom - 20 };
        if (List().SelectedCount() != 0)
            browsertest::Click(List().m_hWnd, away);
        lum::user::InjectMouse(WM_MOUSEMOVE, browsertest::ToScreen(List().m_hWnd, away));
        // The cell glides into its place: read it once it is there.
        browsertest::PumpUntil([&] {
            RenderCell* cell = List().Count() == 1 ? List().GetCells()[0] : nullptr;
            return cell && cell->IsImageReady() && !cell->IsMoving()
                && ::EqualRect(&cell->GetCurrentRect(), cell->GetItemRect());
        });
        browsertest::Settle(100);
        const RECT area = List().ToClient(*List().GetCells()[0]->GetItemRect());
        const lum::user::WindowPixels shown = lum::user::GrabWindowPixels(List().m_hWnd);
        return lum::test::SeePhoto(area, [&](LONG x, LONG y) { return shown.ColorAt(int(x), int(y)); });
    };
    ASSERT_EQ(thumbnail().corners, lum::test::ShownCorners(1)) << thumbnail().Text();
    ClickPhoto(path);

    auto* rotate = dynamic_cast<UIMenuButton*>(m_scene->GetToolbarButton(ID_ROTATE_CLOCKWISE));
    ASSERT_TRUE(rotate && rotate->IsWindowEnabled());
    {
        MessageBoxWatch answers;
        RotateRightFromTheToolbar(rotate, 500, "browse-rotate-menu");
    }
    ASSERT_EQ(MessageBoxWatch::Seen().size(), 1u) << "one question for one turn";
    EXPECT_NE(MessageBoxWatch::Seen()[0].find("Rotate \"camera.jpg\" a quarter turn to the right?"), std::string::npos)
        << MessageBoxWatch::Seen()[0];

    // Turned by its orientation alone, and shown turned.
    EXPECT_EQ(TExifFile(path.c_str()).GetOrientation(), 6);
    EXPECT_EQ(ScanOf(path), scan) << "the coded picture is untouched";
    ASSERT_TRUE(browsertest::PumpUntil([&] {
        return List().Count() == 1 && List().GetCells()[0]->IsImageReady()
            && thumbnail().corners == lum::test::ShownCorners(6);
    })) << thumbnail().Text();
    EXPECT_GT(thumbnail().Height(), thumbnail().Width()) << thumbnail().Text();
    browsertest::SaveShot(m_scene->m_hWnd, "browse-rotated");
}

// Some cameras and copy tools leave a JPEG's end marker out after all of its
// picture data. Such a photo is whole: without Exif data it is turned by
// encoding its picture again, as any photo without Exif is, where one cut off
// in its data is refused.
TEST_F(HandoverCommands, APhotoWithoutItsEndMarkerIsTurnedAsAWholeOne)
{
    const std::string path = m_folder / "unclosed.jpg";
    std::vector<BYTE> bytes = lum::test::CameraLikeJpeg(960, 640, 29, false);
    ASSERT_EQ(bytes[bytes.size() - 2], 0xFF);
    ASSERT_EQ(bytes.back(), 0xD9);
    bytes.resize(bytes.size() - 2);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ASSERT_EQ(TImageJPEG::GetJPEGType(path.c_str()), 1) << "no Exif";
    m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1 && List().GetCells()[0]->IsImageReady(); }));
    browsertest::Settle(300);
    ClickPhoto(path);

    auto* rotate = dynamic_cast<UIMenuButton*>(m_scene->GetToolbarButton(ID_ROTATE_CLOCKWISE));
    ASSERT_TRUE(rotate && rotate->IsWindowEnabled());
    MessageBoxWatch::Seen().clear();
    {
        MessageBoxWatch answers;
        RotateRightFromTheToolbar(rotate, 500);
    }
    ASSERT_FALSE(MessageBoxWatch::Seen().empty());
    EXPECT_EQ(MessageBoxWatch::Seen().size(), 1u) << "the question, and no word of a photo left unturned: "
                                                  << MessageBoxWatch::Seen().back();
    TImage photo;
    ASSERT_GE(photo.Open(path.c_str(), DUZO_OPEN_PATH), 0);
    ASSERT_GE(photo.GetImage(0), 0);
    EXPECT_EQ(photo.GetWidth(), 640);
    EXPECT_EQ(photo.GetHeight(), 960);
    EXPECT_EQ(photo.FindInt32("cut_short", 0), 0);
}

// The link bar shows the selected photo's thumbnail left of its name. A turn
// makes the thumbnail anew (for a while the photo has none), and the bar
// shows the new one once it is ready rather than staying blank.
TEST_F(HandoverCommands, AfterATurnTheLinkBarShowsThePhotosNewThumbnail)
{
    const std::string path = m_folder / "camera.jpg";
    ASSERT_TRUE(lum::test::WriteOrientedJpeg(path, 1, 4000, 3000));
    m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1 && List().GetCells()[0]->IsImageReady(); }));
    browsertest::Settle(300);
    ClickPhoto(path);
    UILinkBar* links = m_scene->GetLinkBar();
    // How many columns of the photo's place in its link (30 wide) show
    // something other than the bar's grey: the thumbnail fitted into it, as
    // wide as it lies.
    const auto pictureShown = [&] {
        for (int i = 0; i < links->GetItemCount(); ++i) {
            UILinkItem* item = links->GetItem(i);
            if (item->GetKind() != UILinkItem::kText || item->GetText() != "camera.jpg")
                continue;
            const lum::user::WindowPixels shown = lum::user::GrabWindowPixels(item->m_hWnd);
            int columns = 0;
            for (int x = 0; x < std::min(30, shown.width); ++x) {
                int count = 0;
                for (int y = 0; y < shown.height; ++y)
                    count += shown.ColorAt(x, y) != RGB(178, 178, 178);
                columns += count > shown.height / 2;
            }
            return columns;
        }
        return 0;
    };
    ASSERT_TRUE(browsertest::PumpUntil([&] { return pictureShown() >= 24; })) << "the photo lying, in the bar";

    auto* rotate = dynamic_cast<UIMenuButton*>(m_scene->GetToolbarButton(ID_ROTATE_CLOCKWISE));
    ASSERT_TRUE(rotate && rotate->IsWindowEnabled());
    {
        // The new thumbnail comes after the bar has shown the turned photo
        // (a large photo, a busy machine): the render worker waits meanwhile.
        RenderThreadSuspender slowThumbnails;
        MessageBoxWatch answers;
        RotateRightFromTheToolbar(rotate, 600);
        ASSERT_EQ(TExifFile(path.c_str()).GetOrientation(), 6);
    }
    ASSERT_TRUE(browsertest::PumpUntil([&] { return List().Count() == 1 && List().GetCells()[0]->IsImageReady(); }));
    browsertest::Settle(300);
    EXPECT_TRUE(browsertest::PumpUntil([&] { return pictureShown() > 8 && pictureShown() < 20; }))
        << "the turned photo's thumbnail in the bar, standing: " << pictureShown() << " columns";
    browsertest::SaveShot(m_scene->m_hWnd, "browse-rotated-link-bar");
}

TEST_F(HandoverCommands, TheConverterOffersToShowTheFolderItWroteInto)
{
    ShowPhotos(2);
    m_scene->RunCommand(ID_BROWSE_SELECT_ALL);
    TempDir out { "handover-converted" };
    uitest::PrivateRegistry::SetUserString("Settings\\ImageConverter", "FolderList", out.path().c_str());
    std::string question;
    WhileModal steps({
        [] {
            HWND converter = ShownWindow("Convert Photos");
            if (!converter)
                return false;
            // The stored folder sits above the photos' own in the list.
            ::SetFocus(::GetDlgItem(converter, 1118));
            lum::user::InjectKey(VK_UP, true);
            lum::user::InjectKey(VK_UP, false);
            return true;
        },
        [&] {
            HWND converter = ShownWindow("Convert Photos");
            if (!converter || uitest::WindowText(::GetDlgItem(converter, 1118)) != out.path())
                return false;
            uitest::ClickMiddle(::GetDlgItem(converter, IDOK));
            return true;
        },
        AnswerTheConvertersQuestion(question, IDYES),
    });
    m_scene->RunCommand(ID_IMAGE_CONVERTER);
    EXPECT_TRUE(WhileModal::Done());
    EXPECT_NE(question.find(out.path()), std::string::npos) << question;
    EXPECT_TRUE(std::filesystem::exists(out / "photo1.jpg"));
    EXPECT_TRUE(std::filesystem::exists(out / "photo2.jpg"));
    EXPECT_EQ(m_scene->GetCurrentUri(), out.path()) << "yes shows the folder";
}

TEST_F(HandoverCommands, ConvertingIntoThePhotoFolderShownAsksNotToShowIt)
{
    // The folder as the folder pane opens it: a photo folder.
    ShowPhotos(2);
    ASSERT_NO_FATAL_FAILURE(ShowLocation("PF://" + m_folder.path(), 2));
    m_scene->RunCommand(ID_BROWSE_SELECT_ALL);
    // PNG copies beside the photos: none takes a photo's place.
    ASSERT_TRUE(RegKey(RegKey::UserProgramVersion, "Settings\\ImageConverter").SetDWORD("ImageConvertFormat", 2));
    std::string question;
    WhileModal steps({
        [] {
            HWND converter = ShownWindow("Convert Photos");
            if (!converter)
                return false;
            uitest::ClickMiddle(::GetDlgItem(converter, IDOK));
            return true;
        },
        AnswerTheConvertersQuestion(question, IDNO),
    });
    m_scene->RunCommand(ID_IMAGE_CONVERTER);
    EXPECT_TRUE(std::filesystem::exists(m_folder / "photo1.png"));
    EXPECT_TRUE(std::filesystem::exists(m_folder / "photo2.png"));
    EXPECT_EQ(question, "") << "the folder written into is the one on show";
    EXPECT_EQ(m_scene->GetCurrentUri(), "PF://" + m_folder.path());
}

TEST_F(HandoverCommands, TheConvertersBrowseButtonChoosesTheFolderWithTheBrowsersPicker)
{
    BrowseSceneInterface controller; // registers the picker, as at start-up
    ShowPhotos(1);
    m_scene->RunCommand(ID_BROWSE_SELECT_ALL);
    TempDir out { "handover-picked" };
    const auto picker = [] {
        HWND shown = ShownWindow("Choose a Folder");
        return shown && GetActiveWindow() == shown ? static_cast<UIFolderSelectDialog*>(CWnd::FromHandlePermanent(shown))
                                                   : nullptr;
    };
    std::string destination;
    WhileModal steps({
        [] {
            HWND converter = ShownWindow("Convert Photos");
            if (!converter || !IsWindowEnabled(::GetDlgItem(converter, IDC_CONV_BROWSE)))
                return false;
            uitest::ClickMiddle(::GetDlgItem(converter, IDC_CONV_BROWSE));
            return true;
        },
        [&] {
            UIFolderSelectDialog* dialog = picker();
            HTREEITEM item = dialog ? dialogsteps::RevealFolder(*dialog->GetTree(), out.path()) : nullptr;
            if (!item)
                return false;
            dialogsteps::ClickTreeItem(*dialog->GetTree(), item);
            return true;
        },
        [&] {
            UIFolderSelectDialog* dialog = picker();
            if (!dialog || !dialog->GetDlgItem(IDOK)->IsWindowEnabled())
                return false;
            browsertest::SaveShot(dialog->m_hWnd, "converter-folder-picker");
            uitest::ClickMiddle(dialog->GetDlgItem(IDOK)->m_hWnd);
            return true;
        },
        [&] {
            HWND converter = ShownWindow("Convert Photos");
            if (!converter || GetActiveWindow() != converter)
                return false;
            destination = uitest::WindowText(::GetDlgItem(converter, 1118));
            uitest::ClickMiddle(::GetDlgItem(converter, IDCANCEL));
            return true;
        },
    });
    m_scene->RunCommand(ID_IMAGE_CONVERTER);
    EXPECT_TRUE(WhileModal::Done());
    EXPECT_EQ(destination, out.path()) << "the chosen folder became the destination";
}

// The preferences change how the cells move in both views at once, not only
// once the browser is entered again.
TEST_F(HandoverCommands, PreferencesTakeEffectInBothViewsAtOnce)
{
    ShowPhotos(1);
    CalendarViewWnd* calendar = m_scene->GetCalendarView();
    ASSERT_NE(calendar, nullptr);
    const bool glided = Values().GetBool("UI Object Move");
    const DWORD before = glided ? MoveStrategyNorm::kTag : MoveStrategyNone::kTag;
    ASSERT_EQ(List().GetMoveStrategy()->Tag(), before);
    ASSERT_EQ(calendar->GetMoveStrategy()->Tag(), before);
    WhileModal steps({
        modalsteps::InDialog("Preferences", [](HWND dialog) { uitest::ClickMiddle(::GetDlgItem(dialog, IDC_PREF_OBJECT_MOVE)); }),
        [glided] {
            HWND dialog = ShownWindow("Preferences");
            if (!dialog || (IsDlgButtonChecked(dialog, IDC_PREF_OBJECT_MOVE) == BST_CHECKED) == glided)
                return false;
            uitest::ClickMiddle(::GetDlgItem(dialog, IDOK));
            return true;
        },
    });
    m_scene->SendMessage(WM_COMMAND, ID_PREFERENCES, 0);
    ASSERT_TRUE(WhileModal::Done());
    ASSERT_NE(Values().GetBool("UI Object Move"), glided) << "the box was changed";
    const DWORD after = glided ? MoveStrategyNone::kTag : MoveStrategyNorm::kTag;
    EXPECT_EQ(List().GetMoveStrategy()->Tag(), after) << "the thumbnail list";
    EXPECT_EQ(calendar->GetMoveStrategy()->Tag(), after) << "the calendar view";
}

// Details for everything: both views, whichever is shown, while the mode the
// header shows stays.
TEST_F(HandoverCommands, DetailsForAllTurnsBothViews)
{
    ShowPhotos(1);
    ASSERT_NE(m_scene->GetDisplayMode(), 3);
    const int shown = m_scene->GetDisplayMode();
    m_scene->SendMessage(WM_COMMAND, ID_ALL_DETAIL_MODE, 0);
    EXPECT_EQ(List().GetDisplayMode(), 3);
    EXPECT_EQ(m_scene->GetCalendarView()->GetDisplayMode(), 3);
    EXPECT_EQ(m_scene->GetDisplayMode(), shown);
}

// Entering the browser ends a print layout and a decoration left behind, so
// that neither holds its photos meanwhile.
TEST_F(HandoverCommands, EnteringTheBrowserEndsThePrintLayoutAndTheDecoration)
{
    lum::print::PrintCore::Instance()->AddPage();
    ASSERT_EQ(lum::print::PrintCore::Instance()->GetPageCount(), 1);
    lum::editor::DecorCore::Instance();
    Values().SetString("Paper Layout", "/somewhere/Template.xml");
    BrowseSceneInterface controller;
    CWnd* parent = nullptr;
    controller.Create(&parent);
    EXPECT_EQ(lum::editor::DecorCore::Existing(), nullptr);
    EXPECT_EQ(lum::print::PrintCore::Instance()->GetPageCount(), 0) << "a new, empty layout";
    std::string layout = "?";
    Values().GetString("Paper Layout", layout);
    EXPECT_EQ(layout, "");
    lum::print::PrintCore::DestroyInstance();
}

TEST_F(HandoverCommands, TheToolbarLabelsKeepClearOfTheirButtonsEdges)
{
    for (UINT command : { ID_IMPORT, ID_OPEN_VIEWER, ID_SLIDE_SHOW, ID_PRINT, ID_SEND_MAIL }) {
        CWnd* button = m_scene->GetToolbarButton(command);
        ASSERT_NE(button, nullptr) << command;
        const lum::user::WindowPixels shot = lum::user::GrabWindowPixels(button->GetSafeHwnd());
        // The label's band at the bottom: no dark text pixel in the four
        // columns inside each side's frame.
        int touching = 0;
        for (int y = shot.height - 16; y < shot.height - 2; ++y)
            for (int x : { 2, 3, 4, 5, shot.width - 6, shot.width - 5, shot.width - 4, shot.width - 3 }) {
                const COLORREF colour = shot.ColorAt(x, y);
                touching += GetRValue(colour) + GetGValue(colour) + GetBValue(colour) < 300;
            }
        EXPECT_EQ(touching, 0) << "the label of command " << command << " reaches its button's edge";
    }
    browsertest::SaveShot(m_scene->GetSafeHwnd(), "browse-toolbar-labels");
}

// The "open with" drop-down as the menu bar builds it from the browse menu.
class OpenWithMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_bar = LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_BROWSE_MENU));
        ASSERT_NE(m_bar, nullptr);
        for (int i = 0; i < GetMenuItemCount(m_bar) && !m_menu.source; ++i) {
            HMENU sub = GetSubMenu(m_bar, i);
            if (sub && GetMenuState(sub, ID_EXTERNAL_APPS, MF_BYCOMMAND) != static_cast<UINT>(-1))
                m_menu.source = sub;
        }
        ASSERT_NE(m_menu.source, nullptr);
        m_menu.popup = FlatPopupMenuManager::Instance()->CreateFromMenu(m_menu.source, 16);
        ASSERT_NE(m_menu.popup, nullptr);
    }
    void TearDown() override
    {
        if (m_menu.popup)
            FlatPopupMenuManager::Instance()->DestroyPopup(m_menu.popup);
        DestroyMenu(m_bar);
    }
    std::vector<std::string> Labels(FlatPopupMenu& popup)
    {
        std::vector<std::string> labels;
        for (int i = 0; i < popup.GetItemCount(); ++i)
            labels.push_back(popup.GetItemLabel(i) ? popup.GetItemLabel(i) : "");
        return labels;
    }
    static ExternalApps Apps(std::initializer_list<const char*> names)
    {
        ExternalApps apps;
        for (const char* name : names)
            apps.Add(ExternalApp("/bin/true", name, "", "", 0xFFFFFFFF, 0));
        return apps;
    }

    HMENU m_bar { nullptr };
    OpenWithMenu m_menu;
};

TEST_F(OpenWithMenuTest, TheKnownApplicationsTakeThePlaceholdersPlace)
{
    ExternalApps known = Apps({ "Viewer", "Painter" });
    const int placeholder = m_menu.popup->FindItem(ID_OPEN_WITH_FIRST);
    ASSERT_GE(placeholder, 0);
    FillKnownApps(m_menu, known);
    EXPECT_EQ(m_menu.popup->FindItem(ID_OPEN_WITH_FIRST), placeholder);
    EXPECT_EQ(std::string(m_menu.popup->GetItemLabel(placeholder)), "Open with Viewer");
    EXPECT_EQ(m_menu.popup->GetItemId(placeholder + 1), ID_OPEN_WITH_FIRST + 1);
    EXPECT_EQ(std::string(m_menu.popup->GetItemLabel(placeholder + 1)), "Open with Painter");
    // The menu the bar's enabling reads follows, position for position.
    ASSERT_EQ(GetMenuItemCount(m_menu.source), m_menu.popup->GetItemCount());
    for (int i = 0; i < m_menu.popup->GetItemCount(); ++i)
        if (!GetSubMenu(m_menu.source, i)) {
            EXPECT_EQ(GetMenuItemID(m_menu.source, i), m_menu.popup->GetItemId(i)) << i;
        }
}

TEST_F(OpenWithMenuTest, WithoutKnownApplicationsThePlaceholderAndItsSeparatorGo)
{
    ExternalApps none;
    const int before = m_menu.popup->GetItemCount();
    FillKnownApps(m_menu, none);
    EXPECT_EQ(m_menu.popup->FindItem(ID_OPEN_WITH_FIRST), -1);
    EXPECT_EQ(m_menu.popup->GetItemCount(), before - 2);
    EXPECT_EQ(GetMenuItemCount(m_menu.source), before - 2);
    EXPECT_FALSE(m_menu.popup->GetItemFlags(0) & FlatPopupMenu::kSeparator) << "the menu opens on an entry";
}

TEST_F(OpenWithMenuTest, TheRegisteredApplicationsReplaceTheSubmenusEntries)
{
    ExternalApps registered = Apps({ "Editor", "Printer", "Uploader" });
    FillRegisteredApps(m_menu, registered);
    FlatPopupMenu* sub = m_menu.popup->GetSubmenu(m_menu.popup->GetItemCount() - 1);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(Labels(*sub), (std::vector<std::string> { "Editor", "Printer", "Uploader" }));
    EXPECT_EQ(sub->GetItemId(2), ID_REGISTERED_APP_FIRST + 2);
    ExternalApps fewer = Apps({ "Printer" });
    FillRegisteredApps(m_menu, fewer);
    EXPECT_EQ(Labels(*sub), std::vector<std::string> { "Printer" });
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(m_menu.source, GetMenuItemCount(m_menu.source) - 1)), 1);
    // None left: the submenu still opens, on one greyed entry that is no command.
    ExternalApps none;
    FillRegisteredApps(m_menu, none);
    EXPECT_EQ(Labels(*sub), std::vector<std::string> { "(none)" });
    EXPECT_EQ(sub->GetItemId(0), 0u);
    EXPECT_TRUE(sub->GetItemFlags(0) & FlatPopupMenu::kGrayed);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(m_menu.source, GetMenuItemCount(m_menu.source) - 1)), 1);
}

// Sharing from a folder: the selected photos go into a new album named
// after today, those that are no JPEG files as JPEG copies in a temporary
// folder (two of one name apart), which are gone afterwards.
TEST_F(HandoverCommands, SharingSendsTheSelectedPhotosIntoANewAlbumAsJpegFiles)
{
    const std::string png = m_folder / "shot.png", bmp = m_folder / "shot.bmp", jpeg = m_folder / "keep.jpg";
    ASSERT_TRUE(browsertest::WriteJpeg(jpeg, 160, 120, 40));
    for (const std::string* path : { &png, &bmp }) {
        TImage picture;
        ASSERT_TRUE(picture.Create(64, 48, 24));
        std::unique_ptr<TImage> writer;
        if (path == &png)
            writer = std::make_unique<TImagePNG>();
        else
            writer = std::make_unique<TImageBMP>();
        ASSERT_GE(picture.SetImage(writer.get(), path->c_str()), 0);
    }
    ASSERT_NO_FATAL_FAILURE(ShowLocation(m_folder.path(), 3));
    m_scene->RunCommand(ID_BROWSE_SELECT_ALL);

    FakeGPCore core;
    core.SetStatus(2, 0);
    core.SetUrl(""); // no page to open
    std::vector<std::string> sent;
    std::vector<bool> sentExisted;
    lum::Mutex lock;
    // The upload waits while the progress dialog is looked at.
    std::atomic<bool> uploading { false }, seen { false };
    bool progressShown = false;
    WhileModal steps({ [&] {
        // The dialog is active a moment before it shows: wait for it to show.
        HWND box = ::GetActiveWindow();
        if (!uploading || !box || box == m_scene->GetTopLevelParent()->GetSafeHwnd() || !::IsWindowVisible(box))
            return false;
        lum::user::PumpUntilIdle();
        progressShown = true;
        browsertest::SaveShot(box, "share-online-progress");
        seen = true;
        return true;
    } });
    core.SetScript(kGPCmdUpload, [&](GPCommand& command, FakeGPCore& fake) {
        command.progress = { 1, 3 };
        command.Report(kGPStarted);
        command.Report(kGPProgress);
        uploading = true;
        for (int i = 0; i < 400 && !seen; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        {
            lum::MutexLock hold(lock);
            for (const GPImageProp& entry : command.entries) {
                sent.push_back(entry.localPath);
                sentExisted.push_back(std::filesystem::exists(entry.localPath));
            }
        }
        fake.Answer(command);
    });
    EXPECT_TRUE(m_scene->RunCommand(ID_SHARE_ONLINE));
    EXPECT_TRUE(MessageBoxWatch::Seen().empty());
    EXPECT_TRUE(progressShown);

    const auto created = core.LastOf(kGPCmdCreateAlbum);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->texts.at(0), VLGPCmdSet::TodayText());
    ASSERT_TRUE(core.LastOf(kGPCmdOneTimeUrl));
    ASSERT_EQ(sent.size(), 3u);
    std::vector<std::string> names;
    for (const std::string& path : sent)
        names.push_back(std::filesystem::path(path).filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "keep.jpg", "shot.jpg", "shot_01.jpg" }));
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_TRUE(sentExisted[i]) << sent[i];
        if (sent[i] != jpeg) {
            EXPECT_FALSE(std::filesystem::exists(sent[i])) << "the converted copy is removed: " << sent[i];
        }
    }
}

// Sharing photos of which no JPEG copy can be made (a file that is no
// picture, an empty one): they are named to the user and left
// out, instead of going to the service as names without files; the rest is
// shared.
TEST_F(HandoverCommands, SharingNamesThePhotosItCouldNotSendAndSendsTheRest)
{
    const std::string jpeg = m_folder / "keep.jpg";
    ASSERT_TRUE(browsertest::WriteJpeg(jpeg, 160, 120, 40));
    std::ofstream(m_folder / "broken.png") << "not a picture";
    std::ofstream(m_folder / "empty.jpg").close();
    ASSERT_NO_FATAL_FAILURE(ShowLocation(m_folder.path(), 3));
    m_scene->RunCommand(ID_BROWSE_SELECT_ALL);

    FakeGPCore core;
    core.SetStatus(2, 0);
    core.SetUrl("");
    std::vector<std::string> sent;
    lum::Mutex lock;
    core.SetScript(kGPCmdUpload, [&](GPCommand& command, FakeGPCore& fake) {
        {
            lum::MutexLock hold(lock);
            for (const GPImageProp& entry : command.entries)
                sent.push_back(entry.localPath);
        }
        fake.Answer(command);
    });
    {
        MessageBoxWatch watch;
        EXPECT_TRUE(m_scene->RunCommand(ID_SHARE_ONLINE));
    }
    ASSERT_EQ(MessageBoxWatch::Seen().size(), 1u) << "the photos left out are named";
    const std::string told = MessageBoxWatch::Seen()[0];
    const size_t unreadPart = told.find("could not be read");
    ASSERT_NE(unreadPart, std::string::npos) << told;
    EXPECT_GT(told.find("broken.png", unreadPart), unreadPart) << told;
    EXPECT_GT(told.find("empty.jpg", unreadPart), unreadPart) << told;
    lum::MutexLock hold(lock);
    EXPECT_EQ(sent, std::vector<std::string> { jpeg });
}

// A share whose upload fails part-way: the progress dialog ends, the user
// is told, no link is asked for or opened, and the JPEG copy made for the
// service is gone; the photos themselves are as they were.
TEST_F(HandoverCommands, AShareThatFailsMidwayIsToldAndLeavesNoCopyBehind)
{
    const std::string jpeg = m_folder / "keep.jpg", png = m_folder / "shot.png";
    ASSERT_TRUE(browsertest::WriteJpeg(jpeg, 160, 120, 40));
    {
        TImage picture;
        ASSERT_TRUE(picture.Create(64, 48, 24));
        TImagePNG writer;
        ASSERT_GE(picture.SetImage(&writer, png.c_str()), 0);
    }
    const std::uintmax_t pngSize = std::filesystem::file_size(png);
    ASSERT_NO_FATAL_FAILURE(ShowLocation(m_folder.path(), 2));
    m_scene->RunCommand(ID_BROWSE_SELECT_ALL);

    FakeGPCore core;
    core.SetStatus(2, 0);
    core.SetUrl("https://example.invalid/never-opened");
    std::vector<std::string> sent;
    lum::Mutex lock;
    core.SetScript(kGPCmdUpload, [&](GPCommand& command, FakeGPCore&) {
        {
            lum::MutexLock hold(lock);
            for (const GPImageProp& entry : command.entries)
                sent.push_back(entry.localPath);
        }
        command.progress = { 1, 2 };
        command.Report(kGPStarted);
        command.Report(kGPProgress);
        command.Report(kGPError);
    });
    {
        MessageBoxWatch watch;
        EXPECT_TRUE(m_scene->RunCommand(ID_SHARE_ONLINE));
    }
    ASSERT_EQ(MessageBoxWatch::Seen().size(), 1u) << "the failure is told";
    EXPECT_FALSE(core.LastOf(kGPCmdOneTimeUrl)) << "no link after a failed upload";
    lum::MutexLock hold(lock);
    ASSERT_EQ(sent.size(), 2u);
    for (const std::string& path : sent)
        if (path != jpeg) {
            EXPECT_FALSE(std::filesystem::exists(path)) << "the copy for the service is removed: " << path;
        }
    EXPECT_EQ(std::filesystem::file_size(png), pngSize);
}

// Sharing from an online album asks the service for a link to the selected
// photos by their ids.
TEST_F(HandoverCommands, SharingFromAnOnlineAlbumAsksForALinkToTheSelectedPhotos)
{
    // The album's thumbnails are fetched into a cache of the test's own, not
    // the one the online tests beside it fill under other photos' ids.
    uitest::PrivateCacheHome cache;
    FakeGPCore core;
    core.SetAlbums({ { "abc", "Summer" } });
    core.SetPhotos("abc", { FakePhotoProp("p1"), FakePhotoProp("p2") });
    core.SetUrl(""); // no page to open
    GlimmerpostService* service = GlimmerpostService::Instance();
    ASSERT_NE(service, nullptr);
    int count = 0;
    ASSERT_EQ(service->Login("", "member", "secret", nullptr, &count), 0);
    ASSERT_NO_FATAL_FAILURE(ShowLocation("YRK://abc", 2));
    m_scene->RunCommand(ID_BROWSE_SELECT_ALL);
    EXPECT_TRUE(m_scene->RunCommand(ID_SHARE_ONLINE));
    EXPECT_TRUE(MessageBoxWatch::Seen().empty());
    const auto link = core.LastOf(kGPCmdOneTimeUrl);
    ASSERT_TRUE(link);
    std::vector<std::string> ids = link->ids;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string> { "p1", "p2" }));
    EXPECT_EQ(link->site, "11000");
    EXPECT_FALSE(core.LastOf(kGPCmdUpload)) << "nothing is uploaded";
    m_scene->Navigate(m_folder.path().c_str(), TRUE, nullptr);
    GlimmerpostService::Shutdown();
    GlimmerpostService::AllowRestart();
}

// On a Japanese installation with the service's client the Print button is a
// menu of printing and sharing; elsewhere it is a push button that prints.
TEST_F(HandoverCommands, ThePrintButtonBecomesAMenuOfPrintingAndSharingWhereTheServiceCanShare)
{
    CWnd* plain = m_scene->GetToolbarButton(ID_PRINT);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<UIMenuButton*>(plain), nullptr) << "a push button without the service's client";
    EXPECT_EQ(m_scene->GetToolbarButton(ID_SHARE_ONLINE), nullptr);

    FakeGPCore core;
    core.SetUrl(""); // no page to open
    struct Japanese {
        const BOOL was = AppEnv::Instance()->IsJapanese();
        Japanese() { AppEnvTestAccess::SetJapanese(TRUE); }
        ~Japanese() { AppEnvTestAccess::SetJapanese(was); }
    } japanese;
    // The toolbar is made with the window.
    m_scene->DestroyWindow();
    m_scene = std::make_unique<LumarcSceneBrowse>(&m_history);
    ASSERT_TRUE(m_scene->CreateScene(nullptr, &m_frame, 125));
    m_scene->MoveWindow(0, 0, 980, 620);
    lum::user::PumpUntilIdle();
    ShowPhotos(2);
    m_scene->RunCommand(ID_BROWSE_SELECT_ALL);

    auto* print = dynamic_cast<UIMenuButton*>(m_scene->GetToolbarButton(ID_PRINT));
    ASSERT_TRUE(print && print->IsWindowEnabled());
    EXPECT_EQ(m_scene->GetToolbarButton(ID_SHARE_ONLINE), print);
    // Opens the button's menu and takes its entry `entry` (1: the first).
    auto choose = [&](int entry, const char* shot) {
        WhileModal steps({ [&] {
            HWND popup = print->GetMenu()->GetWindow();
            if (!popup || !::IsWindowVisible(popup))
                return false;
            browsertest::SaveShot(popup, shot);
            for (int i = 0; i < entry; ++i) {
                lum::user::InjectKey(VK_DOWN, true);
                lum::user::InjectKey(VK_DOWN, false);
            }
            lum::user::InjectKey(VK_RETURN, true);
            lum::user::InjectKey(VK_RETURN, false);
            return true;
        } });
        browsertest::Click(print->m_hWnd, POINT { 20, 20 });
        browsertest::Settle(500);
        EXPECT_TRUE(WhileModal::Done()) << shot;
    };

    choose(2, "browse-print-menu-share");
    EXPECT_TRUE(MessageBoxWatch::Seen().empty());
    EXPECT_TRUE(core.LastOf(kGPCmdCreateAlbum)) << "sharing puts the photos into a new album";
    const auto uploaded = core.LastOf(kGPCmdUpload);
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(uploaded->entries.size(), 2u);
    EXPECT_TRUE(ScenesEntered().empty());

    choose(1, "browse-print-menu-print");
    EXPECT_EQ(ScenesEntered(), std::vector<std::string> { "PRINTPHOTO" });
    EXPECT_EQ(Values().GetPrintPhotos().size(), 2u);
}

} // namespace

// An automatic import makes a dated folder in Pictures while the browser
// stays on screen: the folder pane, whose Pictures branch is open, shows the
// new folder at once, not once the user happens to close and open the branch.
TEST_F(HandoverCommands, AnAutomaticImportsNewFolderShowsInTheFolderPane)
{
    struct ImportAnswers : ImportPrompts {
        ImportAnswers() { SetImportPrompts(this); }
        ~ImportAnswers() override { SetImportPrompts(nullptr); }
        int Show(const std::string& text, UINT) override
        {
            told.push_back(text);
            return IDNO;
        }
        std::vector<std::string> told;
    } answers;
    const std::string pictures = AppEnv::Instance()->GetMyPicturesPath();
    ASSERT_FALSE(pictures.empty());
    std::filesystem::create_directories(pictures + "/Earlier");
    const std::string card = m_folder / "card";
    std::filesystem::create_directories(card + "/DCIM/100CANON");
    ASSERT_TRUE(browsertest::WriteJpeg(card + "/DCIM/100CANON/IMG_0001.JPG", 320, 240, 90));
    lum::kernel::TestMount medium;
    medium.entry.mountPoint = card;
    medium.entry.fsType = "vfat";
    medium.entry.source = "/dev/sdz1";
    medium.label = "CARD";
    medium.driveType = DRIVE_REMOVABLE;
    lum::kernel::SetTestMounts({ medium });
    struct Unmount {
        ~Unmount() { lum::kernel::SetTestMounts({}); }
    } unmount;

    // Pictures shown, read anew (the folder "Earlier" is newer than the
    // pane) and opened in the folder pane.
    m_scene->Navigate(pictures.c_str(), TRUE, nullptr);
    lum::user::PumpUntilIdle();
    m_scene->SendMessage(WM_COMMAND, ID_REFRESH_LOCATION);
    lum::user::PumpUntilIdle();
    UIShellFolderCtrl& tree = *m_scene->GetShellTree();
    HTREEITEM item = tree.FindItemByPath(pictures.c_str());
    ASSERT_NE(item, nullptr);
    tree.Expand(item, TVE_EXPAND);
    lum::user::PumpUntilIdle();
    auto folders = [&] {
        std::set<std::string> names;
        HTREEITEM shown = tree.FindItemByPath(pictures.c_str());
        for (HTREEITEM child = shown ? tree.GetChildItem(shown) : nullptr; child; child = tree.GetNextSiblingItem(child))
            names.insert(static_cast<LPCSTR>(tree.GetItemText(child)));
        return names;
    };
    const std::set<std::string> before = folders();
    ASSERT_TRUE(before.count("Earlier"));

    Values().SetString("AutoPlay Drive", card.c_str());
    Values().SetBool("Import File All Types", FALSE);
    Values().SetBool("Import File Difference", FALSE);
    Values().SetBool("Import File Delete", FALSE);
    m_scene->SendMessage(WM_START_AUTO_IMPORT, 0, 0);
    lum::user::PumpUntilIdle();
    std::set<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(pictures))
        if (entry.is_directory() && std::filesystem::exists(entry.path() / "IMG_0001.JPG"))
            made.insert(entry.path().filename().string());
    ASSERT_EQ(made.size(), 1u) << "one dated folder with the picture";
    ASSERT_EQ(answers.told.size(), 1u) << "where the pictures went";
    EXPECT_TRUE(browsertest::PumpUntil([&] { return folders().count(*made.begin()) == 1; }))
        << "the folder pane shows " << *made.begin();
    EXPECT_TRUE(folders().count("Earlier"));
    browsertest::SaveShot(m_frame.m_hWnd, "handover-auto-import-folder-pane");
    for (const std::string& name : made)
        std::filesystem::remove_all(pictures + "/" + name);
    std::filesystem::remove_all(pictures + "/Earlier");
}
