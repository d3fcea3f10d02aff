/*
 * Checks the picture effects on pictures small enough to work out by hand: resizing, turning,
 * depth conversion, blurring, alpha blending, scaling into a region and turning a colour key into
 * transparency. Grey builds an 8-bit picture from a list of values and Values reads one back in
 * the same top-row-first order, so that inputs and expected results can both stand as plain lists.
 * Pictures where the exact colours do not matter come from Pattern. The tests share no state, and
 * most effects change the picture they are given, so a comparison needs its own copy or a second
 * picture.
 */
#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace duzotest;

namespace {

// The list is indexed without a check, so it needs at least width * height values.
TImage Grey(LONG width, LONG height, std::vector<BYTE> values) // top row first
{
    TImage image;
    image.Create(width, height, DUZO_PF_GREY8);
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x)
            image.GetLine(y)[x] = values[size_t(y * width + x)];
    return image;
}

// Takes the first byte of each pixel, so a 24- or 32-bit picture yields one channel and not the
// whole colour. Pixels must be at least 8 bits, or the step between them becomes 0.
std::vector<BYTE> Values(const TImage& image)
{
    std::vector<BYTE> out;
    for (LONG y = 0; y < image.GetHeight(); ++y)
        for (LONG x = 0; x < image.GetWidth(); ++x)
            out.push_back(image.GetLine(y)[x * (image.GetBitCount() / 8)]);
    return out;
}

} // namespace

TEST(EffectTest, ResizeAveragesAreasWhenShrinkingAndInterpolatesWhenGrowing)
{
    // Each result pixel is the mean of a 2 x 2 block: (0 + 100 + 200 + 100) / 4 = 100 and (10 + 30
    // + 50 + 70) / 4 = 40.
    TImage shrink = Grey(4, 2, { 0, 100, 10, 30, 200, 100, 50, 70 });
    ASSERT_TRUE(TEffectImage::Resize(&shrink, 2, 1));
    EXPECT_EQ(Values(shrink), (std::vector<BYTE> { 100, 40 }));

    // Pixel centres are what line up: the four new pixels fall at -0.25, 0.25, 0.75 and 1.25 in
    // the source. The outer two are held to the ends, the inner two give 63.75 and 191.25, rounded
    // to 64 and 191.
    TImage grow = Grey(2, 1, { 0, 255 });
    ASSERT_TRUE(TEffectImage::Resize(&grow, 4, 1));
    EXPECT_EQ(Values(grow), (std::vector<BYTE> { 0, 64, 191, 255 }));

    // A flat picture stays flat through any mix of shrinking and growing.
    TImage flat;
    flat.Create(7, 5, DUZO_PF_24BIT);
    std::memset(flat.GetBits(), 77, flat.GetSize());
    // The target's own size sets the scale: 7 to 3 shrinks across while 5 to 11 grows down, so
    // both methods meet in one call.
    TImage target;
    target.Create(3, 11, DUZO_PF_24BIT);
    ASSERT_TRUE(TEffectImage::Resize(&target, &flat));
    for (BYTE v : Values(target))
        EXPECT_EQ(v, 77);
}

TEST(EffectTest, ResizeIntoAnotherFormatConvertsTheSource)
{
    TImage source = Grey(2, 2, { 10, 10, 10, 10 });
    TImage target;
    target.Create(4, 4, DUZO_PF_32BIT);
    ASSERT_TRUE(TEffectImage::Resize(&target, &source));
    EXPECT_EQ(target.GetLine(3)[3 * 4 + 2], 10);
    TImage in = Pattern(5, 5);
    // Attributes have to survive a resize in place: real_width still says 500 when the picture is
    // 1 pixel wide.
    in.AddInt32("real_width", 500);
    ASSERT_TRUE(TEffectImage::Resize(&in, 0, -3)); // sides are raised to 1
    EXPECT_EQ(in.GetWidth(), 1);
    EXPECT_EQ(in.FindInt32("real_width"), 500);
}

