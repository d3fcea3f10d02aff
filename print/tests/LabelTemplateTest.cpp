// Template files: series expansion, turned frames, version checks, code
// tables, edge tests, the XML round trip and the TMP form with its damage.
#include "PrintTestSupport.h"

#include "print/LabelTemplate.h"

#include <gtest/gtest.h>

#include <cstring>

namespace lum::print::test {
namespace {

// Builds template files as XML text or TMP bytes, reads them into a layout record and checks the
// frames that come out. The XML builders share one header and vary the frame groups, while TmpFile
// lays out the binary form by hand so that a test can damage a chosen byte. A record keeps a
// frame's centre and its size before turning, whereas the XML gives the corner of the box, so many
// expected numbers are conversions between the two. Refused files are also checked for what they
// leave behind: a record without frames or an empty holder.
std::string TemplateXml(const std::string& version, const std::string& groups, const std::string& size = "A4")
{
    return "<?xml version=\"1.0\"?><label_template version=\"" + version
        + "\"><maker>Velk</maker><model number=\"7\">Card</model>"
          "<paper size=\""
        + size + "\" width=\"21000\" height=\"29700\" type=\"Photo\"/><support_printer type=\"Epson\"/>"
                 "<mask_emf path=\"card.emf\"/>"
        + groups + "</label_template>";
}

// Two rows of three cells, 100 units apart across and touching downwards, from one frame of 5000 x
// 3000.
const char* kSeries = "<frame_group id=\"4\"><frame_group_series row=\"2\" column=\"3\" horizontal_space=\"100\" "
                      "vertical_space=\"0\"/><frame type=\"100\"><origin left=\"1000\" top=\"2000\" angle=\"0\"/>"
                      "<size width=\"5000\" height=\"3000\"/></frame></frame_group>";

// The size is that of the frame before its quarter turn, but the origin is the corner of the box
// after it.
const char* kTurned = "<frame_group id=\"1\"><frame type=\"300\"><origin left=\"1000\" top=\"2000\" angle=\"900\"/>"
                      "<size width=\"5000\" height=\"3000\"/></frame></frame_group>";

TEST(LabelTemplate, ASeriesExpandsIntoRowsAndColumnsOfShiftedFrames)
{
    TempDir dir("printtmpl");
    const std::string path = dir / "series.xml";
    TempDir::Write(path, TemplateXml("2.0", kSeries));
    TemplateLayoutRecord record;
    ASSERT_TRUE(LabelTemplate().ReadXml(&record, path.c_str()));
    EXPECT_EQ(record.maker, "Velk");
    EXPECT_EQ(record.model, "Card");
    EXPECT_EQ(record.modelNumber, "7");
    EXPECT_EQ(record.paperSizeCode, kPaperA4);
    EXPECT_EQ(record.paperTypeCode, kTypePhoto);
    EXPECT_EQ(record.printerMakerCode, 64);
    std::vector<TemplateSlotRecord*> frames = record.frames.GetLive();
    ASSERT_EQ(frames.size(), 6u);
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 3; ++k) {
            // Frames come out row by row, so row 1, column 2 is frame 5.
            const TemplateSlotRecord& f = *frames[size_t(r * 3 + k)];
            SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(k));
            // The group's id belongs to the first cell and each further cell takes the next
            // number, here 4 to 9.
            EXPECT_EQ(f.group, 4 + r * 3 + k);
            // The first centre is 1000 + 5000 / 2 = 3500. A step is the frame's width plus the
            // gap, 5100, so column 2 lies at 13700.
            EXPECT_EQ(f.centerX, 3500 + k * 5100);
            // 2000 + 3000 / 2 = 3500 for the first row; without a vertical gap the second is 3000
            // further down, at 6500.
            EXPECT_EQ(f.centerY, 3500 + r * 3000);
            EXPECT_EQ(f.width, 5000);
            EXPECT_EQ(f.height, 3000);
        }
}

