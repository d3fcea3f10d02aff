/*
 * Checks a slider that draws its own ticks, thumb and hover marker, and a spin control whose
 * halves light up under the pointer. Both fixtures place the control in a panel that records the
 * messages it is sent, then drive it with injected mouse input. Results are read from the
 * control's state, from its pixels and, for the slider, from the panel's record. The expected
 * pixel positions all follow from the control sizes chosen in SetUp, so changing a rectangle there
 * means working them out again.
 */
#include "uikit/UISliderTrans.h"
#include "uikit/UISpinCtrl.h"

#include "ControlsTestUtil.h"

#include <chrono>
#include <thread>

using namespace controls_test;
using namespace uitest;

namespace {

constexpr COLORREF kMarker = RGB(148, 224, 248);

class SliderTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_panel.Make(&m_frame));
        // The thumb picture is 11 wide: a track of 102 pixels.
        ASSERT_TRUE(m_slider.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + 112, 40), &m_panel, 5));
        // The track is 112 - 2 * 5 = 102 pixels, and four steps over it give 102 / 4 = 25 pixels
        // each in whole numbers.
        m_slider.SetRange(0, 4, TRUE);
        m_slider.SetPos(0);
        Pump();
    }
    Panel m_panel;
    UISliderTrans m_slider;
};

// Pumps for a stretch of real time, so that changes that come with a delay can arrive; one Pump
// may return before they do.
void PumpSliderFor(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

TEST_F(SliderTest, TicksStandAtEveryValueAndAtTheTrackEnds)
{
    // hw = 5, T = 102, step 25; the ticks reach from mid - 4 (11).
    Shot shot(m_slider.m_hWnd);
    // The ticks stand at 5 + 25 * k, which ends at 105. The rounding leaves 2 pixels over, so the
    // track's end at 5 + 102 = 107 has a tick of its own.
    for (int x : { 5, 30, 55, 80, 105, 107 })
        EXPECT_EQ(shot.Client(x, 11), RGB(0, 0, 0)) << x;
    for (int x : { 6, 40, 106 })
        EXPECT_NE(shot.Client(x, 11), RGB(0, 0, 0)) << x;
    EXPECT_EQ(shot.Client(50, 14), RGB(0, 0, 0)) << "the track's upper line";
    EXPECT_EQ(shot.Client(50, 15), RGB(182, 184, 177));
    EXPECT_EQ(shot.Client(50, 16), RGB(255, 255, 255));

}

TEST_F(SliderTest, TickPositionsCountStepsFromTheFirstTick)
{
    // As the print panel's quality slider asks: range 1..5, steps 0..4.
    m_slider.SetRange(1, 5, TRUE);
    struct Case { int value; int x; };
    // A value is accepted from one below the minimum up to one below the maximum, and its place is
    // 5 + 25 * value. With 1..5, value 2 gives 55 and 5 is refused; with 0..4, value -1 gives 5 -
    // 25 = -20 and 4 is refused.
    for (const Case& c : { Case { 0, 5 }, Case { 2, 55 }, Case { 4, 105 }, Case { 5, -1 }, Case { -1, -1 } })
        EXPECT_EQ(m_slider.GetValueX(c.value), c.x) << "range 1..5, step " << c.value;
    // A range from 0 accepts one value below it, none at its top.
    m_slider.SetRange(0, 4, TRUE);
    for (const Case& c : { Case { -1, -20 }, Case { 0, 5 }, Case { 3, 80 }, Case { 4, -1 }, Case { -2, -1 } })
        EXPECT_EQ(m_slider.GetValueX(c.value), c.x) << "range 0..4, value " << c.value;
    m_slider.SetRange(3, 3, TRUE);
    EXPECT_EQ(m_slider.GetValueX(2), 5) << "an empty range answers the first tick";
}

TEST_F(SliderTest, TheValueFollowsTheHeldPointerAndIsReportedOnRelease)
{
    MouseMove(m_slider.m_hWnd, { 60, 20 });
    MouseDown(m_slider.m_hWnd, { 60, 20 });
    EXPECT_TRUE(m_slider.IsTracking());
    MouseMove(m_slider.m_hWnd, { 83, 20 });
    // 83 is nearest to the tick at 80, which is value 3.
    EXPECT_EQ(m_slider.GetPos(), 3);
    MouseMove(m_slider.m_hWnd, { 300, 20 }); // beyond the end: the last value
    EXPECT_EQ(m_slider.GetPos(), 4);
    EXPECT_TRUE(m_panel.Of(WM_HSCROLL).empty()) << "nothing is reported while held";
    // The release point decides the final value: 31 is next to the tick at 30, so the 4 shown
    // during the drag gives way to 1.
    MouseUp(m_slider.m_hWnd, { 31, 20 });
    EXPECT_EQ(m_slider.GetPos(), 1);
    const std::vector<Received> reports = m_panel.Of(WM_HSCROLL);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].wParam, 1u);
    EXPECT_EQ(reports[0].lParam, reinterpret_cast<LPARAM>(m_slider.m_hWnd));

    // A release whose press began elsewhere reports nothing.
    MouseUp(m_slider.m_hWnd, { 90, 20 });
    EXPECT_EQ(m_panel.Of(WM_HSCROLL).size(), 1u);
}

