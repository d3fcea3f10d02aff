// Pen strokes and their kinds: marks at their spacing, repeatable redraws,
// the dab rules, live drawing, and a kept picture of every kind.
#include "editor/BrushTable.h"
#include "editor/CanvasMapper.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphMaterial.h"
#include "editor/MaterialStocker.h"
#include "editor/GlyphComposite.h"
#include "editor/PenKinds.h"

#include "duzo.h"
#include "duzo_brush.h"
#include "gdi.h"

#include "GoldenImage.h"
#include "MaterialTestSupport.h"

#include <gtest/gtest.h>

namespace lum::editor {
namespace {

// Draws pen strokes of the listed kinds and checks the pixels they leave, along with their bounds,
// arc lengths and stored points. Strokes come from the factory by tag, either bare or through
// Stroke, which adds colours, widths and the textures some kinds need. They reach a canvas in two
// ways: wrapped in a glyph and passed to Render, or by calling Draw directly, which these tests do
// only after PrepareDirtyRect. Most checks read the fourth byte of a working pixel, its
// transparency, where 255 is untouched and 0 is opaque.
const char* const kAllKinds[] = { "PNSD", "PNEG", "PNCR", "PNZZ", "PNK2", "PNRB", "PNST", "PNHT", "PNCH", "PNSQ",
    "PNSR", "PNHA", "PNFM", "PNAO", "PNAC", "PNAA", "PNAE", "PNAN", "PNAP", "PNAB", "PNAL" };

// A 8-bit grey texture (paper) or a 24-bit checker (brushes).
std::unique_ptr<TBrushTexture> Texture(int bits)
{
    TImage picture;
    picture.Create(16, 16, bits);
    for (LONG y = 0; y < 16; ++y)
        for (LONG x = 0; x < 16; ++x) {
            BYTE* p = picture.GetLine(y) + x * (bits / 8);
            // Cells are 4 pixels wide: (0, 0) gives 0 + 0, even, so 60; (5, 2) gives 1 + 0, odd,
            // so 230.
            const BYTE v = ((x / 4 + y / 4) % 2) ? 230 : 60;
            for (int k = 0; k < bits / 8; ++k)
                p[k] = k == 1 && bits > 8 ? BYTE(255 - v) : v;
        }
    auto brush = std::make_unique<TBrushTexture>();
    brush->SetTextureImage(&picture);
    return brush;
}

// Makes a stroke that is ready to draw, or null when the factory does not know the kind. The list
// must hold at least one point, because the first value is written without a check. That value is
// 0, since the pen only lands there; the others equal the width.
std::unique_ptr<PenStroke> Stroke(const char* kind, std::initializer_list<POINT> points, int32_t width = 300)
{
    auto stroke = CreatePenStroke(GlyphTagAt(kind));
    if (!stroke)
        return nullptr;
    stroke->SetWidth(width);
    stroke->SetColor(0xFF2060C0);
    stroke->SetBorderColor(0x00FFFFFF);
    stroke->SetBorderWidth(width / 3);
    // PNAP takes the one-channel paper, PNAB and PNAL the coloured checker; the remaining kinds
    // are drawn without a texture.
    if (std::string(kind) == "PNAP")
        stroke->SetTexture(Texture(8).get());
    else if (std::string(kind) == "PNAB" || std::string(kind) == "PNAL")
        stroke->SetTexture(Texture(24).get());
    std::vector<POINT> p(points);
    std::vector<int32_t> values(p.size(), width);
    values[0] = 0;
    stroke->AppendPoints(p.data(), values.data(), int32_t(p.size()));
    return stroke;
}

class PenKindsTest : public ::testing::Test {
protected:
    // The stocker and the brush table outlive a single test, so both are emptied here to keep one
    // test's materials and brushes from reaching the next.
    void TearDown() override
    {
        MaterialStocker::Release();
        BrushTable::Destroy();
    }

