// Photos dragged from the thumbnail list of one program into the thumbnail
// list of another, through the desktop's drag and drop on a private X server:
// the pointer is moved and pressed through the server's test extension, as a
// person would, and the photos arrive in the folder the other program shows.
#include "browser/UIThumbnailListWnd.h"

#include "ListWindowOnServer.h"
#include "XServer.h"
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

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The names in a folder, sorted, one a line.
std::string NamesIn(const std::string& folder) { return browsertest::SortedNamesIn(folder, "\n"); }

void Wait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// ---- The two programs, run only by the test below on its X server ----

TEST(DISABLED_ThumbnailDragChild, TakesTheDrop)
{
    const std::string dir = browsertest::ChildTestDir();
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(browsertest::ShowOnTheServer());
    uitest::PrivateRegistry registry;
    browsertest::ListWindowOnServer program("target program", 400, dir + "/to");
    browsertest::Settle(300);
    WriteText(dir + "/target-ready", "");
    // The list's folder finder moves (or copies) the dropped files in.
    browsertest::PumpUntil([&] { return NamesIn(dir + "/to") == "photo1.jpg\nphoto2.jpg\n"; }, 25000);
    WriteText(dir + "/dropped", NamesIn(dir + "/to"));
}

TEST(DISABLED_ThumbnailDragChild, DragsTwoPhotos)
{
    const std::string dir = browsertest::ChildTestDir();
    ASSERT_FALSE(dir.empty());
    oletest::FakePointer pointer;
    ASSERT_TRUE(pointer.Usable());
    ASSERT_TRUE(browsertest::ShowOnTheServer());
    uitest::PrivateRegistry registry;
    browsertest::ListWindowOnServer program("source program", 0, dir + "/from");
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
