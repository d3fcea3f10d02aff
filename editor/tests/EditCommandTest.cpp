/*
 * Runs edit commands on small glyph trees built in memory and compares the tree after Do, Undo and
 * Redo with written-out expectations. A factory function makes a command from a GlyphList of plain
 * pointers; Do changes the tree and Undo has to bring the former one back. Results are compared as
 * child names from top to bottom, as single properties, or as a full dump taken before Do. Glyphs
 * that a command has taken off a page belong to that command, so pointers to them last no longer
 * than it does. Positions are glyph centres, and angles are in tenths of a degree.
 */
#include "TestGlyphs.h"

#include "editor/EditCommandFactory.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphPage.h"
#include "editor/GroupCommands.h"
#include "editor/MacroCommand.h"
#include "editor/PropertyCommands.h"
#include "editor/StructureCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace lum::editor {
namespace {

using test::ChildNames;
using test::DumpTree;
using test::MakeLeaf;
using test::Names;

// A page holding A, B, C, D (A on top), each 100 wide at x = 0, 1000, 2000, 3000.
struct Abcd {
    // AddChild puts a new glyph below the ones already there, so adding A first leaves it on top.
    // The map keeps plain pointers for lookup only; the page owns the glyphs until a command takes
    // them off.
    Abcd()
    {
        const char* names[] = { "A", "B", "C", "D" };
        for (int i = 0; i < 4; ++i)
            glyph[names[i]] = page.AddChild(MakeLeaf(names[i], 1000 * i, 0, 100, 100));
    }
    // One letter stands for one glyph: "DB" gives D, then B. The order is kept as written because
    // several tests need a list that disagrees with the stacking order. A letter other than A to D
    // would make operator[] add a null pointer to the map and the list.
    GlyphList List(const std::string& names)
    {
        GlyphList list;
        for (char c : names)
            list.Add(glyph[std::string(1, c)]);
        return list;
    }
    GlyphPage page;
    std::map<std::string, Glyph*> glyph;
};

TEST(OrderCommand, MovesSelectedSiblingsAndUndoes)
{
    // The result depends on the stacking order of the targets, not on the list: "BD" and "DB" both
    // end as D B A C. To the front, the upper target goes first: B A C D, then D B A C. To the
    // back, the lower one goes first: A C D B, then C D B A. One step backward also starts from
    // below: C passes D, then B passes D, giving A D B C. A glyph already at the end stays there,
    // and Do still succeeds.
    struct {
        int32_t mode;
        const char* selection;
        const char* expected;
    } cases[] = {
        { kOrderToFront, "BD", "D B A C" },
        { kOrderToBack, "AB", "C D B A" },
        { kOrderForward, "BC", "B C A D" },
        { kOrderBackward, "BC", "A D B C" },
        { kOrderForward, "A", "A B C D" },
        { kOrderBackward, "D", "A B C D" },
        { kOrderToFront, "DB", "D B A C" },
    };
    for (auto& c : cases) {
        Abcd t;
        // The front command doubles as the default, so the switch has no case for kOrderToFront.
        // For the other modes it is replaced before it was ever done, which must leave the page
        // untouched.
        auto command = CreateBringToFrontCommand(t.List(c.selection));
        switch (c.mode) {
        case kOrderForward: command = CreateBringForwardCommand(t.List(c.selection)); break;
        case kOrderBackward: command = CreateSendBackwardCommand(t.List(c.selection)); break;
        case kOrderToBack: command = CreateSendToBackCommand(t.List(c.selection)); break;
        }
        ASSERT_TRUE(command->Do());
        EXPECT_EQ(ChildNames(t.page), c.expected) << c.mode << c.selection;
        command->Undo();
        EXPECT_EQ(ChildNames(t.page), "A B C D") << c.mode << c.selection;
        command->Redo();
        EXPECT_EQ(ChildNames(t.page), c.expected) << c.mode << c.selection;
    }

    Abcd t;
    // The factories fix the mode themselves, so a mode outside the four can be given only by
    // building the class directly. Do has to refuse it.
    OrderCommand bad(t.List("A"), 7);
    EXPECT_FALSE(bad.Do());
}

TEST(DeleteCommand, RestoresIndexesWhateverTheListOrder)
{
    // The lists run with, against and across the stacking order, and the last one empties the
    // page. Undo must put the glyphs back by their old indexes, not in the order they were listed.
    for (const char* selection : { "BD", "DB", "DCA", "ABCD" }) {
        Abcd t;
        auto command = CreateDeleteCommand(t.List(selection));
        ASSERT_TRUE(command->Do());
        // While the delete is done its targets are off the page, so there is nothing left to
        // select.
        EXPECT_EQ(command->GetSelection(), nullptr);
        command->Undo();
        EXPECT_EQ(ChildNames(t.page), "A B C D") << selection;
        // The selection after Undo keeps the caller's order, "DCA" for instance, although the page
        // itself is back in stacking order.
        EXPECT_EQ(Names(*command->GetSelection()), Names(t.List(selection)));
        command->Redo();
        EXPECT_EQ(t.page.GetChildCount(), 4u - std::string(selection).size());
        // Destroying the done command deletes the removed glyphs (checked by the
        // sanitizer build and by the absence of a double delete here).
    }

    // Only the first target's siblings are deleted.
    Abcd t;
    // X has another parent than B. The first entry decides which parent is worked on, so X stays
    // where it is and Do still returns true.
    GlyphComposite other;
    Glyph* x = other.AddChild(MakeLeaf("X"));
    GlyphList mixed = t.List("B");
    mixed.Add(x);
    auto command = CreateDeleteCommand(mixed);
    ASSERT_TRUE(command->Do());
    EXPECT_EQ(other.GetChildCount(), 1u);
    EXPECT_EQ(ChildNames(t.page), "A C D");
}

TEST(AddCommand, AddsOnTopOrAtAnIndexAndOwnsTheGlyphWhileUndone)
{
    Abcd t;
    // The list names the container that receives the glyph, here the page; the new leaf is handed
    // over to the command.
    auto add = CreateAddCommand(GlyphList { &t.page }, MakeLeaf("N"));
    EXPECT_EQ(add->GetKind(), kEditAdd);
    ASSERT_TRUE(add->Do());
    EXPECT_EQ(ChildNames(t.page), "N A B C D");
    EXPECT_EQ(Names(*add->GetSelection()), "N");
    // Undo takes N off the page and the command holds it again, ready for a Redo. That is why the
    // selection becomes null and why destroying the command afterwards has to delete N.
    add->Undo();
    EXPECT_EQ(add->GetSelection(), nullptr);
    EXPECT_EQ(ChildNames(t.page), "A B C D");
    add.reset(); // deletes N

    // The index counts from the top and names the place the new glyph will have: with 2, A and B
    // stay above I.
    auto insert = CreateInsertCommand(GlyphList { &t.page }, MakeLeaf("I"), 2);
    EXPECT_EQ(insert->GetKind(), kEditInsert);
    ASSERT_TRUE(insert->Do());
    EXPECT_EQ(ChildNames(t.page), "A B I C D");

    // A leaf cannot take children, so Do fails. Undo fails as well, because nothing was done that
    // could be taken back.
    auto notContainer = CreateAddCommand(GlyphList { t.glyph["A"] }, MakeLeaf("Z"));
    EXPECT_FALSE(notContainer->Do());
    EXPECT_FALSE(notContainer->Undo());
}

TEST(GroupCommands, MakeGroupThenUndoAndBreakGroup)
{
    Abcd t;
    // Listed as D, B, but grouped as B, D: the children keep their stacking order. The group takes
    // the place of its topmost member, index 1, hence A G C and not A C G.
    auto make = CreateMakeGroupCommand(t.List("DB"));
    ASSERT_TRUE(make->Do());
    // The group is fetched through the concrete class after Do. Its name is set only here, so the
    // G seen again after Redo shows that the same group object went back in, not a new one.
    auto* group = static_cast<MakeGroupCommand*>(make.get())->GetGroup();
    group->SetString(GlyphTag("NAME"), "G");
    EXPECT_EQ(ChildNames(t.page), "A G C");
    EXPECT_EQ(ChildNames(*group), "B D");
    // B covers x from 950 to 1050 and D from 2950 to 3050. The group spans 950 to 3050, which
    // gives the centre 2000 and the width 2100.
    EXPECT_EQ(group->GetInt(tag::PX), 2000);
    EXPECT_EQ(group->GetInt(tag::PW), 2100);
    EXPECT_EQ(t.glyph["B"]->GetParent(), group);
    make->Undo();
    EXPECT_EQ(ChildNames(t.page), "A B C D");
    // Both links are checked: the page lists B again, and B names the page as its parent. A stale
    // parent pointer would not show in the child names.
    EXPECT_EQ(t.glyph["B"]->GetParent(), &t.page);
    make->Redo();
    EXPECT_EQ(ChildNames(t.page), "A G C");

    // Break: the group's children take its place; undo puts the group back as it was.
    std::string before = DumpTree(&t.page);
    // A is no group and is passed over, while the group beside it is still broken.
    auto brk = CreateBreakGroupCommand(GlyphList { t.glyph["A"], group });
    ASSERT_TRUE(brk->Do());
    EXPECT_EQ(ChildNames(t.page), "A B D C");
    EXPECT_EQ(t.glyph["D"]->GetParent(), &t.page);
    brk->Undo();
    EXPECT_EQ(DumpTree(&t.page), before);
    brk->Redo();
    EXPECT_EQ(ChildNames(t.page), "A B D C");
    // With the command done, the emptied group belongs to it, so the pointer named group must not
    // be used after this line. B and D belong to the page by now and survive.
    brk.reset(); // deletes the broken group, not its children
    EXPECT_EQ(ChildNames(t.page), "A B D C");
}

TEST(GroupCommands, BreakGroupUndoesGroupsListedOutOfStackingOrder)
{
    GlyphPage page;
    auto* g1 = new GlyphGroup;
    g1->AddChild(MakeLeaf("a"));
    g1->AddChild(MakeLeaf("b"));
    auto* g2 = new GlyphGroup;
    g2->AddChild(MakeLeaf("c"));
    page.AddChild(g1);
    page.AddChild(MakeLeaf("X"));
    page.AddChild(g2);
    std::string before = DumpTree(&page);

    // Breaking g1 replaces one entry by two and moves g2 from index 2 to 3, so an index noted for
    // g2 depends on whether g1 was broken before it. Listing g2 first checks that Undo puts each
    // group back at an index that fits the page at that moment.
    auto brk = CreateBreakGroupCommand(GlyphList { g2, g1 });
    ASSERT_TRUE(brk->Do());
    EXPECT_EQ(ChildNames(page), "a b X c");
    brk->Undo();
    EXPECT_EQ(DumpTree(&page), before);
}

TEST(GroupCommands, PhotoObjectsAreNotBrokenUp)
{
    GlyphPage page;
    auto* photo = new GlyphGroup;
    photo->AddChild(MakeLeaf("p"));
    // This flag is what shields the group from being broken. As the list holds nothing else, Do
    // has no work and returns false, and the photo keeps its place on the page.
    photo->SetBool(tag::PhotoObject, true);
    page.AddChild(photo);
    auto brk = CreateBreakGroupCommand(GlyphList { photo });
    EXPECT_FALSE(brk->Do());
    EXPECT_EQ(page.GetChild(0), photo);
}

TEST(PropertyCommands, MoveRotateScaleAndTheirUndo)
{
    Abcd t;
    Glyph* a = t.glyph["A"];
    Glyph* b = t.glyph["B"];

    auto move = CreateMoveCommand(t.List("AB"), 10, -20);
    ASSERT_TRUE(move->Do());
    EXPECT_EQ(b->GetInt(tag::PX), 1010);
    EXPECT_EQ(b->GetInt(tag::PY), -20);
    move->Undo();
    EXPECT_EQ(b->GetInt(tag::PX), 1000);
    move->Redo();
    EXPECT_EQ(b->GetInt(tag::PX), 1010);
    EXPECT_EQ(a->GetInt(tag::PX), 10);
    move->Undo();

    // The first line is the start and the turn, the second the expected result, about the centre
    // 0, 0. With y growing downward, a positive angle turns anticlockwise on screen: 1000, 0
    // turned by 900 lands on 0, -1000. Turning by 200 gives 1000 * cos 20 = 940 and -1000 * sin 20
    // = -342. Angles past a full turn wrap, 3500 + 200 becoming 100, but -800 is kept negative.
    struct {
        int32_t px, py, pa, angle;
        int32_t ex, ey, ea;
    } rotations[] = {
        { 1000, 0, 0, 900, 0, -1000, 900 },
        { 1000, 0, 100, -900, 0, 1000, -800 },
        { 1000, 0, 3500, 200, 940, -342, 100 },
        { 0, 1000, 0, 1800, 0, -1000, 1800 },
    };
    for (auto& r : rotations) {
        // These glyphs stand on no page, so the test owns them and the command has to work without
        // a parent.
        std::unique_ptr<Glyph> g(MakeLeaf("R", r.px, r.py));
        g->SetInt(tag::PA, r.pa);
        auto rotate = CreateRotateCommand(GlyphList { g.get() }, 0, 0, r.angle);
        ASSERT_TRUE(rotate->Do());
        EXPECT_EQ(g->GetInt(tag::PX), r.ex) << r.angle;
        EXPECT_EQ(g->GetInt(tag::PY), r.ey) << r.angle;
        EXPECT_EQ(g->GetInt(tag::PA), r.ea) << r.angle;
        rotate->Undo();
        EXPECT_EQ(g->GetInt(tag::PX), r.px);
        // Turning back by the same angle would not do: in the third case 100 - 200 gives -100,
        // whereas the glyph started at 3500.
        EXPECT_EQ(g->GetInt(tag::PA), r.pa);
    }

    // Scale a 1000-wide box to 10: width 50 becomes 1, never less.
    std::unique_ptr<Glyph> s(MakeLeaf("S", 500, 500, 50, 400));
    // The factors are 10 / 1000 across and 2000 / 1000 down. The centre 500, 500 goes to 5, 1000
    // and the height 400 to 800; the width would be 50 * 0.01 = 0.5 and is held at 1.
    auto scale = CreateScaleCommand(GlyphList { s.get() }, RECT { 0, 0, 1000, 1000 }, RECT { 0, 0, 10, 2000 }, 0);
    ASSERT_TRUE(scale->Do());
    EXPECT_EQ(s->GetInt(tag::PW), 1);
    EXPECT_EQ(s->GetInt(tag::PH), 800);
    EXPECT_EQ(s->GetInt(tag::PX), 5);
    EXPECT_EQ(s->GetInt(tag::PY), 1000);
    scale->Undo();
    EXPECT_EQ(s->GetInt(tag::PW), 50);

    // A box without width or height cannot be scaled from.
    auto flat = CreateScaleCommand(GlyphList { s.get() }, RECT { 0, 0, 0, 1000 }, RECT { 0, 0, 10, 10 }, 0);
    EXPECT_FALSE(flat->Do());
    auto thin = CreateScaleCommand(GlyphList { s.get() }, RECT { 0, 5, 1000, 5 }, RECT { 0, 0, 10, 10 }, 0);
    EXPECT_FALSE(thin->Do());
    EXPECT_EQ(s->GetInt(tag::PW), 50);
}

TEST(PropertyCommands, ScaleInATurnedBoxWorksAlongItsSides)
{
    // A glyph 100 right of the centre of a box turned by 90 degrees lies along the
    // box's height: doubling the width leaves it, doubling the height moves it.
    std::unique_ptr<Glyph> g(MakeLeaf("S", 100, 0, 10, 10));
    // The last argument is the turn of the box. Both boxes are centred on 0, 0, so the centre adds
    // no shift of its own. Along the turned sides the glyph is 0 off across the width and 100 off
    // along the height: the factor 2 leaves the 0 here and makes 200 of the 100 in the second
    // command.
    auto widen = CreateScaleCommand(GlyphList { g.get() }, RECT { -500, -500, 500, 500 }, RECT { -1000, -500, 1000, 500 }, 900);
    ASSERT_TRUE(widen->Do());
    EXPECT_EQ(g->GetInt(tag::PX), 100);
    widen->Undo();
    auto heighten = CreateScaleCommand(GlyphList { g.get() }, RECT { -500, -500, 500, 500 }, RECT { -500, -1000, 500, 1000 }, 900);
    ASSERT_TRUE(heighten->Do());
    EXPECT_EQ(g->GetInt(tag::PX), 200);
}

TEST(PropertyCommands, AlignModes)
{
    struct {
        // Equal spacing goes by position, not by list order: the outermost centres stay and the
        // one between moves to 500, also when the list starts with the rightmost glyph. Same width
        // and same height take the largest value found. Mode 3 matches no alignment and leaves
        // everything as it is.
        int32_t mode;
        // Edges count, not centres. For kAlignLeft the left edges are -50, 400 and 850; all move
        // to -50, so half of each width gives the centres 0, 50 and 100. For kAlignBottom the
        // lowest edge is 200 + 20 = 220, which gives 215, 210 and 200.
        int32_t x[3], y[3], w[3], h[3];
        // Centring uses the middle of the common bounds, not the average of the centres. For
        // kAlignVCenter the bounds run from -5 to 306, and the middle 150.5 is cut to 150; the
        // average would have been 133.
        int32_t ex[3], ey[3], ew[3], eh[3];
    } cases[] = {
        { kAlignHEqual, { 0, 50, 1000 }, { 0, 0, 0 }, { 100, 100, 100 }, { 10, 10, 10 },
            { 0, 500, 1000 }, { 0, 0, 0 }, { 100, 100, 100 }, { 10, 10, 10 } },
        { kAlignHEqual, { 1000, 0, 50 }, { 0, 0, 0 }, { 100, 100, 100 }, { 10, 10, 10 },
            { 1000, 0, 500 }, { 0, 0, 0 }, { 100, 100, 100 }, { 10, 10, 10 } },
        { kAlignLeft, { 0, 500, 1000 }, { 0, 5, 9 }, { 100, 200, 300 }, { 10, 10, 10 },
            { 0, 50, 100 }, { 0, 5, 9 }, { 100, 200, 300 }, { 10, 10, 10 } },
        { kAlignRight, { 0, 500, 1000 }, { 0, 0, 0 }, { 100, 100, 100 }, { 10, 10, 10 },
            { 1000, 1000, 1000 }, { 0, 0, 0 }, { 100, 100, 100 }, { 10, 10, 10 } },
        { kAlignTop, { 0, 0, 0 }, { 0, 100, 200 }, { 10, 10, 10 }, { 10, 20, 40 },
            { 0, 0, 0 }, { 0, 5, 15 }, { 10, 10, 10 }, { 10, 20, 40 } },
        { kAlignBottom, { 0, 0, 0 }, { 0, 100, 200 }, { 10, 10, 10 }, { 10, 20, 40 },
            { 0, 0, 0 }, { 215, 210, 200 }, { 10, 10, 10 }, { 10, 20, 40 } },
        { kAlignHCenter, { 0, 100, 1000 }, { 0, 0, 0 }, { 100, 100, 100 }, { 10, 10, 10 },
            { 500, 500, 500 }, { 0, 0, 0 }, { 100, 100, 100 }, { 10, 10, 10 } },
        { kAlignVCenter, { 0, 0, 0 }, { 0, 100, 301 }, { 10, 10, 10 }, { 10, 10, 10 },
            { 0, 0, 0 }, { 150, 150, 150 }, { 10, 10, 10 }, { 10, 10, 10 } },
        { kAlignSameWidth, { 0, 0, 0 }, { 0, 0, 0 }, { 10, 30, 20 }, { 5, 7, 9 },
            { 0, 0, 0 }, { 0, 0, 0 }, { 30, 30, 30 }, { 5, 7, 9 } },
        { kAlignSameHeight, { 0, 0, 0 }, { 0, 0, 0 }, { 10, 30, 20 }, { 5, 7, 9 },
            { 0, 0, 0 }, { 0, 0, 0 }, { 10, 30, 20 }, { 9, 9, 9 } },
        { kAlignVEqual, { 0, 0, 0 }, { 0, 1000, 10 }, { 10, 10, 10 }, { 100, 100, 100 },
            { 0, 0, 0 }, { 0, 1000, 500 }, { 10, 10, 10 }, { 100, 100, 100 } },
        { 3, { 0, 5, 9 }, { 0, 0, 0 }, { 10, 10, 10 }, { 10, 10, 10 },
            { 0, 5, 9 }, { 0, 0, 0 }, { 10, 10, 10 }, { 10, 10, 10 } },
    };
    int index = 0;
    for (auto& c : cases) {
        ++index;
        GlyphPage page;
        Glyph* g[3];
        for (int i = 0; i < 3; ++i)
            g[i] = page.AddChild(MakeLeaf("G", c.x[i], c.y[i], c.w[i], c.h[i]));
        std::string before = DumpTree(&page);
        auto align = CreateAlignCommand(GlyphList { g[0], g[1], g[2] }, c.mode);
        // Do returns true in each row, also for mode 3, where there was nothing to change.
        ASSERT_TRUE(align->Do());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(g[i]->GetInt(tag::PX), c.ex[i]) << "case " << index << " glyph " << i;
            EXPECT_EQ(g[i]->GetInt(tag::PY), c.ey[i]) << "case " << index << " glyph " << i;
            EXPECT_EQ(g[i]->GetInt(tag::PW), c.ew[i]) << "case " << index << " glyph " << i;
            EXPECT_EQ(g[i]->GetInt(tag::PH), c.eh[i]) << "case " << index << " glyph " << i;
        }
        align->Undo();
        EXPECT_EQ(DumpTree(&page), before) << "case " << index;
    }

