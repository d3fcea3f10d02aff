// A menu closed by a quick tap (a touchpad's click) on a photo of the
// thumbnail list, on a private X server with the desktop's drag and drop: the
// pointer is moved and pressed through the server's test extension, as a
// person would. The tap is released before the menu sees its press; a click
// on another folder's list after it must not drop the photo there.
#include "browser/UIThumbnailListWnd.h"

#include "ListWindowOnServer.h"
#include "XServer.h"
#include "uikit/FlatPopupMenu.h"
#include "uikit/tests/UiTest.h"

#include "afxapp.h"
#include "user.h"
#include "user_display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

void TapWait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// ---- The program, run only by the test below on its X server ----

TEST(DISABLED_MenuTapChild, TapsAPhotoToCloseAMenuThenClicksAnotherFolder)
{
    const std::string dir = browsertest::ChildTestDir();
    ASSERT_FALSE(dir.empty());
    oletest::FakePointer pointer;
    ASSERT_TRUE(pointer.Usable());
    ASSERT_TRUE(browsertest::ShowOnTheServer());
    uitest::PrivateRegistry registry;
    browsertest::ListWindowOnServer source("photos", 0, dir + "/from");
    browsertest::ListWindowOnServer other("another folder", 400, dir + "/to");
    ASSERT_TRUE(browsertest::PumpUntil([&] { return source.List().Count() == 1; }));
    browsertest::Settle(300);
    const POINT photo = source.OnCell(0);
    // The photos' window is the program's main window, as the browser is.
    CWinApp app { "MenuTapTests" };
    app.m_pMainWnd = &source.FrameWnd();
    std::atomic<bool> menuShown { false };
    std::atomic<bool> done { false };
    // The pointer travels on a thread of its own: a drag, once begun, runs
    // its own loop until a button is let go.
    std::thread hand([&] {
        for (int i = 0; i < 500 && !menuShown.load(); ++i)
            TapWait(10);
        TapWait(300);
        pointer.Move(photo.x, photo.y);
        TapWait(100);
        // A tap's press and release come together: the release is there
        // before the menu's loop has looked at the press.
        pointer.Button(true);
        pointer.Button(false);
        TapWait(400);
        for (int step = 1; step <= 8; ++step) {
            pointer.Move(photo.x + step * 50, photo.y + step * 5);
            TapWait(50);
        }
        pointer.Move(560, 250);
        TapWait(300);
        pointer.Button(true);
        TapWait(12);
        pointer.Button(false);
        TapWait(600);
        done.store(true);
    });
    FlatPopupMenu menu;
    menu.Init(nullptr);
    menu.AppendItem(0, "Large Thumbnails", 1, 0);
    menu.AppendItem(0, "Small Thumbnails", 2, 0);
    menuShown.store(true);
    const UINT chosen = menu.Track(20, 420, source.Frame(), TRUE, FALSE, FALSE, FALSE);
    browsertest::PumpUntil([&] { return done.load(); }, 30000);
    hand.join();
    browsertest::Settle(500);
    app.m_pMainWnd = nullptr;
    std::ofstream(dir + "/result") << "chosen " << chosen << " | from: " << browsertest::SortedNamesIn(dir + "/from", " ")
                                   << "| to: " << browsertest::SortedNamesIn(dir + "/to", " ");
}

TEST(MenuTapDragTest, ATapThatClosesAMenuDropsNoPhotoWhereTheNextClickLands)
{
    oletest::XServer server;
    if (!server.Running())
        GTEST_SKIP() << "needs Xvfb (/usr/bin/Xvfb) for the desktop's drag and drop";
    if (!dlopen("libXtst.so.6", RTLD_NOW))
        GTEST_SKIP() << "needs the X test extension library (libXtst.so.6) to move the pointer";
    uitest::TempFolder dir;
    fs::create_directories(dir / "from");
    fs::create_directories(dir / "to");
    ASSERT_TRUE(browsertest::WriteJpeg(dir / "from/photo1.jpg", 160, 120, 60));
    const pid_t child = oletest::StartChildTest(server.Display(), "DISABLED_MenuTapChild.TapsAPhotoToCloseAMenuThenClicksAnotherFolder",
                                                { "LUM_CHILD_DIR=" + dir.Path().string() });
    EXPECT_TRUE(oletest::WaitChild(child, 60000));
    std::stringstream result;
    result << std::ifstream(dir / "result").rdbuf();
    EXPECT_EQ(result.str(), "chosen 0 | from: photo1.jpg | to: ") << "the tapped photo stays in its folder";
}

} // namespace
