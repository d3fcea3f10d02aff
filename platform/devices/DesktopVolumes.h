// Private to the platform layer: what a test may see of the desktop volume
// monitor's thread, which runs only while the monitor has users.
#pragma once

namespace lum::devices {

// Whether the monitor's thread runs now.
bool DesktopVolumeMonitorRuns();

// Test hook: called on the monitor's thread at each change it sees, before
// the watches are told. Null by default.
void SetDesktopVolumeNoticeHook(void (*hook)());

} // namespace lum::devices
