// The keyword categories tree: filled from the library, what a click on a
// category or keyword tells the parent, and how it follows keyword changes.
#include "browser/UITreeCtrlPhotoFolder.h"

#include "BrowserTestSupport.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "photodb/KeywordRecords.h"
#include "uikit/tests/UiTest.h"

#include <gtest/gtest.h>

namespace {

// Holds one tree inside a recording parent window, over a library seeded with two top keywords,
// Trips and Family, and with Paris and Rome under Trips. Tests drive the tree by clicks and
// messages, then compare what the parent recorded with the tree's own state.
class PhotoFolderTree : public ::testing::Test {
protected:
    // The keywords are created before Init, so the first table the tree loads already has them.
    // Parent 0 makes a top keyword. A failed assertion here skips the test body, but TearDown
    // still runs.
    void SetUp() override
    {
        DbManager* library = DbManager::Instance();
        m_trips = library->CreateKeyword(0, "Trips");
        m_family = library->CreateKeyword(0, "Family");
        m_paris = library->CreateKeyword(m_trips, "Paris");
        m_rome = library->CreateKeyword(m_trips, "Rome");
        ASSERT_GT(m_rome, 0);
        ASSERT_TRUE(m_frame.Make(260, 400));
        ASSERT_TRUE(m_tree.Create(CRect(0, 0, 260, 400), &m_frame, 7));
        m_tree.Init(0);
        // The table arrives while messages are pumped, not inside Init, so rows can be looked up
        // only after this wait.
        ASSERT_TRUE(browsertest::PumpUntil([&] { return m_tree.IsKeywordTableLoaded() != FALSE; }));
        m_tree.Relayout();
        lum::user::PumpUntilIdle();
    }
    // Children are deleted before Trips, their parent. The outcome is not checked: a test may
    // already have deleted Rome itself.
    void TearDown() override
    {
        // The test home's library is shared by the tests: the keywords go again.
        for (int keyword : { m_rome, m_paris, m_family, m_trips }) {
            RecordRef remove(new DeleteKeywordListRecordByKeywordID(nullptr, keyword));
            DbManager::Instance()->Submit(remove.Get(), nullptr, TRUE);
        }
    }
    UITreeItem* Find(int keyword, int parent = 0)
    {
        std::string uri = "KEY://" + std::to_string(parent ? parent : keyword);
        if (parent)
            uri += "/" + std::to_string(keyword);
        return m_tree.FindItemByLocation(uri.c_str(), TVI_ROOT);
    }
    // The item must not be null. Scrolling and layout have to settle before the rectangle is read,
    // or the click at its centre could land on another row.
    void Click(UITreeItem* item)
    {
        m_tree.EnsureVisible(item);
        m_tree.Relayout();
        lum::user::PumpUntilIdle();
        const CRect row = item->GetItemRect();
        browsertest::Click(m_tree.m_hWnd, { (row.left + row.right) / 2, (row.top + row.bottom) / 2 });
    }
    // A null lParam reads as an empty string. Otherwise the pointer is followed only now, so the
    // text must still exist when the test asks for it.
    static std::string TextOf(const browsertest::RecordingFrame::Entry& entry)
    {
        return entry.lParam ? reinterpret_cast<const char*>(entry.lParam) : "";
    }