TEST(EffectTest, ResizeToRgb32ScalesAnAreaTopRowFirstAsResizeDoes)
{
    // The area scaled into 32-bit rows gives the pixels Resize gives the same
    // area cut out, top row first, with 255 in the fourth byte, from 24 and 32
    // bits alike.
    struct Case {
        int format;
        RECT area;
        LONG width, height;
    } cases[] = {
        { DUZO_PF_24BIT, { 0, 0, 9, 7 }, 20, 15 },  // grown
        { DUZO_PF_24BIT, { 2, 1, 8, 6 }, 3, 2 },    // an area, shrunk
        { DUZO_PF_32BIT, { 1, 3, 9, 7 }, 13, 5 },   // 32 bits, grown across
        { DUZO_PF_24BIT, { -4, -4, 40, 40 }, 9, 7 }, // clipped to the picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area.left * 100 + c.width);
        const TImage picture = Pattern(9, 7, c.format);
        // The same clipping done by hand: -4..40 becomes 0..9 across and 0..7 down, and that
        // clipped part is expected to fill the whole result.
        const LONG left = std::max<LONG>(c.area.left, 0), top = std::max<LONG>(c.area.top, 0);
        const LONG right = std::min<LONG>(c.area.right, 9), bottom = std::min<LONG>(c.area.bottom, 7);
        TImage cut;
        cut.Create(right - left, bottom - top, c.format);
        for (LONG y = top; y < bottom; ++y)
            std::memcpy(cut.GetLine(y - top), picture.GetLine(y) + left * (picture.GetBitCount() / 8),
                        size_t(right - left) * (picture.GetBitCount() / 8));
        TImage expected;
        expected.Create(c.width, c.height, c.format);
        ASSERT_TRUE(TEffectImage::Resize(&expected, &cut));
        const LONG stride = c.width * 4 + 8; // rows may be further apart than their pixels
        // The filler shows up stray writes: at width 20 a row is 88 bytes apart with 80 of pixels,
        // and the last 8 must keep 0x5A.
        std::vector<BYTE> rows(size_t(stride) * c.height, 0x5A);
        ASSERT_TRUE(TEffectImage::ResizeToRgb32(picture, c.area, rows.data(), stride, c.width, c.height));
        const int bytes = expected.GetBitCount() / 8;
        for (LONG y = 0; y < c.height; ++y)
            for (LONG x = 0; x < c.width; ++x) {
                const BYTE* want = expected.GetLine(y) + x * bytes;
                const BYTE* got = rows.data() + size_t(y) * stride + size_t(x) * 4;
                ASSERT_EQ(got[0], want[0]) << x << "," << y;
                ASSERT_EQ(got[1], want[1]) << x << "," << y;
                ASSERT_EQ(got[2], want[2]) << x << "," << y;
                ASSERT_EQ(got[3], 255) << x << "," << y;
            }
        EXPECT_EQ(rows[size_t(stride) - 1], 0x5A) << "nothing written past a row's pixels";
    }
    // 64 bytes hold 4 rows of 4 pixels at the tightest stride, 16. The last call below passes 8,
    // which would make the rows overlap.
    std::vector<BYTE> rows(4 * 4 * 4);
    EXPECT_FALSE(TEffectImage::ResizeToRgb32(Grey(2, 2, { 1, 2, 3, 4 }), RECT { 0, 0, 2, 2 }, rows.data(), 16, 4, 4))
        << "8-bit pictures are not taken";
    EXPECT_FALSE(TEffectImage::ResizeToRgb32(Pattern(4, 4), RECT { 5, 5, 8, 8 }, rows.data(), 16, 4, 4))
        << "an area outside the picture";
    EXPECT_FALSE(TEffectImage::ResizeToRgb32(Pattern(4, 4), RECT { 0, 0, 4, 4 }, rows.data(), 8, 4, 4))
        << "rows closer than their pixels";
}