    // Fewer than two siblings: refused.
    GlyphPage page;
    Glyph* lone = page.AddChild(MakeLeaf("L"));
    EXPECT_FALSE(CreateAlignCommand(GlyphList { lone }, kAlignLeft)->Do());
}

TEST(PropertyCommands, AlignMovesAContainersDescendantsAlong)
{
    GlyphPage page;
    auto* group = new GlyphGroup;
    Glyph* inner = group->AddChild(MakeLeaf("i", 1000, 0, 100, 10));
    // The group takes over the box of its child here, centre 1000 and width 100, before it is put
    // on the page.
    group->FitToChildren();
    page.AddChild(group);
    page.AddChild(MakeLeaf("o", 0, 0, 100, 10));
    // The list names the group and also its child. The leaf at 0 sets the left edge to -50, so the
    // group moves by -1000 and takes inner along. If inner were moved once more for its own entry,
    // it would end at -1000 instead of 0.
    auto align = CreateAlignCommand(GlyphList { group, inner, page.GetChild(1) }, kAlignLeft);
    ASSERT_TRUE(align->Do());
    EXPECT_EQ(group->GetInt(tag::PX), 0);
    EXPECT_EQ(inner->GetInt(tag::PX), 0);
}

TEST(PropertyCommands, ChangePropertyTouchesOnlyTargetsWithTheTagAndType)
{
    GlyphPage page;
    Glyph* picture = page.AddChild(MakeLeaf("P"));
    Glyph* text = page.AddChild(MakeLeaf("T"));
    Glyph* number = page.AddChild(MakeLeaf("N"));
    text->SetString(tag::Text, "old");
    // The same tag, but holding an integer: a string change must leave it alone instead of
    // replacing its type.
    number->SetInt(tag::Text, 4);
    auto change = CreateChangePropertyStringCommand(GlyphList { picture, text, number }, tag::Text, "new");
    ASSERT_TRUE(change->Do());
    EXPECT_FALSE(picture->HasProperty(tag::Text));
    EXPECT_STREQ(text->GetString(tag::Text), "new");
    EXPECT_EQ(number->GetInt(tag::Text), 4);
    change->Undo();
    EXPECT_STREQ(text->GetString(tag::Text), "old");

    // Bool, int and float values; a duplicated target still undoes to the start.
    picture->SetBool(GlyphTag("BOOL"), false);
    picture->SetFloat(GlyphTag("FLT "), 1.0f);
    auto flag = CreateChangePropertyBoolCommand(GlyphList { picture }, GlyphTag("BOOL"), true);
    auto real = CreateChangePropertyFloatCommand(GlyphList { picture }, GlyphTag("FLT "), 2.0f);
    ASSERT_TRUE(flag->Do());
    ASSERT_TRUE(real->Do());
    EXPECT_TRUE(picture->GetBool(GlyphTag("BOOL")));
    EXPECT_EQ(picture->GetFloat(GlyphTag("FLT ")), 2.0f);

    // The glyph is listed twice and moved twice, 5 + 5 = 10. Had Undo merely returned to the value
    // before the second visit, it would stop at 5.
    auto twice = CreateMoveCommand(GlyphList { picture, picture }, 5, 0);
    ASSERT_TRUE(twice->Do());
    EXPECT_EQ(picture->GetInt(tag::PX), 10);
    twice->Undo();
    EXPECT_EQ(picture->GetInt(tag::PX), 0);

    // Hiding a photo object selects the given selection after undo or redo.
    GlyphList selection { text };
    auto hide = CreateHidePhotoObjectCommand(GlyphList { picture }, 1, selection);
    // Set after the command was made but before Do, so Do meets an existing 0 and turns it into 1.
    picture->SetInt(tag::Hidden, 0);
    ASSERT_TRUE(hide->Do());
    EXPECT_EQ(picture->GetInt(tag::Hidden), 1);
    EXPECT_STREQ(hide->GetName(), "CommandHidePhotoObject");
    EXPECT_EQ(Names(*hide->GetSelection()), "T");
}

