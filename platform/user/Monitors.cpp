// Monitors and system parameters: the screens as the program asks for them.
#include "user/Display.h"
#include "user/Metrics.h"
#include "user/Window.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace lum::user;

namespace {

// Monitor handles are fixed values, one per screen in the display's order
// (the primary first), that never name anything else.
constexpr uintptr_t kFirstMonitor = 0x10001;

// The screen at index 1 gets 0x10002. GetMonitorInfo reverses this sum, so a handle means a
// position in the list and follows whatever screen stands there.
HMONITOR MonitorHandle(size_t index) { return reinterpret_cast<HMONITOR>(kFirstMonitor + index); }

// The screen nearest to the rectangle (by the distance between centres when
// none overlaps), or with the largest overlap.
HMONITOR BestMonitor(const RECT& rect, DWORD flags)
{
    // One copy of the list serves both passes, so an index found in either fits the same screens.
    auto screens = DisplayScreens();
    long bestArea = 0;
    size_t best = 0;
    bool found = false;
    for (size_t i = 0; i < screens.size(); ++i) {
        RECT common {};
        if (IntersectRect(&common, &screens[i].rect, &rect) || (PtInRect(&screens[i].rect, { rect.left, rect.top })
                                                                && rect.left == rect.right)) {
            long area = static_cast<long>(common.right - common.left) * (common.bottom - common.top);
            // The comparison is strict, so of two equal overlaps the earlier screen wins. A
            // rectangle 50 high with 30 columns on one screen and 70 on the next compares 1500
            // with 3500 and goes to the second.
            if (!found || area > bestArea) {
                best = i;
                bestArea = area;
                found = true;
            }
        }
    }
    if (found)
        return MonitorHandle(best);
    // The flags matter only from here on, once no screen overlaps; any value other than these two
    // means the nearest screen.
    if (flags == MONITOR_DEFAULTTONULL)
        return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return MonitorHandle(0);
    // Below zero stands for no screen measured yet, because 0 is a real distance: that of a
    // rectangle just touching a screen's edge.
    long bestDistance = -1;
    for (size_t i = 0; i < screens.size(); ++i) {
        const RECT& s = screens[i].rect;
        // The gap between the facing edges, 0 where the spans overlap. For a screen of 1280 x 1024
        // at the origin and a rectangle at 1300, 1100, dx is 20 and dy 76, so the squared distance
        // is 400 + 5776 = 6176. Squares order the screens as well as roots would.
        long dx = std::max<long>({ 0L, static_cast<long>(s.left - rect.right), static_cast<long>(rect.left - s.right) });
        long dy = std::max<long>({ 0L, static_cast<long>(s.top - rect.bottom), static_cast<long>(rect.top - s.bottom) });
        long distance = dx * dx + dy * dy;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return MonitorHandle(best);
}

} // namespace

HMONITOR MonitorFromPoint(POINT pt, DWORD flags)
{
    // One pixel wide and high, because an empty rectangle intersects nothing. Right and bottom are
    // exclusive, so x = 1279 belongs to a screen ending at 1280 and x = 1280 to its neighbour.
    RECT dot { pt.x, pt.y, pt.x + 1, pt.y + 1 };
    return BestMonitor(dot, flags);
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags)
{
    if (!rect)
        return nullptr;
    // Widened in a copy, since the caller's rectangle is const. An empty or reversed side shrinks
    // to one pixel at left or top: 50 to 50 becomes 50 to 51.
    RECT r = *rect;
    if (r.right <= r.left)
        r.right = r.left + 1;
    if (r.bottom <= r.top)
        r.bottom = r.top + 1;
    return BestMonitor(r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags)
{
    RECT rect {};
    // Without a rectangle there is nothing to measure from, so asking for the nearest screen gives
    // the primary one too.
    if (!GetWindowRect(hwnd, &rect))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
    return MonitorFromRect(&rect, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, LPMONITORINFO info)
{
    auto screens = DisplayScreens();
    uintptr_t value = reinterpret_cast<uintptr_t>(monitor);
    // The lower bound is tested first because the subtraction is unsigned and would wrap. The
    // caller must set cbSize beforehand: it alone tells which of the two structures there is room
    // for.
    if (value < kFirstMonitor || value - kFirstMonitor >= screens.size() || !info
        || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEX))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t index = value - kFirstMonitor;
    info->rcMonitor = screens[index].rect;
    info->rcWork = screens[index].work;
    info->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize == sizeof(MONITORINFOEX)) {
        // Names count from 1, so index 0 is called DISPLAY1.
        std::string name = "\\\\.\\DISPLAY" + std::to_string(index + 1);
        std::strncpy(static_cast<MONITORINFOEX*>(info)->szDevice, name.c_str(), CCHDEVICENAME - 1);
    }
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC, LPCRECT clip, MONITORENUMPROC proc, LPARAM data)
{
    if (!proc)
        return FALSE;
    // The callback is program code and may take long; the walk keeps to this copy of the list.
    auto screens = DisplayScreens();
    for (size_t i = 0; i < screens.size(); ++i) {
        RECT area = screens[i].rect;
        // With a clip rectangle, screens outside it are skipped and the callback receives just the
        // common part.
        if (clip && !IntersectRect(&area, &screens[i].rect, clip))
            continue;
        if (!proc(MonitorHandle(i), nullptr, &area, data))
            break;
    }
    return TRUE;
}

// The action decides the type behind data, which the caller must match. Null data fails without
// setting an error, while an unknown action sets one.
BOOL SystemParametersInfo(UINT action, UINT param, PVOID data, UINT)
{
    switch (action) {
    case SPI_GETWORKAREA:
        if (!data)
            return FALSE;
        *static_cast<RECT*>(data) = DisplayScreens().front().work;
        return TRUE;
    case SPI_GETWHEELSCROLLLINES:
        if (!data)
            return FALSE;
        *static_cast<UINT*>(data) = 3;
        return TRUE;
    case SPI_GETMENUANIMATION:
    case SPI_GETMENUFADE:
        if (!data)
            return FALSE;
        *static_cast<BOOL*>(data) = FALSE;
        return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETFONTSMOOTHING:
    case SPI_GETKEYBOARDCUES:
        if (!data)
            return FALSE;
        *static_cast<BOOL*>(data) = TRUE;
        return TRUE;
    case SPI_GETSCREENSAVEACTIVE:
    case SPI_GETHIGHCONTRAST:
        if (!data)
            return FALSE;
        // For high contrast only the flags are written, with the on bit clear; the other fields
        // stay as the caller left them.
        if (action == SPI_GETSCREENSAVEACTIVE)
            *static_cast<BOOL*>(data) = FALSE;
        else
            static_cast<HIGHCONTRAST*>(data)->dwFlags = 0;
        return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
        auto* metrics = static_cast<NONCLIENTMETRICS*>(data);
        // The size may come in the structure or in param; either one is enough.
        if (!metrics || (metrics->cbSize != sizeof(NONCLIENTMETRICS) && param != sizeof(NONCLIENTMETRICS)))
            return FALSE;
        // Saved because the next assignment clears the whole structure, cbSize included.
        UINT size = metrics->cbSize;
        *metrics = NONCLIENTMETRICS {};
        metrics->cbSize = size;
        metrics->iBorderWidth = 1;
        metrics->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
        metrics->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
        metrics->iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
        metrics->iCaptionHeight = GetSystemMetrics(SM_CYSIZE);
        metrics->iSmCaptionWidth = GetSystemMetrics(SM_CXSMSIZE);
        metrics->iSmCaptionHeight = GetSystemMetrics(SM_CYSMSIZE);
        metrics->iMenuWidth = GetSystemMetrics(SM_CXMENUSIZE);
        metrics->iMenuHeight = GetSystemMetrics(SM_CYMENUSIZE);
        LOGFONTA plain {};
        // A negative height asks for the character height, here 12, rather than the height of the
        // cell.
        plain.lfHeight = -12;
        plain.lfWeight = 400;
        plain.lfCharSet = 1; // DEFAULT_CHARSET
        std::strcpy(plain.lfFaceName, "Sans");
        metrics->lfCaptionFont = plain;
        // Only the caption font is made bold, after the copy, so the other four keep weight 400.
        metrics->lfCaptionFont.lfWeight = 700;
        metrics->lfSmCaptionFont = plain;
        metrics->lfMenuFont = plain;
        metrics->lfStatusFont = plain;
        metrics->lfMessageFont = plain;
        return TRUE;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}
