/*
 * Checks the edit control and the combo box as children of a host window that records the messages
 * they send it. Keys, clicks and wheel turns are injected as user input, and the pump then
 * delivers them before a result is read. Editing commands reach the edit control in three ways:
 * through the shared command list it joins while focused, as WM_COMMAND, and as update queries
 * answered into a probe. The combo box tests compare its hover and drop state with pixels grabbed
 * from its window, and the wheel tests add a second, editable box to the same host.
 */
#include "uikit/CommandWindowList.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIEditCtrl.h"

#include "SelfTreeTestUtil.h"
#include "UiTest.h"
#include "env/PrivateMessages.h"
#include "user_clipboard.h"

namespace {

using selftreetest::RecordingWnd;

// Asks the control's update handler whether a command is enabled.
class ProbeCmdUI : public CCmdUI {
public:
    // Only keeps the answer, as the probe has no menu item or button behind it to change.
    void Enable(BOOL on) override { enabled = on; }
    // Stays -1 if the update handler never calls Enable, which fails a check for a disabled
    // command.
    BOOL enabled { -1 };
};

// Sends the update query the way the framework does for a menu item. The expectation fails if no
// handler in the control takes the query, so a disabled answer always comes from a handler that
// ran.
BOOL CommandEnabled(CWnd& wnd, UINT id)
{
    ProbeCmdUI probe;
    probe.m_nID = id;
    EXPECT_TRUE(wnd.OnCmdMsg(id, static_cast<int>(CN_UPDATE_COMMAND_UI), &probe, nullptr));
    return probe.enabled;
}

// Replaces what the clipboard holds; a null text leaves it empty, which is how a test gets a
// clipboard without text.
void PutClipboardText(const char* text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    if (text) {
        // The terminating zero is part of CF_TEXT, so it is counted and copied too.
        const size_t size = strlen(text) + 1;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        memcpy(GlobalLock(block), text, size);
        GlobalUnlock(block);
        // The clipboard owns the block after this call, so it is not freed here.
        SetClipboardData(CF_TEXT, block);
    }
    CloseClipboard();
}

CString TextOf(CWnd& wnd)
{
    CString text;
    wnd.GetWindowText(text);
    return text;
}

class EditCtrl : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_host.CreateIn(Frame(), CRect(0, 0, 380, 280)));
        ASSERT_TRUE(m_edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(10, 10, 200, 32), &m_host, 11));
        // Gives the focus somewhere to go when a test takes it away from the edit control.
        ASSERT_TRUE(m_other.Create(WS_CHILD | WS_VISIBLE, CRect(10, 50, 200, 72), &m_host, 12));
        uitest::Pump();
    }
    void TearDown() override
    {
        // The list is one shared instance, so it is dropped after each test to keep an edit
        // control of this test from being offered commands in the next.
        CommandWindowList::DestroyInstance();
        UiTest::TearDown();
    }
    RecordingWnd m_host;
    UIEditCtrl m_edit;
    CEdit m_other;
};

TEST_F(EditCtrl, TabIsReportedToTheParentAndNeverTyped)
{
    m_edit.SetFocus();
    uitest::Pump();
    lum::user::InjectKey('A', true);
    lum::user::InjectKey('A', false);
    lum::user::InjectKey(VK_TAB, true);
    lum::user::InjectKey(VK_TAB, false);
    uitest::Pump();
    // The letter shows that typing works; a tab that was typed as well would follow it in the
    // text.
    EXPECT_EQ(TextOf(m_edit), "a");
    ASSERT_EQ(m_host.Count(WM_CONTROL_TAB), 1);
    EXPECT_EQ(m_host.Last(WM_CONTROL_TAB).wParam, reinterpret_cast<WPARAM>(m_edit.GetSafeHwnd()));
    EXPECT_EQ(m_host.Last(WM_CONTROL_TAB).lParam, 0);

    // A disabled parent is not told.
    m_host.EnableWindow(FALSE);
    // A sent message goes straight to the control's window procedure, whatever the focus, so it
    // arrives even though the host is disabled. The count must stay at one.
    m_edit.SendMessage(WM_KEYDOWN, VK_TAB, 0);
    uitest::Pump();
    EXPECT_EQ(m_host.Count(WM_CONTROL_TAB), 1);
}