TEST(LabelTemplate, VersionsBelowTwoOrWithoutAPointAreRefused)
{
    struct Case {
        const char* version;
        bool accepted;
    };
    // "2" is refused although the number is high enough, because the version must contain a point.
    const Case cases[] = { { "1.9", false }, { "2", false }, { "", false }, { "2.0", true }, { "3.1", true } };
    TempDir dir("printtmpl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string path = dir / "v.xml";
        TempDir::Write(path, TemplateXml(c.version, kSeries));
        TemplateLayoutRecord record;
        EXPECT_EQ(LabelTemplate().ReadXml(&record, path.c_str()), c.accepted);
    }
    // A good version does not help under another root element. The same record then goes through a
    // missing file and one whose elements are never closed.
    TempDir::Write(dir / "other.xml", "<other_root version=\"2.0\"/>");
    TemplateLayoutRecord record;
    EXPECT_FALSE(LabelTemplate().ReadXml(&record, (dir / "other.xml").c_str()));
    EXPECT_FALSE(LabelTemplate().ReadXml(&record, (dir / "missing.xml").c_str()));
    TempDir::Write(dir / "broken.xml", "<label_template version=\"2.0\"><frame_group>");
    EXPECT_FALSE(LabelTemplate().ReadXml(&record, (dir / "broken.xml").c_str()));
}

TEST(LabelTemplate, ATurnedFrameIsCentredOnItsTurnedBoxAndWrittenBackAt2700)
{
    TempDir dir("printtmpl");
    const std::string path = dir / "turned.xml";
    TempDir::Write(path, TemplateXml("2.0", kTurned));
    TemplateLayoutRecord record;
    ASSERT_TRUE(LabelTemplate().ReadXml(&record, path.c_str()));
    ASSERT_EQ(record.frames.GetCount(), 1u);
    const TemplateSlotRecord& frame = *record.frames.GetAt(0);
    // The turned box is 3000 wide and 5000 high, so the centre is 1000 + 1500 = 2500 across and
    // 2000 + 2500 = 4500 down. Using the unturned size would give 3500 and 3500.
    EXPECT_EQ(frame.centerX, 2500);
    EXPECT_EQ(frame.centerY, 4500);
    RECT box;
    // GetBounds swaps width and height for the quarter turn and gives back the origin of the file
    // as its left top corner.
    frame.GetBounds(&box);
    EXPECT_EQ(box.left, 1000);
    EXPECT_EQ(box.top, 2000);
    EXPECT_EQ(box.right, 4000);
    EXPECT_EQ(box.bottom, 7000);

    const std::string written = dir / "written.xml";
    ASSERT_TRUE(LabelTemplate().WriteXml(&record, written.c_str()));
    TemplateLayoutRecord again;
    ASSERT_TRUE(LabelTemplate().ReadXml(&again, written.c_str()));
    ASSERT_EQ(again.frames.GetCount(), 1u);
    const TemplateSlotRecord& back = *again.frames.GetAt(0);
    // Quarter turns to either side cover the same box, so the frame keeps its place and its
    // unturned size although the file said 900.
    EXPECT_EQ(back.angle, 2700);
    EXPECT_EQ(back.centerX, 2500);
    EXPECT_EQ(back.centerY, 4500);
    EXPECT_EQ(back.width, 5000);
    EXPECT_EQ(back.height, 3000);
    // The mask's name follows the name of the XML file being written; the "card.emf" that was read
    // is not carried over.
    EXPECT_EQ(again.maskPath, "written.emf");
    EXPECT_EQ(again.width, 21000);
    const std::string text = TempDir::Read(written);
    // Checked first, because the next lines index the first two bytes, the byte order mark of
    // little-endian UTF-16.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(BYTE(text[0]), 0xFF) << "saved as UTF-16";
    EXPECT_EQ(BYTE(text[1]), 0xFE);
}

std::string FrameElement(int left, int top, int width, int height)
{
    return "<frame type=\"100\"><origin left=\"" + std::to_string(left) + "\" top=\"" + std::to_string(top)
        + "\" angle=\"0\"/><size width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height)
        + "\"/></frame>";
}

// The frames text may hold several frames, all repeated in each cell, or be empty for a series of
// empty cells.
std::string SeriesGroup(long long rows, long long columns, long long hGap, const std::string& frames)
{
    return "<frame_group id=\"1\"><frame_group_series row=\"" + std::to_string(rows) + "\" column=\""
        + std::to_string(columns) + "\" horizontal_space=\"" + std::to_string(hGap)
        + "\" vertical_space=\"0\"/>" + frames + "</frame_group>";
}

std::string NestedGroups(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<frame_group id=\"" + std::to_string(i) + "\">";
    text += FrameElement(1000, 1000, 500, 500);
    // Every group is closed again, so the text is well formed and a refusal comes from the depth,
    // not from broken markup.
    for (int i = 0; i < depth; ++i)
        text += "</frame_group>";
    return text;
}

