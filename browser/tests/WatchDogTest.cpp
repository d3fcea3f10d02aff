#include "browser/WatchDog.h"

#include "BrowserTestSupport.h"
#include "env/PrivateMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

using browsertest::MessageLog;
using browsertest::PumpUntil;
using browsertest::Settle;

namespace {

class WatchDogTest : public ::testing::Test {
protected:
    // The watcher arms on its own thread: a change made before it armed would
    // be missed, as it would be for any watcher started after the change.
    void Watch(WatchDog& watcher, const std::string& folder)
    {
        watcher.SetTargetWindow(m_log.Window());
        watcher.Enable(TRUE);
        watcher.SetPath(folder.c_str());
        Sleep(100);
    }
    int Refreshes() const { return m_log.Count(WM_ITEMS_FOUND); }

    TempDir m_folder { "watchdog" };
    MessageLog m_log { WM_ITEMS_FOUND, WM_ITEMS_FOUND };
};

TEST_F(WatchDogTest, AFileMadeByAnotherProgramIsToldWithinTwoSeconds)
{
    WatchDog watcher;
    Watch(watcher, m_folder.path());
    const DWORD start = GetTickCount();
    // Another program: a child process writes the file.
    ASSERT_EQ(std::system(("touch '" + (m_folder / "new.jpg") + "'").c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return Refreshes() > 0; }, 2000));
    EXPECT_LT(m_log.Entries()[0].tick - start, 2000u);
    EXPECT_EQ(m_log.Entries()[0].wParam, 0u) << "wParam 0: the folder changed";
    Settle(1500);
    EXPECT_EQ(Refreshes(), 1);
}

TEST_F(WatchDogTest, ABurstOfTwentyWritesGivesOneRefresh)
{
    // A burst is writes closer together than the drain. On a busy machine the
    // writer may be held up longer than that between two writes: that try was
    // no burst and another is made.
    for (int attempt = 1;; ++attempt) {
        TempDir folder("watchdog-burst");
        MessageLog log { WM_ITEMS_FOUND, WM_ITEMS_FOUND };
        WatchDog watcher;
        watcher.SetTargetWindow(log.Window());
        watcher.Enable(TRUE);
        watcher.SetPath(folder.path().c_str());
        // The watcher arms on its own thread: it is armed once a change is
        // told. The burst starts when that notice and any late one are over.
        const DWORD armStart = GetTickCount();
        while (log.Count(WM_ITEMS_FOUND) == 0) {
            ASSERT_LT(GetTickCount() - armStart, 10000u) << "the watcher never armed";
            TempDir::Write(folder / "armed.jpg", "a");
            PumpUntil([&] { return log.Count(WM_ITEMS_FOUND) > 0; }, 300);
        }
        Settle(2 * WatchDog::kThrottleMilliseconds + WatchDog::kDrainMilliseconds);
        const int before = log.Count(WM_ITEMS_FOUND);

        DWORD longestGap = 0;
        std::thread writer([&] {
            DWORD last = GetTickCount();
            for (int i = 0; i < 20; ++i) {
                TempDir::Write(folder / "burst.jpg", std::string(static_cast<size_t>(i + 1), 'x'));
                const DWORD now = GetTickCount();
                longestGap = std::max(longestGap, now - last);
                last = now;
                Sleep(10);
            }
        });
        Settle(3000);
        writer.join();
        Settle(1500);
        if (longestGap >= WatchDog::kDrainMilliseconds / 2 && attempt < 5)
            continue;
        ASSERT_LT(longestGap, WatchDog::kDrainMilliseconds / 2) << "no try wrote a burst: the machine is too busy";
        EXPECT_EQ(log.Count(WM_ITEMS_FOUND) - before, 1);
        return;
    }
}

