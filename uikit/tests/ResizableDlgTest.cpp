/*
 * Checks a dialog that lays its controls out again when resized and keeps its placement in the
 * registry. AnchoredDialog builds its template in memory and gives each control a different anchor
 * value, so a single resize shows how they differ. The tests measure real window rectangles before
 * and after a change, and the fixture reads and writes the same registry values as the dialog. A
 * saved placement must be written before Make, because the tests expect it to be applied by the
 * time Make returns; a new placement is read back after DestroyWindow.
 */
#include "uikit/UIResizableDlg.h"

#include "DialogsTestUtil.h"
#include "UiTest.h"
#include "env/RegKey.h"
#include "user_dialog_template.h"

#include <gtest/gtest.h>

#include <string>

using namespace dialogs_test;
using lum::user::PumpUntilIdle;

namespace {

// Saved and Save spell this id as the lower-case hex prefix "1a2b_" of the value names, so a new
// id here needs the same change there.
constexpr UINT kTemplateId = 0x1A2B;
constexpr int kList = 101;
constexpr int kWide = 102;
constexpr int kOk = 103;
constexpr int kCentred = 104;
constexpr int kStill = 105;

class AnchoredDialog : public UIResizableDlg {
public:
    AnchoredDialog() : UIResizableDlg(kTemplateId)
    {
        // As the first test measures it, 0x10 stretches the width and 0x20 the height, 0x01
        // follows the right edge and 0x02 the bottom edge, and 0x04 keeps the control centred
        // across. 0x30 therefore grows the list both ways while its top left corner stays put.
        AddAnchor(kList, 0x30);
        AddAnchor(kWide, 0x11); // stretch wins over follow
        AddAnchor(kOk, 0x03);
        AddAnchor(kCentred, 0x04);
        AddAnchor(kStill, 0x0000); // no flags: ignored
    }
    BOOL Make()
    {
        // Every item has to be in the template before Template() is handed to CreateIndirect,
        // which creates the controls from it. Positions and sizes are in dialog units, so the
        // tests compare measured pixels and never these numbers.
        m_template.AddItem(kList, 0x83, "", WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOINTEGRALHEIGHT, 5, 5, 100, 60);
        m_template.AddItem(kWide, 0x81, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 70, 100, 12);
        m_template.AddItem(kOk, 0x80, "OK", WS_CHILD | WS_VISIBLE, 140, 90, 40, 14);
        m_template.AddItem(kCentred, 0x82, "centred", WS_CHILD | WS_VISIBLE, 120, 5, 40, 10);
        m_template.AddItem(kStill, 0x82, "still", WS_CHILD | WS_VISIBLE, 120, 20, 40, 10);
        return CreateIndirect(m_template.Template(), nullptr);
    }

private:
    lum::DialogTemplateWriter m_template { WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 0, 0, 200, 120,
                                           "Anchored" };
};

RECT ControlRect(const CWnd& dialog, int id)
{
    // The two corners are converted from screen to client coordinates one at a time, each as a
    // POINT laid over half of the RECT.
    RECT r {};
    ::GetWindowRect(::GetDlgItem(dialog.m_hWnd, id), &r);
    ::ScreenToClient(dialog.m_hWnd, reinterpret_cast<POINT*>(&r.left));
    ::ScreenToClient(dialog.m_hWnd, reinterpret_cast<POINT*>(&r.right));
    return r;
}

RECT WindowRect(const CWnd& wnd)
{
    RECT r {};
    wnd.GetWindowRect(&r);
    return r;
}

RECT WorkArea()
{
    RECT work {};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

void Resize(CWnd& wnd, int width, int height)
{
    // The size is that of the whole window, frame and caption included. SWP_NOMOVE makes the call
    // ignore the two zeros given as position.
    wnd.SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpUntilIdle();
}

class ResizableDlgTest : public ::testing::Test {
protected:
    static bool Saved(const char* name, DWORD* value)
    {
        // The key is opened anew on each call, so a value written by a dialog that has just closed
        // is seen.
        return RegKey(RegKey::UserProgramVersion, UIResizableDlg::kRegistrySubkey)
            .GetDWORD((std::string("1a2b_") + name).c_str(), value);
    }
    static void Save(const char* name, DWORD value)
    {
        RegKey(RegKey::UserProgramVersion, UIResizableDlg::kRegistrySubkey)
            .SetDWORD((std::string("1a2b_") + name).c_str(), value);
    }

    // Googletest builds a new fixture for every test, so this member exists before any dialog is
    // made. The test that expects no ShowCmd value relies on nothing saved by another test showing
    // through.
    uitest::PrivateRegistry m_registry;
};

} // namespace

TEST_F(ResizableDlgTest, AnchoredControlsFollowTheDialogsSize)
{
    AnchoredDialog dialog;
    ASSERT_TRUE(dialog.Make());
    PumpUntilIdle();
    const RECT list = ControlRect(dialog, kList);
    const RECT wide = ControlRect(dialog, kWide);
    const RECT ok = ControlRect(dialog, kOk);
    const RECT still = ControlRect(dialog, kStill);
    const RECT before = WindowRect(dialog);

    // The frame and caption keep their thickness, so 100 more pixels of window width are also 100
    // more of client width, and the control edges can be compared with the same 100 and 80.
    Resize(dialog, before.right - before.left + 100, before.bottom - before.top + 80);
    const RECT grownList = ControlRect(dialog, kList);
    EXPECT_EQ(dialogs_test::EdgesOf(grownList), (Edges { list.left, list.top, list.right + 100, list.bottom + 80 }));
    EXPECT_EQ(dialogs_test::EdgesOf(ControlRect(dialog, kWide)), (Edges { wide.left, wide.top, wide.right + 100, wide.bottom }));
    EXPECT_EQ(dialogs_test::EdgesOf(ControlRect(dialog, kOk)),
              (Edges { ok.left + 100, ok.top + 80, ok.right + 100, ok.bottom + 80 }));
    EXPECT_EQ(dialogs_test::EdgesOf(ControlRect(dialog, kStill)), dialogs_test::EdgesOf(still));
    RECT client {};
    dialog.GetClientRect(&client);
    const RECT centred = ControlRect(dialog, kCentred);
    EXPECT_EQ((centred.left + centred.right) / 2, (client.left + client.right) / 2);

    // The template's size is the smallest the user may drag it to.
    MINMAXINFO info {};
    dialog.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // No placement was saved in this test, so the size measured at the start is the template's
    // own.
    EXPECT_EQ(info.ptMinTrackSize.x, before.right - before.left);
    EXPECT_EQ(info.ptMinTrackSize.y, before.bottom - before.top);
    dialog.DestroyWindow();
}

TEST_F(ResizableDlgTest, TheBottomRightCornerIsASizeGrip)
{
    AnchoredDialog dialog;
    ASSERT_TRUE(dialog.Make());
    const RECT window = WindowRect(dialog);
    // WM_NCHITTEST takes screen coordinates packed into two 16-bit halves. The point lies 8 pixels
    // inside the window's corner.
    const LPARAM corner = MAKELPARAM(window.right - 8, window.bottom - 8);
    EXPECT_EQ(dialog.SendMessage(WM_NCHITTEST, 0, corner), HTBOTTOMRIGHT);
    const LPARAM middle = MAKELPARAM((window.left + window.right) / 2, (window.top + window.bottom) / 2);
    EXPECT_EQ(dialog.SendMessage(WM_NCHITTEST, 0, middle), HTCLIENT);
    dialog.DestroyWindow();
}

TEST_F(ResizableDlgTest, APlacementIsSavedOnlyAfterAResize)
{
    {
        // The inner scope ends the first dialog completely before the registry is read.
        AnchoredDialog dialog;
        ASSERT_TRUE(dialog.Make());
        PumpUntilIdle();
        dialog.DestroyWindow();
    }
    DWORD value = 0;
    EXPECT_FALSE(Saved("ShowCmd", &value)) << "opened and closed without a resize";

    AnchoredDialog dialog;
    ASSERT_TRUE(dialog.Make());
    PumpUntilIdle();
    Resize(dialog, 500, 400);
    // Both rectangles are taken while the window still exists, as the saved values are only read
    // after it is destroyed.
    const RECT window = WindowRect(dialog);
    const RECT work = WorkArea();
    dialog.DestroyWindow();
    ASSERT_TRUE(Saved("ShowCmd", &value));
    EXPECT_EQ(value, 1u);
    ASSERT_TRUE(Saved("X", &value));
    // X and Y are offsets from the work area, not screen positions. The cast back to LONG matters
    // for a window left of or above it: an offset of -30 is stored as 4294967266 and becomes -30
    // again.
    EXPECT_EQ(static_cast<LONG>(value), window.left - work.left);
    ASSERT_TRUE(Saved("Y", &value));
    EXPECT_EQ(static_cast<LONG>(value), window.top - work.top);
    ASSERT_TRUE(Saved("Width", &value));
    EXPECT_EQ(value, 500u);
    ASSERT_TRUE(Saved("Height", &value));
    EXPECT_EQ(value, 400u);
}

TEST_F(ResizableDlgTest, ASavedPlacementIsRestoredWithinTheWorkArea)
{
    const RECT work = WorkArea();
    const LONG workWidth = work.right - work.left;
    Save("ShowCmd", 1);
    Save("X", 1500);
    Save("Y", 7);
    Save("Width", 500);
    Save("Height", 400);
    {
        AnchoredDialog dialog;
        ASSERT_TRUE(dialog.Make());
        const RECT window = WindowRect(dialog);
        // The saved X is pulled back until the whole width fits: in a work area 1920 wide, 1500
        // becomes 1920 - 500 = 1420, while in one 2560 wide it stays 1500.
        EXPECT_EQ(window.left, work.left + std::min<LONG>(1500, workWidth - 500));
        EXPECT_EQ(window.top, work.top + 7);
        EXPECT_EQ(window.right - window.left, 500);
        EXPECT_EQ(window.bottom - window.top, 400);
        dialog.DestroyWindow();
    }

    // Larger than the work area: cut to it.
    Save("Width", static_cast<DWORD>(workWidth + 300));
    {
        AnchoredDialog dialog;
        ASSERT_TRUE(dialog.Make());
        const RECT window = WindowRect(dialog);
        EXPECT_EQ(window.right - window.left, workWidth);
        EXPECT_EQ(window.left, work.left);
        dialog.DestroyWindow();
    }
}

TEST_F(ResizableDlgTest, AMissingPositionCentresAndAMissingSizeKeepsTheTemplateSize)
{
    Save("ShowCmd", 1);
    // Only a width far below the minimum is saved; X, Y and Height are left out so that each
    // fallback is reached in one opening.
    Save("Width", 1);
    AnchoredDialog dialog;
    ASSERT_TRUE(dialog.Make());
    const RECT window = WindowRect(dialog);
    const SIZE minimum = dialog.GetMinTrackSize();
    EXPECT_EQ(window.right - window.left, minimum.cx) << "a dialog never opens smaller than its template";
    EXPECT_EQ(window.bottom - window.top, minimum.cy);
    const RECT work = WorkArea();
    // With a work area 1920 wide and a minimum of 400, the left edge stands (1920 - 400) / 2 = 760
    // pixels in.
    EXPECT_EQ(window.left, work.left + (work.right - work.left - minimum.cx) / 2);
    dialog.DestroyWindow();
}

TEST_F(ResizableDlgTest, AMaximisedDialogOpensMaximisedAgain)
{
    // 3 is SW_SHOWMAXIMIZED, and the 1 used in the other tests is SW_SHOWNORMAL.
    Save("ShowCmd", 3);
    AnchoredDialog dialog;
    ASSERT_TRUE(dialog.Make());
    PumpUntilIdle();
    EXPECT_TRUE(dialog.IsZoomed());
    Resize(dialog, 600, 500); // a size change lays the anchors out
    // The dialog is maximised again after the resize because the state at closing is the one
    // saved, and the last check expects 3.
    dialog.ShowWindow(SW_SHOWMAXIMIZED);
    PumpUntilIdle();
    dialog.DestroyWindow();
    DWORD value = 0;
    ASSERT_TRUE(Saved("ShowCmd", &value));
    EXPECT_EQ(value, 3u);
}
