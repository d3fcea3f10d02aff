// The tree control's item: its child list, navigation over visible items,
// counting, hit finding, the colours its state chooses and what it draws.
#include "uikit/UITreeItem.h"
#include "uikit/UITreeImageList.h"

#include "comctl.h"
#include "duzo_image.h"
#include "gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The returned pointer doesn't own the item: once linked, the parent does. A refused item would be
// freed on return, because the expectation only records the failure, so pass only positions that
// LinkChild accepts.
UITreeItem* AddChild(UITreeItem* parent, const char* text, UITreeItemRef after = TVI_LAST)
{
    auto item = std::make_unique<UITreeItem>();
    item->SetText(text);
    // Taken before the move, since a successful link empties the unique_ptr.
    UITreeItem* linked = item.get();
    EXPECT_TRUE(parent->LinkChild(std::move(item), after));
    return linked;
}

std::string ChildTexts(const UITreeItem& parent)
{
    // An item without text shows as "-", so it still counts in the comparison.
    std::string texts;
    for (UITreeItem* c = parent.GetFirstChild(); c; c = c->GetNextSibling())
        texts += std::string(texts.empty() ? "" : ",") + (c->GetText() ? c->GetText() : "-");
    return texts;
}

// Walks the list backwards too, so that a broken back link shows.
std::string ChildTextsBackwards(const UITreeItem& parent)
{
    // Each text goes in at the front, so the backward walk yields the forward order and both
    // directions can be compared with one expected string.
    std::vector<std::string> texts;
    for (UITreeItem* c = parent.GetLastChild(); c; c = c->GetPrevSibling())
        texts.insert(texts.begin(), c->GetText() ? c->GetText() : "-");
    std::string joined;
    for (const auto& t : texts)
        joined += (joined.empty() ? "" : ",") + t;
    return joined;
}

// root: A (A1 (A1a), A2), B
struct SmallItemTree {
    // Members are initialised in declaration order, so each parent must stand above the items
    // linked to it. The root owns the whole tree, and the pointers are only shortcuts into it.
    UITreeItem root;
    UITreeItem* a = AddChild(&root, "A");
    UITreeItem* a1 = AddChild(a, "A1");
    UITreeItem* a1a = AddChild(a1, "A1a");
    UITreeItem* a2 = AddChild(a, "A2");
    UITreeItem* b = AddChild(&root, "B");
};

} // namespace

