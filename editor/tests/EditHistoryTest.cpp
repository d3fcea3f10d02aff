/*
 * Drives the EditHistory singleton with real move and delete commands and checks when it posts to
 * its listeners and what its peeks answer. The fixture destroys the instance before and after each
 * test, so neither commands nor listeners carry over. A RecordingPoster in the fixture collects
 * the posts for the tests to read.
 */
#include "TestGlyphs.h"

#include "editor/EditCommandFactory.h"
#include "editor/EditHistory.h"
#include "editor/EditorMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace lum::editor {
namespace {

using test::FakeWindow;
using test::RecordingPoster;

constexpr uint64_t kMB = 1024 * 1024;

class EditHistoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The size counts for instances built later, so the old one is then dropped and the test's
        // first Instance() call picks up 48 MB, giving the depth of 20.
        EditHistory::SetPhysicalMemoryForNewInstances(48 * kMB);
        EditHistory::DestroyInstance();
    }
    void TearDown() override
    {
        EditHistory::DestroyInstance();
        EditHistory::SetPhysicalMemoryForNewInstances(0);
    }
    RecordingPoster poster;
};

TEST_F(EditHistoryTest, PostsOnlyWhenRedoableCommandsAreDiscarded)
{
    EditHistory& h = EditHistory::Instance();
    EXPECT_EQ(h.GetMaxDepth(), 20);
    h.AddListener(FakeWindow(1));
    h.AddListener(FakeWindow(2));
    h.AddListener(FakeWindow(1));

    GlyphComposite root;
    Glyph* a = root.AddChild(test::MakeLeaf("A"));
    // Asks for the instance on each call rather than capturing h, because the lambda runs again
    // after DestroyInstance, when h no longer refers to the current history.
    auto push = [&] {
        auto command = CreateMoveCommand(GlyphList { a }, 1, 0);
        command->Do();
        EditHistory::Instance().Push(std::move(command));
    };
    push();
    push();
    EXPECT_TRUE(poster.posted.empty());
    h.Undo();
    // The Undo left one redoable command, which this push discards. Three AddListener calls give
    // three posts: window 1, registered twice, is not merged.
    push();
    ASSERT_EQ(poster.posted.size(), 3u);
    EXPECT_EQ(poster.posted[0].window, FakeWindow(1));
    EXPECT_EQ(poster.posted[1].window, FakeWindow(2));
    EXPECT_EQ(poster.posted[2].message, WM_UNDO_HISTORY_CHANGED);
    EXPECT_EQ(poster.posted[2].wParam, 0u);

    poster.posted.clear();
    // One removal ends both registrations of window 1, so DropRedo posts to window 2 alone.
    h.RemoveListener(FakeWindow(1));
    h.Undo();
    EXPECT_TRUE(h.DropRedo());
    ASSERT_EQ(poster.posted.size(), 1u);
    EXPECT_EQ(poster.posted[0].window, FakeWindow(2));

    // A new instance starts empty and without listeners.
    EditHistory::DestroyInstance();
    poster.posted.clear();
    EditHistory& fresh = EditHistory::Instance();
    EXPECT_FALSE(fresh.CanUndo());
    // Push, undo, push discards a redoable command again, which would post if a listener had
    // survived.
    push();
    fresh.Undo();
    push();
    EXPECT_TRUE(poster.posted.empty());
}

TEST_F(EditHistoryTest, PeekAnswersTheSelectionAndPageOfTheNeighbouringCommands)
{
    EditHistory& h = EditHistory::Instance();
    // A value no command sets, to show that a peek with nothing to answer leaves the page
    // untouched.
    int32_t page = -5;
    EXPECT_EQ(h.PeekUndo(&page), nullptr);
    EXPECT_EQ(h.PeekRedo(&page), nullptr);
    EXPECT_EQ(page, -5);

    GlyphComposite root;
    Glyph* a = root.AddChild(test::MakeLeaf("A"));
    auto del = CreateDeleteCommand(GlyphList { a });
    ASSERT_TRUE(del->Do());
    del->SetPage(3);
    h.Push(std::move(del));

    // A done Delete has nothing to select; undone, its targets.
    const GlyphList* list = h.PeekUndo(&page);
    EXPECT_EQ(list, nullptr);
    h.Undo();
    list = h.PeekRedo(&page);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(page, 3);
    EXPECT_EQ(test::Names(*list), "A");
}

} // namespace
} // namespace lum::editor