TEST_F(EditCtrl, FocusJoinsTheCommandListAndTellsTheParent)
{
    m_edit.SetWindowText("hello world");
    // Starts from an empty selection, so that the full one found later, 0 to 11, must come from
    // the select all command.
    m_edit.SetSel(0, 0);
    m_edit.SetFocus();
    uitest::Pump();
    auto changes = m_host.Of(WM_EDIT_FOCUS_CHANGED);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].lParam, 1);
    EXPECT_EQ(changes[0].wParam, reinterpret_cast<WPARAM>(m_edit.GetSafeHwnd()));

    // The main window offers menu commands to the list first.
    EXPECT_EQ(CommandWindowList::Instance()->RouteCommand(ID_EDIT_SELECT_ALL, 0), 1);
    int start = -1;
    int end = -1;
    m_edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 11);
    // Clears what the select all above left selected, and the undo after it restores those 11
    // characters, so the three commands depend on their order.
    EXPECT_EQ(CommandWindowList::Instance()->RouteCommand(ID_EDIT_CLEAR, 0), 1);
    EXPECT_EQ(TextOf(m_edit), "");
    EXPECT_EQ(CommandWindowList::Instance()->RouteCommand(ID_EDIT_UNDO, 0), 1);
    EXPECT_EQ(TextOf(m_edit), "hello world");

    // Losing the focus sends a second notice, with lParam 0 instead of 1, and takes the control
    // off the list, so routing then finds no taker and returns 0.
    m_other.SetFocus();
    uitest::Pump();
    changes = m_host.Of(WM_EDIT_FOCUS_CHANGED);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].lParam, 0);
    EXPECT_EQ(CommandWindowList::Instance()->RouteCommand(ID_EDIT_SELECT_ALL, 0), 0) << "left the list";
}

// Cutting the first two letters of "abc" leaves "c" and puts "ab" on the clipboard. Pasting after
// the "c" gives "cab". Copying that "c" and pasting it at position 3 gives "cabc".
TEST_F(EditCtrl, ClipboardCommandsWork)
{
    m_edit.SetWindowText("abc");
    m_edit.SetSel(0, 2);
    m_edit.SendMessage(WM_COMMAND, ID_EDIT_CUT, 0);
    EXPECT_EQ(TextOf(m_edit), "c");
    m_edit.SetSel(1, 1);
    m_edit.SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_EQ(TextOf(m_edit), "cab");
    m_edit.SetSel(0, 1);
    m_edit.SendMessage(WM_COMMAND, ID_EDIT_COPY, 0);
    m_edit.SetSel(3, 3);
    m_edit.SendMessage(WM_COMMAND, ID_EDIT_PASTE, 0);
    EXPECT_EQ(TextOf(m_edit), "cabc");
}

TEST_F(EditCtrl, UpdateHandlersFollowSelectionClipboardAndUndo)
{
    m_edit.SetWindowText("abc");
    m_edit.SetSel(1, 1);
    PutClipboardText(nullptr);
    // Clears any undo step left from setting up the text, so that undo starts out disabled.
    m_edit.EmptyUndoBuffer();
    EXPECT_FALSE(CommandEnabled(m_edit, ID_EDIT_CUT)) << "empty selection";
    EXPECT_FALSE(CommandEnabled(m_edit, ID_EDIT_COPY));
    EXPECT_FALSE(CommandEnabled(m_edit, ID_EDIT_CLEAR));
    EXPECT_FALSE(CommandEnabled(m_edit, ID_EDIT_PASTE)) << "no text on the clipboard";
    EXPECT_FALSE(CommandEnabled(m_edit, ID_EDIT_UNDO));
    EXPECT_TRUE(CommandEnabled(m_edit, ID_EDIT_SELECT_ALL));

    m_edit.SetSel(0, 2);
    PutClipboardText("x");
    // TRUE makes the replacement undoable: "abc" with its first two letters selected becomes "zc".
    // The next line selects the "z" again, since cut, copy and clear need a selection.
    m_edit.ReplaceSel("z", TRUE);
    m_edit.SetSel(0, 1);
    EXPECT_TRUE(CommandEnabled(m_edit, ID_EDIT_CUT));
    EXPECT_TRUE(CommandEnabled(m_edit, ID_EDIT_COPY));
    EXPECT_TRUE(CommandEnabled(m_edit, ID_EDIT_CLEAR));
    EXPECT_TRUE(CommandEnabled(m_edit, ID_EDIT_PASTE));
    EXPECT_TRUE(CommandEnabled(m_edit, ID_EDIT_UNDO));

    m_edit.SetWindowText("");
    EXPECT_FALSE(CommandEnabled(m_edit, ID_EDIT_SELECT_ALL));
    m_edit.SetWindowText("abc");
    // With all the text selected, hiding the control is the only reason left for cut and select
    // all to be disabled.
    m_edit.SetSel(0, 3);
    m_edit.ShowWindow(SW_HIDE);
    EXPECT_FALSE(CommandEnabled(m_edit, ID_EDIT_CUT)) << "a hidden edit takes no commands";
    EXPECT_FALSE(CommandEnabled(m_edit, ID_EDIT_SELECT_ALL));
}

