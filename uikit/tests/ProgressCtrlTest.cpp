/*
 * Checks that a progress bar turns its position within the range into whole blocks of eight
 * pixels. The block count is tried first as plain arithmetic, without a window, and then a real
 * bar is painted and single pixels are read back.
 */
#include "uikit/UIProgressCtrl.h"

#include "DialogsTestUtil.h"

#include <gtest/gtest.h>

using namespace dialogs_test;
using lum::user::PumpUntilIdle;

TEST(ProgressCtrl, BlocksFollowThePositionInTheRange)
{
    struct Case {
        int width, lower, upper, position, blocks;
    };
    // Two pixels at each end are not used, so a width of 204 leaves 200, or 25 blocks. Halfway
    // gives 12.5 and shows 12; position 3 gives 0.24 * 25 / 8, less than one block, and shows
    // none.
    const Case cases[] = {
        { 204, 0, 100, 100, 25 }, // full: (204 - 4) / 8
        { 204, 0, 100, 50, 12 },
        { 204, 0, 100, 3, 0 },
        { 204, 10, 10, 10, 0 }, // an empty range shows nothing
        { 204, 20, 120, 70, 12 },
        { 300, 0, 0x7FFFFFFF, 0x7FFFFFFF, 37 }, // no overflow with the widest range
        { 204, 0, 100, -5, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIProgressCtrl::BlockCount(c.width, c.lower, c.upper, c.position), c.blocks)
            << c.width << " " << c.lower << ".." << c.upper << " at " << c.position;
    }
}

TEST(ProgressCtrl, PaintsBlocksOverTheTrough)
{
    HostWindow host(300, 100);
    UIProgressCtrl bar;
    // From 10 to 214 is a width of 204, the width used in the table above.
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, RECT { 10, 10, 214, 30 }, &host, 5));
    bar.SetRange32(0, 100);
    bar.SetPos(50);
    bar.Invalidate();
    // Invalidate only marks the window; the painting happens when the loop delivers WM_PAINT, so
    // the pixels are grabbed after it.
    PumpUntilIdle();

    lum::user::WindowPixels pixels = lum::user::GrabWindowPixels(bar.m_hWnd);
    ASSERT_EQ(pixels.width, 204);
    ASSERT_EQ(pixels.height, 20);
    // Twelve blocks: block 11 starts at x = 90, and x = 98 is trough again.
    EXPECT_EQ(pixels.ColorAt(0, 10), UIProgressCtrl::kTroughColor);
    EXPECT_EQ(pixels.ColorAt(2, 2), RGB(223, 223, 221)) << "a block's light top edge";
    EXPECT_EQ(pixels.ColorAt(92, 8), RGB(153, 153, 187)) << "the face of the last block";
    EXPECT_EQ(pixels.ColorAt(96, 8), RGB(110, 110, 189)) << "its shadow";
    EXPECT_EQ(pixels.ColorAt(100, 8), UIProgressCtrl::kTroughColor);

    // The pixel that held the first block's edge must be trough again, so painting has to cover
    // old blocks too.
    bar.SetRange32(7, 7);
    bar.Invalidate();
    PumpUntilIdle();
    pixels = lum::user::GrabWindowPixels(bar.m_hWnd);
    EXPECT_EQ(pixels.ColorAt(2, 2), UIProgressCtrl::kTroughColor);
}
