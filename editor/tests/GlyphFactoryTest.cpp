// The glyph factory, the creation operations and the style records.
#include "editor/BrushTable.h"
#include "editor/GlyphCalendar.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphMaterial.h"
#include "editor/GlyphText.h"
#include "editor/GlyphWordArt.h"
#include "editor/MaterialStocker.h"

#include "duzo_brush.h"

#include "MaterialTestSupport.h"

#include <gtest/gtest.h>

namespace lum::editor {
namespace {

// Both the material stocker and the brush table are reached through a shared Instance(), so
// whatever one test adds stays there for the next. The teardown empties both after each test, so
// ids and reference counts start afresh.
class GlyphFactoryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        MaterialStocker::Release();
        BrushTable::Destroy();
    }
    // Follows the brush id stored under the tag to its entry in the brush table and returns the
    // colour of a solid brush. A missing brush and one of another type both give 0, so compare
    // only with colours that are not 0.
    static uint32_t BrushColor(const Glyph& glyph, int32_t tag)
    {
        const TBrush* brush = BrushTable::Instance().GetBrush(glyph.GetInt(tag));
        return brush && brush->GetType() == TBrush::kSolid ? static_cast<const TBrushSolid*>(brush)->GetColor().GetRGBA()
                                                            : 0;
    }
};

// Each stored tag must make a glyph that reports the expected type. The two columns differ in one
// row: GTXT makes a GETX glyph.
TEST_F(GlyphFactoryTest, KindsByTag)
{
    const struct {
        const char* tag;
        const char* type;
    } cases[] = { { "gCMP", "gCMP" }, { "gGRP", "gGRP" }, { "gPAG", "gPAG" }, { "gMTX", "gMTX" }, { "gCAL", "gCAL" },
        { "GMAT", "GMAT" }, { "GETX", "GETX" }, { "GTXT", "GETX" }, { "GTRK", "GTRK" }, { "GWRD", "GWRD" },
        { "GCLE", "GCLE" }, { "GPXY", "GPXY" } };
    for (const auto& c : cases) {
        auto glyph = CreateGlyphOfType(GlyphTagAt(c.tag));
        ASSERT_TRUE(glyph) << c.tag;
        EXPECT_EQ(glyph->GetType(), GlyphTagAt(c.type)) << c.tag;
    }
    // Tag 0 is a valid request and gives a glyph of type 0, whereas an unknown tag gives null.
    EXPECT_EQ(CreateGlyphOfType(0)->GetType(), 0);
    EXPECT_FALSE(CreateGlyphOfType(GlyphTag("ZZZZ")));
    // PEND is the record that follows a glyph's properties in the stream, so it must not be taken
    // for a kind of glyph.
    EXPECT_FALSE(CreateGlyphOfType(GlyphTag("PEND")));
}

TEST_F(GlyphFactoryTest, StoredPlainTextBecomesDecoratedTextWithZeroEdges)
{
    auto glyph = CreateGlyphOfType(GlyphTag("GTXT"));
    EXPECT_EQ(glyph->GetType(), GlyphTag("GETX"));
    for (const char* t : { "FBW1", "FBC1", "FBW2", "FBC2", "FGT ", "FGC1", "FGC2" }) {
        // Presence is checked apart from the value, because a value of 0 alone would not prove
        // that the property was stored.
        EXPECT_TRUE(glyph->HasProperty(GlyphTagAt(t))) << t;
        EXPECT_EQ(glyph->GetInt(GlyphTagAt(t)), 0) << t;
    }
    auto track = CreateGlyphOfType(GlyphTag("GTRK"));
    EXPECT_TRUE(track->HasProperty(GlyphTag("FAS ")));
    EXPECT_FALSE(track->GetBool(GlyphTag("FAS ")));
    EXPECT_EQ(CreateGlyphOfType(GlyphTag("gPAG"))->HasProperty(GlyphTag("FLFL")), true);
}

// Position is the centre of the box and size includes the pen. For ends (1000, 1000) and (3000,
// 2000) the centre is (2000, 1500). The spans 2000 and 1000 each grow by the width of 50, to 2050
// and 1050.
TEST_F(GlyphFactoryTest, LineGlyphCoversBothEndsAndItsWidth)
{
    auto line = CreateLineGlyph(1000, 1000, 3000, 2000, 0, 50, 0x0000FF);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->GetInt(tag::PX), 2000);
    EXPECT_EQ(line->GetInt(tag::PY), 1500);
    EXPECT_EQ(line->GetInt(tag::PW), 2050);
    EXPECT_EQ(line->GetInt(tag::PH), 1050);
    EXPECT_EQ(line->GetInt(GlyphTag("PSBT")), 2);
    EXPECT_EQ(line->GetInt(GlyphTag("PST ")), GlyphTag("STLI"));
    EXPECT_GT(line->GetInt(tag::MaterialId), 0);
}

