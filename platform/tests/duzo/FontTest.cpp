/*
 * Measures text, draws it into pictures and checks the monitor list that goes with the font code.
 * Drawing is judged by counting changed pixels rather than by comparing glyphs, which leaves room
 * for differences in rasterising. The monitor tests rely on the screens set through the user
 * harness.
 */
#include "TestPictures.h"
#include "duzo_font.h"
#include "user_harness.h"

#include <gtest/gtest.h>

using namespace duzotest;

TEST(FontTest, TextIsMeasuredAndBlendedByCoverage)
{
    TFont font;
    ASSERT_NE(font.CreateAbsolute("DejaVu Sans", 20), nullptr);
    EXPECT_EQ(font.GetHeight(), 20);
    SIZE one {}, two {};
    ASSERT_TRUE(font.GetTextSize(nullptr, "W", &one));
    ASSERT_TRUE(font.GetTextSize(nullptr, "WW", &two));
    EXPECT_GT(one.cx, 0);
    EXPECT_GT(two.cx, one.cx);

    TImage image;
    ASSERT_TRUE(image.Create(60, 30, DUZO_PF_32BIT_COVERAGE));
    ASSERT_TRUE(font.Blt(&image, 5, 2, "W", RGB(255, 0, 0)));
    int covered = 0, red = 0;
    for (LONG y = 0; y < 30; ++y)
        for (LONG x = 0; x < 60; ++x) {
            const BYTE* p = image.GetLine(y) + x * 4;
            // The fourth byte starts at 255 and falls as text covers the pixel, so below 255 means
            // touched and 0 means fully covered.
            if (p[3] < 255) {
                ++covered;
                EXPECT_TRUE(x >= 5 && y >= 2) << x << "," << y; // nothing left of or above the cell
            }
            // Pixels are stored blue, green, red, so p[2] is the red part.
            if (p[3] == 0 || p[3] == 1)
                red += p[2] > 200 && p[1] == 0;
        }
    EXPECT_GT(covered, 20);
    EXPECT_GT(red, 5); // fully covered pixels take the colour
    // Drawing off the picture clips instead of failing.
    EXPECT_TRUE(font.Blt(&image, -10, 25, "WW", RGB(0, 0, 255)));
    TImage grey;
    grey.Create(4, 4, DUZO_PF_GREY8);
    EXPECT_FALSE(font.Blt(&grey, 0, 0, "W", 0));
}

TEST(FontTest, CreateScalesPointsAt96Dpi)
{
    TFont font;
    ASSERT_NE(font.Create("DejaVu Sans", 72), nullptr);
    // 72 points are one inch, which is 96 pixels at 96 dpi.
    EXPECT_EQ(font.GetHeight(), 96);
    // A failed creation also drops the earlier font, as the null handle below shows.
    EXPECT_EQ(font.CreateAbsolute(nullptr, 10), nullptr);
    EXPECT_EQ(font.GetHFONT(), nullptr);
    EXPECT_EQ(TMonitor::Instance().GetMonitorCount(), 1);
    RECT r = TMonitor::Instance().GetMonitorRect(0);
    EXPECT_GT(r.right, 0);
    EXPECT_EQ(TMonitor::Instance().GetMonitorRect(1).right, 0);
}

TEST(FontTest, TheMonitorsAreTheDisplaysScreens)
{
    const RECT screens[] = { { 0, 0, 1280, 1024 }, { -1920, 0, 0, 1080 } };
    lum::user::SetTestScreens(screens, 2);
    EXPECT_EQ(TMonitor::Instance().GetMonitorCount(), 2);
    const RECT second = TMonitor::Instance().GetMonitorRect(1);
    EXPECT_EQ(second.left, -1920);
    // An index out of range gives 0 here too, so left and bottom are what prove that the second
    // screen was found.
    EXPECT_EQ(second.right, 0);
    EXPECT_EQ(second.bottom, 1080);
    EXPECT_EQ(TMonitor::Instance().GetMonitorRect(2).right, 0);
    lum::user::SetTestScreen(nullptr);
}
