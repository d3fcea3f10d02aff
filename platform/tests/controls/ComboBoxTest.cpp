// Combo boxes: the drop-down list opened by a click and worked with keys or
// the mouse, the order of its notifications, the edit of a drop-down box,
// owner drawing and the CB_ messages.
#include "ControlTestSupport.h"

#include "user/Harness.h"

#include <gtest/gtest.h>

using namespace controltest;
using namespace lum::user;

namespace {

class ComboBoxTest : public ControlTest {
protected:
    // Makes a combo box with its items already added. The height of 200 is for the dropped list
    // and not for the closed box. The notes are cleared last, so a test sees only the
    // notifications that it causes itself.
    HWND MakeCombo(DWORD style, std::initializer_list<const char*> items)
    {
        HWND combo = MakeControl(m_parent, "ComboBox", "", style | WS_VSCROLL | WS_TABSTOP, 10, 10, 150, 200, 8);
        for (const char* item : items)
            SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        PumpUntilIdle();
        Notes().clear();
        return combo;
    }
};

// The drop-down list is a window of its own, so tests need its handle to check visibility and
// capture and to turn item rectangles into screen points.
HWND ListOf(HWND combo)
{
    COMBOBOXINFO info;
    EXPECT_TRUE(GetComboBoxInfo(combo, &info));
    return info.hwndList;
}

// Notification codes without the focus ones. A click on the box first moves the focus to it, and
// CBN_SETFOCUS would otherwise stand in front of the sequences the tests compare.
std::vector<int> ComboCodes(HWND combo)
{
    std::vector<int> out;
    for (int code : Codes(combo))
        if (code != CBN_SETFOCUS && code != CBN_KILLFOCUS)
            out.push_back(code);
    return out;
}

} // namespace

TEST_F(ComboBoxTest, ADropDownListOpensWithAClickAndChoosesWithArrowsAndEnter)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_HASSTRINGS, { "red", "green", "blue" });
    // Starting from item 0 makes the arrow keys predictable: two presses of Down go from 0 to 1 to
    // 2, which is "blue".
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    Notes().clear();
    RECT window {};
    GetWindowRect(combo, &window);
    EXPECT_LT(window.bottom - window.top, 40); // the height given was the list's
    Click(combo, 20, 8);
    EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_TRUE(IsWindowVisible(ListOf(combo)));
    // An open list splits the input. The list holds the mouse capture, so it learns of clicks
    // outside it, while the focus stays with the box, which receives the keys.
    EXPECT_EQ(GetCapture(), ListOf(combo));
    EXPECT_EQ(GetFocus(), combo);
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN, U"\r");
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(ListOf(combo)));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    // With the keyboard each Down reports a CBN_SELCHANGE at once, and Return then confirms before
    // the list closes.
    EXPECT_EQ(ComboCodes(combo),
              (std::vector<int> { CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP }));
    EXPECT_EQ(TextOf(combo), "blue");
    // A capture left behind would keep sending the mouse to a list that is no longer visible.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ComboBoxTest, TheMouseChoosesInTheListAndAClickOutsideCancels)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_HASSTRINGS, { "one", "two", "three" });
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    Click(combo, 20, 8);
    HWND list = ListOf(combo);
    RECT item {};
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    // The item rectangle is in the list's client coordinates. The middle of the row avoids its
    // edges, whatever the height of the font.
    POINT pt { 10, (item.top + item.bottom) / 2 };
    ClientToScreen(list, &pt);
    InjectMouse(WM_MOUSEMOVE, pt);
    PumpUntilIdle();
    // Hovering moves the highlight (and the current selection) without a notification.
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    Notes().clear();
    InjectMouse(WM_LBUTTONDOWN, pt);
    InjectMouse(WM_LBUTTONUP, pt);
    PumpUntilIdle();
    // The order differs from the keyboard's: hovering reported nothing, so the single
    // CBN_SELCHANGE comes after the list has closed.
    EXPECT_EQ(ComboCodes(combo), (std::vector<int> { CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE }));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);

    // Open, hover another item, click outside: closed, selection as before.
    Click(combo, 20, 8);
    // The handle from the first opening is used again, since closing hides the list and does not
    // destroy it.
    SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    pt = { 10, (item.top + item.bottom) / 2 };
    ClientToScreen(list, &pt);
    InjectMouse(WM_MOUSEMOVE, pt);
    PumpUntilIdle();
    Notes().clear();
    // Inside the 400 x 300 parent but away from the box and its list, so the click counts as one
    // outside.
    POINT outside { 390, 290 };
    ClientToScreen(m_parent, &outside);
    InjectMouse(WM_LBUTTONDOWN, outside);
    InjectMouse(WM_LBUTTONUP, outside);
    PumpUntilIdle();
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(ComboCodes(combo), (std::vector<int> { CBN_SELENDCANCEL, CBN_CLOSEUP }));
    // Hovering had moved the current selection to 2. Cancelling puts back 1, the choice from
    // before the list opened.
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(ComboBoxTest, FindingIsCaseInsensitiveByPrefixOrWhole)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_HASSTRINGS, { "xyz", "abc", "ab" });
    // Starting after item -1 makes the search cover the list from its first item.
    auto find = [&](UINT msg, const char* text) {
        return SendMessage(combo, msg, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    };
    // The box does not sort, so the indexes follow the order of adding. As a prefix "AB" meets
    // "abc" at 1 first; as a whole string it passes that by and matches "ab" at 2.
    EXPECT_EQ(find(CB_FINDSTRING, "AB"), 1);
    EXPECT_EQ(find(CB_FINDSTRINGEXACT, "AB"), 2);
    EXPECT_EQ(find(CB_FINDSTRING, "q"), CB_ERR);
    EXPECT_EQ(find(CB_SELECTSTRING, "X"), 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
    char text[16] {};
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXTLEN, 1, 0), 3);
    SendMessage(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "abc");
    SendMessage(combo, CB_SETITEMDATA, 2, 99);
    EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 2, 0), 99);
    // The message returns how many items are left, 3 - 1 = 2, and not the index deleted.
    EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 0, 0), 2);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 2);
    // Searching, selecting and deleting by message are the program's own acts, so the parent hears
    // of none of them.
    EXPECT_TRUE(ComboCodes(combo).empty());
}

