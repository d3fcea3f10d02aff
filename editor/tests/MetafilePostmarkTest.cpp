// Metafiles at their frame rectangle in black and white, pen paths with their
// embedded bytes and hit tests, and postmarks and frame styles without the
// suite's resource library.
#include "MaterialTestSupport.h"
#include "TestGlyphs.h"

#include "editor/GlyphMaterial.h"
#include "editor/MetafileMaterial.h"
#include "editor/PenPathMaterial.h"
#include "editor/PhotoFrame.h"
#include "editor/PostmarkMaterial.h"
#include "editor/VArededorLib.h"

#include "env/RotatedRect.h"

#include "afxfile.h"
#include "gdi.h"

namespace lum::editor::test {
namespace {

// Checks how metafile, pen path and postmark materials take in their sources and what they leave
// on a canvas, and which frame styles exist after the resource library is reset. Metafiles are
// built record by record in memory, written to a temporary folder, loaded through SetSource and
// then measured or drawn, while pen paths get their points directly. Canvas checks read four bytes
// a pixel: blue, green, red and a transparency, where 255 is untouched and 0 is opaque.
TEST_F(StockerTest, MetafileFrameIsScaledOnlyForItsCreator)
{
    MaterialFiles files;
    const RECT frame { 0, 0, 10000, -5000 };
    struct Case {
        const char* name;
        std::u16string description;
        LONG width;
    };
    // The lengths are passed because the descriptions hold zero characters, where a bare literal
    // would be cut off: 13 characters of name, a zero, the x and two zeros make 17. The second
    // name begins with the same 13 characters but must keep the full 10000, so matching a prefix
    // is not enough.
    const Case cases[] = {
        { "the scaled creator", std::u16string(u"Adobe Systems\0x\0\0", 17), 8467 },
        { "another creator", std::u16string(u"Adobe Systems Inc\0x\0\0", 21), 10000 },
        { "no description", u"", 10000 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes over the same m.emf before a new material loads it. Frame, pen and
        // brush stay equal, so a different width can come only from the description.
        std::string path = files.WriteBytes("m.emf", MetafileBytes(frame, c.description, 0xFF, 1, BS_SOLID).Bytes());
        MaterialRef metafile(CreateMaterial(MetafileMaterial::kKind));
        ASSERT_TRUE(metafile->SetSource(path.c_str(), false));
        EXPECT_EQ(metafile->GetWidth(), c.width);
        EXPECT_EQ(static_cast<MetafileMaterial*>(metafile.get())->GetFrameRect().top, 0);
    }
    // The count runs past the first zero: 13 + 1 + 1 = 15.
    EXPECT_TRUE(MetafileMaterial::IsScaledCreator("Adobe Systems\0x", 15));
    EXPECT_FALSE(MetafileMaterial::IsScaledCreator("Adobe", 5));
}

TEST_F(StockerTest, MetafileDrawsBlackOutlinesAndWhiteFillsAtItsFrame)
{
    MaterialFiles files;
    // Frame (100, 100)-(900, 900) page units: 10..90 pixels at 0.1, where the rectangle lies.
    std::string red = files.WriteBytes("red.emf",
        MetafileBytes(RECT { 100, -100, 900, -900 }, u"", 0x0000FF, 1, BS_SOLID).Bytes());
    std::string white = files.WriteBytes("white.emf",
        MetafileBytes(RECT { 100, -100, 900, -900 }, u"", 0xFFFFFF, 4, BS_HATCHED).Bytes());
    for (bool print : { true, false }) {
        SCOPED_TRACE(print ? "print canvas" : "page canvas");
        MaterialRef material(CreateMaterial(MetafileMaterial::kKind));
        ASSERT_TRUE(material->SetSource(red.c_str(), false));
        auto canvas = MakeCanvas(1000, 1000, 0.1f);
        canvas->SetDrawFill(print);
        material->Draw(canvas.get(), 0, 0, 10, 10, 900, false); // the box and angle do not matter
        TImage* image = canvas->GetWorkingImage();
        // The rectangle's outline is black wherever the frame puts it, never red.
        int black = 0, red_ = 0;
        for (LONG y = 5; y < 95; ++y)
            for (LONG x = 5; x < 95; ++x) {
                const BYTE* p = image->GetLine(y) + x * 4;
                black += p[3] == 0 && p[0] == 0 && p[1] == 0 && p[2] == 0;
                // A white fill also has 0xFF in its red byte, so blue must be 0 before a pixel
                // counts as red.
                red_ += p[3] == 0 && p[2] == 0xFF && p[0] == 0;
            }
        EXPECT_GT(black, 40);
        EXPECT_EQ(red_, 0);
        const BYTE* centre = image->GetLine(50) + 50 * 4;
        if (print) {
            EXPECT_EQ(centre[0], 0xFF) << "the solid brush fills white";
        } else {
            EXPECT_EQ(centre[3], 255) << "fills stay hollow in the editor";
        }
    }
    MaterialRef thick(CreateMaterial(MetafileMaterial::kKind));
    ASSERT_TRUE(thick->SetSource(white.c_str(), false));
    EXPECT_TRUE(static_cast<MetafileMaterial*>(thick.get())->HasWhiteThickPen());
    // The frame's top of -100 would be 100 in page units with y turned downwards; for this file it
    // reads back 30 less.
    EXPECT_EQ(static_cast<MetafileMaterial*>(thick.get())->GetFrameRect().top, 70);
    CFile* bytes = thick->OpenSource(0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->GetLength(), ReadAll(white).size());
    EXPECT_EQ(std::string(bytes->GetFilePath()), white);
}

// A kind that draws nothing, so the material's own behaviour shows.
class PlainStroke : public PenStroke {
public:
    int32_t GetType() const override { return GlyphTag("PNTS"); }
    std::unique_ptr<PenStroke> Clone() const override
    {
        // The copy has to be a PlainStroke too, or its GetType would no longer answer with this
        // kind's tag; CopyDataTo then fills in the stroke's data.
        auto copy = std::make_unique<PlainStroke>();
        CopyDataTo(copy.get());
        return copy;
    }
};

TEST(PenPathMaterialTest, EmbedsKindPointsAndValuesAndHitsOnlyDrawnSegments)
{
    PlainStroke stroke;
    const POINT points[4] = { { 0, 0 }, { 1000, 0 }, { 1000, 1000 }, { 2000, 1000 } };
    const int32_t values[4] = { 0, 50, 0, 50 }; // the pen is lifted before point 2
    stroke.AppendPoints(points, values, 4);
    stroke.SetWidth(20);
    PenPathMaterial material;
    ASSERT_TRUE(material.SetStrokeCopy(&stroke));
    // The points span 2000, and each side gains 550: 500 plus the 50 found in the values, not the
    // 20 given to SetWidth. That makes 3100.
    EXPECT_EQ(material.GetWidth(), 2000 + 2 * (50 + 500));
    EXPECT_EQ(material.GetStroke()->GetPoints()[0].x, -1000) << "centred";
    CFile* file = material.OpenSource(0);
    ASSERT_NE(file, nullptr);
    // 8 bytes plus 12 for each of the four points, 56 in all.
    EXPECT_EQ(file->GetLength(), 8u + 12u * 4u);
    // Centred: the first segment runs from (-1000, -500) to (0, -500).
    EXPECT_TRUE(material.HitTest(POINT { -500, -500 }));
    EXPECT_FALSE(material.HitTest(POINT { 0, 0 })) << "the lifted segment is not drawn";
    EXPECT_TRUE(material.HitTest(POINT { 500, 500 }));
    EXPECT_TRUE(material.HitTestRect(RotatedRect(RECT { -600, -600, -400, -400 }, 0)));
    // This box straddles the lifted segment, which runs down x = 0 from y = -500 to 500, but stops
    // 300 short of both drawn ones.
    EXPECT_FALSE(material.HitTestRect(RotatedRect(RECT { -100, -200, 100, 200 }, 0)));
    PenPathMaterial unknown;
    // A refused kind leaves the material without a stroke, and a hit test must then answer false.
    EXPECT_FALSE(unknown.SetStroke(GlyphTag("XXXX"), points, values, 4, 0, 10, 0, 0));
    EXPECT_EQ(unknown.GetStroke(), nullptr);
    EXPECT_FALSE(unknown.HitTest(POINT { 0, 0 }));
}

TEST_F(StockerTest, WithoutTheResourceLibraryNoPostmarkDrawsAndOnlyBuiltInFramesExist)
{
    // The library is a single shared instance, so it is reset before anything is counted.
    VArededorLib::Reset();
    EXPECT_EQ(VArededorLib::Instance().GetPostmarkCount(), 0);
    EXPECT_EQ(GetPostmarkLineCount(0), 0);
    EXPECT_EQ(PhotoFrame::GetStyleCount(), 7);
    EXPECT_EQ(PhotoFrame::GetStyleCode(0), GlyphTag("PFST"));
    EXPECT_EQ(PhotoFrame::GetStyleCode(7), 0);
    EXPECT_EQ(PhotoFrame::GetStyleCode(-1), 0);
    // The raw pointer is kept to ask for the point count after drawing, which relies on the
    // stocker still holding the material; teardown releases it.
    auto* postmark = new PostmarkMaterial;
    auto glyph = std::make_unique<GlyphMaterial>();
    SetBox(glyph.get(), 500, 500, 800, 800);
    glyph->SetInt(tag::MaterialId, MaterialStocker::Instance().Add(postmark));
    glyph->SetInt(GlyphTag("PPMT"), 0);
    glyph->SetString(GlyphTag("PPMA"), "Lumarchive");
    auto canvas = MakeCanvas(1000, 1000, 0.1f);
    glyph->Draw(canvas.get());
    EXPECT_EQ(postmark->GetPointCount(), 0u);
    for (LONG y = 0; y < 100; y += 7)
        for (LONG x = 0; x < 100; x += 7)
            ASSERT_EQ(canvas->GetWorkingImage()->GetLine(y)[x * 4 + 3], 255);
    // Area does not set the factor: 100 by 100 and 50 by 200 both cover 10000, yet take 2 and 3.
    // The narrower side needs more.
    EXPECT_EQ(PostmarkMaterial::Oversampling(100, 100), 2);
    EXPECT_EQ(PostmarkMaterial::Oversampling(50, 200), 3);
    EXPECT_EQ(PostmarkMaterial::Oversampling(128, 128), 1);
}

} // namespace
} // namespace lum::editor::test
