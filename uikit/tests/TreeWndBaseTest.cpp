/*
 * Drives a small TreeWndBase window with injected mouse and key input and with direct calls, then
 * checks selection, activation, layout, scrolling, painting and drag and drop. TestTree builds the
 * same seven items on each Reload and records activations and drops; the TreeWnd fixture starts
 * with them closed, DropTree with the first one open and drops accepted. Injected input has to be
 * pumped before its effect can be checked, and added or toggled rows need RecalcLayout before
 * their rectangles are read. A selection takes effect at once, while its activation follows as a
 * message after a delay, which PumpUntil waits for.
 */
#include "uikit/TreeWndBase.h"

#include "SelfTreeTestUtil.h"
#include "UiTest.h"
#include "env/PrivateMessages.h"

#include <string>
#include <vector>

namespace {

using selftreetest::PumpUntil;
using uitest::Pump;

constexpr int kRow = 30;

// A tree as the calendar and keyword bars build theirs: top-level items
// a { a1, a2, a3 }, b { b1 }, c, each row 30 pixels high.
class TestTree : public TreeWndBase {
public:
    explicit TestTree(BOOL acceptDrops = FALSE) : TreeWndBase(acceptDrops) { }

    // Replaces the whole tree and all seven item pointers, so a pointer a test copied earlier must
    // not be used afterwards. RecalcLayout comes last because Add does not position anything.
    void Reload() override
    {
        DeleteItems();
        a = Add(nullptr, "a");
        a1 = Add(a, "a1");
        a2 = Add(a, "a2");
        a3 = Add(a, "a3");
        b = Add(nullptr, "b");
        b1 = Add(b, "b1");
        c = Add(nullptr, "c");
        RecalcLayout();
    }
    BOOL Make(HWND parent, const RECT& rect)
    {
        // Windows sends double-click messages only to window classes with CS_DBLCLKS; without it
        // the second press would arrive as another plain button-down.
        return CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "tree", WS_CHILD | WS_VISIBLE, rect,
                        CWnd::FromHandle(parent), 0);
    }
    void EnableDrags() { m_startDrags = TRUE; }
    using TreeWndBase::RemoveItem;
    // Gives the item `count` more children and opens it: a tree taller than its window.
    void OpenWithRows(TreeWndItem* item, int count)
    {
        for (int i = 0; i < count; ++i)
            Add(item, "");
        // These arguments toggle: on an item that is already open the same call closes it, as the
        // Home and End test does on purpose. Both helpers therefore expect a closed item.
        ExpandItem(item, FALSE, TRUE, TRUE);
        RecalcLayout();
    }
    // Gives the item `count` more children labelled "row 1", "row 2", ... and opens it.
    void OpenWithNumberedRows(TreeWndItem* item, int count)
    {
        // Distinct labels make the rows paint differently, so a picture that is off by a whole row
        // does not pass as equal.
        for (int i = 1; i <= count; ++i)
            Add(item, ("row " + std::to_string(i)).c_str());
        ExpandItem(item, FALSE, TRUE, TRUE);
        RecalcLayout();
    }
    // Sets the mark directly, so that DragTest can be tried without a running drag.
    void SetDragItem(TreeWndItem* item) { m_marks[Mark::DragItem] = item; }
    // The centre of an item's label in client coordinates.
    POINT LabelPoint(TreeWndItem* item) const
    {
        const RECT r = item->Rect();
        const CPoint scroll = GetScrollPosition();
        // Item rectangles are in content coordinates, so the scroll position is taken off: an item
        // with its top at 30 in a tree scrolled by 8 gives y = 30 + 12 - 8 = 34. The 40 pixels go
        // past the expander column.
        return POINT { r.left + 40 - scroll.x, r.top + 12 - scroll.y };
    }
    POINT ExpanderPoint(TreeWndItem* item) const
    {
        const RECT r = item->Rect();
        const CPoint scroll = GetScrollPosition();
        // Six pixels from the left edge falls in the expander column, while LabelPoint's 40 lands
        // on the label.
        return POINT { r.left + 6 - scroll.x, r.top + 12 - scroll.y };
    }