TEST(PropertyCommands, ChangesToAPhotoObjectMarkItsPage)
{
    GlyphPage page;
    // The flag starts out as false, so both the mark set by Do and its removal by Undo can be
    // seen.
    page.SetBool(tag::PhotoObjectChanged, false);
    auto* photo = new GlyphGroup;
    photo->AddChild(MakeLeaf("p"));
    photo->SetBool(tag::PhotoObject, true);
    page.AddChild(photo);
    Glyph* plain = page.AddChild(MakeLeaf("q"));

    auto plainMove = CreateMoveCommand(GlyphList { plain }, 1, 1);
    ASSERT_TRUE(plainMove->Do());
    EXPECT_FALSE(page.GetBool(tag::PhotoObjectChanged));

    // One photo object among the targets is enough to mark the page. The mark is part of what the
    // command undoes, so a page that was unchanged before reads as unchanged again.
    auto move = CreateMoveCommand(GlyphList { plain, photo }, 1, 1);
    ASSERT_TRUE(move->Do());
    EXPECT_TRUE(page.GetBool(tag::PhotoObjectChanged));
    move->Undo();
    EXPECT_FALSE(page.GetBool(tag::PhotoObjectChanged));
}

TEST(MoveBetweenPagesCommand, MovesOnTopOfTheDestinationAndBack)
{
    GlyphComposite document;
    auto* source = new GlyphPage;
    auto* destination = new GlyphPage;
    document.AddChild(source);
    document.AddChild(destination);
    // In this command the flag is expected on the parent of the pages, not on a page.
    document.SetBool(tag::PhotoObjectChanged, false);
    Glyph* a = source->AddChild(MakeLeaf("A"));
    Glyph* b = source->AddChild(MakeLeaf("B"));
    source->AddChild(MakeLeaf("C"));
    destination->AddChild(MakeLeaf("Z"));
    std::string before = DumpTree(&document);

    // Listed as B, A, yet they arrive as A, B above Z: the stacking order of the source is kept.
    // The shift of 100, 50 is added to each glyph, so A goes from 0 to 100.
    auto command = CreateMoveBetweenPagesCommand(GlyphList { b, a }, destination, 100, 50, 0);
    command->SetPage(1);
    ASSERT_TRUE(command->Do());
    EXPECT_EQ(ChildNames(*destination), "A B Z");
    EXPECT_EQ(ChildNames(*source), "C");
    EXPECT_EQ(a->GetParent(), destination);
    EXPECT_EQ(a->GetInt(tag::PX), 100);
    EXPECT_TRUE(document.GetBool(tag::PhotoObjectChanged));
    EXPECT_EQ(command->GetPage(), 1);

    command->Undo();
    EXPECT_EQ(DumpTree(&document), before);
    // GetPage follows the state of the command: 1, as set above, while done, and 0, the index of
    // the source page, once undone.
    EXPECT_EQ(command->GetPage(), 0);
    command->Redo();
    EXPECT_EQ(ChildNames(*destination), "A B Z");
    EXPECT_EQ(a->GetInt(tag::PX), 100);
    // A second round shows that the shift is not added up and that the old indexes still hold
    // after a Redo.
    command->Undo();
    EXPECT_EQ(DumpTree(&document), before);
}

