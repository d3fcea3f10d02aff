/*
 * Drives a tree-view control through window messages and checks its answers, the notifications its
 * parent logs and, in the last test, the painted pixels. The helpers each wrap one message or a
 * short walk, so results are read back from the control itself and not from a copy kept by the
 * test. Every test builds its own Parent and tree, so tests don't depend on one another. Inside a
 * test the steps do: item handles, selection, scroll position and open items carry over, so
 * reordering steps changes what later checks should see. Notification counts also depend on where
 * the parent's log was last cleared.
 */
#include "ComctlTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace comctltest;

namespace {

// Inserts one item and returns its handle. The default children value of -3 means "not given": 0,
// 1 and the special values -1 (I_CHILDRENCALLBACK) and -2 all have a meaning to the control, so
// the marker has to lie outside them.
HTREEITEM Add(HWND tree, HTREEITEM parent, const char* text, HTREEITEM after = TVI_LAST, LPARAM param = 0,
              int children = -3)
{
    TVINSERTSTRUCT ins;
    ins.hParent = parent;
    ins.hInsertAfter = after;
    // The mask names the fields the control may read. Everything else in the structure stays
    // unset, and cChildren is ignored unless its flag is present.
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | (children != -3 ? TVIF_CHILDREN : 0);
    ins.item.pszText = const_cast<LPSTR>(text);
    ins.item.lParam = param;
    ins.item.cChildren = children;
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
}

// The relation goes in wParam and the starting item in lParam. Codes such as TVGN_CARET and
// TVGN_FIRSTVISIBLE need no starting item, hence the null default; a null result means there is no
// such item.
HTREEITEM Next(HWND tree, UINT code, HTREEITEM item = nullptr)
{
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// Reads an item's text back through the control. The buffer starts zeroed, so a call that writes
// nothing yields an empty string, and text beyond 63 characters would be cut.
std::string TextOf(HWND tree, HTREEITEM item)
{
    char buffer[64] = {};
    TVITEM tv;
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buffer;
    tv.cchTextMax = sizeof buffer;
    SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&tv));
    return buffer;
}

// Joins the texts of the direct children in sibling order, giving for example "a,b,c", so one
// comparison checks both content and order. Grandchildren are not visited, and a parent without
// children gives an empty string.
std::string Children(HWND tree, HTREEITEM parent)
{
    std::string out;
    for (HTREEITEM c = Next(tree, TVGN_CHILD, parent); c; c = Next(tree, TVGN_NEXT, c))
        out += (out.empty() ? "" : ",") + TextOf(tree, c);
    return out;
}

// Returns whether the control reported success, which lets tests tell a real change from a request
// that had nothing to do. Pass TVE_COLLAPSE to close an item.
bool Expand(HWND tree, HTREEITEM item, UINT code = TVE_EXPAND)
{
    return SendMessage(tree, TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)) != 0;
}

// TVM_GETITEMRECT takes the item handle in the first bytes of the same RECT it fills, and memcpy
// puts it there without an aliasing cast. The result is in client coordinates: the label alone by
// default, the whole row when textOnly is FALSE. The message's return value is dropped, so ask
// only for items that have a visible row.
RECT ItemRect(HWND tree, HTREEITEM item, BOOL textOnly = TRUE)
{
    RECT r {};
    std::memcpy(static_cast<void*>(&r), &item, sizeof item); // the item goes in where the rectangle comes out
    SendMessage(tree, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&r));
    return r;
}

// TVS_LINESATROOT together with TVS_HASBUTTONS gives root items a button cell too, which the click
// test on a root folder relies on.
const DWORD kStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

