/*
 * Drives a report-style list view with messages and injected input, then compares its state, its
 * painted pixels and the notifications its parent logged. MakeList builds the same two-column list
 * for every test, and Text, State, ItemRect and ClickItem wrap the messages used to look at it or
 * act on it. Input is only queued when injected, so the message loop has to be pumped before
 * results are read. Where a test counts notifications from one step, it clears the parent's log
 * just before that step. A handler set as onNotify lets a test answer the list as its parent
 * would.
 */
#include "ComctlTestSupport.h"
#include "test_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using namespace comctltest;

namespace {

// Row i reads "item i" and "/photos/i" and carries the lParam 100 + i, which lets a test recognise
// a row after sorting or deleting. The columns span x 0 to 99 and 100 to 279, and the click
// positions in the tests rely on that.
HWND MakeList(Parent& parent, DWORD style = LVS_REPORT | LVS_SHOWSELALWAYS, DWORD exStyle = 0, int rows = 3)
{
    HWND list = parent.Child(WC_LISTVIEW, style, 0, 0, 300, 200);
    // The same value serves as mask and as new styles, so the styles asked for are switched on.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, exStyle, exStyle);
    AddColumns(list, { { "Name", 100 }, { "Path", 180 } });
    for (int i = 0; i < rows; ++i)
        AddRow(list, { "item " + std::to_string(i), "/photos/" + std::to_string(i) }, 100 + i);
    lum::user::PumpUntilIdle();
    return list;
}

std::string Text(HWND list, int item, int sub)
{
    // Zeroed so that a message that writes nothing yields an empty string instead of stray bytes.
    char buffer[64] = {};
    LVITEM lv;
    lv.iSubItem = sub;
    lv.pszText = buffer;
    lv.cchTextMax = sizeof buffer;
    SendMessage(list, LVM_GETITEMTEXT, item, reinterpret_cast<LPARAM>(&lv));
    return buffer;
}

UINT State(HWND list, int item, UINT mask = 0xFFFF)
{
    return static_cast<UINT>(SendMessage(list, LVM_GETITEMSTATE, item, mask));
}

RECT ItemRect(HWND list, int item, int code = LVIR_BOUNDS)
{
    RECT r {};
    // The message reads the wanted part of the item from left and then overwrites the whole
    // rectangle with the answer.
    r.left = code;
    SendMessage(list, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r));
    return r;
}

// Clicks at the middle height of the row. The default x of 40 lies in the first column, to the
// right of the check box, so it selects without toggling.
void ClickItem(HWND list, int item, int x = 40)
{
    RECT r = ItemRect(list, item);
    Click(list, x, (r.top + r.bottom) / 2);
}

TEST(ListView, SpaceTogglesTheCheckBoxAndReportsTheChange)
{
    Parent parent;
    HWND list = MakeList(parent, LVS_REPORT | LVS_SHOWSELALWAYS, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    // The check mark is kept as a state image index in the bits from 12 up: index 1 (0x1000) is
    // unchecked and index 2 (0x2000) is checked.
    EXPECT_EQ(State(list, 0, LVIS_STATEIMAGEMASK), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(1))) << "unchecked";
    // Space acts on the focused row, so row 1 has to be clicked first.
    ClickItem(list, 1);
    EXPECT_EQ(State(list, 1, LVIS_SELECTED | LVIS_FOCUSED), static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));

    // The click has already sent change notifications of its own; clearing them lets the counts
    // below stand for the Space key alone.
    parent.Log().clear();
    Key(VK_SPACE);
    EXPECT_EQ(State(list, 1, LVIS_STATEIMAGEMASK), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2))) << "checked";
    auto changing = parent.Only(WM_NOTIFY, LVN_ITEMCHANGING);
    auto changed = parent.Only(WM_NOTIFY, LVN_ITEMCHANGED);
    ASSERT_EQ(changing.size(), 1u);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].list.iItem, 1);
    EXPECT_EQ(changed[0].list.uChanged, static_cast<UINT>(LVIF_STATE));
    EXPECT_EQ(changed[0].list.uOldState & LVIS_STATEIMAGEMASK, static_cast<UINT>(INDEXTOSTATEIMAGEMASK(1)));
    EXPECT_EQ(changed[0].list.uNewState & LVIS_STATEIMAGEMASK, static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)));
    EXPECT_EQ(changed[0].list.lParam, 101);
    EXPECT_EQ(parent.Only(WM_NOTIFY, LVN_KEYDOWN).size(), 1u);

    Key(VK_SPACE);
    EXPECT_EQ(State(list, 1, LVIS_STATEIMAGEMASK), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(1)));

    // A click on the box itself toggles it; a parent refusing the change keeps it.
    RECT box = ItemRect(list, 2, LVIR_BOUNDS);
    // Eight pixels in from the row's left edge hits the box itself, unlike the x of 40 that
    // ClickItem uses.
    Click(list, box.left + 8, (box.top + box.bottom) / 2);
    EXPECT_EQ(State(list, 2, LVIS_STATEIMAGEMASK), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)));
    // The comparison yields 1 only for LVN_ITEMCHANGING, and a nonzero answer to that notification
    // refuses the change. The second click therefore leaves the box checked.
    parent.onNotify = [](NMHDR* hdr) -> LRESULT { return hdr->code == static_cast<UINT>(LVN_ITEMCHANGING); };
    Click(list, box.left + 8, (box.top + box.bottom) / 2 + 0);
    EXPECT_EQ(State(list, 2, LVIS_STATEIMAGEMASK), static_cast<UINT>(INDEXTOSTATEIMAGEMASK(2)));
}

