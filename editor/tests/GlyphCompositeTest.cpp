/*
 * Checks the glyph tree from its child lists up to lists of glyphs and the lock around editing.
 * Small trees of named leaves are built, changed or drawn, and the outcome is mostly compared as a
 * string of names in child order. Leaves record their drawing in the static LeafGlyph::drawn,
 * which is shared by all tests here and must be cleared before each draw that is checked. The last
 * test uses a second thread to see whether the edit lock is really held.
 */
#include "TestGlyphs.h"

#include "editor/EditLock.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphList.h"
#include "editor/GlyphPage.h"

#include <gtest/gtest.h>

#include <thread>

namespace lum::editor {
namespace {

using test::ChildNames;
using test::LeafGlyph;
using test::MakeLeaf;
using test::Names;

void FillABCD(GlyphComposite& c)
{
    for (const char* name : { "A", "B", "C", "D" })
        c.AddChild(MakeLeaf(name));
}

TEST(GlyphComposite, MoveChildMovesToIndexOrLast)
{
    // The target index counts after the child is taken out: for 0 to 2, removing A leaves B C D,
    // and inserting at 2 gives B C A D. A target past the end, such as 9 or SIZE_MAX, means last;
    // a source past the end, such as 4, changes nothing.
    struct {
        size_t from, to;
        const char* expected;
    } cases[] = {
        { 0, 2, "B C A D" },
        { 2, 0, "C A B D" },
        { 1, 9, "A C D B" },
        { 4, 0, "A B C D" },
        { 1, 1, "A B C D" },
        { 0, 3, "B C D A" },
        { 3, 0, "D A B C" },
        { 0, SIZE_MAX, "B C D A" },
    };
    for (auto& c : cases) {
        GlyphComposite comp;
        FillABCD(comp);
        comp.MoveChild(c.from, c.to);
        EXPECT_EQ(ChildNames(comp), c.expected) << c.from << "->" << c.to;
    }
}

TEST(GlyphComposite, ChildListOperations)
{
    GlyphComposite comp;
    Glyph* b = comp.AddChild(MakeLeaf("B"));
    comp.AddChildFront(MakeLeaf("A"));
    // Index 99 is past the end, so D is appended to A B; C then goes in at 2 and pushes D to 3.
    comp.InsertChildAt(MakeLeaf("D"), 99);
    Glyph* c = comp.InsertChildAt(MakeLeaf("C"), 2);
    EXPECT_EQ(ChildNames(comp), "A B C D");
    EXPECT_EQ(b->GetParent(), &comp);

    EXPECT_EQ(comp.IndexOfChild(c), 2u);
    std::unique_ptr<Glyph> stranger(MakeLeaf("X"));
    // A glyph that is not a child gets the child count, here 4, as its index, while the removing
    // calls answer -1. Code that uses the index has to compare it with the count.
    EXPECT_EQ(comp.IndexOfChild(stranger.get()), 4u);
    EXPECT_EQ(comp.RemoveChild(stranger.get()), -1);
    EXPECT_EQ(comp.GetChild(4), nullptr);
    EXPECT_EQ(comp.RemoveChildAt(4), -1);

    // Removal hands the glyph over and keeps its parent pointer.
    EXPECT_EQ(comp.RemoveChild(b), 1);
    // Declared after comp and so destroyed before it, while the parent pointer it keeps still
    // refers to a living composite.
    std::unique_ptr<Glyph> owned(b);
    EXPECT_EQ(b->GetParent(), &comp);
    EXPECT_EQ(ChildNames(comp), "A C D");

    comp.RestartChildWalk();
    std::string walked;
    while (Glyph* g = comp.NextChild())
        walked += test::NameOf(g);
    EXPECT_EQ(walked, "ACD");
    // Asking again after the end gives null once more; the walk does not wrap round to the first
    // child.
    EXPECT_EQ(comp.NextChild(), nullptr);
}

TEST(GlyphComposite, RecursiveCountAndCollection)
{
    GlyphGroup outer;
    auto* inner = new GlyphGroup;
    inner->SetString(GlyphTag("NAME"), "G");
    inner->AddChild(MakeLeaf("L"));
    outer.AddChild(inner);
    // The recursive count is one more than the two glyphs below outer, G and L, whereas
    // CollectChildren answers 2 for the same tree.
    EXPECT_EQ(outer.GetChildCount(true), 3u);
    GlyphList list;
    EXPECT_EQ(outer.CollectChildren(list, true), 2u);
    EXPECT_EQ(Names(list), "G L");

    outer.AddChild(MakeLeaf("M"));
    list.Clear();
    EXPECT_EQ(outer.CollectChildren(list, true), 3u);
    // Depth first: a group comes before its own children, and those come before the group's next
    // sibling.
    EXPECT_EQ(Names(list), "G L M");
    list.Clear();
    // Without recursion only G and M count; L, inside G, is left out.
    EXPECT_EQ(outer.CollectChildren(list, false), 2u);
}

TEST(GlyphComposite, DrawsBottomFirstAndSkipsHiddenContainers)
{
    GlyphComposite comp;
    FillABCD(comp);
    LeafGlyph::drawn.clear();
    comp.Draw(nullptr);
    ASSERT_EQ(LeafGlyph::drawn.size(), 4u);
    // Drawing runs from the last child to the first, so index 0 is painted last and ends up on
    // top.
    EXPECT_EQ(LeafGlyph::drawn.front(), "D@0");
    EXPECT_EQ(LeafGlyph::drawn.back(), "A@0");

    // Both nonzero values of Hidden, 1 and 2, keep the children from being drawn, in a plain
    // composite as in a page.
    struct {
        bool page;
        int32_t hidden;
        bool drawn;
    } cases[] = {
        { false, 0, true }, { false, 1, false }, { false, 2, false },
        { true, 0, true }, { true, 1, false }, { true, 2, false },
    };
    for (auto& c : cases) {
        std::unique_ptr<GlyphComposite> container(c.page ? new GlyphPage : new GlyphComposite);
        container->AddChild(MakeLeaf("A"));
        container->SetInt(tag::Hidden, c.hidden);
        LeafGlyph::drawn.clear();
        container->Draw(nullptr);
        EXPECT_EQ(!LeafGlyph::drawn.empty(), c.drawn) << c.page << " " << c.hidden;
    }
}

TEST(GlyphComposite, HitOnAChildAnswersTheContainer)
{
    GlyphGroup group;
    group.AddChild(MakeLeaf("A", 0, 0, 100, 100));
    group.AddChild(MakeLeaf("B", 1000, 0, 100, 100));
    // Positions are centres: A spans -50 to 50 and B 950 to 1050. The union from -50 to 1050 gives
    // a width of 1100 around 500.
    group.FitToChildren();
    EXPECT_EQ(group.GetInt(tag::PX), 500);
    EXPECT_EQ(group.GetInt(tag::PW), 1100);

    POINT onChild { 1000, 0 };
    // Inside the group's frame but on neither child, so the frame alone does not count as a hit.
    POINT gap { 500, 0 };
    EXPECT_EQ(group.HitTest(&onChild), &group);
    EXPECT_EQ(group.HitTest(&gap), nullptr);

    RECT bounds {};
    EXPECT_TRUE(group.GetBounds(&bounds));
    EXPECT_EQ(bounds.left, -50);
    EXPECT_EQ(bounds.right, 1050);
}

TEST(GlyphPage, SubKindIsItsPageKind)
{
    GlyphPage page;
    page.SetInt(tag::PageKind, 3);
    int32_t kind = 0, sub = 0;
    page.GetTypeInfo(&kind, &sub);
    EXPECT_EQ(kind, tag::Page);
    EXPECT_EQ(sub, 3);
    EXPECT_EQ(page.GetUpdatePending(), 0);
}

TEST(GlyphList, SiblingsBoundsAndCommonValues)
{
    GlyphComposite p1, p2;
    Glyph* a = p1.AddChild(MakeLeaf("A", 0, 0, 10, 10));
    Glyph* b = p2.AddChild(MakeLeaf("B", 100, 100, 10, 10));
    Glyph* c = p1.AddChild(MakeLeaf("C", 50, 50, 10, 10));

    GlyphList empty;
    EXPECT_EQ(empty.GetCommonParent(), nullptr);
    EXPECT_EQ(CountSiblingsInList(empty), 0u);
    // Filled with ones so that the zero checked after the failed call must have been written by
    // GetBounds.
    RECT r { 1, 1, 1, 1 };
    EXPECT_FALSE(empty.GetBounds(&r));
    EXPECT_EQ(r.left, 0);

    GlyphList list { a, b, c };
    // B lies under another parent, yet p1 is still answered. The sibling count then leaves B out,
    // and KeepSiblingsInList removes it from the list.
    EXPECT_EQ(list.GetCommonParent(), &p1);
    EXPECT_EQ(CountSiblingsInList(list), 2u);
    EXPECT_TRUE(list.GetBounds(&r));
    // The bounds take in glyphs of both parents: A begins at 0 - 5 = -5, and B ends at 100 + 5 =
    // 105.
    EXPECT_EQ(r.left, -5);
    EXPECT_EQ(r.bottom, 105);
    EXPECT_EQ(KeepSiblingsInList(list), 2u);
    EXPECT_EQ(Names(list), "A C");

    // [A (5), B (none), C (5)] agree; [A (5), C (6)] differ.
    a->SetInt(GlyphTag("VAL "), 5);
    c->SetInt(GlyphTag("VAL "), 5);
    // The state tells the answers apart: 0 when no glyph has the value, 1 when those that have it
    // agree, 2 when they differ. With 5 and 6 the value returned is the first glyph's 5, so a
    // caller has to look at the state as well.
    int32_t state = -1;
    GlyphList abc { a, b, c };
    EXPECT_EQ(abc.GetCommonInt(GlyphTag("VAL "), &state), 5);
    EXPECT_EQ(state, 1);
    c->SetInt(GlyphTag("VAL "), 6);
    GlyphList ac { a, c };
    EXPECT_EQ(ac.GetCommonInt(GlyphTag("VAL "), &state), 5);
    EXPECT_EQ(state, 2);
    GlyphList justB { b };
    EXPECT_EQ(justB.GetCommonInt(GlyphTag("VAL "), &state), 0);
    EXPECT_EQ(state, 0);
}

// Whether another thread could take the edit lock just now.
bool EditLockFreeElsewhere()
{
    bool taken = false;
    // The lock is recursive, so trying it on the calling thread would succeed even while that
    // thread holds it; only another thread can tell. The join makes the result complete before it
    // is read.
    std::thread([&] {
        if (GetEditLock().TryLock()) {
            taken = true;
            GetEditLock().Unlock();
        }
    }).join();
    return taken;
}

// Takes the lock again inside the caller's hold: re-entry is beyond the analysis.
bool HeldInside() NO_THREAD_SAFETY_ANALYSIS
{
    EditLockGuard inner(GetEditLock());
    return GetEditLock().IsHeld();
}

TEST(EditLock, IsOneRecursiveLockForTheLifeOfTheProcess)
{
    EditLock& lock = GetEditLock();
    EXPECT_EQ(&lock, &GetEditLock());
    {
        EditLockGuard outer(GetEditLock());
        EXPECT_TRUE(HeldInside()) << "a command may render";
        EXPECT_TRUE(lock.IsHeld());
        // HeldInside has already released its inner guard here, which shows that one unlock gives
        // back one level and leaves the outer hold in force.
        EXPECT_FALSE(EditLockFreeElsewhere());
    }
    EXPECT_TRUE(EditLockFreeElsewhere());
}

} // namespace
} // namespace lum::editor
