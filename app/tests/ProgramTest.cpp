// The real program on a private X server, as a person starts it: its main
// window appears (after the first run's dialog on a new library), it closes on
// WM_CLOSE with exit code 0 leaving nothing in the runtime folder, a second
// start hands its line to the first instance of its library (and only to it:
// another home's is no first instance), one that cannot reach that instance
// (another login) leaves the library alone and says so, and the suite's set-up
// tool keeps it from starting.
#include "AppTestSupport.h"

#include "app/LumarchiveApp.h"

#include "photodb/DbManager.h"

#include "afxapp.h"
#include "kernel.h"
#include "user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using apptest::FindMainWindow;
using apptest::WaitFor;

std::string LibraryPath(const std::string& home)
{
    return home + "/data/Velk Corporation/Framewright Studio/" + DbManager::kFileName;
}

// The visible main windows on the test's desktop, each the property's.
std::vector<HWND> MainWindows()
{
    std::vector<HWND> windows;
    for (HWND window = GetWindow(GetDesktopWindow(), GW_CHILD); window; window = GetWindow(window, GW_HWNDNEXT)) {
        if (GetProp(window, "lumarchive") && IsWindowVisible(window))
            windows.push_back(window);
    }
    return windows;
}

bool IsRegistered(DbManager& library, const std::string& folder)
{
    std::vector<RegisteredFolderRow> rows;
    library.GetRegisteredFolders(rows);
    return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.FolderPath == folder; });
}

class RealProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_x.Running())
            GTEST_FAIL() << "the private X server (Xvfb) did not start; the program cannot be shown";
        FindMainWindow(); // this process's own window-system files exist from here on
    }
    apptest::XServer m_x;
};

TEST_F(RealProgram, ShowsItsMainWindowAndClosesCleanly)
{
    const std::vector<std::string> before = apptest::ListFolder(apptest::RuntimeFolder());
    const std::string home = apptest::NewFolder("home");
    apptest::Program program(m_x.Display(), home, {});
    ASSERT_TRUE(program.Started());
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = FindMainWindow()) != nullptr; }, 60000)) << "no main window";
    std::this_thread::sleep_for(std::chrono::milliseconds(800)); // painted on the server
    const std::string shot = apptest::OutputFolder() + "/program_main_window.png";
    EXPECT_TRUE(m_x.Screenshot(shot));
    CHAR title[64] = {};
    GetWindowText(main, title, sizeof title);
    EXPECT_STREQ(title, "Lumarchive ");
    ASSERT_TRUE(PostMessage(main, WM_CLOSE, 0, 0));
    EXPECT_EQ(program.Wait(30000), 0);
    EXPECT_EQ(apptest::ListFolder(apptest::RuntimeFolder()), before) << "what the program left in the runtime folder";
    EXPECT_TRUE(std::filesystem::exists(LibraryPath(home))) << "the first run made the library";
}

TEST_F(RealProgram, ASecondStartHandsItsLineToTheFirstUnlessADialogIsOpen)
{
    const std::string home = apptest::NewFolder("home");
    apptest::Program first(m_x.Display(), home, {});
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = FindMainWindow()) != nullptr; }, 60000)) << "no main window";

    const std::string folder = apptest::NewFolder("Trip") + "/Trip";
    std::filesystem::create_directories(folder);
    apptest::Program second(m_x.Display(), home, { "-regist", folder });
    EXPECT_EQ(second.Wait(30000), 0) << "the second start ends";
    DbManager library(LibraryPath(home));
    EXPECT_TRUE(WaitFor([&] { return IsRegistered(library, folder); }, 20000))
        << "the first instance registered the folder";

    // The about box makes the first instance's window disabled: a second start
    // only brings it forward.
    ASSERT_TRUE(PostMessage(main, WM_COMMAND, ID_APP_ABOUT, 0));
    ASSERT_TRUE(WaitFor([&] { return !IsWindowEnabled(main); }, 20000));
    const std::string ignored = apptest::NewFolder("Ignored") + "/Ignored";
    std::filesystem::create_directories(ignored);
    apptest::Program third(m_x.Display(), home, { "-regist", ignored });
    EXPECT_EQ(third.Wait(30000), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(IsRegistered(library, ignored));
    const std::string shot = apptest::OutputFolder() + "/program_about_box.png";
    EXPECT_TRUE(m_x.Screenshot(shot));

    HWND about = FindWindow(nullptr, "About Lumarchive");
    ASSERT_NE(about, nullptr);
    PostMessage(about, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(main) != FALSE; }, 20000));
    PostMessage(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.Wait(30000), 0);
}

