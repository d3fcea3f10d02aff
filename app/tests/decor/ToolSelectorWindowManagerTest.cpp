// The decoration scene's floating tool selector where a window manager
// (openbox on a private X server) places, stacks and moves the windows, as on
// a user's desktop. The pointer is moved and pressed through the server's
// test extension, as a person would: the selector follows a drag by its
// caption (a quick flick too) and stays on the screen, keeps its place beside the main window
// when that is maximised and restored, stays in view below a message box that
// holds the main window, and goes with its scene.
#include "app/DecorPalettes.h"

#include "DecorTeardown.h"
#include "ShellTest.h"
#include "XServer.h"

#include "appframe/SceneTable.h"
#include "browser/tests/BrowserTestSupport.h"
#include "editor_ui/DecorScene.h"
#include "palettes/ToolPaletteWnd.h"
#include "palettes/ToolSelectorDlg.h"

#include "user_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

using namespace lum::editor;

constexpr const char* kShotFolderVariable = "LUM_SELECTOR_SHOTS";

RECT RectOf(HWND window)
{
    RECT rect {};
    ::GetWindowRect(window, &rect);
    return rect;
}

std::string Describe(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + ","
        + std::to_string(r.bottom);
}

// The X server's whole screen, as the window manager shows it, for a person to look at.
void ScreenShot(const std::string& name)
{
    const char* folder = std::getenv(kShotFolderVariable);
    const char* display = std::getenv("DISPLAY");
    if (!folder || !display)
        return;
    const std::string command = std::string("import -display ") + display + " -window root '" + folder + "/" + name
        + ".png' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << "no screenshot " << name;
}

class SelectorUnderWindowManager : public shelltest::ShellTest {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "app_decor_tests";
        static char* argv[] = { name, nullptr };
        ASSERT_TRUE(lum::user::StartDisplay(argc, argv));
        ShellTest::SetUp();
        lum::app::InstallDecorPalettes();
        m_photo = (m_folder.Path() / "Lake.jpg").string();
        ASSERT_TRUE(browsertest::WriteJpeg(m_photo, 1200, 900, 180));
        auto factories = shelltest::TestScenes();
        factories[8] = [] { return std::unique_ptr<SceneInterface>(std::make_unique<DecorSceneInterface>()); };
        MakeMainWindow(factories);
        Frame()->SetWindowPos(nullptr, 120, 90, 1024, 768, SWP_NOZORDER);
        browsertest::Settle(800);
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        decortest::EndDecorPalettesAndScene();
        lum::user::StopDisplay();
    }
    void Enter(const SceneRow& row)
    {
        Manager()->EnableScene(row.scene, TRUE, row.group);
        Manager()->ChangeScene(row);
        browsertest::Settle(600);
        ASSERT_STREQ(Manager()->GetCurrentScene(), row.scene);
    }
    HWND Selector() const
    {
        auto* scene = dynamic_cast<LumarcSceneDecor*>(Manager()->GetCurrentSceneWnd());
        auto* host = scene ? dynamic_cast<lum::app::DecorPaletteHost*>(scene->GetPaletteHost()) : nullptr;
        ToolSelectorDlg* selector = host ? host->GetPalettes().GetToolSelector() : nullptr;
        return selector ? selector->GetSafeHwnd() : nullptr;
    }
    // Where the selector lies from the main window's top-left corner.
    POINT Offset(HWND selector) const
    {
        const RECT s = RectOf(selector), f = RectOf(Frame()->GetSafeHwnd());
        return POINT { s.left - f.left, s.top - f.top };
    }
    // Presses the pointer on the selector's caption (its strip above the
    // buttons) and lets it go at `to`, moving in steps.
    void DragCaption(oletest::FakePointer& pointer, HWND selector, POINT to)
    {
        const RECT r = RectOf(selector);
        const POINT from { r.left + (r.right - r.left) / 2, r.top + 8 };
        pointer.Move(from.x, from.y);
        browsertest::Settle(150);
        pointer.Button(true);
        browsertest::Settle(150);
        for (int step = 1; step <= 10; ++step) {
            pointer.Move(from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10);
            browsertest::Settle(40);
        }
        browsertest::Settle(150);
        pointer.Button(false);
        browsertest::Settle(800);
    }

    std::string m_photo;
};

// ---- The program, run only by the test below on its X server ----

