// The owner-drawn tree control: inserting and deleting with its selection
// rules, expansion, scrolling items into view, layout and painting, the
// mouse, the keys, and moving items by drag and drop.
#include "uikit/UITreeCtrl.h"
#include "uikit/ScrollBarAdapter.h"

#include "UiTest.h"
#include "afxole.h"
#include "duzo_image.h"
#include "env/PrivateMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using uitest::Pump;

// The row height given to the items, from which the tests work out their row positions.
constexpr int kTreeCtrlRow = 20;
constexpr COLORREF kSelectedBk = RGB(0, 0, 200);
constexpr COLORREF kHotBk = RGB(0, 200, 0);
// The default style toggles an item on every click; pressing drag sources must not.
constexpr int kNoClickExpand = UITS_DEFAULT & ~UITS_CLICKEXPAND;

// The tree's parent: records the selection notifications it is sent.
class RecordingParent : public CWnd {
public:
    // One notification. The text is copied because the message passes a bare pointer; the item is
    // kept as an address for comparison and may no longer exist once the tree has deleted it.
    struct Note {
        std::string text;
        UITreeItem* item;
    };
    std::vector<Note> notes;

    std::vector<UITreeItem*> Items() const
    {
        std::vector<UITreeItem*> items;
        for (const Note& n : notes)
            items.push_back(n.item);
        return items;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The text comes in wParam and the item in lParam. A cleared selection sends a null item,
        // and a null text is stored as an empty string.
        if (message == WM_TREE_SELCHANGED) {
            const char* text = reinterpret_cast<const char*>(wParam);
            notes.push_back({ text ? text : "", reinterpret_cast<UITreeItem*>(lParam) });
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Builds a parent window in the test frame and, on request, a tree inside it. Tests add items with
// Add, turn items into pointer positions with RowPoint, and read selection changes from
// m_parent.notes.
class UITreeCtrlTest : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // Larger than the trees made in it, so that a pointer position such as (300, 250),
        // relative to the tree, is outside the tree but still over this window.
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "tree parent", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 300,
                                      Frame(), nullptr));
    }
    void TearDown() override
    {
        // The tree goes first, before the base class takes down what the parent window hangs on.
        m_tree.reset();
        UiTest::TearDown();
    }

    // A tree of the given size in the parent, with one image-list entry: the
    // image at the row's left, the text beside it.
    UITreeCtrl& MakeTree(int style = UITS_DEFAULT, CRect rect = CRect(10, 10, 210, 110), BOOL drops = FALSE)
    {
        // A second call in the same test destroys the earlier tree, and with it the items and
        // references obtained from it. Tests that drag items pass TRUE for drops.
        m_tree = std::make_unique<UITreeCtrl>(drops);
        m_tree->SetSelectedBkColor(kSelectedBk);
        m_tree->SetHotBkColor(kHotBk);
        EXPECT_TRUE(m_tree->Create(rect, &m_parent, 100, style));
        // Both rectangles are relative to the item's row. The returned index belongs to this tree,
        // so it is fetched anew with each tree and passed on by Add.
        m_entry = m_tree->AddImage(nullptr, nullptr, CRect(0, 2, 16, 18), CRect(20, 0, 180, kTreeCtrlRow), 0, kTreeNoColor);
        Pump();
        return *m_tree;
    }
    UITreeItem* Add(const char* text, UITreeItemRef parent = TVI_ROOT, UITreeItemRef after = TVI_LAST)
    {
        // Returns null when the tree refuses the place, for example below the depth limit. The
        // item is 180 wide, which leaves bare row background at x 190 for the colour checks.
        return m_tree->InsertItem(text, nullptr, 0, nullptr, m_entry, CRect(0, 0, 180, kTreeCtrlRow), parent, after);
    }
    std::string Texts(UITreeItemRef parent = TVI_ROOT)
    {
        // Lists the direct children in sibling order, as in "a,b,c"; deeper levels need a call of
        // their own.
        std::string texts;
        for (UITreeItem* i = m_tree->GetChildItem(parent); i; i = m_tree->GetNextSiblingItem(i))
            texts += std::string(texts.empty() ? "" : ",") + i->GetText();
        return texts;
    }
    // Client point of a row's middle (part 2), upper or lower fifth.
    CPoint RowPoint(UITreeItem* item, int part = UITREE_PART_ON, int x = 60)
    {
        // Item rectangles are in content coordinates, so the scroll position is taken off to get a
        // client point. For a row at 0..20 the three parts give y 1, 10 and 18. The result is out
        // of date once the tree scrolls or lays out again.
        const CRect row = item->GetItemRect();
        const CPoint scroll = m_tree->GetScrollPosition();
        const int y = part == UITREE_PART_ABOVE ? row.top + 1 : part == UITREE_PART_BELOW ? row.bottom - 2 : row.CenterPoint().y;
        return CPoint(x - scroll.x, y - scroll.y);
    }
    HWND Tree() const { return m_tree->GetSafeHwnd(); }
    // Presses and releases on an item (making it the drag source), a little
    // apart from the last press so that two presses never make a double click.
    void Press(UITreeItem* item)
    {
        m_pressX = m_pressX == 60 ? 90 : 60;
        uitest::MouseDown(Tree(), RowPoint(item, UITREE_PART_ON, m_pressX));
        uitest::MouseUp(Tree(), RowPoint(item, UITREE_PART_ON, m_pressX));
    }
    // A key pressed and released.
    void Tap(UINT key)
    {
        // Both halves are queued before pumping, so this is one short stroke. A held key is made
        // by injecting key-down repeatedly without a release.
        lum::user::InjectKey(key, true);
        lum::user::InjectKey(key, false);
        PumpKeys();
    }
    // A tree of `count` top-level items, the first selected, with the focus.
    std::vector<UITreeItem*> FocusedList(int count)
    {
        // Needs a count of at least 1, since the first item is selected. That selection is
        // notified too, so tests that count notes clear them afterwards. The focus is required
        // because injected keys go to the focus window.
        std::vector<UITreeItem*> items;
        for (int i = 0; i < count; ++i)
            items.push_back(Add(("item " + std::to_string(i)).c_str()));
        m_tree->SelectItem(items[0]);
        m_tree->SetFocus();
        Pump();
        return items;
    }
    // Keys go through PreTranslateMessage as in the program's message loop.
    void PumpKeys()
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A message consumed here must not be dispatched as well, or its key would act twice.
            if (!CWnd::WalkPreTranslateTree(Frame(), &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    }

    RecordingParent m_parent;
    std::unique_ptr<UITreeCtrl> m_tree;
    // Set by MakeTree; Add is of use only after that.
    int m_entry { -1 };
    int m_pressX { 60 };
};

// An OLE data object offering the tree's own drag format, as its drag does.
class OwnDragData {
public:
    explicit OwnDragData(CLIPFORMAT format)
    {
        // One zero byte is enough: the tree is asked to recognise the format, not to read the
        // contents. The data source takes over the memory handle.
        m_source.CacheGlobalData(format, GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1));
        m_data.Attach(m_source.GetDataObject(), TRUE);
    }
    COleDataObject* Get() { return &m_data; }

private:
    // Declared before the data object, which is therefore destroyed first and lets go of the
    // source while that still exists.
    COleDataSource m_source;
    COleDataObject m_data;
};

} // namespace