// Two homes on one runtime folder (one desktop) are two libraries: the second
// home's start runs an instance of its own instead of handing its line to the
// first home's, and each later start goes to the instance of its own library.
TEST_F(RealProgram, AnotherHomeOnTheSameDesktopRunsItsOwnLibrary)
{
    const std::string home = apptest::NewFolder("home");
    const std::string otherHome = apptest::NewFolder("other-home");
    apptest::Program first(m_x.Display(), home, {});
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = FindMainWindow()) != nullptr; }, 60000)) << "no main window";

    apptest::Program other(m_x.Display(), otherHome, {});
    ASSERT_TRUE(WaitFor([&] { return MainWindows().size() == 2; }, 60000))
        << "the other home's start made no window of its own";
    EXPECT_TRUE(other.Running()) << "it runs beside the first";
    EXPECT_TRUE(std::filesystem::exists(LibraryPath(otherHome)));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(m_x.Screenshot(apptest::OutputFolder() + "/program_two_homes.png"));

    // Each home's second start reaches its own instance, whichever is in front.
    const std::string trip = apptest::NewFolder("Trip") + "/Trip";
    const std::string beach = apptest::NewFolder("Beach") + "/Beach";
    std::filesystem::create_directories(trip);
    std::filesystem::create_directories(beach);
    apptest::Program toFirst(m_x.Display(), home, { "-regist", trip });
    EXPECT_EQ(toFirst.Wait(30000), 0);
    apptest::Program toOther(m_x.Display(), otherHome, { "-regist", beach });
    EXPECT_EQ(toOther.Wait(30000), 0);
    {
        DbManager library(LibraryPath(home));
        DbManager otherLibrary(LibraryPath(otherHome));
        EXPECT_TRUE(WaitFor([&] { return IsRegistered(library, trip); }, 20000));
        EXPECT_TRUE(WaitFor([&] { return IsRegistered(otherLibrary, beach); }, 20000));
        EXPECT_FALSE(IsRegistered(library, beach));
        EXPECT_FALSE(IsRegistered(otherLibrary, trip));
    }
    EXPECT_EQ(MainWindows().size(), 2u) << "no third instance";
    for (HWND window : MainWindows())
        PostMessage(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.Wait(30000), 0);
    EXPECT_EQ(other.Wait(30000), 0);
}

// The same home started from another login (another runtime folder, where
// neither the first window nor its single-instance mutex can be seen): the
// start tells the user and ends without opening the library, also while an
// instance of another home runs on this desktop (its mutex is here).
TEST_F(RealProgram, ALibraryOpenInAnotherSessionIsLeftAloneAndTheUserTold)
{
    const std::string home = apptest::NewFolder("home");
    const std::string elsewhere = apptest::NewFolder("other-login");
    apptest::Program first(m_x.Display(), home, {}, { "XDG_RUNTIME_DIR=" + elsewhere });
    // The instance claims its library before it makes or opens it.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(LibraryPath(home)); }, 60000))
        << "the first instance never ran";
    apptest::Program neighbour(m_x.Display(), apptest::NewFolder("other-home"), {});
    HWND neighbours = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (neighbours = FindMainWindow()) != nullptr; }, 60000)) << "no main window";

    const std::string folder = apptest::NewFolder("Trip") + "/Trip";
    std::filesystem::create_directories(folder);
    apptest::Program second(m_x.Display(), home, { "-regist", folder });
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = FindWindow(nullptr, "Lumarchive")) != nullptr && IsWindowVisible(box); },
                        60000))
        << "no message box";
    EXPECT_EQ(MainWindows(), std::vector<HWND> { neighbours }) << "no second instance on the library";
    EXPECT_TRUE(m_x.Screenshot(apptest::OutputFolder() + "/program_library_open_elsewhere.png"));
    PostMessage(box, WM_CLOSE, 0, 0);
    EXPECT_EQ(second.Wait(30000), 1);
    EXPECT_TRUE(first.Running()) << "the first instance keeps its library";
    PostMessage(neighbours, WM_CLOSE, 0, 0);
    EXPECT_EQ(neighbour.Wait(30000), 0);

    // Once the first instance is gone, this login's start runs on the library:
    // a killed instance holds no lock.
    first.Kill();
    apptest::Program again(m_x.Display(), home, {});
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = FindMainWindow()) != nullptr; }, 60000)) << "no main window";
    {
        DbManager library(LibraryPath(home));
        EXPECT_FALSE(IsRegistered(library, folder)) << "the refused start did not act on its line";
    }
    PostMessage(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(again.Wait(30000), 0);
}

TEST_F(RealProgram, RefusesToStartWhileTheSetUpToolRuns)
{
    HANDLE tool = CreateMutex(nullptr, FALSE, CLumarchiveApp::kInitToolMutex);
    const std::string home = apptest::NewFolder("home");
    apptest::Program program(m_x.Display(), home, {});
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = FindWindow(nullptr, "Lumarchive")) != nullptr && IsWindowVisible(box); },
                        60000))
        << "no message box";
    EXPECT_EQ(FindMainWindow(), nullptr);
    const std::string shot = apptest::OutputFolder() + "/program_refused.png";
    EXPECT_TRUE(m_x.Screenshot(shot));
    PostMessage(box, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Wait(30000), 1);
    EXPECT_FALSE(std::filesystem::exists(LibraryPath(home)));
    CloseHandle(tool);
}

TEST_F(RealProgram, RefusesADataFolderOthersMayWriteToNamingIt)
{
    const std::string home = apptest::NewFolder("home");
    const std::string data = home + "/data/Velk Corporation/Framewright Studio";
    std::filesystem::create_directories(data);
    std::filesystem::permissions(data, std::filesystem::perms::all);
    apptest::Program program(m_x.Display(), home, {});
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = FindWindow(nullptr, "Lumarchive")) != nullptr && IsWindowVisible(box); },
                        60000))
        << "no message box";
    EXPECT_EQ(FindMainWindow(), nullptr);
    EXPECT_TRUE(m_x.Screenshot(apptest::OutputFolder() + "/program_data_folder_refused.png"));
    PostMessage(box, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.Wait(30000), 1);
    EXPECT_FALSE(std::filesystem::exists(LibraryPath(home))) << "nothing is written into a folder others may change";
}

} // namespace
