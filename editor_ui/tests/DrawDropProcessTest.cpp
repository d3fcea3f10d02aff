// Photos dragged from another program onto the drawing window: a child test
// process on a private X server drags three JPEG files; another shows the
// drawing window on a decor document and takes the drop. The pointer moves
// and the button is pressed through the X server's test extension.
#include "EditorUiTestSupport.h"

#include "XServer.h"

#include "afxole.h"
#include "kernel_memory.h"
#include "shell.h"
#include "test_drop_files.h"
#include "user_display.h"

#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace edtest;

std::string ChildDir()
{
    const char* dir = std::getenv("LUM_CHILD_DIR");
    return dir ? dir : "";
}

int g_argc = 1;
char g_name[] = "editor_ui_tests";
char* g_argv[] = { g_name, nullptr };

// Handles messages and the display's events for a while.
void PumpFor(int ms)
{
    const DWORD end = GetTickCount() + DWORD(ms);
    while (GetTickCount() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        lum::user::PumpUntilIdle();
    }
}

TEST(DISABLED_DropChild, DrawingWindowTakesTheDrop)
{
    const std::string dir = ChildDir();
    ASSERT_TRUE(lum::user::StartDisplay(g_argc, g_argv));
    ASSERT_TRUE(AfxOleInit());
    ASSERT_TRUE(DecorCore::Instance().Open((dir + "/background.jpg").c_str()));
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "drop target", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 400, 100, 500, 400,
                               nullptr, nullptr));
    DrawWnd draw;
    draw.SetPageSource(&DecorCore::Instance());
    ASSERT_TRUE(draw.CreateDrawWnd(&frame, CRect(0, 0, 500, 400)));
    draw.SetDocument(DecorCore::Instance().GetPageWidth(), DecorCore::Instance().GetPageHeight(), 0.015f, 0.015f, -1,
                     -1);
    PumpFor(300);
    std::ofstream(dir + "/target-ready") << "";
    const DWORD end = GetTickCount() + 20000;
    while (Layer()->GetChildCount() == 0 && GetTickCount() < end)
        PumpFor(20);
    PumpFor(100);
    std::ostringstream out;
    // The drop point in page units, then each glyph's box, bottom first.
    POINT drop { 551 - 400, 251 - 100 };
    draw.GetLayout().GetCurrentPage()->WindowToPage(&drop, 1);
    out << drop.x << " " << drop.y << "\n";
    for (size_t i = Layer()->GetChildCount(); i-- > 0;) {
        Glyph* glyph = Layer()->GetChild(i);
        out << glyph->GetInt(tag::PX) << " " << glyph->GetInt(tag::PY) << " " << glyph->GetInt(tag::PW) << " "
            << glyph->GetInt(tag::PH) << "\n";
    }
    SavePicture(frame.GetSafeHwnd(), "dropped");
    EditController::Instance().Undo();
    out << "after undo " << Layer()->GetChildCount() << "\n";
    std::ofstream(dir + "/dropped") << out.str();
    draw.DestroyWindow();
    frame.DestroyWindow();
    DecorCore::DestroyInstance();
}

TEST(DISABLED_DropChild, DragsThreePhotos)
{
    const std::string dir = ChildDir();
    oletest::FakePointer pointer;
    ASSERT_TRUE(pointer.Usable());
    ASSERT_TRUE(lum::user::StartDisplay(g_argc, g_argv));
    ASSERT_TRUE(AfxOleInit());
    CWnd source;
    ASSERT_TRUE(source.CreateEx(0, nullptr, "drag source", WS_POPUP | WS_VISIBLE, 0, 100, 300, 300, nullptr, nullptr));
    PumpFor(300);
    pointer.Move(150, 250);
    PumpFor(100);
    pointer.Button(true);
    PumpFor(200);
    // Once the drag runs, the pointer travels to the other program's window and
    // lets go: moved from a thread of its own (with its own connection to the
    // X server) while the drag's loop runs here.
    std::thread mover([&pointer] {
        for (int step = 1; step <= 22; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (step <= 10)
                pointer.Move(150 + step * 40, 250);
            else if (step == 16)
                pointer.Move(551, 251);
            else if (step == 22)
                pointer.Button(false);
        }
    });
    auto* data = new COleDataSource;
    data->CacheGlobalData(CF_HDROP, lum::test::DropFileList({ dir + "/one.jpg", dir + "/two.jpg", dir + "/three.jpg" }));
    const DROPEFFECT effect = data->DoDragDrop(DROPEFFECT_COPY);
    mover.join();
    std::ofstream(dir + "/dragged") << effect;
    // The other program reads the data from us after the drop: stay until it has.
    oletest::PumpUntilFile(dir + "/dropped", 20000);
    data->InternalRelease();
    source.DestroyWindow();
}

TEST(DrawDropProcess, ThreePhotosFromAnotherProgramLandTwoMillimetresApartAndOneUndoTakesThemBack)
{
    oletest::XServer server;
    if (!server.Running())
        GTEST_SKIP() << "needs Xvfb (/usr/bin/Xvfb) for a second program to drag from";
    if (!dlopen("libXtst.so.6", RTLD_NOW))
        GTEST_SKIP() << "needs the X test extension library (libXtst.so.6) to move the pointer";
    uitest::TempFolder dir;
    ASSERT_TRUE(WriteTestPhoto((dir / "background.jpg").string(), 1200, 900, RGB(200, 220, 240)));
    ASSERT_TRUE(WriteTestPhoto((dir / "one.jpg").string(), 400, 300, RGB(220, 60, 60)));
    ASSERT_TRUE(WriteTestPhoto((dir / "two.jpg").string(), 300, 400, RGB(60, 200, 60)));
    ASSERT_TRUE(WriteTestPhoto((dir / "three.jpg").string(), 400, 400, RGB(60, 60, 220)));
    const std::vector<std::string> env { "LUM_CHILD_DIR=" + dir.Path().string(),
                                         std::string("LUM_TEST_OUTPUT=") + LUM_TEST_OUTPUT_DIR };
    const pid_t target = oletest::StartChildTest(server.Display(), "DISABLED_DropChild.DrawingWindowTakesTheDrop", env);
    ASSERT_TRUE(oletest::WaitForFile((dir / "target-ready").string(), 20000));
    const pid_t source = oletest::StartChildTest(server.Display(), "DISABLED_DropChild.DragsThreePhotos", env);
    EXPECT_TRUE(oletest::WaitChild(source, 30000));
    EXPECT_TRUE(oletest::WaitChild(target, 30000));
    std::ifstream dropped(dir / "dropped");
    ASSERT_TRUE(dropped);
    POINT drop {};
    dropped >> drop.x >> drop.y;
    const struct {
        int w, h;
    } sizes[] = { { 400, 300 }, { 300, 400 }, { 400, 400 } };
    for (int i = 0; i < 3; ++i) {
        int32_t x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(dropped >> x >> y >> w >> h) << "glyph " << i;
        EXPECT_EQ(x, drop.x + 200 * i) << "glyph " << i;
        EXPECT_EQ(y, drop.y + 200 * i) << "glyph " << i;
        EXPECT_EQ(std::max(w, h), 5000) << "glyph " << i;
        EXPECT_NEAR(double(w) / h, double(sizes[i].w) / sizes[i].h, 0.01) << "the photo's proportions, glyph " << i;
    }
    std::string line;
    std::getline(dropped >> std::ws, line);
    EXPECT_EQ(line, "after undo 0");
}

} // namespace
