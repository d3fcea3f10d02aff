// Random command sequences on a small document: undoing all of them must give
// back the starting tree byte for byte, and redoing them the edited tree.
#include "TestGlyphs.h"

#include "editor/EditCommandFactory.h"
#include "editor/GlyphPage.h"
#include "env/UndoHistory.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace lum::editor {
namespace {

using test::DumpTree;
using test::MakeLeaf;

// Builds a small two-page tree and makes commands for it. Leaves, selections, command kinds and
// arguments all draw on one generator, so the seed named in a failure message brings back the same
// run with the same build. A command is made for the tree as it stands, so it has to be done
// before the next one is requested.
class RandomDocument {
public:
    explicit RandomDocument(uint32_t seed) : m_rng(seed)
    {
        for (int p = 0; p < 2; ++p) {
            auto* page = new GlyphPage;
            page->SetBool(tag::PhotoObjectChanged, false);
            m_root.AddChild(page);
            for (int i = 0; i < 5; ++i)
                page->AddChild(NewLeaf());
            auto* group = new GlyphGroup;
            group->AddChild(NewLeaf());
            group->AddChild(NewLeaf());
            // Fitted only after both leaves are in, so that the group's box covers them. The group
            // then goes in at index 2, between the leaves, which gives reordering commands
            // something to pass on either side.
            group->FitToChildren();
            if (p == 0)
                group->SetBool(tag::PhotoObject, true);
            page->InsertChildAt(group, 2);
        }
    }

    GlyphComposite& Root() { return m_root; }

    // One random command, made for a random selection of the current tree.
    EditCommandPtr MakeCommand()
    {
        GlyphPage* page = PageAt(Pick(2));
        GlyphList all;
        page->CollectChildren(all, true);
        GlyphList targets;
        for (Glyph* g : all)
            if (Pick(3) == 0)
                targets.Add(g);
        // Each glyph is picked with a chance of one in three, so the selection can come out empty;
        // then a single glyph is taken. On a page with no glyphs left it stays empty, and the
        // commands have to cope with that.
        if (targets.IsEmpty() && !all.IsEmpty())
            targets.Add(all[Pick(static_cast<int>(all.GetCount()))]);
        // The selection is handed over out of tree order, so commands cannot count on sorted
        // targets when they take glyphs out and put them back.
        std::shuffle(targets.Items().begin(), targets.Items().end(), m_rng);

        switch (Pick(16)) {
        case 0: return CreateMoveCommand(targets, Range(-500, 500), Range(-500, 500));
        case 1: return CreateRotateCommand(targets, Range(-1000, 1000), Range(-1000, 1000), Range(-3600, 3600));
        case 2: {
            // Left and top are at most 0, right and bottom at least 1, so the old box is at least
            // one unit wide and high. The new box may be empty or turned inside out, for example
            // from left 0 to right -1000.
            RECT oldBox { Range(-1000, 0), Range(-1000, 0), Range(1, 1000), Range(1, 1000) };
            RECT newBox { Range(-1000, 0), Range(-1000, 0), Range(-1000, 1000), Range(-1000, 1000) };
            return CreateScaleCommand(targets, oldBox, newBox, Range(-1800, 1800));
        }
        case 3: {
            const int32_t modes[] = { 1, 2, 4, 8, 16, 32, 64, 128, 256, 512 };
            return CreateAlignCommand(targets, modes[Pick(10)]);
        }
        case 4: return CreateBringToFrontCommand(targets);
        case 5: return CreateBringForwardCommand(targets);
        case 6: return CreateSendBackwardCommand(targets);
        case 7: return CreateSendToBackCommand(targets);
        case 8: return CreateChangePropertyIntCommand(targets, GlyphTag("PFCL"), Range(0, 0xFFFFFF));
        // The length runs from 0 to 39, so the empty text is tried as well.
        case 9: return CreateChangePropertyStringCommand(targets, tag::Text, std::string(Pick(40), 'a' + Pick(26)).c_str());
        case 10: return CreateDeleteCommand(targets);
        case 11: {
            GlyphList containers { AnyContainer(page) };
            if (Pick(2))
                return CreateAddCommand(containers, NewLeaf());
            // An index up to 7 can lie beyond the last child, as in a group of two.
            return CreateInsertCommand(containers, NewLeaf(), Pick(8));
        }
        case 12: return CreateMakeGroupCommand(targets);
        case 13: return CreateBreakGroupCommand(targets);
        // The target page is drawn anew and may be the page the glyphs are already on.
        case 14: return CreateMoveBetweenPagesCommand(targets, PageAt(Pick(2)), Range(-100, 100), Range(-100, 100), 0);
        // Pick(16) gives 0 to 15, so this branch stands for 15 alone. The macro is one entry in
        // the history: a single Undo must take back the move, the added leaf and the rotation
        // together.
        default: {
            std::vector<EditCommandPtr> children;
            children.push_back(CreateMoveCommand(targets, Range(-50, 50), 0));
            children.push_back(CreateAddCommand(GlyphList { page }, NewLeaf()));
            children.push_back(CreateRotateCommand(targets, 0, 0, Range(-900, 900)));
            return CreateMacroCommand(targets, std::move(children));
        }
        }
    }

private:
    // The distribution includes both its ends, hence n - 1. n must be at least 1, which is why
    // MakeCommand checks that there are glyphs before picking one.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    int32_t Range(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(m_rng); }
    // The cast is unchecked and relies on the root holding the two pages from the constructor, so
    // i is 0 or 1.
    GlyphPage* PageAt(int i) { return static_cast<GlyphPage*>(m_root.GetChild(static_cast<size_t>(i))); }