TEST_F(UITreeCtrlTest, InsertsWhereAskedWithinTheDepthLimit)
{
    UITreeCtrl& tree = MakeTree();
    EXPECT_EQ(tree.GetWindowTextLength(), static_cast<int>(strlen("UI Tree Control Window")));
    Add("b");
    Add("a", TVI_ROOT, TVI_SORT);
    Add("c", TVI_ROOT, TVI_SORT);
    Add("B", TVI_ROOT, TVI_SORT);
    // The sort is case-sensitive: a capital "B" comes before a small "a". The first "b" was simply
    // appended to an empty list.
    EXPECT_EQ(Texts(), "B,a,b,c");
    // TVI_ROOT names a parent, not a place among siblings, so as the last argument it makes the
    // insert fail and the count stays at 4.
    EXPECT_EQ(tree.InsertItem("x", nullptr, 0, nullptr, m_entry, CRect(0, 0, 180, kTreeCtrlRow), TVI_ROOT, TVI_ROOT), nullptr);
    EXPECT_EQ(tree.GetCount(), 4);

    // Top-level items are level 1, so a child fits and a grandchild, at level 3, is refused.
    tree.SetMaxDepth(2);
    UITreeItem* top = tree.GetRootItem();
    UITreeItem* child = Add("child", top);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Add("grandchild", child), nullptr);
    EXPECT_EQ(tree.GetCount(), 5);

    // Rows follow the visible order from the top.
    tree.Expand(top, UITREE_EXPAND);
    EXPECT_EQ(child->GetItemRect().top, kTreeCtrlRow);
    // The expanded child took the second row, which pushes "a" to the third. The search for "A"
    // ignores case and finds it.
    EXPECT_EQ(tree.FindItemByText("A", TRUE)->GetItemRect().top, 2 * kTreeCtrlRow);
}

TEST_F(UITreeCtrlTest, NavigationAndSearches)
{
    UITreeCtrl& tree = MakeTree();
    UITreeItem* a = Add("Alpha");
    UITreeItem* a1 = Add("Beta", a);
    UITreeItem* b = Add("beta");
    tree.SetItemURI(a1, "/photos/Beta");
    tree.SetItemType(b, 6);
    const char* record[] = { "record text" };
    // The item's data points to a record whose first field is a text pointer, and GetItemDataText
    // reads that field. An item without data gives null.
    tree.SetItemData(b, record);

    EXPECT_EQ(tree.GetParentItem(a), nullptr);
    EXPECT_EQ(tree.GetParentItem(a1), a);
    EXPECT_EQ(tree.GetPrevVisibleItem(a), nullptr);
    // "Alpha" is collapsed, so its child is passed over.
    EXPECT_EQ(tree.GetNextVisibleItem(a), b);
    EXPECT_EQ(tree.GetNextItem(TVI_ROOT, 9), a);
    EXPECT_EQ(tree.GetNextItem(a, 1), a1);
    EXPECT_EQ(tree.GetNextItem(a, 4), b);
    EXPECT_EQ(tree.GetNextItem(b, 7), a);
    EXPECT_EQ(tree.GetNextItem(a1, 6), a);
    EXPECT_EQ(tree.GetNextItem(a, 2), nullptr);
    EXPECT_EQ(tree.GetSiblingIndex(b), 1);
    EXPECT_EQ(tree.GetSiblingIndex(TVI_ROOT), 0);

    // With FALSE the search skips items hidden under a collapsed parent, so "Beta" below "Alpha"
    // is missed and the top-level "beta" is found. With TRUE the hidden one comes first in tree
    // order. Case is ignored both ways.
    EXPECT_EQ(tree.FindItemByText("beta", FALSE), b);
    EXPECT_EQ(tree.FindItemByText("beta", TRUE), a1);
    // The search starts after the given item, so passing the last match finds the next one.
    EXPECT_EQ(tree.FindItemByText("beta", TRUE, a1), b);
    EXPECT_EQ(tree.FindItemByText("gamma", TRUE), nullptr);
    EXPECT_EQ(tree.FindItemByURI("/PHOTOS/beta", TRUE), a1);
    // The item with this URI is under the collapsed "Alpha", out of reach of a search limited to
    // visible items.
    EXPECT_EQ(tree.FindItemByURI("/PHOTOS/beta", FALSE), nullptr);
    EXPECT_EQ(tree.FindItemByType(6), b);
    EXPECT_STREQ(tree.GetItemDataText(b), "record text");
    EXPECT_EQ(tree.GetItemDataText(a), nullptr);
}

TEST_F(UITreeCtrlTest, DeletingTheSelectionSelectsANeighbourAndTellsTheParent)
{
    UITreeCtrl& tree = MakeTree();
    UITreeItem* a = Add("a");
    UITreeItem* a1 = Add("a1", a);
    UITreeItem* b = Add("b");
    UITreeItem* c = Add("c");
    tree.Expand(a, UITREE_EXPAND);

    tree.SelectItem(b);
    m_parent.notes.clear();
    // From here on b is a dead pointer. The replacement is chosen in the order these steps show:
    // next sibling, else previous sibling, else parent.
    ASSERT_TRUE(tree.DeleteItem(b));
    EXPECT_EQ(tree.GetSelectedItem(), c); // the next sibling
    ASSERT_EQ(m_parent.notes.size(), 1u);
    EXPECT_EQ(m_parent.notes[0].text, "c");

    tree.SelectItem(a1);
    ASSERT_TRUE(tree.DeleteItem(a1));
    EXPECT_EQ(tree.GetSelectedItem(), a); // only child: its top-level parent
    // With its last child gone, the item must not stay marked as expanded.
    EXPECT_FALSE(a->IsExpanded());

    tree.SelectItem(c);
    ASSERT_TRUE(tree.DeleteItem(c));
    EXPECT_EQ(tree.GetSelectedItem(), a); // last at the top: the previous sibling

    m_parent.notes.clear();
    // Nothing is left to select. Unlike a move to a neighbour, this empty selection is not
    // reported.
    ASSERT_TRUE(tree.DeleteItem(a));
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    EXPECT_TRUE(m_parent.notes.empty()) << "a selection cleared by a delete is not announced";
    EXPECT_FALSE(tree.DeleteItem(TVI_ROOT));
    EXPECT_EQ(tree.GetCount(), 0);
}