TEST(TreeView, InsertionPlacesNavigationAndItemData)
{
    Parent parent;
    HWND tree = parent.Child(WC_TREEVIEW, kStyle, 0, 0, 300, 250);
    ASSERT_NE(tree, nullptr);
    // Inserted out of order so that each position counts: "b", then "a,b", then "a,b,d", and
    // finally c placed after b gives "a,b,c,d".
    HTREEITEM b = Add(tree, TVI_ROOT, "b", TVI_LAST, 2);
    HTREEITEM a = Add(tree, TVI_ROOT, "a", TVI_FIRST, 1);
    HTREEITEM d = Add(tree, TVI_ROOT, "d");
    HTREEITEM c = Add(tree, TVI_ROOT, "c", b);
    EXPECT_EQ(Children(tree, TVI_ROOT), "a,b,c,d");
    // TVI_SORT places each new item among the existing siblings: a1 goes before B2 and C3 after
    // it. A plain byte comparison would give "B2,C3,a1" instead.
    HTREEITEM child = Add(tree, b, "B2", TVI_SORT);
    Add(tree, b, "a1", TVI_SORT);
    Add(tree, b, "C3", TVI_SORT);
    EXPECT_EQ(Children(tree, b), "a1,B2,C3") << "sorted without regard to case";
    // Four root items and three children; items under a collapsed parent count too.
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 7);

    struct Case { UINT code; HTREEITEM from; HTREEITEM expected; };
    // b is still collapsed here, so the row after b is c and the last visible row is d. The null
    // results cover the first sibling, a root item's parent and a caret before anything is
    // selected.
    const Case cases[] = {
        { TVGN_ROOT, nullptr, a },       { TVGN_NEXT, a, b },       { TVGN_PREVIOUS, a, nullptr },
        { TVGN_PARENT, child, b },       { TVGN_PARENT, a, nullptr }, { TVGN_CHILD, nullptr, a },
        { TVGN_NEXTVISIBLE, b, c },      { TVGN_PREVIOUSVISIBLE, c, b }, { TVGN_LASTVISIBLE, nullptr, d },
        { TVGN_FIRSTVISIBLE, nullptr, a }, { TVGN_CARET, nullptr, nullptr },
    };
    for (const auto& k : cases)
        EXPECT_EQ(Next(tree, k.code, k.from), k.expected) << "code " << k.code;
    Expand(tree, b);
    EXPECT_EQ(Next(tree, TVGN_NEXTVISIBLE, b), Next(tree, TVGN_CHILD, b)) << "an expanded item's children show";

    TVITEM tv;
    // One call changes four properties. stateMask limits the state change to the bold bit, so
    // other state bits keep their values.
    tv.mask = TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_TEXT;
    tv.hItem = c;
    tv.lParam = 33;
    tv.iImage = 4;
    tv.state = TVIS_BOLD;
    tv.stateMask = TVIS_BOLD;
    tv.pszText = const_cast<LPSTR>("cee");
    ASSERT_TRUE(SendMessage(tree, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&tv)));
    TVITEM back;
    // Text is left out of this mask, so pszText can stay unset; TextOf reads the text separately.
    back.mask = TVIF_PARAM | TVIF_STATE | TVIF_IMAGE;
    back.hItem = c;
    back.stateMask = 0xFFFF;
    ASSERT_TRUE(SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&back)));
    EXPECT_EQ(back.lParam, 33);
    EXPECT_EQ(back.iImage, 4);
    EXPECT_EQ(back.state & TVIS_BOLD, static_cast<UINT>(TVIS_BOLD));
    EXPECT_EQ(TextOf(tree, c), "cee");
    // An arbitrary value instead of a real handle. The control has to recognise that it owns no
    // such item and return false, not follow the value as a pointer.
    back.hItem = reinterpret_cast<HTREEITEM>(0x1234);
    EXPECT_FALSE(SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&back))) << "not an item";

    // Deleting a subtree reports every item, children before their parent.
    parent.Log().clear();
    ASSERT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b)));
    auto deleted = parent.Only(WM_NOTIFY, TVN_DELETEITEM);
    // Three children plus b itself. The notification for b still carries its lParam of 2, which is
    // what a parent would need to release data attached to the item.
    ASSERT_EQ(deleted.size(), 4u);
    EXPECT_EQ(deleted.back().tree.itemOld.hItem, b);
    EXPECT_EQ(deleted.back().tree.itemOld.lParam, 2);
    EXPECT_EQ(Children(tree, TVI_ROOT), "a,cee,d");
    EXPECT_FALSE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b))) << "already gone";
    // TVI_ROOT stands for the whole tree, so this empties the control.
    SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 0);
}

