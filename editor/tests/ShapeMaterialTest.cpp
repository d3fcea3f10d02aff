// Shape outlines, their embedded bytes, and what each fill mode draws.
#include "MaterialTestSupport.h"
#include "TestGlyphs.h"

#include "editor/BrushTable.h"
#include "editor/GlyphMaterial.h"
#include "editor/ShapeMaterial.h"

#include "afxfile.h"
#include "duzo_brush.h"

namespace lum::editor::test {
namespace {

// Checks built-in shape outlines from point list to painted pixels. The plain tests call
// BuildShapeOutline with a four-letter tag and inspect the points, or the byte stream the material
// hands out for them. The fixture tests put the rectangle into a MaterialStocker, refer to it from
// a glyph by id, draw that glyph on a small canvas and read single pixels back. Brushes come from
// the process-wide BrushTable, which the fixture empties after each test.
TEST(ShapeMaterialTest, EveryOutlineHasItsPointCount)
{
    // Each count is 1 + 3 per segment, the layout of a chain of cubic curves: the rectangle's 4
    // edges give 1 + 3 * 4 = 13, the line's single one gives 4.
    const struct {
        const char* tag;
        size_t points;
    } shapes[] = { { "STRC", 13 }, { "STTR", 10 }, { "STPG", 16 }, { "STHG", 19 }, { "STAR", 22 }, { "STST", 31 },
        { "STEL", 13 }, { "STRR", 25 }, { "STHT", 19 }, { "STLI", 4 } };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.tag);
        ShapeMaterial material;
        ASSERT_TRUE(BuildShapeOutline(&material, GlyphTagAt(shape.tag), nullptr));
        EXPECT_EQ(material.GetOutline().size(), shape.points);
        // Every figure but the line closes on its start point.
        if (std::string(shape.tag) != "STLI") {
            EXPECT_EQ(material.GetOutline().front().x, material.GetOutline().back().x);
            EXPECT_EQ(material.GetOutline().front().y, material.GetOutline().back().y);
        }
    }
    ShapeMaterial unknown;
    EXPECT_FALSE(BuildShapeOutline(&unknown, GlyphTag("STXX"), nullptr));
    EXPECT_TRUE(unknown.GetOutline().empty());
}

TEST(ShapeMaterialTest, StraightEdgesRepeatTheirEndsAndTheLineFollowsTheDrag)
{
    ShapeMaterial rectangle;
    BuildShapeOutline(&rectangle, GlyphTag("STRC"), nullptr);
    const auto& p = rectangle.GetOutline();
    EXPECT_EQ(p[1].x, 5000);  // first edge to (5000, -5000): (B, A, B)
    EXPECT_EQ(p[2].x, -5000);
    EXPECT_EQ(p[3].x, 5000);
    // The first four values are the drag's start and end: down runs from (0, 0) to (10, 10), up
    // from (10, 0) to (0, 10). Only the direction survives, scaled to corners at -5000 and 5000.
    const int32_t down[6] = { 0, 0, 10, 10, 0, 0 }, up[6] = { 10, 0, 0, 10, 0, 0 };
    ShapeMaterial a, b;
    BuildShapeOutline(&a, GlyphTag("STLI"), down);
    BuildShapeOutline(&b, GlyphTag("STLI"), up);
    EXPECT_EQ(a.GetOutline()[0].x, -5000);
    EXPECT_EQ(a.GetOutline()[0].y, -5000);
    EXPECT_EQ(b.GetOutline()[0].x, 5000);
    // Point 1 already holds the line's end, by the same (B, A, B) rule as the rectangle's edges.
    EXPECT_EQ(b.GetOutline()[1].y, 5000);
}