TEST_F(UITreeCtrlTest, SelectingAgainNotifiesAgainAndCollapsingAboveTheSelectionSelectsTheItem)
{
    UITreeCtrl& tree = MakeTree();
    UITreeItem* a = Add("a");
    UITreeItem* a1 = Add("a1", a);
    UITreeItem* a1x = Add("a1x", a1);
    tree.Expand(a, UITREE_EXPAND);
    tree.Expand(a1, UITREE_EXPAND);
    m_parent.notes.clear();
    EXPECT_TRUE(tree.SelectItem(a1x));
    // Selecting the current item again still succeeds and notifies, so a parent can be told of the
    // same item twice in a row.
    EXPECT_TRUE(tree.SelectItem(a1x));
    EXPECT_EQ(m_parent.Items(), (std::vector<UITreeItem*> { a1x, a1x }));
    EXPECT_TRUE(a1x->IsSelected());

    // The selected item is two levels down and would vanish from view, so the selection moves up
    // to the collapsed item and the parent hears of it.
    tree.Expand(a, UITREE_COLLAPSE);
    EXPECT_EQ(tree.GetSelectedItem(), a);
    EXPECT_FALSE(a1x->IsSelected());
    EXPECT_EQ(m_parent.notes.back().item, a);

    // Collapse with delete: the children go, the selection stays on the item.
    tree.Expand(a, UITREE_EXPAND);
    tree.SelectItem(a1);
    // The children are deleted here, not just hidden, so a1 and a1x must not be used afterwards.
    // The selection was on a1 and has to leave it before it goes.
    tree.Expand(a, UITREE_COLLAPSE_RESET);
    EXPECT_EQ(tree.GetSelectedItem(), a);
    EXPECT_EQ(tree.GetCount(), 1);

    m_parent.notes.clear();
    // The first call changes the selection and returns TRUE; the second finds it empty already and
    // returns FALSE. Both are announced, which is why two notes are expected.
    EXPECT_TRUE(tree.SetSelection(nullptr, TRUE));
    EXPECT_FALSE(tree.SetSelection(nullptr, TRUE));
    ASSERT_EQ(m_parent.notes.size(), 2u);
    EXPECT_EQ(m_parent.notes[0].item, nullptr);
}

TEST_F(UITreeCtrlTest, SingleExpandKeepsOnlyTheChosenBranchOpen)
{
    UITreeCtrl& tree = MakeTree(UITS_DEFAULT | UITS_SINGLEEXPAND);
    UITreeItem* a = Add("a");
    Add("a1", a);
    UITreeItem* b = Add("b");
    UITreeItem* b1 = Add("b1", b);
    Add("b1x", b1);
    tree.Expand(a, UITREE_EXPAND);
    EXPECT_TRUE(a->IsExpanded());
    // b is still closed. Opening its child opens b as well, since the branch could not be seen
    // otherwise, and closes the branch of a.
    tree.Expand(b1, UITREE_EXPAND);
    EXPECT_FALSE(a->IsExpanded());
    EXPECT_TRUE(b->IsExpanded());
    EXPECT_TRUE(b1->IsExpanded());
    // Closing b1 leaves its parent open: the single-expand rule shuts other branches, not the way
    // to the chosen item.
    tree.Expand(b1, UITREE_TOGGLE);
    EXPECT_TRUE(b->IsExpanded());
    EXPECT_FALSE(b1->IsExpanded());
}

TEST_F(UITreeCtrlTest, ScrollingIntoViewWaitsForTheFirstSize)
{
    // An empty rectangle: the tree has a window but no height to scroll in.
    UITreeCtrl& tree = MakeTree(UITS_DEFAULT, CRect(10, 10, 10, 10));
    UITreeItem* last = nullptr;
    for (int i = 0; i < 30; ++i)
        last = Add(("item " + std::to_string(i)).c_str());
    tree.SetSelection(last, FALSE);
    // The request to show the last item cannot be carried out yet and is kept until MoveWindow
    // gives the view its first real size.
    EXPECT_EQ(tree.GetScrollPosition().y, 0);
    tree.MoveWindow(10, 10, 200, 100);
    Pump();
    const CRect row = last->GetItemRect();
    CRect client;
    tree.GetClientRect(&client);
    const int y = tree.GetScrollPosition().y;
    // 30 rows of 20 make 600 pixels in a view of about 100, so the last row can be seen only after
    // scrolling.
    EXPECT_GT(y, 0);
    EXPECT_GE(row.top, y);
    EXPECT_LE(row.bottom, y + client.Height());

    // Scrolling to the top and to the bottom of the view.
    UITreeItem* middle = tree.FindItemByText("item 15", FALSE);
    tree.EnsureVisible(middle, UITREE_SCROLL_TOP);
    // Item 15 starts at 300. Aligned to the top, that is also the scroll position; aligned to the
    // bottom, it is 320 less the view's height.
    EXPECT_EQ(tree.GetScrollPosition().y, middle->GetItemRect().top);
    EXPECT_EQ(tree.GetFirstVisibleItem(), middle);
    tree.EnsureVisible(middle, UITREE_SCROLL_BOTTOM);
    EXPECT_EQ(tree.GetScrollPosition().y + client.Height(), middle->GetItemRect().bottom);
    EXPECT_EQ(tree.GetLastVisibleItem(), middle);
    // Counts whole rows: a view of 100 holds five rows of 20.
    EXPECT_EQ(tree.GetVisibleCount(), client.Height() / kTreeCtrlRow);
}

