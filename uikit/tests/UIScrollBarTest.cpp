/*
 * Drives a scroll bar window inside a frame that records the scroll messages it receives, and
 * checks both what the bar reports about itself and what it tells its parent. The fixture creates
 * the frame; a test then calls MakeVertical to build the bar, sets a range and position, sends
 * mouse messages and reads the record back. Pixel expectations rest on one geometry: a 300-pixel
 * bar with two 30-pixel arrows, which leaves a 240-pixel track. The packing of large thumb
 * positions into a WPARAM is checked on its own, without a window.
 */
#include "ScrollTestUtil.h"
#include "uikit/UIScrollBar.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using scrolltest::Mouse;
using scrolltest::PumpFor;
using scrolltest::RecordingFrame;
using lum::user::PumpUntilIdle;

class UIScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_frame.CreateFrame()); }

    // A visible vertical bar of 30 x 300 with 30 x 30 arrows at (10, 0) in the frame.
    void MakeVertical(DWORD style = UISBS_VERT)
    {
        // The rectangle is in frame coordinates, but thumb rectangles and hit tests are relative
        // to the bar, so the left edge at 10 does not show up in them. The last size gives the
        // fixed thumb its 40 pixels.
        ASSERT_TRUE(m_bar.Create(style | WS_VISIBLE, CRect(10, 0, 40, 300), &m_frame, 7, CSize(30, 30), CSize(30, 40)));
        PumpUntilIdle();
    }
    // Takes the highest reachable position instead of nMax, which also counts the lines of the
    // last page. SetRange(0, 300, 100, 150) stores nMax = 399, and 399 - 100 + 1 leads back to
    // 300.
    void SetRange(int minimum, int maxPosition, int page, int position)
    {
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = minimum;
        info.nMax = maxPosition + page - 1;
        info.nPage = static_cast<UINT>(page);
        info.nPos = position;
        m_bar.SetScrollInfo(&info, FALSE);
    }

    // Declared before the bar, so that the bar is destroyed first, while its parent still exists.
    RecordingFrame m_frame;
    UIScrollBar m_bar;
};

TEST_F(UIScrollBarTest, ScrollInfoKeepsTheHighestPositionAndReadsBackTheLastPageLine)
{
    MakeVertical();
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = 999;
    info.nPage = 100;
    EXPECT_TRUE(m_bar.SetScrollInfo(&info));
    // 999 - 100 + 1. Reading back reverses it: 900 + 100 - 1 = 999.
    EXPECT_EQ(m_bar.GetScrollLimit(), 900);

    SCROLLINFO back;
    back.fMask = SIF_ALL;
    ASSERT_TRUE(m_bar.GetScrollInfo(&back));
    EXPECT_EQ(back.nMin, 0);
    EXPECT_EQ(back.nMax, 999);
    EXPECT_EQ(back.nPage, 100u);

    // Positions are clamped; a range below its minimum is raised to it.
    EXPECT_EQ(m_bar.SetScrollPos(5000, FALSE), 0);
    // The call above returned 0, the position it replaced; 5000 itself was cut to the limit.
    EXPECT_EQ(m_bar.GetScrollPos(), 900);
    // The mask now names the position alone, so the range fields left in info are ignored.
    info.fMask = SIF_POS;
    info.nPos = -3;
    m_bar.SetScrollInfo(&info);
    EXPECT_EQ(m_bar.GetScrollPos(), 0);
    m_bar.SetScrollRange(50, 10, FALSE);
    int minimum = 0;
    int maximum = 0;
    m_bar.GetScrollRange(&minimum, nullptr);
    m_bar.GetScrollRange(nullptr, &maximum);
    EXPECT_EQ(minimum, 50);
    EXPECT_EQ(maximum, 50);

    EXPECT_FALSE(m_bar.SetScrollInfo(nullptr));
    EXPECT_FALSE(m_bar.GetScrollInfo(nullptr));

    // The far ends of the range neither wrap round nor overflow.
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = INT_MAX;
    // With a page of 0 the usual nMax - nPage + 1 would pass INT_MAX, so the limit has to stop
    // there. Reading back then gives INT_MAX + 0 - 1, one less than was set.
    info.nPage = 0;
    m_bar.SetScrollInfo(&info);
    EXPECT_EQ(m_bar.GetScrollLimit(), INT_MAX);
    back.fMask = SIF_RANGE;
    m_bar.GetScrollInfo(&back);
    EXPECT_EQ(back.nMax, INT_MAX - 1);
}