TEST(MacroCommand, RunsChildrenInOrderAndUndoesBackwards)
{
    Abcd t;
    std::string before = DumpTree(&t.page);
    std::vector<EditCommandPtr> children;
    // The children are all made before the first one runs, so they may refer only to glyphs that
    // exist now. Run in order they give N A B C D, then the shifted A and B, then N A B D.
    children.push_back(CreateAddCommand(GlyphList { &t.page }, MakeLeaf("N")));
    children.push_back(CreateMoveCommand(t.List("AB"), 5, 5));
    children.push_back(CreateDeleteCommand(t.List("C")));
    auto macro = CreateMacroCommand(t.List("AB"), std::move(children));
    EXPECT_EQ(macro->GetKind(), kEditMacro);
    ASSERT_TRUE(macro->Do());
    EXPECT_EQ(ChildNames(t.page), "N A B D");
    // Add selects N, Move its targets, the done Delete nothing.
    EXPECT_EQ(Names(*macro->GetSelection()), "N A B");
    // Going backwards matters: C must return to its index while N is still on top, because that is
    // how the page looked when C was removed.
    macro->Undo();
    EXPECT_EQ(DumpTree(&t.page), before);
    macro->Redo();
    EXPECT_EQ(ChildNames(t.page), "N A B D");

    // A failing child stops the macro and its failure is passed on.
    std::vector<EditCommandPtr> failing;
    failing.push_back(CreateMoveCommand(t.List("A"), 1, 0));
    failing.push_back(CreateAlignCommand(t.List("A"), kAlignLeft));
    failing.push_back(CreateMoveCommand(t.List("A"), 100, 0));
    // Read here and not assumed to be 0, since the macro above is done and has already moved A by
    // 5.
    int32_t x = t.glyph["A"]->GetInt(tag::PX);
    auto bad = CreateMacroCommand(t.List("A"), std::move(failing));
    // The align fails because it has a single target. The third move does not run, and the first
    // one is not taken back: A ends at x + 1. A caller whose macro fails is left with the changes
    // made up to that point.
    EXPECT_FALSE(bad->Do());
    EXPECT_EQ(t.glyph["A"]->GetInt(tag::PX), x + 1);
}

} // namespace
} // namespace lum::editor
