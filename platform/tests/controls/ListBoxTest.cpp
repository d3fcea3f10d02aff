// List boxes: adding, sorting, finding and deleting items; single, multiple
// and extended selection by mouse and keyboard with their notifications;
// owner drawing; scrolling.
#include "ControlTestSupport.h"

#include "user/Harness.h"

#include <gtest/gtest.h>

using namespace controltest;
using namespace lum::user;

namespace {

// Drives real list boxes inside the parent window that the base fixture supplies, by list box
// messages and by injected mouse, wheel and key input. Each test builds its lists, acts on them,
// pumps the message queue so that queued input and painting are done, and then reads the state
// back with messages. Tests about notifications also compare the codes the parent recorded, so the
// record has to be emptied between steps. Expected indices follow from the order in which the
// items were added, unless the list sorts.
class ListBoxTest : public ControlTest {
protected:
    // The height is that of the whole window, border included, so the client area is smaller.
    // Lists made here share the id 5; a test that needs distinct ids calls MakeControl itself.
    HWND MakeList(DWORD style, std::initializer_list<const char*> items, int height = 100)
    {
        HWND list = MakeControl(m_parent, "ListBox", "", WS_BORDER | style, 10, 10, 150, height, 5);
        for (const char* item : items)
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        // Pumping comes before clearing, so that notifications still pending from the creation are
        // dropped too and Codes() shows only what the test causes.
        PumpUntilIdle();
        Notes().clear();
        return list;
    }
    // Clicks the middle of item i.
    void ClickItem(HWND list, int i, WPARAM keys = 0)
    {
        RECT r {};
        // A failed ASSERT leaves only this helper: the click is skipped but the calling test runs
        // on.
        ASSERT_NE(SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)), LB_ERR);
        Click(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2, keys);
    }
};

// LB_GETTEXT is given no buffer size, so an item read through this must have at most 63 characters
// besides its terminating null.
std::string ItemText(HWND list, int i)
{
    char buffer[64] {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

} // namespace

TEST_F(ListBoxTest, ItemsAreKeptSortedFoundAndDeleted)
{
    HWND list = MakeList(LBS_SORT | LBS_NOTIFY, { "pear", "Apple", "banana" });
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ItemText(list, 0), "Apple");
    EXPECT_EQ(ItemText(list, 2), "pear");
    // Item 1 is "banana"; the terminating null is not counted.
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 1, 0), 6);
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("zz")), 1); // inserts don't sort
    // The list holds four items by now (Apple, zz, banana, pear), so index 9 lies beyond the end
    // and nothing is inserted.
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);

    // The search begins at the item after `start`, and -1 means from the top. With start 2 it
    // looks at 3, 0, 1 and finally 2 itself, which is "banana".
    struct Find {
        UINT msg;
        int start;
        const char* text;
        LRESULT want;
    } finds[] = {
        { LB_FINDSTRING, -1, "BAN", 2 },        // prefix, any case
        { LB_FINDSTRING, 2, "ban", 2 },         // wraps round to the start
        { LB_FINDSTRINGEXACT, -1, "ban", LB_ERR },
        { LB_FINDSTRINGEXACT, -1, "PEAR", 3 },
        { LB_FINDSTRING, -1, "kiwi", LB_ERR },
    };
    for (const Find& f : finds)
        EXPECT_EQ(SendMessage(list, f.msg, static_cast<WPARAM>(f.start), reinterpret_cast<LPARAM>(f.text)), f.want)
            << f.text;

    SendMessage(list, LB_SETITEMDATA, 3, 77);
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 3, 0), 3);
    // The return value is the number of items left. Removing "Apple" moves "pear" from 3 to 2,
    // which the next checks rely on.
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 3);
    // The selection and the data follow their item.
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 2, 0), 77);
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("zz")), 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_TRUE(Codes(list).empty()); // the program's own changes are not reported
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, ClicksAndKeysSelectAndNotify)
{
    HWND list = MakeList(LBS_NOTIFY, { "one", "two", "three", "four" });
    ClickItem(list, 1);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Codes(list), (std::vector<int> { LBN_SETFOCUS, LBN_SELCHANGE }));
    Notes().clear();
    // Item 1 is selected already and a message reports nothing, so the two codes expected below
    // come from the keys alone: Down goes from 1 to 2, End from 2 to 3.
    SendMessage(list, LB_SETCURSEL, 1, 0);
    Key(VK_DOWN);
    Key(VK_END);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
    Key(VK_DOWN); // already at the end
    EXPECT_EQ(Codes(list), (std::vector<int> { LBN_SELCHANGE, LBN_SELCHANGE }));
    // The search goes on from "four" at 3, wraps to "one" and stops at "two", ahead of "three".
    Type(U"t");
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1); // typing finds the next item starting so
    // A double click reports LBN_DBLCLK.
    Notes().clear();
    RECT r {};
    SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    POINT pt { 20, (r.top + r.bottom) / 2 };
    ClientToScreen(list, &pt);
    // The presses are injected at one point with no pumping between, so the second counts as a
    // double click. The first moves the selection from 1 to 2, hence LBN_SELCHANGE before
    // LBN_DBLCLK.
    InjectMouse(WM_LBUTTONDOWN, pt);
    InjectMouse(WM_LBUTTONUP, pt);
    InjectMouse(WM_LBUTTONDOWN, pt);
    InjectMouse(WM_LBUTTONUP, pt);
    PumpUntilIdle();
    EXPECT_EQ(Codes(list), (std::vector<int> { LBN_SELCHANGE, LBN_DBLCLK }));
}

