/*
 * Drives the brightness, gamma, HLS and sharpness dialogs as a user would and checks the filter
 * command and the previews they end up with. Each test builds its dialogs on generated photos and
 * hands RunModal a lambda that works the controls and then sends the input that ends the loop.
 * Control texts, bar positions and preview pixels are read inside the lambda, while the windows
 * exist; the values kept from there are checked after the loop. The lambdas capture by reference,
 * so the locals they fill must outlive RunModal.
 */
#include "AdjustDialogTestUtil.h"
#include "AdjustTestSupport.h"

#include "adjust/BrightnessContrastDlg.h"
#include "adjust/FilterPlugInManager.h"
#include "adjust/GammaDlg.h"
#include "adjust/HlsDlg.h"
#include "adjust/SharpnessDlg.h"
#include "resources/adjust_ids.h"

#include "comctl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace lum::adjust;
using namespace lum::adjust::test;

namespace {

// googletest builds a new fixture for each test, so every test gets its own configuration folder
// and the same noise photo.
class AdjustmentDialogs : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", (m_home.Path() / "config").c_str(), 1); }

    // The after preview must hold exactly what the filter makes of the before
    // preview with the dialog's command.
    static void ExpectAfterIsFiltered(AdjustmentDlg& dialog)
    {
        const TImage* before = dialog.BeforePreview().GetImage();
        const TImage* after = dialog.AfterPreview().GetImage();
        // A failed ASSERT leaves only this helper; the calling lambda goes on and still closes the
        // dialog.
        ASSERT_TRUE(before && after);
        const std::string command = dialog.GetFilterCommand();
        ImageFilter* filter = FindFilter(FilterCodeOf(command.c_str()));
        ASSERT_NE(filter, nullptr) << command;
        // The filter object keeps the values parsed here and ApplyFilter then uses them, so the
        // parse must come first.
        ASSERT_NE(filter->ParseParams(command.c_str()), nullptr) << command;
        TImage source = *before;
        TImage expected;
        ASSERT_TRUE(ApplyFilter(FilterCodeOf(command.c_str()), &source, &expected, 0x10000)) << command;
        EXPECT_TRUE(SamePixels(expected, *after)) << command;
    }
    static HWND Item(CDialog& dialog, UINT id) { return ::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(id)); }
    static int SliderPos(CDialog& dialog, UINT id) { return static_cast<int>(::SendMessage(Item(dialog, id), TBM_GETPOS, 0, 0)); }
    static void ClickOk(CDialog& dialog) { QueueClick(Item(dialog, IDOK)); }

    TempFolder m_home;
    TImage m_photo = NoiseImage(300, 200, 11);
};

