// The pen-width slider, driven by the pointer, and its panel's report.
#include "palettes/PaletteMessages.h"
#include "palettes/PenSizeWnd.h"

#include "PaletteTestSupport.h"

namespace palette_test {
namespace {

// Keeps the widths its pen-width panel reports.
class WidthListener : public CWnd {
public:
    // Holds the raw lParam of every report in order of arrival, so the size of the list gives the
    // number of reports and its last entry the newest width.
    std::vector<LPARAM> widths;
    BOOL Make(CWnd* parent)
    {
        LPCSTR cls = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
        return Create(cls, "listener", WS_CHILD | WS_VISIBLE, RECT { 0, 0, 300, 140 }, parent, 0);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A report is recorded and then still handed to CWnd, so the window otherwise behaves as a
        // plain child.
        if (message == lum::palettes::WM_PEN_SIZE_CHANGED)
            widths.push_back(lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The expected widths fit x * 550 / 225 cut down to a multiple of ten and then held to 10..550.
// For x 100 that is 244, so 240; for x 3 it is 7, which falls to 0 and is lifted to 10. Positions
// outside the slider give the nearest end.
TEST(PenSizeValueTest, PointerPositionsGiveWidthsInStepsOfTen)
{
    struct Case {
        const char* name;
        int x;
        int width;
    } const cases[] = {
        { "far left", 0, 10 },    { "x 100 of 225", 100, 240 }, { "far right", 225, 550 },
        { "past the right", 300, 550 }, { "left of the slider", -20, 10 }, { "x 3", 3, 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PenSizeWnd::ValueAt(c.x, 225), c.width);
    }
}

class PenSizePanelTest : public PaletteTest { };

TEST_F(PenSizePanelTest, SetSizeAcceptsOneTo550Unrounded)
{
    WidthListener listener;
    ASSERT_TRUE(listener.Make(FrameWnd()));
    PenSizePanel panel;
    ASSERT_TRUE(panel.Create(POINT { 10, 10 }, &listener));
    // The refused values sit on both sides of the range, and the width read afterwards is still
    // the 100 the panel started with, so a refusal changes nothing.
    EXPECT_FALSE(panel.SetSize(555));
    EXPECT_FALSE(panel.SetSize(0));
    EXPECT_EQ(panel.Slider().GetSize(), 100);
    // A width set by code keeps its exact value, unlike one set by the pointer: 125 stays 125
    // instead of becoming 120, and 1 is accepted although the pointer goes no lower than 10.
    EXPECT_TRUE(panel.SetSize(125));
    EXPECT_EQ(panel.Slider().GetSize(), 125);
    EXPECT_TRUE(panel.SetSize(550));
    EXPECT_TRUE(panel.SetSize(1));
}

TEST_F(PenSizePanelTest, TheWidthIsReportedOnlyWhenTheButtonIsReleased)
{
    WidthListener listener;
    ASSERT_TRUE(listener.Make(FrameWnd()));
    PenSizePanel panel;
    ASSERT_TRUE(panel.Create(POINT { 10, 10 }, &listener));
    Pump();
    const HWND slider = panel.Slider().GetSafeHwnd();
    CRect client;
    ::GetClientRect(slider, &client);
    // The widths expected below depend on the slider being 225 pixels wide, so another size stops
    // the test here instead of giving misleading numbers further down.
    ASSERT_EQ(client.Width(), 225);
    ASSERT_EQ(client.Height(), 66);

    // The press itself already moves the knob: x 100 gives 240 before the pointer has travelled at
    // all.
    Press(slider, POINT { 100, 30 });
    EXPECT_EQ(panel.Slider().GetSize(), 240);
    EXPECT_TRUE(panel.Slider().IsDragging());
    // MK_LBUTTON marks the button as still held during the move. At x 150 the sum is 366, cut down
    // to 360.
    lum::user::InjectMouse(WM_MOUSEMOVE, ToScreen(slider, POINT { 150, 30 }), MK_LBUTTON);
    Pump();
    EXPECT_EQ(panel.Slider().GetSize(), 360);
    EXPECT_TRUE(listener.widths.empty()) << "nothing while the knob moves";
    KeepPicture(panel.GetSafeHwnd(), "pen-size-dragging");

    Release(slider, POINT { 150, 30 });
    // The count is asserted, not merely expected, because the next line reads the first entry and
    // an empty list would have none.
    ASSERT_EQ(listener.widths.size(), 1u);
    EXPECT_EQ(listener.widths[0], 360);
    EXPECT_FALSE(panel.Slider().IsDragging());
    KeepPicture(panel.GetSafeHwnd(), "pen-size-released");
}

// A drag that loses the mouse to another window (a message box, a menu
// opened meanwhile) ends there: the width dragged to is reported once, and
// the knob no longer follows a pointer whose button is up.
TEST_F(PenSizePanelTest, ADragThatLosesTheMouseEndsThere)
{
    WidthListener listener;
    ASSERT_TRUE(listener.Make(FrameWnd()));
    PenSizePanel panel;
    ASSERT_TRUE(panel.Create(POINT { 10, 10 }, &listener));
    Pump();
    const HWND slider = panel.Slider().GetSafeHwnd();

    Press(slider, POINT { 100, 30 });
    ASSERT_TRUE(panel.Slider().IsDragging());
    ::SetCapture(listener.GetSafeHwnd());
    Pump();
    ::ReleaseCapture();
    EXPECT_FALSE(panel.Slider().IsDragging());
    ASSERT_EQ(listener.widths.size(), 1u);
    // The single report carries 240, the width at the press position, since no move came between
    // the press and the loss of the mouse.
    EXPECT_EQ(listener.widths[0], 240);

    // The flags are 0, so no button is held. A knob still following the pointer would go to 480
    // here, as 200 * 550 / 225 is 488.
    lum::user::InjectMouse(WM_MOUSEMOVE, ToScreen(slider, POINT { 200, 30 }), 0);
    Pump();
    EXPECT_EQ(panel.Slider().GetSize(), 240) << "the knob stays where the drag ended";
    // The next press starts a drag of its own.
    Press(slider, POINT { 50, 30 });
    EXPECT_EQ(panel.Slider().GetSize(), 120);
    Release(slider, POINT { 50, 30 });
    ASSERT_EQ(listener.widths.size(), 2u);
    // The second entry belongs to the new drag alone: x 50 gives 122, cut down to 120, and the
    // earlier 240 is not sent again.
    EXPECT_EQ(listener.widths[1], 120);
}

// Stands for the picture that holds the keyboard's focus behind the palette.
class WheelCounter : public CWnd {
public:
    // Counts wheel messages that reach this window. The test wants it to stay 0 although this
    // window has the focus.
    int wheels { 0 };
    BOOL Make(CWnd* parent)
    {
        LPCSTR cls = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
        return Create(cls, "picture", WS_CHILD | WS_VISIBLE, RECT { 320, 0, 420, 100 }, parent, 0);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_MOUSEWHEEL)
            ++wheels;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The wheel over the slider, which nobody focused, steps the width and
// reports it; the focused picture behind does not scroll.
TEST_F(PenSizePanelTest, TheWheelOverTheSliderStepsTheWidthAndGoesNoFurther)
{
    WidthListener listener;
    ASSERT_TRUE(listener.Make(FrameWnd()));
    WheelCounter picture;
    ASSERT_TRUE(picture.Make(FrameWnd()));
    PenSizePanel panel;
    ASSERT_TRUE(panel.Create(POINT { 10, 10 }, &listener));
    // Starts between two steps on purpose, so the first notch shows how an unrounded width is
    // brought onto the steps of ten.
    ASSERT_TRUE(panel.SetSize(125));
    Pump();
    // The focus goes to the picture because WM_MOUSEWHEEL is by tradition delivered to the focused
    // window; this is the case in which the wheel could miss the slider.
    picture.SetFocus();
    const HWND slider = panel.Slider().GetSafeHwnd();
    const POINT over = ToScreen(slider, POINT { 100, 30 });

    lum::user::InjectWheel(over, WHEEL_DELTA);
    Pump();
    EXPECT_EQ(panel.Slider().GetSize(), 130) << "an unrounded width goes to the next step";
    // Two notches down from 130 pass through 120 and end at 110.
    lum::user::InjectWheel(over, -WHEEL_DELTA);
    lum::user::InjectWheel(over, -WHEEL_DELTA);
    Pump();
    EXPECT_EQ(panel.Slider().GetSize(), 110);
    EXPECT_EQ(picture.wheels, 0) << "the picture behind took the wheel";
    // Three notches make three reports, 130, 120 and 110, so the SetSize(125) above sent none of
    // its own.
    ASSERT_EQ(listener.widths.size(), 3u);
    EXPECT_EQ(listener.widths.back(), 110);
    EXPECT_EQ(::GetFocus(), picture.GetSafeHwnd()) << "the wheel takes no focus";

    // At the ends it stops.
    for (int i = 0; i < 80; ++i)
        lum::user::InjectWheel(over, WHEEL_DELTA);
    Pump();
    EXPECT_EQ(panel.Slider().GetSize(), PenSizeWnd::kMaxWidth);
    for (int i = 0; i < 80; ++i)
        lum::user::InjectWheel(over, -WHEEL_DELTA);
    Pump();
    EXPECT_EQ(panel.Slider().GetSize(), PenSizeWnd::kMinPointerWidth);
    EXPECT_EQ(picture.wheels, 0);
}

} // namespace
} // namespace palette_test
