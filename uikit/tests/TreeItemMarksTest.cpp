// The holder of a tree's marked items: a subtree forgotten at once, by both
// kinds of tree item (one counts itself among its descendants, one does not).
#include "uikit/TreeItemMarks.h"
#include "uikit/TreeWndItem.h"
#include "uikit/UITreeItem.h"

#include "comctl.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

enum class Mark { Hot, Pressed, Selected, Count };

template <class Item>
void ExpectSubtreeForgotten(Item* top, Item* inside, Item* deeper, Item* outside)
{
    TreeItemMarks<Item, Mark> marks;
    marks[Mark::Hot] = inside;
    marks[Mark::Pressed] = outside;
    marks[Mark::Selected] = deeper;
    marks.ForgetSubtree(top);
    EXPECT_EQ(marks[Mark::Hot], nullptr);
    EXPECT_EQ(marks[Mark::Selected], nullptr);
    EXPECT_EQ(marks[Mark::Pressed], outside);

    marks[Mark::Hot] = top;
    marks.ForgetSubtree(top);
    EXPECT_EQ(marks[Mark::Hot], nullptr) << "the top itself";
    marks.ForgetSubtree(nullptr);
    EXPECT_EQ(marks[Mark::Pressed], outside);
    marks.ForgetAll();
    EXPECT_EQ(marks[Mark::Pressed], nullptr);
}

// Builds root { top { inside { deeper } }, outside } with `add` (parent ->
// new child) and checks the marks on it.
template <class Item, class Add>
void CheckTree(Item& root, Add add)
{
    Item* top = add(&root);
    Item* inside = add(top);
    Item* deeper = add(inside);
    Item* outside = add(&root);
    ExpectSubtreeForgotten(top, inside, deeper, outside);
}

TEST(TreeItemMarks, ForgetTheSubtreeOfEitherTree)
{
    UITreeItem ownerDrawn;
    CheckTree(ownerDrawn, [](UITreeItem* parent) {
        auto item = std::make_unique<UITreeItem>();
        UITreeItem* added = item.get();
        parent->LinkChild(std::move(item), TVI_LAST);
        return added;
    });
    TreeWndItem selfDrawing;
    CheckTree(selfDrawing, [](TreeWndItem* parent) {
        auto item = std::make_unique<TreeWndItem>();
        TreeWndItem* added = item.get();
        parent->AddChild(std::move(item), FALSE);
        return added;
    });
}

} // namespace
