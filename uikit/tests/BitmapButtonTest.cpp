/*
 * Drives a UIBitmapButton inside a panel with simulated mouse input and checks its pixels, its
 * cursors and the commands the panel receives. The fixture makes both windows afresh for each
 * test. GiveStrip loads an image with one colour per frame, so the single pixel read by Face tells
 * which frame is showing. Clicks and repaints go through the message queue, so a test pumps it
 * before reading a result that depends on them.
 */
#include "uikit/UIBitmapButton.h"
#include "uikit/UITheme.h"

#include "ControlsTestUtil.h"
#include "env/PrivateMessages.h"

#include <chrono>
#include <thread>

using namespace controls_test;
using namespace uitest;

namespace {

// The strip's frames, top to bottom: normal, hot, pressed, on, on-pressed, disabled.
constexpr COLORREF kNormal = RGB(200, 0, 0);
constexpr COLORREF kHot = RGB(0, 200, 0);
constexpr COLORREF kPressed = RGB(0, 0, 200);
constexpr COLORREF kOn = RGB(200, 200, 0);
constexpr COLORREF kOnPressed = RGB(0, 200, 200);
constexpr COLORREF kDisabled = RGB(100, 100, 100);

class BitmapButtonTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_panel.Make(&m_frame));
        // The button is 30 by 12 pixels, the same numbers GiveStrip passes to MakeBands.
        const RECT rect { 10, 10, 40, 22 };
        ASSERT_TRUE(m_button.Create(&rect, &m_panel, 7));
        Pump();
    }
    void GiveStrip()
    {
        TImageBMP strip;
        MakeBands(strip, 30, 12, { kNormal, kHot, kPressed, kOn, kOnPressed, kDisabled });
        ASSERT_TRUE(m_button.SetImage(&strip));
        Pump();
    }
    // The middle of the 30 by 12 button, away from any edge.
    COLORREF Face() { return Shot(m_button.m_hWnd).Client(15, 6); }
    size_t Clicks() const { return m_panel.Of(WM_COMMAND).size(); }
    void LeaveButton()
    {
        // The point lies on the panel well away from the button. The leave is injected separately,
        // and Pump delivers it.
        MouseMove(m_panel.m_hWnd, { 200, 200 });
        lum::user::InjectMouseLeave();
        Pump();
    }

    // Declared before the button, so it is destroyed after its child.
    Panel m_panel;
    UIBitmapButton m_button;
};

} // namespace

TEST_F(BitmapButtonTest, EachDisplayStateShowsItsFrameOfTheStrip)
{
    GiveStrip();
    EXPECT_EQ(Face(), kNormal);

    MouseMove(m_button.m_hWnd, { 5, 5 });
    EXPECT_EQ(m_button.GetDisplayState(), UIBitmapButton::Hot);
    EXPECT_EQ(Face(), kHot);
    LeaveButton();
    EXPECT_EQ(Face(), kNormal);

    struct Case { int code; COLORREF shown; };
    // The codes are not frame positions: code 1 shows the fourth band, code 3 the third and code 0
    // the first.
    for (const Case& c : { Case { 1, kOn }, Case { 3, kPressed }, Case { 0, kNormal } }) {
        EXPECT_TRUE(m_button.SetState(c.code));
        Pump();
        EXPECT_EQ(Face(), c.shown) << "state " << c.code;
    }
    // Codes 2 and 4 are refused, and the state stays at 0 from the last round of the loop.
    EXPECT_FALSE(m_button.SetState(2));
    EXPECT_FALSE(m_button.SetState(4));
    EXPECT_EQ(m_button.GetDisplayState(), 0);

    m_button.SetState(1);
    MouseMove(m_button.m_hWnd, { 5, 5 });
    EXPECT_EQ(Face(), kOn) << "on-hot shows the on frame";
    // A press on a button that is on shows the fifth band, not the plain pressed one.
    MouseDown(m_button.m_hWnd, { 5, 5 });
    EXPECT_EQ(Face(), kOnPressed);
    MouseUp(m_button.m_hWnd, { 5, 5 });

    m_button.Enable(FALSE);
    Pump();
    EXPECT_EQ(Face(), kDisabled) << "the bottom frame";
}

