/*
 * Checks a check box window that paints itself and a group box that takes over a system button.
 * The check box tests click, hover and disable a real window, then compare its display state, its
 * pixels and the WM_COMMAND messages recorded by the host window, which is its parent. One test
 * writes a bitmap strip with a different colour for each state, so a pixel tells which frame was
 * drawn. The group box tests create a plain button, hand its window over, and read the painted
 * frame and caption.
 */
#include "uikit/UICheckBoxWnd.h"
#include "uikit/UIGroupBox.h"

#include "SelfTreeTestUtil.h"
#include "UiTest.h"

#include <cstdio>
#include <vector>

namespace {

using selftreetest::RecordingWnd;
using uitest::Shot;

// A 24-bit BMP of `width` x 7 * frameHeight whose frame k (from the top) is colours[k].
void WriteStrip(const std::string& path, int width, int frameHeight, const COLORREF (&colours)[7])
{
    // Only the total height goes into the header, so the seven frames have to be equally tall.
    const int height = frameHeight * 7;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16,
    // while the width of 8 used below needs 24 and takes 24.
    const int stride = (width * 3 + 3) / 4 * 4;
    // The 54 bytes in front are the 14-byte file header and the 40-byte info header. Header fields
    // not set below stay zero from this fill.
    std::vector<unsigned char> file(54 + static_cast<size_t>(stride) * height, 0);
    // Writes the lowest byte first, as the format wants, whatever the byte order of the machine.
    auto put32 = [&](size_t at, unsigned value) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<unsigned char>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<unsigned>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<unsigned>(width));
    put32(22, static_cast<unsigned>(height));
    file[26] = 1;
    file[28] = 24;
    for (int row = 0; row < height; ++row) {
        // A positive height means that the rows are stored from the bottom up, so the index is
        // turned round. With frames 3 tall the height is 21: row 0 gives 20 / 3 = 6, the last
        // colour, and row 20 gives 0, the first.
        const COLORREF colour = colours[(height - 1 - row) / frameHeight];
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &file[54 + static_cast<size_t>(row) * stride + x * 3];
            // Pixels are stored blue, green, red, the reverse of the order in which RGB() names
            // them.
            p[0] = GetBValue(colour);
            p[1] = GetGValue(colour);
            p[2] = GetRValue(colour);
        }
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
}

class SmallControls : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The host has to exist before any check box, as it is both the parent and the record of
        // what the box reports.
        ASSERT_TRUE(m_host.CreateIn(Frame(), CRect(0, 0, 380, 280)));
    }
    void MakeBox()
    {
        CRect rect(10, 10, 30, 30);
        ASSERT_TRUE(m_box.Create(&rect, &m_host, 7));
        // Create leaves the window hidden, so it must be shown before it can be clicked or its
        // pixels read.
        m_box.ShowWindow(SW_SHOW);
        uitest::Pump();
    }

    RecordingWnd m_host;
    UICheckBoxWnd m_box;
};

TEST_F(SmallControls, CheckBoxIsCreatedHiddenWithItsName)
{
    MakeBox();
    // The shared box is hidden here so that only the new one, which is never shown, answers the
    // question of visibility.
    m_box.ShowWindow(SW_HIDE);
    UICheckBoxWnd other;
    CRect rect(40, 10, 60, 30);
    ASSERT_TRUE(other.Create(&rect, &m_host, 8));
    EXPECT_FALSE(other.IsWindowVisible());
    CString name;
    other.GetWindowText(name);
    EXPECT_EQ(name, "CheckBox");
}

TEST_F(SmallControls, ClickTogglesPaintsTheTickAndTellsTheParent)
{
    MakeBox();
    Shot before(m_box);
    EXPECT_EQ(before.Client(0, 0), RGB(54, 54, 54));
    EXPECT_EQ(before.Client(5, 5), RGB(255, 255, 255));
    // The window is 20 pixels wide but the drawn box is narrower, so x 14 already shows the
    // background.
    EXPECT_EQ(before.Client(14, 5), RGB(192, 192, 192)) << "background right of the box";

    uitest::Click(m_box, { 5, 5 });
    EXPECT_TRUE(m_box.GetCheck());
    ASSERT_EQ(m_host.Count(WM_COMMAND), 1);
    // The box was created with id 7, yet wParam is 0: the parent can tell the sender only by the
    // window handle in lParam.
    EXPECT_EQ(m_host.Last(WM_COMMAND).wParam, 0u);
    EXPECT_EQ(m_host.Last(WM_COMMAND).lParam, reinterpret_cast<LPARAM>(m_box.GetSafeHwnd()));
    Shot after(m_box);
    EXPECT_EQ(after.Client(10, 3), RGB(191, 191, 191));
    EXPECT_EQ(after.Client(5, 7), RGB(27, 27, 27));

    uitest::Click(m_box, { 5, 5 });
    EXPECT_FALSE(m_box.GetCheck());
    EXPECT_EQ(m_host.Count(WM_COMMAND), 2);
}