    int activations { 0 };
    // One entry for each OnDropEx call: the target item, or null when DragTest did not answer a
    // move, and the part flags of the hit.
    std::vector<std::pair<TreeWndItem*, int>> drops;
    // Plain pointers that own nothing: the items belong to m_items or to their parent's child
    // list, and to the caller once RemoveItem has handed them out.
    TreeWndItem* a {};
    TreeWndItem* a1 {};
    TreeWndItem* a2 {};
    TreeWndItem* a3 {};
    TreeWndItem* b {};
    TreeWndItem* b1 {};
    TreeWndItem* c {};

    // As the browser's keyword tree does: the drop feedback follows the rules.
    DROPEFFECT OnDragOver(COleDataObject* data, DWORD keyState, int x, int y) override
    {
        TreeWndBase::OnDragOver(data, keyState, x, y);
        // The base class still sees the drag, but its answer is dropped in favour of the one from
        // DragTest.
        return DragTest(data, x, y, nullptr, nullptr);
    }
    DROPEFFECT OnDropEx(COleDataObject* data, DROPEFFECT, DROPEFFECT, int x, int y) override
    {
        TreeWndItem* target = nullptr;
        int parts = 0;
        // Asked before the base class handles the drop, so the record shows the state the drop
        // arrived in.
        const DROPEFFECT effect = DragTest(data, x, y, &target, &parts);
        drops.emplace_back(effect == DROPEFFECT_MOVE ? target : nullptr, parts);
        return TreeWndBase::OnDropEx(data, DROPEFFECT_MOVE, DROPEFFECT_MOVE, x, y);
    }

protected:
    // Appends at the end and answers a plain pointer, taken before ownership moves into the tree.
    // The caller lays the tree out once its rows are complete.
    TreeWndItem* Add(TreeWndItem* parent, const char* text)
    {
        auto item = std::make_unique<TreeWndItem>();
        CString label(text);
        item->SetText(&label);
        item->SetRowHeight(kRow);
        TreeWndItem* added = item.get();
        if (parent)
            parent->AddChild(std::move(item), FALSE);
        else
            m_items.push_back(std::move(item));
        return added;
    }
    LRESULT OnActivated(WPARAM, LPARAM)
    {
        ++activations;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// The tree receives its own activation message here; without this entry the counter would stay at
// 0.
BEGIN_MESSAGE_MAP(TestTree, TreeWndBase)
    ON_MESSAGE(WM_TREE_ITEM_ACTIVATED, OnActivated)
END_MESSAGE_MAP()

class TreeWnd : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The window is 240 pixels high and the three closed rows take 90, so nothing scrolls
        // until a test adds rows.
        ASSERT_TRUE(m_tree.Make(Frame(), CRect(10, 10, 250, 250)));
        m_tree.Reload();
        Pump();
    }
    // Keys reach the tree as the application's message loop hands them on:
    // through the windows' PreTranslateMessage first.
    void Key(UINT vk)
    {
        lum::user::InjectKey(vk, true);
        lum::user::InjectKey(vk, false);
        MSG msg;
        // PeekMessage does not block, so the loop ends as soon as the queue is empty.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A nonzero answer means that a window on the way from the target up to the frame has
            // consumed the message; dispatching it as well would handle the key twice.
            if (!CWnd::WalkPreTranslateTree(Frame(), &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
        Pump();
    }
    void Click(POINT point) { uitest::Click(m_tree, point); }

    TestTree m_tree;
};

TEST_F(TreeWnd, ItemsAreLaidOutOneBelowTheOther)
{
    EXPECT_EQ(m_tree.a->Rect().top, 0);
    EXPECT_EQ(m_tree.b->Rect().top, kRow);
    EXPECT_EQ(m_tree.c->Rect().top, 2 * kRow);
    CRect client;
    m_tree.GetClientRect(&client);
    EXPECT_EQ(m_tree.a->Rect().right, client.right);
    EXPECT_TRUE(m_tree.a1->IsHidden());
}

TEST_F(TreeWnd, AClickSelectsAtOnceAndActivatesAfterTheDelay)
{
    Click(m_tree.LabelPoint(m_tree.b));
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.b);
    EXPECT_TRUE(m_tree.b->GetSelected());
    // The click has been handled, but the delay before activation has not run out yet.
    EXPECT_EQ(m_tree.activations, 0);
    EXPECT_TRUE(PumpUntil([&] { return m_tree.activations == 1; }));
    EXPECT_FALSE(m_tree.b->IsExpanded()) << "the activation does not open the item itself";
}

TEST_F(TreeWnd, SelectionsInQuickSuccessionActivateOnce)
{
    Click(m_tree.LabelPoint(m_tree.a));
    Click(m_tree.LabelPoint(m_tree.c));
    EXPECT_FALSE(m_tree.a->GetSelected());
    EXPECT_TRUE(PumpUntil([&] { return m_tree.activations == 1; }));
    // PumpUntil stops at the first activation; the extra time gives a second one, left over from
    // the click on a, the chance to show up.
    selftreetest::PumpFor(250);
    EXPECT_EQ(m_tree.activations, 1);
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.c);
}

