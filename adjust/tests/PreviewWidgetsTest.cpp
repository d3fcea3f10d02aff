/*
 * Tests the small preview widgets as real windows, by creating them over a placeholder control and
 * reading back the pixels they paint. The fixture supplies a host window with one static control;
 * CreateOver puts a widget in that control's place, so a test can do this once. Painting happens
 * while messages are pumped, so the drawing tests change the widget, pump until idle and only then
 * grab pixels. Colours and positions are worked out from the placeholder's 101 x 81 size.
 */
#include "AdjustTestSupport.h"

#include "adjust/DIBPreviewWnd.h"
#include "adjust/GammaCurve.h"
#include "adjust/HueBar.h"

#include "user.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lum::adjust;
using namespace lum::adjust::test;

namespace {

// For a child window the menu argument of CreateWindowEx carries the control id, which is why
// SetUp casts this number to HMENU.
constexpr UINT kPlaceholder = 300;

// A shown top-level window holding one static placeholder for the widget under test.
class PreviewWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the configuration folder into a temporary one, so that the user's own settings
        // play no part; set before the first window is created.
        setenv("XDG_CONFIG_HOME", (m_home.Path() / "config").c_str(), 1);
        ASSERT_TRUE(m_host.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 60, 60, 300, 200, nullptr,
                                    nullptr));
        ::CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 10, 101, 81, m_host.GetSafeHwnd(),
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPlaceholder)), nullptr, nullptr);
        lum::user::PumpUntilIdle();
    }
    void TearDown() override
    {
        // The widgets are locals of the test bodies, so their objects are already destroyed when
        // the host window goes.
        m_host.DestroyWindow();
        lum::user::PumpUntilIdle();
    }
    static COLORREF At(const lum::user::WindowPixels& pixels, int x, int y) { return pixels.ColorAt(x, y); }

    TempFolder m_home;
    CWnd m_host;
};

TEST_F(PreviewWidgets, WidgetsTakeThePlaceOfTheirPlaceholder)
{
    GammaCurve curve;
    ASSERT_TRUE(curve.CreateOver(kPlaceholder, &m_host, 77));
    EXPECT_EQ(::GetDlgItem(m_host.GetSafeHwnd(), kPlaceholder), nullptr);
    CRect r;
    curve.GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates; the placeholder was placed in the host's client
    // area, so the rectangle is converted before comparing.
    m_host.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(10, 10, 111, 91));
    EXPECT_EQ(curve.GetDlgCtrlID(), 77);
    char text[32] {};
    curve.GetWindowText(text, sizeof text);
    EXPECT_STREQ(text, "GammaCurve");
    // The placeholder is gone: a second widget has nothing to stand on.
    HueBar bar;
    EXPECT_FALSE(bar.CreateOver(kPlaceholder, &m_host, 78));
}

TEST_F(PreviewWidgets, GammaCurveRedrawsOnlyTheCurveWhenTheGammaChanges)
{
    GammaCurve curve;
    ASSERT_TRUE(curve.CreateOver(kPlaceholder, &m_host, 0));
    curve.SetCurveColor(RGB(0, 255, 0));
    curve.SetVertGridColor(RGB(255, 255, 255));
    curve.AddVertGridLine(0.5);
    curve.Invalidate();
    lum::user::PumpUntilIdle();
    // The plot is 100 x 80: y = x at gamma 1 passes (25, 60); the grid line is at x 50.
    lum::user::WindowPixels shot = lum::user::GrabWindowPixels(curve.GetSafeHwnd());
    ASSERT_FALSE(shot.pixels.empty());
    // At gamma 1 the value at x 0.25 is 0.25, which is 20 of the 80 rows up from the bottom: 80 -
    // 20 = 60.
    EXPECT_EQ(At(shot, 25, 60), RGB(0, 255, 0));
    int white = 0;
    for (int y = 1; y < 80; ++y)
        white += At(shot, 50, y) == RGB(255, 255, 255);
    EXPECT_GT(white, 20); // dotted

    // Returns the gamma held before. No Invalidate follows, so the TRUE alone has to bring about
    // the repaint checked below.
    EXPECT_DOUBLE_EQ(curve.SetGamma(2.0, TRUE), 1.0);
    lum::user::PumpUntilIdle();
    shot = lum::user::GrabWindowPixels(curve.GetSafeHwnd());
    // The old line is gone; y = x^(1/2) passes (25, 80 - 40).
    EXPECT_EQ(At(shot, 25, 60), RGB(0, 0, 0));
    EXPECT_EQ(At(shot, 25, 40), RGB(0, 255, 0));
}