    // Draws the stroke as a glyph of its own size, centred on the canvas.
    static std::unique_ptr<CanvasMapper> DrawAsGlyph(const PenStroke& stroke, int32_t width, int32_t height,
        float scale)
    {
        auto glyph = CreatePenPathGlyph(width / 2, height / 2, width, height, 0, stroke);
        EXPECT_TRUE(glyph);
        auto canvas = std::make_unique<CanvasMapper>();
        EXPECT_TRUE(canvas->Create(width, height, scale, scale));
        canvas->Render(glyph.get());
        return canvas;
    }
};

TEST_F(PenKindsTest, FactoryMakesEveryKindByItsTag)
{
    for (const char* kind : kAllKinds) {
        auto stroke = CreatePenStroke(GlyphTagAt(kind));
        ASSERT_TRUE(stroke) << kind;
        EXPECT_EQ(stroke->GetType(), GlyphTagAt(kind));
        EXPECT_EQ(stroke->GetWidth(), 300);
        EXPECT_EQ(stroke->Clone()->GetType(), GlyphTagAt(kind));
    }
    // An unknown tag must give null, which Stroke relies on for its early return.
    EXPECT_FALSE(CreatePenStroke(GlyphTag("PNXX")));
}

TEST_F(PenKindsTest, DotsSitEveryEightHundredUnits)
{
    // Dots fall at whole multiples of 800 along the stroke and none at its start, so 799 has no
    // dot, 1599 has the one at 800, and 1600 gains a second right on its end point.
    for (const auto& [length, dots] : { std::pair { 1599, 1 }, std::pair { 1600, 2 }, std::pair { 799, 0 } }) {
        auto stroke = CreatePenStroke(GlyphTag("PNST"));
        stroke->SetColor(0xFF000000);
        const POINT points[2] = { { 100, 500 }, { 100 + length, 500 } };
        const int32_t values[2] = { 0, 100 };
        stroke->AppendPoints(points, values, 2);
        CanvasMapper canvas;
        ASSERT_TRUE(canvas.Create(3000, 1000, 0.1f, 0.1f));
        canvas.PrepareDirtyRect();
        stroke->Draw(&canvas, 0, 0, 4096, 4096, 4096, 0);
        // Count the painted runs along the stroke's row.
        const BYTE* row = canvas.GetWorkingImage()->GetLine(50);
        int runs = 0;
        bool inside = false;
        for (LONG x = 0; x < canvas.GetWorkingImage()->GetWidth(); ++x) {
            const bool painted = row[x * 4 + 3] < 128;
            // A run is counted only on the step from unpainted to painted, so a dot several pixels
            // wide adds one. At 0.1 pixels a unit the dots lie 80 pixels apart.
            runs += painted && !inside;
            inside = painted;
        }
        EXPECT_EQ(runs, dots) << length;
    }
}

TEST_F(PenKindsTest, EveryKindRedrawsTheSamePixels)
{
    for (const char* kind : kAllKinds) {
        auto stroke = Stroke(kind, { { 0, 0 }, { 1200, 400 }, { 2500, -300 }, { 3600, 200 } });
        ASSERT_TRUE(stroke) << kind;
        auto a = DrawAsGlyph(*stroke, 5000, 2500, 0.05f);
        auto b = DrawAsGlyph(*stroke, 5000, 2500, 0.05f);
        const TImage* ia = a->GetWorkingImage();
        const TImage* ib = b->GetWorkingImage();
        // The two drawings share nothing but the stroke, so a kind that scatters its marks must
        // derive them repeatably. The comparison covers the transparency byte too.
        EXPECT_EQ(0, std::memcmp(ia->GetBits(), ib->GetBits(), ia->GetSize())) << kind;
        int painted = 0;
        for (LONG y = 0; y < ia->GetHeight(); ++y)
            for (LONG x = 0; x < ia->GetWidth(); ++x)
                painted += ia->GetLine(y)[x * 4 + 3] != 255;
        // PNAE is the eraser: on an empty canvas it has nothing to remove, and every pixel rightly
        // stays at 255.
        if (std::string(kind) != "PNAE") {
            EXPECT_GT(painted, 20) << kind << " drew nothing";
        }
    }
}

TEST_F(PenKindsTest, EraserHalvesOpacityAndLeavesUntouchedPixels)
{
    CanvasMapper canvas;
    ASSERT_TRUE(canvas.Create(2000, 1000, 0.1f, 0.1f));
    canvas.PrepareDirtyRect();
    TImage* working = canvas.GetWorkingImage();
    // The left half opaque (transparency 0), the right half untouched.
    for (LONG y = 0; y < working->GetHeight(); ++y)
        for (LONG x = 0; x < working->GetWidth() / 2; ++x)
            working->GetLine(y)[x * 4 + 3] = 0;
    auto eraser = CreatePenStroke(GlyphTag("PNAE"));
    const POINT points[2] = { { 200, 500 }, { 1800, 500 } };
    const int32_t values[2] = { 0, 100 };
    eraser->AppendPoints(points, values, 2);
    eraser->Draw(&canvas, 0, 0, 4096, 4096, 4096, 0);
    // One dab takes transparency from 0 to 128 and a second takes it to 192, so this bound asks
    // for at least two dabs over the pixel.
    EXPECT_GE(working->GetLine(50)[50 * 4 + 3], 192) << "overlapping dabs halve the opacity again";
    EXPECT_EQ(working->GetLine(50)[150 * 4 + 3], 255);

    // One dab over an opaque pixel leaves transparency 128.
    CanvasMapper one;
    ASSERT_TRUE(one.Create(2000, 1000, 0.1f, 0.1f));
    one.PrepareDirtyRect();
    for (LONG y = 0; y < one.GetWorkingImage()->GetHeight(); ++y)
        for (LONG x = 0; x < one.GetWorkingImage()->GetWidth(); ++x)
            one.GetWorkingImage()->GetLine(y)[x * 4 + 3] = 0;
    auto single = CreatePenStroke(GlyphTag("PNAE"));
    // Only 20 units long, so that a single dab falls; the long stroke above would overlap its own.
    const POINT near[2] = { { 1000, 500 }, { 1020, 500 } };
    single->AppendPoints(near, values, 2);
    single->Draw(&one, 0, 0, 4096, 4096, 4096, 0);
    EXPECT_EQ(one.GetWorkingImage()->GetLine(50)[100 * 4 + 3], 128);
}

TEST_F(PenKindsTest, MarkerCrossingItselfKeepsOneOpacity)
{
    auto marker = CreatePenStroke(GlyphTag("PNAO"));
    marker->SetColor(0x800000FF);
    // The last segment runs down x = 1000 and crosses the first at (1000, 500), which is pixel
    // (100, 50). Pixel (40, 50) lies on the first segment alone.
    const POINT loop[] = { { 200, 500 }, { 1800, 500 }, { 1000, 100 }, { 1000, 900 } };
    const int32_t values[] = { 0, 200, 200, 200 };
    marker->AppendPoints(loop, values, 4);
    CanvasMapper canvas;
    ASSERT_TRUE(canvas.Create(2000, 1000, 0.1f, 0.1f));
    canvas.PrepareDirtyRect();
    marker->Draw(&canvas, 0, 0, 4096, 4096, 4096, 0);
    const TImage* working = canvas.GetWorkingImage();
    const BYTE crossing = working->GetLine(50)[100 * 4 + 3];
    const BYTE single = working->GetLine(50)[40 * 4 + 3];
    EXPECT_EQ(single, 255 - 0x80);
    // Blending each segment separately would bring the crossing from 127 down to about 63.
    EXPECT_EQ(crossing, single);
}

TEST_F(PenKindsTest, LiveDrawingPaintsOnlyTheNewSegmentsAndShowsThem)
{
    CanvasMapper canvas;
    ASSERT_TRUE(canvas.Create(4000, 2000, 0.1f, 0.1f));
    canvas.Render(nullptr);
    TImage window;
    ASSERT_TRUE(window.Create(400, 200, 24));
    std::memset(window.GetBits(), 0x40, window.GetSize());
    HDC dc = window.GetDC();
    auto stroke = CreatePenStroke(GlyphTag("PNSD"));
    stroke->SetColor(0xFF0000FF);
    // The first point has value 0 and only sets the pen down; the second adds the segment, pixels
    // 50 to 150 on row 100.
    stroke->AddPoint(dc, &canvas, { 500, 1000 }, 0);
    stroke->AddPoint(dc, &canvas, { 1500, 1000 }, 200);
    window.ReleaseDC();
    const BYTE* drawn = window.GetLine(100) + 100 * 3;
    EXPECT_GT(drawn[2], 200); // red arrived in the window
    // The window began at 0x40, which is 64, so a blue below 60 shows that the pixel was really
    // painted over.
    EXPECT_LT(drawn[0], 60);
    EXPECT_EQ(window.GetLine(100)[350 * 3], 0x40); // far from the segment: untouched
    EXPECT_EQ(stroke->GetCount(), 2);
}

TEST_F(PenKindsTest, TextureBrushWithoutItsTextureDrawsNothingButKeepsItsPoints)
{
    auto stroke = Stroke("PNAB", { { 0, 0 }, { 2000, 0 } });
    // Stroke has just given this kind its checker; taking it away leaves a brush with points but
    // nothing to paint with.
    stroke->SetTexture(nullptr);
    auto canvas = DrawAsGlyph(*stroke, 3000, 1000, 0.1f);
    const TImage* working = canvas->GetWorkingImage();
    for (LONG y = 0; y < working->GetHeight(); ++y)
        for (LONG x = 0; x < working->GetWidth(); ++x)
            ASSERT_EQ(working->GetLine(y)[x * 4 + 3], 255);
    EXPECT_EQ(stroke->GetCount(), 2);
}

TEST_F(PenKindsTest, BoundsAndCentring)
{
    auto stroke = CreatePenStroke(GlyphTag("PNSD"));
    const POINT one { 100, 200 };
    const int32_t zero = 0;
    stroke->AppendPoints(&one, &zero, 1);
    RECT bounds;
    stroke->GetBounds(&bounds);
    // A lone point has no extent, so the whole size is the 500 units of margin on each side.
    EXPECT_EQ(bounds.right - bounds.left, 1000);
    EXPECT_EQ(bounds.bottom - bounds.top, 1000);
    // A gap keeps growing the arc length.
    const POINT more[] = { { 100, 300 }, { 100, 400 } };
    const int32_t values[] = { 0, 50 };
    stroke->AppendPoints(more, values, 2);
    // From y = 200 the lifted step to 300 adds 100 and the drawn step to 400 another 100. Leaving
    // out the gap would give 100.
    EXPECT_FLOAT_EQ(stroke->GetLengths()[2], 200.0f);
}

TEST_F(PenKindsTest, EveryKindLooksAsKept)
{
    const int32_t rowHeight = 900, width = 6000;
    const int kinds = int(std::size(kAllKinds));
    CanvasMapper canvas;
    // One row for each kind, in the order of kAllKinds, so adding or moving a tag there changes
    // this picture and the kept one must follow.
    ASSERT_TRUE(canvas.Create(width, rowHeight * kinds, 0.05f, 0.05f));
    GlyphComposite page;
    for (int i = 0; i < kinds; ++i) {
        auto stroke = Stroke(kAllKinds[i], { { 0, 0 }, { 1500, -200 }, { 3000, 200 }, { 4500, -100 } }, 250);
        RECT bounds;
        stroke->GetBounds(&bounds);
        // The glyph takes the stroke's own bounds as its box and sits at the middle of its row:
        // the second row, i = 1, is centred at 900 + 450 = 1350. The release hands the glyph over
        // to the page, so nothing here may delete it.
        page.AddChild(CreatePenPathGlyph(width / 2, rowHeight * i + rowHeight / 2, bounds.right - bounds.left,
            bounds.bottom - bounds.top, 0, *stroke).release());
    }
    canvas.Render(&page);
    test::ExpectLooksAsKept(*canvas.GetCompositeImage(), "pen-kinds");
}

} // namespace
} // namespace lum::editor
