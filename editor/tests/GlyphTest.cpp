/*
 * Exercises the glyph property store and what is derived from it: frames, outlines, hit tests,
 * references, undo records and expressions. Setters write typed bytes under four-character tags;
 * Recalc turns the geometry tags into a frame and runs the expression properties, which write back
 * into the same store. HitTest and DrawOutline are expected to follow a changed property without a
 * Recalc in between, while the frame is read only after one. Tests build their own glyphs and
 * share no mutable state, so they can run in any order.
 */
#include "TestGlyphs.h"

#include "editor/CanvasMapper.h"
#include "editor/ChangeRecorder.h"
#include "editor/Glyph.h"
#include "editor/GlyphComposite.h"
#include "editor/GlyphExpression.h"
#include "editor/PropertyValue.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace lum::editor {
namespace {

using test::MakeLeaf;

const int32_t kName = GlyphTag("NAME");

TEST(GlyphTag, FirstCharacterIsLowestByteAndMapOrderIsSigned)
{
    // 'P' is 0x50 and 'X' is 0x58, so they fill the two low bytes and the two spaces (0x20) the
    // high ones.
    EXPECT_EQ(GlyphTag("PX  "), 0x20205850);
    EXPECT_TRUE(IsContainerKind(tag::Composite));
    EXPECT_TRUE(IsContainerKind(tag::Page));
    EXPECT_FALSE(IsContainerKind(tag::Proxy));

    // The fourth character is the most significant: a tag ending in a byte >= 0x80
    // sorts before every ordinary tag.
    Glyph g;
    g.SetInt(GlyphTag("AAAA"), 1);
    g.SetInt(GlyphTag("ZZZ\xC0"), 2);
    g.SetInt(GlyphTag("BBB "), 3);
    // The walk position is kept inside the glyph, so it has to be reset before reading. The top
    // bytes here are 0xC0, which makes the tag negative, then 0x20 and 0x41, which gives the order
    // expected below. Tag 0 marks the end and keeps coming back after it.
    g.RestartPropertyWalk();
    EXPECT_EQ(g.NextPropertyTag(), GlyphTag("ZZZ\xC0"));
    EXPECT_EQ(g.NextPropertyTag(), GlyphTag("BBB "));
    EXPECT_EQ(g.NextPropertyTag(), GlyphTag("AAAA"));
    EXPECT_EQ(g.NextPropertyTag(), 0);
    EXPECT_EQ(g.NextPropertyTag(), 0);
}

TEST(Glyph, TypedAccessorsAnswerEmptyValuesForAbsentOrMistypedProperties)
{
    Glyph g;
    RECT r { 1, 2, 3, 4 };
    ASSERT_TRUE(g.SetBool(GlyphTag("BOOL"), true));
    ASSERT_TRUE(g.SetInt(GlyphTag("INT "), -7));
    ASSERT_TRUE(g.SetFloat(GlyphTag("FLT "), 2.5f));
    ASSERT_TRUE(g.SetString(GlyphTag("STR "), "hello"));
    ASSERT_TRUE(g.SetRect(GlyphTag("RCT "), &r));

    EXPECT_TRUE(g.GetBool(GlyphTag("BOOL")));
    EXPECT_EQ(g.GetInt(GlyphTag("INT ")), -7);
    EXPECT_FLOAT_EQ(g.GetFloat(GlyphTag("FLT ")), 2.5f);
    EXPECT_STREQ(g.GetString(GlyphTag("STR ")), "hello");
    // Must be an ASSERT: the next check dereferences the pointer, and a null would crash the whole
    // test program.
    ASSERT_NE(g.GetRect(GlyphTag("RCT ")), nullptr);
    EXPECT_EQ(g.GetRect(GlyphTag("RCT "))->bottom, 4);

    // Wrong type or absent: the accessor's empty value.
    EXPECT_EQ(g.GetInt(GlyphTag("FLT ")), 0);
    EXPECT_FALSE(g.GetBool(GlyphTag("INT ")));
    EXPECT_EQ(g.GetString(GlyphTag("INT ")), nullptr);
    EXPECT_EQ(g.GetRect(GlyphTag("STR ")), nullptr);
    EXPECT_EQ(g.GetInt(GlyphTag("NONE")), 0);

    // An int stored with another size is not an int.
    uint8_t two[2] = { 1, 2 };
    g.SetProperty(GlyphTag("SHRT"), kPropInt, 2, two, nullptr);
    EXPECT_EQ(g.GetInt(GlyphTag("SHRT")), 0);

    // Large values live in a heap block and are copied exactly.
    std::string big(300, 'x');
    g.SetString(GlyphTag("BIG "), big.c_str());
    EXPECT_EQ(std::string(g.GetString(GlyphTag("BIG "))), big);
    // Setting a tag again replaces type and size as well as the value, so a 301-byte string can
    // become an int in place.
    g.SetInt(GlyphTag("BIG "), 5);
    EXPECT_EQ(g.GetInt(GlyphTag("BIG ")), 5);

    EXPECT_TRUE(g.RemoveProperty(GlyphTag("INT ")));
    EXPECT_FALSE(g.RemoveProperty(GlyphTag("INT ")));
    EXPECT_FALSE(g.HasProperty(GlyphTag("INT ")));
}

TEST(Glyph, RejectsBytesItCannotRead)
{
    Glyph g;
    EXPECT_FALSE(g.SetProperty(GlyphTag("NEG "), kPropBytes, -1, "abc", nullptr));
    EXPECT_FALSE(g.SetProperty(GlyphTag("NUL "), kPropBytes, 8, nullptr, nullptr));
    // A refused store must not leave an empty property behind.
    EXPECT_FALSE(g.HasProperty(GlyphTag("NEG ")));
    EXPECT_FALSE(g.HasProperty(GlyphTag("NUL ")));

    // A string without its terminator (a damaged stream) is not handed out as text.
    g.SetProperty(GlyphTag("STR "), kPropString, 3, "abc", nullptr);
    EXPECT_EQ(g.GetString(GlyphTag("STR ")), nullptr);
}

TEST(Glyph, NullStringIsEmptyWithoutRecorderAndRefusedWithOne)
{
    Glyph g;
    ASSERT_TRUE(g.SetString(GlyphTag("STR "), nullptr));
    // The single byte is the terminator, so a null string is stored as "" and not as a missing
    // property.
    EXPECT_EQ(g.FindOwnProperty(GlyphTag("STR "))->GetSize(), 1);
    EXPECT_STREQ(g.GetString(GlyphTag("STR ")), "");

    ChangeRecorder recorder;
    EXPECT_FALSE(g.SetString(GlyphTag("STR "), nullptr, &recorder));
    EXPECT_EQ(recorder.GetCount(), 0u);
}

TEST(Glyph, RecordedChangesKeepCopiesOnlyWhenBytesChange)
{
    Glyph g;
    g.SetInt(tag::PX, 10);
    ChangeRecorder recorder;

    // A recorded change never creates a property.
    EXPECT_FALSE(g.SetInt(tag::PY, 1, &recorder));
    EXPECT_FALSE(g.HasProperty(tag::PY));
    EXPECT_EQ(recorder.GetCount(), 0u);

    // The same bytes: a record without copies.
    EXPECT_TRUE(g.SetInt(tag::PX, 10, &recorder));
    ASSERT_EQ(recorder.GetCount(), 1u);
    EXPECT_EQ(recorder.GetChange(0).GetOldValue(), nullptr);
    EXPECT_EQ(recorder.GetChange(0).GetNewValue(), nullptr);

    EXPECT_TRUE(g.SetInt(tag::PX, 20, &recorder));
    ASSERT_EQ(recorder.GetCount(), 2u);
    const PropertyChange& change = recorder.GetChange(1);
    // The record holds the glyph's address, so a glyph has to outlive the replay of its changes.
    EXPECT_EQ(change.GetGlyph(), &g);
    EXPECT_EQ(change.GetTag(), tag::PX);
    ASSERT_NE(change.GetOldValue(), nullptr);
    ASSERT_NE(change.GetNewValue(), nullptr);

    // A size change is a change too.
    g.SetString(kName, "ab");
    EXPECT_TRUE(g.SetString(kName, "abc", &recorder));
    EXPECT_NE(recorder.GetChange(2).GetOldValue(), nullptr);

    // Record 0 holds no copies and changes nothing on replay; record 2 brings back "ab" and record
    // 1 brings back 10.
    recorder.ReplayOldValues();
    EXPECT_EQ(g.GetInt(tag::PX), 10);
    EXPECT_STREQ(g.GetString(kName), "ab");
    recorder.ReplayNewValues();
    EXPECT_EQ(g.GetInt(tag::PX), 20);
    EXPECT_STREQ(g.GetString(kName), "abc");
}

TEST(Glyph, OldValuesReplayNewestFirstSoTwoChangesOfOneTagUndoFully)
{
    Glyph g;
    g.SetInt(tag::PX, 1);
    ChangeRecorder recorder;
    g.SetInt(tag::PX, 2, &recorder);
    g.SetInt(tag::PX, 3, &recorder);
    // The records are 1 to 2 and 2 to 3. Newest first writes 2 and then 1; oldest first would end
    // on 2. New values need the opposite order, 2 and then 3.
    recorder.ReplayOldValues();
    EXPECT_EQ(g.GetInt(tag::PX), 1);
    recorder.ReplayNewValues();
    EXPECT_EQ(g.GetInt(tag::PX), 3);
}

TEST(Glyph, ReferencesResolveThroughAncestors)
{
    GlyphComposite outer;
    // Containers and leaves are handed over as raw pointers and never deleted by the test; the
    // pointers kept here are for access only.
    auto* inner = new GlyphComposite;
    outer.AddChild(inner);
    Glyph* leaf = inner->AddChild(MakeLeaf("A"));

    // Target -1 means the same tag further up. While no ancestor has the tag, GetInt answers 0 and
    // GetProperty fails. Once outer holds it, the search passes inner, which lacks it, and finds
    // 2.
    leaf->SetReference(tag::Hidden, -1);
    EXPECT_EQ(leaf->GetInt(tag::Hidden), 0);
    int32_t type = 0;
    EXPECT_FALSE(leaf->GetProperty(tag::Hidden, &type, nullptr, nullptr));

    outer.SetInt(tag::Hidden, 2);
    EXPECT_EQ(leaf->GetInt(tag::Hidden), 2);

    // A chain: the inner container refers on to the outer's "PW  ".
    inner->SetReference(GlyphTag("XREF"), tag::PW);
    leaf->SetReference(GlyphTag("YREF"), GlyphTag("XREF"));
    outer.SetInt(tag::PW, 77);
    EXPECT_EQ(leaf->GetInt(GlyphTag("YREF")), 77);

    // A root's reference is answered unchanged.
    Glyph root;
    root.SetReference(GlyphTag("ZREF"), tag::PX);
    // With no parent there is nothing to resolve against, so the lookup succeeds and reports the
    // reference type itself.
    ASSERT_TRUE(root.GetProperty(GlyphTag("ZREF"), &type, nullptr, nullptr));
    EXPECT_EQ(type, kPropReference);
}

struct FrameCase {
    // The centre and the width; the frame's left edge is px - pw / 2 and its right edge is left +
    // pw.
    int32_t px, pw;
    LONG left, right;
};

TEST(Glyph, FrameHalvesTruncateTowardZero)
{
    // Width 5 has the half 2, so left is 98 and right 98 + 5 = 103: the odd unit goes to the
    // right. Width -5 has the half -2, giving 102 and 97. Rounding down would give -3 and shift
    // the inverted frame by one.
    const FrameCase cases[] = {
        { 100, 5, 98, 103 },
        { 100, -5, 102, 97 },
        { 100, 4, 98, 102 },
        { -100, 5, -102, -97 },
        { 0, 0, 0, 0 },
    };
    for (const FrameCase& c : cases) {
        Glyph g;
        g.SetInt(tag::PX, c.px);
        g.SetInt(tag::PW, c.pw);
        g.SetInt(tag::PH, 10);
        g.Recalc(false);
        EXPECT_EQ(g.GetFrame().left, c.left) << c.px << "," << c.pw;
        EXPECT_EQ(g.GetFrame().right, c.right) << c.px << "," << c.pw;
    }
}

// A canvas that keeps the outlines drawn on it.
class OutlineCanvas : public CanvasMapper {
public:
    // Copies the corners, so the test can read them after DrawOutline has returned.
    void DrawOutlinePolygon(const POINT* points, int count) override { outlines.emplace_back(points, points + count); }
    std::vector<std::vector<POINT>> outlines;
};

TEST(Glyph, AnOutlineIsDrawnAtTheGlyphsChangedFrame)
{
    Glyph g;
    g.SetInt(tag::PX, 1000);
    g.SetInt(tag::PY, 2000);
    g.SetInt(tag::PW, 400);
    g.SetInt(tag::PH, 200);
    g.Recalc(false);
    g.SetInt(tag::PX, 3000); // not recalculated yet
    OutlineCanvas canvas;
    g.DrawOutline(&canvas);
    ASSERT_EQ(canvas.outlines.size(), 1u);
    const std::vector<POINT>& corners = canvas.outlines[0];
    ASSERT_EQ(corners.size(), 4u);
    // Corners 0 and 2 are diagonal opposites: 3000 -/+ 200 across and 2000 -/+ 100 down. The old
    // PX would have given 800 and 1200.
    EXPECT_EQ(corners[0].x, 2800);
    EXPECT_EQ(corners[0].y, 1900);
    EXPECT_EQ(corners[2].x, 3200);
    EXPECT_EQ(corners[2].y, 2100);
    // A canvas that shows no outlines (print, pictures) draws nothing.
    CanvasMapper plain;
    g.DrawOutline(&plain);
    g.DrawOutline(nullptr);
}

TEST(Glyph, HitTestTreatsRightAndBottomEdgesAsOutside)
{
    Glyph empty;
    POINT origin { 0, 0 };
    EXPECT_EQ(empty.HitTest(&origin), nullptr);
    RECT bounds {};
    empty.GetBounds(&bounds);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.right, 0);