// A top byte of 0 counts as no opacity given and becomes 0xFF, so 0x00123456 turns into
// 0xFF123456. Any other opacity, such as the 0x80 here, must pass through unchanged.
TEST_F(GlyphFactoryTest, FillColoursWithoutOpacityBecomeOpaque)
{
    auto plain = CreateShapeGlyph(GlyphTag("STEL"), 0, 0, 100, 100, 0, 0, 10, 0, 1, 0x00123456);
    EXPECT_EQ(BrushColor(*plain, GlyphTag("bSH ")), 0xFF123456u);
    auto half = CreateShapeGlyph(GlyphTag("STEL"), 0, 0, 100, 100, 0, 0, 10, 0, 1, 0x80123456);
    EXPECT_EQ(BrushColor(*half, GlyphTag("bSH ")), 0x80123456u);
    // A shape tag the factory does not know gives null, not a default shape.
    EXPECT_FALSE(CreateShapeGlyph(GlyphTag("STXX"), 0, 0, 100, 100, 0, 0, 10, 0, 1, 0));
}

// The record size tells which fields a caller's style holds. Below 96 nothing is made, from 96 a
// text is made, and from 100 the dynamic text flag is read too. A calendar applies the same lower
// limit to the text style embedded in it.
TEST_F(GlyphFactoryTest, TextStylesBelowTheirSizeMakeNothing)
{
    TextStyle style;
    style.text = "Hello";
    style.recordSize = 95;
    EXPECT_FALSE(CreateTextGlyph(0, 0, 100, 100, 0, style));
    EXPECT_FALSE(CreateTextExGlyph(0, 0, 100, 100, 0, style, nullptr));
    CalendarStyle calendar;
    calendar.text.recordSize = 95;
    EXPECT_FALSE(CreateCalendarGlyph(0, 0, 100, 100, 0, calendar));

    style.recordSize = 96;
    auto text = CreateTextGlyph(0, 0, 100, 100, 0, style);
    ASSERT_TRUE(text);
    // This operation keeps the plain GTXT type, although CreateGlyphOfType turns the same tag into
    // GETX.
    EXPECT_EQ(text->GetType(), GlyphTag("GTXT"));
    EXPECT_FALSE(text->HasProperty(GlyphTag("FDY "))); // only from 100 bytes on
    style.recordSize = 100;
    style.dynamicText = true;
    EXPECT_TRUE(CreateTextGlyph(0, 0, 100, 100, 0, style)->GetBool(GlyphTag("FDY ")));
}

// The fill kind picks the brush: 1 is solid, 3 circular, 5 top to bottom and 6 left to right. Kind
// 4 takes a texture file, which is why it is tried separately with a path.
TEST_F(GlyphFactoryTest, DecoratedTextFillBrushFollowsTheFillKind)
{
    TextStyle style;
    style.text = "x";
    style.color = 0x00FF0000;
    style.gradation1 = 0xFF0000FF;
    style.gradation2 = 0xFFFF0000;
    const struct {
        int32_t kind;
        int brushType;
    } cases[] = { { 1, TBrush::kSolid }, { 3, TBrush::kCircularGradation }, { 5, TBrush::kTopDownGradation },
        { 6, TBrush::kLeftRightGradation } };
    for (const auto& c : cases) {
        style.fillKind = c.kind;
        auto glyph = CreateTextExGlyph(0, 0, 100, 100, 0, style, nullptr);
        const TBrush* brush = BrushTable::Instance().GetBrush(glyph->GetInt(GlyphTag("bFG ")));
        ASSERT_TRUE(brush) << c.kind;
        EXPECT_EQ(brush->GetType(), c.brushType) << c.kind;
        EXPECT_EQ(glyph->GetInt(GlyphTag("FBT1")), 0);
    }
    // A texture that cannot be opened leaves the fill unset.
    style.fillKind = 4;
    auto missing = CreateTextExGlyph(0, 0, 100, 100, 0, style, "/nonexistent/texture.png");
    EXPECT_FALSE(missing->HasProperty(GlyphTag("bFG ")));
}