// Positive when b is larger, which puts larger parameters first: 100, 101, 102 become 102, 101,
// 100. The narrowing to int is harmless for differences this small.
int CALLBACK ByParamDescending(LPARAM a, LPARAM b, LPARAM)
{
    return static_cast<int>(b - a);
}

TEST(ListView, ItemsSubItemsSearchAndSort)
{
    Parent parent;
    HWND list = MakeList(parent);
    EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(Text(list, 2, 0), "item 2");
    EXPECT_EQ(Text(list, 2, 1), "/photos/2");
    LVITEM item;
    item.mask = LVIF_PARAM;
    item.iItem = 1;
    ASSERT_TRUE(SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 101);

    LVFINDINFO find;
    find.flags = LVFI_PARAM;
    find.lParam = 102;
    // A start of -1 searches from the first row. Row 2 carries 100 + 2 = 102.
    EXPECT_EQ(SendMessage(list, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 2);
    find.flags = LVFI_PARTIAL | LVFI_STRING;
    // The upper-case text has to find "item 1", so the search ignores case.
    find.psz = "ITEM 1";
    EXPECT_EQ(SendMessage(list, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);

    LVITEM state;
    state.state = LVIS_SELECTED;
    state.stateMask = LVIS_SELECTED;
    // Index -1 applies the state to all rows at once.
    SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 3);
    // The search begins after the given index: -1 finds row 0, while starting at 0 skips row 0 and
    // finds row 1.
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, 0, LVNI_SELECTED), 1);

    SendMessage(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(ByParamDescending));
    EXPECT_EQ(Text(list, 0, 0), "item 2");
    EXPECT_EQ(Text(list, 0, 1), "/photos/2") << "sub-items move with their item";

    parent.Log().clear();
    // Reversing three rows leaves the middle one in place, so index 1 still holds the row with
    // parameter 101.
    EXPECT_TRUE(SendMessage(list, LVM_DELETEITEM, 1, 0));
    auto deleted = parent.Only(WM_NOTIFY, LVN_DELETEITEM);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].list.lParam, 101);
    // Two rows are left, so index 7 is out of range and must be refused.
    EXPECT_FALSE(SendMessage(list, LVM_DELETEITEM, 7, 0));
    SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(parent.Only(WM_NOTIFY, LVN_DELETEALLITEMS).size(), 1u);
}

