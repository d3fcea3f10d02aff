/*
 * Opens the red-eye dialog modally on synthetic photos and drives it with queued clicks, checking
 * the filter command, the view and the photo itself. A script passed to RunModal acts on the open
 * dialog and ends it by queuing OK or Cancel; window state is read inside the script, the filter
 * command also after it. Queued input takes effect when messages are handled, so the helpers pump
 * until idle before a test reads the outcome. Picks need pick mode to be switched on first, and
 * their photo pixels are turned into client points through the view's own mapping, whatever the
 * zoom.
 */
#include "AdjustDialogTestUtil.h"
#include "AdjustTestSupport.h"

#include "adjust/RedEyeDlg.h"
#include "resources/adjust_ids.h"

#include "comctl.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lum::adjust;
using namespace lum::adjust::test;

namespace {

class RedEye : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", (m_home.Path() / "config").c_str(), 1); }
    static HWND Item(CDialog& dialog, UINT id) { return ::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(id)); }
    // A client point of the view that lands on the photo pixel `target`.
    static bool PointOver(RedEyeView& view, CPoint target, CPoint& client)
    {
        CRect r;
        view.GetClientRect(&r);
        // Tries the client points row by row and takes the first that maps to the target. In a
        // view zoomed out one client pixel covers several photo pixels, so some targets may have
        // no point; then the result is false and client keeps its value.
        for (int y = 0; y < r.Height(); ++y)
            for (int x = 0; x < r.Width(); ++x)
                if (view.ClientToImage(CPoint(x, y)) == target) {
                    client = CPoint(x, y);
                    return true;
                }
        return false;
    }
    // Switches the dialog to pick mode by its button and clicks the photo pixel `target`.
    static void PickAt(RedEyeDlg& dialog, CPoint target)
    {
        CPoint client;
        // The assertion leaves this helper but not the calling test, which goes on without a
        // click. Pick mode must already be on.
        ASSERT_TRUE(PointOver(dialog.View(), target, client));
        QueueClick(dialog.View().GetSafeHwnd(), client.x, client.y);
        lum::user::PumpUntilIdle();
    }
    static void ToPickMode(RedEyeDlg& dialog)
    {
        QueueClick(Item(dialog, IDC_REDEYE_PICK_MODE));
        lum::user::PumpUntilIdle();
    }

    TempFolder m_home;
};

