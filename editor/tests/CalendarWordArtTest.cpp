// The calendar glyph (weeks used, fields, holidays, its look) and the word
// art's layout (columns, Japanese line breaking, justification).
#include "editor/BrushTable.h"
#include "editor/CanvasMapper.h"
#include "editor/GlyphCalendar.h"
#include "editor/GlyphFactory.h"
#include "editor/GlyphWordArt.h"

#include "calendar/HolidayCalendar.h"

#include "GoldenImage.h"
#include "MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace lum::editor {
namespace {

class CalendarGlyphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string holidays = m_files.Path("holidays.txt");
        std::ofstream(holidays) << "[Holidays]\n*/5/5 Children's Day\n*/5/3 Constitution Day\n"
                                   "[Events]\n*/5/5 Carp streamers\n";
        const std::string user = m_files.Path("user-holidays.txt");
        std::ofstream(user) << "[Holidays]\n";
        HolidayCalendar::ReplaceInstance(std::make_unique<HolidayCalendar>(holidays, user));
    }
    void TearDown() override
    {
        HolidayCalendar::ReplaceInstance(nullptr);
        BrushTable::Destroy();
    }

    static std::unique_ptr<GlyphCalendar> Month(int32_t year, int32_t month, int32_t firstDay, int32_t kind = 0)
    {
        CalendarStyle style;
        style.year = year, style.month = month, style.firstDayOfWeek = firstDay, style.layoutKind = kind;
        style.colors = { 0xFF0000FF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF804000,
            0xFF00A000 };
        style.dayFormat = 0x100, style.weekdayFormat = 0x101, style.monthFormat = 0x101, style.yearFormat = 0x101;
        style.showEvents = true;
        style.layoutOptions = 2;
        style.text.face1 = style.text.face2 = "DejaVu Sans";
        style.text.autoSize = true;
        style.text.color = 0xFF000000;
        auto glyph = CreateCalendarGlyph(5000, 5000, 9100, 9100, 0, style);
        auto* calendar = static_cast<GlyphCalendar*>(glyph.release());
        calendar->Recalc(true);
        return std::unique_ptr<GlyphCalendar>(calendar);
    }

    // Weeks whose day cells are shown.
    static int WeeksUsed(GlyphCalendar& c)
    {
        int weeks = 0;
        for (int w = 0; w < 6; ++w)
            weeks += c.GetCell(2 * w + 1, 0)->GetInt(tag::Hidden) == 0;
        return weeks;
    }

    test::MaterialFiles m_files;
};

TEST_F(CalendarGlyphTest, WeeksUsedByAMonth)
{
    auto february = Month(2004, 2, 0);
    EXPECT_EQ(february->GetFirstWeekday(), 0);
    EXPECT_EQ(WeeksUsed(*february), 5);
    auto monday = Month(2004, 2, 1);
    EXPECT_EQ(WeeksUsed(*monday), 5);
    // With Monday first, the 1st (a Sunday) stands alone in the first week's last column.
    EXPECT_EQ(monday->DayOfCell(6, false), 1);
    EXPECT_EQ(monday->DayOfCell(5, false), 0);
    auto may = Month(2004, 5, 0);
    EXPECT_EQ(may->GetFirstWeekday(), 6);
    EXPECT_EQ(WeeksUsed(*may), 6);
}

TEST_F(CalendarGlyphTest, FieldsOfACell)
{
    auto may = Month(2004, 5, 0);
    char out[256];
    bool holiday = false;
    // Cell 6 of the grid is Saturday the 1st; cell 9 is Tuesday the 4th... and 10 the 5th.
    EXPECT_EQ(may->FormatField(6, 'D', false, out, sizeof out, &holiday), 1);
    EXPECT_STREQ(out, "1");
    EXPECT_FALSE(holiday);
    may->FormatField(10, 'D', false, out, sizeof out, &holiday);
    EXPECT_STREQ(out, "5");
    EXPECT_TRUE(holiday);
    may->FormatField(10, 'E', false, out, sizeof out, &holiday);
    const std::string names = out;
    EXPECT_TRUE(names == "Children's Day\nCarp streamers" || names == "Carp streamers\nChildren's Day") << names;
    may->FormatField(7, 'W', false, out, sizeof out, &holiday);
    EXPECT_STREQ(out, "Sunday");
    EXPECT_FALSE(holiday);
    may->FormatField(0, 'M', true, out, sizeof out, &holiday);
    EXPECT_STREQ(out, "May");
    may->SetInt(GlyphTag("PCMF"), 0x121);
    may->FormatField(0, 'M', true, out, sizeof out, &holiday);
    EXPECT_STREQ(out, "0May");
    // Before the 1st: nothing unless the other months' days are shown.
    EXPECT_EQ(may->FormatField(0, 'D', false, out, sizeof out, &holiday), 0);
    may->SetBool(GlyphTag("PCSO"), true);
    may->FormatField(0, 'D', false, out, sizeof out, &holiday);
    EXPECT_STREQ(out, "25");
    // A 30-day month's 31st day cell shows nothing.
    auto june = Month(2004, 6, 0, 1);
    EXPECT_EQ(june->GetColumnCount(), 31);
    EXPECT_FALSE(june->IsDayInMonth(30, true));
}

