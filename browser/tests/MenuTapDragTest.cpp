// A menu closed by a quick tap (a touchpad's click) on a photo of the
// thumbnail list, on a private X server with the desktop's drag and drop: the
// pointer is moved and pressed through the server's test extension, as a
// person would. The tap is released before the menu sees its press; a click
// on another folder's list after it must not drop the photo there.
#include "browser/UIThumbnailListWnd.h"

#include "BrowserTestSupport.h"
#include "XServer.h"
#include "render/RenderCell.h"
#include "render/RenderCellFactory.h"
#include "render/WrapCoreFinderFactory.h"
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

std::string TapChildDir()
{
    const char* dir = std::getenv("LUM_CHILD_DIR");
    return dir ? dir : "";
}

std::string TapNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error))
        names.push_back(at->path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

// A window of its own with a thumbnail list that fills it, over a folder.
class TapListWindow {
public:
    TapListWindow(const char* title, int x, const std::string& folder)
    {
        EXPECT_TRUE(m_frame.CreateEx(0, nullptr, title, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, 100, 320, 300,
                                     nullptr, nullptr));
        m_list.SetCellFactory(std::make_unique<RenderCellFactory>());
        EXPECT_TRUE(m_list.Create(CRect(0, 0, 320, 300), &m_frame, 1, FALSE));
        m_list.SetWrapCoreFinder(WrapCoreFinderFactoryEx().Create(folder.c_str()));
    }
    ~TapListWindow()
    {
        if (m_list.GetSafeHwnd())
            m_list.DestroyWindow();
        lum::user::PumpUntilIdle();
    }
    UIThumbnailListWnd& List() { return m_list; }
    HWND Frame() const { return m_frame.m_hWnd; }
    CWnd& FrameWnd() { return m_frame; }
    POINT OnCell(int index)
    {
        const RECT& rect = *m_list.GetCells()[static_cast<size_t>(index)]->GetHitRect();
        POINT point { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
        ClientToScreen(m_list.m_hWnd, &point);
        return point;
    }

private:
    browsertest::RecordingFrame m_frame { 0, 0 };
    UIThumbnailListWnd m_list { RGB(255, 255, 255), FALSE, TRUE };
};

void TapWait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// ---- The program, run only by the test below on its X server ----

TEST(DISABLED_MenuTapChild, TapsAPhotoToCloseAMenuThenClicksAnotherFolder)
{
    const std::string dir = TapChildDir();
    ASSERT_FALSE(dir.empty());
    oletest::FakePointer pointer;
    ASSERT_TRUE(pointer.Usable());
    static int argc = 1;
    static char name[] = "browser_tests";
    static char* argv[] = { name, nullptr };
    ASSERT_TRUE(lum::user::StartDisplay(argc, argv));
    uitest::PrivateRegistry registry;
    TapListWindow source("photos", 0, dir + "/from");
    TapListWindow other("another folder", 400, dir + "/to");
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
    std::ofstream(dir + "/result") << "chosen " << chosen << " | from: " << TapNamesIn(dir + "/from")
                                   << "| to: " << TapNamesIn(dir + "/to");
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