TEST_F(BitmapButtonTest, WithoutAnImageTheFlatFaceIsDrawn)
{
    // Normal: face inside, rings and a two-pixel shadow to the lower right, the
    // dialog background in the corners the rings leave.
    Shot normal(m_button.m_hWnd);
    // Column 10 is inside the face, columns 1 and 0 are two rings, column 29 is the last one and
    // so in the shadow, and (0, 11) is the lower left corner.
    EXPECT_EQ(normal.Client(10, 5), RGB(226, 229, 220));
    EXPECT_EQ(normal.Client(1, 5), RGB(204, 207, 199));
    EXPECT_EQ(normal.Client(0, 5), RGB(182, 184, 177));
    EXPECT_EQ(normal.Client(29, 6), RGB(83, 83, 102));
    EXPECT_EQ(normal.Client(0, 11), DialogBackgroundColor);

    m_button.Enable(FALSE);
    Pump();
    Shot disabled(m_button.m_hWnd);
    EXPECT_EQ(disabled.Client(10, 5), RGB(235, 237, 233));
    EXPECT_EQ(disabled.Client(0, 0), DialogBackgroundColor);

    m_button.Enable(TRUE);
    MouseDown(m_button.m_hWnd, { 10, 5 });
    // Taken between press and release, because the pressed face shows only while the button is
    // held.
    Shot down(m_button.m_hWnd);
    EXPECT_EQ(down.Client(10, 5), RGB(84, 84, 149));
    EXPECT_EQ(down.Client(2, 5), RGB(0, 0, 0));
    MouseUp(m_button.m_hWnd, { 10, 5 });
}

TEST_F(BitmapButtonTest, AClickIsPostedOnlyForAReleaseOverTheButton)
{
    GiveStrip();
    Click(m_button.m_hWnd, { 5, 5 });
    ASSERT_EQ(Clicks(), 1u);
    const Received click = m_panel.Of(WM_COMMAND)[0];
    // wParam is 0 although the button was created with id 7: a parent has to recognise the sender
    // by the window in lParam.
    EXPECT_EQ(click.wParam, 0u);
    EXPECT_EQ(click.lParam, reinterpret_cast<LPARAM>(m_button.m_hWnd));

    // Press, leave while holding, come back, leave again and let go outside.
    MouseDown(m_button.m_hWnd, { 5, 5 });
    // The button is 30 wide, so x = 60 is outside it, yet the held button still gets the move.
    MouseMove(m_button.m_hWnd, { 60, 5 });
    EXPECT_EQ(Face(), kNormal) << "outside, the look before the press (the last release left it at rest)";
    MouseMove(m_button.m_hWnd, { 6, 5 });
    EXPECT_EQ(Face(), kPressed);
    MouseMove(m_button.m_hWnd, { 60, 5 });
    MouseUp(m_button.m_hWnd, { 60, 5 });
    // Still the one click from the start: this press ended outside and added none.
    EXPECT_EQ(Clicks(), 1u);

    m_button.Enable(FALSE);
    Click(m_button.m_hWnd, { 5, 5 });
    EXPECT_EQ(Clicks(), 1u) << "a disabled button ignores clicks";
}

TEST_F(BitmapButtonTest, AnInactiveMainWindowShowsNoHoverButTheButtonStillClicks)
{
    GiveStrip();
    EXPECT_EQ(m_panel.SendMessage(0, 0, 0), 0); // the panel is alive
    // wParam 0 tells the button that its main window is inactive. The hover look is then
    // suppressed, while the click below still counts.
    EXPECT_EQ(m_button.SendMessage(WM_FRAME_ACTIVATE, 0, 0), 1);
    MouseMove(m_button.m_hWnd, { 5, 5 });
    EXPECT_EQ(Face(), kNormal);
    Click(m_button.m_hWnd, { 5, 5 });
    EXPECT_EQ(Clicks(), 1u);

    // wParam 1 makes the window active again, and the next move brings the hover look back.
    m_button.SendMessage(WM_FRAME_ACTIVATE, 1, 0);
    MouseMove(m_button.m_hWnd, { 6, 5 });
    EXPECT_EQ(Face(), kHot);
}

