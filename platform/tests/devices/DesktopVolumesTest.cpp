// The desktop volume monitor's thread: it runs while the monitor has users,
// starts again for the next, and stops at exit before the statics its
// posting goes through are destroyed. Mount changes are made on a memory
// filesystem in the test program's own mount namespace.
#include "desktop_volumes.h"
#include "devices/DesktopVolumes.h"
#include "kernel_sync.h"
#include "user.h"
#include "test_exit_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr UINT kVolumeNews = WM_APP + 31;

HWND NewsWindow() { return CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr); }

// Why mounts cannot be made here, or null.
const char* NoMountNamespace() { return std::getenv("LUM_NO_MOUNT_NAMESPACE"); }

// The folder a test process mounts on, named after that process.
std::string MountFolderOf(pid_t process) { return "/tmp/lum-volume-news-" + std::to_string(process); }

bool MountMemoryDisk(const std::string& folder)
{
    mkdir(folder.c_str(), 0700);
    return mount("lumtest", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
}

void RemoveMountFolder(const std::string& folder)
{
    while (umount2(folder.c_str(), MNT_DETACH) == 0) {
    }
    rmdir(folder.c_str());
}

// Waits up to 20 s for the monitor's news to reach the window.
bool HearsNews(HWND window)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        MSG message;
        while (PeekMessage(&message, window, 0, 0, PM_REMOVE))
            if (message.message == kVolumeNews)
                return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return false;
}

} // namespace

TEST(DesktopVolumeMonitor, ItsThreadRunsWhileItHasAUserAndStartsAgainForTheNext)
{
    EXPECT_FALSE(lum::devices::DesktopVolumeMonitorRuns());
    lum::ListDesktopVolumes();
    EXPECT_FALSE(lum::devices::DesktopVolumeMonitorRuns()) << "a listing's use ends with it";

    HWND window = NewsWindow();
    HWND other = NewsWindow();
    ASSERT_TRUE(window && other);
    const UINT_PTR first = lum::WatchDesktopVolumes(window, kVolumeNews);
    const UINT_PTR second = lum::WatchDesktopVolumes(other, kVolumeNews);
    ASSERT_NE(first, 0u) << "the volume monitor runs";
    ASSERT_NE(second, first);
    EXPECT_TRUE(lum::devices::DesktopVolumeMonitorRuns());
    lum::ListDesktopVolumes();
    lum::StopDesktopVolumeWatch(first);
    lum::StopDesktopVolumeWatch(first);
    EXPECT_TRUE(lum::devices::DesktopVolumeMonitorRuns()) << "a watch stopped twice leaves the other one its thread";
    lum::StopDesktopVolumeWatch(second);
    EXPECT_FALSE(lum::devices::DesktopVolumeMonitorRuns()) << "the last watch stopped the thread";

    if (const char* why = NoMountNamespace())
        GTEST_SKIP() << "SKIPPED LOUDLY: no mount to announce to the restarted monitor: " << why;
    const std::string folder = MountFolderOf(getpid());
    const UINT_PTR again = lum::WatchDesktopVolumes(window, kVolumeNews);
    ASSERT_TRUE(MountMemoryDisk(folder));
    EXPECT_TRUE(HearsNews(window)) << "the thread started again watches the mounts";
    lum::StopDesktopVolumeWatch(again);
    RemoveMountFolder(folder);
    DestroyWindow(window);
    DestroyWindow(other);
}

namespace {

// Marks the moment the statics made before the monitor's start go.
lum::test::StaticsExitWatch g_volumeExitWatch;
std::atomic<int> g_volumeNotices { 0 };

} // namespace

TEST(DesktopVolumeMonitorExit, TheMonitorsThreadPostsNothingOnceStaticsAreBeingDestroyed)
{
    if (const char* why = NoMountNamespace())
        GTEST_SKIP() << "SKIPPED LOUDLY: the monitor needs mounts to post about: " << why;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            lum::test::StaticsExitWatch::Arm();
            lum::devices::SetDesktopVolumeNoticeHook(+[] {
                if (lum::test::StaticsExitWatch::Going())
                    _exit(3);
                ++g_volumeNotices;
            });
            HWND window = NewsWindow();
            if (!window || !lum::WatchDesktopVolumes(window, kVolumeNews))
                _exit(4);
            // Mounts come and go until the process is gone.
            std::thread([folder = MountFolderOf(getppid())] {
                for (;;) {
                    MountMemoryDisk(folder);
                    umount2(folder.c_str(), 0);
                }
            }).detach();
            for (int waited = 0; g_volumeNotices < 3; waited += 5) {
                if (waited > 20000)
                    _exit(5);
                Sleep(5);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "")
        << "3: the monitor's thread saw a mount while statics were being destroyed; 4: no watch; 5: no news of the mounts";
    RemoveMountFolder(MountFolderOf(getpid()));
}
