// The 33 ms heartbeat of the browser's animated windows (the photo lists and
// the link bar): a thread that posts WM_TICK to the window while it exists,
// is enabled and visible, and no tick is still waiting, so that ticks never
// pile up behind a slow frame. The window calls TickHandled at the end of its
// WM_TICK handler.
#pragma once

#include "wintypes.h"

#include <atomic>
#include <thread>

class WindowTicker {
public:
    static constexpr DWORD kTickMilliseconds = 33;

    WindowTicker() = default;
    ~WindowTicker() { Stop(); }
    WindowTicker(const WindowTicker&) = delete;
    WindowTicker& operator=(const WindowTicker&) = delete;

    void Start(HWND window);
    // Waits for the thread to end.
    void Stop();
    void TickHandled() { m_waiting.store(false); }

private:
    std::atomic<bool> m_waiting { false };
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
};

// The heartbeats of the thumbnail list, the link bar and the calendar view.
using ThumbnailListTicker = WindowTicker;
using LinkBarTicker = WindowTicker;
using CalendarViewTicker = WindowTicker;
