// Photos dragged from the thumbnail list of one program into the thumbnail
// list of another, through the desktop's drag and drop on a private X server:
// the pointer is moved and pressed through the server's test extension, as a
// person would, and the photos arrive in the folder the other program shows.
#include "browser/UIThumbnailListWnd.h"

#include "BrowserTestSupport.h"
#include "XServer.h"
#include "render/RenderCell.h"
#include "render/RenderCellFactory.h"
#include "render/WrapCoreFinderFactory.h"
#include "uikit/tests/UiTest.h"

#include "kernel.h"
#include "user.h"
#include "user_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string ChildDir()
{
    const char* dir = std::getenv("LUM_CHILD_DIR");
    return dir ? dir : "";
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The names in a folder, sorted, one a line.
std::string NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error))
        names.push_back(at->path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += name + "\n";
    return text;
}

// A program's window: a thumbnail list that fills it, over a folder.
class ListProgram {
public:
    ListProgram(const char* title, int x, const std::string& folder)
    {
        EXPECT_TRUE(m_frame.CreateEx(0, nullptr, title, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, 100, 320, 300,
                                     nullptr, nullptr));
        m_list.SetCellFactory(std::make_unique<RenderCellFactory>());
        EXPECT_TRUE(m_list.Create(CRect(0, 0, 320, 300), &m_frame, 1, FALSE));
        m_list.SetWrapCoreFinder(WrapCoreFinderFactoryEx().Create(folder.c_str()));
    }
    ~ListProgram()
    {
        if (m_list.GetSafeHwnd())
            m_list.DestroyWindow();
        lum::user::PumpUntilIdle();
    }
    UIThumbnailListWnd& List() { return m_list; }
    // The middle of a cell in screen coordinates.
    POINT OnCell(int index)
    {
        const RECT& rect = *m_list.GetCells()[static_cast<size_t>(index)]->GetHitRect();
        POINT point { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
        ClientToScreen(m_list.m_hWnd, &point);
        return point;
    }

private:
    uitest::PrivateRegistry m_registry;
    browsertest::RecordingFrame m_frame { 0, 0 };
    UIThumbnailListWnd m_list { RGB(255, 255, 255), FALSE, TRUE };
};

void Wait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The windows of a child go onto the X server's screen, where the other
// program and the pointer are.
bool ShowOnTheServer()
{
    static int argc = 1;
    static char name[] = "browser_tests";
    static char* argv[] = { name, nullptr };
    return lum::user::StartDisplay(argc, argv);
}

// ---- The two programs, run only by the test below on its X server ----

TEST(DISABLED_ThumbnailDragChild, TakesTheDrop)
{
    const std::string dir = ChildDir();
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(ShowOnTheServer());
    ListProgram program("target program", 400, dir + "/to");
    browsertest::Settle(300);
    WriteText(dir + "/target-ready", "");
    // The list's folder finder moves (or copies) the dropped files in.
    browsertest::PumpUntil([&] { return NamesIn(dir + "/to") == "photo1.jpg\nphoto2.jpg\n"; }, 25000);
    WriteText(dir + "/dropped", NamesIn(dir + "/to"));
}

TEST(DISABLED_ThumbnailDragChild, DragsTwoPhotos)
{
    const std::string dir = ChildDir();
    ASSERT_FALSE(dir.empty());
    oletest::FakePointer pointer;
    ASSERT_TRUE(pointer.Usable());
    ASSERT_TRUE(ShowOnTheServer());
    ListProgram program("source program", 0, dir + "/from");
    ASSERT_TRUE(browsertest::PumpUntil([&] { return program.List().Count() == 2; }));
    browsertest::Settle(300);
    program.List().SelectAll();
    const POINT start = program.OnCell(0);
    // The pointer travels on a thread of its own: once the list's drag has
    // begun, its loop runs until the button is let go.
    std::thread hand([&pointer, start] {
        pointer.Move(start.x, start.y);
        Wait(150);
        pointer.Button(true);
        Wait(250);
        for (int step = 1; step <= 12; ++step) {
            pointer.Move(start.x + step * 40, start.y + step * 5);
            Wait(60);
        }
        pointer.Move(560, 250);
        Wait(400);
        pointer.Move(561, 251);
        Wait(400);
        pointer.Button(false);
    });
    // Stay (the other program reads the dragged data from this one) until it
    // has the files.
    const bool dropped = browsertest::PumpUntil([&] { return fs::exists(dir + "/dropped"); }, 25000);
    hand.join();
    EXPECT_TRUE(dropped);
}

TEST(ThumbnailDragProcessTest, PhotosDraggedIntoAnotherProgramsListArriveInItsFolder)
{
    oletest::XServer server;
    if (!server.Running())
        GTEST_SKIP() << "needs Xvfb (/usr/bin/Xvfb) for a second program to drop onto";
    if (!dlopen("libXtst.so.6", RTLD_NOW))
        GTEST_SKIP() << "needs the X test extension library (libXtst.so.6) to move the pointer";
    uitest::TempFolder dir;
    fs::create_directories(dir / "from");
    fs::create_directories(dir / "to");
    ASSERT_TRUE(browsertest::WriteJpeg(dir / "from/photo1.jpg", 160, 120, 60));
    ASSERT_TRUE(browsertest::WriteJpeg(dir / "from/photo2.jpg", 160, 120, 160));
    const std::string first = ReadText(dir / "from/photo1.jpg");
    const std::vector<std::string> env { "LUM_CHILD_DIR=" + dir.Path().string() };
    const pid_t target = oletest::StartChildTest(server.Display(), "DISABLED_ThumbnailDragChild.TakesTheDrop", env);
    ASSERT_TRUE(oletest::WaitForFile(dir / "target-ready", 30000)) << "the other program did not start";
    const pid_t source = oletest::StartChildTest(server.Display(), "DISABLED_ThumbnailDragChild.DragsTwoPhotos", env);
    EXPECT_TRUE(oletest::WaitChild(source, 40000));
    EXPECT_TRUE(oletest::WaitChild(target, 40000));
    EXPECT_EQ(ReadText(dir / "dropped"), "photo1.jpg\nphoto2.jpg\n");
    EXPECT_TRUE(ReadText(dir / "to/photo1.jpg") == first) << "the photo arrived whole";
    // Another folder on the same volume: the drop moves them.
    EXPECT_EQ(NamesIn(dir / "from"), "");
}

} // namespace
