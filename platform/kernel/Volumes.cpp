// Volumes: mount points stand where drive letters stood.
#include "kernel/KernelObject.h"
#include "kernel/MountTable.h"
#include "kernel/TextResult.h"

#include "kernel_files.h"
#include "kernel_handles.h"
#include "checked_mutex.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace lum::kernel {
namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash without three valid octal digits after it is kept as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char* digits = field.c_str() + i + 1;
            // The first digit stops at 3 because \377 is the largest value that fits a byte.
            if (digits[0] >= '0' && digits[0] <= '3' && digits[1] >= '0' && digits[1] <= '7' && digits[2] >= '0' && digits[2] <= '7') {
                // \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank.
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// /dev/disk/by-label names escape bytes as \xNN.
std::string UnescapeHex(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        // "MY\x20CARD" becomes "MY CARD"; an incomplete escape is copied unchanged.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(name[i + 2]))
            && std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out += static_cast<char>(std::strtol(name.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::string ReadFirstLine(const std::string& path)
{
    // A file that cannot be opened gives an empty string, which the callers' comparisons treat as
    // no match.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The entry of /dev/disk/<folder> whose device is the given one.
std::string DiskLinkName(const char* folder, unsigned major, unsigned minor)
{
    std::string base = std::string("/dev/disk/") + folder;
    DIR* dir = opendir(base.c_str());
    if (!dir)
        return {};
    std::string found;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat st {};
        // The entries are symbolic links named after a label or UUID. stat follows them to the
        // device node, whose st_rdev holds the numbers to compare.
        if (stat((base + "/" + entry->d_name).c_str(), &st) == 0 && S_ISBLK(st.st_mode) && ::major(st.st_rdev) == major
            && ::minor(st.st_rdev) == minor) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool IsRemoteType(const std::string& type)
{
    static const char* const remote[] = { "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph",
        "glusterfs", "fuse.sshfs", "sshfs", "fuse.davfs2", "davfs", "fuse.rclone", "fuse.gvfsd-fuse" };
    return std::any_of(std::begin(remote), std::end(remote), [&](const char* t) { return type == t; });
}

// The whole disk's sysfs folder of a block device (a partition's parent).
std::string DiskSysfsFolder(const std::string& sysRoot, unsigned major, unsigned minor)
{
    // sysfs links each block device by its numbers. 8:1 may resolve to a folder ending in
    // block/sda/sda1.
    std::string link = sysRoot + "/dev/block/" + std::to_string(major) + ":" + std::to_string(minor);
    char resolved[PATH_MAX];
    if (!realpath(link.c_str(), resolved))
        return {};
    std::string folder = resolved;
    struct stat st {};
    // Only partitions have a "partition" file. Their parent folder is the disk, so .../sda/sda1
    // becomes .../sda, while a whole disk stays as it is.
    if (stat((folder + "/partition").c_str(), &st) == 0)
        folder = folder.substr(0, folder.rfind('/'));
    return folder;
}

} // namespace

UINT DriveTypeOfMount(const MountEntry& mount, const std::string& sysRoot)
{
    // The order of the tests matters. A test mount's own type comes first, then what the file
    // system type alone settles, and last the device's sysfs folder, which needs a real device
    // number. Whatever cannot be told apart counts as fixed. A test mount with drive type 0 goes
    // through the ordinary tests.
    if (const auto test = FindTestMount(mount.mountPoint); test && test->driveType)
        return test->driveType;
    if (IsRemoteType(mount.fsType))
        return DRIVE_REMOTE;
    if (mount.fsType == "tmpfs" || mount.fsType == "ramfs")
        return DRIVE_RAMDISK;
    if (mount.fsType == "iso9660" || mount.fsType == "udf")
        return DRIVE_CDROM;
    if (mount.major == 0)
        return DRIVE_FIXED; // overlay, btrfs subvolumes, FUSE: local storage without its own device
    std::string disk = DiskSysfsFolder(sysRoot, mount.major, mount.minor);
    if (disk.empty())
        return DRIVE_FIXED;
    std::string name = disk.substr(disk.rfind('/') + 1);
    // Optical drives are named sr0, sr1 and so on; this catches discs whose file system is neither
    // iso9660 nor udf.
    if (name.rfind("sr", 0) == 0)
        return DRIVE_CDROM;
    if (ReadFirstLine(disk + "/removable") == "1")
        return DRIVE_REMOVABLE;
    // Card readers and USB sticks often say "not removable"; their bus says otherwise.
    if (disk.find("/usb") != std::string::npos)
        return DRIVE_REMOVABLE;
    if (name.rfind("mmcblk", 0) == 0) {
        std::string type = ReadFirstLine(disk + "/device/type");
        if (type == "SD" || type == "MMC")
            return DRIVE_REMOVABLE;
    }
    return DRIVE_FIXED;
}

namespace {

// The mount of a path, which must exist.
bool MountOfExistingPath(const char* path, MountEntry& mount, std::vector<MountEntry>& mounts)
{
    // A null or empty path stands for the current directory.
    std::string given = path && *path ? path : ".";
    struct stat st {};
    // Checked first because FindMount compares text alone and would find a mount for a missing
    // path too.
    if (stat(given.c_str(), &st) != 0) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return false;
    }
    mounts = ReadMounts();
    const MountEntry* found = FindMount(mounts, AbsolutePath(given));
    if (!found) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // found points into mounts, so the entry is copied for callers that should not depend on the
    // vector.
    mount = *found;
    return true;
}

const char* WindowsFileSystemName(const std::string& type)
{
    if (type == "vfat")
        return "FAT32";
    if (type == "msdos")
        return "FAT";
    if (type == "exfat")
        return "exFAT";
    if (type == "ntfs" || type == "ntfs3" || type == "fuseblk")
        return "NTFS";
    if (type == "iso9660")
        return "CDFS";
    if (type == "udf")
        return "UDF";
    // Null tells the caller there is no Windows counterpart. GetVolumeInformation then reports the
    // Linux name and marks the volume case-sensitive.
    return nullptr;
}

bool CopyOut(const std::string& text, LPSTR buffer, DWORD size)
{
    // A null buffer means the caller does not want this text, which is no error.
    if (!buffer)
        return true;
    // size counts the terminating zero, so "CARD" needs 5. Nothing is cut short: text that does
    // not fit fails and leaves the buffer untouched.
    if (text.size() + 1 > size) {
        SetLastError(ERROR_BAD_LENGTH);
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

} // namespace

bool SerialFromUuid(const std::string& uuid, DWORD& serial)
{
    // Gathers the hex digits without the dashes. Any other character, or no digit at all, means
    // failure with serial left unchanged.
    std::string hex;
    for (char c : uuid) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex += c;
        else if (c != '-')
            return false;
    }
    if (hex.empty())
        return false;
    if (hex.size() <= 16) {
        // FAT and exFAT ("1A2B-3C4D") and NTFS (16 digits): the low 32 bits
        // are the serial Windows shows for the same card.
        std::string low = hex.size() > 8 ? hex.substr(hex.size() - 8) : hex;
        // "1A2B-3C4D" gives 0x1A2B3C4D; of 16 digits the last 8 count.
        serial = static_cast<DWORD>(std::strtoul(low.c_str(), nullptr, 16));
        return true;
    }
    // Longer UUIDs are folded: 32 digits make four groups of 8, combined by exclusive or, so every
    // digit affects the serial and the same volume gives the same number each time.
    serial = 0;
    for (size_t i = 0; i < hex.size(); i += 8)
        serial ^= static_cast<DWORD>(std::strtoul(hex.substr(i, 8).c_str(), nullptr, 16));
    return true;
}

std::vector<MountEntry> ParseMountInfo(const std::string& text)
{
    // "36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue"
    std::vector<MountEntry> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, options, field;
        // A line that lacks one of the needed fields is skipped, and the rest of the table is
        // still read.
        if (!(fields >> id >> parent >> device >> root >> mountPoint >> options))
            continue;
        // A varying number of optional fields, possibly none, precedes the lone "-", so the type
        // and source can be found only by looking for that mark. In the sample, "master:1" is
        // passed over and ext3 and /dev/root follow.
        while (fields >> field && field != "-") { }
        MountEntry entry;
        if (!(fields >> entry.fsType >> entry.source))
            continue;
        unsigned major = 0, minor = 0;
        if (std::sscanf(device.c_str(), "%u:%u", &major, &minor) != 2)
            continue;
        entry.major = major;
        entry.minor = minor;
        // Unescaping has to wait until the line is split, or a blank in a mount point would break
        // the field in two.
        entry.mountPoint = Unescape(mountPoint);
        entry.source = Unescape(entry.source);
        // FindMount expects no trailing slash; the root "/" alone keeps its own.
        while (entry.mountPoint.size() > 1 && entry.mountPoint.back() == '/')
            entry.mountPoint.pop_back();
        // Looks for "ro" as the first option, alone or followed by a comma, so that a longer
        // option beginning with the same letters does not match.
        entry.readOnly = options == "ro" || options.rfind("ro,", 0) == 0;
        mounts.push_back(std::move(entry));
    }
    return mounts;
}

namespace {

lum::Mutex g_testMountsLock;
std::vector<TestMount> g_testMounts GUARDED_BY(g_testMountsLock);

} // namespace

void SetTestMounts(std::vector<TestMount> mounts)
{
    // Replaces the whole list, so an empty vector removes all test mounts.
    lum::MutexLock guard(g_testMountsLock);
    g_testMounts = std::move(mounts);
}

TestMount RemovableTestMount(const std::string& mountPoint, const std::string& label)
{
    // Builds the entry without installing it; it takes effect once passed to SetTestMounts.
    TestMount card;
    card.entry.mountPoint = mountPoint;
    card.entry.fsType = "vfat";
    card.entry.source = "/dev/sdz1";
    card.label = label;
    card.driveType = DRIVE_REMOVABLE;
    return card;
}

std::optional<TestMount> FindTestMount(const std::string& mountPoint)
{
    // Returns a copy made under the lock, so a later SetTestMounts cannot pull it away from the
    // caller.
    lum::MutexLock guard(g_testMountsLock);
    for (const TestMount& mount : g_testMounts)
        if (mount.entry.mountPoint == mountPoint)
            return mount;
    return std::nullopt;
}

std::vector<MountEntry> ReadMounts()
{
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<MountEntry> mounts = ParseMountInfo(text.str());
    lum::MutexLock guard(g_testMountsLock);
    // Test mounts go at the end on purpose: FindMount prefers the later of two equal mount points,
    // so a test mount overrides a real one in the same place.
    for (const TestMount& mount : g_testMounts)
        mounts.push_back(mount.entry);
    return mounts;
}

std::string AbsolutePath(const std::string& path)
{
    char buffer[PATH_MAX + 2];
    DWORD n = GetFullPathName(path.c_str(), sizeof buffer, buffer, nullptr);
    // If the full path cannot be had or does not fit the buffer, the path is used as given.
    std::string full = n > 0 && n < sizeof buffer ? std::string(buffer, n) : path;
    while (full.size() > 1 && full.back() == '/')
        full.pop_back();
    return full;
}

const MountEntry* FindMount(const std::vector<MountEntry>& mounts, const std::string& absolutePath)
{
    // Picks the longest mount point that contains the path. The result points into mounts, so the
    // caller must keep that vector alive and unchanged; it is null if nothing matches, as for a
    // relative path.
    const MountEntry* best = nullptr;
    for (const auto& mount : mounts) {
        const std::string& point = mount.mountPoint;
        // The match must end at a path component: /media/card contains /media/card/a but not
        // /media/card2. The root is handled apart because its own slash is already the separator.
        bool under = point == "/" ? absolutePath.rfind('/', 0) == 0
                                  : absolutePath.rfind(point, 0) == 0
                && (absolutePath.size() == point.size() || absolutePath[point.size()] == '/');
        // With equal lengths the later entry wins, as a newer mount on the same point hides the
        // older one.
        if (under && (!best || point.size() >= best->mountPoint.size()))
            best = &mount;
    }
    return best;
}

} // namespace lum::kernel

using namespace lum::kernel;

UINT GetDriveType(LPCSTR rootPathName)
{
    MountEntry mount;
    std::vector<MountEntry> mounts;
    // Any failure, be it a missing path or one that cannot be examined, is answered with
    // DRIVE_NO_ROOT_DIR; the last error holds the reason.
    if (!MountOfExistingPath(rootPathName, mount, mounts))
        return DRIVE_NO_ROOT_DIR;
    return DriveTypeOfMount(mount, "/sys");
}

BOOL GetVolumeInformation(LPCSTR rootPathName, LPSTR volumeNameBuffer, DWORD volumeNameSize, LPDWORD volumeSerialNumber,
                          LPDWORD maximumComponentLength, LPDWORD fileSystemFlags, LPSTR fileSystemNameBuffer,
                          DWORD fileSystemNameSize)
{
    MountEntry mount;
    std::vector<MountEntry> mounts;
    if (!MountOfExistingPath(rootPathName, mount, mounts))
        return FALSE;
    struct statfs sf {};
    if (statfs(mount.mountPoint.c_str(), &sf) != 0) {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    std::string label;
    // Major number 0 means no block device of its own, so there is no link under /dev/disk to look
    // for.
    if (mount.major != 0)
        label = UnescapeHex(DiskLinkName("by-label", mount.major, mount.minor));
    // A test mount's label fills in only where no real one was found.
    if (const auto test = FindTestMount(mount.mountPoint); label.empty() && test)
        label = test->label;
    if (!CopyOut(label, volumeNameBuffer, volumeNameSize))
        return FALSE;

    const char* windowsName = WindowsFileSystemName(mount.fsType);
    // The outputs are filled one after another, so when this buffer is too small the call fails
    // although the label has already been written.
    if (!CopyOut(windowsName ? windowsName : mount.fsType, fileSystemNameBuffer, fileSystemNameSize))
        return FALSE;

    if (volumeSerialNumber) {
        DWORD serial = 0;
        bool fromUuid = mount.major != 0 && SerialFromUuid(DiskLinkName("by-uuid", mount.major, mount.minor), serial);
        // Without a usable UUID the serial is the two halves of the file system id combined by
        // exclusive or.
        if (!fromUuid) {
            unsigned parts[2];
            std::memcpy(parts, &sf.f_fsid, sizeof parts);
            serial = parts[0] ^ parts[1];
        }
        *volumeSerialNumber = serial;
    }
    if (maximumComponentLength)
        *maximumComponentLength = static_cast<DWORD>(sf.f_namelen);
    if (fileSystemFlags) {
        bool fat = windowsName && (std::strncmp(windowsName, "FAT", 3) == 0 || std::strcmp(windowsName, "exFAT") == 0);
        DWORD flags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
        // A type with a Windows name is reported as case-insensitive, the others as
        // case-sensitive.
        if (!fat && !windowsName)
            flags |= FILE_CASE_SENSITIVE_SEARCH;
        // Either the mount or the file system beneath it may be read-only, and each is enough.
        if (mount.readOnly || (sf.f_flags & ST_RDONLY))
            flags |= FILE_READ_ONLY_VOLUME;
        *fileSystemFlags = flags;
    }
    return TRUE;
}

BOOL GetDiskFreeSpaceEx(LPCSTR directoryName, PULARGE_INTEGER freeBytesAvailableToCaller, PULARGE_INTEGER totalNumberOfBytes,
                        PULARGE_INTEGER totalNumberOfFreeBytes)
{
    struct statvfs sv {};
    if (statvfs(directoryName && *directoryName ? directoryName : ".", &sv) != 0) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return FALSE;
    }
    // f_bavail leaves out the blocks reserved for root, while f_bfree below includes them, so the
    // caller's figure can be the smaller one. Counts are in units of f_frsize: 1000 blocks of 4096
    // bytes make 4096000. The cast makes the product 64 bits wide.
    if (freeBytesAvailableToCaller)
        freeBytesAvailableToCaller->QuadPart = static_cast<ULONGLONG>(sv.f_bavail) * sv.f_frsize;
    if (totalNumberOfBytes)
        totalNumberOfBytes->QuadPart = static_cast<ULONGLONG>(sv.f_blocks) * sv.f_frsize;
    if (totalNumberOfFreeBytes)
        totalNumberOfFreeBytes->QuadPart = static_cast<ULONGLONG>(sv.f_bfree) * sv.f_frsize;
    return TRUE;
}

BOOL GetVolumePathName(LPCSTR fileName, LPSTR volumePathName, DWORD bufferLength)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The file itself is not checked here, so a path yet to be created still gets the volume it
    // would lie on.
    auto mounts = ReadMounts();
    const MountEntry* mount = FindMount(mounts, AbsolutePath(fileName));
    if (!mount) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // The answer ends in a slash, and the root must not get a second one. "/media/card" becomes
    // "/media/card/", 12 characters, which needs a buffer of 13.
    std::string root = mount->mountPoint == "/" ? "/" : mount->mountPoint + "/";
    if (!volumePathName || root.size() + 1 > bufferLength) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    std::memcpy(volumePathName, root.c_str(), root.size() + 1);
    return TRUE;
}

DWORD GetLogicalDriveStrings(DWORD bufferLength, LPSTR buffer)
{
    static const char* const hidden[] = { "/proc", "/sys", "/dev", "/run", "/snap", "/boot", "/var/lib/docker" };
    std::vector<std::string> roots;
    for (const auto& mount : ReadMounts()) {
        const std::string& point = mount.mountPoint;
        // Keeps the root, mounts backed by a device node and network shares; this drops pseudo
        // file systems such as proc or cgroup.
        bool holdsFiles = point == "/" || mount.source.rfind("/dev/", 0) == 0 || IsRemoteType(mount.fsType);
        // Hides system folders and everything below them, matching whole components, so /dev does
        // not hide /development. /run/media is let through because desktops mount removable media
        // there.
        bool system = std::any_of(std::begin(hidden), std::end(hidden), [&](const char* prefix) {
            size_t n = std::strlen(prefix);
            return point.compare(0, n, prefix) == 0 && (point.size() == n || point[n] == '/');
        }) && point.rfind("/run/media/", 0) != 0;
        struct stat st {};
        if (!holdsFiles || system || stat(point.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        std::string root = point == "/" ? "/" : point + "/";
        // The same point can be mounted more than once but is listed once.
        if (std::find(roots.begin(), roots.end(), root) == roots.end())
            roots.push_back(root);
    }
    // Each root is followed by a zero and the list by one more. "/" and "/media/card/" take 2 + 13
    // = 15 bytes: the call returns 15 on success, or 16, the size needed, when the buffer is
    // missing or too small.
    std::string list;
    for (const auto& root : roots) {
        list += root;
        list += '\0';
    }
    // The list plus its final zero must fit; the answer leaves that zero out.
    if (!buffer || list.size() + 1 > bufferLength)
        return static_cast<DWORD>(list.size() + 1);
    std::memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    return static_cast<DWORD>(list.size());
}

int GetPathDriveLength(LPCSTR path)
{
    // -1 means the path is not absolute, which sets it apart from 0, an absolute path with no
    // drive part.
    if (!path || path[0] != '/')
        return -1;
    auto mounts = ReadMounts();
    // The lexical form must still begin with the path's own text, so that
    // "drive + rest" gives back the path as written.
    const MountEntry* mount = FindMount(mounts, path);
    // The root mount counts as no drive, since every absolute path begins with it.
    if (!mount || mount->mountPoint == "/")
        return 0;
    // For /media/card/a.txt on a card mounted at /media/card this is 11, so the rest begins with
    // its slash.
    return static_cast<int>(mount->mountPoint.size());
}
