/*
 * Checks the opacity slider alone and then the colour picker that joins it with a palette. The
 * slider reports WM_ALPHA_CHANGED to its parent when a drag ends or the wheel turns. The picker
 * takes the reports of its two children, puts the opacity in the top byte above the colour, and
 * reports the result to its own parent as WM_VALUE_CHANGED. In both, values set by a call are
 * shown but not reported, so the tests compare the complete list of reports.
 */
#include "uikit/ColorPaletteWnd.h"
#include "uikit/ColorPickerWnd.h"
#include "uikit/TransparencySliderWnd.h"

#include "ControlsTestUtil.h"
#include "env/PrivateMessages.h"

#include <string>
#include <unistd.h>

using namespace controls_test;
using namespace uitest;

namespace {

class SliderWndTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_panel.m_watched = { WM_ALPHA_CHANGED };
        ASSERT_TRUE(m_panel.Make(&m_frame));
        const POINT place { 10, 10 };
        ASSERT_TRUE(m_slider.Create(&place, &m_panel, FALSE));
        Pump();
    }
    // Returns the reported values in order of arrival and checks that each names the slider as its
    // sender.
    std::vector<LPARAM> Reported() const
    {
        std::vector<LPARAM> values;
        for (const Received& r : m_panel.Of(WM_ALPHA_CHANGED)) {
            EXPECT_EQ(r.wParam, reinterpret_cast<WPARAM>(m_slider.m_hWnd));
            values.push_back(r.lParam);
        }
        return values;
    }
    Panel m_panel;
    TransparencySliderWnd m_slider;
};

} // namespace

TEST_F(SliderWndTest, ADragReportsItsValueWhenItEnds)
{
    CRect window;
    m_slider.GetWindowRect(&window);
    EXPECT_EQ(window.Size(), CSize(244, 33));
    EXPECT_EQ(m_slider.GetValue(), 1);

    // A press on the track's left end and a release without moving: 0.
    MouseDown(m_slider.m_hWnd, { 98, 20 });
    MouseUp(m_slider.m_hWnd, { 98, 20 });
    EXPECT_EQ(Reported(), (std::vector<LPARAM> { 0 }));

    // Beyond the right end: 255, the thumb at the end; released outside the window.
    MouseDown(m_slider.m_hWnd, { 160, 20 });
    MouseMove(m_slider.m_hWnd, { 400, 20 });
    // The value follows the pointer during the drag, but the report waits for the release.
    EXPECT_EQ(m_slider.GetValue(), 255);
    // At y 60 the release is below the window, which is 33 high, and it still ends the drag.
    MouseUp(m_slider.m_hWnd, { 400, 60 });
    // Beyond the left end: 1.
    MouseDown(m_slider.m_hWnd, { 200, 20 });
    MouseMove(m_slider.m_hWnd, { -30, 20 });
    MouseUp(m_slider.m_hWnd, { -30, 20 });
    EXPECT_EQ(Reported(), (std::vector<LPARAM> { 0, 255, 1 }));

    // A press off the track does nothing, but the marker still follows.
    MouseDown(m_slider.m_hWnd, { 40, 20 });
    EXPECT_FALSE(m_slider.IsDragging());
    MouseUp(m_slider.m_hWnd, { 40, 20 });
    EXPECT_EQ(Reported().size(), 3u);
    MouseMove(m_slider.m_hWnd, { 166, 20 });
    // (166 - 98) x 255 / 137 = 126, rounded down. Turning that back into a place gives 98 + 67 =
    // 165, one pixel left of the pointer, which is why the marker is looked for at 165.
    EXPECT_EQ(m_slider.GetHoverPosition(), 126);
    EXPECT_EQ(Shot(m_slider.m_hWnd).Client(165, 30), RGB(148, 224, 248)) << "at 98 + 137 x 126 / 255";
}