TEST_F(ComboBoxTest, ADropDownBoxEditsItsTextAndReportsEdits)
{
    HWND combo = MakeCombo(CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS, { "alpha", "beta" });
    COMBOBOXINFO info;
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    HWND edit = info.hwndItem;
    // In this style the edit is a separate child window. If the handle were the box itself, the
    // edit messages below would go to the wrong window, so the test stops here.
    ASSERT_NE(edit, combo);
    EXPECT_EQ(GetDlgCtrlID(edit), 1001);
    SetFocus(combo);
    PumpUntilIdle();
    // The box passes the focus on to its edit, yet its parent hears of a single CBN_SETFOCUS.
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(Codes(combo), std::vector<int> { CBN_SETFOCUS });
    Notes().clear();
    Type(U"ga");
    EXPECT_EQ(TextOf(combo), "ga");
    // Two letters give two pairs: for each change the update comes first and the change after it.
    EXPECT_EQ(ComboCodes(combo), (std::vector<int> { CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE }));
    // Arrow keys in the edit choose items and show them in the edit.
    Key(VK_DOWN);
    EXPECT_EQ(TextOf(combo), "alpha");
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
    // The low word is the start and the high word the end, so characters 1 up to 3 of "alpha" are
    // selected, which is "lp".
    SendMessage(combo, CB_SETEDITSEL, 0, MAKELPARAM(1, 3));
    DWORD start = 0, end = 0;
    SendMessage(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 3u);
    SendMessage(combo, CB_LIMITTEXT, 2, 0);
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 2);
    // A click on the button drops the list.
    RECT button = info.rcButton;
    // The button's rectangle is in the box's client coordinates, as Click() expects.
    Click(combo, (button.left + button.right) / 2, (button.top + button.bottom) / 2);
    EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    Key(VK_ESCAPE, U"\x1b");
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
}

// What the box holds is what its edit shows: text typed over a chosen item
// leaves no item chosen, and choosing an item again chooses it.
TEST_F(ComboBoxTest, TextTypedOverAChosenItemLeavesNoItemChosen)
{
    HWND combo = MakeCombo(CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS, { "alpha", "beta" });
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(TextOf(combo), "beta");
    // Choosing an item also writes the edit's text. That write must not count as typing, which
    // would clear the choice just made.
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1) << "the program's choice shows in the edit and stays";
    SetFocus(combo);
    PumpUntilIdle();
    // The text expected next is "harbour" alone, so the focus must have selected the whole of
    // "beta" for the first letter to replace.
    Type(U"harbour");
    EXPECT_EQ(TextOf(combo), "harbour");
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    // With no item chosen, Down begins at the first one, "alpha", and not after the item chosen
    // earlier.
    Key(VK_DOWN);
    EXPECT_EQ(TextOf(combo), "alpha");
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 0);
    SetWindowText(combo, "elsewhere");
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR) << "nor does text the program puts in the edit";
}