TEST(TreeView, ExpansionNotifiesAndFillsOnDemand)
{
    Parent parent;
    HWND tree = parent.Child(WC_TREEVIEW, kStyle, 0, 0, 300, 250);
    // With I_CHILDRENCALLBACK the control asks the parent through TVN_GETDISPINFO whether the item
    // has children, while the 0 given to the next item states outright that it has none.
    HTREEITEM folder = Add(tree, TVI_ROOT, "folder", TVI_LAST, 10, I_CHILDRENCALLBACK);
    HTREEITEM empty = Add(tree, TVI_ROOT, "empty", TVI_LAST, 11, 0);
    int asked = 0;
    bool refuse = false;
    // The returned value is the answer to the notification. The lambda captures by reference, so
    // setting refuse later in the test changes the answer without installing a new handler.
    parent.onNotify = [&](NMHDR* hdr) -> LRESULT {
        if (hdr->code == static_cast<UINT>(TVN_GETDISPINFO)) {
            auto* info = reinterpret_cast<NMTVDISPINFO*>(hdr);
            if (info->item.mask & TVIF_CHILDREN) {
                ++asked;
                info->item.cChildren = 1;
            }
        }
        // This arrives before the item opens, so children added here are already present when the
        // control expands it. The check for an existing child keeps a later opening from adding
        // "one" and "two" again.
        if (hdr->code == static_cast<UINT>(TVN_ITEMEXPANDING)) {
            auto* nm = reinterpret_cast<NMTREEVIEW*>(hdr);
            // Children are listed the first time the item opens.
            if (nm->action == TVE_EXPAND && !Next(tree, TVGN_CHILD, nm->itemNew.hItem)) {
                Add(tree, nm->itemNew.hItem, "one");
                Add(tree, nm->itemNew.hItem, "two");
            }
            // A nonzero answer to TVN_ITEMEXPANDING stops the change; zero lets it go ahead.
            return refuse;
        }
        return 0;
    };
    EXPECT_TRUE(Expand(tree, folder));
    EXPECT_GT(asked, 0) << "the callback answered whether it has children";
    EXPECT_EQ(Children(tree, folder), "one,two");
    auto expanding = parent.Only(WM_NOTIFY, TVN_ITEMEXPANDING);
    ASSERT_EQ(expanding.size(), 1u);
    EXPECT_EQ(expanding[0].tree.itemNew.hItem, folder);
    EXPECT_EQ(expanding[0].tree.itemNew.lParam, 10);
    EXPECT_EQ(parent.Only(WM_NOTIFY, TVN_ITEMEXPANDED).size(), 1u);
    EXPECT_TRUE(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(folder), TVIS_EXPANDED));
    EXPECT_FALSE(Expand(tree, empty)) << "nothing to expand";

    // Collapsing moves a selection inside to the collapsed item.
    HTREEITEM two = Next(tree, TVGN_NEXT, Next(tree, TVGN_CHILD, folder));
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(two));
    parent.Log().clear();
    Expand(tree, folder, TVE_COLLAPSE);
    EXPECT_EQ(Next(tree, TVGN_CARET), folder);
    EXPECT_TRUE(parent.Only(WM_NOTIFY, TVN_ITEMEXPANDING).empty()) << "messages notify only the first time";
    EXPECT_EQ(Next(tree, TVGN_NEXTVISIBLE, folder), empty);

    // Clicks always notify, and the parent may refuse.
    parent.Log().clear();
    refuse = true;
    RECT r = ItemRect(tree, folder);
    int indent = static_cast<int>(SendMessage(tree, TVM_GETINDENT, 0, 0));
    // With no image list the button cell sits directly left of the label and is one indent wide,
    // so half an indent back hits its middle: a label at 23 with an indent of 20 gives x = 13.
    Click(tree, r.left - indent / 2, (r.top + r.bottom) / 2); // the button cell
    EXPECT_EQ(parent.Only(WM_NOTIFY, TVN_ITEMEXPANDING).size(), 1u);
    EXPECT_FALSE(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(folder), TVIS_EXPANDED));
    refuse = false;
    // The same click with only the answer changed, which shows that the parent's refusal alone
    // kept the folder closed. The folder's row has not moved, so the old rectangle still fits.
    Click(tree, r.left - indent / 2, (r.top + r.bottom) / 2);
    EXPECT_TRUE(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(folder), TVIS_EXPANDED));
}