TEST_F(TreeWnd, ActivatingAnItemInsideAClosedOneOpensItsAncestors)
{
    // Selecting does not open anything, which is why a2 is still hidden on the next line; its
    // ancestor opens with the activation.
    m_tree.SelectItem(m_tree.a2);
    EXPECT_TRUE(m_tree.a2->IsHidden());
    EXPECT_TRUE(PumpUntil([&] { return m_tree.activations == 1; }));
    EXPECT_TRUE(m_tree.a->IsExpanded());
    EXPECT_FALSE(m_tree.a2->IsHidden());
    EXPECT_EQ(m_tree.a2->Rect().top, 2 * kRow);
    // a's own row is 30, its three children 90, and an open item adds 10 below them, so b starts
    // at 130.
    EXPECT_EQ(m_tree.b->Rect().top, kRow + 3 * kRow + 10) << "the items below moved down";
}

TEST_F(TreeWnd, ADoubleClickOnTheSelectionActivatesAtOnceAndToggles)
{
    const POINT label = m_tree.LabelPoint(m_tree.a);
    const POINT screen = uitest::ToScreen(m_tree, label);
    // The four messages go in without pumping between them, so the second press comes quickly
    // enough, and at the same spot, to count as a double-click.
    lum::user::InjectMouse(WM_LBUTTONDOWN, screen, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, screen);
    lum::user::InjectMouse(WM_LBUTTONDOWN, screen, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, screen);
    Pump();
    // Checked right after Pump, with no waiting: the double-click does not go through the delay.
    EXPECT_EQ(m_tree.activations, 1);
    EXPECT_TRUE(m_tree.a->IsExpanded());
    EXPECT_EQ(m_tree.b->Rect().top, kRow + 3 * kRow + 10) << "laid out again below the open item";
    selftreetest::PumpFor(350);
    EXPECT_EQ(m_tree.activations, 1) << "the timer posts nothing after the double-click";
}

TEST_F(TreeWnd, TheExpanderColumnOpensAndClosesWithoutSelecting)
{
    Click(m_tree.ExpanderPoint(m_tree.a));
    EXPECT_TRUE(m_tree.a->IsExpanded());
    EXPECT_EQ(m_tree.GetSelectedItem(), nullptr);
    EXPECT_FALSE(m_tree.a1->IsHidden());
    selftreetest::PumpFor(GetDoubleClickTime() + 50); // two quick clicks are a double-click
    Click(m_tree.ExpanderPoint(m_tree.a));
    EXPECT_FALSE(m_tree.a->IsExpanded());
    // Time for an activation to arrive, had the expander clicks started one.
    selftreetest::PumpFor(250);
    EXPECT_EQ(m_tree.activations, 0);
}