TEST_F(AdjustmentDialogs, BrightnessAndContrastFromBarAndTypingAreHandedBackOnOk)
{
    BrightnessContrastDlg dialog(&m_photo, nullptr);
    std::string shownBrightness;
    int contrastBar = 0;
    const INT_PTR result = RunModal(dialog, [&] {
        // Nothing is filtered before the first change.
        EXPECT_TRUE(SamePixels(*dialog.BeforePreview().GetImage(), *dialog.AfterPreview().GetImage()));
        // One value comes from the bar and the other from typing, so both directions are checked:
        // the bar must write 37 into its edit field, and the typed text must put the contrast bar
        // at -42.
        MoveSlider(dialog, IDC_BRIGHTNESS_SLIDER, 37);
        TypeInto(dialog, IDC_CONTRAST_EDIT, "-42");
        shownBrightness = TextOf(Item(dialog, IDC_BRIGHTNESS_EDIT));
        contrastBar = SliderPos(dialog, IDC_CONTRAST_SLIDER);
        ExpectAfterIsFiltered(dialog);
        EXPECT_FALSE(SamePixels(*dialog.BeforePreview().GetImage(), *dialog.AfterPreview().GetImage()));
        ClickOk(dialog);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.GetFilterCommand(), "YBAL BRIGHTNESS37 CONTRAST-42;");
    EXPECT_EQ(shownBrightness, "37");
    EXPECT_EQ(contrastBar, -42);
}

TEST_F(AdjustmentDialogs, EveryQuickTapOnABarMovesItAPage)
{
    // Three taps in quick succession beside the thumb, as a person steps a
    // value: the second and third arrive as double-clicks and count as taps.
    BrightnessContrastDlg dialog(&m_photo, nullptr);
    int page = 0;
    const INT_PTR result = RunModal(dialog, [&] {
        HWND bar = Item(dialog, IDC_BRIGHTNESS_SLIDER);
        // The page size is asked of the bar itself; with a page of 10, say, the three taps would
        // have to give BRIGHTNESS30.
        page = static_cast<int>(::SendMessage(bar, TBM_GETPAGESIZE, 0, 0));
        RECT channel {};
        ::SendMessage(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
        RECT client {};
        ::GetClientRect(bar, &client);
        // All three clicks are queued before the loop handles the first. They land near the
        // channel's right end, so each should raise the value by a page.
        for (int tap = 0; tap < 3; ++tap)
            QueueClick(bar, channel.right - 4, (client.top + client.bottom) / 2);
        ClickOk(dialog);
    });
    EXPECT_EQ(result, IDOK);
    // A page of 0 would let a bar that did not move pass the next check.
    ASSERT_GT(page, 0);
    EXPECT_EQ(dialog.GetFilterCommand(), "YBAL BRIGHTNESS" + std::to_string(3 * page) + " CONTRAST0;");
}

TEST_F(AdjustmentDialogs, TheWheelOnABarMovesItAndThePreviewFollows)
{
    BrightnessContrastDlg dialog(&m_photo, nullptr);
    int expected = 0;
    const INT_PTR result = RunModal(dialog, [&] {
        HWND bar = Item(dialog, IDC_CONTRAST_SLIDER);
        UINT lines = 0;
        ::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        // With 3 lines a notch and a line size of 1, for example, this gives 3 and the command
        // must end in CONTRAST3.
        expected = static_cast<int>(lines) * static_cast<int>(::SendMessage(bar, TBM_GETLINESIZE, 0, 0));
        ::SetFocus(bar);
        RECT window {};
        ::GetWindowRect(bar, &window);
        // A notch towards the user raises the value, as the Down key does.
        lum::user::InjectWheel({ (window.left + window.right) / 2, (window.top + window.bottom) / 2 }, -WHEEL_DELTA);
        ClickOk(dialog);
    });
    EXPECT_EQ(result, IDOK);
    ASSERT_GT(expected, 0);
    EXPECT_EQ(dialog.GetFilterCommand(), "YBAL BRIGHTNESS0 CONTRAST" + std::to_string(expected) + ";");
}

// The wheel turned over a picture (the previews, the curve, the hue strips)
// while a value's bar has the focus leaves the value where it is: passed on,
// it reached the focused bar and changed the photo unasked.
TEST_F(AdjustmentDialogs, TheWheelOverThePicturesLeavesTheFocusedBarAlone)
{
    // What differs between the dialogs: how to make one, the bar that gets the focus, the windows
    // to turn the wheel over, and the command that means no change.
    struct Case {
        const char* name;
        std::function<AdjustmentDlg*(const TImage*)> make;
        UINT focusedBar;
        std::function<std::vector<HWND>(AdjustmentDlg&)> pictures;
        std::string neutral;
    };
    const auto previews = [](AdjustmentDlg& d) {
        return std::vector<HWND> { d.BeforePreview().GetSafeHwnd(), d.AfterPreview().GetSafeHwnd() };
    };
    const Case cases[] = {
        { "brightness", [](const TImage* p) { return new BrightnessContrastDlg(p, nullptr); }, IDC_CONTRAST_SLIDER,
          previews, "YBAL BRIGHTNESS0 CONTRAST0;" },
        { "gamma", [](const TImage* p) { return new GammaDlg(p, nullptr); }, IDC_GAMMA_SLIDER,
          [&](AdjustmentDlg& d) {
              auto windows = previews(d);
              windows.push_back(static_cast<GammaDlg&>(d).Curve().GetSafeHwnd());
              return windows;
          },
          "GMMA GAMMA1.000000;" },
        { "hls", [](const TImage* p) { return new HlsDlg(p, nullptr); }, IDC_HLS_HUE_SLIDER,
          [&](AdjustmentDlg& d) {
              auto windows = previews(d);
              windows.push_back(static_cast<HlsDlg&>(d).ReferenceBar().GetSafeHwnd());
              windows.push_back(static_cast<HlsDlg&>(d).ResultBar().GetSafeHwnd());
              return windows;
          },
          "HLS  HVAL0 SVAL0 LVAL0;" },
        { "sharpness", [](const TImage* p) { return new SharpnessDlg(p, nullptr); }, IDC_SHARPNESS_SLIDER,
          previews, "SHRP DEGREE0;" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AdjustmentDlg> dialog(c.make(&m_photo));
        size_t turned = 0;
        std::string afterTurning;
        bool afterStillUnfiltered = false;
        int barAfterItsOwnNotch = 0;
        const INT_PTR result = RunModal(*dialog, [&] {
            HWND bar = Item(*dialog, c.focusedBar);
            const int start = SliderPos(*dialog, c.focusedBar);
            ::SetFocus(bar);
            for (HWND picture : c.pictures(*dialog)) {
                // ASSERT returns from the lambda without clicking OK, so a hidden picture leaves
                // the dialog to the deadline and the result becomes -2.
                ASSERT_TRUE(::IsWindowVisible(picture));
                RECT shown {};
                ::GetWindowRect(picture, &shown);
                // The notches go down, up, down and add up to one notch towards the user, so a
                // value that received them would not end where it started. Beginning with a
                // raising notch makes this hold for a bar at its lowest position too.
                for (int notch = 0; notch < 3; ++notch)
                    lum::user::InjectWheel({ (shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2 },
                                           notch == 1 ? WHEEL_DELTA : -WHEEL_DELTA);
                // The wheel input must be handled before the command is read, otherwise an
                // unchanged value would prove nothing.
                lum::user::PumpUntilIdle();
                ++turned;
            }
            afterTurning = dialog->GetFilterCommand();
            afterStillUnfiltered = SamePixels(*dialog->BeforePreview().GetImage(), *dialog->AfterPreview().GetImage());
            // The bar itself still turns with the wheel over it.
            RECT own {};
            ::GetWindowRect(bar, &own);
            lum::user::InjectWheel({ (own.left + own.right) / 2, (own.top + own.bottom) / 2 }, -WHEEL_DELTA);
            lum::user::PumpUntilIdle();
            barAfterItsOwnNotch = SliderPos(*dialog, c.focusedBar) - start;
            ClickOk(*dialog);
        });
        EXPECT_EQ(result, IDOK);
        // Every dialog has two previews; gamma adds its curve to make 3 and HLS its two bars to
        // make 4.
        EXPECT_GE(turned, 2u);
        EXPECT_EQ(afterTurning, c.neutral);
        EXPECT_TRUE(afterStillUnfiltered);
        // Shows that the focused bar does answer to the wheel, so the unchanged command above is
        // not due to a dead bar.
        EXPECT_GT(barAfterItsOwnNotch, 0);
    }
}

TEST_F(AdjustmentDialogs, GammaFollowsTheBarInTenthsAndATypedValueMovesTheBar)
{
    GammaDlg dialog(&m_photo, nullptr);
    std::string shown;
    int bar = 0;
    double curveAtTwelve = 0;
    const INT_PTR result = RunModal(dialog, [&] {
        // The bar counts tenths: position 12 is a gamma of 1.2, and the typed 2.3 must put it at
        // 23.
        MoveSlider(dialog, IDC_GAMMA_SLIDER, 12);
        shown = TextOf(Item(dialog, IDC_GAMMA_EDIT));
        curveAtTwelve = dialog.Curve().GetGamma();
        TypeInto(dialog, IDC_GAMMA_EDIT, "2.3");
        bar = SliderPos(dialog, IDC_GAMMA_SLIDER);
        ExpectAfterIsFiltered(dialog);
        ClickOk(dialog);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(shown, "1.2");
    EXPECT_DOUBLE_EQ(curveAtTwelve, 1.2);
    EXPECT_EQ(bar, 23);
    EXPECT_EQ(dialog.GetFilterCommand(), "GMMA GAMMA2.300000;");
    EXPECT_DOUBLE_EQ(dialog.Curve().GetGamma(), 2.3);
}

TEST_F(AdjustmentDialogs, HueTurnsTheResultBarSoItsMiddleShowsWhatRedBecomes)
{
    HlsDlg dialog(&m_photo, nullptr);
    int referenceStart = -1;
    int resultStart = -1;
    const INT_PTR result = RunModal(dialog, [&] {
        // A start hue of 180 puts 180 + 180 = 360, which is red, in the middle of the bar.
        EXPECT_EQ(dialog.ResultBar().GetStartHue(), 180);
        MoveSlider(dialog, IDC_HLS_HUE_SLIDER, 30);
        TypeInto(dialog, IDC_HLS_SATURATION_EDIT, "-20");
        MoveSlider(dialog, IDC_HLS_LIGHTNESS_SLIDER, 15);
        referenceStart = dialog.ReferenceBar().GetStartHue();
        resultStart = dialog.ResultBar().GetStartHue();
        ExpectAfterIsFiltered(dialog);
        ClickOk(dialog);
    });
    EXPECT_EQ(result, IDOK);
    // The reference bar keeps its start; only the result bar turns with the hue.
    EXPECT_EQ(referenceStart, 180);
    EXPECT_EQ(resultStart, 150); // (-30 - 180) mod 360: the middle shows 330
    // Filter codes have four characters, so HLS is padded with a blank before the separating one.
    EXPECT_EQ(dialog.GetFilterCommand(), "HLS  HVAL30 SVAL-20 LVAL15;");
}

TEST_F(AdjustmentDialogs, SharpnessDoublesTheBarAndPreviewsUpTo800Pixels)
{
    // Wider than the 800-pixel limit, so that the preview has to be reduced.
    TImage photo = NoiseImage(1000, 500, 3);
    SharpnessDlg dialog(&photo, nullptr);
    int previewWidth = 0;
    const INT_PTR result = RunModal(dialog, [&] {
        previewWidth = dialog.BeforePreview().GetWidth();
        MoveSlider(dialog, IDC_SHARPNESS_SLIDER, 37);
        ExpectAfterIsFiltered(dialog);
        ClickOk(dialog);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(previewWidth, 800);
    // The bar holds half the degree: 2 * 37 = 74.
    EXPECT_EQ(dialog.GetFilterCommand(), "SHRP DEGREE74;");
}

TEST_F(AdjustmentDialogs, CancelEndsTheRunWithoutOk)
{
    // By the Cancel button and by Escape.
    for (bool byKey : { false, true }) {
        BrightnessContrastDlg dialog(&m_photo, nullptr);
        const INT_PTR result = RunModal(dialog, [&] {
            // A value is changed first, so that the dialog has something to discard; only the
            // result code is checked.
            MoveSlider(dialog, IDC_BRIGHTNESS_SLIDER, 50);
            if (byKey) {
                ::SetFocus(Item(dialog, IDC_BRIGHTNESS_SLIDER));
                lum::user::InjectKey(VK_ESCAPE, true);
                lum::user::InjectKey(VK_ESCAPE, false);
            } else {
                QueueClick(Item(dialog, IDCANCEL));
            }
        });
        EXPECT_EQ(result, IDCANCEL) << byKey;
    }
}

// One dialog to reset: the bar and the position to move it to, the edit field to look at
// afterwards, and the text and command expected of the neutral state.
struct ResetCase {
    const char* name;
    std::function<AdjustmentDlg*(const TImage*)> make;
    UINT slider;
    int moved;
    UINT field; // 0: none
    const char* shownAfterReset;
    const char* neutral;
};

TEST_F(AdjustmentDialogs, ResetBringsEveryValueBackToNeutral)
{
    const ResetCase cases[] = {
        { "brightness", [](const TImage* p) { return new BrightnessContrastDlg(p, nullptr); }, IDC_CONTRAST_SLIDER, 60,
          IDC_CONTRAST_EDIT, "0", "YBAL BRIGHTNESS0 CONTRAST0;" },
        { "gamma", [](const TImage* p) { return new GammaDlg(p, nullptr); }, IDC_GAMMA_SLIDER, 31, IDC_GAMMA_EDIT, "1.0",
          "GMMA GAMMA1.000000;" },
        { "hls", [](const TImage* p) { return new HlsDlg(p, nullptr); }, IDC_HLS_LIGHTNESS_SLIDER, -70,
          IDC_HLS_LIGHTNESS_EDIT, "0", "HLS  HVAL0 SVAL0 LVAL0;" },
        { "sharpness", [](const TImage* p) { return new SharpnessDlg(p, nullptr); }, IDC_SHARPNESS_SLIDER, 80, 0, "",
          "SHRP DEGREE0;" },
    };
    for (const ResetCase& c : cases) {
        std::unique_ptr<AdjustmentDlg> dialog(c.make(&m_photo));
        std::string moved;
        std::string shown;
        bool afterIsBefore = false;
        RunModal(*dialog, [&] {
            MoveSlider(*dialog, c.slider, c.moved);
            // Kept to prove below that the move changed the command; otherwise Reset would have
            // had nothing to undo.
            moved = dialog->GetFilterCommand();
            QueueClick(Item(*dialog, IDC_ADJUST_RESET));
            // The click is only queued, so it must be pumped through before the field and the
            // previews are read.
            lum::user::PumpUntilIdle();
            if (c.field)
                shown = TextOf(Item(*dialog, c.field));
            afterIsBefore = SamePixels(*dialog->BeforePreview().GetImage(), *dialog->AfterPreview().GetImage());
            ClickOk(*dialog);
        });
        EXPECT_NE(moved, c.neutral) << c.name;
        EXPECT_EQ(dialog->GetFilterCommand(), c.neutral) << c.name;
        // The sharpness case names no field: shown stays empty and matches the empty text given
        // there.
        EXPECT_EQ(shown, c.shownAfterReset) << c.name;
        // Every neutral filter leaves the picture as it was.
        EXPECT_TRUE(afterIsBefore) << c.name;
    }
}

TEST_F(AdjustmentDialogs, PreviewsShowTheTrimmedAreaOfALargePhotoAndAllOfASmallOne)
{
    // A large photo: the trimmed area only, reduced. The area is white, the rest black.
    TImage large = SolidImage(600, 400, 0, 0, 0);
    for (int y = 100; y < 300; ++y)
        for (int x = 200; x < 600; ++x)
            SetPixel(large, x, y, 255, 255, 255);
    // The right and bottom edges are exclusive: the white area is 200..599 by 100..299, so 400 by
    // 200 pixels, which the preview halves to 200 by 100.
    const RECT trim { 200, 100, 600, 300 };
    BrightnessContrastDlg trimmed(&large, &trim);
    int width = 0;
    int height = 0;
    int white = 0;
    RunModal(trimmed, [&] {
        const TImage* held = trimmed.BeforePreview().GetImage();
        width = held->GetWidth();
        height = held->GetHeight();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                white += PixelAt(*held, x, y)[0] > 200;
        ClickOk(trimmed);
    });
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 100);
    // More than 18000 of the 20000 pixels must be white, which leaves room for blended edges. Had
    // the whole photo been shown, only 80000 of its 240000 pixels, a third, would be white.
    EXPECT_GT(white, width * height * 9 / 10);

    // A photo within the preview's size is held whole, unreduced.
    TImage small = NoiseImage(150, 100, 5);
    // The trim is 50 by 30 pixels, yet the preview must hold all 150 by 100 of the photo.
    const RECT smallTrim { 10, 10, 60, 40 };
    GammaDlg whole(&small, &smallTrim);
    bool same = false;
    RunModal(whole, [&] {
        same = SamePixels(*whole.BeforePreview().GetImage(), small);
        ClickOk(whole);
    });
    EXPECT_TRUE(same);
}

TEST_F(AdjustmentDialogs, TheAfterPreviewOnScreenShowsTheFilteredPicture)
{
    TImage grey = SolidImage(200, 100, 100, 100, 100);
    BrightnessContrastDlg dialog(&grey, nullptr);
    COLORREF before = 0;
    COLORREF after = 0;
    RunModal(dialog, [&] {
        MoveSlider(dialog, IDC_BRIGHTNESS_SLIDER, 60);
        // Lets the repaint finish before pixels are taken from the windows.
        lum::user::PumpUntilIdle();
        auto middle = [](CWnd& wnd) {
            const lum::user::WindowPixels pixels = lum::user::GrabWindowPixels(wnd.GetSafeHwnd());
            // An empty grab yields black, which fails the check against grey 100 below.
            return pixels.pixels.empty() ? COLORREF(0) : pixels.ColorAt(pixels.width / 2, pixels.height / 2);
        };
        before = middle(dialog.BeforePreview());
        after = middle(dialog.AfterPreview());
        ClickOk(dialog);
    });
    EXPECT_EQ(before, RGB(100, 100, 100));
    // The bound asks for a clear step above 100, not for the exact filter result; equal red and
    // green go with a picture that stayed grey.
    EXPECT_GT(GetRValue(after), 100 + 20);
    EXPECT_EQ(GetRValue(after), GetGValue(after));
}

} // namespace
