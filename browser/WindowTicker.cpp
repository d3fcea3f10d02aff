#include "browser/WindowTicker.h"

#include "env/PrivateMessages.h"
#include "kernel.h"
#include "user.h"

void WindowTicker::Start(HWND window)
{
    Stop();
    m_stop.store(false);
    m_waiting.store(false);
    m_thread = std::thread([this, window] {
        while (!m_stop.load() && ::IsWindow(window)) {
            if (::IsWindowEnabled(window) && ::IsWindowVisible(window) && !m_waiting.exchange(true))
                ::PostMessage(window, WM_TICK, 0, 0);
            Sleep(kTickMilliseconds);
        }
    });
}

void WindowTicker::Stop()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
}
