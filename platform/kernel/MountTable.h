// Private to the platform layer: the mounted filesystems as
// /proc/self/mountinfo lists them, read afresh on every call so that a card
// put in or taken out is seen at once.
#pragma once

#include "wintypes.h"

#include <optional>
#include <string>
#include <vector>

namespace lum::kernel {

struct MountEntry {
    std::string mountPoint; // without a final '/', except for "/" itself
    std::string fsType;
    std::string source;
    unsigned major { 0 };
    unsigned minor { 0 };
    bool readOnly { false };
};

std::vector<MountEntry> ReadMounts();

// Test hook: volumes added after those of /proc/self/mountinfo, as if the
// desktop had mounted them (a test cannot mount), with the label and drive
// type their disks would give. Empty by default.
struct TestMount {
    MountEntry entry;
    std::string label;
    UINT driveType { 0 };
};
void SetTestMounts(std::vector<TestMount> mounts);
// A memory card as the desktop mounts one, for the hook: a removable vfat
// volume of /dev/sdz1 at `mountPoint`.
TestMount RemovableTestMount(const std::string& mountPoint, const std::string& label);
std::optional<TestMount> FindTestMount(const std::string& mountPoint);
// Parses mountinfo text; kept apart so that tests can give their own.
std::vector<MountEntry> ParseMountInfo(const std::string& text);

// The lexically absolute form of a path (the current folder joined with a
// relative one, "." and ".." resolved, separators folded), no final '/'.
std::string AbsolutePath(const std::string& path);

// The mount holding the path: the longest mount point that is a prefix of it
// at a component boundary (a later mount over the same point wins). Null when
// nothing matches.
const MountEntry* FindMount(const std::vector<MountEntry>& mounts, const std::string& absolutePath);

// The drive type of a mount, from its filesystem type and, for a block
// device, what sysfs (under sysRoot, normally "/sys") says of its disk.
UINT DriveTypeOfMount(const MountEntry& mount, const std::string& sysRoot);

// A volume serial from a filesystem UUID as /dev/disk/by-uuid names it: FAT's
// "1A2B-3C4D" gives 0x1A2B3C4D, a 16-digit NTFS id its low 32 bits, a longer
// UUID its 32-bit words folded together. False for anything else.
bool SerialFromUuid(const std::string& uuid, DWORD& serial);

} // namespace lum::kernel
