#include "EmfWriter.h"
#include "GdiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Rectangle, polygon, text and a bitmap record on a 100 x 100 picture.
std::vector<uint8_t> SamplePicture()
{
    EmfWriter w(100, 100, std::u16string(u"Test maker\0Sample\0\0", 19));
    w.Record(EMR_CREATEBRUSHINDIRECT, { 1, BS_SOLID, RGB(255, 0, 0), 0 });
    w.Record(EMR_SELECTOBJECT, { 1 });
    w.Record(EMR_SELECTOBJECT, { 0x80000000u | NULL_PEN });
    w.Record(EMR_RECTANGLE, { 10, 10, 40, 40 });
    w.Record(EMR_SELECTOBJECT, { 0x80000000u | BLACK_BRUSH });
    // POLYGON16: bounds, count, then (x, y) pairs of 16-bit values.
    w.Record(EMR_POLYGON16, { 0, 0, 100, 100, 3, (60u) | (10u << 16), (90u) | (10u << 16), (75u) | (40u << 16) });

    // EXTTEXTOUTW: bounds, graphics mode, scales, then EMRTEXT and the string.
    std::vector<DWORD> text = { 0, 0, 100, 100, GM_COMPATIBLE, 0x3f800000u, 0x3f800000u,
                                10, 60, 2, 0, 0, 0, 0, 0, 0, 0 };
    DWORD offString = DWORD(8 + 4 * text.size());
    text[10] = offString;
    text.push_back(DWORD(u'H') | (DWORD(u'I') << 16));
    w.Record(EMR_SETTEXTCOLOR, { RGB(0, 0, 255) });
    w.Record(EMR_SETBKMODE, { TRANSPARENT });
    w.Record(EMR_EXTTEXTOUTW, text);

    // STRETCHDIBITS: a 2 x 1 top-down 32-bit DIB (green, white) stretched to 20 x 10 at (60, 70).
    std::vector<DWORD> blit = { 0, 0, 100, 100, 60, 70, 0, 0, 2, 1, 0, 40, 0, 8, DIB_RGB_COLORS, SRCCOPY, 20, 10 };
    DWORD offBmi = DWORD(8 + 4 * blit.size());
    blit[10] = offBmi;
    blit[12] = offBmi + 40;
    BITMAPINFOHEADER bih;
    bih.biWidth = 2;
    bih.biHeight = -1;
    bih.biBitCount = 32;
    const DWORD* words = reinterpret_cast<const DWORD*>(&bih);
    blit.insert(blit.end(), words, words + 10);
    blit.push_back(0x0000ff00u);
    blit.push_back(0x00ffffffu);
    w.Record(EMR_STRETCHDIBITS, blit);
    w.Record(EMR_DELETEOBJECT, { 1 });
    return w.Bytes();
}

} // namespace

TEST(Metafile, PlaysRectanglePolygonTextAndBitmap)
{
    std::vector<uint8_t> bytes = SamplePicture();
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    ASSERT_NE(emf, nullptr);
    ENHMETAHEADER header;
    EXPECT_EQ(GetEnhMetaFileHeader(emf, sizeof header, &header), 108u);
    EXPECT_EQ(header.rclFrame.right, 10000);
    char16_t description[32] {};
    UINT n = GetEnhMetaFileDescriptionW(emf, 32, reinterpret_cast<LPWSTR>(description));
    ASSERT_EQ(n, 19u);
    EXPECT_EQ(std::u16string(description), u"Test maker");
    EXPECT_EQ(GetEnhMetaFileBits(emf, 0, nullptr), bytes.size());

    DibCanvas c(100, 100);
    c.Fill(RGB(255, 255, 255));
    SelectObject(c.dc, GetStockObject(GRAY_BRUSH));
    RECT frame { 0, 0, 100, 100 };
    ASSERT_TRUE(PlayEnhMetaFile(c.dc, emf, &frame));
    EXPECT_EQ(c.Pixel(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(c.Pixel(38, 38), RGB(255, 0, 0));
    EXPECT_EQ(c.Pixel(45, 45), RGB(255, 255, 255));
    EXPECT_EQ(c.Pixel(75, 20), RGB(0, 0, 0)) << "inside the triangle";
    EXPECT_EQ(c.Pixel(62, 35), RGB(255, 255, 255)) << "outside the triangle";
    EXPECT_EQ(c.Pixel(65, 75), RGB(0, 255, 0));
    EXPECT_EQ(c.Pixel(75, 75), RGB(255, 255, 255));
    bool blue = false;
    for (int y = 60; y < 80; ++y)
        for (int x = 10; x < 40; ++x)
            blue |= c.Pixel(x, y) == RGB(0, 0, 255) || (GetBValue(c.Pixel(x, y)) > 200 && GetRValue(c.Pixel(x, y)) < 100);
    EXPECT_TRUE(blue) << "the text was drawn";
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), GetStockObject(GRAY_BRUSH)) << "the DC's state comes back";

    // Fitted to half the size at an offset.
    c.Fill(RGB(255, 255, 255));
    RECT half { 50, 50, 100, 100 };
    PlayEnhMetaFile(c.dc, emf, &half);
    EXPECT_EQ(c.Pixel(57, 57), RGB(255, 0, 0));
    EXPECT_EQ(c.Pixel(10, 10), RGB(255, 255, 255));
    EXPECT_TRUE(DeleteEnhMetaFile(emf));
}