TEST(TreeView, MouseClicksSelectDragsAndKeysMove)
{
    Parent parent;
    HWND tree = parent.Child(WC_TREEVIEW, kStyle, 0, 0, 300, 250);
    HTREEITEM a = Add(tree, TVI_ROOT, "alpha", TVI_LAST, 1);
    HTREEITEM b = Add(tree, TVI_ROOT, "beta", TVI_LAST, 2);
    HTREEITEM b1 = Add(tree, b, "beta one", TVI_LAST, 3);
    lum::user::PumpUntilIdle();

    // This rectangle is used again for the drag below. That works because "beta one" stays hidden
    // until the key steps, so no row moves in between.
    RECT rb = ItemRect(tree, b);
    Click(tree, rb.left + 5, (rb.top + rb.bottom) / 2);
    // Only these three codes are kept, so other notifications arriving in between don't disturb
    // the order check. NM_CLICK has to come first because its answer decides whether the selection
    // changes at all.
    std::vector<UINT> codes;
    for (auto& r : parent.Only(WM_NOTIFY))
        if (r.code == static_cast<UINT>(NM_CLICK) || r.code == static_cast<UINT>(TVN_SELCHANGING)
            || r.code == static_cast<UINT>(TVN_SELCHANGED))
            codes.push_back(r.code);
    EXPECT_EQ(codes, (std::vector<UINT> { static_cast<UINT>(NM_CLICK), static_cast<UINT>(TVN_SELCHANGING),
                                          static_cast<UINT>(TVN_SELCHANGED) }));
    auto changed = parent.Only(WM_NOTIFY, TVN_SELCHANGED);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].tree.action, static_cast<UINT>(TVC_BYMOUSE));
    EXPECT_EQ(changed[0].tree.itemNew.hItem, b);
    EXPECT_EQ(changed[0].tree.itemOld.hItem, nullptr);
    EXPECT_EQ(Next(tree, TVGN_CARET), b);

    // A parent that handles NM_CLICK keeps the selection where it is.
    parent.onNotify = [](NMHDR* hdr) -> LRESULT { return hdr->code == static_cast<UINT>(NM_CLICK); };
    RECT ra = ItemRect(tree, a);
    Click(tree, ra.left + 5, (ra.top + ra.bottom) / 2);
    EXPECT_EQ(Next(tree, TVGN_CARET), b);
    parent.onNotify = nullptr;

    // Pressing on an item and moving away starts a drag instead of a click.
    parent.Log().clear();
    // The move happens with the button held and goes more than 20 pixels down, well past a click's
    // tolerance. The release after it must therefore produce neither NM_CLICK nor a new selection.
    lum::user::InjectMouse(WM_LBUTTONDOWN, ScreenPoint(tree, rb.left + 5, (rb.top + rb.bottom) / 2));
    lum::user::InjectMouse(WM_MOUSEMOVE, ScreenPoint(tree, rb.left + 25, rb.bottom + 20), MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, ScreenPoint(tree, rb.left + 25, rb.bottom + 20));
    lum::user::PumpUntilIdle();
    auto drags = parent.Only(WM_NOTIFY, TVN_BEGINDRAG);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].tree.itemNew.hItem, b);
    EXPECT_TRUE(parent.Only(WM_NOTIFY, NM_CLICK).empty());
    EXPECT_EQ(Next(tree, TVGN_CARET), b);

    parent.Log().clear();
    Click(tree, ra.left + 5, (ra.top + ra.bottom) / 2, WM_RBUTTONDOWN);
    EXPECT_EQ(parent.Only(WM_NOTIFY, NM_RCLICK).size(), 1u);

    // Keys: TVN_KEYDOWN first, then the move.
    SetFocus(tree);
    struct Step { UINT vk; HTREEITEM selected; bool expanded; };
    // Each step starts from the state the previous one left. From b selected and closed, Right
    // opens it, Right enters its first child, Left returns to the parent, Left closes it, Up
    // reaches alpha, and End goes to beta, the last row while its child is hidden.
    const Step steps[] = {
        { VK_RIGHT, b, true }, { VK_RIGHT, b1, true }, { VK_LEFT, b, true },
        { VK_LEFT, b, false }, { VK_UP, a, false },   { VK_END, b, false },
    };
    for (const auto& s : steps) {
        parent.Log().clear();
        Key(s.vk);
        EXPECT_EQ(Next(tree, TVGN_CARET), s.selected) << s.vk;
        EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(b), TVIS_EXPANDED) != 0, s.expanded) << s.vk;
        auto keys = parent.Only(WM_NOTIFY, TVN_KEYDOWN);
        // Has to stop the test here, since front() on an empty log would be undefined.
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(parent.Log().front().code, static_cast<UINT>(TVN_KEYDOWN));
    }
}