TEST_F(TreeWnd, ArrowKeysWalkTheTree)
{
    // Keyboard input goes to the window with the focus.
    m_tree.SetFocus();
    Key(VK_DOWN);
    EXPECT_EQ(m_tree.GetSelectedItem(), nullptr) << "nothing selected, nothing to walk from";
    m_tree.SelectItem(m_tree.a);
    Key(VK_UP);
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.a) << "Up on the first top-level item does nothing";
    Key(VK_RIGHT);
    EXPECT_TRUE(m_tree.a->IsExpanded());
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.a);
    // The first Right opened a and kept the selection; on an open item the next one steps to its
    // first child.
    Key(VK_RIGHT);
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.a1);
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.a3);
    Key(VK_DOWN);
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.a) << "Down on the last child selects its parent";
    // a is still open here, yet two presses lead from a to b to c: Down goes to the next sibling
    // and not into the children.
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.c);
    Key(VK_DOWN);
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.c) << "nothing after the last top-level item";
    m_tree.SelectItem(m_tree.a2);
    Key(VK_LEFT);
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.a);
    // Left on a child selected its parent; on the open parent it closes the item and keeps the
    // selection.
    Key(VK_LEFT);
    EXPECT_FALSE(m_tree.a->IsExpanded());
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.a);
}

// Home and End go to the first and the last row, scrolled to that end; the
// last row is inside the last item while it is open.
TEST_F(TreeWnd, HomeAndEndSelectTheFirstAndTheLastRow)
{
    // c grows to 30 + 12 * 30 + 10 = 400 pixels, which with the rows of a and b makes 460, more
    // than the 240-pixel window shows.
    m_tree.OpenWithRows(m_tree.c, 12);
    Pump();
    // A starting point that is neither the first nor the last row, so both keys have to move the
    // selection.
    m_tree.SelectItem(m_tree.a2);
    m_tree.SetFocus();
    CRect client;
    m_tree.GetClientRect(&client);
    Key(VK_END);
    const TreeWndItem* lastRow = m_tree.c->GetChildren()->back().get();
    EXPECT_EQ(m_tree.GetSelectedItem(), lastRow);
    // The largest scroll position is the content height less the visible height.
    EXPECT_EQ(m_tree.GetScrollPosition().y, m_tree.GetTotalSize().cy - client.Height()) << "scrolled to the bottom";
    Key(VK_HOME);
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.a);
    EXPECT_EQ(m_tree.GetScrollPosition().y, 0);
    // With the last item closed, End stops at it.
    m_tree.ExpandItem(m_tree.c, FALSE, TRUE, TRUE);
    m_tree.RecalcLayout();
    ASSERT_FALSE(m_tree.c->IsExpanded());
    Key(VK_END);
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.c);
    // At least one, not exactly one, because the selections made earlier in this test may have
    // been activated too.
    EXPECT_TRUE(PumpUntil([&] { return m_tree.activations >= 1; })) << "the selection settles as any other";
}

TEST_F(TreeWnd, CtrlWithArrowsScrollsInsteadOfSelecting)
{
    m_tree.OpenWithRows(m_tree.b, 12);
    Pump();
    m_tree.SelectItem(m_tree.a);
    m_tree.SetFocus();
    lum::user::InjectKey(VK_CONTROL, true);
    // Ctrl is pressed before this call and released after it, so Down is handled while Ctrl is
    // held.
    Key(VK_DOWN);
    lum::user::InjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_GT(m_tree.GetScrollPosition().y, 0);
    EXPECT_EQ(m_tree.GetSelectedItem(), m_tree.a);
}

TEST_F(TreeWnd, HoverMarksTheItemUnderThePointer)
{
    uitest::MouseMove(m_tree, m_tree.LabelPoint(m_tree.b));
    EXPECT_EQ(m_tree.GetHotItem(), m_tree.b);
    EXPECT_TRUE(m_tree.b->GetHot());
    EXPECT_EQ(m_tree.GetCursorKind(), TreeWndBase::kHoverCursor);
    // The rows end at 90, so this point lies in the empty area below them.
    uitest::MouseMove(m_tree, { 100, 200 });
    EXPECT_EQ(m_tree.GetHotItem(), nullptr);
    EXPECT_FALSE(m_tree.b->GetHot());
    EXPECT_EQ(m_tree.GetCursorKind(), TreeWndBase::kArrowCursor);
}

