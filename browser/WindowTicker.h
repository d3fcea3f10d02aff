// The 33 ms heartbeat of the browser's animated windows (the photo lists and
// the link bar): a thread that posts WM_TICK to the window while it exists,
// is enabled and visible, and no tick is still waiting, so that ticks never
// pile up behind a slow frame. The window calls TickHandled at the end of its
// WM_TICK handler.
#pragma once

#include "wintypes.h"

#include <atomic>
#include <memory>

class WindowTicker {
public:
    static constexpr DWORD kTickMilliseconds = 33;

    WindowTicker();
    ~WindowTicker();
    WindowTicker(const WindowTicker&) = delete;
    WindowTicker& operator=(const WindowTicker&) = delete;

    void Start(HWND window);
    // Wakes the thread from its pause and waits for it to end.
    void Stop();
    void TickHandled() { m_waiting.store(false); }

private:
    // The thread and the stop it waits on, kept out of this header: the
    // windows that own a ticker are read by many files that never wait.
    struct Beat;

    void Run(HWND window);

    std::atomic<bool> m_waiting { false };
    std::unique_ptr<Beat> m_beat;
};

// The heartbeats of the thumbnail list, the link bar and the calendar view.
using ThumbnailListTicker = WindowTicker;
using LinkBarTicker = WindowTicker;
using CalendarViewTicker = WindowTicker;
