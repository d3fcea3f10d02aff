// A WM_TIMER carries where the cursor is when the timer is taken out of the
// queue, so GetMessagePos in its handler answers the pointer's position.
#include "UserTestSupport.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

POINT g_seen { -1, -1 };

LRESULT CALLBACK TimerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TIMER) {
        const DWORD pos = GetMessagePos();
        g_seen = { static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos)) };
        KillTimer(hwnd, wParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

TEST(TimerMessagePos, IsTheCursorPositionWhenTheTimerFires)
{
    WNDCLASSEX wc {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = TimerProc;
    wc.lpszClassName = "LumTimerPos";
    RegisterClassEx(&wc);
    HWND hwnd = CreateWindowEx(0, "LumTimerPos", "timer", WS_POPUP | WS_VISIBLE, 50, 60, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    lum::user::InjectMouse(WM_MOUSEMOVE, { 90, 75 });
    lum::user::PumpUntilIdle();
    SetTimer(hwnd, 7, 10, nullptr);
    for (int i = 0; i < 200 && g_seen.x < 0; ++i) {
        lum::user::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(g_seen.x, 90);
    EXPECT_EQ(g_seen.y, 75);
    DestroyWindow(hwnd);
}