    // Centre 100,100 with size 20 by 10 spans x 90 to 110 and y 95 to 105.
    std::unique_ptr<Glyph> g(MakeLeaf("A", 100, 100, 20, 10));
    struct {
        POINT p;
        bool hit;
    } cases[] = {
        { { 90, 95 }, true }, // left-top corner
        { { 109, 104 }, true },
        { { 110, 100 }, false }, // right edge
        { { 100, 105 }, false }, // bottom edge
        { { 89, 100 }, false },
    };
    for (auto& c : cases)
        EXPECT_EQ(g->HitTest(&c.p) != nullptr, c.hit) << c.p.x << "," << c.p.y;

    // Negative width: the frame is inverted and nothing hits it.
    g->SetInt(tag::PW, -20);
    POINT centre { 100, 100 };
    EXPECT_EQ(g->HitTest(&centre), nullptr);

    // Turned by 90 degrees, the long side runs vertically.
    g->SetInt(tag::PW, 20);
    // PA counts tenths of a degree. The turned shape spans x 95 to 105 and y 90 to 110, so 100,92
    // moves inside and 108,100 outside.
    g->SetInt(tag::PA, 900);
    POINT above { 100, 92 };
    POINT beside { 108, 100 };
    EXPECT_NE(g->HitTest(&above), nullptr);
    EXPECT_EQ(g->HitTest(&beside), nullptr);