// A day name that does not fit the room left counts only what was written: the
// expansion goes on from there and never past the end of its buffer, and no
// character is cut in half.
TEST_F(CalendarGlyphTest, DayNameNearTheEndOfTheTextStaysInside)
{
    auto may = Month(2004, 5, 0);
    may->SetInt(GlyphTag("PCSK"), 0x3F);
    char out[8];
    bool holiday = false;
    const int32_t whole = may->FormatField(6, 'K', false, out, sizeof out, &holiday);
    ASSERT_GT(whole, 4);
    const std::string name(out, size_t(whole));
    for (int32_t capacity = 5; capacity <= whole + 1; ++capacity) {
        std::memset(out, '#', sizeof out);
        const int32_t n = may->FormatField(6, 'K', false, out, capacity, &holiday);
        EXPECT_LT(n, capacity) << capacity;
        EXPECT_EQ(int32_t(std::strlen(out)), n) << capacity;
        EXPECT_EQ(name.compare(0, size_t(n), out), 0) << capacity;
        EXPECT_TRUE(n == whole || n == whole / 2 || n == 0) << "cut inside a character: " << n;
    }
    auto* cell = static_cast<GlyphCalendarCell*>(may->GetCell(1, 6));
    ASSERT_NE(cell, nullptr);
    for (size_t lead = 245; lead <= 254; ++lead) {
        const std::string text = std::string(lead, 'x') + "[K]";
        char expanded[256 + 8];
        std::memset(expanded, '#', sizeof expanded);
        cell->ExpandTemplate(text.c_str(), expanded, 256, &holiday);
        const size_t length = std::strlen(expanded);
        EXPECT_LE(length, 255u) << lead;
        EXPECT_EQ(std::string(expanded + 256, 8), std::string(8, '#')) << lead;
        EXPECT_EQ(expanded + lead, name.substr(0, length - lead)) << lead;
    }
}

TEST_F(CalendarGlyphTest, HolidaysAndWeekendsLookAsKept)
{
    auto may = Month(2004, 5, 0);
    auto canvas = std::make_unique<CanvasMapper>();
    ASSERT_TRUE(canvas->Create(10000, 10000, 0.04f, 0.04f));
    canvas->Render(may.get());
    test::ExpectLooksAsKept(*canvas->GetCompositeImage(), "calendar-may-2004");
}

// Layout with every character 100 wide (words of ASCII letters sum theirs).
WordArtLayout Lay(const std::u16string& text, int32_t columns, int32_t cw, int32_t boxHeight = 10000)
{
    auto width = [](size_t first, size_t end) { return int32_t(100 * (end - first)); };
    return LayOutWordArt(text, width, columns, cw, 0, 100, boxHeight);
}

std::u16string Line(const WordArtLayout& layout, const std::u16string& text, int32_t row)
{
    std::u16string out;
    for (const WordArtRun& run : layout.runs)
        if (run.row == row && run.column == 0)
            out += text.substr(run.first, run.end - run.first);
    return out;
}

TEST(WordArtTest, ColumnsShareTheWidth)
{
    GlyphWordArt glyph;
    SetGlyphGeometry(&glyph, 5250, 5000, 10500, 10000, 0);
    glyph.SetInt(GlyphTag("PWCL"), 2);
    glyph.SetInt(GlyphTag("PWCM"), 500);
    const int32_t columns = std::max(1, glyph.GetInt(GlyphTag("PWCL")));
    EXPECT_EQ((glyph.GetInt(tag::PW) - glyph.GetInt(GlyphTag("PWCM")) * (columns - 1)) / columns, 5000);
    // Text overflowing one column continues in the second.
    const std::u16string text = u"\u3042\u3044\u3046\u3048\u304A\u304B\u304D";
    const WordArtLayout layout = Lay(text, 2, 250, 200);
    EXPECT_FALSE(layout.runs.empty());
    EXPECT_TRUE(std::any_of(layout.runs.begin(), layout.runs.end(), [](const WordArtRun& r) { return r.column == 1; }));
}

TEST(WordArtTest, JapanesePunctuationBreaks)
{
    // Four characters fit (width 450); the comma that would start line 2 stays on line 1.
    const std::u16string comma = u"\u3042\u3044\u3046\u3048\u3001\u304A";
    EXPECT_EQ(Line(Lay(comma, 1, 450), comma, 0), u"\u3042\u3044\u3046\u3048\u3001");
    // An opening bracket at the end of a broken line moves down.
    const std::u16string bracket = u"\u3042\u3044\u3046\u300C\u304A\u304B";
    const WordArtLayout layout = Lay(bracket, 1, 450);
    EXPECT_EQ(Line(layout, bracket, 0), u"\u3042\u3044\u3046");
    EXPECT_EQ(Line(layout, bracket, 1).substr(0, 1), u"\u300C");
}

