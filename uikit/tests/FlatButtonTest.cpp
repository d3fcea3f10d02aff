/*
 * Drives UIFlatButton controls inside a live dialog with injected mouse and keyboard input, then
 * compares captured pixels, button state and the dialog's default id with fixed expectations. The
 * fixture builds a dialog template in memory, and the dialog attaches its button objects to the
 * created controls while it initialises. The tests mostly act on a button, pump messages so that
 * state and painting catch up, and then take a Shot and read it in client coordinates. Cancel is
 * the usual subject because the dialog counts its click and does not close.
 */
#include "UiTest.h"

#include "uikit/UIFlatButton.h"
#include "uikit/UITheme.h"

#include "afxdlg.h"
#include "user_dialog_template.h"

#include <vector>

namespace {

// Compared exactly with captured pixels, so a change to the button's palette has to be mirrored
// here.
constexpr COLORREF kNormalFace = RGB(226, 229, 220);
constexpr COLORREF kHotFace = RGB(163, 163, 204);
constexpr COLORREF kPressedFace = RGB(84, 84, 149);
constexpr COLORREF kDisabledFace = RGB(235, 237, 233);
constexpr COLORREF kNormalText = RGB(83, 83, 102);
constexpr COLORREF kButtonWhite = RGB(255, 255, 255);
constexpr COLORREF kDisabledText = RGB(204, 204, 204);
constexpr int kButtonEditId = 300;
constexpr int kWideId = 301;

class ButtonDialog : public CDialog {
public:
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
    UIFlatButton m_wide;
    int m_clicks { 0 };
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The template's controls exist by the time the dialog initialises, so each object can
        // attach to its window here. The ids must match those written in SetUp.
        m_ok.SubclassDlgItem(IDOK, this);
        m_cancel.SubclassDlgItem(IDCANCEL, this);
        m_wide.SubclassDlgItem(kWideId, this);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Returning TRUE marks the command as handled, so CDialog's own Cancel handling does not
        // end the dialog in the middle of a test. BN_CLICKED is 0, so the command sent when Enter
        // picks the default button is counted just like a mouse click.
        if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED) {
            ++m_clicks;
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
};

class FlatButtonTest : public uitest::UiTest {
protected:
    void SetUp() override
    {
        uitest::UiTest::SetUp();
        // 0x80 and 0x81 are the dialog template's predefined class atoms for a button and an edit
        // control. Positions and sizes are in dialog units, not pixels, which is why the tests
        // measure each button with Client().
        lum::DialogTemplateWriter writer(WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 200, 100, "buttons");
        writer.SetFont(9, "Tahoma");
        writer.AddItem(IDOK, 0x80, "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW | BS_DEFPUSHBUTTON, 10, 10, 50,
                       14);
        writer.AddItem(IDCANCEL, 0x80, "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 70, 10, 50, 14);
        writer.AddItem(kButtonEditId, 0x81, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 10, 40, 50, 12);
        writer.AddItem(kWideId, 0x80, "A caption far wider than its button", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 70,
                       40, 30, 14);
        m_template = writer.Bytes();
        // OnInitDialog runs inside this call, so the three buttons are attached when it returns. A
        // failure here is fatal and keeps the test body from running.
        ASSERT_TRUE(m_dialog.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(m_template.data()), &m_frame));
        uitest::Pump();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the dialog goes before the base fixture that supplies its
        // parent, m_frame.
        m_dialog.DestroyWindow();
        uitest::UiTest::TearDown();
    }
    CRect Client(const CWnd& wnd) const
    {
        CRect rect;
        wnd.GetClientRect(&rect);
        return rect;
    }
    std::vector<BYTE> m_template;
    ButtonDialog m_dialog;
};

TEST_F(FlatButtonTest, HoverPaintsHotColoursAndLeavingRestoresThem)
{
    UIFlatButton& button = m_dialog.m_cancel;
    const CRect rect = Client(button);
    {
        uitest::Shot shot(button);
        // Row 3 lies inside the two rings, which take rows 0 and 1, and close enough to the top to
        // miss the caption.
        EXPECT_EQ(shot.Client(rect.Width() / 2, 3), kNormalFace);
        EXPECT_GT(shot.CountClient(0, 0, rect.Width(), rect.Height(), kNormalText), 0);
        EXPECT_EQ(shot.Client(rect.Width() - 1, 0), DialogBackgroundColor);
        // The rings: inner and outer, then two shadow lines at the bottom right.
        EXPECT_EQ(shot.Client(rect.Width() / 2, 1), RGB(204, 207, 199));
        EXPECT_EQ(shot.Client(rect.Width() / 2, 0), RGB(182, 184, 177));
        EXPECT_EQ(shot.Client(rect.Width() / 2, rect.Height() - 2), RGB(83, 83, 102));
        EXPECT_EQ(shot.Client(rect.Width() / 2, rect.Height() - 1), RGB(155, 156, 161));
    }
    uitest::MouseMove(button, { 10, 5 });
    EXPECT_TRUE(button.IsHot());
    EXPECT_EQ(button.GetCursorState(), 1);
    {
        uitest::Shot shot(button);
        EXPECT_EQ(shot.Client(rect.Width() / 2, 3), kHotFace);
        EXPECT_GT(shot.CountClient(0, 0, rect.Width(), rect.Height(), kButtonWhite), 0);
        // (the first shadow line has the normal text colour: look inside the face)
        EXPECT_EQ(shot.CountClient(3, 3, rect.Width() - 8, rect.Height() - 8, kNormalText), 0);
    }
    uitest::MouseMove(m_frame, { 390, 290 });
    lum::user::InjectMouseLeave();
    uitest::Pump();
    EXPECT_FALSE(button.IsHot());
    EXPECT_EQ(button.GetCursorState(), 0);
    uitest::Shot shot(button);
    EXPECT_EQ(shot.Client(rect.Width() / 2, 3), kNormalFace);
}

TEST_F(FlatButtonTest, PressedFaceMovesDownRightAndAClickReachesTheParent)
{
    UIFlatButton& button = m_dialog.m_cancel;
    const CRect rect = Client(button);
    uitest::MouseMove(button, { 10, 5 });
    uitest::MouseDown(button, { 10, 5 });
    EXPECT_EQ(button.GetCursorState(), 2);
    {
        uitest::Shot shot(button);
        // Compared with the normal look, the outer ring moves from offset 0 to 2 and the inner one
        // from 1 to 3. A pixel at offset 1 therefore shows the dialog, and (5, 5) is already face.
        EXPECT_EQ(shot.Client(5, 5), kPressedFace);
        EXPECT_EQ(shot.Client(3, 5), RGB(163, 163, 204));  // inner ring
        EXPECT_EQ(shot.Client(2, 5), RGB(0, 0, 0));        // outer ring
        EXPECT_EQ(shot.Client(rect.Width() - 1, 5), RGB(0, 0, 0)); // no shadow: the ring reaches the edge
        EXPECT_EQ(shot.Client(1, 5), DialogBackgroundColor);
        EXPECT_EQ(shot.Client(5, 1), DialogBackgroundColor);
    }
    // The leave notice while the button is held: the pressed face stays, with
    // the normal text colour.
    lum::user::InjectMouseLeave();
    uitest::Pump();
    EXPECT_FALSE(button.IsHot());
    ASSERT_TRUE(button.GetState() & BST_PUSHED);
    {
        uitest::Shot shot(button);
        EXPECT_EQ(shot.Client(5, 5), kPressedFace);
        // White is the hot caption's colour, so a count of zero shows that the text follows the
        // hot flag even though the face still follows the pushed state.
        EXPECT_EQ(shot.CountClient(0, 0, rect.Width(), rect.Height(), kButtonWhite), 0);
        EXPECT_GT(shot.CountClient(5, 5, rect.Width() - 8, rect.Height() - 8, kNormalText), 0);
    }
    // A button reports a click only if the release happens over it, so the pointer returns first,
    // with MK_LBUTTON saying that the press is still held.
    uitest::MouseMove(button, { 10, 5 }, MK_LBUTTON);
    uitest::MouseUp(button, { 10, 5 });
    EXPECT_EQ(m_dialog.m_clicks, 1);
}

TEST_F(FlatButtonTest, DisabledButtonLooksLightWithGreyText)
{
    UIFlatButton& button = m_dialog.m_cancel;
    button.EnableWindow(FALSE);
    uitest::Pump();
    const CRect rect = Client(button);
    uitest::Shot shot(button);
    EXPECT_EQ(shot.Client(rect.Width() / 2, 4), kDisabledFace);
    EXPECT_GT(shot.CountClient(0, 0, rect.Width(), rect.Height(), kDisabledText), 0);
    // The disabled drawing sits one pixel lower than the normal one. With a height of 24, rows 22
    // and 23 are both shadow normally; here row 22 is the ring, row 23 the only shadow, and row 0
    // is left to the dialog.
    EXPECT_EQ(shot.Client(rect.Width() / 2, rect.Height() - 2), RGB(209, 211, 205)); // outer ring
    EXPECT_EQ(shot.Client(rect.Width() / 2, rect.Height() - 1), RGB(155, 156, 161)); // one shadow line
    EXPECT_EQ(shot.Client(rect.Width() / 2, 0), DialogBackgroundColor);
}

TEST_F(FlatButtonTest, FocusMakesTheButtonTheDefaultUntilItLeaves)
{
    // GetDefID packs the id in the low word and a flag saying whether a default button exists in
    // the high word, so the two are read separately.
    ASSERT_EQ(LOWORD(m_dialog.GetDefID()), IDOK);
    m_dialog.GotoDlgCtrl(&m_dialog.m_cancel);
    uitest::Pump();
    EXPECT_EQ(LOWORD(m_dialog.GetDefID()), IDCANCEL);
    m_dialog.GotoDlgCtrl(m_dialog.GetDlgItem(kButtonEditId));
    uitest::Pump();
    EXPECT_EQ(LOWORD(m_dialog.GetDefID()), IDOK);

    // Outside a dialog the default button is never touched.
    UIFlatButton loose;
    ASSERT_TRUE(loose.Create("Loose", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 80, 40), &m_frame, 5));
    loose.SetFocus();
    uitest::Pump();
    m_frame.SetFocus();
    uitest::Pump();
    EXPECT_EQ(LOWORD(m_dialog.GetDefID()), IDOK);
}