    // A hidden photo object is not hit.
    g->SetInt(tag::PA, 0);
    g->SetBool(tag::PhotoObject, true);
    g->SetInt(tag::Hidden, 1);
    EXPECT_EQ(g->HitTest(&centre), nullptr);
    g->SetInt(tag::Hidden, 0);
    EXPECT_EQ(g->HitTest(&centre), g.get());

    RECT touching { 105, 99, 200, 101 };
    RECT apart { 200, 200, 300, 300 };
    EXPECT_EQ(g->HitTestRect(&touching), g.get());
    EXPECT_EQ(g->HitTestRect(&apart), nullptr);
}

TEST(Glyph, CloneCopiesPropertiesAndParentButIsNoChild)
{
    GlyphComposite parent;
    Glyph* leaf = parent.AddChild(MakeLeaf("A", 1, 2, 3, 4));
    // The clone points to the parent without being in its child list, so the caller owns it.
    // Declared after the parent, it is also destroyed first.
    std::unique_ptr<Glyph> clone = leaf->Clone();
    EXPECT_EQ(clone->GetParent(), &parent);
    EXPECT_TRUE(clone->IsDirty());
    EXPECT_EQ(clone->GetInt(tag::PH), 4);
    EXPECT_EQ(parent.GetChildCount(), 1u);

    // A container clones as a plain composite without children.
    auto* group = new GlyphGroup;
    group->AddChild(MakeLeaf("B"));
    parent.AddChild(group);
    std::unique_ptr<Glyph> groupClone = group->Clone();
    EXPECT_EQ(groupClone->GetType(), tag::Composite);
    EXPECT_EQ(groupClone->AsComposite()->GetChildCount(), 0u);
}

