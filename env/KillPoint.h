// Points inside the program's multi-step file operations at which a test may
// have the process killed, to check what the next start makes of the state a
// kill at that moment leaves behind.
#pragma once

namespace lum {

// The environment variable naming the point: "name" stops the process the
// first time it passes that point, "name#n" the n-th time.
inline constexpr const char kKillPointVariable[] = "LUM_KILL_AT";

// Kills the process on the spot (SIGKILL: no clean-up, no flush, as a power
// cut or the system's kill would) when the variable names this point and this
// passage; otherwise does nothing.
void KillPoint(const char* name);

} // namespace lum
