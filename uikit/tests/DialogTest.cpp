/*
 * Tests the skinned dialog against a real window: its caption buttons, colours, activation,
 * maximising, placement and skin strips, and then long-text drawing and group boxes. Most tests
 * build a dialog from a template written in memory, look for a caption button by asking the window
 * for hit codes, and inject mouse messages at the point found. They then check the recorded system
 * commands, the caption hook's state and the colours in a fresh picture of the window. Injected
 * input has no effect until the message queue is pumped, so a pump stands between each action and
 * the check on it.
 */
#include "UiTest.h"

#include "uikit/DrawTextLong.h"
#include "uikit/FontManager.h"
#include "uikit/SkinCaption.h"
#include "uikit/UIDialog.h"
#include "uikit/UIGroupBox.h"
#include "uikit/UITheme.h"

#include "env/AppEnv.h"
#include "user_dialog_template.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// The colours of the caption-button strips of the resource library, by frame.
constexpr COLORREF kStripNormal = RGB(236, 240, 216);
constexpr COLORREF kStripHot = RGB(255, 244, 200);
constexpr COLORREF kStripPressed = RGB(124, 196, 28);
constexpr int kStaticId = 200;
constexpr int kEditId = 201;

// Records each system command and stops those that would end or disturb the dialog, so that a test
// can click a caption button and still examine the living window afterwards.
class TestDialog : public UIDialog {
public:
    TestDialog() : UIDialog(0) { }
    std::vector<UINT> m_commands;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SYSCOMMAND) {
            // The system uses the low four bits of wParam for itself, so they are masked off
            // before comparing: 0xF063 & 0xFFF0 gives 0xF060, which is SC_CLOSE.
            m_commands.push_back(static_cast<UINT>(wParam & 0xFFF0));
            // Maximise and restore go on to UIDialog because the double-click test needs them to
            // happen. The rest end here: a close that went through would destroy the window whose
            // hook and pixels are read next.
            if ((wParam & 0xFFF0) != SC_MAXIMIZE && (wParam & 0xFFF0) != SC_RESTORE)
                return 0; // the dialog stays as it is
        }
        return UIDialog::WindowProc(message, wParam, lParam);
    }
    // Counts since the dialog object was constructed. The list is not emptied when the window is
    // destroyed and made again.
    int Count(UINT command) const { return static_cast<int>(std::count(m_commands.begin(), m_commands.end(), command)); }
};

class DialogTest : public uitest::UiTest {
protected:
    void Make(DWORD style, DWORD exStyle = 0, short cx = 200, short cy = 100) { Make(Dlg(), style, exStyle, cx, cy); }
    // Builds, shows and activates the dialog with a label and an edit field. cx and cy are dialog
    // units, not pixels. The object must have no window at this point, so a test that calls this
    // twice destroys the first window in between. It returns void because ASSERT_TRUE needs that;
    // a failure there leaves this function but not the test that called it.
    void Make(TestDialog& dialog, DWORD style, DWORD exStyle = 0, short cx = 200, short cy = 100,
              const char* title = "Skinned")
    {
        lum::DialogTemplateWriter writer(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT | style, exStyle, 0, 0, cx, cy,
                                         title);
        writer.SetFont(9, "Tahoma");
        // 0x82 is the dialog template's class number for a static control, and 0x81 below is the
        // one for an edit control.
        writer.AddItem(kStaticId, 0x82, "Label", WS_CHILD | WS_VISIBLE, 10, 10, 60, 10);
        writer.AddItem(kEditId, 0x81, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 30, 60, 12);
        m_template = writer.Bytes();
        ASSERT_TRUE(dialog.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(m_template.data()), &m_frame));
        // Activated and pumped here so that tests start from a painted dialog with its active
        // caption.
        dialog.SetActiveWindow();
        uitest::Pump();
    }
    void TearDown() override
    {
        // Tests may have destroyed the window already, or made a dialog of their own and left
        // m_dialog null; both cases are passed over. The window goes before the base class's
        // teardown because m_frame is its parent.
        if (m_dialog && m_dialog->GetSafeHwnd())
            m_dialog->DestroyWindow();
        uitest::UiTest::TearDown();
    }
    // A screen point over the caption button that answers `hitCode`.
    bool FindButton(int hitCode, POINT& at)
    {
        // Walks one pixel row through the middle of the caption and sends WM_NCHITTEST for each x
        // in screen coordinates. The point returned is midway between the first and last hit: hits
        // from 300 to 317 give x = 308. With no hit, `at` still gets x = -1 and the answer is
        // false, so callers must check the answer before using the point.
        CRect window;
        Dlg().GetWindowRect(&window);
        const int y = window.top + 1 + GetSystemMetrics(SM_CYCAPTION) / 2;
        int first = -1;
        int last = -1;
        for (int x = window.left; x < window.right; ++x) {
            if (Dlg().SendMessage(WM_NCHITTEST, 0, MAKELPARAM(x, y)) == hitCode) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        at = { (first + last) / 2, y };
        return first >= 0;
    }
    int CountInCaption(COLORREF color) { return CountInCaption(Dlg(), color); }
    int CountInCaption(CWnd& dialog, COLORREF color)
    {
        // Takes a new picture on each call, so the count reflects the window as it is now. The
        // band is four rows deeper than the system's caption height and spans the whole window
        // width.
        uitest::Shot shot(dialog);
        return shot.CountWindow(0, 0, shot.Width(), GetSystemMetrics(SM_CYCAPTION) + 4, color);
    }
    // Made on first use: a dialog loads its skin strips when it is constructed.
    TestDialog& Dlg()
    {
        if (!m_dialog)
            m_dialog = std::make_unique<TestDialog>();
        return *m_dialog;
    }
    std::vector<BYTE> m_template;
    std::unique_ptr<TestDialog> m_dialog;
};

