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

TEST(TreeItemMarks, ForgetTheSubtreeOfTheOwnerDrawnTree)
{
    UITreeItem root;
    auto Add = [](UITreeItem* parent) {
        auto item = std::make_unique<UITreeItem>();
        UITreeItem* added = item.get();
        parent->LinkChild(std::move(item), TVI_LAST);
        return added;
    };
    UITreeItem* top = Add(&root);
    UITreeItem* inside = Add(top);
    UITreeItem* deeper = Add(inside);
    UITreeItem* outside = Add(&root);
    ExpectSubtreeForgotten(top, inside, deeper, outside);
}

TEST(TreeItemMarks, ForgetTheSubtreeOfTheSelfDrawingTree)
{
    TreeWndItem root;
    auto Add = [](TreeWndItem* parent) {
        auto item = std::make_unique<TreeWndItem>();
        TreeWndItem* added = item.get();
        parent->AddChild(std::move(item), FALSE);
        return added;
    };
    TreeWndItem* top = Add(&root);
    TreeWndItem* inside = Add(top);
    TreeWndItem* deeper = Add(inside);
    TreeWndItem* outside = Add(&root);
    ExpectSubtreeForgotten(top, inside, deeper, outside);
}

} // namespace