TEST(TreeView, TenThousandItemsExpandScrollAndHitTest)
{
    Parent parent(400, 420);
    HWND tree = parent.Child(WC_TREEVIEW, kStyle, 0, 0, 300, 400);
    std::vector<HTREEITEM> parents;
    std::vector<std::vector<HTREEITEM>> kids(100);
    // Redrawing is off during the inserts so the control needn't update its display for each of
    // the 10000 items: 100 parents with 99 children each.
    SendMessage(tree, WM_SETREDRAW, FALSE, 0);
    for (int p = 0; p < 100; ++p) {
        parents.push_back(Add(tree, TVI_ROOT, ("p" + std::to_string(p)).c_str()));
        for (int c = 0; c < 99; ++c)
            kids[p].push_back(Add(tree, parents[p], ("c" + std::to_string(c)).c_str()));
    }
    SendMessage(tree, WM_SETREDRAW, TRUE, 0);
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 10000);
    for (HTREEITEM p : parents)
        Expand(tree, p);
    lum::user::PumpUntilIdle();

    int height = static_cast<int>(SendMessage(tree, TVM_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(height, 0);
    // Row r is parent r / 100 when r % 100 == 0, else its child r % 100 - 1.
    auto itemAtRow = [&](int row) { return row % 100 == 0 ? parents[row / 100] : kids[row / 100][row % 100 - 1]; };

    // The scroll position counts rows, and it travels in the 16-bit high word of wParam. Row 5000
    // is parents[50], since every parent is open and takes up 100 rows.
    SendMessage(tree, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5000), 0);
    EXPECT_EQ(Next(tree, TVGN_FIRSTVISIBLE), itemAtRow(5000));
    TVHITTESTINFO hit;
    // Halfway into the fourth row on screen, so three rows below the top: row 5003, which is
    // kids[50][2].
    hit.pt = { 45, 3 * height + height / 2 };
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))),
              itemAtRow(5003));
    EXPECT_TRUE(hit.flags & TVHT_ONITEM);
    // The tree is only 400 pixels high, so this point lies under the client area.
    hit.pt = { 60, 500 };
    SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.flags, static_cast<UINT>(TVHT_BELOW));

    SendMessage(tree, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(Next(tree, TVGN_FIRSTVISIBLE), itemAtRow(5001));
    SendMessage(tree, WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), 0);
    // A page is the number of rows that fit. With 25 rows showing, the top goes from 5001 to 4976,
    // and the wheel notch then takes it to 4979.
    int page = static_cast<int>(SendMessage(tree, TVM_GETVISIBLECOUNT, 0, 0));
    EXPECT_EQ(Next(tree, TVGN_FIRSTVISIBLE), itemAtRow(5001 - page));
    SetFocus(tree);
    lum::user::InjectWheel(ScreenPoint(tree, 50, 50), -WHEEL_DELTA);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Next(tree, TVGN_FIRSTVISIBLE), itemAtRow(5001 - page + 3)) << "a wheel notch scrolls three rows";

    // Collapsing a parent above the top pulls the rows below it up.
    HTREEITEM top = Next(tree, TVGN_FIRSTVISIBLE);
    // This hides 99 rows above the view. For the top row to keep its item, the scroll position has
    // to drop by 99 as well, from 4979 to 4880 in the same example.
    Expand(tree, parents[10], TVE_COLLAPSE);
    EXPECT_EQ(Next(tree, TVGN_FIRSTVISIBLE), top) << "the top row keeps its item";
    RECT r = ItemRect(tree, top, FALSE);
    EXPECT_EQ(r.top, 0);

    // The last item scrolls into view at the bottom.
    HTREEITEM last = kids[99].back();
    SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(last));
    r = ItemRect(tree, last, FALSE);
    EXPECT_GE(r.top, 0);
    // 400 is the tree's height, so both checks together mean the whole row shows, not just part of
    // it.
    EXPECT_LE(r.bottom, 400);
    EXPECT_EQ(Next(tree, TVGN_LASTVISIBLE), last);
    hit.pt = { 60, (r.top + r.bottom) / 2 };
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), last);

    // Selecting an item inside a collapsed parent opens the way to it.
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(kids[10][50]));
    EXPECT_TRUE(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(parents[10]), TVIS_EXPANDED));
    // Opening the parent is not enough: the view was at the end of the list, so the control must
    // also scroll back up to this row.
    r = ItemRect(tree, kids[10][50], FALSE);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, 400);
}