TEST_F(SmallControls, PressLooksFollowThePointerAndTheReleaseTogglesAnywhere)
{
    MakeBox();
    uitest::MouseMove(m_box, { 5, 5 });
    uitest::MouseDown(m_box, { 5, 5 });
    EXPECT_EQ(m_box.GetDisplayState(), UICheckBoxWnd::kUncheckedPressed);
    uitest::MouseMove(m_box, { 100, 100 }, MK_LBUTTON);
    // Moving off the box while the button is held returns to the hot look, not the plain one,
    // because the pointer was hovering when the press began.
    EXPECT_EQ(m_box.GetDisplayState(), UICheckBoxWnd::kUncheckedHot) << "back to the look before the press";
    uitest::MouseMove(m_box, { 6, 6 }, MK_LBUTTON);
    EXPECT_EQ(m_box.GetDisplayState(), UICheckBoxWnd::kUncheckedPressed);
    uitest::MouseMove(m_box, { 100, 100 }, MK_LBUTTON);
    uitest::MouseUp(m_box, { 100, 100 });
    // The press began on the box, so the release counts even at (100, 100), far outside it. The
    // look is then the plain checked one, as the pointer is no longer over the box.
    EXPECT_TRUE(m_box.GetCheck());
    EXPECT_EQ(m_box.GetDisplayState(), UICheckBoxWnd::kChecked);
    EXPECT_EQ(m_host.Count(WM_COMMAND), 1);

    // A release without a press on the box toggles nothing.
    lum::user::InjectMouse(WM_LBUTTONUP, uitest::ToScreen(m_box, { 5, 5 }));
    uitest::Pump();
    EXPECT_TRUE(m_box.GetCheck());
    EXPECT_EQ(m_host.Count(WM_COMMAND), 1);
}

TEST_F(SmallControls, HoverShowsTheHotLookUntilThePointerLeaves)
{
    MakeBox();
    m_box.SetCheck(TRUE);
    uitest::MouseMove(m_box, { 5, 5 });
    EXPECT_EQ(m_box.GetDisplayState(), UICheckBoxWnd::kCheckedHot);
    // Time passes without any mouse message, so a check made on a timer would have its chance to
    // drop the hot look wrongly.
    selftreetest::PumpFor(120);
    EXPECT_EQ(m_box.GetDisplayState(), UICheckBoxWnd::kCheckedHot) << "the pointer still rests on the box";
    uitest::MouseMove(m_host, { 300, 200 });
    // Waits for the state itself and not for a fixed time, as the return to the plain look may
    // come some time after the pointer has gone.
    EXPECT_TRUE(selftreetest::PumpUntil([&] { return m_box.GetDisplayState() == UICheckBoxWnd::kChecked; }));
}

TEST_F(SmallControls, DisabledBoxClearsItsCheckAndIgnoresClicks)
{
    MakeBox();
    m_box.SetCheck(TRUE);
    m_box.Enable(FALSE);
    // Disabling drops the check at once, before any message is pumped, and enabling later does not
    // bring it back by itself; here SetCheck does both.
    EXPECT_FALSE(m_box.GetCheck());
    uitest::Pump();
    Shot shot(m_box);
    EXPECT_EQ(shot.Client(0, 5), RGB(228, 228, 228));
    EXPECT_EQ(shot.Client(12, 5), RGB(177, 177, 177));
    EXPECT_EQ(shot.Client(5, 5), RGB(240, 240, 240));

    uitest::Click(m_box, { 5, 5 });
    EXPECT_FALSE(m_box.GetCheck());
    EXPECT_EQ(m_host.Count(WM_COMMAND), 0);

    // Checking enables it again.
    m_box.SetCheck(TRUE);
    EXPECT_TRUE(m_box.IsEnabled());
    EXPECT_EQ(m_box.GetDisplayState(), UICheckBoxWnd::kChecked);
}

TEST_F(SmallControls, TextWidensTheWindowAndIsPaintedInTheStateColour)
{
    MakeBox();
    // The rectangle starts with no width, so whatever width is stored afterwards was measured from
    // the text.
    CRect textRect(22, 0, 22, 20);
    m_box.SetTextColors(RGB(0, 0, 255));
    m_box.SetText(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), "Option", &textRect);
    const CRect& stored = m_box.GetTextRect();
    EXPECT_GT(stored.Width(), 6);
    CRect window;
    m_box.GetWindowRect(&window);
    // The text's width is added to the original 20 pixels, and the height stays as it was.
    EXPECT_EQ(window.Width(), 20 + stored.Width());
    EXPECT_EQ(window.Height(), 20);

    m_box.Invalidate();
    uitest::Pump();
    Shot shot(m_box);
    // Where the letters fall depends on the font, so the test only asks for some pixels of the
    // exact colour within the text's rectangle.
    EXPECT_GT(shot.CountClient(stored.left, 0, stored.Width(), 20, RGB(0, 0, 255)), 0);
}