TEST_F(UITreeCtrlTest, IndentationFollowsTheStyle)
{
    // A second-level item is indented by one step of 20. Root lines add 4 + 10 only together with
    // lines or buttons; alone they change nothing. The left margin comes on top: 20 + 4 + 10 + 3 =
    // 37.
    struct Case {
        int style;
        int margin;
        int expected; // of a second-level item
    };
    // The default button image is 9 pixels wide; the indentation 20.
    const Case cases[] = {
        { 0, 0, 20 },
        { UITS_LINES, 0, 20 },
        { UITS_LINESATROOT, 0, 20 },
        { UITS_LINESATROOT | UITS_LINES, 0, 20 + 4 + 10 },
        { UITS_LINESATROOT | UITS_BUTTONS, 3, 20 + 4 + 10 + 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        UITreeCtrl& tree = MakeTree(c.style);
        tree.SetLeftMargin(c.margin);
        // The inner call creates the top-level parent first, so "child" is on the second level.
        UITreeItem* child = Add("child", Add("top"));
        EXPECT_EQ(tree.GetIndent(child), c.expected);
    }
}

TEST_F(UITreeCtrlTest, PaintsRowsInTheirStateColoursAndLinesOnlyWhenAsked)
{
    UITreeCtrl& tree = MakeTree(UITS_LINES | UITS_BUTTONS | UITS_LINESATROOT);
    UITreeItem* a = Add("a");
    Add("a1", a);
    UITreeItem* b = Add("b");
    tree.SelectItem(b);
    Pump();
    uitest::Shot shot(Tree());
    // x 190 is to the right of the 180-pixel text area, so the row background is read and not a
    // glyph.
    EXPECT_EQ(shot.Client(190, b->GetItemRect().top + 3), kSelectedBk);
    EXPECT_EQ(shot.Client(190, a->GetItemRect().top + 3), 0xFFFFFFu);
    // The button of "a" (a plus) at indentation - 10, the row's middle.
    const int buttonX = tree.GetIndent(a) - 10;
    EXPECT_EQ(shot.Client(buttonX, a->GetItemRect().CenterPoint().y), 0u);
    // The grey dots of the connecting lines, counted in the strip left of both rows.
    EXPECT_GT(shot.CountClient(0, 0, 14, 2 * kTreeCtrlRow, 0x808080), 4);

    // Style 0: neither lines nor buttons.
    MakeTree(0);
    // The earlier tree was destroyed by the call above, so tree, a and b may no longer be used.
    // This item has a child, so a button would have to appear if style 0 drew any.
    UITreeItem* c = Add("c");
    Add("c1", c);
    Add("d");
    Pump();
    uitest::Shot plain(Tree());
    EXPECT_EQ(plain.CountClient(0, 0, 16, 2 * kTreeCtrlRow, 0x808080), 0);
    EXPECT_EQ(plain.CountClient(0, 0, 16, 2 * kTreeCtrlRow, 0), 0);

    // The insertion mark is a 4-pixel strip across the view.
    UITreeCtrl& marked = MakeTree(0, CRect(10, 10, 210, 110), TRUE);
    marked.SetInsertMarkColor(RGB(255, 0, 0));
    UITreeItem* e = Add("e");
    UITreeItem* f = Add("f");
    // The boundary between e and f is where e already ends, so dropping e there would change
    // nothing and is refused.
    CPoint between = RowPoint(f, UITREE_PART_ABOVE);
    Press(e); // the drag source
    ASSERT_EQ(marked.CanDropAt(0, between.x, between.y), DROPEFFECT_NONE); // just below itself
    Press(f);
    // The top edge of the first row is a real change for f, so the mark appears at y 0.
    CPoint top = RowPoint(e, UITREE_PART_ABOVE);
    ASSERT_EQ(marked.CanDropAt(0, top.x, top.y), DROPEFFECT_MOVE);
    ASSERT_TRUE(marked.IsInsertMarkShown());
    Pump();
    uitest::Shot withMark(Tree());
    // The strip lies across the row boundary. At the very top, part of it falls above the view, so
    // y 0 and 1 are red while y 3 is already clear.
    EXPECT_EQ(withMark.Client(100, 0), RGB(255, 0, 0));
    EXPECT_EQ(withMark.Client(100, 1), RGB(255, 0, 0));
    EXPECT_NE(withMark.Client(100, 3), RGB(255, 0, 0));
}

TEST_F(UITreeCtrlTest, HitTestFindsTheRowPartAndTheButton)
{
    UITreeCtrl& tree = MakeTree(UITS_LINES | UITS_BUTTONS | UITS_LINESATROOT);
    UITreeItem* a = Add("a");
    Add("a1", a);
    UITreeItem* b = Add("b");
    int part = -1;
    // Starts as TRUE, so that a call which leaves the flag alone off the button would fail.
    BOOL onButton = TRUE;
    EXPECT_EQ(tree.HitTest(50, 0, &part, &onButton), a);
    EXPECT_EQ(part, UITREE_PART_ABOVE);
    EXPECT_FALSE(onButton);
    // The button flag is optional and may be null.
    EXPECT_EQ(tree.HitTest(50, 3, &part, nullptr), a);
    EXPECT_EQ(part, UITREE_PART_ABOVE); // rows of 20: the upper fifth is 4 pixels
    EXPECT_EQ(tree.HitTest(50, 4, &part, nullptr), a);
    EXPECT_EQ(part, UITREE_PART_ON);
    EXPECT_EQ(tree.HitTest(50, 16, &part, nullptr), a);
    EXPECT_EQ(part, UITREE_PART_ON);
    EXPECT_EQ(tree.HitTest(50, 17, &part, nullptr), a);
    // The parts of a 20-pixel row are 0..3, 4..16 and 17..19.
    EXPECT_EQ(part, UITREE_PART_BELOW);
    EXPECT_EQ(tree.HitTest(50, 25, &part, nullptr), b);
    // The two visible rows end at 40, so y 45 is in the view but on no item.
    EXPECT_EQ(tree.HitTest(50, 45, &part, nullptr), nullptr);
    EXPECT_EQ(tree.HitTest(-1, 5, &part, nullptr), nullptr);

    const int buttonX = tree.GetIndent(a) - 10;
    EXPECT_EQ(tree.HitTest(buttonX, 10, &part, &onButton), a);
    EXPECT_TRUE(onButton);
    EXPECT_EQ(tree.HitTest(buttonX, 30, &part, &onButton), b);
    EXPECT_FALSE(onButton) << "an item without children has no button";
}

TEST_F(UITreeCtrlTest, ClicksSelectButtonsToggleAndDoubleClicksExpand)
{
    UITreeCtrl& tree = MakeTree(UITS_LINES | UITS_BUTTONS | UITS_LINESATROOT);
    UITreeItem* a = Add("a");
    Add("a1", a);
    UITreeItem* b = Add("b");
    uitest::Click(Tree(), RowPoint(b));
    EXPECT_EQ(tree.GetSelectedItem(), b);
    ASSERT_EQ(m_parent.Items(), (std::vector<UITreeItem*> { b }));
    EXPECT_EQ(m_parent.notes[0].text, "b");

    // The expand button toggles without touching the selection.
    const CPoint button(tree.GetIndent(a) - 10, a->GetItemRect().CenterPoint().y);
    uitest::Click(Tree(), button);
    EXPECT_TRUE(a->IsExpanded());
    EXPECT_EQ(tree.GetSelectedItem(), b);
    // The single note is still the one from clicking b, so toggling by the button sends none.
    EXPECT_EQ(m_parent.notes.size(), 1u);
    EXPECT_EQ(tree.GetPressedItem(), nullptr);

    // Without the click-expand style a double click toggles.
    uitest::Click(Tree(), RowPoint(a));
    // This press follows the click above at the same point and within the double-click time, so it
    // counts as the second half of a double click. The button had opened a, so the toggle closes
    // it.
    lum::user::InjectMouse(WM_LBUTTONDOWN, uitest::ToScreen(Tree(), RowPoint(a)), MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, uitest::ToScreen(Tree(), RowPoint(a)));
    Pump();
    EXPECT_FALSE(a->IsExpanded());
}

TEST_F(UITreeCtrlTest, ClickExpandStyleSelectsAndTogglesOnEachClick)
{
    UITreeCtrl& tree = MakeTree(UITS_CLICKEXPAND);
    UITreeItem* a = Add("a");
    Add("a1", a);
    uitest::Click(Tree(), RowPoint(a));
    EXPECT_EQ(tree.GetSelectedItem(), a);
    EXPECT_TRUE(a->IsExpanded());
    // Longer than the default double-click time of 500 ms; otherwise the next click would be
    // joined to the last one.
    Sleep(600); // not a double click
    uitest::Click(Tree(), RowPoint(a));
    EXPECT_FALSE(a->IsExpanded());
    EXPECT_EQ(tree.GetSelectedItem(), a);
}

TEST_F(UITreeCtrlTest, HoverLightsTheRowUnderThePointer)
{
    UITreeCtrl& tree = MakeTree();
    UITreeItem* a = Add("a");
    UITreeItem* b = Add("b");
    uitest::MouseMove(Tree(), RowPoint(b));
    EXPECT_EQ(tree.GetHotItem(), b);
    EXPECT_TRUE(b->IsHot());
    // Neither row is selected, so the colour at x 190 comes from hovering alone.
    uitest::Shot shot(Tree());
    EXPECT_EQ(shot.Client(190, b->GetItemRect().top + 3), kHotBk);
    uitest::MouseMove(Tree(), RowPoint(a));
    EXPECT_EQ(tree.GetHotItem(), a);
    EXPECT_FALSE(b->IsHot());
    // Still inside the window, so the highlight has to go through an ordinary move that hits no
    // row.
    uitest::MouseMove(Tree(), CPoint(50, 90)); // below the rows
    EXPECT_EQ(tree.GetHotItem(), nullptr);
    EXPECT_FALSE(a->IsHot());
}

TEST_F(UITreeCtrlTest, HeldDownMovesSilentlyAndNotifiesOnceWhenReleased)
{
    UITreeCtrl& tree = MakeTree();
    std::vector<UITreeItem*> items = FocusedList(6);
    // FocusedList selected the first item and left a note.
    m_parent.notes.clear();

    lum::user::InjectKey(VK_DOWN, true);
    PumpKeys();
    EXPECT_EQ(tree.GetSelectedItem(), items[1]);
    EXPECT_EQ(m_parent.Items(), (std::vector<UITreeItem*> { items[1] }));
    // No key-up came in between, so these count as repeats: the selection moves on but the parent
    // is spared the steps. The release then reports the item finally reached.
    lum::user::InjectKey(VK_DOWN, true); // auto-repeat from here
    lum::user::InjectKey(VK_DOWN, true);
    PumpKeys();
    EXPECT_EQ(tree.GetSelectedItem(), items[3]);
    EXPECT_EQ(m_parent.notes.size(), 1u);
    lum::user::InjectKey(VK_DOWN, false);
    PumpKeys();
    EXPECT_EQ(m_parent.Items(), (std::vector<UITreeItem*> { items[1], items[3] }));

    // Up, Home and End.
    Tap(VK_UP);
    EXPECT_EQ(tree.GetSelectedItem(), items[2]);
    // Six rows need 120 pixels in a view of 100, so End scrolls and Home has to scroll back to 0.
    Tap(VK_END);
    EXPECT_EQ(tree.GetSelectedItem(), items[5]);
    Tap(VK_HOME);
    EXPECT_EQ(tree.GetSelectedItem(), items[0]);
    EXPECT_EQ(tree.GetScrollPosition().y, 0);
}

TEST_F(UITreeCtrlTest, LeftAndRightOpenCloseAndWalkTheLevels)
{
    UITreeCtrl& tree = MakeTree();
    UITreeItem* a = Add("a");
    UITreeItem* a1 = Add("a1", a);
    tree.SelectItem(a);
    tree.SetFocus();
    Pump();
    // Right opens a closed item without leaving it, and a second Right goes to its first child.
    // Left reverses this: from a child to its parent, then closing the parent.
    Tap(VK_RIGHT);
    EXPECT_TRUE(a->IsExpanded());
    EXPECT_EQ(tree.GetSelectedItem(), a);
    Tap(VK_RIGHT);
    EXPECT_EQ(tree.GetSelectedItem(), a1);
    Tap(VK_LEFT);
    EXPECT_EQ(tree.GetSelectedItem(), a);
    Tap(VK_LEFT);
    EXPECT_FALSE(a->IsExpanded());
    Tap(VK_LEFT); // a top-level item has no parent to go to
    EXPECT_EQ(tree.GetSelectedItem(), a);
}

TEST_F(UITreeCtrlTest, DropTargetsAndRefusals)
{
    UITreeCtrl& tree = MakeTree(kNoClickExpand, CRect(10, 10, 210, 210), TRUE);
    // a (a1, a2 (a2x)), b, c (c1)
    UITreeItem* a = Add("a");
    UITreeItem* a1 = Add("a1", a);
    UITreeItem* a2 = Add("a2", a);
    UITreeItem* a2x = Add("a2x", a2);
    UITreeItem* b = Add("b");
    UITreeItem* c = Add("c");
    Add("c1", c);
    tree.Expand(a, UITREE_EXPAND);
    tree.Expand(a2, UITREE_EXPAND);
    tree.Expand(c, UITREE_EXPAND);
    // Must be registered before the drop checks mean anything.
    ASSERT_NE(tree.GetDragFormat(), 0);

    // A drop onto an item is allowed without a mark; the mark belongs to places between rows.
    struct Case {
        const char* name;
        UITreeItem* source;
        UITreeItem* hit;
        int part;
        bool allowed;
        bool mark;
    };
    // A place is refused when the item is already there, whichever row names it: the upper edge of
    // c and the lower edge of b are the same spot for c. Below an expanded parent's row means
    // before its first child, which is where a1 is. Below a2x is allowed for b, although b's row
    // starts there, because the item would move down into another branch.
    const Case cases[] = {
        { "onto itself", b, b, UITREE_PART_ON, false, false },
        { "onto its parent", a1, a, UITREE_PART_ON, false, false },
        { "into its own subtree", a2, a2x, UITREE_PART_ON, false, false },
        { "just below the item above it", c, c, UITREE_PART_ABOVE, false, false },
        { "below the item above it, at its own row", c, b, UITREE_PART_BELOW, false, false },
        { "below the item above it", b, a2x, UITREE_PART_BELOW, true, true },
        { "just above the next item", a1, a2, UITREE_PART_ABOVE, false, false },
        { "below its parent's row", a1, a, UITREE_PART_BELOW, false, false },
        { "onto another item", b, c, UITREE_PART_ON, true, false },
        { "between two others", a1, c, UITREE_PART_ABOVE, true, true },
        { "under the last leaf", a1, tree.FindItemByText("c1", FALSE), UITREE_PART_BELOW, true, true },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Press(k.source);
        // Worked out after Press, which selects the source and could scroll the view.
        const CPoint p = RowPoint(k.hit, k.part);
        EXPECT_EQ(tree.CanDropAt(0, p.x, p.y), k.allowed ? DROPEFFECT_MOVE : DROPEFFECT_NONE);
        EXPECT_EQ(tree.IsInsertMarkShown() != FALSE, k.mark);
        // A point outside the view takes the mark away, so the next case starts without one.
        tree.CanDropAt(0, -5, -5);
        EXPECT_FALSE(tree.IsInsertMarkShown());
    }
}

TEST_F(UITreeCtrlTest, DroppingMovesTheItemWhereTheMarkShowed)
{
    UITreeCtrl& tree = MakeTree(kNoClickExpand, CRect(10, 10, 210, 210), TRUE);
    UITreeItem* a = Add("a");
    UITreeItem* b = Add("b");
    UITreeItem* c = Add("c");
    UITreeItem* d = Add("d");
    OwnDragData data(tree.GetDragFormat());

    auto drop = [&](UITreeItem* source, UITreeItem* hit, int part) {
        Press(source);
        // Pressing the source selects it and notifies; what remains after this comes from the
        // drop.
        m_parent.notes.clear();
        const CPoint p = RowPoint(hit, part);
        tree.OnDragEnter(data.Get(), 0, p.x, p.y);
        const DROPEFFECT over = tree.OnDragOver(data.Get(), 0, p.x, p.y);
        // The target row is highlighted only for a drop onto it, not for one between rows.
        EXPECT_EQ(hit->IsHot() != FALSE, over == DROPEFFECT_MOVE && part == UITREE_PART_ON);
        const DROPEFFECT dropped = tree.OnDropEx(data.Get(), DROPEFFECT_MOVE, DROPEFFECT_MOVE, p.x, p.y);
        // The drop must do what the last drag-over promised, including doing nothing.
        EXPECT_EQ(dropped, over);
        return dropped;
    };
    // The middle of a row: the last child of that row's item.
    EXPECT_EQ(drop(d, b, UITREE_PART_ON), DROPEFFECT_MOVE);
    EXPECT_EQ(Texts(), "a,b,c");
    EXPECT_EQ(Texts(b), "d");
    EXPECT_TRUE(b->IsExpanded());
    // The moved item keeps its identity: d is still a valid pointer, is selected in its new place,
    // and that selection is notified.
    EXPECT_EQ(tree.GetSelectedItem(), d);
    EXPECT_EQ(m_parent.Items().back(), d);
    EXPECT_FALSE(tree.IsInsertMarkShown());

    // The upper fifth: before that item.
    EXPECT_EQ(drop(c, a, UITREE_PART_ABOVE), DROPEFFECT_MOVE);
    EXPECT_EQ(Texts(), "c,a,b");

    // A refused place moves nothing.
    EXPECT_EQ(drop(b, b, UITREE_PART_ON) , DROPEFFECT_NONE);
    EXPECT_EQ(Texts(), "c,a,b");

    // Data without the tree's own format is never taken.
    COleDataSource foreign;
    // Moving a onto c would be allowed with the tree's own format, so the refusal below is due to
    // the format alone.
    foreign.CacheGlobalData(CF_TEXT, GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2));
    COleDataObject other;
    other.Attach(foreign.GetDataObject(), TRUE);
    Press(a);
    const CPoint p = RowPoint(c, UITREE_PART_ON);
    EXPECT_EQ(tree.OnDragOver(&other, 0, p.x, p.y), DROPEFFECT_NONE);
    EXPECT_EQ(tree.OnDropEx(&other, DROPEFFECT_MOVE, DROPEFFECT_MOVE, p.x, p.y), DROPEFFECT_NONE);
    EXPECT_EQ(Texts(), "c,a,b");
}