// Writes a record, reads it back, writes the result again and compares the bytes. A field lost on
// the way shows only if its value differs from the default, so give any new field an unusual value
// here.
TEST_F(GlyphFactoryTest, StyleRecordsRoundTripFieldByField)
{
    TextStyle text;
    text.fontSize = 700, text.color = 0xFF112233, text.bold = true, text.alignment = 34, text.autoSize = true,
    text.shadow = true, text.shadowX = 100, text.shadowY = -50, text.edge2Color = 0x80FFFFFF, text.fillKind = 5,
    text.trackColor = 7, text.dynamicText = true;
    uint8_t bytes[TextStyle::kRecordSize];
    WriteTextStyleRecord(text, bytes);
    // Fields sit where the stored layout has them: size, colour, bold, dynamic flag.
    EXPECT_EQ(bytes[0], 104);
    // Numbers are stored lowest byte first: 700 is 0x02BC, so byte 20 holds 0xBC. In the same way
    // byte 24 holds 0x33, the lowest byte of the colour.
    EXPECT_EQ(bytes[20], 700 & 0xFF);
    EXPECT_EQ(bytes[24], 0x33);
    EXPECT_EQ(bytes[28], 1);
    EXPECT_EQ(bytes[96], 1);
    TextStyle back;
    ASSERT_TRUE(ReadTextStyleRecord(bytes, sizeof bytes, &back));
    uint8_t again[TextStyle::kRecordSize];
    WriteTextStyleRecord(back, again);
    EXPECT_EQ(0, std::memcmp(bytes, again, sizeof bytes));
    EXPECT_EQ(back.shadowY, -50);
    // One byte less than the 104 the record states for itself, so the reader must refuse it.
    EXPECT_FALSE(ReadTextStyleRecord(bytes, 103, &back));

    CalendarStyle calendar;
    calendar.year = 2004, calendar.month = 2, calendar.colors[7] = 0xFF0000FF, calendar.showEvents = true,
    calendar.layoutOptions = 2, calendar.text = text;
    uint8_t cal[CalendarStyle::kRecordSize];
    WriteCalendarStyleRecord(calendar, cal);
    // Unlike the text record, this one opens with the year and not with its own size: 2004 is
    // 0x07D4, so the first byte is 0xD4.
    EXPECT_EQ(cal[0], 2004 & 0xFF);
    EXPECT_EQ(cal[76], 1);   // events flag
    EXPECT_EQ(cal[80], 2);   // layout options
    EXPECT_EQ(cal[84], 104); // the embedded text style's size
    CalendarStyle calendarBack;
    ASSERT_TRUE(ReadCalendarStyleRecord(cal, sizeof cal, &calendarBack));
    uint8_t calAgain[CalendarStyle::kRecordSize];
    WriteCalendarStyleRecord(calendarBack, calAgain);
    EXPECT_EQ(0, std::memcmp(cal, calAgain, sizeof cal));
}

// The picture is 400 by 200, so in a box of 3000 by 3000 the width limits it and the height
// becomes 3000 * 200 / 400 = 1500.
TEST_F(GlyphFactoryTest, FittedPictureTakesTheMaterialsProportions)
{
    test::MaterialFiles files;
    const std::string path = files.WritePicture("wide.jpg", 400, 200);
    auto glyph = CreateFittedPictureGlyph(5000, 5000, 3000, 3000, 0, path.c_str(), 0);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(glyph->GetInt(tag::PW), 3000);
    EXPECT_EQ(glyph->GetInt(tag::PH), 1500);
    // A box without height leaves no room at that proportion, so the width falls to 0 as well. The
    // glyph is still made.
    auto flat = CreateFittedPictureGlyph(5000, 5000, 3000, 0, 0, path.c_str(), 0);
    EXPECT_EQ(flat->GetInt(tag::PW), 0);
    EXPECT_EQ(flat->GetInt(tag::PH), 0);
    EXPECT_FALSE(CreatePictureGlyph(0, 0, 10, 10, 0, files.Path("missing.jpg").c_str(), 0));
}

