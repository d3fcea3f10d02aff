/*
 * Checks the scrollers that move a window while a drag nears or passes its edge. A recording frame
 * stands as the scrolled window, and the tests read back the WM_HSCROLL and WM_VSCROLL messages it
 * received. The plain scroller is driven directly, while the timed one needs a pumped message loop
 * and the left button held down. Both must be started with a window before drag points have an
 * effect.
 */
#include "ScrollTestUtil.h"
#include "uikit/DragAutoScroller.h"

#include <gtest/gtest.h>

namespace {

using lum::user::InjectMouse;
using lum::user::PumpUntilIdle;
using scrolltest::PumpFor;
using scrolltest::RecordingFrame;
using scrolltest::ToScreen;

// The direction is positive towards the left or top and negative towards the right or bottom. In
// the 200 by 100 client the inner limits are 15 and 185 across, 15 and 85 down: x 195 gives 185 -
// 195 = -10, y 220 gives 85 - 220 = -135. A point exactly on a limit, such as (15, 85), gives 0.
TEST(DragAutoScrollerDirection, DistanceBeyondTheFifteenPixelMargin)
{
    RecordingFrame frame;
    ASSERT_TRUE(frame.CreateFrame(200, 100));
    const struct {
        POINT point;
        SIZE direction;
    } cases[] = {
        { { 10, 50 }, { 5, 0 } },     { { 100, 50 }, { 0, 0 } },   { { 195, 50 }, { -10, 0 } },
        { { 100, 2 }, { 0, 13 } },    { { 100, 220 }, { 0, -135 } }, { { 0, 0 }, { 15, 15 } },
        { { 15, 85 }, { 0, 0 } },
    };
    for (const auto& c : cases) {
        const CSize direction = DragAutoScroller::Direction(frame.m_hWnd, c.point);
        EXPECT_EQ(direction.cx, c.direction.cx) << c.point.x << "," << c.point.y;
        EXPECT_EQ(direction.cy, c.direction.cy) << c.point.x << "," << c.point.y;
    }
}

// Only the sign of each direction counts here: (10, 95) lies 5 and 10 pixels past its limits, yet
// gives one line step on each axis.
TEST(DragAutoScrollerBase, SendsOneLineStepPerDirectionAtOnce)
{
    RecordingFrame frame;
    ASSERT_TRUE(frame.CreateFrame(200, 100));
    DragAutoScroller scroller;
    scroller.OnDragPoint({ 10, 10 }); // not started: nothing
    EXPECT_TRUE(frame.received.empty());

    scroller.Start(&frame);
    scroller.OnDragPoint({ 10, 95 });
    EXPECT_EQ(frame.Count(WM_HSCROLL, SB_LINELEFT), 1u);
    EXPECT_EQ(frame.Count(WM_VSCROLL, SB_LINEDOWN), 1u);
    scroller.OnDragPoint({ 190, 5 });
    EXPECT_EQ(frame.Count(WM_HSCROLL, SB_LINERIGHT), 1u);
    EXPECT_EQ(frame.Count(WM_VSCROLL, SB_LINEUP), 1u);
    scroller.OnDragPoint({ 100, 50 });
    EXPECT_EQ(frame.received.size(), 4u);
    for (const auto& m : frame.received)
        EXPECT_EQ(m.lParam, 0);

    scroller.Stop();
    scroller.OnDragPoint({ 10, 95 });
    EXPECT_EQ(frame.received.size(), 4u);
}

// The press in SetUp keeps the left button down during each test, since the timed scroller gives
// up once it is released.
class TimedDragAutoScrollerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.CreateFrame(200, 100));
        PumpUntilIdle();
        InjectMouse(WM_LBUTTONDOWN, ToScreen(m_frame.m_hWnd, { 100, 50 }));
        PumpUntilIdle();
    }
    void TearDown() override
    {
        InjectMouse(WM_LBUTTONUP, lum::user::CursorPosition());
        PumpUntilIdle();
    }
    // Holds the pointer at `client` (beyond the window's edges) with the button down for `ms`.
    size_t LineDownsWhileHeldAt(POINT client, int ms)
    {
        m_frame.received.clear();
        InjectMouse(WM_MOUSEMOVE, ToScreen(m_frame.m_hWnd, client), MK_LBUTTON);
        PumpUntilIdle();
        m_scroller.Start(&m_frame);
        m_scroller.OnDragPoint(client);
        EXPECT_TRUE(m_scroller.IsTimerRunning());
        EXPECT_TRUE(m_frame.received.empty()); // no step at once
        PumpFor(ms);
        const size_t count = m_frame.Count(WM_VSCROLL, SB_LINEDOWN);
        // Stopping here lets a test measure again at another distance with the same scroller.
        m_scroller.Stop();
        return count;
    }

    RecordingFrame m_frame;
    TimedDragAutoScroller m_scroller;
};

TEST_F(TimedDragAutoScrollerTest, ScrollsFasterTheFurtherThePointerIsBeyondTheEdge)
{
    // 120 pixels below: every 20 ms after the first 60; 30 below: every 100 ms.
    const size_t fast = LineDownsWhileHeldAt({ 100, 100 + 120 }, 500);
    const size_t slow = LineDownsWhileHeldAt({ 100, 100 + 30 }, 500);
    // The bounds are loose because timers may run late: at 20 ms about 22 steps would fit, at 100
    // ms five.
    EXPECT_GE(fast, 8u);
    EXPECT_GE(slow, 2u);
    EXPECT_LE(slow, 5u);
}

// (100, 95) is still inside the window but 10 pixels into the bottom margin, which is enough to
// start the timer.
TEST_F(TimedDragAutoScrollerTest, PointInTheMiddleStopsTheTimer)
{
    m_scroller.Start(&m_frame);
    m_scroller.OnDragPoint({ 100, 95 });
    EXPECT_TRUE(m_scroller.IsTimerRunning());
    m_scroller.OnDragPoint({ 100, 50 });
    EXPECT_FALSE(m_scroller.IsTimerRunning());
    PumpFor(150);
    EXPECT_TRUE(m_frame.received.empty());
}

TEST_F(TimedDragAutoScrollerTest, ReleasingTheButtonEndsScrollingAtTheNextTick)
{
    InjectMouse(WM_MOUSEMOVE, ToScreen(m_frame.m_hWnd, { 100, 250 }), MK_LBUTTON);
    PumpUntilIdle();
    m_scroller.Start(&m_frame);
    m_scroller.OnDragPoint({ 100, 250 });
    PumpFor(150);
    EXPECT_GE(m_frame.Count(WM_VSCROLL, SB_LINEDOWN), 1u);
    InjectMouse(WM_LBUTTONUP, ToScreen(m_frame.m_hWnd, { 100, 250 }));
    // A step within these 60 ms is tolerated; the count must stand still only afterwards, with no
    // call to Stop.
    PumpFor(60);
    const size_t atRelease = m_frame.received.size();
    PumpFor(200);
    EXPECT_EQ(m_frame.received.size(), atRelease);
}

} // namespace