std::string NestedElements(const char* tag, int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += std::string("<") + tag + ">";
    for (int i = 0; i < depth; ++i)
        text += std::string("</") + tag + ">";
    return text;
}

// Crafted files that cost time growing with the square of their nesting, or
// looped over a series of billions of cells, or made frames larger or farther
// than any sheet (whose sums overflowed here and in the layout): each is
// refused as damaged and keeps no frame, a series of empty cells costs
// nothing, and a full sheet of small labels still reads.
TEST(LabelTemplate, DeepNestingHugeSeriesAndFramesBeyondAnySheetAreRefused)
{
    const std::string frame = FrameElement(1000, 1000, 500, 500);
    struct Case {
        const char* name;
        std::string groups;
        bool accepted;
        // The count after expansion: 10 x 20 cells of two frames make 400. It is 0 for refused
        // files, but also for the accepted series of empty cells.
        size_t frames;
    };
    // The limits are crossed in different ways. 100 x 100 cells make 10,000 frames and 40 x 50 x 3
    // make 6,000, both over the 5,000 a sheet may hold. A step of 4,000,000,000 does not fit 32
    // bits, nor does a centre at 2147483000 + 2000. With 100 units to the millimetre, 3,000,000
    // units are 30 m, and 29 steps of 101,000 reach about as far.
    const Case cases[] = {
        { "a sheet of 10 x 20 labels, two frames each",
          SeriesGroup(10, 20, 50, frame + FrameElement(1000, 1200, 500, 100)), true, 400 },
        { "frame groups nested 5,000 deep", NestedGroups(5000), false, 0 },
        { "elements nested 5,000 deep beside a frame",
          "<frame_group id=\"1\">" + frame + NestedElements("note", 5000) + "</frame_group>", false, 0 },
        { "a series of 100 x 100 cells", SeriesGroup(100, 100, 0, frame), false, 0 },
        { "three frames a cell in 2,000 cells", SeriesGroup(40, 50, 0, frame + frame + frame), false, 0 },
        { "a series running past the coordinates", SeriesGroup(1, 3, 2000000000, FrameElement(0, 0, 2000000000, 10)),
          false, 0 },
        { "a frame whose centre lies past the coordinates",
          SeriesGroup(1, 1, 0, FrameElement(2147483000, 0, 4000, 10)), false, 0 },
        { "a frame 30 m wide", SeriesGroup(1, 1, 0, FrameElement(0, 0, 3000000, 1000)), false, 0 },
        { "a series running 30 m to the right", SeriesGroup(1, 30, 100000, FrameElement(0, 0, 1000, 1000)), false, 0 },
        { "a series of 100,000 x 100,000 empty cells", SeriesGroup(100000, 100000, 0, ""), true, 0 },
        { "a series of 100,000 x 100,000 cells", SeriesGroup(100000, 100000, 0, frame), false, 0 },
    };
    TempDir dir("printtmpl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "crafted.xml";
        TempDir::Write(path, TemplateXml("2.0", c.groups));
        TemplateLayoutRecord record;
        EXPECT_EQ(LabelTemplate().ReadXml(&record, path.c_str()), c.accepted);
        // Checked for refused files too: a reader that gives up halfway must not leave the frames
        // it had already made.
        EXPECT_EQ(record.frames.GetCount(), c.frames);
    }
}

TEST(LabelTemplate, CodeTablesCompareWholeNamesWithCase)
{
    EXPECT_EQ(PaperSizeCode("A4"), 16);
    // A name that differs only in case counts as unknown, and gets the same code 1 as an empty
    // name.
    EXPECT_EQ(PaperSizeCode("a4"), 1);
    EXPECT_EQ(PaperSizeCode(""), 1);
    EXPECT_EQ(PaperSizeCode("2L"), 8192);
    EXPECT_EQ(PaperTypeCode("ProPhoto"), 2048);
    EXPECT_EQ(PrinterMakerCode("HP"), 128);
    EXPECT_EQ(FrameKindFlag(250), 8);
    // 1299 still has a flag and 1300 has none, which pins the upper end of the kinds.
    EXPECT_EQ(FrameKindFlag(1299), 2048);
    EXPECT_EQ(FrameKindFlag(1300), 0);
    EXPECT_EQ(FrameKindFlag(-1), 0);
    EXPECT_TRUE(IsTemplateSignature(0x00504D54));
    // As a little-endian word this is "TMP2", the four bytes TmpFile puts at the start of a file.
    EXPECT_TRUE(IsTemplateSignature(0x32504D54));
    EXPECT_FALSE(IsTemplateSignature(0x33504D54));
}