TEST(ShapeMaterialTest, ARectangleEmbeds108Bytes)
{
    ShapeMaterial material;
    BuildShapeOutline(&material, GlyphTag("STRC"), nullptr);
    CFile* file = material.OpenSource(0);
    ASSERT_NE(file, nullptr);
    // A 4-byte count and 13 points of two 4-byte coordinates: 4 + 13 * 8 = 108.
    EXPECT_EQ(file->GetLength(), 108u);
    BYTE head[12] {};
    file->Read(head, 12);
    EXPECT_EQ(head[0], 13);
    // The first x, low byte first: 78 EC FF FF is -5000. The top byte is widened to unsigned so
    // that shifting 0xFF by 24 does not overflow an int.
    EXPECT_EQ(int32_t(head[4] | head[5] << 8 | head[6] << 16 | uint32_t(head[7]) << 24), -5000);
    ShapeMaterial restored;
    restored.AddPoints(material.GetOutline().data(), 1);
    EXPECT_TRUE(restored.GetOutline().empty()) << "fewer than 2 points are refused";
}

class ShapeDrawTest : public StockerTest {
protected:
    void TearDown() override
    {
        BrushTable::Destroy();
        StockerTest::TearDown();
    }

    // A rectangle glyph over the middle of a 1000 x 1000 page at 0.1 pixels per unit.
    std::unique_ptr<CanvasMapper> DrawRectangle(int32_t fillMode, int32_t brush, int32_t lineWidth = 200)
    {
        auto* material = new ShapeMaterial;
        BuildShapeOutline(material, GlyphTag("STRC"), nullptr);
        auto glyph = std::make_unique<GlyphMaterial>();
        // The position is the centre, so the box covers 500 - 400 = 100 to 900 units on both axes.
        SetBox(glyph.get(), 500, 500, 800, 800);
        glyph->SetInt(tag::MaterialId, MaterialStocker::Instance().Add(material));
        glyph->SetInt(GlyphTag("PSW "), lineWidth);
        glyph->SetInt(GlyphTag("PFCL"), 0x0000FF);
        glyph->SetInt(GlyphTag("PSBT"), fillMode);
        glyph->SetInt(GlyphTag("bSH "), brush);
        auto canvas = MakeCanvas(1000, 1000, 0.1f);
        glyph->Draw(canvas.get());
        return canvas;
    }

    static bool Painted(const CanvasMapper& canvas, LONG x, LONG y)
    {
        // The fourth byte works as an untouched marker here: 255 means nothing was drawn on the
        // pixel.
        return canvas.GetWorkingImage()->GetLine(y)[x * 4 + 3] != 255;
    }
};

TEST_F(ShapeDrawTest, FillModesDrawOutlineFillBothOrNothing)
{
    const int32_t green = BrushTable::Instance().Register(new TBrushSolid(0xFF00FF00));
    struct Case {
        const char* name;
        int32_t mode, brush;
        bool edge, inside;
    };
    const Case cases[] = {
        { "outline", 0, green, true, false },
        { "fill", 1, green, false, true },
        { "fill and outline", 2, green, true, true },
        { "fill without a brush", 1, 0, false, false },
        { "unknown mode", 5, green, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto canvas = DrawRectangle(c.mode, c.brush);
        // The box runs from 10 to 90 pixels; the stroke (a line width of 200 in
        // 10200 units) is centred on the shrunken outline near 11.
        bool edge = Painted(*canvas, 50, 11) && WorkingBlue(*canvas, 50, 11) == 0
            && canvas->GetWorkingImage()->GetLine(11)[50 * 4 + 2] == 0xFF;
        bool inside = Painted(*canvas, 50, 50);
        // Green fill has a blue byte of 0 too, so it is the red byte that tells the stroke from
        // the fill.
        EXPECT_EQ(edge, c.edge);
        EXPECT_EQ(inside, c.inside);
        EXPECT_FALSE(Painted(*canvas, 5, 5)) << "nothing outside the box";
        if (inside) {
            EXPECT_EQ(canvas->GetWorkingImage()->GetLine(50)[50 * 4 + 1], 0xFF);
        }
    }
}

TEST_F(ShapeDrawTest, AnExtremeLineWidthNeitherDividesByZeroNorMirrors)
{
    // The width is added to the outline's 10000 units, as in the 10200 above: -10000 makes that
    // extent 0, a zero divisor, and -20000 makes it -10000, which would flip the shape.
    for (int32_t width : { -10000, -20000 }) {
        auto canvas = DrawRectangle(0, 0, width);
        EXPECT_FALSE(Painted(*canvas, 5, 5));
    }
}

} // namespace
} // namespace lum::editor::test