TEST(UITreeItem, LinksChildrenWhereTheInsertPositionSays)
{
    struct Case {
        const char* name;
        std::vector<const char*> existing;
        const char* text;
        int afterIndex; // -1 TVI_FIRST, -2 TVI_LAST, -3 TVI_SORT, -4 an item of another parent, else the sibling
        const char* expected;
    };
    // In byte order capitals come before small letters: 'B' is 0x42 and 'a' is 0x61, so "B" goes
    // ahead of both. That case also starts from the unsorted "b,a", which the insert has to put
    // right.
    const Case cases[] = {
        { "first", { "x", "y" }, "n", -1, "n,x,y" },
        { "last", { "x", "y" }, "n", -2, "x,y,n" },
        { "after a sibling", { "x", "y", "z" }, "n", 0, "x,n,y,z" },
        { "after the last sibling", { "x", "y" }, "n", 1, "x,y,n" },
        { "after a stranger goes last", { "x", "y" }, "n", -4, "x,y,n" },
        { "sort", { "b", "c" }, "a", -3, "a,b,c" },
        { "sort in byte order", { "b", "a" }, "B", -3, "B,a,b" },
        { "sort into an empty list", {}, "a", -3, "a" },
        { "first into an empty list", {}, "a", -1, "a" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UITreeItem parent;
        UITreeItem stranger;
        // A real item, but in another list: as an insert position it must neither be followed into
        // that list nor change it, which is why the stranger's children are checked too.
        UITreeItem* strangerChild = AddChild(&stranger, "s");
        std::vector<UITreeItem*> items;
        for (const char* t : c.existing)
            items.push_back(AddChild(&parent, t));
        // The index is used only once the four negative codes are ruled out, and the items it
        // refers to have been linked by then.
        UITreeItemRef after = c.afterIndex == -1 ? UITreeItemRef(TVI_FIRST)
                              : c.afterIndex == -2 ? UITreeItemRef(TVI_LAST)
                              : c.afterIndex == -3 ? UITreeItemRef(TVI_SORT)
                              : c.afterIndex == -4 ? UITreeItemRef(strangerChild)
                                                   : UITreeItemRef(items[static_cast<size_t>(c.afterIndex)]);
        AddChild(&parent, c.text, after);
        EXPECT_EQ(ChildTexts(parent), c.expected);
        EXPECT_EQ(ChildTextsBackwards(parent), c.expected);
        EXPECT_EQ(ChildTexts(stranger), "s");
    }
}

TEST(UITreeItem, SortedInsertsKeepTheWholeListInOrderWhateverCameBefore)
{
    UITreeItem parent;
    // Unsorted items first: the first sorted insert sorts them all.
    for (const char* t : { "m", "c", "x" })
        AddChild(&parent, t);
    // The list reads m,c,x at this point, so merely finding a place for "a" would leave the rest
    // unsorted.
    AddChild(&parent, "a", TVI_SORT);
    EXPECT_EQ(ChildTexts(parent), "a,c,m,x");
    // In order now: each one goes to its place, equal texts after their like.
    for (const char* t : { "b", "z", "m", "0" })
        AddChild(&parent, t, TVI_SORT);
    EXPECT_EQ(ChildTexts(parent), "0,a,b,c,m,m,x,z");
    EXPECT_EQ(ChildTextsBackwards(parent), "0,a,b,c,m,m,x,z");
    // A renamed child, or one linked out of order, makes the next sorted insert sort again.
    parent.GetFirstChild()->SetText("y");
    // The first child was "0" and is now "y", so the list starts y,a,b. Expecting "y" between "x"
    // and "z" shows that the old items moved as well as the new one finding its place.
    AddChild(&parent, "n", TVI_SORT);
    EXPECT_EQ(ChildTexts(parent), "a,b,c,m,m,n,x,y,z");
    AddChild(&parent, "A", TVI_LAST);
    // "A" was linked behind "z" although it sorts before "a". The sorted insert of "k" has to
    // bring it to the front.
    AddChild(&parent, "k", TVI_SORT);
    EXPECT_EQ(ChildTexts(parent), "A,a,b,c,k,m,m,n,x,y,z");
    EXPECT_EQ(ChildTextsBackwards(parent), "A,a,b,c,k,m,m,n,x,y,z");
}

TEST(UITreeItem, TheMeasuredTextWidthFollowsTheTextAndTheFont)
{
    UITreeImageList images;
    const int entry = images.Add(nullptr, nullptr, CRect(0, 0, 16, 16), CRect(20, 0, 300, 16), 0, kTreeNoColor);
    UITreeItem item;
    // The item is handed a pointer to the list, which is declared first and so is destroyed after
    // the item.
    item.SetImageList(&images);
    item.SetImageIndex(entry);
    item.SetText("short");
    HDC dc = CreateCompatibleDC(nullptr);
    CDC* cdc = CDC::FromHandle(dc);
    LOGFONT small {};
    // A negative height asks for a character height instead of a cell height. The second font is a
    // copy with only this value changed, so a difference in width comes from the size alone.
    small.lfHeight = -10;
    std::strcpy(small.lfFaceName, "DejaVu Sans");
    LOGFONT large = small;
    large.lfHeight = -30;
    HFONT smallFont = CreateFontIndirect(&small);
    HFONT largeFont = CreateFontIndirect(&large);
    HGDIOBJ old = SelectObject(dc, smallFont);
    const int shortWidth = item.MeasureTextRect(cdc).Width();
    EXPECT_GT(shortWidth, 0);
    EXPECT_EQ(item.MeasureTextRect(cdc).Width(), shortWidth) << "measured again: the same";
    item.SetText("a much longer text");
    const int longWidth = item.MeasureTextRect(cdc).Width();
    EXPECT_GT(longWidth, shortWidth);
    // The text stays as it was at the last measurement and only the font in the DC changes. A
    // width remembered by text alone would come back unchanged and fail here.
    SelectObject(dc, largeFont);
    EXPECT_GT(item.MeasureTextRect(cdc).Width(), longWidth) << "another font measures anew";
    // The old font goes back first, because a font should not be deleted while it is selected into
    // a DC.
    SelectObject(dc, old);
    DeleteObject(smallFont);
    DeleteObject(largeFont);
    DeleteDC(dc);
}

TEST(UITreeItem, RefusesToLinkAtTheRootHandleAndHandsUnlinkedItemsBack)
{
    UITreeItem parent;
    auto item = std::make_unique<UITreeItem>();
    EXPECT_FALSE(parent.LinkChild(std::move(item), TVI_ROOT));
    // std::move by itself moves nothing: the pointer is emptied only if LinkChild takes the item.
    // A parameter taken by value would empty it even on refusal.
    EXPECT_NE(item, nullptr) << "a refused item stays with the caller";
    EXPECT_EQ(parent.GetFirstChild(), nullptr);

    UITreeItem* a = AddChild(&parent, "a");
    UITreeItem* b = AddChild(&parent, "b");
    UITreeItem* c = AddChild(&parent, "c");
    UITreeItem* grandchild = AddChild(b, "b1");
    // "b" is the middle child, so both neighbours have to be joined to each other. The two text
    // walks below check the forward and the back link.
    std::unique_ptr<UITreeItem> taken = parent.UnlinkChild(b);
    // Fatal on failure, because the lines after it dereference the pointer.
    ASSERT_EQ(taken.get(), b);
    EXPECT_EQ(taken->GetFirstChild(), grandchild) << "the subtree goes with it";
    EXPECT_EQ(taken->GetNextSibling(), nullptr);
    EXPECT_EQ(taken->GetPrevSibling(), nullptr);
    EXPECT_EQ(ChildTexts(parent), "a,c");
    EXPECT_EQ(ChildTextsBackwards(parent), "a,c");
    // The pointer is still valid here because "taken" keeps the item alive.
    EXPECT_EQ(parent.UnlinkChild(b), nullptr) << "no longer a child";
    UITreeItem stranger;
    EXPECT_EQ(parent.UnlinkChild(&stranger), nullptr);

    // Linked again elsewhere, and unlinked at both ends of the list.
    EXPECT_TRUE(parent.LinkChild(std::move(taken), TVI_FIRST));
    EXPECT_EQ(ChildTexts(parent), "b,a,c");
    // The returned unique_ptr is a temporary, so the item is freed at the end of this statement
    // and "b" must not be dereferenced afterwards. This removes the head of the list, and the next
    // line the tail.
    EXPECT_EQ(parent.UnlinkChild(b).get(), b);
    EXPECT_EQ(parent.UnlinkChild(c).get(), c);
    EXPECT_EQ(parent.GetFirstChild(), a);
    EXPECT_EQ(parent.GetLastChild(), a);
    // The only child left is head and tail at once, so both ends must become null.
    EXPECT_EQ(parent.UnlinkChild(a).get(), a);
    EXPECT_EQ(parent.GetFirstChild(), nullptr);
    EXPECT_EQ(parent.GetLastChild(), nullptr);
}

TEST(UITreeItem, SiblingListsOfAnySizeAreFreedWithoutDeepRecursion)
{
    auto root = std::make_unique<UITreeItem>();
    // If destroying one sibling destroyed the next from within its destructor, this list would
    // nest 200000 calls and could exhaust the stack. Freeing siblings has to be a loop.
    for (int i = 0; i < 200000; ++i)
        root->LinkChild(std::make_unique<UITreeItem>(), TVI_LAST);
    EXPECT_EQ(root->GetDescendantCount(), 200000);
    root.reset();
}

TEST(UITreeItem, ExpandedFlagNeedsChildren)
{
    SmallItemTree t;
    // B has no children, so the request leaves the flag off.
    t.b->SetExpanded(TRUE);
    EXPECT_FALSE(t.b->IsExpanded());

    t.a1->SetExpanded(TRUE);
    EXPECT_TRUE(t.a1->IsExpanded());
    // This frees A1a, so t.a1a dangles from here on. The flag has to drop along with the last
    // child.
    t.a1->DeleteChildren();
    EXPECT_FALSE(t.a1->IsExpanded());
}

TEST(UITreeItem, WalksVisibleItemsThroughExpandedBranchesOnly)
{
    SmallItemTree t;
    // Everything collapsed: only the top level shows.
    EXPECT_EQ(t.root.GetNextVisible(), t.a);
    EXPECT_EQ(t.a->GetNextVisible(), t.b);
    EXPECT_EQ(t.b->GetNextVisible(), nullptr);
    EXPECT_FALSE(t.a1->IsVisible());
    // A2 is hidden under the collapsed A, and a hidden item gives null here.
    EXPECT_EQ(t.a2->GetVisibleSelf(), nullptr);
    EXPECT_EQ(t.b->GetPrevVisible(), t.a);
    // Walking back from the first top-level item reaches the root, whereas walking forward ends in
    // null.
    EXPECT_EQ(t.a->GetPrevVisible(), &t.root);

    t.a->SetExpanded(TRUE);
    std::vector<UITreeItem*> order;
    for (UITreeItem* i = t.root.GetNextVisible(); i; i = i->GetNextVisible())
        order.push_back(i);
    EXPECT_EQ(order, (std::vector<UITreeItem*> { t.a, t.a1, t.a2, t.b }));
    EXPECT_EQ(t.b->GetPrevVisible(), t.a2);
    EXPECT_EQ(t.a2->GetPrevVisible(), t.a1); // A1's child is hidden
    // A1 is still collapsed, so the last row under A is A2 itself and nothing deeper.
    EXPECT_EQ(t.a->GetLastVisibleInSubtree(), t.a2);

    t.a1->SetExpanded(TRUE);
    EXPECT_EQ(t.a1->GetNextVisible(), t.a1a);
    EXPECT_EQ(t.a1a->GetNextVisible(), t.a2);
    // Stepping back enters the expanded A1 and lands on its last visible descendant, not on A1.
    EXPECT_EQ(t.a2->GetPrevVisible(), t.a1a);

    // A collapsed ancestor hides everything below it, however deep.
    t.a->SetExpanded(FALSE);
    // A1 is still expanded, so checking the direct parent alone would wrongly call A1a visible.
    EXPECT_FALSE(t.a1a->IsVisible());
    EXPECT_EQ(t.a->GetNextVisible(), t.b);
    // With nothing showing below it, an item is its own last visible one.
    EXPECT_EQ(t.a->GetLastVisibleInSubtree(), t.a);
}

TEST(UITreeItem, PreorderAndCounting)
{
    SmallItemTree t;
    std::vector<UITreeItem*> order;
    // Every branch is collapsed here, yet A1a is visited: unlike the visible walk, this one
    // ignores the expanded flags. It starts after the root, so the root isn't in the list.
    for (UITreeItem* i = t.root.GetNextPreorder(); i; i = i->GetNextPreorder())
        order.push_back(i);
    EXPECT_EQ(order, (std::vector<UITreeItem*> { t.a, t.a1, t.a1a, t.a2, t.b }));
    // The step back from B goes to the last descendant of its previous sibling A, not to A.
    EXPECT_EQ(t.b->GetPrevPreorder(), t.a2);
    EXPECT_EQ(t.a2->GetPrevPreorder(), t.a1a);
    EXPECT_EQ(t.a1->GetPrevPreorder(), t.a);

    EXPECT_EQ(t.root.GetDepth(), 0);
    EXPECT_EQ(t.a->GetDepth(), 1);
    EXPECT_EQ(t.a1a->GetDepth(), 3);
    // Counts the levels below the item: A1 is one and A1a is two. A leaf gives 0.
    EXPECT_EQ(t.a->GetSubtreeDepth(), 2);
    EXPECT_EQ(t.b->GetSubtreeDepth(), 0);
    EXPECT_EQ(t.a->GetVisibleSubtreeDepth(), 0);
    t.a->SetExpanded(TRUE);
    // Expanding A shows A1 and A2, but A1 is still collapsed, so A1a's level isn't counted.
    EXPECT_EQ(t.a->GetVisibleSubtreeDepth(), 1);
    // The item asked isn't counted: five items hang below the root.
    EXPECT_EQ(t.root.GetDescendantCount(), 5);
    EXPECT_EQ(t.a2->GetSiblingIndex(), 1);
    // The top ancestor is the item directly below the root, not the root.
    EXPECT_EQ(t.a1a->GetTopAncestor(), t.a);

    // An item counts as its own ancestor.
    EXPECT_TRUE(t.a->IsAncestorOf(t.a));
    EXPECT_TRUE(t.a->IsAncestorOf(t.a1a));
    EXPECT_FALSE(t.a1->IsAncestorOf(t.a2));
    EXPECT_FALSE(t.a1a->IsAncestorOf(t.a));
}

TEST(UITreeItem, DeletingAnItemFreesEveryLevelButNotItsData)
{
    // Static because a local class can't use the automatic variables of the function around it.
    static int deleted = 0;
    struct Counted : UITreeItem {
        // The children are held as unique_ptr<UITreeItem>, so this destructor runs only because
        // the one in the base is virtual.
        ~Counted() override { ++deleted; }
    };
    int data = 7;
    UITreeItem root;
    ASSERT_TRUE(root.LinkChild(std::make_unique<Counted>(), TVI_LAST));
    UITreeItem* parent = root.GetFirstChild();
    // Each round gives two children to the first item of the level above. With the item linked
    // before the loop that makes 1 + 3 * 2 = 7.
    for (int level = 0; level < 3; ++level) {
        for (int i = 0; i < 2; ++i) {
            auto c = std::make_unique<Counted>();
            // The data is a local variable that every item of the loop points to, so an item that
            // tried to free it would corrupt memory.
            c->SetData(&data);
            parent->LinkChild(std::move(c), TVI_LAST);
        }
        parent = parent->GetFirstChild();
    }
    ASSERT_EQ(root.GetDescendantCount(), 7);
    root.DeleteChildren();
    EXPECT_EQ(deleted, 7);
    EXPECT_EQ(root.GetFirstChild(), nullptr);
    EXPECT_EQ(data, 7);
}

TEST(UITreeItem, FindsTheVisibleRowAtAPoint)
{
    SmallItemTree t;
    t.a->SetExpanded(TRUE);
    // Rows as the control lays them out: visible items from the top, 20 high.
    int y = 0;
    // The rows become A 0-20, A1 20-40, A2 40-60 and B 60-80. A1a is hidden below the collapsed A1
    // and gets no rectangle.
    for (UITreeItem* i = t.root.GetNextVisible(); i; i = i->GetNextVisible(), y += 20)
        i->SetItemRect(CRect(0, y, 100, y + 20));
    // A row includes its top edge but not its bottom edge: y 19 still hits A and y 20 already hits
    // A1, so no point belongs to two rows. At 80, below the last row, nothing is found.
    EXPECT_EQ(t.root.FindItemAt(CPoint(5, 0)), t.a);
    EXPECT_EQ(t.root.FindItemAt(CPoint(5, 19)), t.a);
    EXPECT_EQ(t.root.FindItemAt(CPoint(5, 20)), t.a1);
    EXPECT_EQ(t.root.FindItemAt(CPoint(5, 45)), t.a2);
    EXPECT_EQ(t.root.FindItemAt(CPoint(5, 79)), t.b);
    EXPECT_EQ(t.root.FindItemAt(CPoint(5, 80)), nullptr);
    EXPECT_EQ(t.root.FindItemAt(CPoint(5, -1)), nullptr);
}

TEST(UITreeItem, StateChoosesColoursAndUnsetColoursReplaceNothing)
{
    // The two fallback colours differ from every colour the cases set, so a result tells where it
    // came from.
    constexpr COLORREF control = 0x111111;
    constexpr COLORREF dcText = 0x222222;
    struct Case {
        const char* name;
        bool selected, pressed, hot;
        bool setSelected, setHot, setSelectedHot, setPressed, setOwnBk;
        COLORREF bk, text;
    };
    // Colours when set: selected 0xA0/0xA1, hot 0xB0/0xB1, selected-and-hot
    // 0xC0/0xC1, pressed 0xD0/0xD1, the item's own background 0xE0.
    const Case cases[] = {
        { "plain, own background", false, false, false, true, true, true, true, true, 0xE0, dcText },
        { "plain, default background", false, false, false, true, true, true, true, false, control, dcText },
        { "hot without a selected colour", false, false, true, false, true, false, false, true, 0xB0, 0xB1 },
        { "hot, unset", false, false, true, false, false, false, false, true, control, dcText },
        { "selected", true, false, false, true, true, true, true, true, 0xA0, 0xA1 },
        { "selected and hot", true, false, true, true, true, true, true, true, 0xC0, 0xC1 },
        { "selected and hot, unset", true, false, true, true, true, false, false, true, control, 0xB1 },
        { "pressed", false, true, false, true, true, true, true, true, 0xD0, 0xD1 },
        { "pressed and selected", true, true, false, true, true, true, true, true, 0xA0, 0xD1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UITreeItem item;
        item.SetSelected(c.selected);
        item.SetPressed(c.pressed);
        item.SetHot(c.hot);
        // A colour whose setter isn't called stays unset, and that is what these flags vary.
        if (c.setSelected) {
            item.SetSelectedBkColor(0xA0);
            item.SetSelectedTextColor(0xA1);
        }
        if (c.setHot) {
            item.SetHotBkColor(0xB0);
            item.SetHotTextColor(0xB1);
        }
        if (c.setSelectedHot) {
            item.SetSelectedHotBkColor(0xC0);
            item.SetSelectedHotTextColor(0xC1);
        }
        if (c.setPressed) {
            item.SetPressedBkColor(0xD0);
            item.SetPressedTextColor(0xD1);
        }
        if (c.setOwnBk)
            item.SetBkColor(0xE0);
        // An unset state colour falls back to the control's background, not to the item's own:
        // "hot, unset" has 0xE0 set and still expects the control's. Likewise, selected and hot
        // without a colour of its own doesn't take the selected 0xA0. Pressed and selected
        // together take the selected background.
        EXPECT_EQ(item.ChooseBkColor(control), c.bk);
        // Text follows a different order from the background. Selected and hot without its own
        // colour takes the hot text 0xB1, and pressed and selected takes the pressed text 0xD1.
        // The DC's colour stays when no state applies or the hot colour is unset.
        EXPECT_EQ(item.ChooseTextColor(dcText), c.text);
    }
}
