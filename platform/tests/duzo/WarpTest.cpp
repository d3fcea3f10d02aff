// The quadrilateral warp and the turned alpha blend: which pixels they write,
// where the source's corners land, and that they never write outside the
// quadrilateral or the destination's region of interest.
#include "TestPictures.h"

#include <gtest/gtest.h>

namespace {

// In the first test a pixel counts as written once its first byte differs from this value, so the
// source there is filled with something else, 200. In the other warps it only gives the target a
// known start.
constexpr BYTE kUntouched = 0x5A;

TImage Filled(LONG width, LONG height, int bits, BYTE value)
{
    TImage image;
    image.Create(width, height, bits);
    std::memset(image.GetBits(), value, image.GetSize());
    return image;
}

// Whether the point (stored-row pixel centre) lies inside the convex quadrilateral.
bool Inside(const double q[4][2], double x, double y)
{
    // Holds the side of the last edge that gave one; an edge with the opposite sign puts the point
    // outside. Only agreement matters, so either winding of the corners works. In the axis-aligned
    // case (9.5, 10.5) gives +20 on the first edge and -15 on the last, so it is outside.
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const double* a = q[i];
        const double* b = q[(i + 1) % 4];
        double cross = (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
        // A centre on an edge has no sign, and that edge does not rule it out. The turned square
        // has such centres: (32.5, 4.5) gives 28 * 0.5 - 28 * 0.5 = 0 on its first edge.
        int s = cross > 1e-9 ? 1 : (cross < -1e-9 ? -1 : 0);
        if (s != 0 && sign != 0 && s != sign)
            return false;
        if (s != 0)
            sign = s;
    }
    return true;
}

TEST(WarpTest, WritesOnlyInsideTheQuadrilateralAndTheRegionOfInterest)
{
    struct Case {
        const char* name;
        double quad[4][2];
        RECT roi; // x, y, width, height in stored rows
    };
    const Case cases[] = {
        { "axis-aligned", { { 10, 10 }, { 50, 10 }, { 50, 40 }, { 10, 40 } }, { 0, 0, 64, 64 } },
        { "turned", { { 32, 4 }, { 60, 32 }, { 32, 60 }, { 4, 32 } }, { 0, 0, 64, 64 } },
        { "turned, cut by the region", { { 32, 4 }, { 60, 32 }, { 32, 60 }, { 4, 32 } }, { 20, 10, 30, 25 } },
        { "general quadrilateral", { { 5, 5 }, { 58, 12 }, { 40, 55 }, { 12, 45 } }, { 8, 0, 40, 64 } },
        { "reaching past the picture", { { -20, -10 }, { 90, -5 }, { 80, 90 }, { -15, 70 } }, { 0, 0, 64, 64 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImage source = Filled(16, 16, 24, 200);
        TImage target = Filled(64, 64, 32, kUntouched);
        TIplImage destination(&target);
        // The last two values are extents, not edges: { 20, 10, 30, 25 } covers columns 20 to 49
        // and rows 10 to 34.
        destination.SetROI(c.roi.left, c.roi.top, c.roi.right, c.roi.bottom);
        ASSERT_TRUE(TIplImage::Bilinear(TIplImage(&source), destination, c.quad, TIplImage::kLinear));
        int written = 0, wrong = 0;
        for (LONG y = 0; y < 64; ++y) {
            const BYTE* row = target.GetBits() + y * target.GetWidthBytes();
            for (LONG x = 0; x < 64; ++x) {
                bool inRoi = x >= c.roi.left && x < c.roi.left + c.roi.right && y >= c.roi.top
                    && y < c.roi.top + c.roi.bottom;
                bool inside = Inside(c.quad, x + 0.5, y + 0.5) && inRoi;
                bool changed = row[x * 4] != kUntouched;
                written += changed;
                // Only writes outside count as wrong. An inside pixel left alone is accepted, so
                // the check for at least one write is what stops a warp that does nothing from
                // passing.
                if (changed && !inside)
                    ++wrong;
                if (changed) {
                    // Zero means opaque here, as in the stamp further down. The byte started as
                    // 0x5A, so the warp has to write it.
                    EXPECT_EQ(row[x * 4 + 3], 0) << "a 24-bit source shows opaque";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(written, 0);
    }
}

TEST(WarpTest, SourceCornersLandOnTheirPoints)
{
    // Four coloured quadrants; the destination quadrilateral is the source
    // mirrored left-right, so each quadrant must show on the other side.
    TImage source;
    source.Create(2, 2, 24);
    const BYTE colours[4] = { 10, 80, 150, 220 };
    // Index i is column i % 2 of stored row i / 2, and only the first byte of each pixel is set,
    // the one that the lambda below reads.
    for (int i = 0; i < 4; ++i)
        source.GetBits()[(i / 2) * source.GetWidthBytes() + (i % 2) * 3] = colours[i];
    TImage target = Filled(40, 40, 24, kUntouched);
    // The points take the source's corners in the order (left, first row), (right, first row),
    // (right, last row), (left, last row). The first lies at x = 40, so source column 0 fills
    // target columns 20 to 39.
    const double mirrored[4][2] = { { 40, 0 }, { 0, 0 }, { 0, 40 }, { 40, 40 } };
    ASSERT_TRUE(TIplImage::Bilinear(TIplImage(&source), TIplImage(&target), mirrored, TIplImage::kNearest));
    auto at = [&](int x, int y) { return target.GetBits()[y * target.GetWidthBytes() + x * 3]; };
    EXPECT_EQ(at(35, 5), colours[0]);
    EXPECT_EQ(at(5, 5), colours[1]);
    EXPECT_EQ(at(35, 35), colours[2]);
    EXPECT_EQ(at(5, 35), colours[3]);
}

TEST(WarpTest, RegionOfInterestOfTheSourceIsWhatIsMapped)
{
    TImage source = duzotest::Pattern(20, 20);
    TIplImage part(&source);
    part.SetROI(5, 5, 1, 1); // one pixel fills the whole quadrilateral
    TImage target = Filled(10, 10, 24, kUntouched);
    const double whole[4][2] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    // Linear filtering mixes neighbouring pixels, so the exact match below requires that nothing
    // outside the 1 x 1 region is mixed in.
    ASSERT_TRUE(TIplImage::Bilinear(part, TIplImage(&target), whole, TIplImage::kLinear));
    const BYTE* pixel = source.GetBits() + 5 * source.GetWidthBytes() + 5 * 3;
    for (LONG y = 0; y < 10; ++y)
        for (LONG x = 0; x < 10; ++x)
            ASSERT_EQ(0, std::memcmp(target.GetBits() + y * target.GetWidthBytes() + x * 3, pixel, 3));
}

TEST(WarpTest, TurnedBlendRespectsTransparencyAndClip)
{
    TImage stamp;
    stamp.Create(10, 10, 32);
    for (LONG y = 0; y < 10; ++y) {
        BYTE* row = stamp.GetLine(y);
        for (LONG x = 0; x < 10; ++x) {
            row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 0;
            row[x * 4 + 3] = x < 5 ? 0 : 255; // left half shown, right half transparent
        }
    }
    TImage target = Filled(40, 40, 24, 255);
    // The stamp is centred on (20, 20) and scaled to 20 x 20, so it spans columns 10 to 29. Column
    // 14 falls in its shown half and column 26 in its transparent one.
    ASSERT_TRUE(TAlphaBlend::BltAlpha(&target, 20, 20, 20, 20, 0, &stamp));
    EXPECT_EQ(target.GetLine(20)[14 * 3], 0) << "left half painted";
    EXPECT_EQ(target.GetLine(20)[26 * 3], 255) << "right half transparent";
    // A quarter turn counter-clockwise puts the shown half at the bottom.
    TImage turned = Filled(40, 40, 24, 255);
    ASSERT_TRUE(TAlphaBlend::BltAlpha(&turned, 20, 20, 20, 20, 1024, &stamp));
    EXPECT_EQ(turned.GetLine(26)[20 * 3], 0);
    EXPECT_EQ(turned.GetLine(14)[20 * 3], 255);
    // Only pixels inside the clip change.
    TImage clipped = Filled(40, 40, 24, 255);
    // Column 16 also lies in the shown half, so the clip alone keeps it white.
    RECT clip { 0, 0, 15, 40 };
    ASSERT_TRUE(TAlphaBlend::BltAlpha(&clipped, 20, 20, 20, 20, 0, &stamp, &clip));
    EXPECT_EQ(clipped.GetLine(20)[12 * 3], 0);
    EXPECT_EQ(clipped.GetLine(20)[16 * 3], 255);
}

} // namespace

namespace {

TEST(WarpTest, StrongReductionsAverageInsteadOfPickingSourcePixels)
{
    // Alternate black and white columns: picked pixels give black or white,
    // averaged ones give grey.
    TImage stripes;
    stripes.Create(64, 8, 24);
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 64; ++x)
            std::memset(stripes.GetLine(y) + x * 3, x % 2 ? 255 : 0, 3);
    TImage target = Filled(8, 8, 24, kUntouched);
    const double square[4][2] = { { 0, 0 }, { 8, 0 }, { 8, 8 }, { 0, 8 } };
    ASSERT_TRUE(TIplImage::Bilinear(TIplImage(&stripes), TIplImage(&target), square, TIplImage::kLinear));
    // Each target pixel covers eight stripes, four black and four white, which average 127.5. The
    // tolerance accepts 88 to 168, so uneven filter weights pass but a picked 0 or 255 does not.
    for (LONG x = 0; x < 8; ++x)
        EXPECT_NEAR(target.GetLine(4)[x * 3], 128, 40) << x;
}

} // namespace
