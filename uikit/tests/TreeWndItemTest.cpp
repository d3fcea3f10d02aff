#include "uikit/TreeWndItem.h"

#include "UiTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A node with a row height, as the derived items of the calendar and keyword
// bars set one.
std::unique_ptr<TreeWndItem> Node(const char* text, int rowHeight = 30)
{
    auto item = std::make_unique<TreeWndItem>();
    CString label(text);
    item->SetText(&label);
    item->SetRowHeight(rowHeight);
    return item;
}

// Adds a new child at the end and answers it.
TreeWndItem* AddNode(TreeWndItem& parent, const char* text)
{
    auto item = Node(text);
    TreeWndItem* added = item.get();
    EXPECT_TRUE(parent.AddChild(std::move(item), FALSE));
    return added;
}

int Height(const TreeWndItem& item)
{
    SIZE extent {};
    item.GetExtent(&extent);
    return extent.cy;
}

// root { a { a1, a2 }, b }, laid out across 200 pixels from y = 0.
struct SmallTree {
    SmallTree()
    {
        root.SetRowHeight(30);
        a = AddNode(root, "a");
        b = AddNode(root, "b");
        a1 = AddNode(*a, "a1");
        a2 = AddNode(*a, "a2");
        root.Place(0, 200, 0);
        RECT rect { 0, 0, 200, 0 };
        root.Layout(&rect);
    }
    TreeWndItem root;
    TreeWndItem* a;
    TreeWndItem* b;
    TreeWndItem* a1;
    TreeWndItem* a2;
};

TEST(TreeWndItem, ChildListOwnershipAndOrder)
{
    TreeWndItem parent;
    auto firstOwner = Node("first");
    auto lastOwner = Node("last");
    auto middleOwner = Node("middle");
    TreeWndItem* first = firstOwner.get();
    TreeWndItem* last = lastOwner.get();
    TreeWndItem* middle = middleOwner.get();
    EXPECT_FALSE(parent.AddChild(nullptr, FALSE));
    EXPECT_EQ(parent.GetChildren(), nullptr);
    EXPECT_FALSE(parent.InsertChild(std::move(middleOwner), first, FALSE)) << "no list yet";
    EXPECT_EQ(middleOwner.get(), middle) << "a refused child stays with the caller";

    EXPECT_TRUE(parent.AddChild(std::move(lastOwner), FALSE));
    EXPECT_TRUE(parent.AddChild(std::move(firstOwner), TRUE));
    EXPECT_TRUE(parent.InsertChild(std::move(middleOwner), first, FALSE));
    std::vector<TreeWndItem*> order;
    for (const auto& child : *parent.GetChildren())
        order.push_back(child.get());
    EXPECT_EQ(order, (std::vector<TreeWndItem*> { first, middle, last }));
    EXPECT_EQ(middle->GetParent(), &parent);
    EXPECT_EQ(middle->GetPrevSibling(), first);
    EXPECT_EQ(middle->GetNextSibling(), last);
    EXPECT_EQ(first->GetPrevSibling(), nullptr);
    EXPECT_EQ(last->GetNextSibling(), nullptr);
    EXPECT_EQ(parent.GetPrevSibling(), nullptr) << "a top-level item has no siblings";

    TreeWndItem stranger;
    auto orphan = Node("x");
    EXPECT_FALSE(parent.InsertChild(std::move(orphan), &stranger, TRUE));
    EXPECT_NE(orphan, nullptr);
    EXPECT_EQ(parent.RemoveChild(&stranger), nullptr);

    // Removing hands the child back; the last removal drops the list, which
    // decides whether the expander shows.
    EXPECT_EQ(parent.RemoveChild(middle).get(), middle);
    EXPECT_EQ(parent.RemoveChild(first).get(), first);
    EXPECT_EQ(parent.RemoveChild(last).get(), last);
    EXPECT_EQ(parent.GetChildren(), nullptr);
    EXPECT_EQ(parent.GetSubtreeDepth(), 0);
}

TEST(TreeWndItem, DepthsAndAncestry)
{
    SmallTree tree;
    EXPECT_EQ(tree.a1->GetDepth(), 2);
    EXPECT_EQ(tree.root.GetDepth(), 0);
    EXPECT_EQ(tree.root.GetSubtreeDepth(), 2);
    EXPECT_EQ(tree.b->GetSubtreeDepth(), 0);
    EXPECT_TRUE(tree.root.IsAncestorOf(tree.a2));
    EXPECT_TRUE(tree.a->IsAncestorOf(tree.a1));
    EXPECT_FALSE(tree.a->IsAncestorOf(tree.a));
    EXPECT_FALSE(tree.a->IsAncestorOf(tree.b));
    EXPECT_FALSE(tree.a1->IsAncestorOf(tree.a));

    AddNode(*tree.b, "tmp");
    EXPECT_EQ(tree.b->GetSubtreeDepth(), 1);
}