TEST(Metafile, EnumerationLetsTheCallerReplaceObjects)
{
    std::vector<uint8_t> bytes = SamplePicture();
    HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
    DibCanvas c(100, 100);
    c.Fill(RGB(255, 255, 255));
    RECT frame { 0, 0, 100, 100 };
    // Brushes become white, as a caller that shows outlines only does.
    auto filter = [](HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM count) -> int {
        ++*reinterpret_cast<int*>(count);
        if (record->iType == EMR_CREATEBRUSHINDIRECT) {
            table->objectHandle[record->dParm[0]] = GetStockObject(WHITE_BRUSH);
            return 1;
        }
        PlayEnhMetaFileRecord(dc, table, record, UINT(handles));
        return 1;
    };
    int records = 0;
    ASSERT_TRUE(EnumEnhMetaFile(c.dc, emf, filter, &records, &frame));
    EXPECT_EQ(records, 13);
    EXPECT_EQ(c.Pixel(20, 20), RGB(255, 255, 255));
    EXPECT_EQ(c.Pixel(75, 20), RGB(0, 0, 0));

    // Without a DC the records are only listed.
    records = 0;
    EXPECT_TRUE(EnumEnhMetaFile(nullptr, emf, filter, &records, nullptr));
    EXPECT_EQ(records, 13);
    DeleteEnhMetaFile(emf);
}

TEST(Metafile, DamagedFilesPlayWhatIsWholeAndNeverReadBeyond)
{
    std::vector<uint8_t> good = SamplePicture();
    RECT frame { 0, 0, 100, 100 };
    auto play = [&](std::vector<uint8_t> bytes) {
        // An exact-size heap copy, so that a read past the end is caught by the sanitizers.
        HENHMETAFILE emf = SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
        if (!emf)
            return COLORREF(CLR_INVALID);
        DibCanvas c(100, 100);
        c.Fill(RGB(255, 255, 255));
        PlayEnhMetaFile(c.dc, emf, &frame);
        DeleteEnhMetaFile(emf);
        return c.Pixel(20, 20);
    };
    // Cut anywhere: whatever is left of the records before the cut plays.
    for (size_t cut = 0; cut < good.size(); cut += 3) {
        std::vector<uint8_t> part(good.begin(), good.begin() + ptrdiff_t(cut));
        COLORREF pixel = play(part);
        if (cut < 88) {
            EXPECT_EQ(pixel, CLR_INVALID) << "no header at " << cut;
        }
    }
    EXPECT_EQ(play(good), RGB(255, 0, 0));

    // A record claiming more bytes than the file has stops the playback there.
    std::vector<uint8_t> lying = good;
    size_t offset = 108 + 40; // past the header and its description: the first record
    DWORD huge = 0x7ffffff0u;
    std::memcpy(lying.data() + offset + 4, &huge, 4);
    EXPECT_EQ(play(lying), RGB(255, 255, 255));

    // Fields that point outside their record are refused, the rest plays.
    EmfWriter w(100, 100);
    w.Record(EMR_CREATEBRUSHINDIRECT, { 1, BS_SOLID, RGB(255, 0, 0), 0 });
    w.Record(EMR_SELECTOBJECT, { 1 });
    w.Record(EMR_SELECTOBJECT, { 7000 });                                      // beyond the handle table
    w.Record(EMR_POLYGON16, { 0, 0, 100, 100, 0x40000000u, 0 });              // point count beyond the record
    w.Record(EMR_POLYPOLYGON, { 0, 0, 100, 100, 0xffffffffu, 3, 3 });        // polygon count beyond the record
    w.Record(EMR_EXTTEXTOUTW, { 0, 0, 100, 100, 1, 0, 0, 10, 10, 1000, 0x7ffffff0u, 0, 0, 0, 0, 0, 0 });
    w.Record(EMR_STRETCHDIBITS, { 0, 0, 100, 100, 0, 0, 0, 0, 2, 2, 0xfffffff0u, 40, 8, 16, 0, SRCCOPY, 2, 2 });
    w.Record(EMR_EXTSELECTCLIPRGN, { 0x7fffffffu, RGN_COPY });
    w.Record(EMR_RESTOREDC, { DWORD(-5) });
    w.Record(EMR_RECTANGLE, { 10, 10, 40, 40 });
    EXPECT_EQ(play(w.Bytes()), RGB(255, 0, 0));

    // Not a metafile at all.
    EXPECT_EQ(play(std::vector<uint8_t>(200, 0x41)), CLR_INVALID);
}
