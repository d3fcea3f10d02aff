// The 33 ms heartbeat of the browser's animated windows (the photo lists and
// the link bar): a thread that posts WM_TICK to the window while it exists,
// is enabled and visible, and no tick is still waiting, so that ticks never
// pile up behind a slow frame. The window calls TickHandled at the end of its
// WM_TICK handler.
#pragma once

#include "env/CondVar.h"
#include "env/Mutex.h"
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

    void Start(HWND window) EXCLUDES(m_lock);
    // Wakes the thread from its pause and waits for it to end.
    void Stop() EXCLUDES(m_lock);
    void TickHandled() { m_waiting.store(false); }

private:
    void Run(HWND window) EXCLUDES(m_lock);

    std::atomic<bool> m_waiting { false };
    lum::Mutex m_lock;
    lum::CondVar m_stopping;
    bool m_stop GUARDED_BY(m_lock) { false };
    std::thread m_thread;
};

// The heartbeats of the thumbnail list, the link bar and the calendar view.
using ThumbnailListTicker = WindowTicker;
using LinkBarTicker = WindowTicker;
using CalendarViewTicker = WindowTicker;