TEST(ScrollWParam, LargeThumbPositionsArePackedAndDecodedAgain)
{
    struct Case {
        UINT code;
        int value;
        WORD low;
        WORD high;
        int decoded;
    };
    // Below 0x8000 a thumb position goes unchanged into the high word. From 0x8000 up, the high
    // word holds the low 15 bits and the low word a marker (0x4000 for tracking, 0x6000 for the
    // final position) plus the 13 bits above: 100000 is 0x186A0, so 3 and 0x06A0. That makes 28
    // bits, hence the cap at 0x0FFFFFFF. Other codes carry no position.
    const Case cases[] = {
        { SB_THUMBTRACK, 100000, 0x4003, 0x06A0, 100000 },
        { SB_THUMBPOSITION, 100000, 0x6003, 0x06A0, 100000 },
        { SB_THUMBTRACK, 0x7FFF, SB_THUMBTRACK, 0x7FFF, 0x7FFF },
        { SB_THUMBTRACK, 0x8000, 0x4001, 0x0000, 0x8000 },
        { SB_THUMBPOSITION, 0x7FFFFFFF, 0x7FFF, 0x7FFF, 0x0FFFFFFF }, // capped
        { SB_LINEDOWN, 123456, SB_LINEDOWN, 0, 0 },
        { SB_ENDSCROLL, 0, SB_ENDSCROLL, 0, 0 },
    };
    for (const Case& c : cases) {
        const WPARAM wParam = EncodeScrollWParam(c.code, c.value);
        EXPECT_EQ(LOWORD(wParam), c.low) << c.value;
        EXPECT_EQ(HIWORD(wParam), c.high) << c.value;
        // Start values that no case expects, so an output left unwritten fails the test.
        UINT code = 99;
        int position = -1;
        DecodeScrollWParam(wParam, &code, &position);
        EXPECT_EQ(code, c.code) << c.value;
        EXPECT_EQ(position, c.decoded) << c.value;
    }
}

TEST_F(UIScrollBarTest, ThumbFollowsThePositionAndNeverGetsShorterThanElevenPixels)
{
    MakeVertical();
    // Track 30..270 (240 pixels); a page of 1 in 100000 would be under a pixel.
    SetRange(0, 100000, 1, 0);
    CRect thumb = m_bar.GetThumbRect();
    EXPECT_EQ(thumb, CRect(0, 30, 30, 41));
    m_bar.SetScrollPos(100000, FALSE);
    // The free length is 240 - 11 = 229, so at the limit the thumb starts at 30 + 229 and ends
    // exactly at the lower arrow.
    EXPECT_EQ(m_bar.GetThumbRect(), CRect(0, 259, 30, 270));

    // Proportional: a page of 100 over 0..300 (+100) gets 240 * 100 / 400 = 60 pixels.
    SetRange(0, 300, 100, 150);
    thumb = m_bar.GetThumbRect();
    EXPECT_EQ(thumb.Height(), 60);
    EXPECT_EQ(thumb.top, 30 + 180 * 150 / 300);
    // 180 free pixels stand for 300 positions, so 18 pixels are 18 * 300 / 180.
    EXPECT_EQ(m_bar.PixelsToPositions(18), 30);

    // No range: no thumb, and the whole track is neither page area.
    SetRange(0, 0, 100, 0);
    EXPECT_TRUE(m_bar.GetThumbRect().IsRectEmpty());
    EXPECT_TRUE(m_bar.GetPageRect(UIScrollBar::PartPageDown).IsRectEmpty());
}

TEST_F(UIScrollBarTest, FixedThumbAndHitTestOfEveryPart)
{
    // The fixed thumb wins over the proportional style: in proportion, a page of 10 over 0..100
    // would give only about 21 pixels.
    MakeVertical(UISBS_VERT | UISBS_PROPORTIONAL | UISBS_FIXEDTHUMB);
    SetRange(0, 100, 10, 50);
    // Fixed thumb of 40 in a 240-pixel track: starts at 30 + 200 * 50 / 100.
    EXPECT_EQ(m_bar.GetThumbRect(), CRect(0, 130, 30, 170));
    const struct {
        POINT point;
        int part;
    } cases[] = {
        { { 15, 150 }, UIScrollBar::PartThumb },     { { 15, 5 }, UIScrollBar::PartUpArrow },
        { { 15, 295 }, UIScrollBar::PartDownArrow }, { { 15, 60 }, UIScrollBar::PartPageUp },
        { { 15, 200 }, UIScrollBar::PartPageDown },  { { 45, 150 }, UIScrollBar::PartNone },
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_bar.HitTest(c.point), c.part) << c.point.x << "," << c.point.y;
}