TEST_F(DialogTest, CaptionButtonCountFollowsTheStyle)
{
    struct Case {
        DWORD style;
        DWORD exStyle;
        int count;
    };
    // The system menu style gives the close button alone. The minimise box, the maximise box and
    // the context help style add one button each, so all of them together make four.
    const Case cases[] = {
        { WS_SYSMENU, 0, 1 },
        { WS_SYSMENU | WS_MINIMIZEBOX, 0, 2 },
        { WS_SYSMENU | WS_MAXIMIZEBOX, 0, 2 },
        { WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_EX_CONTEXTHELP, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Make(c.style, c.exStyle);
        EXPECT_EQ(Dlg().GetCaptionButtonCount(), c.count);
        NONCLIENTMETRICS metrics {};
        SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        CRect window;
        Dlg().GetWindowRect(&window);
        // The title's rectangle ends where the buttons begin, with one pixel left at the window's
        // right edge. In a window 400 wide with two buttons of 18, that is 400 - 1 - 36 = 363.
        EXPECT_EQ(Dlg().GetCaptionTextRect().right, window.Width() - 1 - c.count * metrics.iCaptionWidth);
        // The next round makes a window on the same dialog object, so this one has to go first.
        Dlg().DestroyWindow();
    }
}

TEST_F(DialogTest, FrameCaptionAndClientColours)
{
    Make(WS_SYSMENU);
    uitest::Shot shot(Dlg());
    ASSERT_FALSE(shot.Empty());
    EXPECT_EQ(shot.Window(0, 0), FrameColor);
    EXPECT_EQ(shot.Window(shot.Width() - 1, shot.Height() - 1), FrameColor);
    EXPECT_EQ(shot.Window(shot.Width() / 2, shot.Height() - 1), FrameColor);
    // The caption band comes from the caption bitmap, not the system's caption.
    LoadCaptionBitmaps();
    ASSERT_TRUE(GetCaptionBitmap(TRUE).IsValid());
    EXPECT_NE(shot.Window(40, 2), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_GT(shot.CountWindow(0, 0, shot.Width(), GetSystemMetrics(SM_CYCAPTION), CaptionTextColor), 0);
    EXPECT_GT(CountInCaption(kStripNormal), 0); // the close button
    // Client area and the static control's background in the dialog colour.
    EXPECT_EQ(shot.Client(150, 5), DialogBackgroundColor);
    // The label's control is much wider than its short text, so its lower right corner shows bare
    // background.
    CWnd* label = Dlg().GetDlgItem(kStaticId);
    CRect labelRect;
    label->GetClientRect(&labelRect);
    uitest::Shot labelShot(*label);
    EXPECT_EQ(labelShot.Client(labelRect.right - 1, labelRect.bottom - 1), DialogBackgroundColor);
    CWnd* edit = Dlg().GetDlgItem(kEditId);
    uitest::Shot editShot(*edit);
    // The edit field is empty, so a pixel just inside it shows its own white rather than the
    // dialog's colour.
    EXPECT_EQ(editShot.Client(3, 3), RGB(255, 255, 255));
}

TEST_F(DialogTest, HoverPressAndReleaseOnCloseCommandsOnce)
{
    Make(WS_SYSMENU);
    POINT close {};
    ASSERT_TRUE(FindButton(HTCLOSE, close));
    lum::user::InjectMouse(WM_MOUSEMOVE, close);
    uitest::Pump();
    EXPECT_EQ(Dlg().GetCaptionHook().GetHotButton(), HTCLOSE);
    EXPECT_GT(CountInCaption(kStripHot), 0);

    lum::user::InjectMouse(WM_LBUTTONDOWN, close, MK_LBUTTON);
    uitest::Pump();
    EXPECT_TRUE(Dlg().GetCaptionHook().IsPressedInside());
    EXPECT_GT(CountInCaption(kStripPressed), 0);

    // Dragged off: the normal look; back in: pressed again.
    CRect window;
    Dlg().GetWindowRect(&window);
    // The button is still held, so this move tests the press followed outside the button. The
    // point lies near the left edge and below the caption, well away from the close button.
    lum::user::InjectMouse(WM_MOUSEMOVE, { window.left + 30, window.top + 60 }, MK_LBUTTON);
    uitest::Pump();
    EXPECT_FALSE(Dlg().GetCaptionHook().IsPressedInside());
    EXPECT_EQ(CountInCaption(kStripPressed), 0);
    lum::user::InjectMouse(WM_MOUSEMOVE, close, MK_LBUTTON);
    uitest::Pump();
    EXPECT_TRUE(Dlg().GetCaptionHook().IsPressedInside());
    EXPECT_GT(CountInCaption(kStripPressed), 0);

    lum::user::InjectMouse(WM_LBUTTONUP, close);
    uitest::Pump();
    // One command for the whole gesture: leaving the button and coming back while it is held must
    // not add another.
    EXPECT_EQ(Dlg().Count(SC_CLOSE), 1);
    EXPECT_EQ(Dlg().GetCaptionHook().GetPressedButton(), 0);
}

// A quick tap (press and release queued before the press takes the
// capture) closes as a held click does; its release comes as a non-client one.
TEST_F(DialogTest, AQuickTapOnCloseCommandsOnce)
{
    Make(WS_SYSMENU);
    POINT close {};
    ASSERT_TRUE(FindButton(HTCLOSE, close));
    lum::user::InjectMouse(WM_MOUSEMOVE, close);
    lum::user::InjectMouse(WM_LBUTTONDOWN, close, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, close);
    uitest::Pump();
    EXPECT_EQ(Dlg().Count(SC_CLOSE), 1);
    EXPECT_EQ(Dlg().GetCaptionHook().GetPressedButton(), 0);
    EXPECT_EQ(::GetCapture(), nullptr) << "the capture is let go";
}

TEST_F(DialogTest, ReleasingElsewherePostsNothing)
{
    Make(WS_SYSMENU);
    POINT close {};
    ASSERT_TRUE(FindButton(HTCLOSE, close));
    lum::user::InjectMouse(WM_MOUSEMOVE, close);
    lum::user::InjectMouse(WM_LBUTTONDOWN, close, MK_LBUTTON);
    // Handles the press before the mouse moves away, so that the release below ends a press
    // already under way.
    uitest::Pump();
    CRect window;
    Dlg().GetWindowRect(&window);
    const POINT away { window.left + 30, window.top + 60 };
    lum::user::InjectMouse(WM_MOUSEMOVE, away, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, away);
    uitest::Pump();
    EXPECT_EQ(Dlg().Count(SC_CLOSE), 0);
    // The hover ends once the timer sees the cursor off the buttons.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // The sleep only lets the timer come due; its message is handled in this pump.
    uitest::Pump();
    EXPECT_EQ(CountInCaption(kStripHot), 0);
    EXPECT_GT(CountInCaption(kStripNormal), 0);
}

// A tap on the close button: pressed and released before the press is
// handled, so the release is queued before the press takes the mouse.
TEST_F(DialogTest, ATapOnTheCloseButtonCloses)
{
    Make(WS_SYSMENU);
    POINT close {};
    ASSERT_TRUE(FindButton(HTCLOSE, close));
    lum::user::InjectMouse(WM_MOUSEMOVE, close);
    lum::user::InjectMouse(WM_LBUTTONDOWN, close, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, close);
    uitest::Pump();
    EXPECT_EQ(Dlg().Count(SC_CLOSE), 1);
    EXPECT_EQ(Dlg().GetCaptionHook().GetPressedButton(), 0) << "the press ended";
}

TEST_F(DialogTest, HelpButtonUsesTheCloseStripAndPostsContextHelp)
{
    Make(WS_SYSMENU, WS_EX_CONTEXTHELP);
    POINT help {};
    ASSERT_TRUE(FindButton(HTHELP, help));
    POINT close {};
    ASSERT_TRUE(FindButton(HTCLOSE, close));
    // Taken before any mouse movement, while neither button is hot. The counts below look at 16
    // columns around each button's centre, and subtracting window.left turns the screen position
    // into one within the picture: help.x = 350 in a window at 100 gives columns 242 to 257.
    uitest::Shot shot(Dlg());
    CRect window;
    Dlg().GetWindowRect(&window);
    // Both buttons show the close strip's normal frame.
    EXPECT_GT(shot.CountWindow(help.x - window.left - 8, 0, 16, 20, kStripNormal), 0);
    EXPECT_GT(shot.CountWindow(close.x - window.left - 8, 0, 16, 20, kStripNormal), 0);
    lum::user::InjectMouse(WM_MOUSEMOVE, help);
    lum::user::InjectMouse(WM_LBUTTONDOWN, help, MK_LBUTTON);
    uitest::Pump(); // the press takes the capture that the release goes to
    lum::user::InjectMouse(WM_LBUTTONUP, help);
    uitest::Pump();
    EXPECT_EQ(Dlg().Count(SC_CONTEXTHELP), 1);
    EXPECT_EQ(Dlg().Count(SC_CLOSE), 0);
}

TEST_F(DialogTest, ADeactivatedDialogShowsTheInactiveCaption)
{
    Make(WS_SYSMENU);
    // The last rows of the two caption bitmaps of the resource library.
    constexpr COLORREF kActiveBottom = RGB(208, 242, 121);
    constexpr COLORREF kInactiveBottom = RGB(213, 213, 222);
    // Each state is checked by one colour being present and the other absent, so a caption painted
    // only in part with the new bitmap would fail.
    EXPECT_GT(CountInCaption(kActiveBottom), 0);
    EXPECT_EQ(CountInCaption(kInactiveBottom), 0);
    // Activating the parent frame takes the activation away from the dialog.
    m_frame.SetActiveWindow();
    uitest::Pump();
    EXPECT_FALSE(Dlg().GetCaptionHook().IsActive());
    EXPECT_EQ(CountInCaption(kActiveBottom), 0);
    EXPECT_GT(CountInCaption(kInactiveBottom), 0);
    Dlg().SetActiveWindow();
    uitest::Pump();
    EXPECT_TRUE(Dlg().GetCaptionHook().IsActive());
    EXPECT_GT(CountInCaption(kActiveBottom), 0);
}

TEST_F(DialogTest, DoubleClickOnTheCaptionTogglesMaximiseAndAMaximisedDialogStays)
{
    Make(WS_SYSMENU | WS_MAXIMIZEBOX);
    CRect window;
    Dlg().GetWindowRect(&window);
    const POINT caption { window.left + 20, window.top + 8 };
    // Makes sure that the point is on the bare caption, since the messages below carry HTCAPTION
    // whatever lies under them.
    ASSERT_EQ(Dlg().SendMessage(WM_NCHITTEST, 0, MAKELPARAM(caption.x, caption.y)), HTCAPTION);
    Dlg().SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(caption.x, caption.y));
    uitest::Pump();
    EXPECT_TRUE(Dlg().IsZoomed());
    CRect zoomed;
    Dlg().GetWindowRect(&zoomed);
    // A press on the caption of a maximised dialog does not start a move.
    EXPECT_EQ(Dlg().SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(zoomed.left + 20, zoomed.top + 8)), 0);
    CRect after;
    Dlg().GetWindowRect(&after);
    EXPECT_EQ(after, zoomed);
    // Maximising moved the window, so the point is worked out again from the maximised rectangle.
    Dlg().SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(zoomed.left + 20, zoomed.top + 8));
    uitest::Pump();
    EXPECT_FALSE(Dlg().IsZoomed());
}