TEST_F(ListBoxTest, ExtendedSelectionTakesShiftAndControlClicks)
{
    HWND list = MakeList(LBS_NOTIFY | LBS_EXTENDEDSEL, { "a", "b", "c", "d", "e" });
    ClickItem(list, 1);
    // The key is held down in the injected keyboard state as well as passed in the click's flags,
    // and must be released before the next step.
    InjectKey(VK_SHIFT, true);
    ClickItem(list, 3, MK_SHIFT);
    InjectKey(VK_SHIFT, false);
    // The range runs from the anchor, item 1, to item 3.
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 3);
    InjectKey(VK_CONTROL, true);
    ClickItem(list, 2, MK_CONTROL); // toggles one off
    InjectKey(VK_CONTROL, false);
    PumpUntilIdle();
    int items[8] {};
    // The 8 is the room in the array; the result is how many indices were written, in ascending
    // order.
    ASSERT_EQ(SendMessage(list, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(items)), 2);
    EXPECT_EQ(items[0], 1);
    EXPECT_EQ(items[1], 3);
    EXPECT_EQ(SendMessage(list, LB_GETSEL, 2, 0), 0);
    ClickItem(list, 0); // a plain click selects only that one
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 1);
    // Index -1 applies the change to the whole list.
    SendMessage(list, LB_SETSEL, TRUE, -1);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 0, 0), LB_ERR); // not for multiple selection
}

TEST_F(ListBoxTest, MultipleSelectionTogglesEachItem)
{
    HWND list = MakeList(LBS_MULTIPLESEL, { "a", "b", "c" });
    ClickItem(list, 0);
    ClickItem(list, 2);
    EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 2);
    ClickItem(list, 0);
    EXPECT_EQ(SendMessage(list, LB_GETSEL, 0, 0), 0);
    Key(VK_SPACE, U" "); // the focus item is 0: space toggles it back
    EXPECT_EQ(SendMessage(list, LB_GETSEL, 0, 0), 1);
}

TEST_F(ListBoxTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheParent)
{
    std::vector<DRAWITEMSTRUCT> draws;
    // This has to be in place before the list is made, because a fixed-height owner-drawn list
    // asks for its item height while it is being created.
    SetParentReaction([&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
        if (msg == WM_MEASUREITEM) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 25;
            *result = TRUE;
            return true;
        }
        if (msg == WM_DRAWITEM) {
            // The structure is copied because the pointer is good only during the message.
            draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            *result = TRUE;
            return true;
        }
        return false;
    });
    HWND list = MakeList(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, { "x", "y" });
    EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), 25);
    // Drops the drawing done at creation, so that draws[0] and draws[1] are items 0 and 1 as
    // painted after the selection.
    draws.clear();
    SendMessage(list, LB_SETCURSEL, 1, 0);
    PumpUntilIdle();
    ASSERT_GE(draws.size(), 2u);
    const DRAWITEMSTRUCT& second = draws[1];
    EXPECT_EQ(second.CtlType, static_cast<UINT>(ODT_LISTBOX));
    EXPECT_EQ(second.itemID, 1u);
    EXPECT_EQ(second.rcItem.top, 25);
    EXPECT_TRUE(second.itemState & ODS_SELECTED);
    EXPECT_FALSE(draws[0].itemState & ODS_SELECTED);
    EXPECT_EQ(ItemText(list, 1), "y");
}