// The wheel over the slider, which nobody focused, moves the thumb and
// reports the value; it is not passed on to the windows behind.
TEST_F(SliderWndTest, TheWheelOverTheSliderMovesItAndGoesNoFurther)
{
    // The panel also watches for wheel messages, so one that the slider passed on would be found
    // at the end.
    m_panel.m_watched = { WM_ALPHA_CHANGED, WM_MOUSEWHEEL };
    ASSERT_TRUE(m_slider.SetValue(128));
    const POINT over = uitest::ToScreen(m_slider.m_hWnd, POINT { 160, 20 });
    lum::user::InjectWheel(over, WHEEL_DELTA);
    Pump();
    EXPECT_EQ(m_slider.GetValue(), 128 + TransparencySliderWnd::kWheelStep);
    // Two notches are waiting before the pump, yet each is reported by itself: first 128, then one
    // step below.
    lum::user::InjectWheel(over, -WHEEL_DELTA);
    lum::user::InjectWheel(over, -WHEEL_DELTA);
    Pump();
    EXPECT_EQ(m_slider.GetValue(), 128 - TransparencySliderWnd::kWheelStep);
    EXPECT_EQ(Reported(), (std::vector<LPARAM> { 128 + TransparencySliderWnd::kWheelStep, 128,
                                                 128 - TransparencySliderWnd::kWheelStep }));
    // The count of 30 has to cover the whole range. The way down from 255 to 1 is 254, so
    // kWheelStep must be at least 9 for this test to hold.
    for (int i = 0; i < 30; ++i)
        lum::user::InjectWheel(over, WHEEL_DELTA);
    Pump();
    EXPECT_EQ(m_slider.GetValue(), 255);
    for (int i = 0; i < 30; ++i)
        lum::user::InjectWheel(over, -WHEEL_DELTA);
    Pump();
    EXPECT_EQ(m_slider.GetValue(), 1) << "the wheel stops at 1, as a drag does";
    EXPECT_TRUE(m_panel.Of(WM_MOUSEWHEEL).empty()) << "the wheel went on to the window behind";
}

TEST_F(SliderWndTest, SetValueTakesOneTo255)
{
    struct Case { int value; BOOL accepted; int kept; };
    // The cases build on each other: a refused value leaves the one accepted before, so after 128
    // both 0 and 256 still read 128.
    for (const Case& c : { Case { 128, TRUE, 128 }, Case { 0, FALSE, 128 }, Case { 256, FALSE, 128 },
                           Case { 255, TRUE, 255 }, Case { -5, FALSE, 255 }, Case { 1, TRUE, 1 } }) {
        EXPECT_EQ(m_slider.SetValue(c.value), c.accepted) << c.value;
        EXPECT_EQ(m_slider.GetValue(), c.kept) << c.value;
    }
    EXPECT_TRUE(Reported().empty());
}

namespace {

class ColorPickerTest : public UiTest {
protected:
    // The picker is not created here, because the tests need it in different forms.
    void SetUp() override
    {
        UiTest::SetUp();
        m_panel.m_watched = { WM_VALUE_CHANGED };
        ASSERT_TRUE(m_panel.Make(&m_frame));
    }
    void TearDown() override
    {
        // The size test never creates m_picker, so it may have no window at this point.
        if (m_picker.m_hWnd)
            m_picker.DestroyWindow();
        UiTest::TearDown();
    }
    std::vector<DWORD> Reported() const
    {
        std::vector<DWORD> values;
        for (const Received& r : m_panel.Of(WM_VALUE_CHANGED)) {
            EXPECT_EQ(r.wParam, reinterpret_cast<WPARAM>(m_picker.m_hWnd));
            values.push_back(static_cast<DWORD>(r.lParam));
        }
        return values;
    }
    // Red is cell 41 of the first palette.
    void ChooseRed()
    {
        // Cell 41 is 2 x 16 + 9, so row 2, column 9, at (157, 29) in the palette.
        Click(m_picker.GetPalette()->m_hWnd, { 58 + 11 * 9, 7 + 11 * 2 });
        Pump();
    }
    // Presses and releases at one place, which sets the value to (x - 98) x 255 / 137. It needs a
    // picker made with the opacity control; without one GetSlider returns null.
    void DragSliderTo(int x)
    {
        HWND slider = m_picker.GetSlider()->m_hWnd;
        MouseDown(slider, { x, 20 });
        MouseUp(slider, { x, 20 });
        Pump();
    }

    Panel m_panel;
    ColorPickerWnd m_picker;
};

} // namespace