TEST_F(UITreeCtrlTest, DepthLimitRefusesASubtreeThatWouldNotFit)
{
    UITreeCtrl& tree = MakeTree(kNoClickExpand, CRect(10, 10, 210, 210), TRUE);
    tree.SetMaxDepth(2);
    UITreeItem* a = Add("a");
    Add("a1", a);
    UITreeItem* b = Add("b");
    Add("c");
    // a brings its child along although it is collapsed. Onto b the two would take levels 2 and 3,
    // one too many; beside b they take 1 and 2.
    Press(a);
    CPoint onto = RowPoint(b, UITREE_PART_ON);
    EXPECT_EQ(tree.CanDropAt(0, onto.x, onto.y), DROPEFFECT_NONE);
    CPoint between = RowPoint(b, UITREE_PART_BELOW);
    EXPECT_EQ(tree.CanDropAt(0, between.x, between.y), DROPEFFECT_MOVE);
}

TEST_F(UITreeCtrlTest, DragStartsOnlyPastFivePixels)
{
    UITreeCtrl& tree = MakeTree(kNoClickExpand, CRect(10, 10, 210, 210), TRUE);
    UITreeItem* a = Add("a");
    UITreeItem* b = Add("b");
    Add("c");
    const CPoint start = RowPoint(a);
    // The button stays down across the next moves, unlike in Press, so the drag threshold can be
    // reached.
    uitest::MouseDown(Tree(), start);
    uitest::MouseMove(Tree(), CPoint(start.x + 5, start.y), MK_LBUTTON);
    EXPECT_EQ(::GetCapture(), Tree()) << "5 pixels: still a press";
    EXPECT_EQ(tree.GetPressedItem(), a);

    // 6 pixels: the drag runs; moving over "c" and releasing drops "a" there.
    const CPoint target = RowPoint(tree.FindItemByText("c", FALSE), UITREE_PART_BELOW);
    // These events are queued together before pumping. The drag runs its own message loop until
    // the button is released, so the later moves and the release must already be waiting when it
    // starts.
    lum::user::InjectMouse(WM_MOUSEMOVE, uitest::ToScreen(Tree(), CPoint(start.x + 6, start.y)), MK_LBUTTON);
    lum::user::InjectMouse(WM_MOUSEMOVE, uitest::ToScreen(Tree(), target), MK_LBUTTON);
    lum::user::InjectMouse(WM_MOUSEMOVE, uitest::ToScreen(Tree(), CPoint(target.x + 1, target.y)), MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, uitest::ToScreen(Tree(), target));
    Pump();
    EXPECT_EQ(Texts(), "b,c,a");
    EXPECT_EQ(tree.GetSelectedItem(), a);
    // The release ended the drag and must also clear the pressed state.
    EXPECT_EQ(tree.GetPressedItem(), nullptr);
    EXPECT_FALSE(a->IsPressed());
    (void)b;
}

