// Text glyphs: dynamic text, placeholder text, auto size, track text layout,
// outline data, and the pixels the text engine paints.
#include "editor/BrushTable.h"
#include "editor/CanvasMapper.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphText.h"

#include "duzo_fonttext.h"

#include "MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace lum::editor {
namespace {

// The face given to Style() texts and to the track title. It has to be installed where the tests
// run: the outline test needs it to draw live, and FaceExists must answer true for it.
constexpr const char* kFace = "DejaVu Sans";

class GlyphTextTest : public ::testing::Test {
protected:
    // Runs after the test body has returned, so the glyphs and canvases local to it are already
    // gone when the shared brush table is destroyed. Brushes registered by one test do not reach
    // the next.
    void TearDown() override { BrushTable::Destroy(); }

    // The common starting style, which a test then adjusts. The colour keeps red in its low byte,
    // so 0xFF0000FF is opaque red, and the alignment 33 is 1 | 0x20, the value the vertical face
    // test passes to SetAlign.
    static TextStyle Style(const char* text)
    {
        TextStyle style;
        style.text = text;
        style.face1 = kFace;
        style.fontSize = 600;
        style.color = 0xFF0000FF;
        style.alignment = 33;
        style.fillKind = 1;
        return style;
    }

    // Pixels of the working image whose transparency fell (something drawn).
    static int Painted(const CanvasMapper& canvas)
    {
        const TImage* image = canvas.GetWorkingImage();
        int n = 0;
        // Byte 3 of a pixel holds transparency, not opacity: 255 is untouched and 0 fully painted.
        // Counting values below 128 takes pixels that are more than half covered and leaves out
        // the faint rim of smoothed edges.
        for (LONG y = 0; y < image->GetHeight(); ++y)
            for (LONG x = 0; x < image->GetWidth(); ++x)
                n += image->GetLine(y)[x * 4 + 3] < 128;
        return n;
    }
};

TEST_F(GlyphTextTest, DynamicTextExpansion)
{
    // The same texts go through both classes. GlyphText expands only "$", while GlyphTextEx also
    // reads "#" as a number format, which is why each case has two expected results.
    GlyphTextEx glyph;
    glyph.SetInt(GlyphTag("PCD "), 5);
    glyph.SetBool(GlyphTag("PFLG"), true);
    glyph.SetString(GlyphTag("PSTR"), "abc");
    glyph.SetFloat(GlyphTag("PREL"), 1.5f);
    GlyphText plain;
    plain.SetInt(GlyphTag("PCD "), 5);
    // A tag is exactly four characters, so "$PCD " takes its trailing space with it. For
    // GlyphTextEx "#05" pads the next number to five digits, 5 becoming 00005; a "#" without
    // digits is dropped and a doubled one gives a single "#". An unset tag such as NONE expands to
    // nothing.
    const struct {
        const char* text;
        const char* plain;
        const char* decorated;
    } cases[] = {
        { "Day $PCD ", "Day 5", "Day 5" },
        { "$$5", "$5", "$5" },
        { "#05$PCD ", "#05" "5", "00005" },
        { "No. #03$PCD ", "No. #035", "No. 005" },
        { "#x", "#x", "x" },
        { "##", "##", "#" },
        { "a$NONEb", "ab", "ab" },
        { "$FLG", "$FLG", "$FLG" }, // fewer than four characters after "$"
    };
    char out[256];
    for (const auto& c : cases) {
        plain.ExpandDynamicText(c.text, out, sizeof out);
        EXPECT_STREQ(out, c.plain) << c.text;
        glyph.ExpandDynamicText(c.text, out, sizeof out);
        EXPECT_STREQ(out, c.decorated) << c.text;
    }
    // These tags fill all four characters, so the spaces between them are plain text and survive.
    // A bool is written as a word and a float with six decimals.
    glyph.ExpandDynamicText("$PFLG $PSTR $PREL", out, sizeof out);
    EXPECT_STREQ(out, "true abc 1.500000");

    // The output stops at 255 bytes.
    std::string longText(400, 'x');
    // The size passed is 256 and counts the terminating zero, so 255 of the 400 characters fit and
    // strlen still finds an end.
    glyph.ExpandDynamicText(longText.c_str(), out, sizeof out);
    EXPECT_EQ(std::strlen(out), 255u);
}

TEST_F(GlyphTextTest, PlaceholderShowsOnScreenButIsNeverPrinted)
{
    // The main text must be empty for the second text to stand in for it.
    TextStyle style = Style("");
    style.secondText = "Type here";
    auto glyph = CreateTextGlyph(5000, 1000, 9000, 1800, 0, style);
    auto screen = test::MakeCanvas(10000, 2000, 0.05f);
    glyph->Draw(screen.get());
    EXPECT_GT(Painted(*screen), 50);

    // The edit flag stands for output such as printing. The same glyph is drawn on a fresh canvas,
    // because the first one already holds the placeholder's pixels.
    glyph->SetEditFlag();
    auto printed = test::MakeCanvas(10000, 2000, 0.05f);
    glyph->Draw(printed.get());
    EXPECT_EQ(Painted(*printed), 0);
}

TEST_F(GlyphTextTest, AutoSizeStoresTheFittedSizeAndFollowsTheBox)
{
    TextStyle style = Style("Fitting");
    style.autoSize = true;
    auto glyph = CreateTextExGlyph(5000, 1000, 4000, 1000, 0, style, nullptr);
    auto canvas = test::MakeCanvas(10000, 2000, 0.1f);
    glyph->Draw(canvas.get());
    const int32_t first = glyph->GetInt(tag::FontSize);
    EXPECT_GT(first, 100);
    EXPECT_LE(first, 1000);
    // Both sides double, from 4000 x 1000 to 8000 x 2000, so whichever side limited the first fit
    // now leaves room for a larger size. No Recalc is called here: the drawing itself has to
    // notice the new box and store the new size.
    glyph->SetInt(tag::PW, 8000);
    glyph->SetInt(tag::PH, 2000);
    auto again = test::MakeCanvas(10000, 2000, 0.1f);
    glyph->Draw(again.get());
    EXPECT_GT(glyph->GetInt(tag::FontSize), first);
}

TEST_F(GlyphTextTest, DecoratedTextPaintsFillEdgeAndShadow)
{
    TextStyle style = Style("Wo");
    style.fontSize = 1500;
    style.color = 0xFF0000FF; // red fill
    style.edge1Width = 100;
    style.edge1Color = 0xFFFF0000; // blue edge
    auto glyph = CreateTextExGlyph(5000, 1000, 9000, 1900, 0, style, nullptr);
    auto canvas = test::MakeCanvas(10000, 2000, 0.1f);
    glyph->Draw(canvas.get());
    const TImage* image = canvas->GetWorkingImage();
    int red = 0, blue = 0;
    for (LONG y = 0; y < image->GetHeight(); ++y)
        for (LONG x = 0; x < image->GetWidth(); ++x) {
            // Pixels lie in memory as blue, green, red, transparency, the reverse of the style's
            // colour values. The limit on p[3] accepts nearly opaque pixels only, so blends along
            // the smoothed edges count for neither colour.
            const BYTE* p = image->GetLine(y) + x * 4;
            red += p[2] > 200 && p[0] < 60 && p[3] < 30;
            blue += p[0] > 200 && p[2] < 60 && p[3] < 30;
        }
    EXPECT_GT(red, 30);
    EXPECT_GT(blue, 30);
}

TEST_F(GlyphTextTest, TrackTextShrinksTheTitleFirstAndDrawsOnlyNumberedTracks)
{
    // The cast relies on the tag "GTRK" creating a GlyphTrackText. The pointer borrows from made,
    // which keeps the glyph alive to the end of the test.
    auto made = CreateGlyphOfType(GlyphTag("GTRK"));
    auto* track = static_cast<GlyphTrackText*>(made.get());
    SetGlyphGeometry(track, 5000, 1000, 9000, 800, 0);
    track->SetString(tag::Text, "Song");
    track->SetString(tag::Face1, kFace);
    track->SetString(GlyphTag("PTRP"), "2:41");
    track->SetInt(tag::FontSize, 600);
    track->SetInt(tag::Align, 2);
    // The glyph names its brush by the id Register returns, so the brush must be in the table
    // before the glyph is drawn.
    track->SetInt(GlyphTag("bFG "), BrushTable::Instance().Register(new TBrushSolid(0xFF000000)));

    auto canvas = test::MakeCanvas(10000, 2000, 0.1f);
    track->Draw(canvas.get());
    EXPECT_EQ(Painted(*canvas), 0); // "PTR " 0

    track->SetInt(GlyphTag("PTR "), 3);
    auto shown = test::MakeCanvas(10000, 2000, 0.1f);
    track->Draw(shown.get());
    EXPECT_GT(Painted(*shown), 50);
    int n = 0, t = 0, s = 0;
    // The widths are read after a drawing has laid the parts out, and they set the narrow box
    // below. They are canvas pixels at a scale of 0.1, so 100 * (n + s) / 10 turns them back into
    // page units: 30 and 50 pixels give 800 units, just the number and the suffix with nothing
    // left for the title.
    track->GetNumberObject()->CalcBorder(nullptr, nullptr, &n, nullptr);
    track->GetFontObject()->CalcBorder(nullptr, nullptr, &t, nullptr);
    track->GetSuffixObject()->CalcBorder(nullptr, nullptr, &s, nullptr);
    EXPECT_GT(n, 0);
    EXPECT_GT(t, 0);
    EXPECT_GT(s, 0);

    // A box narrower than the three parts: the title gives way, down to nothing.
    track->SetInt(tag::PW, 100 * (n + s) / 10);
    auto narrow = test::MakeCanvas(10000, 2000, 0.1f);
    track->Draw(narrow.get());
    EXPECT_GT(Painted(*narrow), 10);
}

TEST_F(GlyphTextTest, OutlineDataIsDroppedWithTheFaceAndDrawnWithoutIt)
{
    auto glyph = CreateTextExGlyph(5000, 1000, 9000, 1800, 0, Style("Outline"), nullptr);
    auto* text = static_cast<GlyphTextEx*>(glyph.get());
    ASSERT_TRUE(text->MakeOutlineData());
    ASSERT_TRUE(text->HasProperty(tag::Outline));

    // An installed face: the stored outlines go at the first recalculation.
    text->Recalc(true);
    EXPECT_FALSE(text->HasProperty(tag::Outline));
    EXPECT_FALSE(text->DrawsFromOutline());

    // A missing face: the text is drawn from the outlines, which stay with
    // it, so that a copy of it draws from them too.
    ASSERT_TRUE(text->MakeOutlineData());
    // The clone is taken while the outlines are stored and before its face changes, so it carries
    // them along. The original keeps its installed face and its outlines for the last part of the
    // test.
    auto copy = text->Clone();
    copy->SetString(tag::Face1, "No Such Face Anywhere");
    copy->Recalc(true);
    auto* stored = static_cast<GlyphTextEx*>(copy.get());
    EXPECT_TRUE(stored->DrawsFromOutline());
    EXPECT_TRUE(stored->HasProperty(tag::Outline));
    auto canvas = test::MakeCanvas(10000, 2000, 0.05f);
    stored->Draw(canvas.get());
    EXPECT_GT(Painted(*canvas), 50);
    // A copy of the copy: it still names the missing face, so it can only draw from outlines that
    // were cloned with it.
    auto second = stored->Clone();
    second->Recalc(true);
    EXPECT_TRUE(static_cast<GlyphTextEx*>(second.get())->DrawsFromOutline());
    // An installed face chosen since: drawn with it, the outlines dropped.
    second->SetString(tag::Face1, "DejaVu Sans");
    second->Recalc(true);
    EXPECT_FALSE(static_cast<GlyphTextEx*>(second.get())->DrawsFromOutline());
    EXPECT_FALSE(second->HasProperty(tag::Outline));

    // Broken outline data falls back to live drawing.
    auto broken = text->Clone();
    broken->SetString(tag::Face1, "No Such Face Anywhere");
    // The array's size includes the terminating zero, so 13 bytes replace the good outlines cloned
    // from the original.
    const char junk[] = "not outlines";
    broken->SetProperty(tag::Outline, kPropBytes, sizeof junk, junk, nullptr);
    broken->Recalc(true);
    // With neither a face nor usable outlines the recalculation must both refuse the data and
    // remove it, so that later calls do not try it again.
    EXPECT_FALSE(static_cast<GlyphTextEx*>(broken.get())->DrawsFromOutline());
    EXPECT_FALSE(broken->HasProperty(tag::Outline));
}

TEST_F(GlyphTextTest, FaceExistsOnlyForInstalledFaces)
{
    EXPECT_TRUE(GlyphTextBase::FaceExists(kFace));
    EXPECT_FALSE(GlyphTextBase::FaceExists("No Such Face Anywhere"));
    // A null name is a valid question and is answered with false.
    EXPECT_FALSE(GlyphTextBase::FaceExists(nullptr));
}

TEST_F(GlyphTextTest, VerticalFaceTurnsWideCharactersUpright)
{
    // Text turned by 270 degrees with the vertical face: a Japanese character
    // stays as tall as it is wide; with the plain face it lies on its side the same way.
    TFontPath vertical, plain;
    for (TFontPath* font : { &vertical, &plain }) {
        // Angles are in tenths of a degree, so 2700 is 270 degrees. Everything set in this loop is
        // the same for both fonts; only the face chosen afterwards may cause a difference.
        font->SetBorder(100, 100, 160, 40, 2700);
        font->SetString("\xE6\x97\xA5\xE6\x9C\xAC"); // 日本
        font->SetFontSize(30);
        font->SetAlign(1 | 0x20);
        font->SetFontColor(0xFFFFFFFF);
    }
    // The leading "@" asks for the vertical form of the same face, in which wide characters are
    // turned.
    vertical.SetFontFace(0, "@Noto Sans CJK JP");
    plain.SetFontFace(0, "Noto Sans CJK JP");
    int l, t, w1, h1, w2, h2;
    vertical.CalcBorder(&l, &t, &w1, &h1);
    plain.CalcBorder(&l, &t, &w2, &h2);
    EXPECT_EQ(w1, w2); // the layout is the same; only each glyph turns
    TImage a, b;
    a.Create(200, 200, 32), b.Create(200, 200, 32);
    vertical.Draw(&a, nullptr);
    plain.Draw(&b, nullptr);
    // Both images are 200 x 200 at 32 bits, so one size bounds both buffers. A single differing
    // byte is enough to show that the glyphs were turned.
    EXPECT_NE(0, std::memcmp(a.GetBits(), b.GetBits(), a.GetSize()));
}

} // namespace
} // namespace lum::editor