TEST_F(GlyphFactoryTest, AStampIsMadeOnlyOfAPictureThatOpens)
{
    test::MaterialFiles files;
    // Gives 0 when the glyph's id leads to no material, which matches none of the kinds expected
    // below.
    const auto materialKind = [](const Glyph& glyph) {
        Material* material = MaterialStocker::Instance().Get(glyph.GetInt(tag::MaterialId));
        return material ? material->GetType() : 0;
    };
    // Only a picture with its own transparency is blended as a stamp; one
    // without (a photo, a 24-bit illustration) showed as the stamp's invisible
    // placeholder and is placed as the ordinary picture it is, fitted alike.
    const struct {
        const char* name;
        int bits;
        int32_t kind;
    } kDepths[] = { { "sun.png", 32, GlyphTag("MSTP") }, { "flat.png", 24, GlyphTag("MPCT") },
                    { "photo.jpg", 24, GlyphTag("MPCT") } };
    for (const auto& depth : kDepths) {
        // The depth decides whether the file carries transparency, and the extension decides
        // whether it is written as a PNG. At 40 by 20 the picture is twice as wide as high, hence
        // the fitted 3000 by 1500.
        const std::string path = files.WritePicture(depth.name, 40, 20, 40, 220, depth.bits,
                                                    std::string(depth.name).ends_with(".png"));
        auto stamp = CreateStampGlyph(5000, 5000, 3000, 3000, 0, path.c_str());
        ASSERT_TRUE(stamp) << depth.name;
        EXPECT_EQ(materialKind(*stamp), depth.kind) << depth.name;
        EXPECT_EQ(stamp->GetInt(tag::PX), 5000) << depth.name;
        EXPECT_EQ(stamp->GetInt(tag::PW), 3000) << depth.name;
        EXPECT_EQ(stamp->GetInt(tag::PH), 1500) << depth.name;
    }

    // A picture's signature followed by no picture: placing it would add an
    // object of no size that nothing shows.
    std::vector<BYTE> broken { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    // The filler follows a fixed formula cut to one byte (11, 48, 85 and so on), so every run
    // tests the same broken file.
    for (int i = 0; i < 600; ++i)
        broken.push_back(static_cast<BYTE>(i * 37 + 11));
    EXPECT_FALSE(CreateStampGlyph(5000, 5000, 3000, 3000, 0, files.WriteBytes("broken.png", broken).c_str()));
    EXPECT_FALSE(CreateStampGlyph(5000, 5000, 3000, 3000, 0, files.WriteBytes("empty.png", {}).c_str()));

    // An illustration copied halfway: its header tells its size, but its
    // picture data stops short and decodes to nothing, so the stamp would be
    // an invisible object in the document.
    const std::vector<BYTE> whole = test::ReadAll(files.WritePicture("moon.png", 300, 300, 40, 220, 32, true));
    // Makes sure that the half kept below is at least 100 bytes. A PNG's signature and header
    // chunk take 33, so the cut falls after them and the size stays readable.
    ASSERT_GT(whole.size(), 200u);
    const std::vector<BYTE> half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    EXPECT_FALSE(CreateStampGlyph(5000, 5000, 3000, 3000, 0, files.WriteBytes("cut.png", half).c_str()));
}

// The layout kind fixes the grid of cells. Kind 7 is not a known layout: it is stored as 0 and
// gets the same 13 rows of 7 columns.
TEST_F(GlyphFactoryTest, CalendarLayoutKindsAndTheirCells)
{
    CalendarStyle style;
    style.year = 2004, style.month = 2;
    style.text.face1 = "Sans";
    const struct {
        int32_t kind, storedKind, rows, columns;
    } cases[] = { { 0, 0, 13, 7 }, { 7, 0, 13, 7 }, { 1, 1, 3, 31 }, { 2, 2, 32, 3 }, { 3, 3, 1, 1 }, { 4, 4, 1, 1 } };
    for (const auto& c : cases) {
        style.layoutKind = c.kind;
        auto glyph = CreateCalendarGlyph(5000, 5000, 9100, 9100, 0, style);
        ASSERT_TRUE(glyph) << c.kind;
        // The calendar is still owned by the smart pointer; the cast only gives access to the row
        // and column counts.
        auto* calendar = static_cast<GlyphCalendar*>(glyph.get());
        EXPECT_EQ(calendar->GetInt(GlyphTag("PCTY")), c.storedKind);
        EXPECT_EQ(calendar->GetRowCount(), c.rows) << c.kind;
        EXPECT_EQ(calendar->GetColumnCount(), c.columns) << c.kind;
        // GetInt returns a signed number, so the constant with its top bit set is converted to
        // compare like with like.
        EXPECT_EQ(calendar->GetInt(GlyphTag("XCSC")), int32_t(0xFF000000u));
    }
}

} // namespace
} // namespace lum::editor
