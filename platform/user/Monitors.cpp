// Monitors and system parameters: the screens as the program asks for them.
#include "user/Metrics.h"
#include "user/Window.h"

#include <cstring>

using namespace lum::user;

namespace {

// One monitor: the virtual screen. Its handle is a fixed value that never names anything else.
HMONITOR const kPrimary = reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(0x10001));

} // namespace

HMONITOR MonitorFromPoint(POINT pt, DWORD flags)
{
    RECT screen = VirtualScreenRect();
    if (PtInRect(&screen, pt) || flags != MONITOR_DEFAULTTONULL)
        return kPrimary;
    return nullptr;
}

HMONITOR MonitorFromRect(LPCRECT rect, DWORD flags)
{
    if (!rect)
        return nullptr;
    RECT screen = VirtualScreenRect();
    RECT common {};
    if (IntersectRect(&common, &screen, rect) || flags != MONITOR_DEFAULTTONULL)
        return kPrimary;
    return nullptr;
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags)
{
    RECT rect {};
    if (!GetWindowRect(hwnd, &rect))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : kPrimary;
    return MonitorFromRect(&rect, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, LPMONITORINFO info)
{
    if (monitor != kPrimary || !info || (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEX))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->rcMonitor = VirtualScreenRect();
    info->rcWork = info->rcMonitor;
    info->dwFlags = MONITORINFOF_PRIMARY;
    if (info->cbSize == sizeof(MONITORINFOEX))
        std::strcpy(static_cast<MONITORINFOEX*>(info)->szDevice, "\\\\.\\DISPLAY1");
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC, LPCRECT clip, MONITORENUMPROC proc, LPARAM data)
{
    if (!proc)
        return FALSE;
    RECT screen = VirtualScreenRect();
    RECT area = screen;
    if (clip && !IntersectRect(&area, &screen, clip))
        return TRUE;
    proc(kPrimary, nullptr, &area, data);
    return TRUE;
}

BOOL SystemParametersInfo(UINT action, UINT param, PVOID data, UINT)
{
    switch (action) {
    case SPI_GETWORKAREA:
        if (!data)
            return FALSE;
        *static_cast<RECT*>(data) = VirtualScreenRect();
        return TRUE;
    case SPI_GETWHEELSCROLLLINES:
        if (!data)
            return FALSE;
        *static_cast<UINT*>(data) = 3;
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
        if (action == SPI_GETSCREENSAVEACTIVE)
            *static_cast<BOOL*>(data) = FALSE;
        else
            static_cast<HIGHCONTRAST*>(data)->dwFlags = 0;
        return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
        auto* metrics = static_cast<NONCLIENTMETRICS*>(data);
        if (!metrics || (metrics->cbSize != sizeof(NONCLIENTMETRICS) && param != sizeof(NONCLIENTMETRICS)))
            return FALSE;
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
        plain.lfHeight = -12;
        plain.lfWeight = 400;
        plain.lfCharSet = 1; // DEFAULT_CHARSET
        std::strcpy(plain.lfFaceName, "Sans");
        metrics->lfCaptionFont = plain;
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