TEST_F(UITreeCtrlTest, ReplacingTheButtonStripKeepsTheDefault)
{
    UITreeCtrl& tree = MakeTree();
    // The address is kept as well as the contents, so the test can tell whether the set was
    // replaced.
    const UITreeImageSet* initial = &tree.GetButtonImage();
    EXPECT_EQ(initial->Width(), 9);
    uitest::TempFolder folder;
    TImage strip;
    // 11 wide and 44 high: read as a column of four pictures, which is why the height reported
    // below is 11.
    ASSERT_TRUE(strip.Create(11, 44, DUZO_PF_24BIT));
    TImageBMP writer;
    const std::string path = (folder / "buttons.bmp").string();
    ASSERT_GE(strip.SetImage(&writer, path.c_str()), 0);
    EXPECT_FALSE(tree.SetButtonImage((folder / "missing.bmp").string().c_str(), kTreeNoColor));
    // A file that cannot be loaded leaves the current set in place.
    EXPECT_EQ(&tree.GetButtonImage(), initial);
    ASSERT_TRUE(tree.SetButtonImage(path.c_str(), kTreeNoColor));
    // This replaces a strip loaded from a file, whereas the call before replaced the default one.
    ASSERT_TRUE(tree.SetButtonImage(path.c_str(), RGB(255, 0, 255)));
    EXPECT_EQ(tree.GetButtonImage().Width(), 11);
    EXPECT_EQ(tree.GetButtonImage().Height(), 11);
    EXPECT_TRUE(initial->HasPixels()) << "the default strip is never freed";
}

TEST_F(UITreeCtrlTest, DemonstrationItems)
{
    UITreeCtrl& tree = MakeTree();
    tree.FillTestItems();
    EXPECT_EQ(tree.GetCount(), 101);
    // Nothing was selected by the test, so the filling itself has to leave an item selected.
    EXPECT_STREQ(tree.GetItemText(tree.GetSelectedItem()), "テスト1");
    EXPECT_STREQ(tree.GetItemText(tree.GetNextItem(tree.GetRootItem(), 1)), "テスト1-1");
}

TEST_F(UITreeCtrlTest, ADragReleasedOutsideTheTreeMovesNothingAndLeavesNoHighlight)
{
    UITreeCtrl& tree = MakeTree(kNoClickExpand, CRect(10, 10, 210, 210), TRUE);
    UITreeItem* a = Add("a");
    UITreeItem* b = Add("b");
    const CPoint start = RowPoint(a);
    uitest::MouseDown(Tree(), start);
    const CPoint over = RowPoint(b, UITREE_PART_BELOW);
    // 8 pixels straight down passes the threshold while still on a's own row.
    lum::user::InjectMouse(WM_MOUSEMOVE, uitest::ToScreen(Tree(), CPoint(start.x, start.y + 8)), MK_LBUTTON);
    // Passing over b first gives the tree a highlight or mark to take down when the pointer
    // leaves.
    lum::user::InjectMouse(WM_MOUSEMOVE, uitest::ToScreen(Tree(), over), MK_LBUTTON);
    lum::user::InjectMouse(WM_MOUSEMOVE, uitest::ToScreen(Tree(), CPoint(300, 250)), MK_LBUTTON); // the parent, outside
    lum::user::InjectMouse(WM_MOUSEMOVE, uitest::ToScreen(Tree(), CPoint(301, 250)), MK_LBUTTON);
    // Released over the parent, which accepts no drop, so the order stays and the press has to end
    // without a move.
    lum::user::InjectMouse(WM_LBUTTONUP, uitest::ToScreen(Tree(), CPoint(301, 250)));
    Pump();
    EXPECT_EQ(Texts(), "a,b");
    EXPECT_FALSE(tree.IsInsertMarkShown());
    EXPECT_EQ(tree.GetPressedItem(), nullptr);
    EXPECT_FALSE(a->IsPressed());
    EXPECT_FALSE(b->IsHot());
}