TEST_F(TreeWnd, PaintsItemsAndWhiteBelowThem)
{
    m_tree.SelectItem(m_tree.b);
    Pump();
    uitest::Shot shot(m_tree);
    // The label texts are short, so x = 200 meets plain background. The tree is not scrolled, so
    // item and client coordinates agree.
    EXPECT_EQ(shot.Client(200, m_tree.b->Rect().top + 8), RGB(84, 85, 149));
    EXPECT_EQ(shot.Client(200, m_tree.a->Rect().top + 8), RGB(236, 234, 225));
    EXPECT_EQ(shot.Client(100, 200), RGB(255, 255, 255));
}

TEST_F(TreeWnd, SelectingScrollsTheItemIntoView)
{
    // b then reaches from 30 to 370 and c from 370 to 400; a client area 240 high has to scroll by
    // 160 to show c's bottom edge.
    m_tree.OpenWithRows(m_tree.b, 10);
    Pump();
    m_tree.SelectItem(m_tree.c);
    Pump();
    CRect client;
    m_tree.GetClientRect(&client);
    const int y = m_tree.GetScrollPosition().y;
    EXPECT_GT(y, 0);
    EXPECT_EQ(m_tree.c->Rect().bottom, y + client.Height()) << "its bottom at the bottom of the view";
    m_tree.SelectItem(m_tree.a);
    Pump();
    EXPECT_EQ(m_tree.GetScrollPosition().y, 0);
}

// A wheel step scrolls the picture: what the tree then shows is what a tree
// that needs no scrolling shows at those rows, row for row and pixel for
// pixel, and so is what it paints afresh at that position.
TEST_F(TreeWnd, AScrolledTreeShowsTheRowsAFreshTreeShowsThere)
{
    m_tree.OpenWithNumberedRows(m_tree.b, 16);
    Pump();
    CRect client;
    m_tree.GetClientRect(&client);
    // b takes 30 + 16 * 30 + 10 = 520 pixels, so c ends at 30 + 520 + 30 = 580.
    const int contentHeight = m_tree.c->Rect().bottom;
    ASSERT_GT(contentHeight, client.Height() + 2 * kRow) << "the tree must need scrolling";
    // The same rows in a window tall enough for all of them, as wide as the
    // scrolled tree's client area.
    CWnd holder;
    ASSERT_TRUE(holder.CreateEx(0, nullptr, "reference", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 600, 0,
                                client.Width() + 20, contentHeight + 20, nullptr, nullptr));
    TestTree reference;
    // The height includes a few spare pixels so that no vertical scroll bar appears; one would
    // narrow the rows and make the pictures impossible to compare, which the width check below
    // guards against.
    ASSERT_TRUE(reference.Make(holder, CRect(0, 0, client.Width(), contentHeight + 4)));
    reference.Reload();
    reference.OpenWithNumberedRows(reference.b, 16);
    Pump();
    CRect referenceClient;
    reference.GetClientRect(&referenceClient);
    ASSERT_EQ(referenceClient.Width(), client.Width());
    // Taken once: the reference tree does not change while the other one scrolls.
    const uitest::Shot whole(reference);

    // Windows delivers wheel messages to the focus window, and a second top-level window has just
    // been created.
    m_tree.SetFocus();
    Pump();
    // Compares client row y with row y + scroll of the reference: scrolled by 40, row 10 is held
    // against row 50. A row counts once, however many of its pixels differ.
    auto compare = [&](const char* what) {
        const int scroll = m_tree.GetScrollPosition().y;
        const uitest::Shot shot(m_tree);
        int wrongRows = 0, firstWrong = -1;
        for (int y = 0; y < client.Height(); ++y) {
            bool same = true;
            for (int x = 0; x < client.Width() && same; ++x)
                same = shot.Client(x, y) == whole.Client(x, y + scroll);
            if (!same) {
                ++wrongRows;
                if (firstWrong < 0)
                    firstWrong = y;
            }
        }
        EXPECT_EQ(wrongRows, 0) << what << ": " << wrongRows << " rows of pixels differ from the fresh tree's, the first at y "
                                << firstWrong << " (scrolled by " << scroll << ")";
    };
    // A negative delta turns the wheel towards the user and scrolls down.
    lum::user::InjectWheel(uitest::ToScreen(m_tree, POINT { 100, 100 }), -WHEEL_DELTA);
    Pump();
    ASSERT_GT(m_tree.GetScrollPosition().y, 0) << "the wheel scrolls the tree";
    compare("after one wheel step");
    // The first comparison saw the picture as scrolling left it. Invalidating the whole window
    // replaces it by a full repaint, so the two ways of drawing are checked separately.
    m_tree.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Pump();
    compare("painted afresh at that position");
    lum::user::InjectWheel(uitest::ToScreen(m_tree, POINT { 100, 100 }), -WHEEL_DELTA);
    Pump();
    compare("after a second wheel step");
    // The child window goes first, since destroying its parent would take it along.
    reference.DestroyWindow();
    holder.DestroyWindow();
}

