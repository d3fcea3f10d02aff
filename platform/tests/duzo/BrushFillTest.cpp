// Brush fills of regions: which pixels change, how opacity blends, and the
// colour each brush kind gives a pixel.
#include "TestPictures.h"

#include "duzo_brush.h"
#include "duzo_region.h"

#include <gtest/gtest.h>

namespace {

// The fill covers the fourth byte of 32-bit pixels too, not just the colours.
TImage White(LONG w, LONG h, int bits)
{
    TImage image;
    image.Create(w, h, bits);
    std::memset(image.GetBits(), 0xFF, image.GetSize());
    return image;
}

TEST(BrushFillTest, SolidFillsOnlyTheRegionAndBlendsByOpacity)
{
    TImage image = White(20, 20, 24);
    // The slanted side runs along x + y = 20: pixel (2,2) lies inside it and (18,18) well outside.
    POINT triangle[3] = { { 0, 0 }, { 20, 0 }, { 0, 20 } };
    TRegion region;
    ASSERT_TRUE(region.CreatePolygon(triangle, 3));
    // The brush colour has red in its low byte, while pixels are stored blue, green, red; hence
    // red is looked for at offset 2.
    TBrushSolid red(0xFF0000FF);
    ASSERT_TRUE(red.Fill(&image, region, 1));
    EXPECT_EQ(image.GetLine(2)[2 * 3 + 2], 0xFF);
    EXPECT_EQ(image.GetLine(2)[2 * 3 + 0], 0x00) << "inside: red";
    EXPECT_EQ(image.GetLine(18)[18 * 3 + 0], 0xFF) << "outside: untouched";
    TImage half = White(4, 4, 32);
    std::memset(half.GetBits(), 0, half.GetSize()); // black, fully shown
    TRegion all(RECT { 0, 0, 4, 4 });
    TBrushSolid halfWhite(0x80FFFFFF);
    ASSERT_TRUE(halfWhite.Fill(&half, all, 1));
    // White at opacity 0x80 over black: 255 * 128 / 255 = 128.
    EXPECT_EQ(half.GetLine(1)[0], 128);
    TBrushSolid clear(0x00FFFFFF);
    // With 0 as last argument the colour replaces the pixel instead of blending. The fourth byte
    // holds transparency, the reverse of opacity, so opacity 0x00 is stored as 255.
    ASSERT_TRUE(clear.Fill(&half, all, 0));
    EXPECT_EQ(half.GetLine(1)[3], 255) << "written with its transparency";
    EXPECT_EQ(half.GetLine(1)[0], 255);
}

TEST(BrushFillTest, GradationsAndTexturesFollowThePixel)
{
    TImage image = White(10, 10, 24);
    TRegion all(RECT { 0, 0, 10, 10 });
    // Ten steps over ten rows, so the first and last rows show the end colours exactly.
    TBrushTopDownGradation down(TColorGradation(TColor(0xFF000000), TColor(0xFFFFFFFF), 10));
    ASSERT_TRUE(down.Fill(&image, all, 1));
    EXPECT_EQ(image.GetLine(0)[0], 0);
    EXPECT_EQ(image.GetLine(9)[0], 255);
    EXPECT_LT(image.GetLine(4)[0], image.GetLine(6)[0]);

    TImage checker;
    checker.Create(2, 2, 24);
    std::memset(checker.GetBits(), 0, checker.GetSize());
    checker.GetLine(0)[0] = checker.GetLine(1)[3] = 255; // blue at (0,0) and (1,1), counted from the top
    TBrushTexture texture;
    ASSERT_TRUE(texture.SetTextureImage(&checker));
    // Pixel (1,1) now takes texture pixel (0,0), which is blue; (2,1) takes (1,0), black; (3,3) is
    // offset (2,2), which wraps round to (0,0).
    texture.SetOrigin(POINT { 1, 1 });
    TImage out = White(4, 4, 24);
    TRegion square(RECT { 0, 0, 4, 4 });
    ASSERT_TRUE(texture.Fill(&out, square, 1));
    EXPECT_EQ(out.GetLine(1)[1 * 3], 255) << "the origin takes the texture's first pixel";
    EXPECT_EQ(out.GetLine(1)[2 * 3], 0);
    EXPECT_EQ(out.GetLine(3)[3 * 3], 255) << "repeated";
    texture.SetTextureRatio(2.0f, 2.0f);
    TImage scaled = White(4, 4, 24);
    ASSERT_TRUE(texture.Fill(&scaled, square, 1));
    // Offset (1,0) from the origin halves to texture pixel (0,0), so the pixel that was black
    // unscaled is now blue.
    EXPECT_EQ(scaled.GetLine(1)[2 * 3], 255) << "a texture pixel covers two";
}

TEST(BrushFillTest, RegionRectanglesCoverThePolygon)
{
    POINT diamond[4] = { { 10, 0 }, { 20, 10 }, { 10, 20 }, { 0, 10 } };
    TRegion region;
    ASSERT_TRUE(region.CreatePolygon(diamond, 4));
    EXPECT_FALSE(region.IsEmpty());
    EXPECT_TRUE(region.Contains(10, 10));
    EXPECT_FALSE(region.Contains(1, 1));
    long area = 0;
    for (const RECT& r : region.GetRects())
        area += (r.right - r.left) * (r.bottom - r.top);
    // The diagonals are 20 long, so the area is 20 * 20 / 2 = 200. The margin allows for stepped
    // edges; rectangles that overlapped much would push the sum beyond it.
    EXPECT_NEAR(area, 200, 25);
    TRegion none;
    EXPECT_TRUE(none.GetRects().empty());
    // Two points enclose no area.
    EXPECT_FALSE(none.CreatePolygon(diamond, 2));
}

} // namespace
