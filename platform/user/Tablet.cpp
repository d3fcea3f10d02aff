// The tablet's packets, posted to the window that asked for them.
#include "user_tablet.h"

#include "user.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace lum::user {

namespace {

// Atomic, so the target window can be changed on one thread while another is delivering a packet.
std::atomic<HWND> g_tabletWindow { nullptr };

} // namespace

void SetTabletWindow(HWND window) { g_tabletWindow.store(window); }

HWND GetTabletWindow() { return g_tabletWindow.load(); }

void InjectTabletPacket(POINT screen, double pressure)
{
    // Read once, so the handle checked is also the one posted to.
    HWND window = g_tabletWindow.load();
    if (!window || !IsWindow(window))
        return;
    const int width = std::max(1, GetSystemMetrics(SM_CXSCREEN));
    const int height = std::max(1, GetSystemMetrics(SM_CYSCREEN));
    // Maps a pixel to 0..4096 and clamps positions off the screen: 960 on a 1920 wide screen gives
    // 2048.
    const auto scale = [](LONG value, int size) { return static_cast<WORD>(std::clamp<LONG>(value * 4096 / size, 0, 4096)); };
    // Pressure 0.0..1.0 becomes 0..255, rounded: 0.5 gives 128.
    const auto level = static_cast<WPARAM>(std::lround(std::clamp(pressure, 0.0, 1.0) * 255));
    PostMessage(window, WT_PACKET, level, MAKELPARAM(scale(screen.x, width), scale(screen.y, height)));
}

} // namespace lum::user
