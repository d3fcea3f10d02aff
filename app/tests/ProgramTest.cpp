// The real program on a private X server, as a person starts it: its main
// window appears (after the first run's dialog on a new library), it closes on
// WM_CLOSE with exit code 0 leaving nothing in the runtime folder, a second
// start hands its line to the first, and the suite's set-up tool keeps it from
// starting.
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