TEST(EffectTest, OrientationCodesTurnAndMirror)
{
    // 3 x 2, top row first:  1 2 3 / 4 5 6
    const TImage picture = Grey(3, 2, { 1, 2, 3, 4, 5, 6 });
    struct Case {
        int code;
        LONG width;
        std::vector<BYTE> expected;
    };
    // Codes 5 to 8 swap the sides, so their lists read as 3 rows of 2. Code 6 turns right: the
    // left column read upwards, 4 1, becomes the top row.
    const Case cases[] = {
        { 1, 3, { 1, 2, 3, 4, 5, 6 } }, { 2, 3, { 3, 2, 1, 6, 5, 4 } }, { 3, 3, { 6, 5, 4, 3, 2, 1 } },
        { 4, 3, { 4, 5, 6, 1, 2, 3 } }, { 5, 2, { 1, 4, 2, 5, 3, 6 } }, { 6, 2, { 4, 1, 5, 2, 6, 3 } },
        { 7, 2, { 6, 3, 5, 2, 4, 1 } }, { 8, 2, { 3, 6, 2, 5, 1, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TImage image = picture;
        ASSERT_TRUE(TEffectImage::Rotate(&image, c.code));
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(Values(image), c.expected);
    }
    TImage left = picture, right = picture, half = picture;
    ASSERT_TRUE(TEffectImage::RotateLeft90(&left));
    ASSERT_TRUE(TEffectImage::RotateRight90(&right));
    ASSERT_TRUE(TEffectImage::RotateRight180(&half));
    // An entry sits at its code minus 1, so cases[7] is code 8; reordering the table would break
    // these three checks.
    EXPECT_EQ(Values(left), cases[7].expected);
    EXPECT_EQ(Values(right), cases[5].expected);
    EXPECT_EQ(Values(half), cases[2].expected);
    // 24- and 32-bit pixels move whole.
    TImage colour = Pattern(5, 3, DUZO_PF_32BIT), turned = colour;
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(TEffectImage::RotateRight90(&turned));
    EXPECT_TRUE(SamePixels(colour, turned));
    EXPECT_FALSE(TEffectImage::Rotate(&turned, 9));
}

TEST(EffectTest, ConvertDepthAndBlur)
{
    // The colour table has to follow the header directly in memory, two entries for 1 bit per
    // pixel.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colours[2];
    } info {};
    info.h.biWidth = 3;
    info.h.biHeight = 1;
    info.h.biBitCount = 1;
    info.colours[1] = RGBQUAD { 10, 20, 30, 0 };
    TImage mono;
    ASSERT_TRUE(mono.Create(&info.h));
    // The leftmost pixel is the highest bit, so 0x40 is the second one.
    mono.GetLine(0)[0] = 0x40; // pixel 1 set
    ASSERT_TRUE(TEffectImage::ConvertDepth(&mono, 24));
    EXPECT_EQ(mono.GetBitCount(), 24);
    // RGBQUAD lists blue, green, red, so the third byte of pixel 1 is the red 30.
    EXPECT_EQ(mono.GetLine(0)[3 + 2], 30);
    EXPECT_EQ(mono.GetLine(0)[0], 0);
    ASSERT_TRUE(TEffectImage::ConvertDepth(&mono, 8));
    EXPECT_EQ(mono.GetPixelFormat(), DUZO_PF_GREY8);
    // The weights add up to 256 and 128 rounds: (2310 + 3000 + 290 + 128) >> 8 = 22.
    EXPECT_EQ(mono.GetLine(0)[1], (30 * 77 + 20 * 150 + 10 * 29 + 128) >> 8);
    EXPECT_FALSE(TEffectImage::ConvertDepth(&mono, 16));

    // The weights are 4 for the centre, 2 for the sides and 1 for the corners, over 16: 160 gives
    // 40, 20 and 10.
    TImage spot = Grey(5, 5, std::vector<BYTE>(25, 0));
    spot.GetLine(2)[2] = 160;
    ASSERT_TRUE(TEffectImage::Blur3x3(&spot));
    EXPECT_EQ(spot.GetLine(2)[2], 40);
    EXPECT_EQ(spot.GetLine(1)[2], 20);
    EXPECT_EQ(spot.GetLine(1)[1], 10);
    EXPECT_EQ(spot.GetLine(0)[0], 0);
}

TEST(EffectTest, BltAlphaBlendsByTheFourthByteAndOpacity)
{
    struct Case {
        BYTE fourth;
        int opacity;
        int expected; // destination starts at 100, source colour 200
    };
    // The fourth byte is transparency, not opacity: 0 covers and 255 leaves the destination alone.
    // At 128 the source's share is 127 / 255, so 100 moves by about 49.8 towards 200, hence the
    // tolerance of 1.
    const Case cases[] = { { 0, 255, 200 }, { 255, 255, 100 }, { 128, 255, 150 }, { 0, 128, 150 }, { 0, 0, 100 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourth * 1000 + c.opacity);
        TImage dst, src;
        dst.Create(3, 3, DUZO_PF_24BIT);
        std::memset(dst.GetBits(), 100, dst.GetSize());
        src.Create(1, 1, DUZO_PF_32BIT);
        src.GetLine(0)[0] = src.GetLine(0)[1] = src.GetLine(0)[2] = 200;
        src.GetLine(0)[3] = c.fourth;
        ASSERT_TRUE(TAlphaBlend::BltAlpha(&dst, 1, 1, 1, 1, &src, 0, 0, c.opacity));
        EXPECT_NEAR(dst.GetLine(1)[3], c.expected, 1);
        EXPECT_EQ(dst.GetLine(0)[3], 100); // neighbours untouched
    }
    // Clipping: a source hanging over the top-left corner lands only inside.
    TImage dst, src = Pattern(4, 4, DUZO_PF_32BIT);
    // Makes the source fully opaque, so the pixel that lands can be compared exactly.
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 4; ++x)
            src.GetLine(y)[x * 4 + 3] = 0;
    dst.Create(3, 3, DUZO_PF_32BIT_COVERAGE);
    // With the corner at -2, -2, source pixel (2, 2) lands on (0, 0) and only 2 x 2 pixels fall
    // inside, which leaves (2, 2) of the target untouched.
    ASSERT_TRUE(TAlphaBlend::BltAlpha(&dst, -2, -2, 4, 4, &src, 0, 0));
    EXPECT_EQ(dst.GetLine(0)[0], src.GetLine(2)[2 * 4]);
    EXPECT_EQ(dst.GetLine(0)[3], 0);  // covered
    EXPECT_EQ(dst.GetLine(2)[2 * 4 + 3], 255); // untouched
    EXPECT_TRUE(TAlphaBlend::BltAlpha(&dst, 5, 5, 4, 4, &src, 0, 0)); // wholly outside: nothing to do
}