TEST_F(DialogTest, ALargeDialogIsShrunkToTheWorkAreaAndCentred)
{
    Make(WS_SYSMENU, 0, 2000, 1500);
    RECT work {};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    CRect window;
    Dlg().GetWindowRect(&window);
    EXPECT_EQ(window, CRect(work));

    Dlg().DestroyWindow();
    Make(WS_SYSMENU, 0, 100, 60);
    Dlg().GetWindowRect(&window);
    const CRect area(work);
    // One pixel of difference is allowed for integer halving. A window 175 wide in an area of 1024
    // starts at 424 and ends at 599, so its centre is 511 while the area's is 512.
    EXPECT_LE(std::abs(window.CenterPoint().x - area.CenterPoint().x), 1);
    EXPECT_LE(std::abs(window.CenterPoint().y - area.CenterPoint().y), 1);
}

TEST_F(DialogTest, CaptionStripsComeFromTheSkinFolderElseFromTheResourceLibrary)
{
    uitest::TempFolder skins;
    // The setting has to be written before the skin folder is first looked up. If an earlier test
    // in the same process caused that lookup, the comparison below fails and the test is skipped.
    ASSERT_TRUE(RegKey(RegKey::MachineSuite, nullptr).SetString("UIDataPath", skins.Path().c_str()));
    if (AppEnv::Instance()->GetSharedUIDataPath() != skins.Path().string())
        GTEST_SKIP() << "the skin folder was looked up earlier in this process";
    constexpr COLORREF kFileColor = RGB(10, 200, 10);
    TImageBMP close;
    // The whole strip has one colour, so whichever part of it is drawn for the button's state,
    // kFileColor shows.
    ASSERT_TRUE(close.Create(64, 16, DUZO_PF_24BIT));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            BYTE* pixel = close.GetLine(y) + x * 3;
            // Pixels of a 24-bit picture are stored blue, green, red.
            pixel[0] = GetBValue(kFileColor);
            pixel[1] = GetGValue(kFileColor);
            pixel[2] = GetRValue(kFileColor);
        }
    // This call puts the picture into the skin folder as a file, which has to be there before the
    // dialog below is constructed. A negative result means failure.
    ASSERT_GE(close.SetImage(&close, (skins / "Cap_Close_Btn.bmp").c_str()), 0);

    TestDialog dialog; // loads its strips now
    Make(dialog, WS_SYSMENU | WS_MAXIMIZEBOX);
    EXPECT_GT(CountInCaption(dialog, kFileColor), 0);    // close: the folder's file
    // The folder holds no strip for the maximise button, so that button shows the fallback while
    // the close button uses the file.
    EXPECT_GT(CountInCaption(dialog, kStripNormal), 0); // maximise: the resource
    // This dialog is not m_dialog, so TearDown does not destroy it.
    dialog.DestroyWindow();
}