TEST_F(SmallControls, ImageStripShowsTheFrameOfTheState)
{
    uitest::TempFolder folder;
    // All seven colours differ, so drawing the wrong frame cannot pass by accident.
    const COLORREF colours[7] = { RGB(10, 0, 0),   RGB(0, 20, 0),  RGB(0, 0, 30),  RGB(40, 40, 0),
                                  RGB(0, 50, 50), RGB(60, 0, 60), RGB(70, 70, 70) };
    const std::string path = (folder / "strip.bmp").string();
    WriteStrip(path, 8, 3, colours);
    MakeBox();
    // A file that cannot be loaded must give FALSE, and must not stop the next call from loading a
    // good one.
    EXPECT_FALSE(m_box.LoadImage((folder / "missing.bmp").string().c_str()));
    ASSERT_TRUE(m_box.LoadImage(path.c_str()));

    m_box.Invalidate();
    uitest::Pump();
    // Frames are 8 by 3 pixels, so (2, 1) lies inside the frame, while x 9 in the next check lies
    // just to the right of it.
    EXPECT_EQ(Shot(m_box).Client(2, 1), colours[UICheckBoxWnd::kUnchecked]);
    EXPECT_EQ(Shot(m_box).Client(9, 1), RGB(192, 192, 192)) << "right of the frame";
    m_box.SetCheck(TRUE);
    // Unlike after LoadImage, nothing is invalidated by hand here: SetCheck and Enable have to ask
    // for the repaint themselves.
    uitest::Pump();
    EXPECT_EQ(Shot(m_box).Client(2, 1), colours[UICheckBoxWnd::kChecked]);
    m_box.Enable(FALSE);
    uitest::Pump();
    EXPECT_EQ(Shot(m_box).Client(2, 1), colours[UICheckBoxWnd::kDisabled]);
}

class GroupBox : public uitest::UiTest {
protected:
    void Make(const char* text)
    {
        // The button is 200 by 100 pixels, which puts its outermost pixels at 199 and 99 in the
        // checks below.
        ASSERT_TRUE(m_button.Create(text, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(10, 10, 210, 110),
                                    CWnd::FromHandle(Frame()), 100));
        m_button.SetFont(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))));
        // Handed over with the button's own procedure back in place, so that the
        // group box passes on what it does not handle (WM_NCDESTROY frees the button's state).
        HWND hwnd = m_button.UnsubclassWindow();
        // From here on the window belongs to m_group, and m_button is no longer attached to it.
        ASSERT_TRUE(m_group.SubclassWindow(hwnd));
        m_group.Invalidate();
        uitest::Pump();
    }
    CButton m_button;
    UIGroupBox m_group;
};

TEST_F(GroupBox, CaptionBandAndRoundedFrame)
{
    Make("Options");
    Shot shot(m_group);
    const COLORREF band = RGB(252, 253, 255);
    const COLORREF frame = RGB(177, 179, 175);
    // Sampled well to the right of the short caption, so the band's own colour is read and not a
    // letter.
    EXPECT_EQ(shot.Client(150, 5), band);
    EXPECT_EQ(shot.Client(0, 50), frame);
    EXPECT_EQ(shot.Client(199, 50), frame);
    EXPECT_EQ(shot.Client(100, 0), frame);
    EXPECT_EQ(shot.Client(100, 99), frame);
    // The same frame colour is found in the middle of each side, so a different one at the corner
    // shows that the lines do not meet there.
    EXPECT_NE(shot.Client(0, 0), frame) << "the corners are rounded";
    EXPECT_GT(shot.CountClient(7, 4, 60, 14, RGB(0, 0, 0)), 0) << "the caption text";
    EXPECT_EQ(m_group.SendMessage(WM_UPDATEUISTATE, 0, 0), 1);
}

TEST_F(GroupBox, WithoutTextOnlyTheFrame)
{
    Make("");
    Shot shot(m_group);
    // The whole 200 by 100 area is searched, so not even a strip of the caption band may be left
    // when the text is empty.
    EXPECT_EQ(shot.CountClient(0, 0, 200, 100, RGB(252, 253, 255)), 0);
    EXPECT_EQ(shot.Client(0, 50), RGB(177, 179, 175));
}

} // namespace