TEST_F(UIScrollBarTest, HeldArrowRepeatsAndEndsWithEndScroll)
{
    MakeVertical();
    SetRange(0, 1000, 100, 500);
    Mouse(m_bar.m_hWnd, WM_LBUTTONDOWN, { 15, 5 });
    EXPECT_EQ(m_frame.Count(WM_VSCROLL, SB_LINEUP), 1u);
    EXPECT_EQ(m_bar.GetMouseStateKind(), UIScrollBar::PartUpArrow);
    // Nothing more before the first 500 ms have passed.
    PumpFor(300);
    EXPECT_EQ(m_frame.Count(WM_VSCROLL, SB_LINEUP), 1u);
    PumpFor(700);
    // One message from the press and at least two from the timer. The bound is a minimum because
    // timer ticks are not exact.
    EXPECT_GE(m_frame.Count(WM_VSCROLL, SB_LINEUP), 3u);
    Mouse(m_bar.m_hWnd, WM_LBUTTONUP, { 15, 5 });
    ASSERT_FALSE(m_frame.received.empty());
    EXPECT_EQ(m_frame.received.back().Code(), static_cast<UINT>(SB_ENDSCROLL));
    EXPECT_EQ(m_frame.received.back().lParam, reinterpret_cast<LPARAM>(m_bar.m_hWnd));
    const size_t held = m_frame.received.size();
    PumpFor(250);
    EXPECT_EQ(m_frame.received.size(), held);

    // At the minimum the up arrow posts nothing but the end.
    m_frame.received.clear();
    // The press is still accepted at the limit, so its release still has to report the end.
    m_bar.SetScrollPos(0, FALSE);
    Mouse(m_bar.m_hWnd, WM_LBUTTONDOWN, { 15, 5 });
    Mouse(m_bar.m_hWnd, WM_LBUTTONUP, { 15, 5 });
    EXPECT_EQ(m_frame.Count(WM_VSCROLL, SB_LINEUP), 0u);
    EXPECT_EQ(m_frame.Count(WM_VSCROLL, SB_ENDSCROLL), 1u);
}

TEST_F(UIScrollBarTest, CancelledPressEndsLikeARelease)
{
    MakeVertical();
    SetRange(0, 1000, 100, 500);
    Mouse(m_bar.m_hWnd, WM_LBUTTONDOWN, { 15, 295 });
    m_bar.SendMessage(WM_CANCELMODE);
    PumpUntilIdle();
    EXPECT_EQ(m_bar.GetMouseStateKind(), UIScrollBar::PartNone);
    EXPECT_EQ(m_frame.Count(WM_VSCROLL, SB_LINEDOWN), 1u);
    EXPECT_EQ(m_frame.Count(WM_VSCROLL, SB_ENDSCROLL), 1u);
    // The repeat timer is gone with the press.
    PumpFor(650);
    // 650 ms is longer than the first delay of 500 ms, so a timer that outlived the press would
    // have added a second line message.
    EXPECT_EQ(m_frame.Count(WM_VSCROLL, SB_LINEDOWN), 1u);
    // The late release finds no press to end and must not post a second end message.
    Mouse(m_bar.m_hWnd, WM_LBUTTONUP, { 15, 295 });
    EXPECT_EQ(m_frame.Count(WM_VSCROLL, SB_ENDSCROLL), 1u);
}

TEST_F(UIScrollBarTest, DisabledArrowCannotBePressed)
{
    MakeVertical();
    SetRange(0, 1000, 100, 500);
    m_bar.EnableScrollBar(ESB_DISABLE_RTDN);
    m_bar.EnableScrollBar(ESB_DISABLE_LTUP);
    // The second call adds its flag to the first one: disabling one arrow does not enable the
    // other.
    EXPECT_FALSE(m_bar.IsArrowEnabled(UIScrollBar::PartUpArrow));
    EXPECT_FALSE(m_bar.IsArrowEnabled(UIScrollBar::PartDownArrow));
    Mouse(m_bar.m_hWnd, WM_LBUTTONDOWN, { 15, 295 });
    Mouse(m_bar.m_hWnd, WM_LBUTTONUP, { 15, 295 });
    // Not even an end message, because no press was started.
    EXPECT_TRUE(m_frame.received.empty());

    m_bar.EnableScrollBar(ESB_ENABLE_BOTH);
    Mouse(m_bar.m_hWnd, WM_LBUTTONDOWN, { 15, 295 });
    Mouse(m_bar.m_hWnd, WM_LBUTTONUP, { 15, 295 });
    EXPECT_EQ(m_frame.Count(WM_VSCROLL, SB_LINEDOWN), 1u);
}

