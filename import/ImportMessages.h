// The messages the import's windows send each other.
#pragma once

#include "wintypes.h"

// The device chooser to its scene: wParam 0 when a scan starts, 1 when its cells are built.
constexpr UINT WM_DEVICE_SCAN_STATE = 5027;
// A camera connected or removed, to the window that owns a source manager.
constexpr UINT WM_DEVICE_LIST_CHANGED = 5029;
// The destination window to its scene once the photos are in place.
constexpr UINT WM_DESTINATION_CHOSEN = 5039;
