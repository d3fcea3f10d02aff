#include "TestPictures.h"
#include "gdi.h"

#include <gtest/gtest.h>

using namespace duzotest;

TEST(DrawingTest, DrawingIntoThePictureDcChangesItsPixels)
{
    TImage image;
    ASSERT_TRUE(image.Create(6, 4, DUZO_PF_24BIT));
    HDC dc = image.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(image.GetDC(), dc); // one DC per picture
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT top { 0, 0, 6, 1 };
    FillRect(dc, &top, red);
    DeleteObject(red);
    // Row 0 from the top is red; the rest stays black.
    EXPECT_EQ(image.GetLine(0)[2], 255);
    EXPECT_EQ(image.GetLine(0)[0], 0);
    EXPECT_EQ(image.GetLine(1)[2], 0);
    // Pixels written directly are seen by the DC.
    image.GetLine(3)[5 * 3 + 1] = 200;
    EXPECT_EQ(GetPixel(dc, 5, 3), RGB(0, 200, 0));
    image.Release();
}

TEST(DrawingTest, BltCopiesARectangleCountedFromTheTop)
{
    TImage source = Pattern(5, 4);
    TImage target;
    ASSERT_TRUE(target.Create(5, 4, DUZO_PF_24BIT));
    ASSERT_TRUE(source.Blt(target.GetDC(), 0, 0, SRCCOPY));
    target.ReleaseDC();
    EXPECT_TRUE(SamePixels(source, target));

    TImage corner;
    ASSERT_TRUE(corner.Create(2, 1, DUZO_PF_24BIT));
    ASSERT_TRUE(source.Blt(corner.GetDC(), 0, 0, 3, 1, 2, 1, SRCCOPY));
    corner.ReleaseDC();
    EXPECT_EQ(std::memcmp(corner.GetLine(0), source.GetLine(1) + 3 * 3, 6), 0);

    // An 8-bit picture stretched into a 24-bit one of double size.
    TImage grey = Pattern(3, 2, DUZO_PF_GREY8);
    TImage wide;
    ASSERT_TRUE(wide.Create(6, 4, DUZO_PF_24BIT));
    ASSERT_TRUE(grey.Stretch(wide.GetDC(), 0, 0, 6, 4, SRCCOPY));
    wide.Release();
    EXPECT_EQ(wide.GetLine(3)[5 * 3], grey.GetLine(1)[2]);
    EXPECT_EQ(wide.GetLine(0)[0], grey.GetLine(0)[0]);
}

TEST(DrawingTest, PixelsPaintedIntoA32BitPictureShowAndTheRestStayUntouched)
{
    TImage image;
    ASSERT_TRUE(image.Create(4, 2, DUZO_PF_32BIT_COVERAGE));
    image.GetLine(1)[3] = 0;   // one pixel already showing before the DC is taken
    image.GetLine(1)[7] = 128; // and one half transparent
    HDC dc = image.GetDC();
    ASSERT_NE(dc, nullptr);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT left { 0, 0, 2, 1 };
    FillRect(dc, &left, blue);
    DeleteObject(blue);
    image.ReleaseDC();

    const BYTE* top = image.GetLine(0);
    EXPECT_EQ(top[0], 255); // blue
    EXPECT_EQ(top[3], 0);   // painted: shows
    EXPECT_EQ(top[7], 0);
    EXPECT_EQ(top[11], 255); // not painted: still untouched
    EXPECT_EQ(top[15], 255);
    EXPECT_EQ(image.GetLine(1)[3], 0);
    EXPECT_EQ(image.GetLine(1)[7], 128);
    EXPECT_EQ(image.GetLine(1)[11], 255);
}
