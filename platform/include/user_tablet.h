// Pressure tablets: the packets of a pen on a tablet reach the window that
// asked for them as WT_PACKET messages, each posted before the mouse message
// the same pen movement makes, so that a window reads a move's pressure when
// the move arrives. Positions are scaled so that 4096 spans the primary
// screen's width and height; pressure runs from 0 to 255.
#pragma once

#include "wintypes.h"

// wParam: pressure 0..255; lParam: x in the low word, y in the high word (0..4096).
#define WT_PACKET 0x7FF0

namespace lum::user {

// The window that receives the packets from now on; null stops them. Any
// thread; the packets go to the window's own thread.
void SetTabletWindow(HWND window);
HWND GetTabletWindow();

// For tests: a packet as the display makes it for a pen at a screen point with
// a pressure of 0..1.
void InjectTabletPacket(POINT screen, double pressure);

} // namespace lum::user
