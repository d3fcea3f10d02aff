// Buttons and statics: clicks and the space bar, check states, radio
// groups, dialog codes, owner drawing and static notifications.
#include "ControlTestSupport.h"

#include "user/Harness.h"

#include <gtest/gtest.h>

using namespace controltest;
using namespace lum::user;

namespace {

class ButtonTest : public ControlTest {};

} // namespace

// Runs one button through a full click, a press cancelled by dragging away and a press of the
// space bar. The steps share the button's focus: the first click gives it the focus, and the space
// bar at the end works only because nothing has taken it away.
TEST_F(ButtonTest, APushButtonClicksOnReleaseInsideOnly)
{
    HWND button = MakeControl(m_parent, "Button", "OK", BS_PUSHBUTTON, 10, 10, 80, 24, 1);
    Click(button, 40, 12);
    EXPECT_EQ(Codes(button), std::vector<int> { BN_CLICKED });
    EXPECT_EQ(GetFocus(), button);

    // Pressed, dragged off and released outside: no click.
    Notes().clear();
    POINT in { 40, 12 };
    ClientToScreen(button, &in);
    // Click() would release at the point it pressed, so the press and release are injected by
    // hand. That leaves room to read the pushed state in between and to release somewhere else.
    InjectMouse(WM_LBUTTONDOWN, in);
    PumpUntilIdle();
    // BM_GETSTATE returns check and focus bits along with the pushed bit. The button has the focus
    // here, so the result is masked instead of compared whole.
    EXPECT_TRUE(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
    // x becomes 40 + 200 = 240 on a button 80 wide, well past its right edge. In the parent that
    // is 10 + 240 = 250 of 400, so the release still happens over the test's own window.
    InjectMouse(WM_MOUSEMOVE, { in.x + 200, in.y });
    InjectMouse(WM_LBUTTONUP, { in.x + 200, in.y });
    PumpUntilIdle();
    EXPECT_TRUE(Codes(button).empty());
    EXPECT_FALSE(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED);

    // The cancelled press left the notes empty, so the one BN_CLICKED expected next can come only
    // from the space bar.
    Key(VK_SPACE, U" ");
    EXPECT_EQ(Codes(button), std::vector<int> { BN_CLICKED });
}

TEST_F(ButtonTest, CheckBoxesCycleTheirStates)
{
    HWND check = MakeControl(m_parent, "Button", "Check", BS_AUTOCHECKBOX, 10, 10, 100, 20, 1);
    HWND three = MakeControl(m_parent, "Button", "Three", BS_AUTO3STATE, 10, 40, 100, 20, 2);
    HWND plain = MakeControl(m_parent, "Button", "Plain", BS_CHECKBOX, 10, 70, 100, 20, 3);
    // The click also moves the focus to this box, which is why the space bar below toggles it
    // without a SetFocus.
    Click(check, 5, 10);
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    Key(VK_SPACE, U" ");
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // A three-state box goes unchecked, checked, indeterminate and back to unchecked. Two clicks
    // from the start reach indeterminate, and the third wraps round.
    Click(three, 5, 10);
    Click(three, 5, 10);
    EXPECT_EQ(SendMessage(three, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
    Click(three, 5, 10);
    EXPECT_EQ(SendMessage(three, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // A plain check box only reports the click; its owner checks it.
    Click(plain, 5, 10);
    EXPECT_EQ(SendMessage(plain, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // The notes still hold the clicks of the other two boxes; Codes() keeps those whose lParam is
    // this control, so exactly one is left.
    EXPECT_EQ(Codes(plain), std::vector<int> { BN_CLICKED });
    SendMessage(plain, BM_SETCHECK, BST_CHECKED, 0);
    // The low two bits hold the check state. Without the mask the focus bit would be in the result
    // too, since the box was just clicked.
    EXPECT_EQ(SendMessage(plain, BM_GETSTATE, 0, 0) & 3, BST_CHECKED);
}

TEST_F(ButtonTest, AnAutomaticRadioButtonUnchecksOnlyItsOwnGroup)
{
    // A group runs from a control with WS_GROUP up to the next one that has it, in window order.
    // MakeControl puts each control behind the one before, so A, B and C form one group and D
    // starts the next; creating them in another order would change the groups.
    HWND a = MakeControl(m_parent, "Button", "A", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 20, 1);
    HWND b = MakeControl(m_parent, "Button", "B", BS_AUTORADIOBUTTON, 10, 30, 80, 20, 2);
    HWND c = MakeControl(m_parent, "Button", "C", BS_AUTORADIOBUTTON, 10, 50, 80, 20, 3);
    HWND other = MakeControl(m_parent, "Button", "D", BS_AUTORADIOBUTTON | WS_GROUP, 10, 80, 80, 20, 4);
    // Both groups start with a checked button, so the click on C has one to clear in its own group
    // and one to spare in the other.
    SendMessage(a, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);
    Click(c, 5, 10);
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The checked radio button is the group's tab stop.
    EXPECT_TRUE(GetWindowLong(c, GWL_STYLE) & WS_TABSTOP);
    // None of the four was created with WS_TABSTOP, so the bit found on C was set by the control
    // when it became checked. A must not carry it, or the group would have two stops.
    EXPECT_FALSE(GetWindowLong(a, GWL_STYLE) & WS_TABSTOP);
}

TEST_F(ButtonTest, DialogCodesTellTheDialogManagerWhatEachButtonIs)
{
    struct Case {
        DWORD style;
        LRESULT code;
    } cases[] = {
        { BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON },
        { BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON },
        { BS_OWNERDRAW, DLGC_BUTTON },
        { BS_AUTOCHECKBOX, DLGC_BUTTON },
        { BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON },
        { BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON },
        { BS_GROUPBOX, DLGC_STATIC },
    };
    for (const Case& c : cases) {
        // Each row makes, asks and destroys its own control, which lets all rows share one id and
        // one place.
        HWND button = MakeControl(m_parent, "Button", "x", c.style, 0, 0, 50, 20, 9);
        EXPECT_EQ(SendMessage(button, WM_GETDLGCODE, 0, 0), c.code) << c.style;
        DestroyWindow(button);
    }
    // The dialog manager moves the default look with BM_SETSTYLE; other style bits stay.
    HWND button = MakeControl(m_parent, "Button", "x", BS_PUSHBUTTON | BS_NOTIFY, 0, 0, 50, 20, 9);
    // The message replaces the button's type, here 0 (BS_PUSHBUTTON) by 1 (BS_DEFPUSHBUTTON).
    // BS_NOTIFY lies outside the type bits, so it shows whether the rest of the style was kept.
    SendMessage(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessage(button, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
    EXPECT_TRUE(GetWindowLong(button, GWL_STYLE) & BS_NOTIFY);
}

TEST_F(ButtonTest, AnOwnerDrawnButtonIsDrawnByItsParentWithItsState)
{
    std::vector<DRAWITEMSTRUCT> draws;
    // The reaction has to be in place before the button exists: MakeControl pumps until idle, so
    // the first WM_DRAWITEM arrives inside that call.
    SetParentReaction([&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
        if (msg != WM_DRAWITEM)
            return false;
        // lParam points to a structure that is valid only while the message is handled, so it is
        // copied. Its device context is no longer usable afterwards; the checks below read plain
        // values only.
        draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        *result = TRUE;
        return true;
    });
    HWND button = MakeControl(m_parent, "Button", "x", BS_OWNERDRAW, 10, 10, 60, 30, 42);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(draws.back().CtlID, 42u);
    EXPECT_EQ(draws.back().hwndItem, button);
    // The item rectangle is in the button's own client coordinates, so its right edge is the
    // width, 60, and not 10 + 60 as seen from the parent.
    EXPECT_EQ(draws.back().rcItem.right, 60);
    EXPECT_EQ(draws.back().itemState & ODS_SELECTED, 0u);

    POINT pt { 5, 5 };
    ClientToScreen(button, &pt);
    InjectMouse(WM_LBUTTONDOWN, pt);
    PumpUntilIdle();
    // A press both focuses and pushes the button, possibly with a drawing for each. Looking at the
    // last drawing gives the state after both.
    EXPECT_EQ(draws.back().itemState & (ODS_SELECTED | ODS_FOCUS), static_cast<UINT>(ODS_SELECTED | ODS_FOCUS));
    InjectMouse(WM_LBUTTONUP, pt);
    PumpUntilIdle();
    EXPECT_EQ(draws.back().itemState & ODS_SELECTED, 0u);
    // Nothing invalidates the button here; disabling it has to bring about the new drawing by
    // itself.
    EnableWindow(button, FALSE);
    PumpUntilIdle();
    EXPECT_TRUE(draws.back().itemState & ODS_DISABLED);
}

TEST_F(ButtonTest, AStaticNotifiesOnlyWithSsNotifyAndOtherwiseLetsClicksThrough)
{
    HWND quiet = MakeControl(m_parent, "Static", "label", SS_LEFT, 10, 10, 80, 20, 1);
    HWND notify = MakeControl(m_parent, "Static", "link", SS_LEFT | SS_NOTIFY, 10, 40, 80, 20, 2);
    POINT pt { 5, 5 };
    ClientToScreen(quiet, &pt);
    // Letting clicks through is an answer to WM_NCHITTEST and not a gap in the window:
    // WindowFromPoint still finds the static, while the hit test passes the mouse on to what lies
    // below. The hit test takes screen coordinates, hence the conversion above.
    EXPECT_EQ(WindowFromPoint(pt), quiet);
    EXPECT_EQ(SendMessage(quiet, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)), HTTRANSPARENT);
    Click(notify, 5, 5);
    EXPECT_EQ(Codes(notify), std::vector<int> { STN_CLICKED });
    EXPECT_EQ(SendMessage(notify, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(ButtonTest, AGroupBoxOverControlsLetsTheirClicksThrough)
{
    // Made first, the frame lies above the button made after it.
    HWND frame = MakeControl(m_parent, "Button", "group", BS_GROUPBOX, 5, 5, 150, 100, 1);
    HWND button = MakeControl(m_parent, "Button", "go", BS_PUSHBUTTON, 20, 30, 60, 24, 2);
    POINT pt { 10, 10 };
    ClientToScreen(button, &pt);
    // The point is (30, 40) in the parent, inside both windows. If the frame were not on top here,
    // the click below would reach the button anyway and the test would prove nothing.
    ASSERT_EQ(WindowFromPoint(pt), frame);
    Click(button, 10, 10);
    EXPECT_EQ(Codes(button), std::vector<int> { BN_CLICKED }) << "the button under the frame gets the click";
    EXPECT_TRUE(Codes(frame).empty());
}

TEST_F(ButtonTest, AStaticTakesItsColoursFromItsParent)
{
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SetParentReaction([&](HWND, UINT msg, WPARAM, LPARAM, LRESULT* result) {
        if (msg != WM_CTLCOLORSTATIC)
            return false;
        *result = reinterpret_cast<LRESULT>(red);
        return true;
    });
    HWND label = MakeControl(m_parent, "Static", "", SS_LEFT, 10, 10, 80, 20, 1);
    // The label has no text, so its middle pixel shows the background brush alone. The mask below
    // drops the alpha byte of the pixel.
    QImage image = GrabWindow(label);
    EXPECT_EQ(image.pixel(40, 10) & 0xFFFFFF, 0xFF0000u);
    // The label goes before the brush, because the reaction hands out this brush whenever the
    // label paints.
    DestroyWindow(label);
    DeleteObject(red);
}

TEST_F(ButtonTest, AnIconStaticTakesItsIconsSizeAndDrawsIt)
{
    HWND image = MakeControl(m_parent, "Static", "", SS_ICON, 10, 10, 100, 100, 1);
    HICON icon = LoadIcon(nullptr, IDI_APPLICATION);
    ASSERT_NE(icon, nullptr);
    // STM_SETICON returns the icon it replaces, and 0 here because the static was created without
    // one. The 100 x 100 given at creation should then shrink to the system's icon size.
    EXPECT_EQ(SendMessage(image, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0), 0);
    EXPECT_EQ(SendMessage(image, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(icon));
    EXPECT_EQ(SendMessage(image, STM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
    PumpUntilIdle();
    RECT rect {};
    GetClientRect(image, &rect);
    EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYICON));
    QImage shown = GrabWindow(image);
    // The static starts at (10, 10), so the parent's pixel (5, 5) is bare background. One pixel of
    // the static that differs from it is enough to show that something was drawn.
    QRgb face = GrabWindow(m_parent).pixel(5, 5);
    bool drawn = false;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            drawn = drawn || shown.pixel(x, y) != face;
    EXPECT_TRUE(drawn);
}

TEST_F(ButtonTest, AGroupBoxShowsItsParentsBackgroundInsideAndLeavesItsControlsAlone)
{
    // A dialog of its own colour that clips its children, as dialogs do.
    const COLORREF dialog = RGB(200, 230, 200);
    HBRUSH brush = CreateSolidBrush(dialog);
    SetParentReaction([&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM, LRESULT* result) {
        if (msg == WM_CTLCOLORSTATIC) {
            *result = reinterpret_cast<LRESULT>(brush);
            return true;
        }
        // The erase message carries the device context in wParam. Answering 1 reports the
        // background as done and keeps DefWindowProc from painting the class brush over it.
        if (msg == WM_ERASEBKGND) {
            RECT client {};
            GetClientRect(hwnd, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
            *result = 1;
            return true;
        }
        return false;
    });
    // Both window orders are tried, since a frame that filled its inside could cover its controls
    // in one order and not in the other.
    for (bool frameFirst : { true, false }) {
        SCOPED_TRACE(frameFirst ? "frame above its controls" : "frame below its controls");
        HWND frame = frameFirst ? MakeControl(m_parent, "Button", "Group", BS_GROUPBOX, 10, 10, 200, 120, 1) : nullptr;
        HWND push = MakeControl(m_parent, "Button", "Push", BS_PUSHBUTTON, 20, 30, 70, 24, 2);
        HWND label = MakeControl(m_parent, "Static", "Label", SS_LEFT, 20, 70, 80, 16, 3);
        if (!frameFirst)
            frame = MakeControl(m_parent, "Button", "Group", BS_GROUPBOX, 10, 10, 200, 120, 1);
        RedrawWindow(m_parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        PumpUntilIdle();
        const QImage shown = GrabWindow(m_parent);
        SaveTestPicture(GrabWindowPixels(m_parent), frameFirst ? "ButtonTest-group-box-above" : "ButtonTest-group-box-below");
        const QRgb background = qRgb(GetRValue(dialog), GetGValue(dialog), GetBValue(dialog));
        // The points lie inside the frame (10 to 210 across, 10 to 130 down) but clear of the push
        // button (20 to 90, 30 to 54) and the label (20 to 100, 70 to 86). Each must show the
        // dialog's colour.
        for (QPoint inside : { QPoint(150, 60), QPoint(110, 110), QPoint(30, 100), QPoint(200, 40) })
            EXPECT_EQ(shown.pixel(inside) | 0xFF000000u, background) << inside.x() << ", " << inside.y();
        EXPECT_EQ(shown.pixel(55, 35) | 0xFF000000u, qRgb(GetRValue(GetSysColor(COLOR_BTNFACE)), GetGValue(GetSysColor(COLOR_BTNFACE)),
                                                         GetBValue(GetSysColor(COLOR_BTNFACE))))
            << "the push button's face";
        // Counts dark pixels over the label's 80 x 16 area. A threshold proves that text is there
        // without depending on the exact shapes of the font.
        int dark = 0;
        for (int y = 70; y < 86; ++y)
            for (int x = 20; x < 100; ++x)
                dark += qGray(shown.pixel(x, y)) < 100;
        EXPECT_GT(dark, 20) << "the label's text";
        EXPECT_NE(shown.pixel(10, 60) | 0xFF000000u, background) << "the frame's line";
        DestroyWindow(frame);
        DestroyWindow(push);
        DestroyWindow(label);
    }
    // The reaction returns this brush, so it is dropped before the brush is deleted.
    SetParentReaction(nullptr);
    DeleteObject(brush);
}