TEST_F(EditCtrl, ReturnAndDeleteStayWithTheControl)
{
    // The dialog's IsDialogMessage comes after the walk through the windows'
    // PreTranslateMessage: a handled key never reaches it.
    for (UINT key : { static_cast<UINT>(VK_RETURN), static_cast<UINT>(VK_DELETE) }) {
        // The message is built by hand and never dispatched, so the result is purely what the
        // PreTranslateMessage walk from the control up to the frame returns.
        MSG msg { m_edit.GetSafeHwnd(), WM_KEYDOWN, key, 0, 0, {} };
        EXPECT_TRUE(CWnd::WalkPreTranslateTree(Frame(), &msg)) << key;
    }
    // An ordinary letter must not be claimed, or it would never be dispatched and typed.
    MSG other { m_edit.GetSafeHwnd(), WM_KEYDOWN, 'A', 0, 0, {} };
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(Frame(), &other));

    m_edit.SetWindowText("abc");
    m_edit.SetSel(0, 0);
    MSG del { m_edit.GetSafeHwnd(), WM_KEYDOWN, VK_DELETE, 0, 0, {} };
    // The walk alone removes the "a" after the caret. A handled message is not dispatched, so the
    // control has to do the deletion itself at this point.
    CWnd::WalkPreTranslateTree(Frame(), &del);
    EXPECT_EQ(TextOf(m_edit), "bc") << "Delete was carried out at once";
}

} // namespace

namespace {

class ComboBox : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_host.CreateIn(Frame(), CRect(0, 0, 380, 280)));
        // The height given for a drop-down box takes in its open list; the closed box is lower.
        ASSERT_TRUE(m_combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(20, 20, 180, 200),
                                   &m_host, 21));
        for (const char* text : { "one", "two", "three" })
            m_combo.AddString(text);
        m_combo.SetCurSel(0);
        uitest::Pump();
    }
    // The button's rectangle in the host's client coordinates, for tests that aim the pointer
    // through the host instead of the box.
    CRect ButtonInHost()
    {
        CRect button = m_combo.GetDropButtonRect();
        m_combo.MapWindowPoints(&m_host, &button);
        return button;
    }

    RecordingWnd m_host;
    UIComboBox m_combo;
};

// In a client 160 wide, with a thumb of 17 and an edge of 2, the edit frame ends at 143, the text
// area at 141, and the button runs from 144 to 160. One column thus lies between frame and button.
TEST_F(ComboBox, GeometryFollowsTheSystemMetrics)
{
    CRect client;
    m_combo.GetClientRect(&client);
    const int edge = GetSystemMetrics(SM_CXEDGE);
    const int thumb = GetSystemMetrics(SM_CXHTHUMB);
    EXPECT_EQ(m_combo.GetTextArea(), CRect(edge, edge, client.right - edge - thumb, client.bottom - edge));
    EXPECT_EQ(m_combo.GetDropButtonRect(), CRect(client.right - thumb + 1, 0, client.right, client.bottom));
    EXPECT_EQ(m_combo.GetEditFrameRect(), CRect(0, 0, client.right - thumb, client.bottom));
}