// A dialog with no default button of its own (OK disabled until a choice is
// made, as the keyword chooser is): the focus passing through Cancel must not
// leave Cancel the default, or Enter in the list afterwards cancels the choice.
TEST_F(FlatButtonTest, FocusLeavingRestoresADialogWithoutADefaultButton)
{
    class CommandDialog : public CDialog {
    public:
        UIFlatButton m_ok;
        UIFlatButton m_cancel;
        std::vector<UINT> m_commands;
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            m_ok.SubclassDlgItem(IDOK, this);
            m_cancel.SubclassDlgItem(IDCANCEL, this);
            return TRUE;
        }
        BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
        {
            // Both ids are recorded in order and swallowed, so neither closes the dialog and the
            // test can compare the whole sequence.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                m_commands.push_back(LOWORD(wParam));
                return TRUE;
            }
            return CDialog::OnCommand(wParam, lParam);
        }
    };
    lum::DialogTemplateWriter writer(WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 0, 0, 200, 100, "chooser");
    writer.SetFont(9, "Tahoma");
    // The edit control comes first so that it receives the initial focus. A button in that place
    // would take the focus and make itself the default before the check below.
    writer.AddItem(kButtonEditId, 0x81, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 10, 40, 50, 12);
    writer.AddItem(IDOK, 0x80, "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 10, 10, 50, 14);
    writer.AddItem(IDCANCEL, 0x80, "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 70, 10, 50, 14);
    const std::vector<BYTE> bytes = writer.Bytes();
    CommandDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), &m_frame));
    uitest::Pump();
    ASSERT_EQ(HIWORD(dialog.GetDefID()), 0) << "the template names no default button";

    dialog.GotoDlgCtrl(&dialog.m_cancel);
    uitest::Pump();
    EXPECT_EQ(LOWORD(dialog.GetDefID()), IDCANCEL) << "the focused button is the default";
    CWnd* list = dialog.GetDlgItem(kButtonEditId);
    dialog.GotoDlgCtrl(list);
    uitest::Pump();
    EXPECT_EQ(LOWORD(dialog.GetDefID()), IDOK) << "Cancel stayed the default after the focus left it";
    MSG enter {};
    // The key message is built by hand and given straight to IsDialogMessage, which turns Enter
    // into a command for the default id. The exact vector comparison below also rules out a second
    // command.
    enter.hwnd = list->m_hWnd;
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    EXPECT_TRUE(IsDialogMessage(dialog, &enter));
    uitest::Pump();
    EXPECT_EQ(dialog.m_commands, (std::vector<UINT> { IDOK })) << "Enter outside the buttons is OK";
    // Closed while the dialog object and its buttons are still alive, so the teardown messages
    // reach complete objects.
    dialog.DestroyWindow();
}