TEST(TreeWndItem, FindByTextSearchesChildrenFirstIgnoringCase)
{
    SmallTree tree;
    CString same("A");
    tree.root.SetText(&same);
    EXPECT_EQ(tree.root.FindByText("a"), tree.a) << "the child comes before the item itself";
    EXPECT_EQ(tree.root.FindByText("A2"), tree.a2);
    EXPECT_EQ(tree.root.FindByText("zzz"), nullptr);
    EXPECT_EQ(tree.root.FindByText(nullptr), nullptr);
    EXPECT_FALSE(tree.root.SetText(nullptr));
}

TEST(TreeWndItem, ExpandingGrowsByChildrenAndTenPixels)
{
    SmallTree tree;
    // Collapsed: only the row; the children are parked and hidden.
    EXPECT_EQ(Height(tree.root), 30);
    EXPECT_TRUE(tree.a->IsHidden());
    EXPECT_EQ(tree.a->Rect().left, -100);

    EXPECT_EQ(tree.root.Expand(FALSE), 30 + 30 + 30 + 10);
    EXPECT_TRUE(tree.root.IsExpanded());
    EXPECT_FALSE(tree.a->IsHidden());
    EXPECT_EQ(tree.a->Rect().top, 30);
    EXPECT_EQ(tree.a->Rect().left, 16);
    EXPECT_EQ(tree.b->Rect().top, 60);

    // Expanding an open item without toggling changes nothing; toggling closes it.
    EXPECT_EQ(tree.root.Expand(FALSE), 100);
    EXPECT_EQ(tree.root.Expand(TRUE), 30);
    EXPECT_FALSE(tree.root.IsExpanded());
    EXPECT_TRUE(tree.b->IsHidden());
}

TEST(TreeWndItem, LayoutNestsChildrenInsideTheirParent)
{
    SmallTree tree;
    tree.root.Expand(FALSE);
    tree.a->Expand(FALSE);
    RECT all { 0, 0, 200, 0 };
    EXPECT_EQ(tree.root.Layout(&all), 30 + (30 + 30 + 30 + 10) + 30 + 10);
    EXPECT_EQ(CRect(tree.a->Rect()), CRect(16, 30, 195, 130));
    EXPECT_EQ(CRect(tree.a1->Rect()), CRect(32, 60, 190, 90));
    EXPECT_EQ(CRect(tree.a2->Rect()), CRect(32, 90, 190, 120));
    EXPECT_EQ(CRect(tree.b->Rect()), CRect(16, 130, 195, 160));

    // Moving an open item moves its children with it.
    EXPECT_EQ(tree.a->SetTop(300), 100);
    EXPECT_EQ(tree.a1->Rect().top, 330);
}

TEST(TreeWndItem, HitTestFindsTheDeepestItem)
{
    SmallTree tree;
    tree.root.Expand(FALSE);
    tree.a->Expand(FALSE);
    RECT all { 0, 0, 200, 0 };
    tree.root.Layout(&all);
    EXPECT_EQ(tree.root.HitTest({ 50, 70 }), tree.a1);
    EXPECT_EQ(tree.root.HitTest({ 20, 70 }), tree.a) << "the parent's box left of its children";
    EXPECT_EQ(tree.root.HitTest({ 5, 5 }), &tree.root);
    EXPECT_EQ(tree.root.HitTest({ 250, 5 }), nullptr);

    // Collapsing parks the children: they are never hit.
    tree.a->Expand(TRUE);
    EXPECT_EQ(tree.root.HitTest({ -100, -100 }), nullptr);
}

