/*
 * Draws shapes on a DibCanvas and reads back single pixels or the whole image to pin down which
 * pixels a call touches. The tests cover outline and fill edges, raster operations that undo
 * themselves, both flood fill modes and the two rings of a sunken edge. Pens and brushes made here
 * are swapped for stock objects before they are deleted, since an object still selected in a DC
 * must not be deleted.
 */
#include "GdiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Shapes, RectangleOutlineAndFillCoverTheHalfOpenRectangle)
{
    DibCanvas c(20, 20);
    c.Fill(RGB(255, 255, 255));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(c.dc, brush);
    SelectObject(c.dc, pen);
    // Covers columns 2 to 9 and rows 2 to 7: the pen takes the border and the brush columns 3 to
    // 8, rows 3 to 6.
    Rectangle(c.dc, 2, 2, 10, 8);
    EXPECT_EQ(c.Pixel(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(c.Pixel(9, 7), RGB(255, 0, 0)) << "outline reaches right - 1, bottom - 1";
    EXPECT_EQ(c.Pixel(9, 4), RGB(255, 0, 0));
    EXPECT_EQ(c.Pixel(10, 4), RGB(255, 255, 255));
    EXPECT_EQ(c.Pixel(3, 3), RGB(0, 0, 255));
    EXPECT_EQ(c.Pixel(8, 6), RGB(0, 0, 255));

    // Without a pen the fill stops one pixel short at the right and bottom.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    Rectangle(c.dc, 12, 12, 16, 16);
    EXPECT_EQ(c.Pixel(12, 12), RGB(0, 0, 255));
    EXPECT_EQ(c.Pixel(14, 14), RGB(0, 0, 255));
    EXPECT_EQ(c.Pixel(15, 14), RGB(255, 255, 255));
    EXPECT_EQ(c.Pixel(14, 15), RGB(255, 255, 255));

    // Lines leave out their last pixel.
    SelectObject(c.dc, pen);
    MoveToEx(c.dc, 0, 18, nullptr);
    LineTo(c.dc, 5, 18);
    EXPECT_EQ(c.Pixel(4, 18), RGB(255, 0, 0));
    EXPECT_EQ(c.Pixel(5, 18), RGB(255, 255, 255));
    POINT pos;
    GetCurrentPositionEx(c.dc, &pos);
    EXPECT_EQ(pos.x, 5);

    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
    DeleteObject(pen);
}

TEST(Shapes, XorShapesDrawnTwiceRestoreEveryPixel)
{
    DibCanvas c(64, 48);
    // A picture whose neighbouring pixels differ, so that a misplaced write shows. x * 4 reaches
    // 252 and y * 5 reaches 235, so both stay within their byte.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            c.At(x, y) = 0xff000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint32_t((x ^ y) & 0xff);
    std::vector<uint32_t> before(static_cast<uint32_t*>(c.raw), static_cast<uint32_t*>(c.raw) + c.width * c.height);

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x5a, 0xc3, 0x17));
    HBRUSH brush = CreateHatchBrush(HS_DIAGCROSS, RGB(0x11, 0x22, 0x33));
    SelectObject(c.dc, pen);
    SelectObject(c.dc, brush);
    // These operations are D ^ P, ~(D ^ P) and ~D, each its own inverse: with the same pen or
    // brush a second pass gives D back.
    for (int rop : { R2_XORPEN, R2_NOTXORPEN, R2_NOT }) {
        SetROP2(c.dc, rop);
        for (int pass = 0; pass < 2; ++pass) {
            Rectangle(c.dc, 3, 4, 40, 30);
            Rectangle(c.dc, 50, 10, 51, 40); // degenerate: one pixel wide
            MoveToEx(c.dc, 0, 0, nullptr);
            LineTo(c.dc, 63, 47);
        }
        for (int i = 0; i < c.width * c.height; ++i)
            ASSERT_EQ(static_cast<uint32_t*>(c.raw)[i] & 0xffffff, before[size_t(i)] & 0xffffff)
                << "ROP2 " << rop << " pixel " << i % c.width << "," << i / c.width;
    }
    // Guards against a loop that passed only because nothing was drawn.
    SetROP2(c.dc, R2_XORPEN);
    Rectangle(c.dc, 3, 4, 40, 30);
    EXPECT_NE(c.At(3, 4) & 0xffffff, before[size_t(4 * c.width + 3)] & 0xffffff) << "one pass changes the outline";
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(Shapes, FloodFillStopsAtTheBorderColour)
{
    DibCanvas c(20, 20);
    c.Fill(RGB(255, 255, 255));
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    Rectangle(c.dc, 5, 5, 15, 15);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    SelectObject(c.dc, green);
    EXPECT_TRUE(ExtFloodFill(c.dc, 8, 8, RGB(0, 0, 0), FLOODFILLBORDER));
    EXPECT_EQ(c.Pixel(6, 6), RGB(0, 255, 0));
    EXPECT_EQ(c.Pixel(13, 13), RGB(0, 255, 0));
    EXPECT_EQ(c.Pixel(5, 5), RGB(0, 0, 0));
    EXPECT_EQ(c.Pixel(2, 2), RGB(255, 255, 255));
    // Spreads over connected white pixels round the square to (19, 19); that turns the seed green,
    // so the same call then fails.
    EXPECT_TRUE(ExtFloodFill(c.dc, 0, 0, RGB(255, 255, 255), FLOODFILLSURFACE));
    EXPECT_EQ(c.Pixel(19, 19), RGB(0, 255, 0));
    EXPECT_FALSE(ExtFloodFill(c.dc, 0, 0, RGB(255, 255, 255), FLOODFILLSURFACE)) << "seed no longer of the surface colour";
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(green);
}

TEST(Shapes, DrawEdgeSunkenUsesShadowTopLeftAndAdjusts)
{
    DibCanvas c(10, 10);
    RECT r { 0, 0, 10, 10 };
    DrawEdge(c.dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE);
    EXPECT_EQ(c.Pixel(0, 0), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(c.Pixel(9, 9), GetSysColor(COLOR_3DHIGHLIGHT));
    EXPECT_EQ(c.Pixel(1, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(c.Pixel(8, 8), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(c.Pixel(5, 5), GetSysColor(COLOR_3DFACE));
    // BF_ADJUST moves each side in by the edge's two pixels: left from 0 to 2, bottom from 10 to
    // 8.
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 8);
}