// The control passes the lParam values of two items, not their handles, and a negative result puts
// the first one ahead. Comparing 2 with 3 gives 1, so the item with 3 comes first. The third
// argument is ignored.
int CALLBACK TreeByParamDescending(LPARAM a, LPARAM b, LPARAM)
{
    return static_cast<int>(b - a);
}

TEST(TreeView, SortingAndPainting)
{
    Parent parent;
    HWND tree = parent.Child(WC_TREEVIEW, kStyle, 0, 0, 300, 250);
    HTREEITEM pear = Add(tree, TVI_ROOT, "pear", TVI_LAST, 2);
    Add(tree, TVI_ROOT, "Apple", TVI_LAST, 1);
    HTREEITEM fig = Add(tree, TVI_ROOT, "fig", TVI_LAST, 3);
    SendMessage(tree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    EXPECT_EQ(Children(tree, TVI_ROOT), "Apple,fig,pear");
    TVSORTCB sort;
    sort.hParent = TVI_ROOT;
    sort.lpfnCompare = TreeByParamDescending;
    SendMessage(tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
    EXPECT_EQ(Children(tree, TVI_ROOT), "fig,pear,Apple");

    // Images come from the image list; the focused selection is highlighted.
    HIMAGELIST images = ImageList_Create(8, 8, ILC_COLOR24, 1, 1);
    // A 32-bit pixel is stored as blue, green, red and an unused byte, so 0, 0, 255, 0 is pure
    // red.
    BYTE red[8 * 8 * 4];
    for (int i = 0; i < 64; ++i) {
        red[i * 4] = 0;
        red[i * 4 + 1] = 0;
        red[i * 4 + 2] = 255;
        red[i * 4 + 3] = 0;
    }
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, red);
    ImageList_Add(images, bitmap, nullptr);
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    SetFocus(tree);
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(fig));
    lum::user::PumpUntilIdle();
    QImage shown = lum::user::GrabWindow(tree);
    // The 8-pixel image is drawn just left of the label, so a point 6 pixels before the text falls
    // inside it.
    RECT plain = ItemRect(tree, pear);
    EXPECT_EQ(shown.pixelColor(plain.left - 6, (plain.top + plain.bottom) / 2), QColor(255, 0, 0)) << "the item's image";
    RECT label = ItemRect(tree, fig);
    EXPECT_NE(shown.pixelColor(label.left - 6, (label.top + label.bottom) / 2), QColor(255, 0, 0))
        << "the selected item's image is tinted";
    QColor highlight(GetRValue(GetSysColor(COLOR_HIGHLIGHT)), GetGValue(GetSysColor(COLOR_HIGHLIGHT)),
                     GetBValue(GetSysColor(COLOR_HIGHLIGHT)));
    // Sampled in the label's top right corner, where the background shows and no letter should
    // cover it.
    EXPECT_EQ(shown.pixelColor(label.right - 2, label.top + 2), highlight);
    // A tree view doesn't destroy an image list set on it, so the test does. The window goes first
    // so that it never refers to a list that is gone.
    DestroyWindow(tree);
    ImageList_Destroy(images);
    DeleteObject(bitmap);
}

} // namespace