TEST(TreeWndItem, HitTestPartsTellsLabelExpanderAndMargins)
{
    SmallTree tree;
    // a has children: a 9-pixel expander column left of its label.
    tree.root.Expand(FALSE);
    const RECT r = tree.a->Rect(); // { 16, 30, 195, 60 }
    struct Case {
        POINT point;
        int parts;
    } cases[] = {
        { { r.left + 3, r.top + 10 }, 0x10001 },
        { { r.left + 11, r.top + 10 }, 0x10001 },
        { { r.left + 12, r.top + 10 }, 0x10002 },
        { { r.left + 1, r.top + 10 }, 0x80000 },
        { { r.right - 2, r.top + 10 }, 0x100000 },
        { { r.left + 50, r.top + 2 }, 0x20000 },
        { { r.left + 50, r.bottom - 2 }, 0x40000 },
        { { r.left + 1, r.top + 1 }, 0x80000 | 0x20000 },
        { { r.right - 1, r.bottom - 1 }, 0x100000 | 0x40000 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree.a->HitTestParts(c.point), c.parts) << c.point.x << "," << c.point.y;
    // Without a child list the whole inner rectangle is label.
    EXPECT_EQ(tree.b->HitTestParts({ r.left + 4, tree.b->Rect().top + 10 }), 0x10002);
}

TEST(TreeWndItem, CollapsingKeepsTheSelectedChildSelectedButParked)
{
    SmallTree tree;
    tree.root.Expand(FALSE);
    tree.a->Expand(FALSE);
    tree.a1->SetSelected(TRUE);
    tree.a->Expand(TRUE);
    EXPECT_TRUE(tree.a1->GetSelected());
    EXPECT_TRUE(tree.a1->IsHidden());
    EXPECT_EQ(CRect(tree.a1->Rect()), CRect(-100, -100, -100, -100));
}

TEST(TreeWndItem, ExpandPathOpensEveryAncestor)
{
    SmallTree tree;
    // The target itself stays closed without expand; its ancestors open.
    EXPECT_TRUE(tree.root.ExpandPath(tree.a1, 0, FALSE, TRUE));
    EXPECT_TRUE(tree.root.IsExpanded());
    EXPECT_TRUE(tree.a->IsExpanded());
    EXPECT_FALSE(tree.a1->IsHidden());
    EXPECT_FALSE(tree.a1->IsExpanded());
    EXPECT_EQ(tree.a1->Rect().top, 60);
    EXPECT_EQ(tree.b->Rect().top, 130) << "later siblings move below the opened path";
    EXPECT_EQ(Height(tree.root), 170);

    // With expand and toggle the target itself opens and closes.
    EXPECT_TRUE(tree.root.ExpandPath(tree.a, 0, TRUE, TRUE));
    EXPECT_FALSE(tree.a->IsExpanded());
    TreeWndItem other;
    EXPECT_FALSE(tree.root.ExpandPath(&other, 0, TRUE, TRUE));
}

TEST(TreeWndItem, PaintsNestedBoxes)
{
    uitest::Canvas canvas(220, 200);
    SmallTree tree;
    tree.root.Expand(FALSE);
    RECT all { 0, 0, 200, 0 };
    tree.root.Layout(&all);
    tree.b->SetSelected(TRUE);
    tree.a->SetHot(TRUE);

    RECT clip { 0, 0, 220, 200 };
    tree.root.DrawSubtree(canvas.DC(), &clip);
    canvas.DC()->SelectClipRgn(nullptr);

    const RECT b = tree.b->Rect();
    const RECT a = tree.a->Rect();
    // Labels: selected, hot and plain backgrounds; the expander column of a.
    EXPECT_EQ(canvas.At(b.right - 10, b.top + 6), RGB(84, 85, 149));
    EXPECT_EQ(canvas.At(a.right - 10, a.top + 6), RGB(163, 163, 204));
    EXPECT_EQ(canvas.At(a.left + 5, a.top + 10), RGB(139, 141, 150));
    // The root's box is its label colour around the children, right of its
    // own expander column.
    EXPECT_EQ(canvas.At(8, 50), RGB(139, 141, 150));
    EXPECT_EQ(canvas.At(14, 50), RGB(236, 234, 225));
    // Frame ring and the 2-pixel shadow right of b's row.
    EXPECT_EQ(canvas.At(b.left + 2, b.top + 10), RGB(182, 184, 177));
    EXPECT_EQ(canvas.At(b.right - 5, b.top + 10), RGB(182, 184, 177));
    EXPECT_EQ(canvas.At(b.right - 3, b.top + 10), RGB(182, 184, 177));
    EXPECT_EQ(canvas.At(b.right - 2, b.top + 10), RGB(236, 234, 225)) << "back in the root's box";
    EXPECT_EQ(canvas.At(198, 50), RGB(255, 255, 255)) << "outside every box";
    // The text on the selected label (antialiased white).
    EXPECT_LT(canvas.Count(b.left + 38, b.top + 3, 30, 18, RGB(84, 85, 149)), 30 * 18);
}

} // namespace