TEST(WordArtTest, JustificationAndLongWords)
{
    // "ab cd ef": the broken line is spread, never more than 100 per unit.
    const std::u16string text = u"ab cd ef";
    const WordArtLayout layout = Lay(text, 1, 650);
    std::vector<WordArtRun> first;
    for (const WordArtRun& r : layout.runs)
        if (r.row == 0)
            first.push_back(r);
    ASSERT_GE(first.size(), 2u);
    for (size_t i = 1; i < first.size(); ++i) {
        const int32_t natural = int32_t(100 * (first[i].first - first[0].first));
        EXPECT_GE(first[i].x, natural);
        EXPECT_LE(first[i].x - natural, 100 * int32_t(i));
    }
    // A word wider than the column is laid out by single characters.
    const std::u16string word = u"abcdefgh";
    const WordArtLayout split = Lay(word, 1, 350);
    EXPECT_EQ(Line(split, word, 0), u"abc");
    EXPECT_EQ(Line(split, word, 1), u"def");
    // A character wider than the column ends the layout.
    EXPECT_TRUE(Lay(word, 1, 50).runs.empty());
}

TEST(WordArtTest, DrawsItsCharacters)
{
    GlyphWordArt glyph;
    SetGlyphGeometry(&glyph, 2500, 1000, 4800, 1800, 0);
    glyph.SetString(tag::Text, "Word art \xE6\x96\x87\xE5\xAD\x97");
    glyph.SetString(tag::Face1, "DejaVu Sans");
    glyph.SetInt(tag::FontSize, 600);
    glyph.SetInt(tag::Color, 0xFF0000FF);
    auto canvas = test::MakeCanvas(5000, 2000, 0.1f);
    glyph.Draw(canvas.get());
    const TImage* image = canvas->GetWorkingImage();
    int painted = 0;
    for (LONG y = 0; y < image->GetHeight(); ++y)
        for (LONG x = 0; x < image->GetWidth(); ++x)
            painted += image->GetLine(y)[x * 4 + 3] < 128;
    EXPECT_GT(painted, 100);
    // Stored outlines drawn on a machine without the face.
    ASSERT_TRUE(glyph.MakeOutlineData());
    auto copy = glyph.Clone();
    copy->SetString(tag::Face1, "No Such Face Anywhere");
    copy->Recalc(true);
    EXPECT_EQ(static_cast<GlyphWordArt*>(copy.get())->GetGlyphSet()->GetKind(), WordArtGlyphSet::kOutline);
    auto again = test::MakeCanvas(5000, 2000, 0.1f);
    copy->Draw(again.get());
    int stored = 0;
    for (LONG y = 0; y < again->GetWorkingImage()->GetHeight(); ++y)
        for (LONG x = 0; x < again->GetWorkingImage()->GetWidth(); ++x)
            stored += again->GetWorkingImage()->GetLine(y)[x * 4 + 3] < 128;
    EXPECT_GT(stored, painted / 2);
}

// How far the painted pixels lean: the centre of the top third of the ink
// right of the bottom third's, as a share of the ink's height.
double WordArtLean(const TImage* image)
{
    LONG top = -1, bottom = -1;
    for (LONG y = 0; y < image->GetHeight(); ++y)
        for (LONG x = 0; x < image->GetWidth(); ++x)
            if (image->GetLine(y)[x * 4 + 3] < 128) {
                top = top < 0 ? y : top;
                bottom = y;
            }
    if (top < 0 || bottom <= top)
        return 0;
    const LONG third = (bottom - top) / 3;
    auto centre = [&](LONG from, LONG to) {
        double sum = 0;
        int n = 0;
        for (LONG y = from; y <= to; ++y)
            for (LONG x = 0; x < image->GetWidth(); ++x)
                if (image->GetLine(y)[x * 4 + 3] < 128)
                    sum += double(x), ++n;
        return n ? sum / n : 0.0;
    };
    return (centre(top, top + third) - centre(bottom - third, bottom)) / double(bottom - top);
}

TEST(WordArtTest, ItalicLeansAlikeOnScreenAndInTheSavedPhoto)
{
    GlyphWordArt glyph;
    SetGlyphGeometry(&glyph, 2500, 1000, 4800, 1800, 0);
    glyph.SetString(tag::Text, "llll");
    glyph.SetString(tag::Face1, "DejaVu Sans");
    glyph.SetInt(tag::FontSize, 900);
    glyph.SetInt(tag::Color, 0xFF000000);
    glyph.SetBool(tag::Italic, true);
    // Characters under 64 pixels (the screen) and above (a saved photo).
    for (float scale : { 0.05f, 0.5f, 1.0f, 2.0f }) {
        SCOPED_TRACE(scale);
        auto canvas = test::MakeCanvas(5000, 2000, scale);
        glyph.Draw(canvas.get());
        EXPECT_GT(WordArtLean(canvas->GetWorkingImage()), 0.08);
    }
    glyph.SetBool(tag::Italic, false);
    auto upright = test::MakeCanvas(5000, 2000, 0.5f);
    glyph.Draw(upright.get());
    EXPECT_LT(std::abs(WordArtLean(upright->GetWorkingImage())), 0.03);
}

} // namespace
} // namespace lum::editor