TEST_F(SelectorUnderWindowManager, DISABLED_FollowsDragsStaysInViewUnderAMessageBoxAndGoesWithItsScene)
{
    oletest::FakePointer pointer;
    ASSERT_TRUE(pointer.Usable());
    Manager()->GetValues().SetString(LumarcSceneDecor::kImagePathKey, m_photo.c_str());
    Enter(scenes::kDecor);
    const HWND selector = Selector();
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(::IsWindowVisible(selector));
    const HWND frame = Frame()->GetSafeHwnd();
    ScreenShot("selector-placed");

    // The main window maximised and restored: the selector keeps its place
    // beside it (over the column the drawing leaves free), on the screen.
    const POINT placed = Offset(selector);
    const RECT restored = RectOf(frame);
    ::SendMessage(frame, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    browsertest::Settle(1000);
    ScreenShot("selector-main-window-maximised");
    ASSERT_NE(RectOf(frame).left, restored.left) << "the main window was not maximised";
    EXPECT_EQ(Offset(selector).x, placed.x) << "maximised, the selector lies at " << Describe(RectOf(selector));
    EXPECT_EQ(Offset(selector).y, placed.y) << "maximised, the selector lies at " << Describe(RectOf(selector));
    ::SendMessage(frame, WM_SYSCOMMAND, SC_RESTORE, 0);
    browsertest::Settle(1000);
    EXPECT_EQ(Offset(selector).x, placed.x) << "restored, the selector lies at " << Describe(RectOf(selector));
    EXPECT_EQ(Offset(selector).y, placed.y) << "restored, the selector lies at " << Describe(RectOf(selector));

    // Dragged by its caption, it moves with the pointer.
    const RECT before = RectOf(selector);
    DragCaption(pointer, selector, POINT { (before.left + before.right) / 2 + 150, before.top + 8 + 60 });
    ScreenShot("selector-dragged");
    const RECT dragged = RectOf(selector);
    EXPECT_NEAR(dragged.left - before.left, 150, 3) << "the selector lies at " << Describe(dragged);
    EXPECT_NEAR(dragged.top - before.top, 60, 3) << "the selector lies at " << Describe(dragged);

    // Dragged into the screen's corner, it comes back whole onto the screen.
    DragCaption(pointer, selector, POINT { 1270, 1015 });
    ScreenShot("selector-dragged-to-the-corner");
    const RECT cornered = RectOf(selector);
    MONITORINFO screen {};
    screen.cbSize = sizeof screen;
    ASSERT_TRUE(::GetMonitorInfo(::MonitorFromWindow(frame, MONITOR_DEFAULTTONEAREST), &screen));
    EXPECT_GT(cornered.bottom, dragged.bottom) << "the selector did not follow the pointer down";
    EXPECT_LE(cornered.right, screen.rcWork.right) << "the selector lies at " << Describe(cornered);
    EXPECT_LE(cornered.bottom, screen.rcWork.bottom) << "the selector lies at " << Describe(cornered);

    // A quick flick (pressed, moved and let go before the program looks at
    // the press) moves it too, to where it was let go, and there it stays
    // when the pointer moves on.
    const RECT beforeFlick = RectOf(selector);
    const POINT grip { (beforeFlick.left + beforeFlick.right) / 2, beforeFlick.top + 8 };
    pointer.Move(grip.x, grip.y);
    browsertest::Settle(200);
    pointer.Button(true);
    pointer.Move(grip.x - 200, grip.y - 150);
    pointer.Button(false);
    browsertest::Settle(800);
    const RECT flicked = RectOf(selector);
    pointer.Move(grip.x - 400, grip.y - 300);
    browsertest::Settle(800);
    ScreenShot("selector-flicked");
    EXPECT_NEAR(flicked.left - beforeFlick.left, -200, 3) << "flicked, the selector lies at " << Describe(flicked);
    EXPECT_NEAR(flicked.top - beforeFlick.top, -150, 3) << "flicked, the selector lies at " << Describe(flicked);
    EXPECT_EQ(Describe(RectOf(selector)), Describe(flicked)) << "the selector went on following the pointer";

    // A message box holds the main window: the selector stays in view (the
    // tool strip does not go blank), below the box, and works again once the
    // box is answered.
    BOOL shownUnderTheBox = FALSE;
    bool done = false;
    DWORD opened = 0;
    shelltest::WhenReady(
        [&] {
            HWND active = ::GetActiveWindow();
            return active && active != frame && ::IsWindowVisible(active);
        },
        [&] { opened = ::GetTickCount(); });
    shelltest::WhenReady([&] { return opened && ::GetTickCount() - opened > 500; },
                         [&] {
                             shownUnderTheBox = ::IsWindowVisible(selector);
                             ScreenShot("selector-under-a-message-box");
                             ::PostMessage(::GetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
                             done = true;
                         });
    DecorPrompts prompts;
    prompts.Show(Manager()->GetCurrentSceneWnd(), "The file already exists. Replace it?", MB_ICONWARNING | MB_OKCANCEL);
    ASSERT_TRUE(done) << "the message box did not come up";
    browsertest::Settle(400);
    EXPECT_TRUE(shownUnderTheBox) << "the selector went away while the message box held the main window";
    EXPECT_TRUE(::IsWindowVisible(selector)) << "the selector is gone after the message box";
    EXPECT_TRUE(::IsWindowEnabled(selector)) << "the selector stayed disabled after the message box";

    // The scene left, its selector is gone from the screen.
    Enter(scenes::kBrowse);
    ScreenShot("selector-scene-left");
    EXPECT_FALSE(::IsWindow(selector) && ::IsWindowVisible(selector)) << "the selector stayed after the scene was left";
}

TEST(ToolSelectorWindowManagerTest, TheSelectorBehavesAsAToolWindowOfTheMainWindow)
{
    lum::test::XvfbServer server;
    if (!server.Running())
        GTEST_FAIL() << "the private X server (Xvfb) did not start";
    lum::test::WindowManager manager(server.Display());
    if (!manager.Running())
        GTEST_FAIL() << manager.Failure();
    if (!dlopen("libXtst.so.6", RTLD_NOW))
        GTEST_FAIL() << "needs the X test extension library (libXtst.so.6, package libxtst6) to move the pointer";
    const std::string shots = std::string(LUM_TEST_OUTPUT_DIR);
    std::filesystem::create_directories(shots);
    const pid_t child = oletest::StartChildTest(
        server.Display(),
        "SelectorUnderWindowManager.DISABLED_FollowsDragsStaysInViewUnderAMessageBoxAndGoesWithItsScene",
        { std::string(kShotFolderVariable) + "=" + shots });
    ASSERT_GT(child, 0);
    EXPECT_TRUE(oletest::WaitChild(child, 120000)) << "the selector's walk under the window manager failed (its "
                                                      "failures are printed above)";
}

} // namespace