    uitest::PrivateRegistry m_registry;
    int m_trips { 0 }, m_family { 0 }, m_paris { 0 }, m_rome { 0 };
    // Declared before the tree, so the tree object is destroyed first and its parent frame
    // outlives it.
    browsertest::RecordingFrame m_frame { WM_TREE_ITEM_CHOSEN, WM_TREE_REBUILT };
    UITreeCtrlPhotoFolder m_tree;
};

TEST_F(PhotoFolderTree, CategoriesFollowTheKeywordTreeWithTheirKeywordsInOrder)
{
    UITreeItem* trips = Find(m_trips);
    UITreeItem* family = Find(m_family);
    ASSERT_NE(trips, nullptr);
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(trips->GetType(), UITreeCtrlPhotoFolder::kCategory);
    EXPECT_EQ(m_tree.GetParentItem(trips), nullptr) << "a category is at the top";
    // The categories keep the library's order of top keywords.
    std::vector<std::string> top;
    for (UITreeItem* item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item))
        top.push_back(item->GetText());
    const auto tripsAt = std::find(top.begin(), top.end(), "Trips");
    const auto familyAt = std::find(top.begin(), top.end(), "Family");
    ASSERT_NE(tripsAt, top.end());
    // Only the relative order is compared, because the shared library may hold other top keywords
    // before, between or after these two.
    EXPECT_LT(tripsAt - top.begin(), familyAt - top.begin());
    UITreeItem* paris = m_tree.GetChildItem(trips);
    ASSERT_NE(paris, nullptr);
    EXPECT_STREQ(paris->GetText(), "Paris");
    EXPECT_EQ(paris->GetType(), UITreeCtrlPhotoFolder::kKeyword);
    ASSERT_NE(m_tree.GetNextSiblingItem(paris), nullptr);
    EXPECT_STREQ(m_tree.GetNextSiblingItem(paris)->GetText(), "Rome");
    // Looking up by location must give the very item that walking the siblings reached.
    EXPECT_EQ(Find(m_rome, m_trips), m_tree.GetNextSiblingItem(paris));
}

TEST_F(PhotoFolderTree, AClickOnACategoryOrKeywordTellsTheParentAndKeepsItsLocation)
{
    Click(Find(m_trips));
    ASSERT_EQ(m_frame.Count(WM_TREE_ITEM_CHOSEN), 1);
    EXPECT_EQ(m_frame.Entries().back().wParam, UITreeCtrlPhotoFolder::kKeywordChosen);
    EXPECT_EQ(TextOf(m_frame.Entries().back()), "Trips");
    EXPECT_EQ(m_tree.GetCurrentLocation(), "KEY://" + std::to_string(m_trips));
    // Paris is a child row, so its category is opened before the click needs a rectangle for it.
    m_tree.Expand(Find(m_trips), UITREE_EXPAND);
    Click(Find(m_paris, m_trips));
    ASSERT_EQ(m_frame.Count(WM_TREE_ITEM_CHOSEN), 2);
    EXPECT_EQ(TextOf(m_frame.Entries().back()), "Paris");
    EXPECT_EQ(m_tree.GetCurrentLocation(), "KEY://" + std::to_string(m_trips) + "/" + std::to_string(m_paris));
    browsertest::SaveShot(m_frame.m_hWnd, "photo-folder-tree");
}

TEST_F(PhotoFolderTree, AnotherWindowsChangeRebuildsAndReselectsOrForgetsTheKeyword)
{
    m_tree.Expand(Find(m_trips), UITREE_EXPAND);
    Click(Find(m_rome, m_trips));
    // Drops the choice recorded by the click on Rome, so the counts below cover only what the
    // rebuild sends.
    m_frame.Clear();

    // Its own announcement is ignored.
    m_tree.SendMessage(WM_PHOTO_INDEX_CHANGED, reinterpret_cast<WPARAM>(m_tree.m_hWnd), 0);
    // SendMessage returns after the tree has handled the message, so a new request would already
    // show as a table not loaded.
    EXPECT_TRUE(m_tree.IsKeywordTableLoaded()) << "nothing asked again";

    // Supplies a window handle other than the tree's own, which makes the same message count as
    // somebody else's change.
    browsertest::MessageLog other(0, 0);
    m_tree.SendMessage(WM_PHOTO_INDEX_CHANGED, reinterpret_cast<WPARAM>(other.Window()), 0);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_frame.Count(WM_TREE_REBUILT) == 1; }));
    EXPECT_EQ(m_frame.Count(WM_TREE_ITEM_CHOSEN), 0) << "the keyword is still there";
    ASSERT_NE(Find(m_rome, m_trips), nullptr);
    // The selection is compared with a fresh lookup, since the rebuild may have replaced the
    // items.
    EXPECT_EQ(m_tree.GetSelectedItem(), Find(m_rome, m_trips));

    // The keyword goes; the next rebuild forgets it and says so.
    RecordRef remove(new DeleteKeywordListRecordByKeywordID(nullptr, m_rome));
    ASSERT_TRUE(DbManager::Instance()->Submit(remove.Get(), nullptr, TRUE));
    m_frame.Clear();
    m_tree.SendMessage(WM_PHOTO_INDEX_CHANGED, reinterpret_cast<WPARAM>(other.Window()), 0);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_frame.Count(WM_TREE_REBUILT) == 1; }));
    // Nothing is pumped after the rebuilt message is seen, so the empty choice must have reached
    // the parent by then. It is read as the first entry, with zero for both parameters.
    ASSERT_EQ(m_frame.Count(WM_TREE_ITEM_CHOSEN), 1);
    EXPECT_EQ(m_frame.Entries()[0].wParam, 0u);
    EXPECT_EQ(m_frame.Entries()[0].lParam, 0);
    EXPECT_EQ(m_tree.GetCurrentLocation(), "");
    EXPECT_EQ(Find(m_rome, m_trips), nullptr);
}