TEST(LabelTemplate, EdgeFlagsAllowFiveUnits)
{
    RECT page { 0, 0, 10000, 10000 };
    TemplateSlotRecord frame;
    frame.width = 2000, frame.height = 2000;
    // The left side is at 1005 - 1000 = 5, just close enough to the edge; one unit more and the
    // flag goes.
    frame.centerX = 1005, frame.centerY = 5000;
    EXPECT_EQ(frame.EdgeFlags(&page), 1);
    frame.centerX = 1006;
    EXPECT_EQ(frame.EdgeFlags(&page), 0);
    EXPECT_EQ(frame.EdgeFlags(nullptr), 0);
    frame.centerX = 9000, frame.centerY = 9000;
    // Right and bottom both lie at 9000 + 1000 = 10000, so the flags of two edges are combined.
    EXPECT_EQ(frame.EdgeFlags(&page), 4 | 8);
}

// A TMP file: header, directory, one layout record and its frames.
std::vector<BYTE> TmpFile(const TemplateLayoutRecord& record, uint32_t announcedFrames, size_t writtenFrames)
{
    // writtenFrames must not exceed the number of live frames, since it indexes this list.
    // announcedFrames goes into the directory unchecked, which lets a test announce more frames
    // than follow.
    std::vector<TemplateSlotRecord*> frames = record.frames.GetLive();
    const uint32_t entries = uint32_t(1 + writtenFrames);
    // The records start behind a 16-byte header and 16 bytes for each directory entry: with three
    // frames that is 16 + 4 * 16 = 80.
    uint32_t offset = 16 + entries * 16;
    std::vector<BYTE> body;
    body.resize(offset);
    const uint32_t layoutOffset = offset;
    record.WriteTmp(body, &offset);
    // WriteTmp moves offset past what it wrote, so the difference is the record's length. The
    // directory needs it, and is therefore filled in last.
    const uint32_t layoutLength = offset - layoutOffset;
    std::vector<uint32_t> frameOffsets;
    for (size_t i = 0; i < writtenFrames; ++i) {
        frameOffsets.push_back(offset);
        frames[i]->WriteTmp(body, &offset);
    }
    auto put = [&](size_t at, uint32_t v) { std::memcpy(body.data() + at, &v, 4); };
    std::memcpy(body.data(), "TMP2", 4);
    put(4, 1), put(8, 0), put(12, entries);
    // The layout's entry comes first: its tag, where the record lies, the number of frames
    // announced and the record's length.
    put(16, 257), put(20, layoutOffset), put(24, announcedFrames), put(28, layoutLength);
    for (size_t i = 0; i < writtenFrames; ++i) {
        size_t at = 32 + i * 16;
        // Frame entries follow from byte 32 on, 16 bytes apart, each giving 36 as the length of
        // its record.
        put(at, 258), put(at + 4, frameOffsets[i]), put(at + 8, 1), put(at + 12, 36);
    }
    return body;
}

void FillSample(TemplateLayoutRecord& record)
{
    record.width = 10000, record.height = 14800;
    record.maker = "Velk";
    record.paperSizeName = "L";
    // Not a real metafile; the bytes are only compared, so any recognisable run will do.
    record.embeddedMask = { 1, 2, 3, 4, 5 };
    for (int i = 0; i < 3; ++i) {
        auto slot = std::make_unique<TemplateSlotRecord>();
        // Each frame has its own group, kind and centre, so a lost or swapped frame shows: frame 2
        // must come back with group 2 and centre 1002.
        slot->group = i, slot->kind = 100 * i, slot->centerX = 1000 + i, slot->width = 500, slot->height = 400;
        record.frames.Append(std::move(slot));
    }
}

