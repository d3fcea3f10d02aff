/*
 * Pins down the memory layout of TImage and the attribute store of TObject. Pictures are created
 * blank, for overwriting, from a header and by copying, and each way must lead to the same
 * bottom-up rows padded to four bytes. Other code reads whole rows and the header directly, so a
 * change in stride, row order or padding shows up here first.
 */
#include "TestPictures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace duzotest;

TEST(TImageTest, CreateGivesPaddedBottomUpRowsForEveryFormat)
{
    struct Case {
        int format;
        int bits;
        // Rows are rounded up to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes and
        // are stored in 16, and 5 pixels of 1 bit take 1 byte and are stored in 4.
        LONG stride; // for width 5
        int palette;
        BYTE fourth; // initial fourth byte of 32-bit pictures
    };
    const Case cases[] = {
        { DUZO_PF_1BIT, 1, 4, 2, 0 },   { DUZO_PF_4BIT, 4, 4, 16, 0 },   { DUZO_PF_8BIT, 8, 8, 256, 0 },
        { DUZO_PF_GREY8, 8, 8, 256, 0 }, { DUZO_PF_24BIT, 24, 16, 0, 0 }, { DUZO_PF_32BIT, 32, 20, 0, 0 },
        { DUZO_PF_32BIT_COVERAGE, 32, 20, 0, 255 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TImage image;
        ASSERT_TRUE(image.Create(5, 3, c.format));
        EXPECT_EQ(image.GetBitCount(), c.bits);
        EXPECT_EQ(image.GetWidthBytes(), c.stride);
        EXPECT_EQ(image.GetSize(), DWORD(c.stride * 3));
        EXPECT_EQ(image.GetPaletteCount(), c.palette);
        const BITMAPINFOHEADER* h = image.GetBITMAPINFOHEADER();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biWidth, 5);
        EXPECT_EQ(h->biHeight, 3); // positive: bottom-up
        EXPECT_EQ(h->biBitCount, c.bits);
        EXPECT_EQ(h->biClrUsed, DWORD(c.palette));
        // Row 0 from the top is the last stored row.
        EXPECT_EQ(image.GetLine(0), image.GetBits() + 2 * c.stride);
        // The bottom row comes first in memory. Rows outside 0 to 2 give a null pointer instead of
        // an address beyond the pixels.
        EXPECT_EQ(image.GetLine(2), image.GetBits());
        EXPECT_EQ(image.GetLine(3), nullptr);
        EXPECT_EQ(image.GetLine(-1), nullptr);
        if (c.bits == 32) {
            // The fourth byte of the last pixel in the middle row, at offset 19 of 20: 255 stands
            // for no coverage yet, and plain 32-bit pictures start at 0.
            EXPECT_EQ(image.GetLine(1)[4 * 4 + 3], c.fourth);
        }
    }
}

TEST(TImageTest, CreateRefusesEmptyHugeAndUnknown)
{
    TImage image;
    EXPECT_FALSE(image.Create(0, 10, 24));
    EXPECT_FALSE(image.Create(10, -1, 24));
    EXPECT_FALSE(image.Create(10, 10, 7));
    EXPECT_FALSE(image.Create(30000, 30000, 24)); // 900 megapixels, above the limit
    // After four refusals the picture must still be empty, with neither pixels nor a header to
    // read.
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_EQ(image.GetBITMAPINFOHEADER(), nullptr);
}

