/*
 * Checks how a proxy glyph stands in for a target while keeping a position, size, text and hidden
 * flag of its own. Other properties are read from and written to the target, so proxies of one
 * target see each other's changes. To draw, a proxy lends its own values to the target, and the
 * target must have its old values back afterwards. The test leaves log what they draw in a shared
 * list, which is cleared before each check.
 */
#include "TestGlyphs.h"

#include "editor/GlyphComposite.h"
#include "editor/GlyphProxy.h"

#include <gtest/gtest.h>

namespace lum::editor {
namespace {

using test::LeafGlyph;
using test::MakeLeaf;

const int32_t kFillColour = GlyphTag("PFCL");

TEST(GlyphProxy, WithoutTargetKeepsOnlyItsOwnTags)
{
    GlyphProxy proxy;
    EXPECT_TRUE(proxy.SetInt(tag::PX, 100));
    EXPECT_TRUE(proxy.SetInt(tag::PY, 100));
    EXPECT_TRUE(proxy.SetInt(tag::PW, 50));
    EXPECT_TRUE(proxy.SetInt(tag::PH, 50));
    EXPECT_TRUE(proxy.SetString(tag::Text, "own"));
    // Without a target there is nowhere to keep a property that is not the proxy's own, so the
    // write is refused and the read gives 0.
    EXPECT_FALSE(proxy.SetInt(kFillColour, 1));
    EXPECT_EQ(proxy.GetInt(kFillColour), 0);
    EXPECT_STREQ(proxy.GetString(tag::Text), "own");

    // The subtype starts at -1 so that the 0 expected below proves it was written.
    int32_t kind = 0, sub = -1;
    proxy.GetTypeInfo(&kind, &sub);
    EXPECT_EQ(kind, tag::Proxy);
    EXPECT_EQ(sub, 0);

    LeafGlyph::drawn.clear();
    proxy.Draw(nullptr);
    EXPECT_TRUE(LeafGlyph::drawn.empty());
    // With its centre at 100 and a size of 50, the proxy covers 75 to 125, so 110 lies inside even
    // though nothing is drawn.
    POINT inside { 110, 110 };
    EXPECT_EQ(proxy.HitTest(&inside), &proxy);
    EXPECT_EQ(ResolveProxyGlyph(&proxy), nullptr);
}

TEST(GlyphProxy, TwoProxiesShowOneTargetWithTheirOwnTexts)
{
    GlyphComposite page;
    Glyph* target = MakeLeaf("T", 0, 0, 10, 10);
    target->SetString(tag::Text, "target");
    target->SetInt(kFillColour, 7);
    page.AddChild(target);

    auto* a = new GlyphProxy;
    auto* b = new GlyphProxy;
    page.AddChild(a);
    page.AddChild(b);
    a->SetTarget(target);
    b->SetTarget(target);
    a->SetString(tag::Text, "A");
    a->SetInt(tag::PX, 100);
    b->SetString(tag::Text, "B");
    b->SetInt(tag::PX, 200);

    LeafGlyph::drawn.clear();
    a->Draw(nullptr);
    b->Draw(nullptr);
    ASSERT_EQ(LeafGlyph::drawn.size(), 2u);
    EXPECT_EQ(LeafGlyph::drawn[0], "A@100");
    EXPECT_EQ(LeafGlyph::drawn[1], "B@200");
    // The target was drawn with the values of A and B in turn, yet its own text and position are
    // back in place.
    EXPECT_STREQ(target->GetString(tag::Text), "target");
    EXPECT_EQ(target->GetInt(tag::PX), 0);

    // Everything else is the target's, for every proxy that shows it.
    EXPECT_TRUE(a->SetInt(kFillColour, 9));
    EXPECT_EQ(target->GetInt(kFillColour), 9);
    EXPECT_EQ(b->GetInt(kFillColour), 9);

    int32_t kind = 0;
    a->GetTypeInfo(&kind, nullptr);
    EXPECT_EQ(kind, GlyphTag("TLEF"));

    // A hidden proxy draws nothing; a clone shows the same target.
    a->SetInt(tag::Hidden, 1);
    LeafGlyph::drawn.clear();
    a->Draw(nullptr);
    EXPECT_TRUE(LeafGlyph::drawn.empty());
    std::unique_ptr<Glyph> clone = b->Clone();
    EXPECT_EQ(static_cast<GlyphProxy*>(clone.get())->GetTarget(), target);
    EXPECT_STREQ(clone->GetString(tag::Text), "B");

    // Proxies of proxies resolve to the glyph shown.
    GlyphProxy outer;
    outer.SetTarget(a);
    EXPECT_EQ(ResolveProxyGlyph(&outer), target);
    EXPECT_EQ(ResolveProxyGlyph(target), target);
}

// Pushing overwrites properties the target already has and adds none. The leaf has no text, so the
// proxy's text is skipped, while the position goes from 5 to 50 and returns to 5 on restoring.
TEST(GlyphProxy, PushSkipsTagsTheTargetLacks)
{
    std::unique_ptr<Glyph> target(MakeLeaf("T", 5, 5, 10, 10));
    GlyphProxy proxy;
    proxy.SetTarget(target.get());
    proxy.SetString(tag::Text, "pushed");
    proxy.SetInt(tag::PX, 50);
    proxy.PushProperties();
    EXPECT_FALSE(target->HasProperty(tag::Text));
    EXPECT_EQ(target->GetInt(tag::PX), 50);
    proxy.RestoreProperties();
    EXPECT_EQ(target->GetInt(tag::PX), 5);
}

} // namespace
} // namespace lum::editor
