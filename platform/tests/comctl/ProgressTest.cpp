/*
 * Tests the progress bar by sending it messages and reading back its position, its range and its
 * painted colour. Each test creates a popup bar of its own without a parent window and destroys it
 * at the end.
 */
#include "comctl.h"
#include "user.h"
#include "user/Harness.h"

#include <gtest/gtest.h>

namespace {

TEST(Progress, ClassIsKnownWithoutInitialisation)
{
    // Creation is the test itself: nothing registers the common controls first, so the class has
    // to be there already.
    HWND bar = CreateWindowEx(0, PROGRESS_CLASS, "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    char name[64] = {};
    GetClassName(bar, name, sizeof name);
    EXPECT_STREQ(name, "msctls_progress32");
    DestroyWindow(bar);
}

TEST(Progress, PositionStaysInRangeAndStepWraps)
{
    HWND bar = CreateWindowEx(0, PROGRESS_CLASS, "", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    // 16-bit range form: low word and high word.
    SendMessage(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 50));
    PBRANGE range;
    SendMessage(bar, PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&range));
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 50);

    struct Case { UINT msg; WPARAM wParam; LRESULT previous; int after; };
    const Case cases[] = {
        { PBM_SETPOS, 20, 0, 20 },
        { PBM_SETPOS, 80, 20, 50 },                         // clamped to the high end
        { PBM_DELTAPOS, static_cast<WPARAM>(-60), 50, 0 },  // clamped to the low end
        { PBM_STEPIT, 0, 0, 10 },                           // default step of 10
    };
    // The cases share one bar and depend on their order: each expected previous value is the
    // position the case before it left, 20, 50, 0 and then 10.
    for (const auto& c : cases) {
        EXPECT_EQ(SendMessage(bar, c.msg, c.wParam, 0), c.previous) << c.msg;
        EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), c.after) << c.msg;
    }
    // The position was 10, below the new low end of 100.
    SendMessage(bar, PBM_SETRANGE32, 100, 200);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 100) << "a new range pulls the position in";
    SendMessage(bar, PBM_SETSTEP, 30, 0);
    SendMessage(bar, PBM_SETPOS, 190, 0);
    // 190 + 30 = 220 is 20 past the end, and those 20 carry over: the bar lands on 100 + 20 = 120,
    // not on 100.
    SendMessage(bar, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), 120) << "stepping past the end wraps to the start";
    // TRUE asks for the low end and FALSE for the high end.
    EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, TRUE, 0), 100);
    EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, FALSE, 0), 200);
    DestroyWindow(bar);
}

TEST(Progress, PaintsTheFilledPartInTheBarColour)
{
    HWND bar = CreateWindowEx(0, PROGRESS_CLASS, "", WS_POPUP | WS_VISIBLE | PBS_SMOOTH, 0, 0, 102, 20, nullptr,
                              nullptr, nullptr, nullptr);
    SendMessage(bar, PBM_SETBARCOLOR, 0, RGB(255, 0, 0));
    SendMessage(bar, PBM_SETPOS, 50, 0);
    lum::user::PumpUntilIdle();
    QImage image = lum::user::GrabWindow(bar);
    // At 50 of the default 0 to 100 the fill ends near the middle of the 102 pixels, so 20 lies
    // inside it and 80 outside. The smooth style leaves no gaps that a sample could hit.
    EXPECT_EQ(image.pixelColor(20, 10), QColor(255, 0, 0));
    EXPECT_NE(image.pixelColor(80, 10), QColor(255, 0, 0));
    DestroyWindow(bar);
}

} // namespace
