// Helpers of the scrolling tests: a visible top-level window that records the
// scroll messages it receives, and input at client coordinates.
#pragma once

#include "afxwin.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace scrolltest {

struct ScrollMessage {
    UINT message { 0 };
    WPARAM wParam { 0 };
    LPARAM lParam { 0 };
    UINT Code() const { return LOWORD(wParam); }
};

// A top-level window keeping every WM_HSCROLL / WM_VSCROLL it is sent or posted.
class RecordingFrame : public CWnd {
public:
    BOOL CreateFrame(int width = 400, int height = 300)
    {
        return CreateEx(0, nullptr, "frame", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 50, 50, width, height,
                        nullptr, nullptr);
    }
    std::vector<ScrollMessage> received;

    size_t Count(UINT message, UINT code) const
    {
        size_t count = 0;
        for (const ScrollMessage& m : received)
            count += m.message == message && m.Code() == code;
        return count;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_HSCROLL || message == WM_VSCROLL)
            received.push_back({ message, wParam, lParam });
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

inline POINT ToScreen(HWND hwnd, POINT client)
{
    ::ClientToScreen(hwnd, &client);
    return client;
}

inline void Mouse(HWND hwnd, UINT message, POINT client, WPARAM keys = 0)
{
    lum::user::InjectMouse(message, ToScreen(hwnd, client), keys);
    lum::user::PumpUntilIdle();
}

// Pumps the thread's queue (timers included) for `ms` milliseconds.
inline void PumpFor(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        lum::user::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    lum::user::PumpUntilIdle();
}

} // namespace scrolltest