TEST(LabelTemplate, TmpFilesRoundTripAndShortOrDamagedOnesLoadNothing)
{
    TempDir dir("printtmpl");
    TemplateLayoutRecord record;
    FillSample(record);
    const std::string good = dir / "good.tmp";
    WriteBytes(good, TmpFile(record, 3, 3));
    {
        TemplateHolder holder;
        std::FILE* file = std::fopen(good.c_str(), "rb");
        ASSERT_TRUE(ReadTemplateTmp(holder, file));
        std::fclose(file);
        ASSERT_TRUE(holder.Get());
        EXPECT_EQ(holder.Get()->maker, "Velk");
        EXPECT_EQ(holder.Get()->paperSizeName, "L");
        EXPECT_EQ(holder.Get()->embeddedMask, record.embeddedMask);
        // FillSample sets no kindFlags, so this value must have been worked out from the frames'
        // kinds 0, 100 and 200.
        EXPECT_EQ(holder.Get()->kindFlags, 1 | 8);
        ASSERT_EQ(holder.Get()->frames.GetCount(), 3u);
        EXPECT_EQ(holder.Get()->frames.GetAt(2)->centerX, 1002);
        EXPECT_EQ(holder.Get()->frames.GetAt(2)->group, 2);
    }
    EXPECT_TRUE(LabelTemplate().ExtractTmpMask(good.c_str(), (dir / "mask.emf").c_str()));
    EXPECT_EQ(ReadBytes(dir / "mask.emf"), record.embeddedMask);
    EXPECT_TRUE(LabelTemplate().ConvertTmpToXml(good.c_str(), (dir / "converted.xml").c_str()));
    TemplateLayoutRecord converted;
    ASSERT_TRUE(LabelTemplate().ReadXml(&converted, (dir / "converted.xml").c_str()));
    EXPECT_EQ(converted.frames.GetCount(), 3u);

    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({ "3 frames announced, 2 follow", TmpFile(record, 3, 2) });
    std::vector<BYTE> outside = TmpFile(record, 3, 3);
    // 16 bytes of header, 16 of the layout's entry, then 4 past the tag of the first frame's
    // entry.
    outside[16 + 16 + 4] = 0xF0; // the first frame's offset far past the end
    cases.push_back({ "a frame beyond the file", outside });
    std::vector<BYTE> text = TmpFile(record, 3, 3);
    uint32_t layoutOffset;
    std::memcpy(&layoutOffset, text.data() + 20, 4);
    // Byte 3 is the highest of a little-endian word, so 0x7F there makes the offset larger than
    // 2,000,000,000.
    text[layoutOffset + 20 + 3] = 0x7F; // the maker's text offset far away
    cases.push_back({ "a text beyond the record", text });
    std::vector<BYTE> signature = TmpFile(record, 3, 3);
    signature[3] = 'X';
    cases.push_back({ "another signature", signature });
    std::vector<BYTE> reserved = TmpFile(record, 3, 3);
    reserved[8] = 1;
    cases.push_back({ "a reserved word set", reserved });
    // Five bytes end inside the 16-byte header, before the directory can even be counted.
    cases.push_back({ "a truncated header", std::vector<BYTE>(5, BYTE(0x54)) });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "bad.tmp";
        WriteBytes(path, c.bytes);
        // A new holder for each case, so that a null Get() proves this file stored nothing.
        TemplateHolder holder;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        EXPECT_FALSE(ReadTemplateTmp(holder, file));
        std::fclose(file);
        EXPECT_EQ(holder.Get(), nullptr);
        EXPECT_FALSE(LabelTemplate().ConvertTmpToXml(path.c_str(), (dir / "bad.xml").c_str()));
    }
}