TEST_F(FlatButtonTest, EnterPressesTheFocusedButtonThroughTheDefaultId)
{
    m_dialog.GotoDlgCtrl(&m_dialog.m_cancel);
    uitest::Pump();
    // Still owner-drawn: the dialog manager did not restyle it as its default.
    EXPECT_EQ(m_dialog.m_cancel.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_OWNERDRAW));
    MSG enter {};
    enter.hwnd = m_dialog.m_cancel;
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    EXPECT_TRUE(IsDialogMessage(m_dialog, &enter));
    uitest::Pump();
    EXPECT_EQ(m_dialog.m_clicks, 1);
}

TEST_F(FlatButtonTest, AWideCaptionStartsAtTheLeftAndIsCut)
{
    UIFlatButton& wide = m_dialog.m_wide;
    const CRect rect = Client(wide);
    uitest::Shot shot(wide);
    int firstText = -1;
    // Scans columns one pixel wide from the left and stops at the first containing the text
    // colour; column 0 is never accepted. If none matches, firstText stays -1 and the assertion
    // below fails.
    for (int x = 0; x < rect.Width() && firstText < 0; ++x)
        if (shot.CountClient(x, 0, 1, rect.Height(), kNormalText) > 0 && x > 0)
            firstText = x;
    ASSERT_GE(firstText, 0);
    EXPECT_LE(firstText, 6); // from the text rectangle's left edge, not centred
    // Nothing is drawn outside the button.
    uitest::Shot dialog(m_dialog);
    // Maps the button's rectangle into dialog coordinates and checks the 20 pixels just past its
    // right edge, where an uncut caption would spill. If the right edge maps to 145, columns 145
    // to 164 are searched.
    CRect inDialog = rect;
    wide.MapWindowPoints(&m_dialog, &inDialog);
    EXPECT_EQ(dialog.CountClient(inDialog.right, inDialog.top, 20, inDialog.Height(), kNormalText), 0);
}

} // namespace
