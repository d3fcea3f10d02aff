/*
 * Posts WM_TICK from a worker thread, at most one unhandled tick at a time. Start ends any earlier
 * thread before it makes a new one; Run leaves when Stop sets the flag or the window no longer
 * exists. The flag is read and written under the beat's lock, which Run gives up while it deals
 * with the window.
 */
#include "browser/WindowTicker.h"

#include "env/CondVar.h"
#include "env/Mutex.h"
#include "env/PrivateMessages.h"
#include "kernel.h"
#include "user.h"

#include <thread>

struct WindowTicker::Beat {
    lum::Mutex lock;
    lum::CondVar stopping;
    bool stop GUARDED_BY(lock) { false };
    std::thread thread;
};

WindowTicker::WindowTicker() : m_beat(std::make_unique<Beat>()) { }

WindowTicker::~WindowTicker() { Stop(); }

void WindowTicker::Start(HWND window)
{
    Stop();
    {
        lum::MutexLock lock(m_beat->lock);
        m_beat->stop = false;
    }
    m_waiting.store(false);
    m_beat->thread = std::thread([this, window] { Run(window); });
}

void WindowTicker::Run(HWND window)
{
    Beat& beat = *m_beat;
    lum::MutexLock lock(beat.lock);
    while (!beat.stop) {
        lock.Unlock();
        if (!::IsWindow(window))
            return;
        // The exchange comes last, so a disabled or hidden window never marks a tick as waiting
        // that was not posted.
        if (::IsWindowEnabled(window) && ::IsWindowVisible(window) && !m_waiting.exchange(true))
            ::PostMessage(window, WM_TICK, 0, 0);
        lock.Lock();
        // The tick's pace (about 30 a second), which Stop cuts short.
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTickMilliseconds);
        while (!beat.stop && beat.stopping.WaitUntil(beat.lock, next)) {
        }
    }
}

void WindowTicker::Stop()
{
    {
        lum::MutexLock lock(m_beat->lock);
        m_beat->stop = true;
    }
    m_beat->stopping.NotifyAll();
    if (m_beat->thread.joinable())
        m_beat->thread.join();
}