// Frames read from a TMP file carry any 32-bit values: their boxes keep to
// the range of a RECT, in order, and the edge test and the XML writer take
// them without overflowing.
TEST(LabelTemplate, FramesWithExtremeValuesGiveBoxesInRange)
{
    struct Case {
        int32_t centerX, centerY, width, height, angle;
        RECT box;
    };
    // A side that would leave the 32-bit range stops at its limit: INT32_MAX - 10 + 500 becomes
    // INT32_MAX, while the other side stays exact at INT32_MAX - 510. For an odd size the half is
    // rounded down towards the left top and the spare unit goes to the far side, which is where
    // the + 1 in the third bottom comes from.
    const Case cases[] = {
        { INT32_MAX - 10, 0, 1000, 20, 0, { INT32_MAX - 510, -10, INT32_MAX, 10 } },
        { INT32_MIN + 10, INT32_MIN, 1000, 20, 0, { INT32_MIN, INT32_MIN, INT32_MIN + 510, INT32_MIN + 10 } },
        { 100, INT32_MIN, 10, INT32_MAX, 0, { 95, INT32_MIN, 105, INT32_MIN + INT32_MAX / 2 + 1 } },
        { INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 2700, { INT32_MAX / 2 + 1, INT32_MAX / 2 + 1, INT32_MAX, INT32_MAX } },
    };
    TemplateLayoutRecord record;
    record.width = 21000, record.height = 29700;
    record.maker = "Velk";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.centerX) + ", " + std::to_string(c.centerY) + ", " + std::to_string(c.width)
            + " x " + std::to_string(c.height));
        TemplateSlotRecord frame;
        frame.centerX = c.centerX, frame.centerY = c.centerY, frame.width = c.width, frame.height = c.height;
        frame.angle = c.angle;
        RECT box;
        frame.GetBounds(&box);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        // The frames are also collected in one record, which is tested against the page edges and
        // converted below.
        record.frames.Append(std::make_unique<TemplateSlotRecord>(frame));
    }
    const RECT page { 0, 0, 21000, 29700 };
    EXPECT_EQ(record.frames.GetAt(0)->EdgeFlags(&page), 0);
    // No side lies within five units of a page edge; the nearest is the third frame's left side at
    // 95. A difference that wrapped around could report a touch here.
    EXPECT_FALSE(record.TouchesPageEdge());

    TempDir dir("printtmpl");
    const std::string tmp = dir / "extreme.tmp";
    WriteBytes(tmp, TmpFile(record, uint32_t(std::size(cases)), std::size(cases)));
    const std::string xml = dir / "extreme.xml";
    EXPECT_TRUE(LabelTemplate().ConvertTmpToXml(tmp.c_str(), xml.c_str()));
}

// A TMP layout is converted only when its XML form will read: one announcing
// more frames than a sheet holds was converted into a template the wizard
// then refused, and the conversion said it had succeeded.
TEST(LabelTemplate, ATmpLayoutWithMoreFramesThanASheetHoldsIsNotConverted)
{
    TempDir dir("printtmpl");
    // The largest number accepted and the first one refused.
    for (const size_t count : { size_t(5000), size_t(5001) }) {
        SCOPED_TRACE(std::to_string(count) + " frames");
        TemplateLayoutRecord record;
        record.width = 29700, record.height = 42000;
        for (size_t i = 0; i < count; ++i) {
            auto slot = std::make_unique<TemplateSlotRecord>();
            // Rows of 59 frames take 29500 of the 29700 units of width; frame 59 starts the second
            // row at (250, 750).
            slot->centerX = int32_t(250 + 500 * (i % 59)), slot->centerY = int32_t(250 + 500 * (i / 59));
            slot->width = 500, slot->height = 500;
            record.frames.Append(std::move(slot));
        }
        const std::string tmp = dir / "sheet.tmp", xml = dir / "sheet.xml";
        // Both rounds use the same name. The file of the first round has to go, or ReadXml would
        // find its 5000 frames after the second conversion was refused.
        std::remove(xml.c_str());
        WriteBytes(tmp, TmpFile(record, uint32_t(count), count));
        const bool fits = count <= 5000;
        EXPECT_EQ(LabelTemplate().ConvertTmpToXml(tmp.c_str(), xml.c_str()), fits);
        TemplateLayoutRecord converted;
        // Conversion and reading must agree: what is converted reads back with every frame, and a
        // refused conversion leaves nothing that reads as a template.
        EXPECT_EQ(LabelTemplate().ReadXml(&converted, xml.c_str()), fits);
        EXPECT_EQ(converted.frames.GetCount(), fits ? count : 0u);
    }
}

TEST(LabelTemplate, SavingAMaskNeedsEmbeddedBytes)
{
    TempDir dir("printtmpl");
    TemplateLayoutRecord empty;
    // A record without mask bytes is refused even though the destination could be written.
    EXPECT_FALSE(LabelTemplate().SaveMaskEmf(&empty, (dir / "m.emf").c_str()));
    TemplateLayoutRecord record;
    FillSample(record);
    // Here the bytes are present but the folder does not exist, so the failure to create the file
    // must come back as false.
    EXPECT_FALSE(LabelTemplate().SaveMaskEmf(&record, (dir / "no/such/folder.emf").c_str()));
}

} // namespace
} // namespace lum::print::test
