// The desktop's volume monitor with a real mount: a small disk image made
// here, mounted on a loop device below /media in the test's own mount
// namespace (scripts/in-mount-namespace), as a card reader would mount a card.
#include "import/DriveSource.h"
#include "import/SourceManager.h"
#include "import/VLAutoAcquire.h"

#include "ImportPictures.h"
#include "ImportTestSupport.h"
#include "env/AppEnv.h"
#include "env/RegKey.h"
#include "photodb/DbManager.h"

#include "desktop_volumes.h"
#include "kernel_sync.h"
#include "user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace {

// Handed to the watch and matched again in WaitForNews. Ids from WM_APP up do not collide with
// system messages.
constexpr UINT kVolumesChanged = WM_APP + 77;

int Shell(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()); }

class VolumeMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here keeps the test body from running, but TearDown still runs and finds its
        // members still empty, null or false.
        if (const char* why = std::getenv("LUM_NO_MOUNT_NAMESPACE"))
            GTEST_SKIP() << "SKIPPED LOUDLY: the volume monitor needs a real mount: " << why;
        mountPoint = "/media/lumarchive-card-" + std::to_string(getpid());
        image = dir / "card.img";
        // A card of its own: an ext2 image (the kernel here may lack vfat)
        // with a camera folder, filled before it is mounted.
        ImportTempDir::Write(dir / "content/DCIM/100CANON/.keep", "");
        WriteTestJpeg(dir / "content/DCIM/100CANON/DSC00001.JPG", 10);
        WriteTestJpeg(dir / "content/DCIM/100CANON/DSC00002.JPG", 20);
        // -d copies the content directory into the image, so filling it takes no mount; -F makes
        // mkfs accept a plain file instead of a block device.
        if (Shell("mkfs.ext2 -q -F -L CARD -d '" + dir / "content" + "' '" + image + "' 1024") != 0)
            GTEST_SKIP() << "SKIPPED LOUDLY: mkfs.ext2 cannot make the card image";
        ASSERT_EQ(Shell("mkdir -p '" + mountPoint + "'"), 0);
        window = CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // Unmounting comes first, since a directory with something mounted on it cannot be
        // removed. rmdir takes only an empty directory, so after a failed unmount the card's files
        // are left alone.
        if (mounted)
            Shell("umount '" + mountPoint + "'");
        if (!mountPoint.empty())
            rmdir(mountPoint.c_str());
        if (window)
            DestroyWindow(window);
    }
    bool Mount()
    {
        mounted = Shell("mount -o loop '" + image + "' '" + mountPoint + "'") == 0;
        return mounted;
    }
    // Waits up to 20 s for the monitor's news.
    bool WaitForNews()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Each round empties the thread's queue before it sleeps. Messages other than the awaited
        // one are taken off and dropped, not dispatched.
        while (std::chrono::steady_clock::now() < deadline) {
            MSG message;
            while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE))
                if (message.hwnd == window && message.message == kVolumesChanged)
                    return true;
            // With no handles to wait for, this wakes on new input or after 20 ms, so the deadline
            // is tested again even when nothing arrives.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return false;
    }
    bool Listed()
    {
        for (const lum::DesktopVolume& volume : lum::ListDesktopVolumes())
            if (volume.root == mountPoint)
                return true;
        return false;
    }

    ImportTempDir dir;
    std::string mountPoint;
    std::string image;
    bool mounted { false };
    HWND window { nullptr };
};

TEST_F(VolumeMonitorTest, ACardMountedIsAnnouncedListedAsADriveAndImported)
{
    // The watch starts before the mount; started later, it could miss the change that WaitForNews
    // expects.
    UINT_PTR watch = lum::WatchDesktopVolumes(window, kVolumesChanged);
    ASSERT_NE(watch, 0u) << "the volume monitor runs";
    EXPECT_FALSE(Listed());
    if (!Mount())
        GTEST_SKIP() << "SKIPPED LOUDLY: no loop device to mount the card image on";
    EXPECT_TRUE(WaitForNews()) << "the monitor announces the card";
    ASSERT_TRUE(Listed());

    DriveSource drives;
    drives.EnumerateDevices();
    // Stays -1 when no drive is named by the mount point, and the check below then ends the test
    // before SelectDevice is called.
    int index = -1;
    for (int i = 0; i < drives.GetDeviceCount(); ++i)
        if (drives.GetDeviceName(i) == mountPoint)
            index = i;
    ASSERT_GE(index, 0) << "a drive of unknown kind with a DCIM folder";
    ASSERT_EQ(drives.SelectDevice(index), 0);
    EXPECT_EQ(drives.Acquire(nullptr), 2);

    // Fixes the log's name, so that the import's log can be looked for on the card below.
    RegKey(RegKey::UserProgram, "Acquire").SetString("LogFileName", "tester.fws");
    RecordingPrompts prompts;
    DbManager library(dir / DbManager::kFileName);
    ASSERT_GT(library.CreateKeyword(0, "Folders"), 0);
    VLAutoAcquire acquire(false, true);
    acquire.SetManager(&library);
    ASSERT_TRUE(acquire.SetDrive(mountPoint.c_str()));
    ASSERT_TRUE(acquire.MakeFileList());
    EXPECT_EQ(acquire.GetFileList().size(), 2u);
    ASSERT_TRUE(acquire.ImportFile());
    EXPECT_TRUE(fs::exists(acquire.GetTargetFolder() + "/DSC00001.JPG"));
    EXPECT_TRUE(fs::exists(mountPoint + "/tester.fws"));
    fs::remove_all(acquire.GetTargetFolder());

    // An unmount fails while a file on the card is open, so this also shows that drives and
    // acquire, both still alive, hold none. The cleared flag keeps TearDown from unmounting again.
    ASSERT_EQ(Shell("umount '" + mountPoint + "'"), 0);
    mounted = false;
    EXPECT_TRUE(WaitForNews()) << "and its removal";
    EXPECT_FALSE(Listed());
    lum::StopDesktopVolumeWatch(watch);
}

} // namespace