TEST_F(WatchDogTest, ANoticeAfterARecentOneWaitsForTheThrottle)
{
    WatchDog watcher;
    Watch(watcher, m_folder.path());
    TempDir::Write(m_folder / "a.jpg", "a");
    ASSERT_TRUE(PumpUntil([&] { return Refreshes() == 1; }, 2000));
    Sleep(100);
    TempDir::Write(m_folder / "b.jpg", "b");
    ASSERT_TRUE(PumpUntil([&] { return Refreshes() == 2; }, 3000));
    // 100 ms later plus the 200 ms drain: about 300 ms had passed, so the
    // second notice waited about as long again.
    const DWORD gap = m_log.Entries()[1].tick - m_log.Entries()[0].tick;
    EXPECT_GE(gap, 500u);
    EXPECT_LT(gap, 1500u);
}

TEST_F(WatchDogTest, ChangesWhileDisabledAreNotToldEvenWhenEnabledBeforeTheBurstEnds)
{
    WatchDog watcher;
    Watch(watcher, m_folder.path());
    // What the rotate command does: disable, rewrite, enable 100 ms later.
    watcher.Enable(FALSE);
    TempDir::Write(m_folder / "rotated.jpg", "rotated");
    Sleep(100);
    watcher.Enable(TRUE);
    Settle(1500);
    EXPECT_EQ(Refreshes(), 0);
    EXPECT_TRUE(watcher.IsEnabled());

    TempDir::Write(m_folder / "later.jpg", "later");
    EXPECT_TRUE(PumpUntil([&] { return Refreshes() == 1; }, 2500)) << "enabled again, changes are told";
}

TEST_F(WatchDogTest, ADisableWithNothingChangedLosesNoLaterChange)
{
    WatchDog watcher;
    Watch(watcher, m_folder.path());
    watcher.Enable(FALSE);
    Sleep(50);
    watcher.Enable(TRUE);
    Sleep(100);
    TempDir::Write(m_folder / "later.jpg", "later");
    EXPECT_TRUE(PumpUntil([&] { return Refreshes() == 1; }, 2500));
}

TEST_F(WatchDogTest, ANewPathIsWatchedAndTheOldOneNoLonger)
{
    TempDir other("watchdog-other");
    WatchDog watcher;
    Watch(watcher, m_folder.path());
    watcher.SetPath(other.path().c_str());
    Sleep(100);
    TempDir::Write(m_folder / "old.jpg", "old");
    Settle(800);
    EXPECT_EQ(Refreshes(), 0);
    TempDir::Write(other / "new.jpg", "new");
    EXPECT_TRUE(PumpUntil([&] { return Refreshes() == 1; }, 2500));
}

TEST_F(WatchDogTest, AMissingFolderIsWatchedOnceItAppearsAndStoppingDoesNotHang)
{
    const std::string later = m_folder / "later";
    {
        WatchDog watcher;
        Watch(watcher, later);
        ASSERT_TRUE(std::filesystem::create_directory(later));
        Sleep(1300); // past a retry
        TempDir::Write(later + "/photo.jpg", "p");
        EXPECT_TRUE(PumpUntil([&] { return Refreshes() == 1; }, 2500));
        // The destructor wakes the worker out of its retry wait and joins it.
        watcher.SetPath((m_folder / "never").c_str());
        Sleep(50);
    }
}

TEST_F(WatchDogTest, StopWaitsForTheWorkerAndNothingIsPostedAfterwards)
{
    auto watcher = std::make_unique<WatchDog>();
    Watch(*watcher, m_folder.path());
    TempDir::Write(m_folder / "a.jpg", "a");
    const DWORD start = GetTickCount();
    watcher.reset();
    EXPECT_LT(GetTickCount() - start, 1000u) << "the stop wakes the worker";
    TempDir::Write(m_folder / "b.jpg", "b");
    Settle(600);
    EXPECT_LE(Refreshes(), 1);
}

TEST_F(WatchDogTest, WithoutTargetOrWhileDisabledNothingIsPosted)
{
    WatchDog watcher;
    watcher.Enable(TRUE);
    watcher.SetPath(m_folder.path().c_str());
    Sleep(100);
    TempDir::Write(m_folder / "a.jpg", "a");
    Settle(800);
    EXPECT_EQ(Refreshes(), 0);
    EXPECT_EQ(watcher.GetTargetWindow(), nullptr);
}

} // namespace