// Unlike the deletion above, the test sends no change message itself: the record is given the
// library's listener windows, and the tree must follow from that. The location is made of ids, so
// the new name leaves it unchanged.
TEST_F(PhotoFolderTree, ARenamedKeywordShowsItsNewNameAndStaysChosen)
{
    Click(Find(m_family));
    DbManager* library = DbManager::Instance();
    RecordRef rename(new UpdateKeywordName(&library->GetListenerWindows(), m_family, "Relatives"));
    ASSERT_TRUE(library->Submit(rename.Get(), nullptr, TRUE));
    ASSERT_TRUE(browsertest::PumpUntil([&] {
        UITreeItem* item = Find(m_family);
        // The item is checked for null first, because the lookup may find nothing while the tree
        // is being refilled.
        return item && std::string(item->GetText()) == "Relatives";
    }));
    EXPECT_EQ(m_tree.GetSelectedItem(), Find(m_family));
    EXPECT_EQ(m_tree.GetCurrentLocation(), "KEY://" + std::to_string(m_family));
}

TEST_F(PhotoFolderTree, TwoTreesLoadingAtOnceEachTakeTheirOwnTableAndLookIntoNoOther)
{
    // A second tree (another pane's) asks while this one does; each hears of
    // both tables, and this one lets go of its own first.
    UITreeCtrlPhotoFolder other;
    ASSERT_TRUE(other.Create(CRect(0, 0, 200, 300), &m_frame, 8));
    // The assertion inside returns only from the lambda, so a failure is recorded but the test
    // body carries on.
    const auto rebuild = [&] {
        // A change told by another window: the tree asks for the table again.
        m_tree.SendMessage(WM_PHOTO_INDEX_CHANGED, reinterpret_cast<WPARAM>(other.m_hWnd), 0);
        ASSERT_FALSE(m_tree.IsKeywordTableLoaded());
    };
    rebuild();
    // No messages are pumped between the two requests, so both trees are waiting for a table at
    // the same time.
    other.Init(0);
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_tree.IsKeywordTableLoaded() && other.IsKeywordTableLoaded(); }));
    const std::string rome = "KEY://" + std::to_string(m_trips) + "/" + std::to_string(m_rome);
    for (UITreeCtrlPhotoFolder* tree : { &m_tree, &other })
        EXPECT_NE(tree->FindItemByLocation(rome.c_str(), TVI_ROOT), nullptr);

    // A waiting tree does not look into a record it did not ask for: its
    // owner may have let it go (here, memory that cannot be read).
    browsertest::GoneRecord gone;
    ASSERT_TRUE(gone.Made());
    rebuild();
    // Sent while the tree is still waiting, under three command names. Reading the record behind
    // the notice would fault, and the tree's own table must still arrive afterwards.
    for (const char* name : { "GetKeywordTableAll", "CreateKeywordRecord", "DeleteKeywordRecord" })
        m_tree.SendMessage(WM_DB_COMMAND_DONE, reinterpret_cast<WPARAM>(name), gone.Notice());
    ASSERT_TRUE(browsertest::PumpUntil([&] { return m_tree.IsKeywordTableLoaded() != FALSE; }));
    EXPECT_NE(Find(m_rome, m_trips), nullptr);
    other.DestroyWindow();
}

} // namespace