// The box and its button have separate hot states: over the text only the box is hot, over the
// button both are. Entering is seen at once, but leaving may be noticed later, so those checks
// pump until the state changes.
TEST_F(ComboBox, HoverHighlightsUntilThePointerLeaves)
{
    const CRect button = m_combo.GetDropButtonRect();
    uitest::Shot rest(m_combo);
    EXPECT_EQ(rest.Client(button.left, button.top + 5), RGB(71, 71, 142)) << "drop button border at rest";

    uitest::MouseMove(m_combo, { 10, 5 });
    EXPECT_TRUE(m_combo.IsHot());
    EXPECT_FALSE(m_combo.IsDropButtonHot());
    uitest::MouseMove(m_combo, { button.left + 3, 5 });
    EXPECT_TRUE(m_combo.IsDropButtonHot());
    EXPECT_EQ(uitest::Shot(m_combo).Client(button.left, button.top + 5), RGB(68, 148, 64)) << "hot drop button";

    uitest::MouseMove(m_combo, { 10, 5 });
    EXPECT_TRUE(selftreetest::PumpUntil([&] { return !m_combo.IsDropButtonHot(); }))
        << "the pointer left the drop button";
    EXPECT_TRUE(m_combo.IsHot());
    uitest::MouseMove(m_host, { 300, 250 });
    EXPECT_TRUE(selftreetest::PumpUntil([&] { return !m_combo.IsHot(); }));
    EXPECT_EQ(uitest::Shot(m_combo).Client(button.left, button.top + 5), RGB(71, 71, 142));
}

TEST_F(ComboBox, TheDropArrowStandsOutOfTheButtonAtRestAndHot)
{
    // The arrow takes a colour that contrasts with the cell it is drawn on.
    const CRect button = m_combo.GetDropButtonRect();
    const COLORREF dark = RGB(66, 66, 66);
    EXPECT_GT(uitest::Shot(m_combo).CountClient(button.left, button.top, button.Width(), button.Height(), dark), 3)
        << "no arrow on the resting drop button";
    uitest::MouseMove(m_combo, { button.left + 3, 5 });
    // Stops here if the button is not hot, as the count below would otherwise only look at the
    // resting button again.
    ASSERT_TRUE(m_combo.IsDropButtonHot());
    EXPECT_GT(uitest::Shot(m_combo).CountClient(button.left, button.top, button.Width(), button.Height(), dark), 3)
        << "no arrow on the hot drop button";
}

TEST_F(ComboBox, FocusedBoxStaysHighlighted)
{
    uitest::MouseMove(m_combo, { 10, 5 });
    m_combo.SetFocus();
    uitest::MouseMove(m_host, { 300, 250 });
    // Gives the box time to notice that the pointer has left. A wait for a condition would not do,
    // because the point is that nothing changes.
    selftreetest::PumpFor(150);
    EXPECT_TRUE(m_combo.IsHot());
    // The pointer is already outside, so the focus was the last thing keeping the box highlighted.
    m_host.SetFocus();
    uitest::Pump();
    EXPECT_FALSE(m_combo.IsHot());
}

TEST_F(ComboBox, OpenListIsTakenOverUntilItCloses)
{
    m_combo.SetFocus();
    const CRect button = ButtonInHost();
    // The click is aimed through the host at the button's place, so it opens the list as a user
    // would.
    uitest::Click(m_host, { button.left + 3, button.top + 5 });
    ASSERT_TRUE(m_combo.GetDroppedState());
    EXPECT_TRUE(m_combo.IsDropListAttached());
    // The box handles its own notifications as well, and must not keep them from the parent.
    EXPECT_GE(m_host.Count(WM_COMMAND), 1) << "the parent still sees the notifications";

    // The list holds the capture; the box follows the pointer by polling.
    uitest::MouseMove(m_host, { 300, 5 });
    EXPECT_TRUE(selftreetest::PumpUntil([&] { return !m_combo.IsDropButtonHot(); }));
    uitest::MouseMove(m_host, { button.left + 3, button.top + 5 });
    EXPECT_TRUE(selftreetest::PumpUntil([&] { return m_combo.IsDropButtonHot(); }));

    m_combo.ShowDropDown(FALSE);
    uitest::Pump();
    // Closing must undo both the hold on the list window and the pressed look, so that the next
    // opening starts afresh.
    EXPECT_FALSE(m_combo.IsDropListAttached());
    EXPECT_FALSE(m_combo.IsPressed());
}