class DropTree : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_tree.Make(Frame(), CRect(10, 10, 250, 290)));
        m_tree.Reload();
        // With a open its children take 30 to 120, b starts at 130 and c ends at 190. Everything
        // fits into 280 pixels, so the point helpers below can use item rectangles as client
        // coordinates.
        m_tree.ExpandItem(m_tree.a, FALSE, TRUE, TRUE);
        m_tree.RecalcLayout();
        Pump();
    }
    // A point in an item's margin above or below its inner rectangle.
    static POINT Above(TreeWndItem* item) { return POINT { item->Rect().left + 40, item->Rect().top + 2 }; }
    // For an open item the bottom edge lies below its children, not below its own row.
    static POINT Below(TreeWndItem* item) { return POINT { item->Rect().left + 40, item->Rect().bottom - 2 }; }
    // Twelve pixels down is inside the item's own row even when the item is open, as its children
    // start 30 pixels below its top.
    static POINT Inside(TreeWndItem* item) { return POINT { item->Rect().left + 40, item->Rect().top + 12 }; }

    TestTree m_tree { TRUE };
};

TEST_F(DropTree, DragRulesKeepItemsOutOfTheirOwnPlace)
{
    m_tree.SetDragItem(m_tree.a2);
    struct Case {
        const char* what;
        POINT point;
        bool allowed;
    } cases[] = {
        { "onto itself", Inside(m_tree.a2), false },
        { "onto its parent's inner area", Inside(m_tree.a), false },
        { "above its previous sibling", Above(m_tree.a1), false },
        { "below its previous sibling", Below(m_tree.a1), false },
        { "above its next sibling", Above(m_tree.a3), true },
        { "below its next sibling", Below(m_tree.a3), true },
        { "into another item", Inside(m_tree.c), true },
    };
    for (const Case& c : cases) {
        TreeWndItem* item = nullptr;
        int parts = 0;
        // No data object is passed; the item being dragged is known from the mark set above.
        EXPECT_EQ(m_tree.DragTest(nullptr, c.point.x, c.point.y, &item, &parts), c.allowed ? DROPEFFECT_MOVE : DROPEFFECT_NONE)
            << c.what;
    }
    // Nor into its own subtree.
    m_tree.SetDragItem(m_tree.a);
    // a2 is a child of a, so this move would put a inside itself.
    EXPECT_EQ(m_tree.DragTest(nullptr, Inside(m_tree.a2).x, Inside(m_tree.a2).y, nullptr, nullptr), DROPEFFECT_NONE);
}

