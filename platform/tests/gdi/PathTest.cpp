/*
 * Builds paths with drawing calls between BeginPath and EndPath and checks what the path functions
 * make of them: regions, a clip, point lists, flattened and widened outlines, and painted pixels.
 * EndPath must come before a path can be read or used. PathToRegion and StrokeAndFillPath use the
 * path up, as the failing calls after them show, while GetPath leaves it in place, so a test can
 * ask for the count first and the points second.
 */
#include "GdiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Path, ClipPathXorLeavesExactlyTheOutsideWritable)
{
    DibCanvas c(40, 30);
    c.Fill(RGB(255, 255, 255));
    // The same path twice: once as a region to compare with, once as the clip.
    auto makePath = [&] {
        BeginPath(c.dc);
        Rectangle(c.dc, 8, 6, 30, 20);
        Ellipse(c.dc, 12, 22, 20, 29);
        EndPath(c.dc);
    };
    makePath();
    HRGN shape = PathToRegion(c.dc);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), -1) << "PathToRegion used the path up";

    // Gives RGN_XOR a known clip, the whole canvas, to combine with; canvas XOR path leaves the
    // area outside the path.
    IntersectClipRect(c.dc, 0, 0, 40, 30);
    makePath();
    ASSERT_TRUE(SelectClipPath(c.dc, RGN_XOR));
    RECT all { 0, 0, 40, 30 };
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    int inside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            bool inShape = PtInRegion(shape, x, y);
            inside += inShape;
            ASSERT_EQ(c.At(x, y) & 0xffffff, inShape ? 0xffffffu : 0u) << x << "," << y;
        }
    // The rectangle alone spans about 22 x 14 = 308 pixels; without this check an empty region
    // would pass the loop too.
    EXPECT_GT(inside, 250);
    SelectClipRgn(c.dc, nullptr);
    DeleteObject(shape);
}

TEST(Path, GetPathReportsFiguresInLogicalUnits)
{
    DibCanvas c(50, 50);
    SetViewportOrgEx(c.dc, 10, 10, nullptr);
    BeginPath(c.dc);
    MoveToEx(c.dc, 1, 2, nullptr);
    LineTo(c.dc, 11, 2);
    LineTo(c.dc, 11, 12);
    // Marks the last line's point with PT_CLOSEFIGURE and adds none, so the two figures have 3 + 4
    // = 7 points.
    CloseFigure(c.dc);
    POINT bezier[3] = { { 20, 2 }, { 30, 2 }, { 30, 12 } };
    MoveToEx(c.dc, 11, 12, nullptr);
    PolyBezierTo(c.dc, bezier, 3);
    EXPECT_EQ(GetPath(c.dc, nullptr, nullptr, 0), -1) << "the bracket is still open";
    EndPath(c.dc);

    int n = GetPath(c.dc, nullptr, nullptr, 0);
    ASSERT_EQ(n, 7);
    std::vector<POINT> points(static_cast<size_t>(n));
    std::vector<BYTE> types(static_cast<size_t>(n));
    ASSERT_EQ(GetPath(c.dc, points.data(), types.data(), n), n);
    const BYTE expected[] = { PT_MOVETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE, PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO };
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(types[size_t(i)], expected[i]) << i;
    // Device (11, 12) with the viewport origin at (10, 10) comes back as logical (1, 2).
    EXPECT_EQ(points[0].x, 1);
    EXPECT_EQ(points[0].y, 2);
    EXPECT_EQ(points[6].x, 30);
    EXPECT_EQ(GetPath(c.dc, points.data(), types.data(), 3), -1) << "arrays too small";

    // Text in a path bracket adds its glyph outlines.
    BeginPath(c.dc);
    TextOutA(c.dc, 0, 0, "O", 1);
    EndPath(c.dc);
    EXPECT_GT(GetPath(c.dc, nullptr, nullptr, 0), 8);
    FlattenPath(c.dc);
    n = GetPath(c.dc, nullptr, nullptr, 0);
    types.resize(size_t(n));
    points.resize(size_t(n));
    GetPath(c.dc, points.data(), types.data(), n);
    // The close flag is masked off since a figure's last point may carry it beside its type.
    for (BYTE t : types)
        EXPECT_NE(t & ~PT_CLOSEFIGURE, PT_BEZIERTO) << "flattened paths hold lines only";
    AbortPath(c.dc);
}

TEST(Path, StrokeAndFillPaintThePath)
{
    DibCanvas c(30, 30);
    c.Fill(RGB(255, 255, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(c.dc, red);
    BeginPath(c.dc);
    Rectangle(c.dc, 5, 5, 25, 25);
    EndPath(c.dc);
    ASSERT_TRUE(StrokeAndFillPath(c.dc));
    EXPECT_EQ(c.Pixel(15, 15), RGB(255, 0, 0));
    EXPECT_EQ(c.Pixel(5, 5), RGB(0, 0, 0));
    EXPECT_EQ(c.Pixel(2, 2), RGB(255, 255, 255));
    EXPECT_FALSE(FillPath(c.dc)) << "the path was used up";

    HPEN wide = CreatePen(PS_SOLID, 6, RGB(0, 0, 255));
    SelectObject(c.dc, wide);
    BeginPath(c.dc);
    MoveToEx(c.dc, 0, 15, nullptr);
    LineTo(c.dc, 30, 15);
    EndPath(c.dc);
    // Replaces the line with the outline of its stroke by the selected pen, so the region is a
    // band about 6 high.
    ASSERT_TRUE(WidenPath(c.dc));
    HRGN band = PathToRegion(c.dc);
    RECT box;
    GetRgnBox(band, &box);
    EXPECT_NEAR(box.bottom - box.top, 6, 1);
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(band);
    DeleteObject(wide);
    DeleteObject(red);
}