TEST(DrawTextLongTest, LongTextsGoOutInPiecesSideBySide)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "abcdefghi ";
    ASSERT_EQ(text.size(), 600u);
    uitest::Canvas canvas(5000, 20);
    CFont* font = FontManager::Instance()->GetFont();
    CFont* old = canvas.DC()->SelectObject(font);
    canvas.DC()->SetTextColor(RGB(0, 0, 0));
    canvas.DC()->SetBkMode(TRANSPARENT);
    const CSize whole = canvas.DC()->GetTextExtent(text.c_str(), static_cast<int>(text.size()));
    CRect rect(0, 0, 5000, 20);
    DrawTextLong(canvas.DC(), text.c_str(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_VCENTER);
    int rightmost = -1;
    // A column with fewer than 20 white pixels out of its 20 holds some ink. The last such column
    // is the text's right edge.
    for (int x = 0; x < 5000; ++x)
        if (canvas.Count(x, 0, 1, 20, RGB(255, 255, 255)) < 20)
            rightmost = x;
    // All of the text is there: its ink ends near the whole text's width.
    EXPECT_GT(rightmost, whole.cx - 20);
    // The two limits work together: a lost or overlapping piece would end the ink too early, and
    // gaps between pieces would push it too far. The lower one is looser because the text ends in
    // a space, which leaves no ink.
    EXPECT_LE(rightmost, whole.cx + 2);

    // Narrow, with an ellipsis: nothing outside the rectangle.
    canvas.Fill(RGB(255, 255, 255));
    CRect narrow(0, 0, 300, 20);
    // A length of -1 means that the text runs to its terminating null.
    DrawTextLong(canvas.DC(), text.c_str(), -1, &narrow, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    EXPECT_LT(canvas.Count(0, 0, 300, 20, RGB(255, 255, 255)), 300 * 20);
    // The 4700 columns to the right of the rectangle, up to the canvas's edge at 5000, must all
    // stay white.
    EXPECT_EQ(canvas.Count(300, 0, 4700, 20, RGB(255, 255, 255)), 4700 * 20);
    // The canvas's first font is put back before the canvas goes away.
    canvas.DC()->SelectObject(old);
}

} // namespace

