// The desktop's volumes: what a person sees mounted (memory cards, USB disks,
// cameras that mount as disks, discs), as the desktop's volume monitor lists
// them, and news of each one mounted or unmounted. A volume's mount point
// stands for its drive.
#pragma once

#include "wintypes.h"

#include <string>
#include <vector>

namespace lum {

struct DesktopVolume {
    std::string root;       // the mount point, without a final '/'
    std::string name;       // as the desktop names it
    UINT driveType { 0 };   // DRIVE_REMOVABLE, DRIVE_FIXED, DRIVE_CDROM, or
                            // DRIVE_UNKNOWN when the desktop knows no drive behind it
    bool canEject { false };
};

// The mounted volumes in the monitor's order, then the kernel layer's test
// mounts (volumes "mounted by the desktop" in a test). Empty when the monitor
// cannot run.
std::vector<DesktopVolume> ListDesktopVolumes();

// Posts `message` (wParam 0, lParam 0) to the window whenever a volume is
// mounted, unmounted or changed, until the watch is stopped. 0 when the
// monitor cannot run.
UINT_PTR WatchDesktopVolumes(HWND window, UINT message);
void StopDesktopVolumeWatch(UINT_PTR watch);

} // namespace lum
