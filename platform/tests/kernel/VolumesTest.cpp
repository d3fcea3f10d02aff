/*
 * Checks how mounted filesystems are presented as Windows volumes. The helper functions get fixed
 * input (mount table text, id strings, a small made-up sysfs tree), so their expected results are
 * exact. The volume API tests run against the machine's real mounts, so they check relations that
 * hold on the machine at hand, such as free space staying within the total or two queries agreeing
 * on a serial.
 */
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
    // In each mount line the third field is major:minor, the fifth the mount point, and the
    // filesystem type follows the lone dash. The last line has none of these.
    const char* text =
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
        "27 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "40 27 8:17 / /media/card rw,nosuid - vfat /dev/sdb1 rw,fmask=0022\n"
        "41 27 8:33 / /media/card\\040two ro,nosuid - exfat /dev/sdc1 ro\n"
        "42 27 0:50 / /mnt/photos rw - nfs4 server:/photos rw\n"
        "garbage line\n";
    auto mounts = ParseMountInfo(text);
    // Six lines go in and five entries come out, so the malformed line is dropped. This has to be
    // an ASSERT because the entries are indexed below.
    ASSERT_EQ(mounts.size(), 5u);
    // A space separates the fields, so one inside a mount point is written as the octal escape
    // \040 and has to be decoded.
    EXPECT_EQ(mounts[3].mountPoint, "/media/card two");
    EXPECT_TRUE(mounts[3].readOnly);
    EXPECT_EQ(mounts[2].major, 8u);
    EXPECT_EQ(mounts[2].minor, 17u);

    // A match has to end at a path component. "/media/cardreader/x" begins with the characters of
    // "/media/card" but falls back to "/", and "/media/card two/a.jpg" must find its own mount,
    // not the shorter name.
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
    // The long id is folded: without dashes its 32 digits are the four words 1, 2, 3 and 4, and
    // XORing them gives 4.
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
        // After a refusal the content of serial is not checked, so callers have to look at the
        // result first.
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
    // rfind with position 0 is a "starts with" test. The root's closing slash is cut off first:
    // "/tmp/" becomes "/tmp", and "/" becomes an empty prefix that fits every path.
    EXPECT_EQ(dir.path().rfind(std::string(root).substr(0, std::strlen(root) - 1), 0), 0u) << root;

    char label[MAX_PATH], fsName[MAX_PATH];
    DWORD serial = 0, maxComponent = 0, flags = 0;
    ASSERT_TRUE(GetVolumeInformation(root, label, sizeof label, &serial, &maxComponent, &flags, fsName, sizeof fsName));
    EXPECT_GT(maxComponent, 0u);
    EXPECT_NE(fsName[0], '\0');
    // The same volume answers the same serial from any folder on it.
    DWORD again = 0;
    // The outputs a caller does not want may be null with size 0.
    ASSERT_TRUE(GetVolumeInformation(dir.path().c_str(), nullptr, 0, &again, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(again, serial);

    UINT type = GetDriveType(root);
    EXPECT_TRUE(type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_RAMDISK || type == DRIVE_REMOTE) << type;
    EXPECT_EQ(GetDriveType((dir / "missing").c_str()), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
    EXPECT_FALSE(GetVolumeInformation((dir / "missing").c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));

    ULARGE_INTEGER available, total, free;
    ASSERT_TRUE(GetDiskFreeSpaceEx(dir.path().c_str(), &available, &total, &free));
    EXPECT_GT(total.QuadPart, 0u);
    // Available and free are each held against the total but not against each other, since a
    // filesystem can keep blocks back from ordinary users.
    EXPECT_LE(available.QuadPart, total.QuadPart);
    EXPECT_LE(free.QuadPart, total.QuadPart);

    // Drive part plus rest gives the path back; the drive part is the mount point.
    std::string file = dir / "a.jpg";
    // The length leaves out the mount point's closing slash. For a mount at "/tmp" it is 4, and
    // "/tmp" plus "/" equals the root "/tmp/". On the root filesystem it is 0.
    int drive = GetPathDriveLength(file.c_str());
    ASSERT_GE(drive, 0);
    EXPECT_EQ(file.substr(0, static_cast<size_t>(drive)) + "/", std::string(root) == "/" ? "/" : std::string(root));
    EXPECT_EQ(file[static_cast<size_t>(drive)], '/');
    EXPECT_EQ(GetPathDriveLength("relative/path.jpg"), -1);
    EXPECT_EQ(GetPathDriveLength("/"), 0);
}

TEST(KernelVolumes, MountedVolumesAreListedLikeDriveStrings)
{
    // The size query counts the list's final terminator, while the filling call does not. Roots
    // "/" and "/home/" take 2 + 7 characters with their own terminators, so the first call answers
    // 10 and the second 9.
    DWORD needed = GetLogicalDriveStrings(0, nullptr);
    ASSERT_GT(needed, 1u);
    std::vector<char> buffer(needed);
    DWORD length = GetLogicalDriveStrings(needed, buffer.data());
    ASSERT_EQ(length + 1, needed);
    std::vector<std::string> roots;
    // Each root ends in a zero byte, and an empty string ends the list.
    for (const char* p = buffer.data(); *p; p += std::strlen(p) + 1)
        roots.push_back(p);
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.front(), "/") << "the root filesystem comes first";
    for (const auto& root : roots) {
        EXPECT_EQ(root.back(), '/') << root;
        // A nonzero result means the root does not start with "/proc": kernel filesystems are not
        // listed as drives.
        EXPECT_NE(root.rfind("/proc", 0), 0u) << root;
    }
}

TEST(KernelVolumes, DriveTypesFromFilesystemAndDisk)
{
    // A small sysfs: a USB card reader that calls itself fixed, an SD slot, a SATA disk, a
    // removable-flagged stick and an optical drive, each reached as /sys/dev/block does.
    TempFolder sys;
    struct Disk {
        const char* device;   // major:minor of the mounted partition
        const char* folder;   // the disk's folder under devices/
        const char* name;     // disk name
        const char* removable;
        const char* type;     // device/type, for MMC
    } disks[] = {
        { "8:17", "pci0/usb2/2-1/host6/block", "sdb", "0", nullptr },
        { "179:1", "platform/mmc0/block", "mmcblk0", "0", "SD" },
        { "8:1", "pci0/ata1/host0/block", "sda", "0", nullptr },
        { "8:33", "pci0/ata2/host1/block", "sdc", "1", nullptr },
        { "11:0", "pci0/ata3/host2/block", "sr0", "1", nullptr },
    };
    for (const auto& d : disks) {
        std::string disk = sys.path() + "/devices/" + d.folder + "/" + d.name;
        // The removable flag lies in the disk's folder, not the partition's, so a lookup that
        // starts at the partition has to climb one level.
        std::string partition = disk + "/" + d.name + "1";
        std::filesystem::create_directories(partition);
        std::ofstream(partition + "/partition") << "1\n";
        std::ofstream(disk + "/removable") << d.removable << "\n";
        // Without a type the file does not exist at all, and the lookup has to cope with that.
        if (d.type) {
            std::filesystem::create_directories(disk + "/device");
            std::ofstream(disk + "/device/type") << d.type << "\n";
        }
        std::filesystem::create_directories(sys.path() + "/dev/block");
        std::filesystem::create_symlink(partition, sys.path() + "/dev/block/" + d.device);
    }
    auto mount = [](const char* type, unsigned major, unsigned minor) {
        lum::kernel::MountEntry m;
        m.fsType = type;
        m.major = major;
        m.minor = minor;
        return m;
    };
    // The first two disks have the removable flag "0", so USB in the path and the "SD" type must
    // count by themselves. The optical drive's flag is "1", yet it must answer DRIVE_CDROM. The
    // mounts with major 0 have no entry in this tree and are told apart by filesystem type.
    struct Case {
        lum::kernel::MountEntry mount;
        UINT type;
    } cases[] = {
        { mount("vfat", 8, 17), DRIVE_REMOVABLE },  // on USB
        { mount("exfat", 179, 1), DRIVE_REMOVABLE }, // an SD card
        { mount("ext4", 8, 1), DRIVE_FIXED },
        { mount("vfat", 8, 33), DRIVE_REMOVABLE },  // says removable
        { mount("udf", 11, 0), DRIVE_CDROM },
        { mount("ext4", 9, 9), DRIVE_FIXED },       // unknown to sysfs
        { mount("nfs4", 0, 50), DRIVE_REMOTE },
        { mount("cifs", 0, 51), DRIVE_REMOTE },
        { mount("tmpfs", 0, 23), DRIVE_RAMDISK },
        { mount("overlay", 0, 40), DRIVE_FIXED },
    };
    for (const auto& c : cases)
        EXPECT_EQ(lum::kernel::DriveTypeOfMount(c.mount, sys.path()), c.type) << c.mount.fsType << " " << c.mount.major;
}