TEST(EffectTest, IplResizeHonoursTheRegionInStoredRows)
{
    TImage target = Grey(4, 4, std::vector<BYTE>(16, 0));
    TImage source = Grey(1, 1, { 200 });
    // Wraps the target's own pixels, so what is drawn through dst is read back from target.
    TIplImage dst(&target);
    dst.SetROI(1, 0, 2, 2); // stored rows 0..1: the bottom two lines
    ASSERT_TRUE(TIplImage::Resize(&source, dst, TIplImage::kNearest));
    EXPECT_EQ(Values(target), (std::vector<BYTE> { 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 200, 0, 0, 200, 200, 0 }));
    // Shrink into a picture not yet made halves the source.
    TImage big = Grey(4, 2, { 0, 100, 10, 30, 200, 100, 50, 70 });
    TImage half;
    ASSERT_TRUE(TIplImage::Shrink(&big, &half, 2));
    EXPECT_EQ(Values(half), (std::vector<BYTE> { 100, 40 }));
    // Different pixel sizes are refused.
    TImage colour = Pattern(2, 2);
    EXPECT_FALSE(TIplImage::Resize(&colour, &big, TIplImage::kLinear));
}

TEST(EffectTest, ColourKeyBecomesTransparency)
{
    TImage image = Grey(3, 1, { 0, 5, 9 });
    image.AddInt32("color_key", 5);
    // With -1 the key comes from the color_key attribute, and without one the call fails. The
    // pixel of value 5 becomes transparent, and the attribute goes because the fourth byte now
    // carries its meaning.
    ASSERT_TRUE(TEffectImage::ConvertIndexToAlpha(&image, -1));
    EXPECT_EQ(image.GetBitCount(), 32);
    EXPECT_EQ(image.GetLine(0)[3], 0);
    EXPECT_EQ(image.GetLine(0)[4 + 3], 255);
    EXPECT_EQ(image.GetLine(0)[8], 9);
    EXPECT_FALSE(image.ExistsAttr("color_key"));
    TImage noKey = Grey(1, 1, { 0 });
    EXPECT_FALSE(TEffectImage::ConvertIndexToAlpha(&noKey, -1));
}
