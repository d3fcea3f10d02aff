/*
 * Checks the keyword tree built from table rows, then the cache that answers from such a tree. The
 * first tests pass rows directly to the tree and look at parents, order, lookup and URIs, with no
 * database involved. The cache tests make keywords through the manager, build a cache and ask it
 * for URIs, so a keyword has to exist before the cache is built to be found.
 */
#include "DbTestSupport.h"

#include "photodb/KeywordTree.h"
#include "photodb/KeywordTreeCache.h"

#include <algorithm>

namespace {

// An empty name is replaced by one made from the id, such as "k5", so tests that look only at ids
// can leave it out.
KeywordRow Row(int id, int parent, int order = 0, std::string name = "")
{
    KeywordRow row;
    row.KeywordID = id;
    row.ParentID = parent;
    row.UIOrder = order;
    row.DisplayName = name.empty() ? "k" + std::to_string(id) : name;
    return row;
}

// Gives an empty string for an id that is not in the tree, so a comparison fails cleanly without a
// null pointer being followed.
std::string Uri(KeywordTree& tree, int id)
{
    KeywordNode* node = tree.FindByID(id);
    std::string uri;
    if (node)
        node->GetURI(uri);
    return uri;
}

// Lists the direct children only, in the order the tree keeps them. A node without children gives
// an empty list.
std::vector<int> ChildIds(KeywordNode* node)
{
    std::vector<int> ids;
    if (KeywordTree* children = node->GetChildren())
        for (int i = 0; i < children->GetTopCount(); ++i)
            ids.push_back(children->GetAt(i)->GetID());
    return ids;
}

TEST(KeywordTree, ComesOutTheSameWhateverTheRowOrder)
{
    // Also a loop of two keywords naming each other as parent, left out whatever
    // the order; the ids as a file numbers them, and far apart.
    for (int o : { 0, 1 << 24 }) {
        SCOPED_TRACE(o);
        // The tree is 5 with children 9 and 11, 7 below 9, and 3 at the top. The rows 40 and 41
        // form the loop, so five of the seven rows remain.
        std::vector<KeywordRow> rows = { Row(o + 5, 0),      Row(o + 9, o + 5),  Row(o + 7, o + 9),  Row(o + 3, 0),
                                         Row(o + 11, o + 5), Row(o + 40, o + 41), Row(o + 41, o + 40) };
        auto byId = [](auto& a, auto& b) { return a.KeywordID < b.KeywordID; };
        // next_permutation stops after the last order, so only a sorted start makes it go through
        // all 5040 orders of the seven rows.
        std::sort(rows.begin(), rows.end(), byId);
        do {
            KeywordTree tree(rows);
            ASSERT_EQ(tree.GetCount(), 5);
            ASSERT_EQ(Uri(tree, o + 7), "KEY://" + std::to_string(o + 5) + "/" + std::to_string(o + 9) + "/" +
                                            std::to_string(o + 7));
            EXPECT_EQ(Uri(tree, o + 11), "KEY://" + std::to_string(o + 5) + "/" + std::to_string(o + 11));
            EXPECT_EQ(Uri(tree, o + 3), "KEY://" + std::to_string(o + 3));
            EXPECT_TRUE(tree.FindByID(o + 5)->IsTopLevel());
            EXPECT_EQ(tree.FindByID(o + 7)->GetParent(), tree.FindByID(o + 9));
        } while (std::next_permutation(rows.begin(), rows.end(), byId));
    }
}

TEST(KeywordTree, SiblingsFollowUIOrderAndKeepInsertionOrderOnTies)
{
    KeywordTree tree({ Row(1, 0), Row(10, 1, 2), Row(11, 1, 1), Row(12, 1, 2), Row(13, 1, 1), Row(2, 0, -1) });
    // 11 and 13 have order 1, 10 and 12 have order 2, and each pair keeps the order of its rows.
    EXPECT_EQ(ChildIds(tree.FindByID(1)), (std::vector<int> { 11, 13, 10, 12 }));
    tree.SortTopLevel();
    // Keyword 2 has order -1 and so comes before keyword 1 with order 0, although its row was
    // last.
    EXPECT_EQ(tree.GetAt(0)->GetID(), 2);
    EXPECT_EQ(tree.GetAt(1)->GetID(), 1);
}

TEST(KeywordTree, RowsWithoutTheirParentAreLeftOut)
{
    // 20 names a parent that does not exist, 21 hangs below it, 30 is its own parent.
    KeywordTree tree({ Row(21, 20, 0, "orphan child"), Row(20, 99, 0, "orphan"), Row(1, 0, 0, "top"),
                       Row(30, 30, 0, "self") });
    EXPECT_EQ(tree.GetCount(), 1);
    // 0 marks a row without a parent and is no keyword itself, so it is not found either.
    for (int id : { 20, 21, 30, 99, 0 })
        EXPECT_EQ(tree.FindByID(id), nullptr) << id;
    EXPECT_EQ(tree.FindByName("orphan"), nullptr);
    EXPECT_EQ(tree.FindByName("orphan child"), nullptr);
    EXPECT_EQ(tree.FindByName(nullptr), nullptr);
    ASSERT_NE(tree.FindByName("top"), nullptr);
}

TEST(KeywordTree, FindSearchesChildrenBeforeTheirParentAndRemoveTakesTheSubtree)
{
    KeywordTree tree({ Row(1, 0, 0, "same"), Row(2, 1, 0, "same"), Row(3, 2), Row(4, 0) });
    // Keywords 1 and 2 share the name and 2 is the child of 1, so the child is the one returned.
    EXPECT_EQ(tree.FindByName("same")->GetID(), 2);
    EXPECT_TRUE(tree.Rename(4, "renamed"));
    EXPECT_EQ(tree.FindByName("renamed")->GetID(), 4);
    EXPECT_TRUE(tree.Remove(2));
    // Of the four keywords, 2 goes and takes 3 below it along, leaving 1 and 4.
    EXPECT_EQ(tree.GetCount(), 2);
    EXPECT_EQ(tree.FindByID(3), nullptr);
    EXPECT_FALSE(tree.Remove(2));
}

TEST(KeywordTree, SetChildrenReparentsTheWholeSubtree)
{
    // The URI is read through this pointer after the hand-over and must begin at the root, so
    // SetChildren has to attach this very tree and not a copy of it.
    auto* moved = new KeywordTree({ Row(5, 0), Row(6, 5), Row(7, 6) });
    KeywordNode root(1, "root", 0, nullptr);
    EXPECT_TRUE(root.SetChildren(nullptr));
    EXPECT_EQ(root.GetChildren(), nullptr);
    EXPECT_TRUE(root.SetChildren(moved));
    std::string uri;
    moved->FindByID(7)->GetURI(uri);
    EXPECT_EQ(uri, "KEY://1/5/6/7");

    KeywordNode copy(root, nullptr);
    EXPECT_EQ(copy.GetChildren(), nullptr) << "a copy has no children";
    // Copies a single level: 5 arrives without 6 and 7 below it.
    copy.CopyChildren(*root.GetChildren());
    EXPECT_EQ(ChildIds(&copy), std::vector<int> { 5 });
    EXPECT_EQ(copy.GetChildren()->GetAt(0)->GetChildren(), nullptr);
}

class KeywordCache : public LibraryTest { };

TEST_F(KeywordCache, AnswersUrisFromTheLibraryAndKeepsItsSnapshot)
{
    int top = Db().CreateKeyword(0, "Trips");
    int child = Db().CreateKeyword(top, "Alps");
    int grandchild = Db().CreateKeyword(child, "Zermatt");
    // Reads the keywords once, here. What is created afterwards is seen only by a cache built
    // later.
    KeywordTreeCache cache(&Db());
    std::string uri;
    ASSERT_TRUE(cache.GetURIByName("Zermatt", uri));
    EXPECT_EQ(uri, "KEY://" + std::to_string(top) + "/" + std::to_string(child) + "/" + std::to_string(grandchild));
    ASSERT_TRUE(cache.GetURIByID(child, uri));
    EXPECT_EQ(uri, "KEY://" + std::to_string(top) + "/" + std::to_string(child));
    EXPECT_FALSE(cache.GetURIByID(0, uri));
    EXPECT_FALSE(cache.GetURIByName(nullptr, uri));
    EXPECT_FALSE(cache.GetURIByName("Nowhere", uri));

    Db().CreateKeyword(0, "Later");
    EXPECT_FALSE(cache.GetURIByName("Later", uri)) << "a cache is a snapshot";
    EXPECT_TRUE(KeywordTreeCache(&Db()).GetURIByName("Later", uri));
}

TEST_F(KeywordCache, HoldsNoTreeWithoutALibrary)
{
    KeywordTreeCache empty(&Db());
    EXPECT_EQ(empty.GetTree(), nullptr) << "no keyword, no tree";
    Db().CreateKeyword(0, "Trips");
    // The keyword is in the file, but with the thread stopped the cache cannot read it, so it has
    // no tree and its lookups must fail without one.
    Db().StopThread();
    KeywordTreeCache cache(&Db());
    std::string uri;
    EXPECT_EQ(cache.GetTree(), nullptr);
    EXPECT_FALSE(cache.GetURIByName("Trips", uri));
}

TEST_F(KeywordCache, TableRowsCanBeSelectedByParent)
{
    int top = Db().CreateKeyword(0, "Trips");
    Db().CreateKeyword(top, "Alps");
    Db().CreateKeyword(top, "Coast");
    auto* table = Run(new GetKeywordTableAll(nullptr));
    std::vector<KeywordRow> rows;
    ASSERT_TRUE(table->GetRowsWithParent(top, rows));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].DisplayName, "Alps");
    EXPECT_EQ(rows[1].DisplayName, "Coast");
    // Coast is the second child made under Trips, so it gets the next order after Alps.
    EXPECT_EQ(rows[1].UIOrder, 2) << "placed after its last sibling";
    // A parent without any rows is reported as false, not as success with an empty list.
    EXPECT_FALSE(table->GetRowsWithParent(12345, rows));
}

} // namespace