TEST_F(DropTree, FeedbackShowsTheInsertionLineOrTheTarget)
{
    m_tree.SetDragItem(m_tree.c);
    POINT below = Below(m_tree.a3);
    EXPECT_EQ(m_tree.DragTest(nullptr, below.x, below.y, nullptr, nullptr), DROPEFFECT_MOVE);
    EXPECT_TRUE(m_tree.IsInsertionLineShown());
    // The line is drawn at the lower edge of a3, at 120, although the pointer is 2 pixels above
    // it.
    EXPECT_EQ(m_tree.GetInsertionLineY(), m_tree.a3->Rect().bottom);
    // Lets the tree paint the line before the picture is taken.
    Pump();
    uitest::Shot shot(m_tree);
    EXPECT_EQ(shot.Client(120, m_tree.a3->Rect().bottom), RGB(0, 0, 0));

    POINT inside = Inside(m_tree.b);
    EXPECT_EQ(m_tree.DragTest(nullptr, inside.x, inside.y, nullptr, nullptr), DROPEFFECT_MOVE);
    EXPECT_FALSE(m_tree.IsInsertionLineShown());
    // Dropping into an item is shown by marking it hot, and the insertion line disappears.
    EXPECT_EQ(m_tree.GetHotItem(), m_tree.b);

    POINT self = Inside(m_tree.c);
    EXPECT_EQ(m_tree.DragTest(nullptr, self.x, self.y, nullptr, nullptr), DROPEFFECT_NONE);
    // A refused position also takes away the hot mark left by the previous one.
    EXPECT_EQ(m_tree.GetHotItem(), nullptr);
}

TEST_F(DropTree, TheDragFormatBelongsToThisWindowOfThisProcess)
{
    TestTree other(TRUE);
    ASSERT_TRUE(other.Make(Frame(), CRect(260, 10, 390, 200)));
    EXPECT_NE(m_tree.GetDragFormat(), 0);
    EXPECT_NE(m_tree.GetDragFormat(), other.GetDragFormat());
    EXPECT_EQ(m_tree.GetDragFormat(), m_tree.GetDragFormat());

    // A drag of the other tree's data is refused.
    COleDataSource* source = new COleDataSource;
    // One zero byte is enough, as the format decides the answer here and not the content.
    // CacheGlobalData takes over the memory, so the test does not free it.
    source->CacheGlobalData(other.GetDragFormat(), GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1));
    COleDataObject data;
    data.Attach(source->GetDataObject(), TRUE);
    EXPECT_EQ(m_tree.OnDragEnter(&data, 0, 5, 5), DROPEFFECT_NONE);
    EXPECT_EQ(other.OnDragEnter(&data, 0, 5, 5), DROPEFFECT_COPY);
    data.Release();
    // The source is a reference-counted OLE object, so it is given up with InternalRelease and not
    // with delete.
    source->InternalRelease();
}

TEST_F(DropTree, AnItemIsDraggedOntoAnotherInsideTheWindow)
{
    m_tree.EnableDrags();
    const POINT start = uitest::ToScreen(m_tree, m_tree.LabelPoint(m_tree.c));
    const POINT target = uitest::ToScreen(m_tree, Inside(m_tree.b));
    lum::user::InjectMouse(WM_MOUSEMOVE, start);
    lum::user::InjectMouse(WM_LBUTTONDOWN, start, MK_LBUTTON);
    // Stays inside the distance that still counts as a click; the pressed cursor shows that the
    // button is being tracked.
    lum::user::InjectMouse(WM_MOUSEMOVE, POINT { start.x + 5, start.y }, MK_LBUTTON);
    Pump();
    EXPECT_TRUE(m_tree.drops.empty());
    EXPECT_EQ(m_tree.GetCursorKind(), TreeWndBase::kPressedCursor) << "5 pixels do not start a drag";

    // Six pixels from the press point start the drag where five did not. The remaining moves and
    // the release are injected before Pump, so a drag loop entered there finds the complete
    // gesture waiting.
    lum::user::InjectMouse(WM_MOUSEMOVE, POINT { start.x, start.y - 6 }, MK_LBUTTON);
    lum::user::InjectMouse(WM_MOUSEMOVE, target, MK_LBUTTON);
    lum::user::InjectMouse(WM_MOUSEMOVE, POINT { target.x + 1, target.y }, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, POINT { target.x + 1, target.y });
    Pump();
    ASSERT_EQ(m_tree.drops.size(), 1u);
    EXPECT_EQ(m_tree.drops[0].first, m_tree.b);
    // The parts are bit flags that can be combined, so this tests one bit and not equality.
    EXPECT_TRUE(m_tree.drops[0].second & TreeWndItem::kPartInside);
    EXPECT_EQ(m_tree.GetDropMarkedItem(), nullptr);
}