TEST(Glyph, PropertyWalkSurvivesRemovalOfTheCurrentTag)
{
    Glyph g;
    g.SetInt(GlyphTag("A   "), 1);
    g.SetInt(GlyphTag("B   "), 2);
    g.SetInt(GlyphTag("C   "), 3);
    g.RestartPropertyWalk();
    EXPECT_EQ(g.NextPropertyTag(), GlyphTag("A   "));
    // B is the tag the walk would return next, so a position that relied on that entry would break
    // here.
    g.RemoveProperty(GlyphTag("B   "));
    EXPECT_EQ(g.NextPropertyTag(), GlyphTag("C   "));
    EXPECT_EQ(g.NextPropertyTag(), 0);
}

// An expression property: "$", the target tag, one separator, then the body.
std::string Expr(const char* target, const std::string& body) { return std::string("$") + target + "=" + body; }

struct ExpressionCase {
    const char* name;
    // The whole property text. The first six characters are the header, so an empty body still
    // counts as an expression and five characters do not.
    std::string text;
    int32_t expected; // stored into "PW  ", which starts at 5
};

TEST(GlyphExpression, EvaluatesPrefixTermsIntoTheTarget)
{
    // The body is in prefix notation: an operator takes the two terms after it, $ reads a property
    // and # a decimal number. "-*#3#4#2" is 3 * 4 - 2 = 10, and "^|#12#3&#6#3" is 15 ^ 2 = 13.
    // Negative operands are written as a subtraction from 0, so "/#7-#0#2" is 7 / -2, truncated to
    // -3.
    const ExpressionCase cases[] = {
        { "product of PH and 2", Expr("PW  ", "*$PH  #2"), 60 },
        { "sum", Expr("PW  ", "+$PX  #10"), 17 },
        { "nested", Expr("PW  ", "-*#3#4#2"), 10 },
        { "truncating division", Expr("PW  ", "/#7-#0#2"), -3 },
        { "remainder keeps the left sign", Expr("PW  ", "%-#0#7#3"), -1 },
        { "bitwise", Expr("PW  ", "^|#12#3&#6#3"), 13 },
        { "bare # is 0", Expr("PW  ", "+#"), 0 },
        { "unknown character counts 0", Expr("PW  ", "+x#4"), 4 },
        { "missing operand at the end counts 0", Expr("PW  ", "+#4"), 4 },
        { "absent property counts 0", Expr("PW  ", "+$QQQQ#1"), 1 },
        { "six characters: empty body stores 0", "$PW  =", 0 },
        { "wraps instead of overflowing", Expr("PW  ", "*#65536#65536"), 0 },
        { "wrapping sum", Expr("PW  ", "+#2147483647#1"), INT32_MIN },
        { "division by zero leaves the target", Expr("PW  ", "/#1#0"), 5 },
        { "remainder by zero leaves the target", Expr("PW  ", "%#1#0"), 5 },
        { "most negative over -1 leaves the target", Expr("PW  ", "/+#2147483647#1-#0#1"), 5 },
        { "five characters are ignored", "$PW  ", 5 },
        { "no leading $ is ignored", "#PW  =#9", 5 },
        { "nesting beyond the bound is refused", Expr("PW  ", std::string(5000, '+')), 5 },
    };
    // A new glyph per case puts PW back to 5, so a 5 afterwards shows that nothing was stored. The
    // 5000 plus signs would otherwise give 0, as missing operands count 0. In the "most negative"
    // case the sum first wraps to INT32_MIN, whose quotient by -1 does not fit in 32 bits.
    for (const ExpressionCase& c : cases) {
        Glyph g;
        g.SetInt(tag::PX, 7);
        g.SetInt(tag::PH, 30);
        g.SetInt(tag::PW, 5);
        g.SetString(tag::ExpressionA, c.text.c_str());
        g.Recalc(true);
        EXPECT_EQ(g.GetInt(tag::PW), c.expected) << c.name;
    }
}