TEST_F(PreviewWidgets, HueBarKeepsItsStartHueWithinACircle)
{
    HueBar bar;
    struct Case {
        int set;
        int start;
    };
    // Any whole number of circles is taken off or added: 725 - 720 = 5, and -210 + 360 = 150. The
    // upper end is excluded, so 360 is held as 0.
    for (Case c : { Case { -180, 180 }, Case { 725, 5 }, Case { -30 - 180, 150 }, Case { 360, 0 } }) {
        bar.SetStartHue(c.set, FALSE);
        EXPECT_EQ(bar.GetStartHue(), c.start) << c.set;
    }
    bar.SetCentreHue(30, FALSE);
    // The hue given counts negated here: -30 - 180 = -210, held as 150. For the end hue below, -30
    // is held as 330.
    EXPECT_EQ(bar.GetStartHue(), 150);
    bar.SetEndHue(30, FALSE);
    EXPECT_EQ(bar.GetStartHue(), 330);
}

TEST_F(PreviewWidgets, HueBarPaintsTheHuesAcrossItsSpan)
{
    struct Case {
        double hue;
        double saturation;
        double value;
        COLORREF colour;
    };
    // Hue 360 must give the same red as 0, and without saturation the hue has no effect. Channels
    // are cut off, not rounded: 0.5 * 255 = 127.5 gives 127.
    for (Case c : { Case { 0, 1, 1, RGB(255, 0, 0) }, Case { 120, 1, 1, RGB(0, 255, 0) },
                    Case { 240, 1, 1, RGB(0, 0, 255) }, Case { 360, 1, 1, RGB(255, 0, 0) },
                    Case { 60, 1, 1, RGB(255, 255, 0) }, Case { 200, 0, 0.5, RGB(127, 127, 127) } })
        EXPECT_EQ(HueBar::HsvToRgb(c.hue, c.saturation, c.value), c.colour) << c.hue;

    HueBar bar;
    ASSERT_TRUE(bar.CreateOver(kPlaceholder, &m_host, 0));
    bar.SetStartHue(-180, TRUE);
    lum::user::PumpUntilIdle();
    CRect client;
    bar.GetClientRect(&client);
    POINT origin { 0, 0 };
    bar.ClientToScreen(&origin);
    CRect window;
    bar.GetWindowRect(&window);
    const lum::user::WindowPixels shot = lum::user::GrabWindowPixels(bar.GetSafeHwnd());
    ASSERT_FALSE(shot.pixels.empty());
    // The grabbed pixels start at the window's corner, so client positions are shifted by whatever
    // frame lies between the two.
    const int ox = origin.x - window.left;
    const int oy = origin.y - window.top;
    // Red in the middle, cyan at both ends.
    const COLORREF middle = At(shot, ox + client.Width() / 2, oy + client.Height() / 2);
    // The limits leave room for about one column: over some 100 columns a step is 3.6 degrees,
    // which near red changes green or blue by about 15.
    EXPECT_GT(GetRValue(middle), 240);
    EXPECT_LT(GetGValue(middle), 20);
    EXPECT_LT(GetRValue(At(shot, ox, oy + 1)), 20);
    EXPECT_GT(GetBValue(At(shot, ox, oy + 1)), 240);
}

TEST_F(PreviewWidgets, PreviewDrawsItsPictureFittedAndCentredOnItsBackground)
{
    DIBPreviewWnd preview;
    ASSERT_TRUE(preview.CreateOver(kPlaceholder, &m_host, 0));
    EXPECT_EQ(preview.GetBits(), nullptr);
    EXPECT_EQ(preview.SetBackColor(RGB(0, 0, 255)), RGB(255, 255, 255));
    TImage red = SolidImage(50, 10, 0, 0, 255);
    // SolidImage takes blue, green, red, so this is pure red, while RGB() in the checks below
    // names red first.
    preview.SetImage(&red, nullptr);
    EXPECT_EQ(preview.GetWidth(), 50);
    preview.Invalidate();
    lum::user::PumpUntilIdle();
    // 101 x 81 client: the picture is 101 x 20 (rounded by the fit), 30 pixels from the top.
    const lum::user::WindowPixels shot = lum::user::GrabWindowPixels(preview.GetSafeHwnd());
    ASSERT_FALSE(shot.pixels.empty());
    // The width sets the scale: 101 / 50 = 2.02 makes the height 20, and (81 - 20) / 2 leaves 30
    // rows above. The picture covers rows 30 to 49, so row 40 is inside it and rows 5 and 75 show
    // the background.
    EXPECT_EQ(At(shot, 50, 5), RGB(0, 0, 255));
    EXPECT_EQ(At(shot, 50, 40), RGB(255, 0, 0));
    EXPECT_EQ(At(shot, 50, 75), RGB(0, 0, 255));
}

} // namespace