    // Containers are offered in turn, each with an even chance, and the page itself is the
    // fallback. There is always a result, even when the page has no groups.
    GlyphComposite* AnyContainer(GlyphPage* page)
    {
        GlyphList all;
        page->CollectChildren(all, true);
        for (Glyph* g : all)
            if (AsContainer(g) && Pick(2))
                return AsContainer(g);
        return page;
    }

    Glyph* NewLeaf()
    {
        // The running number gives every leaf its own name, so a dump tells two leaves apart even
        // when they trade places.
        Glyph* g = MakeLeaf(("n" + std::to_string(m_next++)).c_str(), Range(-2000, 2000), Range(-2000, 2000),
            Range(-50, 400), Range(1, 400));
        g->SetInt(tag::PA, Range(-3599, 3599));
        g->SetInt(GlyphTag("PFCL"), 0);
        // Half of the leaves carry no text at all. Undoing a text change on them has to bring back
        // the missing property, not an empty one.
        if (Pick(2))
            g->SetString(tag::Text, "text");
        return g;
    }

    std::mt19937 m_rng;
    GlyphComposite m_root;
    int m_next { 0 };
};

TEST(RandomEdits, UndoingEverythingRestoresTheStartingTreeAndRedoTheEditedOne)
{
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        RandomDocument doc(seed);
        std::string start = DumpTree(&doc.Root());
        // The limit is 2^40, large enough that no command should be trimmed; without the oldest
        // ones, undoing could not reach the starting tree.
        UndoHistory history(uint64_t { 1 } << 40);
        int done = 0;
        for (int i = 0; i < 40; ++i) {
            EditCommandPtr command = doc.MakeCommand();
            ASSERT_TRUE(command);
            // A command that reports failure is dropped and must have left the tree alone. Any
            // trace of it would show in the final comparison, as the history could not undo it.
            if (!command->Do())
                continue;
            history.Push(std::move(command));
            ++done;
            // Now and then take a few steps back and forth in the middle.
            if (i % 7 == 3) {
                std::string here = DumpTree(&doc.Root());
                // Early on there may be fewer than two commands to take back. The surplus Undo and
                // Redo then find nothing to do, and the tree must still match.
                history.Undo();
                history.Undo();
                history.Redo();
                history.Redo();
                ASSERT_EQ(DumpTree(&doc.Root()), here) << "seed " << seed << " step " << i;
            }
        }
        std::string edited = DumpTree(&doc.Root());
        // If the edits had cancelled out, the comparisons below would prove nothing.
        ASSERT_NE(edited, start) << "seed " << seed;
        while (history.Undo()) { }
        ASSERT_EQ(DumpTree(&doc.Root()), start) << "seed " << seed << " after " << done << " commands";
        while (history.Redo()) { }
        ASSERT_EQ(DumpTree(&doc.Root()), edited) << "seed " << seed;
        // A second round of undoing shows that the commands can still be reversed after a redo.
        while (history.Undo()) { }
        ASSERT_EQ(DumpTree(&doc.Root()), start) << "seed " << seed;
    }
}

// Commands own the glyphs they took out of the tree; a history dropped with some
// commands done and some undone (or trimmed as it grows) must free each of those
// exactly once and leave the tree whole.
TEST(RandomEdits, HistoriesDroppedMidwayLeaveAWholeTree)
{
    for (uint32_t seed = 100; seed < 140; ++seed) {
        RandomDocument doc(seed);
        {
            // The inner scope destroys the history while the document still lives, so the tree can
            // be examined afterwards. Odd seeds get a limit of 48 MB, even ones the practically
            // unlimited 2^40.
            UndoHistory history(seed % 2 ? 48 * 1024 * 1024 : uint64_t { 1 } << 40);
            for (int i = 0; i < 30; ++i) {
                EditCommandPtr command = doc.MakeCommand();
                if (command->Do())
                    history.Push(std::move(command));
            }
            // Between 0 and 8 commands are undone. Seed 102 undoes 3 and, being divisible by 3,
            // then pushes a new command on top of the undone ones; seed 103 undoes 4 and is
            // dropped in that state.
            for (uint32_t k = 0; k < seed % 9; ++k)
                history.Undo();
            if (seed % 3 == 0) {
                EditCommandPtr command = doc.MakeCommand();
                if (command->Do())
                    history.Push(std::move(command));
            }
        }
        std::string tree = DumpTree(&doc.Root());
        EXPECT_EQ(tree.find("BADPARENT"), std::string::npos) << "seed " << seed;
    }
}

} // namespace
} // namespace lum::editor