TEST_F(UIScrollBarTest, PageAreaPostsPagesUntilTheThumbReachesThePointer)
{
    MakeVertical();
    SetRange(0, 1000, 100, 500);
    // The thumb is about 22 pixels high and ends near 160, so y 260 is in the page area below it.
    Mouse(m_bar.m_hWnd, WM_LBUTTONDOWN, { 15, 260 });
    EXPECT_EQ(m_frame.Count(WM_VSCROLL, SB_PAGEDOWN), 1u);
    Mouse(m_bar.m_hWnd, WM_LBUTTONUP, { 15, 260 });
    EXPECT_EQ(m_frame.Count(WM_VSCROLL, SB_ENDSCROLL), 1u);
}

TEST_F(UIScrollBarTest, DraggedThumbTracksSnapsBackFarAwayAndResumes)
{
    MakeVertical();
    SetRange(0, 300, 100, 0); // thumb 60 pixels, free length 180
    const CRect thumb = m_bar.GetThumbRect();
    const int x = thumb.CenterPoint().x;
    const int y = thumb.CenterPoint().y;
    Mouse(m_bar.m_hWnd, WM_LBUTTONDOWN, { x, y });
    Mouse(m_bar.m_hWnd, WM_MOUSEMOVE, { x, y + 60 }, MK_LBUTTON);
    // 60 pixels of the 180 free ones, times 300 positions.
    EXPECT_EQ(m_bar.GetTrackPos(), 100);
    ASSERT_EQ(m_frame.Count(WM_VSCROLL, SB_THUMBTRACK), 1u);
    EXPECT_EQ(HIWORD(m_frame.received.back().wParam), 100);
    // The thumb is drawn where it is dragged, the position waits for the owner.
    EXPECT_EQ(m_bar.GetThumbRect().top, 30 + 60);
    EXPECT_EQ(m_bar.GetScrollPos(), 0);

    // More than 40 pixels beside the track: back to where the drag began.
    Mouse(m_bar.m_hWnd, WM_MOUSEMOVE, { x + 80, y + 60 }, MK_LBUTTON);
    // The pointer is at x 95, 65 pixels past the track's right edge at 30.
    EXPECT_EQ(m_bar.GetTrackPos(), 0);
    EXPECT_EQ(HIWORD(m_frame.received.back().wParam), 0);
    Mouse(m_bar.m_hWnd, WM_MOUSEMOVE, { x + 20, y + 30 }, MK_LBUTTON);
    // Back within 40 pixels the drag goes on, still measured from the point of the press: 30 * 300
    // / 180 = 50.
    EXPECT_EQ(m_bar.GetTrackPos(), 50);

    Mouse(m_bar.m_hWnd, WM_LBUTTONUP, { x + 20, y + 30 });
    const size_t n = m_frame.received.size();
    // Guards the n - 2 index below. The final position has to come before the end message.
    ASSERT_GE(n, 2u);
    EXPECT_EQ(m_frame.received[n - 2].Code(), static_cast<UINT>(SB_THUMBPOSITION));
    EXPECT_EQ(HIWORD(m_frame.received[n - 2].wParam), 50);
    EXPECT_EQ(m_frame.received[n - 1].Code(), static_cast<UINT>(SB_ENDSCROLL));
    EXPECT_EQ(m_bar.GetMouseStateKind(), UIScrollBar::PartNone);
}

TEST_F(UIScrollBarTest, PaintsTheTrackInTheSchemeBackgroundAndDisabledInTheAlternateOne)
{
    MakeVertical();
    SetRange(0, 300, 100, 0);
    PumpUntilIdle();
    lum::user::WindowPixels pixels = lum::user::GrabWindowPixels(m_bar.m_hWnd);
    ASSERT_EQ(pixels.width, 30);
    // The thumb covers 30..90 here, so y 200 shows bare track.
    EXPECT_EQ(pixels.ColorAt(15, 200), RGB(204, 203, 200));

    m_bar.EnableWindow(FALSE);
    m_bar.Invalidate();
    PumpUntilIdle();
    pixels = lum::user::GrabWindowPixels(m_bar.m_hWnd);
    EXPECT_EQ(pixels.ColorAt(15, 200), RGB(227, 247, 206));
}

} // namespace
