#include "kernel.h"
#include "kernel/MountTable.h"

#include "TempFolder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using lum::kernel::FindMount;
using lum::kernel::ParseMountInfo;

TEST(KernelVolumes, MountInfoIsParsedAndTheLongestMountPointWins)
{
    const char* text =
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
        "27 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "40 27 8:17 / /media/card rw,nosuid - vfat /dev/sdb1 rw,fmask=0022\n"
        "41 27 8:33 / /media/card\\040two ro,nosuid - exfat /dev/sdc1 ro\n"
        "42 27 0:50 / /mnt/photos rw - nfs4 server:/photos rw\n"
        "garbage line\n";
    auto mounts = ParseMountInfo(text);
    ASSERT_EQ(mounts.size(), 5u);
    EXPECT_EQ(mounts[3].mountPoint, "/media/card two");
    EXPECT_TRUE(mounts[3].readOnly);
    EXPECT_EQ(mounts[2].major, 8u);
    EXPECT_EQ(mounts[2].minor, 17u);

    struct Case {
        const char* path;
        const char* mountPoint;
    } cases[] = {
        { "/media/card/DCIM/100CANON/IMG_0001.JPG", "/media/card" }, { "/media/card", "/media/card" },
        { "/media/cardreader/x", "/" }, { "/media/card two/a.jpg", "/media/card two" }, { "/home/me", "/" },
        { "/mnt/photos/2024", "/mnt/photos" },
    };
    for (const auto& c : cases) {
        const auto* mount = FindMount(mounts, c.path);
        ASSERT_NE(mount, nullptr) << c.path;
        EXPECT_EQ(mount->mountPoint, c.mountPoint) << c.path;
    }
}

TEST(KernelVolumes, SerialsFromFilesystemIds)
{
    struct Case {
        const char* uuid;
        bool ok;
        DWORD serial;
    } cases[] = {
        { "1A2B-3C4D", true, 0x1A2B3C4D },                          // FAT: the serial Windows shows
        { "0123456789ABCDEF", true, 0x89ABCDEF },                   // NTFS: its low 32 bits
        { "00000001-0000-0002-0000-000300000004", true, 0x00000001 ^ 0x00000002 ^ 0x00000003 ^ 0x00000004 },
        { "", false, 0 },
        { "not-a-uuid", false, 0 },
    };
    for (const auto& c : cases) {
        DWORD serial = 0;
        EXPECT_EQ(lum::kernel::SerialFromUuid(c.uuid, serial), c.ok) << c.uuid;
        if (c.ok) {
            EXPECT_EQ(serial, c.serial) << c.uuid;
        }
    }
}

TEST(KernelVolumes, TheTestFoldersVolumeAnswers)
{
    TempFolder dir;
    char root[MAX_PATH];
    ASSERT_TRUE(GetVolumePathName(dir.path().c_str(), root, sizeof root));
    EXPECT_EQ(root[std::strlen(root) - 1], '/');
    EXPECT_EQ(dir.path().rfind(std::string(root).substr(0, std::strlen(root) - 1), 0), 0u) << root;

    char label[MAX_PATH], fsName[MAX_PATH];
    DWORD serial = 0, maxComponent = 0, flags = 0;
    ASSERT_TRUE(GetVolumeInformation(root, label, sizeof label, &serial, &maxComponent, &flags, fsName, sizeof fsName));
    EXPECT_GT(maxComponent, 0u);
    EXPECT_NE(fsName[0], '\0');
    // The same volume answers the same serial from any folder on it.
    DWORD again = 0;
    ASSERT_TRUE(GetVolumeInformation(dir.path().c_str(), nullptr, 0, &again, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(again, serial);

    UINT type = GetDriveType(root);
    EXPECT_TRUE(type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_RAMDISK || type == DRIVE_REMOTE) << type;
    EXPECT_EQ(GetDriveType((dir / "missing").c_str()), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_FALSE(GetVolumeInformation((dir / "missing").c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));

    ULARGE_INTEGER available, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceEx(dir.path().c_str(), &available, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(available.QuadPart, total.QuadPart);
    EXPECT_LE(free.QuadPart, total.QuadPart);

    // Drive part plus rest gives the path back; the drive part is the mount point.
    std::string file = dir / "a.jpg";
    int drive = GetPathDriveLength(file.c_str());
    ASSERT_GE(drive, 0);
    EXPECT_EQ(file.substr(0, static_cast<size_t>(drive)) + "/", std::string(root) == "/" ? "/" : std::string(root));
    EXPECT_EQ(file[static_cast<size_t>(drive)], '/');
    EXPECT_EQ(GetPathDriveLength("relative/path.jpg"), -1);
    EXPECT_EQ(GetPathDriveLength("/"), 0);
}

TEST(KernelVolumes, MountedVolumesAreListedLikeDriveStrings)
{
    DWORD needed = GetLogicalDriveStrings(0, nullptr);
    ASSERT_GT(needed, 1u);
    std::vector<char> buffer(needed);
    DWORD length = GetLogicalDriveStrings(needed, buffer.data());
    ASSERT_EQ(length + 1, needed);
    std::vector<std::string> roots;
    for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1)
        roots.push_back(p);
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.front(), "/") << "the root filesystem comes first";
    for (const auto& root : roots) {
        EXPECT_EQ(root.back(), '/') << root;
        EXPECT_NE(root.rfind("/proc", 0), 0u) << root;
    }
}
