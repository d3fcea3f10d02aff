/*
 * Checks where a DC's mapping and brush origin put drawing on a DibCanvas. One test fills and
 * converts points through scaled extents, the other tiles a pattern brush and looks for its one
 * set bit. Pixel reads go through the mapping too, so the first test returns to MM_TEXT and a zero
 * origin before checking the device edges of the fill.
 */
#include "GdiTestSupport.h"

#include <gtest/gtest.h>

TEST(Mapping, ViewportAndWindowExtentsScaleDrawingAndConvertPoints)
{
    DibCanvas c(60, 60);
    c.Fill(RGB(255, 255, 255));
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 100, 100, nullptr);
    SetViewportExtEx(c.dc, 50, 25, nullptr);
    SetViewportOrgEx(c.dc, 5, 5, nullptr);
    RECT r { 0, 0, 100, 100 };
    FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(c.Pixel(5, 5), RGB(0, 0, 0)) << "read back through the mapping";
    POINT p[2] = { { 0, 0 }, { 100, 100 } };
    LPtoDP(c.dc, p, 2);
    EXPECT_EQ(p[0].x, 5);
    // The window to viewport ratio is 100:50 across and 100:25 down, so 100 becomes 5 + 50 = 55
    // and 5 + 25 = 30.
    EXPECT_EQ(p[1].x, 55);
    EXPECT_EQ(p[1].y, 30);
    DPtoLP(c.dc, p, 2);
    EXPECT_EQ(p[1].x, 100);

    SetMapMode(c.dc, MM_TEXT);
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    EXPECT_EQ(c.Pixel(54, 29), RGB(0, 0, 0));
    EXPECT_EQ(c.Pixel(55, 29), RGB(255, 255, 255));
    EXPECT_EQ(c.Pixel(54, 30), RGB(255, 255, 255));

    // Isotropic mapping keeps units square by shrinking the larger ratio.
    SetMapMode(c.dc, MM_ISOTROPIC);
    SetWindowExtEx(c.dc, 100, 100, nullptr);
    SetViewportExtEx(c.dc, 50, 20, nullptr);
    SIZE ext;
    GetViewportExtEx(c.dc, &ext);
    EXPECT_EQ(ext.cx, 20);
    EXPECT_EQ(ext.cy, 20);

    // The fixed metric modes run y upwards at 96 pixels per inch.
    SetMapMode(c.dc, MM_LOMETRIC);
    // One unit is 0.1 mm, so 254 units are one inch; the negative y lies below the origin and
    // gives a positive device y.
    POINT inch { 254, -254 };
    LPtoDP(c.dc, &inch, 1);
    EXPECT_EQ(inch.x, 96);
    EXPECT_EQ(inch.y, 96);
    SetMapMode(c.dc, MM_TEXT);
}

TEST(Mapping, PatternBrushesUseTheDcColoursAndTheBrushOrigin)
{
    // An 8 x 8 monochrome pattern with one set bit at (0, 0).
    const uint8_t rows[16] = { 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    // Rows are padded to 16 bits, so the first byte of each pair holds the 8 pixels, leftmost in
    // the top bit.
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(pattern);
    DibCanvas c(16, 16);
    SetTextColor(c.dc, RGB(0, 0, 255)); // 0 bits
    SetBkColor(c.dc, RGB(255, 255, 0)); // 1 bits
    RECT all { 0, 0, 16, 16 };
    FillRect(c.dc, &all, brush);
    EXPECT_EQ(c.Pixel(0, 0), RGB(255, 255, 0));
    EXPECT_EQ(c.Pixel(8, 8), RGB(255, 255, 0));
    EXPECT_EQ(c.Pixel(1, 0), RGB(0, 0, 255));

    SetBrushOrgEx(c.dc, 3, 2, nullptr);
    FillRect(c.dc, &all, brush);
    EXPECT_EQ(c.Pixel(3, 2), RGB(255, 255, 0)) << "the pattern starts at the brush origin";
    EXPECT_EQ(c.Pixel(0, 0), RGB(0, 0, 255));

    // PATCOPY through PatBlt follows the same alignment.
    PatBlt(c.dc, 0, 0, 16, 16, WHITENESS);
    PatBlt(c.dc, 0, 0, 16, 16, PATCOPY); // the DC's own brush: white
    EXPECT_EQ(c.Pixel(3, 2), RGB(255, 255, 255));
    SelectObject(c.dc, brush);
    PatBlt(c.dc, 0, 0, 16, 16, PATCOPY);
    // 11 - 3 = 8 and 10 - 2 = 8, a whole tile from the brush origin, so this is the set bit again.
    EXPECT_EQ(c.Pixel(11, 10), RGB(255, 255, 0));
    EXPECT_EQ(c.Pixel(12, 10), RGB(0, 0, 255));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
    DeleteObject(pattern);
}