TEST_F(ListBoxTest, ALongListScrollsWithItsBarTheWheelAndTheCaret)
{
    std::vector<std::string> names;
    HWND list = MakeList(WS_VSCROLL | LBS_NOTIFY, {}, 80);
    for (int i = 0; i < 40; ++i)
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(100 + i)).c_str()));
    PumpUntilIdle();
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    EXPECT_EQ(info.nMax, 39);
    int page = static_cast<int>(info.nPage);
    EXPECT_GT(page, 2);
    SendMessage(list, LB_SETCURSEL, 30, 0);
    // Together these two checks say that item 30 lies within the visible page, wherever the list
    // chose to put it.
    EXPECT_LE(SendMessage(list, LB_GETTOPINDEX, 0, 0), 30);
    EXPECT_GT(SendMessage(list, LB_GETTOPINDEX, 0, 0) + page, 30);
    SendMessage(list, LB_SETTOPINDEX, 0, 0);
    SendMessage(list, WM_VSCROLL, SB_PAGEDOWN, 0);
    // Paging keeps one item in view: with a page of 5, the top goes from 0 to 4.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), page - 1);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), page - 1);
    POINT centre { 50, 30 };
    ClientToScreen(list, &centre);
    SetFocus(list);
    InjectWheel(centre, -WHEEL_DELTA);
    PumpUntilIdle();
    // One wheel notch moves three items.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), page - 1 + 3);
    // The last item can be scrolled to but not past.
    SendMessage(list, LB_SETTOPINDEX, 39, 0);
    // The top index is cut so that the last page is full: with a page of 5, asking for 39 gives
    // 35.
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 40 - page);
    // The low word is the item's index; the high word is 0 when the point is inside the client
    // area.
    LRESULT hit = SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(10, 2));
    EXPECT_EQ(LOWORD(hit), 40 - page);
    EXPECT_EQ(HIWORD(hit), 0);
}

// The wheel turns the list under the pointer, focused or not; where the
// pointer rests on what takes no wheel (a label, the window's own space) or
// outside the program's windows, the focused list turns, and only once.
TEST_F(ListBoxTest, TheWheelTurnsTheListUnderThePointerElseTheFocusedOne)
{
    auto makeLong = [&](int x, int id) {
        HWND list = MakeControl(m_parent, "ListBox", "", WS_BORDER | WS_VSCROLL, x, 10, 120, 80, id);
        for (int i = 0; i < 40; ++i)
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("item " + std::to_string(i)).c_str()));
        return list;
    };
    HWND focused = makeLong(10, 5);
    HWND other = makeLong(150, 6);
    HWND label = MakeControl(m_parent, "Static", "A label", 0, 10, 120, 120, 20, 7);
    PumpUntilIdle();
    auto screen = [](HWND hwnd, POINT at) {
        ClientToScreen(hwnd, &at);
        return at;
    };
    // Points are screen coordinates. One notch gives 3, so a list that got the same notch twice
    // would show 6.
    const struct {
        const char* name;
        POINT at;
        LRESULT focusedTop;
        LRESULT otherTop;
    } cases[] = {
        { "over the list without the focus", screen(other, { 40, 30 }), 0, 3 },
        { "over the focused list", screen(focused, { 40, 30 }), 3, 0 },
        { "over a label", screen(label, { 20, 10 }), 3, 0 },
        { "over the window's own space", screen(m_parent, { 300, 250 }), 3, 0 },
        { "outside the program's windows", { 20, 20 }, 3, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists and the focus are reset for each case, so no row depends on the one before.
        SendMessage(focused, LB_SETTOPINDEX, 0, 0);
        SendMessage(other, LB_SETTOPINDEX, 0, 0);
        SetFocus(focused);
        InjectMouse(WM_MOUSEMOVE, c.at);
        InjectWheel(c.at, -WHEEL_DELTA);
        PumpUntilIdle();
        EXPECT_EQ(SendMessage(focused, LB_GETTOPINDEX, 0, 0), c.focusedTop);
        EXPECT_EQ(SendMessage(other, LB_GETTOPINDEX, 0, 0), c.otherTop);
        EXPECT_EQ(GetFocus(), focused) << "the wheel moves no focus";
    }
}

TEST_F(ListBoxTest, AListShowsWholeItemsUnlessToldNotTo)
{
    HWND whole = MakeList(0, { "a", "b", "c", "d", "e", "f", "g", "h" }, 100);
    HWND free = MakeList(LBS_NOINTEGRALHEIGHT, { "a" }, 100);
    int item = static_cast<int>(SendMessage(whole, LB_GETITEMHEIGHT, 0, 0));
    RECT client {};
    GetClientRect(whole, &client);
    EXPECT_EQ(client.bottom % item, 0);
    // Less than one item's height may be lost to rounding: with items 16 high, the 98 inside the
    // border become 96.
    EXPECT_GT(client.bottom, 100 - 2 - item);
    GetClientRect(free, &client);
    EXPECT_EQ(client.bottom, 100 - 2); // the border only
    // The rounding must hold on a later resize too, not just at creation.
    MoveWindow(whole, 10, 10, 150, 60, TRUE);
    GetClientRect(whole, &client);
    EXPECT_EQ(client.bottom % item, 0);
}