TEST_F(UITreeCtrlTest, DraggingNearAnEdgeScrollsByEightPixels)
{
    UITreeCtrl& tree = MakeTree(kNoClickExpand, CRect(10, 10, 210, 110), TRUE);
    for (int i = 0; i < 20; ++i)
        Add(("item " + std::to_string(i)).c_str());
    CRect client;
    // Distances are measured from the client area, since scroll bars can make it smaller than the
    // window. The 20 rows take 400 pixels, so there is room to scroll.
    tree.GetClientRect(&client);
    EXPECT_EQ(tree.OnDragScroll(0, 50, 5), DROPEFFECT_NONE);
    EXPECT_EQ(tree.GetScrollPosition().y, 0) << "already at the top";
    tree.OnDragScroll(0, 50, client.bottom - 5);
    EXPECT_EQ(tree.GetScrollPosition().y, 8);
    tree.OnDragScroll(0, 50, client.bottom - 12);
    EXPECT_EQ(tree.GetScrollPosition().y, 8) << "12 pixels inside the edge is not near enough";
    // The same point as in the first call, but now there is something above: 8 less 8 is 0.
    tree.OnDragScroll(0, 50, 5);
    EXPECT_EQ(tree.GetScrollPosition().y, 0);
}

TEST_F(UITreeCtrlTest, PageKeysMoveTheSelectionByAViewAndCtrlScrollsOnly)
{
    UITreeCtrl& tree = MakeTree();
    std::vector<UITreeItem*> items = FocusedList(20);
    Tap(VK_NEXT);
    EXPECT_EQ(tree.GetSelectedItem(), items[4]); // five rows fit: the last one fully shown
    Tap(VK_NEXT);
    // From the last fully shown row, a page is four rows on, not five, so one row stays in view
    // from page to page.
    EXPECT_EQ(tree.GetSelectedItem(), items[8]);
    Tap(VK_PRIOR);
    EXPECT_EQ(tree.GetSelectedItem(), items[4]);

    // Held down across the Tap, whose pumping must see Ctrl as pressed, and released afterwards so
    // that it does not affect later keys.
    lum::user::InjectKey(VK_CONTROL, true);
    const int before = tree.GetScrollPosition().y;
    Tap(VK_NEXT);
    lum::user::InjectKey(VK_CONTROL, false);
    PumpKeys();
    EXPECT_EQ(tree.GetSelectedItem(), items[4]);
    EXPECT_GT(tree.GetScrollPosition().y, before);
}

TEST_F(UITreeCtrlTest, HoverEndsWhenThePointerLeavesTheWindow)
{
    UITreeCtrl& tree = MakeTree();
    Add("a");
    UITreeItem* b = Add("b");
    uitest::MouseMove(Tree(), RowPoint(b));
    ASSERT_EQ(tree.GetHotItem(), b);
    // The parent gets the next move: only the tree's polling timer sees the pointer go.
    uitest::MouseMove(Tree(), CPoint(300, 250));
    // Sleep handles no messages; the timer falls due meanwhile and is processed by the Pump that
    // follows.
    Sleep(2 * UITreeCtrl::kHoverInterval);
    Pump();
    EXPECT_EQ(tree.GetHotItem(), nullptr);
    EXPECT_FALSE(b->IsHot());
}

TEST_F(UITreeCtrlTest, TextFitModesSizeTheRowsAndTheirTexts)
{
    // Far wider than the view in any of the modes, while the other item is a single letter.
    const std::string longText(60, 'W');
    for (int mode = 0; mode <= 2; ++mode) {
        SCOPED_TRACE(mode);
        // Style 0 indents top-level items by nothing, so the text rectangle can be compared
        // directly with the one given in MakeTree.
        UITreeCtrl& tree = MakeTree(0);
        tree.SetTextFitMode(mode);
        UITreeItem* shortItem = Add("w");
        UITreeItem* longItem = Add(longText.c_str());
        tree.Relayout();
        CRect client;
        tree.GetClientRect(&client);
        CRect bounds;
        tree.GetItemBounds(&bounds, longItem);
        if (mode == 2) {
            // Cut at the view's width, the rows no wider than the view.
            EXPECT_EQ(longItem->GetTextRect().right, client.Width());
            EXPECT_EQ(longItem->GetItemRect().right, client.Width());
        } else {
            // The rows grow to the widest content.
            EXPECT_EQ(longItem->GetItemRect().right, bounds.right + 5);
            // Wide rows make the content wider than the view, so these modes can scroll sideways
            // and mode 2 does not need to.
            EXPECT_GT(tree.GetTotalSize().cx, client.Width());
        }
        // Mode 0 keeps the entry's text rectangle; the others fit it to the text.
        const CRect shortText = shortItem->GetTextRect();
        // The entry's text area ends at 180 whatever the text; fitted to one letter it ends well
        // before 60.
        if (mode == 0)
            EXPECT_EQ(shortText.right, 180);
        else
            EXPECT_LT(shortText.right, 60);
    }
}

TEST_F(UITreeCtrlTest, ASelectionWithoutFocusShowsTheInactiveColour)
{
    UITreeCtrl& tree = MakeTree();
    constexpr COLORREF kInactive = RGB(150, 150, 150);
    tree.SetInactiveSelectionBkColor(kInactive);
    UITreeItem* a = Add("a");
    tree.SelectItem(a);
    tree.SetFocus();
    Pump();
    // The first row, right of its text, where just the background shows.
    EXPECT_EQ(uitest::Shot(Tree()).Client(190, 3), kSelectedBk);
    // The selection stays on the item; losing the focus changes its colour alone.
    m_parent.SetFocus();
    Pump();
    EXPECT_EQ(uitest::Shot(Tree()).Client(190, 3), kInactive);
}