TEST_F(ComboBox, TheOpenListHasTheProgramsScrollBar)
{
    // Twelve more entries make 15, against five visible rows, so the list needs its scroll bar.
    for (int i = 0; i < 12; ++i)
        m_combo.AddString("more");
    m_combo.SendMessage(CB_SETMINVISIBLE, 5, 0);
    m_combo.ShowDropDown(TRUE);
    uitest::Pump();
    ASSERT_TRUE(m_combo.IsDropListAttached());
    COMBOBOXINFO info;
    ASSERT_TRUE(GetComboBoxInfo(m_combo, &info));
    ASSERT_TRUE(GetWindowLong(info.hwndList, GWL_STYLE) & WS_VSCROLL);
    // The page area of the bar, below its up arrow, in the painter's background.
    RECT list {};
    GetWindowRect(info.hwndList, &list);
    RECT client {};
    GetClientRect(info.hwndList, &client);
    POINT origin { 0, 0 };
    ClientToScreen(info.hwndList, &origin);
    // Window pixels count from the window's corner, so the client's offset is added first; the
    // client's right edge is where the bar begins, and half a bar width leads to its middle. With
    // a border of 1, a client 142 wide and a bar of 17 this is 1 + 142 + 8 = 151.
    const int barX = origin.x - list.left + client.right + GetSystemMetrics(SM_CXVSCROLL) / 2;
    // Three pixels above the down arrow. The first entry is selected, so the list opens at its top
    // and the thumb stays away from this spot.
    const int barY = origin.y - list.top + client.bottom - GetSystemMetrics(SM_CYVSCROLL) - 3;
    const auto pixels = lum::user::GrabWindowPixels(info.hwndList);
    // Keeps the pixel read below within the width of the grabbed picture.
    ASSERT_GT(pixels.width, barX);
    EXPECT_EQ(pixels.ColorAt(barX, barY), RGB(204, 203, 200));
    m_combo.ShowDropDown(FALSE);
    uitest::Pump();
    EXPECT_FALSE(m_combo.IsDropListAttached());
}

TEST_F(ComboBox, TabIsReportedAndReturnStaysWithTheBox)
{
    m_combo.SetFocus();
    uitest::Pump();
    lum::user::InjectKey(VK_TAB, true);
    lum::user::InjectKey(VK_TAB, false);
    uitest::Pump();
    ASSERT_EQ(m_host.Count(WM_CONTROL_TAB), 1);
    EXPECT_EQ(m_host.Last(WM_CONTROL_TAB).wParam, reinterpret_cast<WPARAM>(m_combo.GetSafeHwnd()));

    // Return is claimed in the walk through the windows, just as with the edit control, so it does
    // not go on to a dialog's default button.
    MSG msg { m_combo.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {} };
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(Frame(), &msg));
}

} // namespace

namespace {

class ComboWheel : public ComboBox {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because it creates the host that the second box is placed
        // in.
        ComboBox::SetUp();
        ASSERT_TRUE(m_typed.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                                   CRect(20, 60, 180, 200), &m_host, 22));
        for (const char* text : { "/photos/a", "/photos/b" })
            m_typed.AddString(text);
        uitest::Pump();
    }
    // Wheel turns are injected at a screen position, so the centre is taken from the window
    // rectangle, not the client one.
    static POINT CentreOnScreen(CWnd& window)
    {
        CRect rect;
        window.GetWindowRect(&rect);
        return rect.CenterPoint();
    }
    // Hides the function of the same name above within this fixture, and returns a std::string
    // instead of a CString.
    static std::string TextOf(CWnd& window)
    {
        CString text;
        window.GetWindowText(text);
        return std::string(text);
    }

    UIComboBox m_typed;
};

TEST_F(ComboWheel, TheWheelChangesOnlyTheFocusedBoxUnderThePointer)
{
    // A name typed into the focused box survives the wheel turned over the
    // other box, and the other box keeps its choice.
    m_typed.SetFocus();
    // This text matches no entry in the list, so any step of the choice would overwrite it and be
    // noticed.
    m_typed.SetWindowText("/typed/by/hand");
    uitest::Pump();
    // Turning down comes first, as the other box stands on its first entry and could not step up
    // from there; a wrongly taken turn down would move it to "two".
    for (int delta : { -WHEEL_DELTA, WHEEL_DELTA }) {
        SCOPED_TRACE(delta);
        lum::user::InjectWheel(CentreOnScreen(m_combo), delta);
        uitest::Pump();
        EXPECT_EQ(TextOf(m_typed), "/typed/by/hand");
        EXPECT_EQ(m_combo.GetCurSel(), 0);
    }
    // Over the focused box the wheel steps its choice, as it always did.
    lum::user::InjectWheel(CentreOnScreen(m_typed), -WHEEL_DELTA);
    uitest::Pump();
    EXPECT_EQ(TextOf(m_typed), "/photos/b");
}

} // namespace