TEST_F(BitmapButtonTest, AutoRepeatClicksWhileHeldOverTheButtonOnly)
{
    m_button.SetAutoRepeat(TRUE, 0, -1);
    MouseDown(m_button.m_hWnd, { 5, 5 });
    // The repeat timer's ticks, as the queue delivers them.
    m_button.SendMessage(WM_TIMER, UIBitmapButton::kRepeatTimer, 0);
    m_button.SendMessage(WM_TIMER, UIBitmapButton::kRepeatTimer, 0);
    Pump();
    // Two ticks make two clicks, so the press alone has made none.
    EXPECT_EQ(Clicks(), 2u);
    MouseMove(m_button.m_hWnd, { 80, 5 });
    m_button.SendMessage(WM_TIMER, UIBitmapButton::kRepeatTimer, 0);
    Pump();
    EXPECT_EQ(Clicks(), 2u) << "no click while the pointer is off the button";
    // Back over the button with the press still held, so repeats count again.
    MouseMove(m_button.m_hWnd, { 5, 5 });

    // The real timer: the first repeat comes after half a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Ends at the third click, or after five seconds, so a slow machine has time and a dead timer
    // cannot hang the test.
    while (Clicks() < 3 && std::chrono::steady_clock::now() < deadline) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(Clicks(), 3u);
    // The timer may have clicked more than three times by now, so the release is measured against
    // the count taken just before it.
    const size_t held = Clicks();
    MouseUp(m_button.m_hWnd, { 5, 5 });
    EXPECT_EQ(Clicks(), held + 1) << "and once more on release over it";
}

TEST_F(BitmapButtonTest, AnImageWithTextWidensTheButtonToHoldIt)
{
    uitest::TempFolder folder;
    TImageBMP strip;
    MakeBands(strip, 30, 12, { kNormal, kHot, kPressed, kOn, kOnPressed, kDisabled });
    const std::string path = (folder / "strip.bmp").string();
    // The strip goes out to a file because SetImageText and LoadImage take a path.
    ASSERT_GE(strip.SetImage(&strip, path.c_str()), 0);

    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    m_button.SetImageText(path.c_str(), font, "Rotate", RGB(1, 2, 3));
    CRect window;
    m_button.GetWindowRect(&window);
    m_panel.ScreenToClient(&window);
    // The left edge stays at 10 and the button grows to the right, past the 30 pixels of the
    // picture and 7 more.
    EXPECT_EQ(window.left, 10);
    EXPECT_GT(window.Width(), 30 + 7);
    Pump();
    Shot shot(m_button.m_hWnd);
    // The picture keeps its place at the left; the added part is filled with the colour passed to
    // SetImageText.
    EXPECT_EQ(shot.Client(15, 6), kNormal);
    EXPECT_EQ(shot.Client(window.Width() - 2, 0), RGB(1, 2, 3)) << "the text's background";
    // The search starts at column 35, to the right of the picture, and none of the strip's colours
    // is black, so a hit comes from the text.
    EXPECT_GT(shot.CountClient(35, 0, window.Width() - 35, 12, RGB(0, 0, 0)), 0) << "black text";

    EXPECT_FALSE(m_button.LoadImage(path.c_str())) << "the button already has an image";
}

TEST_F(BitmapButtonTest, ARefusedImageLeavesTheOldOneInPlace)
{
    GiveStrip();
    // An image without a picture and a null pointer are both refused; the last check reads the
    // first strip's colour again.
    TImageBMP empty;
    EXPECT_FALSE(m_button.SetImage(&empty));
    EXPECT_FALSE(m_button.SetImage(nullptr));
    // A second button without an image: m_button would refuse LoadImage for the image it already
    // holds, which would hide the result for the missing file.
    UIBitmapButton other;
    EXPECT_FALSE(other.LoadImage("/nonexistent/strip.bmp"));
    Pump();
    EXPECT_EQ(Face(), kNormal);
}

TEST_F(BitmapButtonTest, ThePointerTakesTheButtonsCursors)
{
    // Each load makes a new cursor object: the button's own are told apart
    // from the arrow and from each other.
    const HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    MouseMove(m_button.m_hWnd, { 5, 5 });
    const HCURSOR hover = ::GetCursor();
    EXPECT_NE(hover, arrow) << "the hover cursor of the resource library";
    MouseDown(m_button.m_hWnd, { 5, 5 });
    // The cursor while pressed differs from both the arrow and the hover cursor.
    EXPECT_NE(::GetCursor(), arrow);
    EXPECT_NE(::GetCursor(), hover);
    MouseUp(m_button.m_hWnd, { 5, 5 });
    LeaveButton();
    // The system arrow is a shared cursor, so its handle compares equal after the pointer has
    // left.
    EXPECT_EQ(::GetCursor(), arrow);
}