TEST_F(ColorPickerTest, SizesFollowTheLabelTheOpacityControlAndTheCompactForm)
{
    struct Case { bool labeled; BOOL alpha; BOOL compact; CSize size; };
    // The compact form is 12 lower in each pairing. The opacity control adds 32 to the height, or
    // 33 with a label; the label adds 8 to the width and 36 to the height, or 35 without the
    // opacity control.
    const Case cases[] = {
        { false, TRUE, FALSE, { 245, 123 } }, { false, FALSE, FALSE, { 245, 91 } },
        { false, TRUE, TRUE, { 245, 111 } },  { false, FALSE, TRUE, { 245, 79 } },
        { true, TRUE, FALSE, { 253, 159 } },  { true, FALSE, FALSE, { 253, 126 } },
        { true, TRUE, TRUE, { 253, 147 } },   { true, FALSE, TRUE, { 253, 114 } },
    };
    for (const Case& c : cases) {
        ColorPickerWnd picker;
        const POINT place { 0, 0 };
        ASSERT_TRUE(c.labeled ? picker.CreateLabeled(&place, &m_panel, CString("Line colour"), c.alpha, c.compact)
                              : picker.Create(&place, &m_panel, c.alpha, c.compact));
        CRect window;
        picker.GetWindowRect(&window);
        EXPECT_EQ(window.Size(), c.size) << c.labeled << c.alpha << c.compact;
        EXPECT_EQ(picker.GetSlider() != nullptr, c.alpha != FALSE);
    }
}

TEST_F(ColorPickerTest, AChosenColourKeepsTheOpacityChosenBefore)
{
    const POINT place { 0, 0 };
    ASSERT_TRUE(m_picker.Create(&place, &m_panel, TRUE, FALSE));
    Pump();
    DragSliderTo(98 + 69); // (69 * 255) / 137 = 128
    ChooseRed();
    // No colour was chosen before the drag, so the first report is opacity 0x80 over black. The
    // second keeps 0x80 and adds red, which a COLORREF holds in its lowest byte.
    EXPECT_EQ(Reported(), (std::vector<DWORD> { 0x80000000u, 0x800000FFu }));
    EXPECT_EQ(m_picker.GetValue(), 0x800000FFu);
}

TEST_F(ColorPickerTest, SetColorShowsTheValueWithoutReportingIt)
{
    const POINT place { 0, 0 };
    ASSERT_TRUE(m_picker.Create(&place, &m_panel, TRUE, FALSE));
    m_picker.SetColor(0x40010203u); // in no palette
    // The value is split: the top byte 0x40 goes to the slider and the rest, 0x010203, to the
    // palette, where the lowest byte is red, hence RGB(3, 2, 1).
    EXPECT_EQ(m_picker.GetSlider()->GetValue(), 0x40);
    EXPECT_EQ(m_picker.GetPalette()->GetCurrentColor(), RGB(3, 2, 1));
    EXPECT_EQ(m_picker.GetPalette()->GetSelectedSwatch(), -1);
    Pump();
    EXPECT_EQ(Shot(m_picker.GetPalette()->m_hWnd).Client(20, 12), RGB(3, 2, 1)) << "the preview shows it";

    // Opacity 0: the slider stays where it was (it refuses 0) while the value holds 0.
    m_picker.SetColor(0x000000FFu);
    EXPECT_EQ(m_picker.GetSlider()->GetValue(), 0x40);
    EXPECT_EQ(m_picker.GetValue(), 0x000000FFu);
    EXPECT_TRUE(Reported().empty());
    // The right end of the track gives 137 x 255 / 137 = 255. The red set by the call before is
    // still there and is joined to it.
    DragSliderTo(98 + 137);
    EXPECT_EQ(Reported(), (std::vector<DWORD> { 0xFF0000FFu }));
}

TEST_F(ColorPickerTest, WithoutTheOpacityControlTheLastGivenOpacityTravels)
{
    const POINT place { 0, 0 };
    ASSERT_TRUE(m_picker.CreateLabeled(&place, &m_panel, CString("Fill"), FALSE, FALSE));
    m_picker.SetColor(0x33010203u); // in no palette: the first one stays
    // A labelled picker's palette sits at (5, 33).
    Click(m_picker.GetPalette()->m_hWnd, { 58 + 11 * 9, 7 + 11 * 2 });
    Pump();
    // With no slider to ask, the picker itself keeps the 0x33 from SetColor and puts it above the
    // chosen red.
    EXPECT_EQ(Reported(), (std::vector<DWORD> { 0x330000FFu }));
    Shot shot(m_picker.m_hWnd);
    EXPECT_EQ(shot.Client(100, 10), RGB(255, 255, 255)) << "the label box";
    EXPECT_EQ(shot.Client(0, 0), RGB(226, 229, 220));

    // A WM_VALUE_CHANGED from any other window is ignored.
    m_picker.SendMessage(WM_VALUE_CHANGED, reinterpret_cast<WPARAM>(m_panel.m_hWnd), RGB(1, 1, 1));
    m_picker.SendMessage(WM_ALPHA_CHANGED, reinterpret_cast<WPARAM>(m_panel.m_hWnd), 5);
    Pump();
    EXPECT_EQ(Reported().size(), 1u);
}