// A picture made for overwriting has the layout of a blank one, and the row
// padding that no pixel covers is zero even when the memory held something
// else: encoders and comparisons read whole rows.
TEST(TImageTest, CreateForOverwriteKeepsTheLayoutAndClearsThePadding)
{
    // A width of 1001 leaves different amounts of padding: 3 bytes at 8 bits (1001 of 1004), 1
    // byte at 24 bits (3003 of 3004) and none at 32 bits.
    for (int format : { DUZO_PF_8BIT, DUZO_PF_24BIT, DUZO_PF_32BIT }) {
        SCOPED_TRACE(format);
        TImage blank;
        ASSERT_TRUE(blank.Create(1001, 7, format));
        TImage image;
        {
            // Leave bytes of 0xAB behind where the next picture is likely to land.
            TImage dirty;
            ASSERT_TRUE(dirty.Create(1001, 7, format));
            // The dirty picture is freed at the end of this block, before the next one asks for
            // memory of the same size.
            std::memset(dirty.GetBits(), 0xAB, dirty.GetSize());
        }
        ASSERT_TRUE(image.CreateForOverwrite(1001, 7, format));
        EXPECT_EQ(image.GetWidthBytes(), blank.GetWidthBytes());
        EXPECT_EQ(image.GetSize(), blank.GetSize());
        EXPECT_EQ(image.GetPaletteCount(), blank.GetPaletteCount());
        EXPECT_EQ(std::memcmp(image.GetBITMAPINFOHEADER(), blank.GetBITMAPINFOHEADER(), sizeof(BITMAPINFOHEADER)), 0);
        // The count of bytes that pixels cover; everything from here to the stride is padding. At
        // 24 bits that is 1001 * 24 / 8 = 3003.
        const LONG used = 1001 * image.GetBitCount() / 8;
        for (LONG y = 0; y < 7; ++y)
            for (LONG x = used; x < image.GetWidthBytes(); ++x)
                ASSERT_EQ(image.GetLine(y)[x], 0) << "row " << y << " byte " << x;
    }
    TImage image;
    EXPECT_FALSE(image.CreateForOverwrite(30000, 30000, 24));
    EXPECT_FALSE(image.IsValid());
}

TEST(TImageTest, CreateFromHeaderTakesSizeAndPalette)
{
    // The palette has to follow the header directly in memory, because Create gets just the
    // header's address and finds the colours behind it.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } info {};
    info.h.biWidth = 9;
    info.h.biHeight = -4; // top-down headers still make our bottom-up picture
    info.h.biBitCount = 1;
    info.h.biClrUsed = 2;
    info.colours[0] = RGBQUAD { 1, 2, 3, 0 };
    info.colours[1] = RGBQUAD { 4, 5, 6, 0 };
    TImage image;
    ASSERT_TRUE(image.Create(&info.h));
    EXPECT_EQ(image.GetWidth(), 9);
    EXPECT_EQ(image.GetHeight(), 4);
    // RGBQUAD is ordered blue, green, red, so the third number of the second colour is its red.
    EXPECT_EQ(image.GetPalette()[1].rgbRed, 6);
    const auto* bi = image.GetBITMAPINFO();
    EXPECT_EQ(bi->bmiColors[0].rgbGreen, 2);
}

TEST(TImageTest, CopyAndAssignmentAreDeep)
{
    TImage a = Pattern(7, 5);
    a.AddInt32("real_width", 700);
    TImage b(a);
    TImage c;
    c = a;
    // Flipping every bit guarantees a different byte, so a copy that shared its pixels with `a`
    // would change along with it.
    a.GetLine(0)[0] ^= 0xFF;
    EXPECT_NE(b.GetLine(0)[0], a.GetLine(0)[0]);
    EXPECT_TRUE(SamePixels(b, c));
    EXPECT_EQ(b.FindInt32("real_width"), 700);
    EXPECT_EQ(c.FindInt32("real_width"), 700);
    // An assignment that released its own pixels before copying would lose the picture here.
    c = c; // self-assignment keeps the picture
    EXPECT_TRUE(SamePixels(b, c));
}

// Each attribute is found through the getter of its own type; asking for another type gives the
// default or null, not a converted value.
TEST(TObjectTest, AttributesKeepTheirTypes)
{
    TObject o;
    o.AddInt32("color_key", 3);
    o.AddString("maker", "VELK");
    const BYTE bytes[] = { 1, 2, 3 };
    o.AddItem("enhanced_meta_file", bytes, sizeof bytes);
    EXPECT_TRUE(o.ExistsAttr("color_key"));
    EXPECT_EQ(o.FindInt32("color_key", -1), 3);
    EXPECT_EQ(o.FindInt32("maker", -1), -1); // not an integer
    EXPECT_STREQ(o.FindString("maker"), "VELK");
    EXPECT_EQ(o.FindString("color_key"), nullptr);
    size_t size = 0;
    const void* found = o.FindItem("enhanced_meta_file", &size);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(static_cast<const BYTE*>(found)[2], 3);
    TObject copy;
    // Set before the copy to show that CopyAttr replaces the attributes already there instead of
    // adding to them.
    copy.AddInt32("stale", 1);
    copy.CopyAttr(&o);
    EXPECT_FALSE(copy.ExistsAttr("stale"));
    EXPECT_STREQ(copy.FindString("maker"), "VELK");
    o.RemoveAttr("maker");
    EXPECT_FALSE(o.ExistsAttr("maker"));
}