TEST(ListView, MouseKeysAndHeader)
{
    Parent parent;
    HWND list = MakeList(parent, LVS_REPORT | LVS_SHOWSELALWAYS, LVS_EX_FULLROWSELECT, 5);
    ClickItem(list, 1, 200); // full-row select: the second column selects too
    EXPECT_EQ(State(list, 1, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
    auto clicks = parent.Only(WM_NOTIFY, NM_CLICK);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].activate.iItem, 1);
    EXPECT_EQ(clicks[0].activate.iSubItem, 1);

    SetFocus(list);
    // Shift has to stay down across both Down presses, so its press and release are injected
    // separately around them. From the clicked row 1 the selection grows to rows 1, 2 and 3, with
    // the focus on 3.
    lum::user::InjectKey(VK_SHIFT, true);
    lum::user::InjectKey(VK_DOWN, true);
    lum::user::InjectKey(VK_DOWN, false);
    lum::user::InjectKey(VK_DOWN, true);
    lum::user::InjectKey(VK_DOWN, false);
    lum::user::InjectKey(VK_SHIFT, false);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 3) << "shift extends from the mark";
    EXPECT_EQ(State(list, 3, LVIS_FOCUSED), static_cast<UINT>(LVIS_FOCUSED));
    // Without Shift the move drops the extended selection and leaves just row 0 selected.
    Key(VK_HOME);
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    EXPECT_EQ(State(list, 0, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));

    parent.Log().clear();
    RECT r = ItemRect(list, 4);
    // Spells out a double-click as the list would receive it: press, release, double-click in
    // place of the second press, release.
    lum::user::InjectMouse(WM_LBUTTONDOWN, ScreenPoint(list, 40, (r.top + r.bottom) / 2));
    lum::user::InjectMouse(WM_LBUTTONUP, ScreenPoint(list, 40, (r.top + r.bottom) / 2));
    lum::user::InjectMouse(WM_LBUTTONDBLCLK, ScreenPoint(list, 40, (r.top + r.bottom) / 2));
    lum::user::InjectMouse(WM_LBUTTONUP, ScreenPoint(list, 40, (r.top + r.bottom) / 2));
    lum::user::PumpUntilIdle();
    auto doubles = parent.Only(WM_NOTIFY, NM_DBLCLK);
    ASSERT_EQ(doubles.size(), 1u);
    EXPECT_EQ(doubles[0].activate.iItem, 4);
    EXPECT_EQ(parent.Only(WM_NOTIFY, LVN_ITEMACTIVATE).size(), 1u);

    // The header: a click reports the column; dragging a divider resizes it.
    Click(list, 150, 5);
    // A y of 5 falls in the header, and x = 150 lies in the second column, reported as index 1.
    auto columns = parent.Only(WM_NOTIFY, LVN_COLUMNCLICK);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns[0].list.iSubItem, 1);
    // The divider sits at the first column's right edge, x = 100. Pulling it 30 pixels to the
    // right has to give a width of 130.
    lum::user::InjectMouse(WM_LBUTTONDOWN, ScreenPoint(list, 100, 5));
    lum::user::InjectMouse(WM_MOUSEMOVE, ScreenPoint(list, 130, 5), MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, ScreenPoint(list, 130, 5));
    lum::user::PumpUntilIdle();
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0), 130);

    LVHITTESTINFO hit;
    r = ItemRect(list, 2);
    // After the resize the second column starts at 130, so x = 150 still falls in it.
    hit.pt = { 150, (r.top + r.bottom) / 2 };
    EXPECT_EQ(SendMessage(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);
    EXPECT_EQ(hit.iSubItem, 1);
}

TEST(ListView, CustomDrawColoursEachItem)
{
    Parent parent;
    std::vector<DWORD_PTR> items;
    // Set before the list is created, so that its very first painting already goes through the
    // handler.
    parent.onNotify = [&](NMHDR* hdr) -> LRESULT {
        if (hdr->code != static_cast<UINT>(NM_CUSTOMDRAW))
            return 0;
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
        // The per-item stage arrives only if the stage for the whole control asks for it with this
        // answer.
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            items.push_back(cd->nmcd.dwItemSpec);
            // The list reads the colour back from the structure after the handler returns, so
            // setting it here is enough to recolour row 1.
            if (cd->nmcd.dwItemSpec == 1)
                cd->clrTextBk = RGB(255, 0, 0);
        }
        return CDRF_DODEFAULT;
    };
    HWND list = MakeList(parent);
    InvalidateRect(list, nullptr, TRUE);
    lum::user::PumpUntilIdle();
    // The list may have been painted more than once by now; only the first pass, rows 0 to 2 in
    // order, is looked at.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], 0u);
    EXPECT_EQ(items[2], 2u);
    QImage shown = lum::user::GrabWindow(list);
    RECT r = ItemRect(list, 1);
    // x = 250 is in the second column, so red there shows that the colour fills the row beyond the
    // first cell.
    EXPECT_EQ(shown.pixelColor(250, r.top + 1), QColor(255, 0, 0));
    RECT other = ItemRect(list, 2);
    EXPECT_NE(shown.pixelColor(250, other.top + 1), QColor(255, 0, 0));
}