TEST_F(ComboBoxTest, AnOwnerDrawnBoxDrawsItsFieldAndListThroughTheParent)
{
    std::vector<DRAWITEMSTRUCT> draws;
    std::vector<UINT> measured;
    // Set before the box is made, because the parent is asked for the item height while the box is
    // being created.
    SetParentReaction([&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
        if (msg == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            measured.push_back(mis->itemID);
            mis->itemHeight = 20;
            *result = TRUE;
            return true;
        }
        if (msg == WM_DRAWITEM) {
            draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            *result = TRUE;
            return true;
        }
        return false;
    });
    HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, { "Serif", "Sans" });
    EXPECT_EQ(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0), 20);
    // Index -1 asks for the height of the closed box's field instead of a list item's.
    EXPECT_EQ(SendMessage(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 20);
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    // Earlier drawings are dropped and the closed box alone is invalidated, so the last one
    // recorded is its field.
    draws.clear();
    InvalidateRect(combo, nullptr, TRUE);
    PumpUntilIdle();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().CtlType, static_cast<UINT>(ODT_COMBOBOX));
    EXPECT_EQ(draws.back().itemID, 1u);
    EXPECT_TRUE(draws.back().itemState & ODS_COMBOBOXEDIT);
    EXPECT_EQ(draws.back().hwndItem, combo);
    // The open list's items go to the same parent, as the combo box's.
    SendMessage(combo, CB_SETMINVISIBLE, 5, 0);
    SendMessage(combo, CB_SETDROPPEDWIDTH, 245, 0);
    draws.clear();
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    PumpUntilIdle();
    RECT dropped {};
    SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.right - dropped.left, 245);
    // Two rows of 20 plus 2 make 42. With just two items, neither the 200 given at creation nor
    // the minimum of 5 visible items makes the list taller.
    EXPECT_EQ(dropped.bottom - dropped.top, 2 * 20 + 2);
    bool listItem = false;
    // Searches all the drawings, since their order is not what matters here. The item must name
    // the box and not the list as its window, and the field's own drawings are left out by their
    // flag.
    for (auto& d : draws)
        listItem = listItem || (!(d.itemState & ODS_COMBOBOXEDIT) && d.hwndItem == combo && d.itemID == 0);
    EXPECT_TRUE(listItem);
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ComboBoxTest, FocusLeavingTheBoxOrItsEditIsReportedOnce)
{
    HWND combo = MakeCombo(CBS_DROPDOWN | CBS_HASSTRINGS, { "a", "b" });
    HWND other = MakeControl(m_parent, "Button", "x", BS_PUSHBUTTON, 200, 10, 50, 20, 9);
    SetFocus(combo);
    PumpUntilIdle();
    Click(combo, 60, 8); // into the edit: still the same box
    SetFocus(other);
    PumpUntilIdle();
    // Uses Codes() and not ComboCodes(), which drops the focus codes. Moving from the box into its
    // own edit must add nothing between the two.
    EXPECT_EQ(Codes(combo), (std::vector<int> { CBN_SETFOCUS, CBN_KILLFOCUS }));
    // An open list closes when the focus goes.
    SetFocus(combo);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    SetFocus(other);
    PumpUntilIdle();
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
}

namespace {

// A window procedure is a plain function and cannot capture a test's locals, so the count and the
// replaced procedure live here.
int g_listColourRequests = 0;
WNDPROC g_comboProc = nullptr;

// Counts the list's colour requests as they reach the box and passes everything on. Without that,
// the box could not hand the request to its parent, which the test checks as well.
LRESULT CALLBACK CountingComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CTLCOLORLISTBOX)
        ++g_listColourRequests;
    return CallWindowProc(g_comboProc, hwnd, msg, wParam, lParam);
}

} // namespace

TEST_F(ComboBoxTest, TheOpenListAsksTheBoxForItsColours)
{
    // The list is a pop-up owned by the top-level window; its colours still
    // come through the box, which a subclass of the box may answer.
    HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_HASSTRINGS, { "one", "two" });
    g_listColourRequests = 0;
    // The call returns the procedure it replaces. The counting procedure forwards to that one, and
    // it is put back at the end, before TearDown destroys the box.
    g_comboProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingComboProc)));
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    PumpUntilIdle();
    EXPECT_GT(g_listColourRequests, 0);
    bool parentAsked = false;
    // A colour request carries the asking window in lParam. Comparing it with the list's handle
    // shows that the request came from this list.
    for (const auto& note : Notes())
        parentAsked = parentAsked || (note.msg == WM_CTLCOLORLISTBOX && note.lParam == reinterpret_cast<LPARAM>(ListOf(combo)));
    EXPECT_TRUE(parentAsked) << "the box passes the request on to its parent";
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    SetWindowLongPtr(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_comboProc));
}

// A closed, focused box steps its choice with the wheel turned over it; the
// same wheel turned over a label or the window's own space reaches it only
// because nothing there took it, and leaves the choice alone.
TEST_F(ComboBoxTest, TheWheelStepsTheFocusedBoxOnlyUnderThePointer)
{
    HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_HASSTRINGS, { "red", "green", "blue" });
    HWND label = MakeControl(m_parent, "Static", "A label", 0, 10, 120, 120, 20, 9);
    PumpUntilIdle();
    auto screen = [](HWND hwnd, POINT at) {
        ClientToScreen(hwnd, &at);
        return at;
    };
    const struct {
        const char* name;
        POINT at;
        LRESULT chosen;
    } cases[] = {
        { "over the box", screen(combo, { 20, 8 }), 1 },
        { "over a label", screen(label, { 20, 10 }), 0 },
        { "over the window's own space", screen(m_parent, { 300, 250 }), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass starts again from item 0, so a result of 1 means that the wheel turned one
        // step down and 0 that the box left its choice alone.
        SendMessage(combo, CB_SETCURSEL, 0, 0);
        SetFocus(combo);
        InjectMouse(WM_MOUSEMOVE, c.at);
        InjectWheel(c.at, -WHEEL_DELTA);
        PumpUntilIdle();
        EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), c.chosen);
    }
}