TEST_F(DropTree, ReloadingForgetsTheOldItems)
{
    m_tree.SelectItem(m_tree.b);
    uitest::MouseMove(m_tree, m_tree.LabelPoint(m_tree.c));
    // Deletes the selected and the hot item; a mark that kept its pointer would refer to a
    // destroyed item.
    m_tree.Reload();
    EXPECT_EQ(m_tree.GetSelectedItem(), nullptr);
    EXPECT_EQ(m_tree.GetHotItem(), nullptr);
    // Lets pending painting and timers run once more against the new items.
    Pump();
}

TEST_F(DropTree, DraggingNearTheEdgesScrolls)
{
    m_tree.OpenWithRows(m_tree.c, 12);
    Pump();
    CRect client;
    m_tree.GetClientRect(&client);
    EXPECT_EQ(m_tree.OnDragScroll(0, 50, 5), DROPEFFECT_NONE);
    EXPECT_EQ(m_tree.GetScrollPosition().y, 0) << "already at the top";
    // Five pixels from the lower edge scrolls by one step of 8.
    m_tree.OnDragScroll(0, 50, client.bottom - 5);
    EXPECT_EQ(m_tree.GetScrollPosition().y, 8);
    m_tree.OnDragScroll(0, 50, 100);
    EXPECT_EQ(m_tree.GetScrollPosition().y, 8) << "the middle does not scroll";
    // y = 11 still lies in the upper edge zone, so the same step of 8 leads back to 0.
    m_tree.OnDragScroll(0, 50, 11);
    EXPECT_EQ(m_tree.GetScrollPosition().y, 0);
}

} // namespace

namespace {

TEST_F(TreeWnd, RemovingAnItemForgetsTheMarksInItsSubtreeAndKeepsTheOthers)
{
    // The selection and the drag mark lie below a, the hot mark on c, so one removal covers marks
    // inside and outside the subtree.
    m_tree.SelectItem(m_tree.a2);
    uitest::MouseMove(m_tree, m_tree.LabelPoint(m_tree.c));
    ASSERT_EQ(m_tree.GetHotItem(), m_tree.c);
    m_tree.SetDragItem(m_tree.a3);

    // Ownership passes to the test, which keeps a alive; the pointer is still valid when it is
    // offered for removal a second time below.
    std::unique_ptr<TreeWndItem> removed = m_tree.RemoveItem(m_tree.a);
    ASSERT_EQ(removed.get(), m_tree.a);
    EXPECT_EQ(m_tree.GetSelectedItem(), nullptr) << "the selection was below the removed item";
    EXPECT_EQ(m_tree.GetHotItem(), m_tree.c) << "the hot item lies elsewhere";
    EXPECT_EQ(m_tree.GetItems().size(), 2u);
    EXPECT_EQ(m_tree.RemoveItem(m_tree.a), nullptr) << "no longer in the tree";

    // A child goes the same way, from its parent's list.
    m_tree.SelectItem(m_tree.b1);
    std::unique_ptr<TreeWndItem> child = m_tree.RemoveItem(m_tree.b1);
    EXPECT_EQ(child.get(), m_tree.b1);
    // b1 was the only child, and removing the last one drops the list itself, so this is null and
    // not an empty list.
    EXPECT_EQ(m_tree.b->GetChildren(), nullptr);
    EXPECT_EQ(m_tree.GetSelectedItem(), nullptr);
    // The items are destroyed before the mouse moves, so a mark still pointing at one would now
    // refer to freed memory.
    removed.reset();
    child.reset();
    m_tree.RecalcLayout();
    // Moving over where the removed items were finds no stale item.
    uitest::MouseMove(m_tree, POINT { 40, 5 });
    // After the new layout b covers 0 to 30 and c 30 to 60, so the two moves meet b and then c.
    uitest::MouseMove(m_tree, POINT { 40, 45 });
    Pump();
    EXPECT_NE(m_tree.GetHotItem(), nullptr);
}

} // namespace