TEST_F(RedEye, APointAtTheCentreIsCorrectedInTheViewAndHandedBackOnOk)
{
    TImage photo = RedEyePhoto(1600, 1200, 800, 600);
    const TImage original = photo;
    RedEyeDlg dialog(&photo, nullptr, 0, 0);
    int mode = -1;
    const uint8_t* centre = nullptr;
    uint8_t redAfter = 0;
    const INT_PTR result = RunModal(dialog, [&] {
        ToPickMode(dialog);
        mode = dialog.GetMode();
        PickAt(dialog, CPoint(800, 600));
        centre = PixelAt(*dialog.View().GetImage(), 800, 600);
        // Pixels are stored as blue, green, red, so index 2 is the red value.
        redAfter = centre[2];
        QueueClick(Item(dialog, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(mode, RedEyeView::Pick);
    // Positions are fractions of the photo's size: 800 / 1600 and 600 / 1200 both give 0.500.
    EXPECT_EQ(dialog.GetFilterCommand(), "REDE NUM1 PT0.500,0.500;");
    EXPECT_LT(redAfter, 150); // the pupil is no longer red on the view's copy
    EXPECT_TRUE(SamePixels(photo, original));
}

TEST_F(RedEye, PicksAreListedInClickOrderAndCancelKeepsThePhoto)
{
    TImage photo = RedEyePhoto(400, 300, 100, 100);
    const TImage original = photo;
    RedEyeDlg dialog(&photo, nullptr, 0, 0);
    std::string command;
    const INT_PTR result = RunModal(dialog, [&] {
        ToPickMode(dialog);
        PickAt(dialog, CPoint(100, 100));
        PickAt(dialog, CPoint(300, 150));
        PickAt(dialog, CPoint(200, 75));
        command = dialog.GetFilterCommand();
        QueueClick(Item(dialog, IDCANCEL));
    });
    EXPECT_EQ(result, IDCANCEL);
    // The first pick is 100 / 400 = 0.250 across and 100 / 300 = 0.333 down.
    EXPECT_EQ(command, "REDE NUM3 PT0.250,0.333 PT0.750,0.500 PT0.500,0.250;");
    EXPECT_TRUE(SamePixels(photo, original));
}

TEST_F(RedEye, PanModeClicksPickNothing)
{
    TImage photo = RedEyePhoto(400, 300, 100, 100);
    RedEyeDlg dialog(&photo, nullptr, 0, 0);
    RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetMode(), RedEyeView::Pan);
        // The middle of the picture is a point that pick mode would accept, so the empty command
        // comes from the mode.
        CRect shown = dialog.View().GetDisplayedRect();
        QueueClick(dialog.View().GetSafeHwnd(), shown.CenterPoint().x, shown.CenterPoint().y);
        lum::user::PumpUntilIdle();
        QueueClick(Item(dialog, IDOK));
    });
    EXPECT_EQ(dialog.GetFilterCommand(), "");
}

TEST_F(RedEye, ZoomBarAndFieldFollowEachOtherAndTheView)
{
    TImage photo = RedEyePhoto(400, 300, 100, 100);
    RedEyeDlg dialog(&photo, nullptr, 0, 0);
    int lowZoom = 0;
    std::string lowShown;
    int typedZoom = 0;
    int typedBar = 0;
    RunModal(dialog, [&] {
        // A position of 5 lies below the smallest zoom; the expected 10 shows it raised to that
        // limit in the view and in the field.
        MoveSlider(dialog, IDC_REDEYE_ZOOM_SLIDER, 5);
        lowZoom = dialog.View().GetZoom();
        lowShown = TextOf(Item(dialog, IDC_REDEYE_ZOOM_EDIT));
        TypeInto(dialog, IDC_REDEYE_ZOOM_EDIT, "250");
        typedZoom = dialog.View().GetZoom();
        typedBar = static_cast<int>(::SendMessage(Item(dialog, IDC_REDEYE_ZOOM_SLIDER), TBM_GETPOS, 0, 0));
        QueueClick(Item(dialog, IDCANCEL));
    });
    EXPECT_EQ(lowZoom, 10);
    EXPECT_EQ(lowShown, "10");
    EXPECT_EQ(typedZoom, 250);
    EXPECT_EQ(typedBar, 250);
}

TEST_F(RedEye, TheModeShowsOnTheButtonsAndTheViewStretchesWithTheDialog)
{
    TImage photo = RedEyePhoto(400, 300, 100, 100);
    RedEyeDlg dialog(&photo, nullptr, 0, 0);
    RunModal(dialog, [&] {
        // The cast needs the dialog to have attached a UIBitmapButton to the control; for an
        // unattached handle FromHandle makes a temporary plain CWnd.
        auto* pan = static_cast<UIBitmapButton*>(CWnd::FromHandle(Item(dialog, IDC_REDEYE_PAN_MODE)));
        auto* pick = static_cast<UIBitmapButton*>(CWnd::FromHandle(Item(dialog, IDC_REDEYE_PICK_MODE)));
        EXPECT_EQ(pan->GetDisplayState(), UIBitmapButton::Pressed);
        EXPECT_EQ(pick->GetDisplayState(), UIBitmapButton::Normal);
        // The view's menu asks for the other mode.
        dialog.SendMessage(WM_REDEYE_MODE, RedEyeView::Pick, 0);
        EXPECT_EQ(dialog.GetMode(), RedEyeView::Pick);
        EXPECT_EQ(dialog.View().GetMode(), RedEyeView::Pick);
        EXPECT_EQ(pan->GetDisplayState(), UIBitmapButton::Normal);
        EXPECT_EQ(pick->GetDisplayState(), UIBitmapButton::Pressed);

        CRect view;
        dialog.View().GetWindowRect(&view);
        CRect window;
        dialog.GetWindowRect(&window);
        dialog.SetWindowPos(nullptr, 0, 0, window.Width() + 60, window.Height() + 40, SWP_NOMOVE | SWP_NOZORDER);
        lum::user::PumpUntilIdle();
        CRect grown;
        dialog.View().GetWindowRect(&grown);
        EXPECT_EQ(grown.Width(), view.Width() + 60);
        EXPECT_EQ(grown.Height(), view.Height() + 40);
        QueueClick(Item(dialog, IDCANCEL));
    });
}

} // namespace