namespace {

// The interior of a group box, in the box's client coordinates, away from its
// frame, its caption and the controls it holds: the lower right corner.
COLORREF GroupInterior(const uitest::Shot& shot, CWnd& group)
{
    CRect client;
    group.GetClientRect(&client);
    return shot.Client(client.right - 12, client.bottom - 8);
}

} // namespace

TEST_F(DialogTest, GroupBoxesShowTheDialogsBackgroundAroundTheirControls)
{
    lum::DialogTemplateWriter writer(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 260, 110, "Groups");
    writer.SetFont(9, "Tahoma");
    const int lefts[] = { 5, 132 };
    for (int i = 0; i < 2; ++i) {
        const short x = static_cast<short>(lefts[i]);
        // Gives the plain group ids 300 to 303 and the toolkit group 310 to 313, which the lookups
        // below rely on. The boxes stand side by side: the first spans 5 to 127, the second 132 to
        // 254, in a dialog 260 units wide.
        const DWORD base = static_cast<DWORD>(300 + 10 * i);
        writer.AddItem(base, 0x80, i ? "Toolkit" : "Plain", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, x, 5, 122, 95);
        writer.AddItem(base + 1, 0x82, "Label", WS_CHILD | WS_VISIBLE, x + 8, 20, 60, 10);
        writer.AddItem(base + 2, 0x80, "Radio", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, x + 8, 35, 60, 10);
        writer.AddItem(base + 3, "msctls_trackbar32", "", WS_CHILD | WS_VISIBLE, x + 8, 50, 100, 20);
    }
    m_template = writer.Bytes();
    TestDialog& dialog = Dlg();
    ASSERT_TRUE(dialog.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(m_template.data()), &m_frame));
    UIGroupBox toolkitGroup;
    ASSERT_TRUE(toolkitGroup.SubclassDlgItem(310, &dialog));
    // The second box was created as a plain one and took on the toolkit's drawing only when
    // subclassed, so everything is painted again before the pictures are taken.
    dialog.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    uitest::Pump();
    // With this style the dialog's own painting leaves out the areas of its children. The colour
    // inside a group box therefore cannot come from the dialog erasing its background, which is
    // what makes the checks below meaningful.
    ASSERT_TRUE(dialog.GetStyle() & WS_CLIPCHILDREN);

    uitest::Shot plainShot(*dialog.GetDlgItem(300));
    uitest::Shot toolkitShot(toolkitGroup);
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(dialog.GetSafeHwnd()), "DialogTest-group-boxes");
    EXPECT_EQ(GroupInterior(plainShot, *dialog.GetDlgItem(300)), DialogBackgroundColor) << "the platform's group box";
    EXPECT_EQ(GroupInterior(toolkitShot, toolkitGroup), DialogBackgroundColor) << "the toolkit's group box";
    for (int id : { 301, 311 }) {
        uitest::Shot label(*dialog.GetDlgItem(id));
        EXPECT_EQ(label.Client(label.Width() - 2, 2), DialogBackgroundColor) << "the label beside its text, " << id;
    }
    // toolkitGroup is a local object that ends before TearDown destroys the dialog, so it lets go
    // of the control while the window still exists.
    toolkitGroup.UnsubclassWindow();
}
