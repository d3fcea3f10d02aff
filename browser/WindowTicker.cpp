#include "browser/WindowTicker.h"

#include "env/PrivateMessages.h"
#include "kernel.h"
#include "user.h"

void WindowTicker::Start(HWND window)
{
    Stop();
    {
        lum::MutexLock lock(m_lock);
        m_stop = false;
    }
    m_waiting.store(false);
    m_thread = std::thread([this, window] { Run(window); });
}

void WindowTicker::Run(HWND window)
{
    lum::MutexLock lock(m_lock);
    while (!m_stop) {
        lock.Unlock();
        if (!::IsWindow(window))
            return;
        if (::IsWindowEnabled(window) && ::IsWindowVisible(window) && !m_waiting.exchange(true))
            ::PostMessage(window, WM_TICK, 0, 0);
        lock.Lock();
        // The tick's pace (about 30 a second), which Stop cuts short.
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTickMilliseconds);
        while (!m_stop && m_stopping.WaitUntil(m_lock, next)) {
        }
    }
}

void WindowTicker::Stop()
{
    {
        lum::MutexLock lock(m_lock);
        m_stop = true;
    }
    m_stopping.NotifyAll();
    if (m_thread.joinable())
        m_thread.join();
}