TEST(GlyphExpression, RunInOrderAndTakeEffectOnGeometryAtTheNextRecalc)
{
    Glyph g;
    g.SetInt(tag::PH, 30);
    g.SetInt(tag::PW, 5);
    g.SetString(tag::ExpressionA, Expr("PW  ", "*$PH  #2").c_str());
    // Reads the PW that ExpressionA has just stored; in the reverse order PX would become 5.
    g.SetString(tag::ExpressionB, Expr("PX  ", "$PW  ").c_str());
    g.Recalc(false);
    EXPECT_EQ(g.GetInt(tag::PW), 60);
    EXPECT_EQ(g.GetInt(tag::PX), 60);
    EXPECT_FALSE(g.IsDirty());
    // The frame still has the width from before the expressions ran, although PW is already 60 and
    // the glyph counts as clean.
    EXPECT_EQ(g.GetFrame().right - g.GetFrame().left, 5);
    // Passing true forces the pass on a clean glyph. It starts from PX 60 and PW 60, so the frame
    // now runs from 30 to 90.
    g.Recalc(true);
    EXPECT_EQ(g.GetFrame().right - g.GetFrame().left, 60);

    // An expression that is not a string is ignored.
    Glyph h;
    h.SetInt(tag::ExpressionA, 12);
    EXPECT_FALSE(h.EvaluateExpression(tag::ExpressionA));
}

} // namespace
} // namespace lum::editor