namespace {

TEST_F(UITreeCtrlTest, TheVerticalBarThatNarrowsTheViewLeavesAPageAsHighAsTheView)
{
    // The rows are almost as wide as the view: the room the vertical bar takes
    // makes the content wider than the view for a moment, until the tree lays
    // out again for its new width.
    UITreeCtrl& tree = MakeTree();
    std::vector<UITreeItem*> items;
    for (int i = 0; i < 10; ++i)
        items.push_back(tree.InsertItem(("Row " + std::to_string(i)).c_str(), nullptr, 0, nullptr, m_entry,
                                        CRect(0, 0, 180, kTreeCtrlRow), TVI_ROOT, TVI_LAST, FALSE));
    // The rows were inserted with FALSE as the last argument and are laid out here in one go: 10
    // rows of 20 need 200 pixels, twice the view's height, so the vertical bar must appear.
    tree.Relayout();
    tree.SelectItem(items.back());
    Pump();

    CRect client;
    tree.GetClientRect(&client);
    int mapMode = 0;
    SIZE total {}, page {}, line {};
    tree.GetDeviceScrollSizes(mapMode, total, page, line);
    EXPECT_EQ(page.cx, client.Width());
    EXPECT_EQ(page.cy, client.Height()) << "the page is what the view shows";
    EXPECT_EQ(total.cx, client.Width()) << "the rows fit the narrowed view";
    // The bar's window exists even when there is nothing to scroll; it is hidden, not missing.
    CWnd* horizontal = tree.GetScrollBarAdapter(SCROLLWND_HORZ)->GetWnd();
    EXPECT_FALSE(horizontal->IsWindowVisible()) << "nothing to scroll sideways";
    EXPECT_TRUE(tree.GetScrollBarAdapter(SCROLLWND_VERT)->GetWnd()->IsWindowVisible());

    // At the end of the scroll range the last row ends at the view's bottom.
    tree.ScrollToPosition(0, 1 << 20);
    Pump();
    // (The bar's limit is its maximum less the page plus one: one pixel more.)
    EXPECT_EQ(items.back()->GetItemRect().bottom - tree.GetScrollPosition().y, client.Height() - 1);
    const uitest::Shot shot(tree);
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(m_parent.GetSafeHwnd()), "UITreeCtrl-scrolled-to-the-end");
    // One pixel above the bottom line, the last pixel the selected row covers.
    EXPECT_EQ(shot.Client(client.Width() - 2, client.Height() - 2), kSelectedBk) << "no blank strip below the last row";

    // Page Down from the top steps by one view.
    tree.ScrollToPosition(0, 0);
    // Sent without a bar handle, straight to the tree. 200 pixels of content leave room for one
    // full page.
    tree.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(tree.GetScrollPosition().y, client.Height());
}

} // namespace

namespace {

TEST_F(UITreeCtrlTest, DeletingOrResettingABranchForgetsTheHotAndPressedItemsInIt)
{
    UITreeCtrl& tree = MakeTree();
    UITreeItem* a = Add("a");
    UITreeItem* a1 = Add("a1", a);
    UITreeItem* b = Add("b");
    UITreeItem* b1 = Add("b1", b);
    tree.Expand(a, UITREE_EXPAND);
    tree.Expand(b, UITREE_EXPAND);
    Pump();
    // a1 is hot while its parent is deleted: the tree has to look through the whole branch, not
    // just at the deleted item, or it would keep a dead pointer.
    uitest::MouseMove(tree, POINT { 60, a1->GetItemRect().top + kTreeCtrlRow / 2 - tree.GetScrollPosition().y });
    ASSERT_EQ(tree.GetHotItem(), a1);
    tree.DeleteItem(a);
    EXPECT_EQ(tree.GetHotItem(), nullptr);

    uitest::MouseMove(tree, POINT { 60, b1->GetItemRect().top + kTreeCtrlRow / 2 - tree.GetScrollPosition().y });
    ASSERT_EQ(tree.GetHotItem(), b1);
    // Deletes b1, the hot item, while b itself stays.
    tree.Expand(b, UITREE_COLLAPSE_RESET);
    EXPECT_EQ(tree.GetHotItem(), nullptr);
    EXPECT_FALSE(tree.ItemHasChildren(b));
    // Hovering still works afterwards: b now has the first row.
    uitest::MouseMove(tree, POINT { 60, 5 });
    EXPECT_EQ(tree.GetHotItem(), b);
}

} // namespace

namespace {

// The layout as seen from outside: the rectangles of the visible rows and their texts in tree
// order, and the total size. Two layouts are equal when all three parts match.
struct RowsSnapshot {
    std::vector<CRect> rows;
    std::vector<CRect> texts;
    CSize total;
    bool operator==(const RowsSnapshot& other) const
    {
        return rows == other.rows && texts == other.texts && total == other.total;
    }
};

RowsSnapshot Snapshot(UITreeCtrl& tree)
{
    RowsSnapshot shot;
    for (UITreeItem* item = tree.GetRootItem(); item; item = item->GetNextPreorder()) {
        // Items in collapsed branches have no row on screen, so they are left out.
        if (!item->IsVisible())
            continue;
        shot.rows.push_back(item->GetItemRect());
        shot.texts.push_back(item->GetTextRect());
    }
    shot.total = tree.GetTotalSize();
    return shot;
}

// Compares two ways of laying out: after each insert, and from scratch with Relayout. Random trees
// are built in the three text fit modes, and the rows left by the inserts must equal what a full
// layout gives.
TEST_F(UITreeCtrlTest, RowsLaidOutOneInsertAtATimeMatchAWholeLayout)
{
    // The fixed seed repeats the same sequence from run to run, so a failing step can be reached
    // again.
    std::mt19937 random(20);
    for (int mode : { 0, 1, 2 }) {
        SCOPED_TRACE("text fit mode " + std::to_string(mode));
        UITreeCtrl& tree = MakeTree(UITS_DEFAULT | UITS_LINESATROOT);
        tree.SetTextFitMode(mode);
        tree.Relayout();
        std::vector<UITreeItem*> items;
        for (int step = 0; step < 400; ++step) {
            // The first item, and about a third of the others, go to the top level; the rest go
            // under an item picked from those inserted so far, at any depth.
            UITreeItem* parent = items.empty() || random() % 3 == 0 ? nullptr : items[random() % items.size()];
            UITreeItemRef after = TVI_LAST;
            switch (random() % 4) {
            case 0: after = TVI_FIRST; break;
            case 1: after = TVI_SORT; break;
            case 2:
                // Inserts after the first child, in the middle of the siblings. Without a child
                // the place stays TVI_LAST.
                if (UITreeItem* first = tree.GetChildItem(parent ? UITreeItemRef(parent) : UITreeItemRef(TVI_ROOT)))
                    after = first;
                break;
            default: break;
            }
            // Texts of many widths, some wider than the view.
            const std::string text = "item " + std::to_string(step) + std::string(random() % 40, 'w');
            UITreeItem* item = tree.InsertItem(text.c_str(), nullptr, 0, nullptr, m_entry,
                                               CRect(static_cast<int>(random() % 5), 0, 180, kTreeCtrlRow + static_cast<int>(random() % 3)),
                                               parent ? UITreeItemRef(parent) : UITreeItemRef(TVI_ROOT), after);
            ASSERT_NE(item, nullptr);
            items.push_back(item);
            // Opens or closes the branch just added to, so that inserts hit both visible and
            // hidden places.
            if (step % 25 == 0 && parent)
                tree.Expand(parent, UITREE_TOGGLE);
            // Steps 39, 79 and so on up to 399: ten comparisons per mode.
            if (step % 40 == 39) {
                // Must be taken before Relayout, which overwrites the rows the inserts produced.
                const RowsSnapshot inserted = Snapshot(tree);
                tree.Relayout();
                ASSERT_TRUE(inserted == Snapshot(tree)) << "after step " << step;
            }
        }
        Pump();
    }
}

} // namespace