TEST_F(SliderTest, TheHoverMarkerGoesWhenThePointerLeaves)
{
    MouseMove(m_slider.m_hWnd, { 56, 20 });
    EXPECT_EQ(m_slider.GetHoverValue(), 2);
    // The marker is placed without rounding the step first: 5 + 2 * 102 / 4 = 56, one pixel right
    // of the tick at 55.
    EXPECT_EQ(Shot(m_slider.m_hWnd).Client(56, 20), kMarker) << "at hw + 2 x T / 4";
    lum::user::InjectMouseLeave();
    Pump();
    EXPECT_EQ(m_slider.GetHoverValue(), -1);
    EXPECT_EQ(Shot(m_slider.m_hWnd).CountClient(0, 0, 112, 30, kMarker), 0);
}

class SpinTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_panel.Make(&m_frame));
        // The control is 16 by 32 pixels, so y 4 falls in the upper half and y 28 in the lower.
        const RECT rect { 20, 20, 36, 52 };
        ASSERT_TRUE(m_spin.Create(0, &rect, &m_panel, 9));
        m_spin.SetRange(0, 10);
        m_spin.SetPos(5);
        Pump();
    }
    Panel m_panel;
    UISpinCtrl m_spin;
};

TEST_F(SpinTest, TheHalfUnderThePointerLightsUpUntilThePointerLeaves)
{
    // The unlit colour has to be read before the pointer first enters the control.
    const COLORREF idle = Shot(m_spin.m_hWnd).Client(8, 4);
    MouseMove(m_spin.m_hWnd, { 8, 4 });
    EXPECT_EQ(m_spin.GetHotPart(), 1);
    EXPECT_NE(Shot(m_spin.m_hWnd).Client(8, 4), idle);
    MouseMove(m_spin.m_hWnd, { 8, 28 });
    PumpSliderFor(150);
    EXPECT_EQ(m_spin.GetHotPart(), 2);
    EXPECT_EQ(Shot(m_spin.m_hWnd).Client(8, 4), idle);

    MouseMove(m_panel.m_hWnd, { 200, 200 });
    PumpSliderFor(250);
    EXPECT_EQ(m_spin.GetHotPart(), 0);
    // With no half lit, matching points of both halves show the same colour.
    EXPECT_EQ(Shot(m_spin.m_hWnd).Client(8, 28), Shot(m_spin.m_hWnd).Client(8, 4));
}

TEST_F(SpinTest, ThePressedHalfStillStepsTheValue)
{
    MouseMove(m_spin.m_hWnd, { 8, 4 });
    MouseDown(m_spin.m_hWnd, { 8, 4 });
    EXPECT_EQ(m_spin.GetPressedPart(), 1);
    MouseUp(m_spin.m_hWnd, { 8, 4 });
    EXPECT_EQ(m_spin.GetPressedPart(), 0);
    // The upper half counts up, from the 5 set in SetUp to 6.
    EXPECT_EQ(m_spin.GetPos(), 6);
}