TEST(ListView, InfoTipsAskTheParent)
{
    Parent parent;
    static char tipText[] = "the full path";
    parent.onNotify = [&](NMHDR* hdr) -> LRESULT {
        if (hdr->code == static_cast<UINT>(LVN_GETINFOTIP)) {
            auto* tip = reinterpret_cast<NMLVGETINFOTIP*>(hdr);
            // The buffer works both ways: it arrives holding the item's text, and what the handler
            // leaves in it, within cchTextMax, becomes the tip.
            EXPECT_STREQ(tip->pszText, "item 1") << "offered the item's own text";
            std::snprintf(tip->pszText, static_cast<size_t>(tip->cchTextMax), "%s", tipText);
        }
        return 0;
    };
    HWND list = MakeList(parent, LVS_REPORT, LVS_EX_INFOTIP);
    RECT r = ItemRect(list, 1);
    lum::user::InjectMouse(WM_MOUSEMOVE, ScreenPoint(list, 30, (r.top + r.bottom) / 2));
    lum::user::PumpUntilIdle();
    HWND tip = reinterpret_cast<HWND>(SendMessage(list, LVM_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tip, nullptr);
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 20);
    // One pixel along, still on row 1, gives the list a fresh move after the delay has been cut to
    // 20 ms.
    lum::user::InjectMouse(WM_MOUSEMOVE, ScreenPoint(list, 31, (r.top + r.bottom) / 2));
    lum::test::PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }, 600, "the item's tip");
    // Both moves were over the same row, yet the parent is asked only once.
    EXPECT_EQ(parent.Only(WM_NOTIFY, LVN_GETINFOTIP).size(), 1u);
    EXPECT_TRUE(IsWindowVisible(tip));
}

// The wheel moves other rows under a shown tip: the tip goes, and the next
// move of the pointer shows the tip of the row now under it, not the old one.
TEST(ListView, ATipGoesWhenTheRowsScrollUnderIt)
{
    Parent parent;
    std::vector<int> asked;
    parent.onNotify = [&](NMHDR* hdr) -> LRESULT {
        if (hdr->code == static_cast<UINT>(LVN_GETINFOTIP))
            asked.push_back(reinterpret_cast<NMLVGETINFOTIP*>(hdr)->iItem);
        return 0;
    };
    // Sixty rows are more than the 200 pixel high list can show, so the wheel has something to
    // scroll.
    HWND list = MakeList(parent, LVS_REPORT, LVS_EX_INFOTIP, 60);
    RECT r = ItemRect(list, 1);
    const POINT at = ScreenPoint(list, 30, (r.top + r.bottom) / 2);
    lum::user::InjectMouse(WM_MOUSEMOVE, at);
    lum::user::PumpUntilIdle();
    HWND tip = reinterpret_cast<HWND>(SendMessage(list, LVM_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tip, nullptr);
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 20);
    lum::user::InjectMouse(WM_MOUSEMOVE, POINT { at.x + 1, at.y });
    lum::test::PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }, 600, "the item's tip");
    ASSERT_EQ(asked, (std::vector<int> { 1 }));

    // A negative delta turns the wheel towards the user and scrolls down. The pointer itself stays
    // put; only the rows under it change.
    lum::user::InjectWheel(POINT { at.x + 1, at.y }, -WHEEL_DELTA);
    lum::user::PumpUntilIdle();
    const int top = static_cast<int>(SendMessage(list, LVM_GETTOPINDEX, 0, 0));
    ASSERT_GT(top, 0) << "the wheel scrolled the list";
    EXPECT_FALSE(IsWindowVisible(tip)) << "the tip of a row that moved away stays";

    lum::user::InjectMouse(WM_MOUSEMOVE, POINT { at.x + 2, at.y });
    lum::test::PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }, 600, "the new row's tip");
    // The pointer was on row 1 while the top row was 0, so it is now one row below the new top:
    // with a top of 3 it would be on row 4.
    EXPECT_EQ(asked.back(), top + 1) << "the tip names the row under the pointer";
}

TEST(ListView, ScrollsToShowItems)
{
    Parent parent;
    HWND list = MakeList(parent, LVS_REPORT, 0, 200);
    int page = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GT(page, 3);
    SendMessage(list, LVM_ENSUREVISIBLE, 150, FALSE);
    // Scrolling down goes just far enough to make row 150 the last full row. With 10 rows to a
    // page the top would be 150 - 10 + 1 = 141.
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 150 - page + 1);
    RECT r = ItemRect(list, 150);
    LVHITTESTINFO hit;
    hit.pt = { 20, (r.top + r.bottom) / 2 };
    EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 150);
    // The high word carries the scroll position, which in report view is the index of the top row.
    SendMessage(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 20), 0);
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 20);
    hit.pt = { 20, 3 };
    EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ABOVE)) << "the header is above the items";
}

} // namespace
