/*
 * Checks how pixels travel between device contexts, and between DIB memory and a device context. A
 * typical test fills a source and a target with known colours, makes one transfer, and reads back
 * pixels on both sides of each boundary that matters. Two conventions run through the expected
 * values: a COLORREF keeps red in its low byte while DIB memory starts with blue, and a DIB of
 * positive height stores its bottom row first. Bitmaps made by hand are deleted only after the DC
 * that holds them, because GDI does not delete a bitmap that is still selected.
 */
#include "GdiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(Blit, RasterOperationsMixPatternSourceAndDestination)
{
    // The red bytes 0xf0, 0xaa and 0x3c together run through all eight combinations of a pattern,
    // a source and a destination bit. An operation with a different truth table therefore gives a
    // different red: P ^ S ^ D, for example, must give 0x66.
    const uint32_t P = 0x00f0cc0fu, S = 0x00aa55ffu, D = 0x003c3c96u; // as 0x00RRGGBB
    struct Case { DWORD rop; uint32_t expected; const char* name; };
    const Case cases[] = {
        { SRCCOPY, S, "SRCCOPY" }, { SRCAND, S & D, "SRCAND" }, { SRCPAINT, S | D, "SRCPAINT" },
        { SRCINVERT, S ^ D, "SRCINVERT" }, { SRCERASE, S & ~D, "SRCERASE" }, { NOTSRCCOPY, ~S, "NOTSRCCOPY" },
        { NOTSRCERASE, ~(S | D), "NOTSRCERASE" }, { MERGECOPY, P & S, "MERGECOPY" }, { MERGEPAINT, ~S | D, "MERGEPAINT" },
        { PATCOPY, P, "PATCOPY" }, { PATPAINT, P | ~S | D, "PATPAINT" }, { PATINVERT, P ^ D, "PATINVERT" },
        { DSTINVERT, ~D, "DSTINVERT" }, { BLACKNESS, 0, "BLACKNESS" }, { WHITENESS, 0xffffff, "WHITENESS" },
        { 0x00B8074Au, ((P ^ D) & S) ^ P, "PSDPxax" }, { 0x00E20746u, ((P ^ D) & S) ^ D, "DSPDxax" },
        { 0x00960169u, P ^ S ^ D, "DPSxx (generic)" },
    };
    // Swaps red and blue, since the table is written as 0x00RRGGBB: P, 0x00f0cc0f, becomes the
    // COLORREF 0x000fccf0.
    auto colorref = [](uint32_t rgb) { return RGB((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); };
    DibCanvas src(4, 4), dest(4, 4);
    src.Fill(colorref(S));
    HBRUSH brush = CreateSolidBrush(colorref(P));
    // The selected brush supplies P, so it has to stay in the DC for the whole loop.
    SelectObject(dest.dc, brush);
    for (const Case& c : cases) {
        // Each operation needs D afresh, because the one before left its own result in the
        // rectangle.
        dest.Fill(colorref(D));
        ASSERT_TRUE(BitBlt(dest.dc, 1, 1, 2, 2, src.dc, 0, 0, c.rop)) << c.name;
        // The complements in the table also set bits 24 to 31, which are no part of the colour, so
        // they are masked off.
        EXPECT_EQ(dest.Pixel(1, 1), colorref(c.expected & 0xffffff)) << c.name;
        EXPECT_EQ(dest.Pixel(0, 0), colorref(D)) << c.name << " outside the rectangle";
    }
    // A brush cannot be deleted properly while it is selected, so a stock brush takes its place
    // first.
    SelectObject(dest.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(Blit, MonochromeSourcesTakeTheDestinationColoursAndInvertTwiceToNothing)
{
    // A 1-bit device-dependent bitmap: a checkerboard 8 x 2.
    const uint8_t rows[] = { 0xaa, 0x00, 0x55, 0x00 }; // rows padded to 2 bytes
    // The highest bit is the leftmost pixel: 0xaa makes pixel (0, 0) a 1 and pixel (1, 0) a 0, and
    // 0x55 reverses that in the second row.
    HBITMAP mono = CreateBitmap(8, 2, 1, 1, rows);
    HDC monoDc = CreateCompatibleDC(nullptr);
    SelectObject(monoDc, mono);

    DibCanvas dest(8, 2);
    dest.Fill(RGB(10, 200, 30));
    SetTextColor(dest.dc, RGB(255, 0, 0));
    SetBkColor(dest.dc, RGB(0, 0, 255));
    BitBlt(dest.dc, 0, 0, 8, 2, monoDc, 0, 0, SRCCOPY);
    EXPECT_EQ(dest.Pixel(0, 0), RGB(0, 0, 255)) << "1 bits take the background colour";
    EXPECT_EQ(dest.Pixel(1, 0), RGB(255, 0, 0)) << "0 bits take the text colour";

    dest.Fill(RGB(10, 200, 30));
    std::vector<uint32_t> before(static_cast<uint32_t*>(dest.raw), static_cast<uint32_t*>(dest.raw) + 16);
    BitBlt(dest.dc, 0, 0, 8, 2, monoDc, 0, 0, SRCINVERT);
    // Without this check a blit that did nothing would pass the round trip below.
    EXPECT_NE(dest.At(0, 0) & 0xffffff, before[0] & 0xffffff);
    BitBlt(dest.dc, 0, 0, 8, 2, monoDc, 0, 0, SRCINVERT);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(static_cast<uint32_t*>(dest.raw)[i] & 0xffffff, before[size_t(i)] & 0xffffff) << i;

    // Inverting the monochrome bitmap itself twice leaves its bits.
    HBITMAP other = CreateBitmap(8, 2, 1, 1, rows);
    HDC otherDc = CreateCompatibleDC(nullptr);
    SelectObject(otherDc, other);
    // The two bitmaps start out equal, so the first XOR clears every bit (0xaa ^ 0xaa = 0) and the
    // second brings the pattern back.
    BitBlt(otherDc, 0, 0, 8, 2, monoDc, 0, 0, SRCINVERT);
    uint8_t bits[4] {};
    GetBitmapBits(other, sizeof bits, bits);
    EXPECT_EQ(bits[0], 0x00);
    BitBlt(otherDc, 0, 0, 8, 2, monoDc, 0, 0, SRCINVERT);
    GetBitmapBits(other, sizeof bits, bits);
    EXPECT_EQ(bits[0], 0xaa);
    EXPECT_EQ(bits[2], 0x55);

    // A colour source becomes white where it has the source's background colour: a mask.
    DibCanvas colour(8, 2);
    colour.Fill(RGB(1, 2, 3));
    SetPixel(colour.dc, 3, 1, RGB(9, 9, 9));
    // The colour that counts is the one set on the source DC, not on the monochrome target's.
    SetBkColor(colour.dc, RGB(1, 2, 3));
    BitBlt(otherDc, 0, 0, 8, 2, colour.dc, 0, 0, SRCCOPY);
    GetBitmapBits(other, sizeof bits, bits);
    EXPECT_EQ(bits[0], 0xff);
    // Byte 2 begins the second row. Pixel 3 there is not the background colour, so its bit, 0x80
    // >> 3 = 0x10, is clear: 0xff - 0x10 = 0xef.
    EXPECT_EQ(bits[2], 0xef);

    DeleteDC(otherDc);
    DeleteDC(monoDc);
    DeleteObject(other);
    DeleteObject(mono);
}

TEST(Blit, StretchMirrorsWithNegativeExtents)
{
    DibCanvas src(2, 1), dest(4, 2);
    SetPixel(src.dc, 0, 0, RGB(255, 0, 0));
    SetPixel(src.dc, 1, 0, RGB(0, 0, 255));
    // Each source pixel becomes a 2 x 2 block, so the colours meet between columns 1 and 2, where
    // both checks look.
    StretchBlt(dest.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dest.Pixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(dest.Pixel(2, 0), RGB(0, 0, 255));
    // Starting at column 3 with width -4, the target runs down to column 0, so the red source
    // column 0 lands on columns 3 and 2.
    StretchBlt(dest.dc, 3, 0, -4, 2, src.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(dest.Pixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(dest.Pixel(3, 1), RGB(255, 0, 0));
}

TEST(Blit, AlphaBlendHonoursPerPixelAndConstantAlpha)
{
    DibCanvas src(3, 1), dest(3, 1);
    dest.Fill(RGB(0, 0, 200));
    src.At(0, 0) = 0x00000000u;             // alpha 0: leaves the destination
    src.At(1, 0) = 0xff00ff00u;             // alpha 255: replaces it
    // Premultiplied means that the green is added as it stands: 128 + 0. The destination's blue
    // keeps (255 - 128) / 255 of its 200, about 100.
    src.At(2, 0) = 0x80008000u;             // premultiplied half green
    BLENDFUNCTION blend { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
    ASSERT_TRUE(AlphaBlend(dest.dc, 0, 0, 3, 1, src.dc, 0, 0, 3, 1, blend));
    EXPECT_EQ(dest.Pixel(0, 0), RGB(0, 0, 200));
    EXPECT_EQ(dest.Pixel(1, 0), RGB(0, 255, 0));
    COLORREF half = dest.Pixel(2, 0);
    EXPECT_NEAR(GetGValue(half), 128, 2);
    EXPECT_NEAR(GetBValue(half), 100, 2);

    // Constant alpha without per-pixel alpha: a straight mix.
    dest.Fill(RGB(0, 0, 200));
    src.Fill(RGB(200, 0, 0));
    // With no AC_SRC_ALPHA the source's fourth byte plays no part and 128 weighs the whole
    // picture: red 200 * 128 / 255 and blue 200 * 127 / 255 are both about 100.
    blend = BLENDFUNCTION { AC_SRC_OVER, 0, 128, 0 };
    AlphaBlend(dest.dc, 0, 0, 3, 1, src.dc, 0, 0, 3, 1, blend);
    EXPECT_NEAR(GetRValue(dest.Pixel(1, 0)), 100, 2);
    EXPECT_NEAR(GetBValue(dest.Pixel(1, 0)), 100, 2);

    // Columns 1 to 3 are asked for, but the last one is 2. The call has to fail rather than cut
    // the rectangle down.
    EXPECT_FALSE(AlphaBlend(dest.dc, 0, 0, 3, 1, src.dc, 1, 0, 3, 1, blend)) << "source beyond its bitmap";
}

TEST(Blit, TransparentBltSkipsTheKeyColour)
{
    DibCanvas src(4, 4), dest(8, 8);
    src.Fill(RGB(255, 0, 255));
    SetPixel(src.dc, 1, 1, RGB(0, 128, 0));
    dest.Fill(RGB(50, 50, 50));
    // At twice the size, source pixel (1, 1) covers target pixels 2 and 3 both ways. The checks at
    // (2, 2) and (3, 3) take its two corners, and (4, 4) is already key colour again.
    TransparentBlt(dest.dc, 0, 0, 8, 8, src.dc, 0, 0, 4, 4, RGB(255, 0, 255));
    EXPECT_EQ(dest.Pixel(0, 0), RGB(50, 50, 50));
    EXPECT_EQ(dest.Pixel(2, 2), RGB(0, 128, 0));
    EXPECT_EQ(dest.Pixel(3, 3), RGB(0, 128, 0));
    EXPECT_EQ(dest.Pixel(4, 4), RGB(50, 50, 50));
}

TEST(Blit, GradientFillRunsFromTheFirstColourToTheSecond)
{
    DibCanvas c(100, 10);
    // Vertex colours have 16 bits a channel, so 0xff00 stands for 255. The second vertex lies just
    // past the area painted: column 99 and row 9 are the last ones.
    TRIVERTEX v[2] = { { 0, 0, 0xff00, 0, 0, 0 }, { 100, 10, 0, 0, 0xff00, 0 } };
    GRADIENT_RECT r { 0, 1 };
    ASSERT_TRUE(GradientFill(c.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(c.Pixel(0, 5), RGB(255, 0, 0));
    EXPECT_EQ(c.Pixel(99, 5), RGB(0, 0, 255));
    COLORREF middle = c.Pixel(50, 5);
    // Halfway, both channels are near 127; the tolerance leaves room for how the steps are counted
    // and rounded.
    EXPECT_NEAR(GetRValue(middle), 127, 3);
    EXPECT_NEAR(GetBValue(middle), 127, 3);

    ASSERT_TRUE(GradientFill(c.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_V));
    EXPECT_EQ(c.Pixel(50, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.Pixel(50, 9), RGB(0, 0, 255));

    GRADIENT_RECT bad { 0, 7 };
    EXPECT_FALSE(GradientFill(c.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_H)) << "vertex index beyond the array";
}

TEST(Dib, StretchDIBitsAndDIBitsRoundTripBottomUpRows)
{
    // A 2 x 3 bottom-up 24-bit DIB: rows padded to 8 bytes, the bottom row first.
    BITMAPINFO info {};
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 3;
    info.bmiHeader.biBitCount = 24;
    uint8_t bits[24] {};
    // Takes red, green, blue but stores blue first, as 24-bit DIBs do. The row is counted from the
    // bottom, which is its order in memory.
    auto set = [&](int x, int rowFromBottom, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = bits + rowFromBottom * 8 + 3 * x;
        p[0] = b, p[1] = g, p[2] = r;
    };
    set(0, 0, 255, 0, 0);   // bottom-left red
    set(1, 2, 0, 0, 255);   // top-right blue
    DibCanvas c(2, 3);
    // The result is the number of source rows copied, here all 3.
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 2, 3, 0, 0, 2, 3, bits, &info, DIB_RGB_COLORS, SRCCOPY), 3);
    EXPECT_EQ(c.Pixel(0, 2), RGB(255, 0, 0));
    EXPECT_EQ(c.Pixel(1, 0), RGB(0, 0, 255));

    // ySrc counts from the bottom: the bottom row alone.
    DibCanvas one(2, 1);
    StretchDIBits(one.dc, 0, 0, 2, 1, 0, 0, 2, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(one.Pixel(0, 0), RGB(255, 0, 0));

    // Back out as a bottom-up DIB: the same bytes.
    BITMAPINFO query {};
    query.bmiHeader.biWidth = 2;
    query.bmiHeader.biHeight = 3;
    query.bmiHeader.biBitCount = 24;
    uint8_t out[24] {};
    ASSERT_EQ(GetDIBits(c.dc, c.bitmap, 0, 3, out, &query, DIB_RGB_COLORS), 3);
    // Compares the 6 colour bytes of each row and passes over the 2 bytes of padding.
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(out[row * 8 + i], bits[row * 8 + i]) << row << ":" << i;
    // GetDIBits fills in the image size, padding included: 3 rows of 8 bytes.
    EXPECT_EQ(query.bmiHeader.biSizeImage, 24u);

    // And in again through SetDIBits into a device-dependent bitmap.
    HBITMAP ddb = CreateCompatibleBitmap(c.dc, 2, 3);
    // SetDIBits requires that the bitmap is not selected into a DC, so it is selected only
    // afterwards, for reading.
    EXPECT_EQ(SetDIBits(c.dc, ddb, 0, 3, bits, &info, DIB_RGB_COLORS), 3);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, ddb);
    EXPECT_EQ(GetPixel(dc, 0, 2), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 255));
    DeleteDC(dc);
    DeleteObject(ddb);
}

TEST(Dib, StretchDIBitsReadsAnInnerRectangleOfEveryDepthAndBlackOutside)
{
    // 4 x 3 bottom-up DIBs whose pixel (x, y from the top) is colour 4y + x.
    auto colour = [](int index) { return RGB(index * 20, 255 - index * 20, index * 7); };
    // BITMAPINFO declares a single colour entry, so this struct puts a full table behind the
    // header and is cast where it is passed.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info8 {};
    info8.header.biSize = sizeof(BITMAPINFOHEADER);
    info8.header.biWidth = 4;
    info8.header.biHeight = 3;
    info8.header.biBitCount = 8;
    info8.header.biClrUsed = 12;
    uint8_t bits8[12] {};
    BITMAPINFO info24 {};
    info24.bmiHeader = info8.header;
    info24.bmiHeader.biBitCount = 24;
    // A 24-bit DIB has no colour table here, so the count copied from the 8-bit header is cleared.
    info24.bmiHeader.biClrUsed = 0;
    uint8_t bits24[3 * 12] {}; // rows of 12 bytes, no padding needed
    for (int index = 0; index < 12; ++index) {
        const COLORREF c = colour(index);
        info8.colors[index] = RGBQUAD { GetBValue(c), GetGValue(c), GetRValue(c), 0 };
        const int x = index % 4;
        // Index 6, for example, is x = 2 in row 1 from the top, which is also row 1 from the
        // bottom, so it goes to bits8[1 * 4 + 2].
        const int rowFromBottom = 2 - index / 4;
        bits8[rowFromBottom * 4 + x] = uint8_t(index);
        uint8_t* p = bits24 + rowFromBottom * 12 + 3 * x;
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
    struct Case {
        const char* name;
        const BITMAPINFO* info;
        const void* bits;
    };
    const Case cases[] = {
        { "8 bits", reinterpret_cast<const BITMAPINFO*>(&info8), bits8 },
        { "24 bits", &info24, bits24 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 2 x 2 block from (1, 0) at the top: ySrc counts from the bottom row.
        DibCanvas inner(2, 2);
        // ySrc = 1 with height 2 takes rows 1 and 2 from the bottom, the upper two of three. From
        // x = 1 that gives colours 1 and 2 above 5 and 6.
        ASSERT_TRUE(StretchDIBits(inner.dc, 0, 0, 2, 2, 1, 1, 2, 2, c.bits, c.info, DIB_RGB_COLORS, SRCCOPY));
        EXPECT_EQ(inner.Pixel(0, 0), colour(1));
        EXPECT_EQ(inner.Pixel(1, 0), colour(2));
        EXPECT_EQ(inner.Pixel(0, 1), colour(5));
        EXPECT_EQ(inner.Pixel(1, 1), colour(6));
        // Reaching past the right edge: what is not in the DIB is black.
        DibCanvas past(2, 1);
        // The fill is not black, so the black expected below must have been written by the call
        // and not left over.
        past.Fill(RGB(1, 2, 3));
        StretchDIBits(past.dc, 0, 0, 2, 1, 3, 2, 2, 1, c.bits, c.info, DIB_RGB_COLORS, SRCCOPY);
        EXPECT_EQ(past.Pixel(0, 0), colour(3));
        EXPECT_EQ(past.Pixel(1, 0), RGB(0, 0, 0));
    }
}

TEST(Dib, StretchDIBitsCopiesKeepToTheClipAndReadTheirOwnTargetBeforeWriting)
{
    // A 4 x 2 bottom-up 24-bit picture whose pixel (x, y) is colour 4y + x.
    auto colour = [](int index) { return RGB(10 + index * 20, 200 - index * 20, index * 7); };
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 24;
    uint8_t bits[2 * 12] {};
    for (int index = 0; index < 8; ++index) {
        // Four pixels take exactly 12 bytes, so rows need no padding. Index 5 is the second pixel
        // of the lower row, which comes first in memory: offset 3.
        uint8_t* p = bits + (1 - index / 4) * 12 + 3 * (index % 4);
        const COLORREF c = colour(index);
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
    // Into a window-like target moved by its viewport origin, with a hole in its clip.
    DibCanvas target(6, 3);
    target.Fill(RGB(1, 2, 3));
    SetViewportOrgEx(target.dc, 1, 1, nullptr);
    // The rectangle is given in logical coordinates, so the origin set above moves it as well, and
    // its right and bottom edges are exclusive.
    ExcludeClipRect(target.dc, 1, 0, 2, 1); // device (2, 1)
    // Both rows are reported although the clip holds back one pixel.
    EXPECT_EQ(StretchDIBits(target.dc, 0, 0, 4, 2, 0, 0, 4, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    // The origin and the clip are put back before the checks, so that reading through the DC uses
    // device coordinates and reaches the hole too.
    SetViewportOrgEx(target.dc, 0, 0, nullptr);
    SelectClipRgn(target.dc, nullptr);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The picture covers device columns 1 to 4 and rows 1 and 2. Device (4, 2) shows
            // colour 4 * 1 + 3 = 7.
            const bool copied = x >= 1 && x < 5 && y >= 1 && !(x == 2 && y == 1);
            EXPECT_EQ(target.Pixel(x, y), copied ? colour(4 * (y - 1) + x - 1) : RGB(1, 2, 3)) << x << "," << y;
        }
    }

    // A picture drawn over itself (its own bits selected in the target, a
    // layout painted in place and read pixel by pixel) is read before any of
    // it is written: a row moved right by one.
    struct {
        // With BI_BITFIELDS the three channel masks directly follow the header, in the order red,
        // green, blue.
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } fields {};
    fields.header.biSize = sizeof(BITMAPINFOHEADER);
    fields.header.biWidth = 4;
    // A negative height makes the rows top-down.
    fields.header.biHeight = -1;
    fields.header.biBitCount = 32;
    fields.header.biCompression = BI_BITFIELDS;
    fields.masks[0] = 0xff0000, fields.masks[1] = 0xff00, fields.masks[2] = 0xff;
    const auto* fieldsInfo = reinterpret_cast<const BITMAPINFO*>(&fields);
    void* raw = nullptr;
    HBITMAP own = CreateDIBSection(nullptr, fieldsInfo, DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_NE(own, nullptr);
    for (int x = 0; x < 4; ++x) {
        const COLORREF c = colour(x);
        static_cast<uint32_t*>(raw)[x] = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, own);
    // Source and target overlap in the same memory. Copying pixel by pixel from the left would
    // spread colour 0 over columns 1 to 3; reading everything first gives 0, 0, 1, 2.
    StretchDIBits(dc, 1, 0, 3, 1, 0, 0, 3, 1, raw, fieldsInfo, DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(GetPixel(dc, 0, 0), colour(0));
    EXPECT_EQ(GetPixel(dc, 1, 0), colour(0));
    EXPECT_EQ(GetPixel(dc, 2, 0), colour(1));
    EXPECT_EQ(GetPixel(dc, 3, 0), colour(2));
    DeleteDC(dc);
    DeleteObject(own);
}
