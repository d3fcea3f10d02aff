/*
 * Tests DCs that draw into a Surface held by shared_ptr, region handles, and memory DCs with
 * compatible bitmaps. A surface DC adds its origin to device coordinates, limits drawing to its
 * visible region and records what it painted in the surface's dirty region. The helpers read the
 * image and the dirty region under the surface's lock, and the tests make their GDI calls without
 * holding it.
 */
#include "gdi.h"
#include "gdi/Surface.h"

#include <gtest/gtest.h>

using namespace lum::gdi;

namespace {

// A white picture of the given size, as a window's surface starts.
std::shared_ptr<Surface> SurfaceStartingWhite(int width, int height)
{
    auto surface = std::make_shared<Surface>();
    lum::MutexLock guard(surface->lock);
    surface->image = QImage(width, height, QImage::Format_RGB32);
    surface->image.fill(Qt::white);
    return surface;
}

QRgb SurfacePixel(Surface& surface, int x, int y)
{
    lum::MutexLock guard(surface.lock);
    return surface.image.pixel(x, y);
}

QRect SurfaceDirtyBounds(Surface& surface)
{
    lum::MutexLock guard(surface.lock);
    return surface.dirty.boundingRect();
}

} // namespace

TEST(SurfaceDC, DrawsAtTheOriginWithinTheClipAndMarksDirty)
{
    auto surface = SurfaceStartingWhite(100, 80);
    HDC dc = CreateSurfaceDC(surface, QPoint(10, 20), QRegion(10, 20, 50, 30), nullptr);
    ASSERT_NE(dc, nullptr);

    // Larger than the surface on each side, so that only the visible region limits the fill:
    // columns 10 to 59 and rows 20 to 49.
    RECT all { -100, -100, 200, 200 };
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_TRUE(FillRect(dc, &all, red));
    EXPECT_EQ(SurfacePixel(*surface, 10, 20), qRgb(255, 0, 0));
    EXPECT_EQ(SurfacePixel(*surface, 59, 49), qRgb(255, 0, 0));
    EXPECT_EQ(SurfacePixel(*surface, 60, 20), qRgb(255, 255, 255)) << "outside the visible region";
    EXPECT_EQ(SurfacePixel(*surface, 9, 20), qRgb(255, 255, 255));
    EXPECT_EQ(SurfaceDirtyBounds(*surface), QRect(10, 20, 50, 30));

    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0)) << "logical (0,0) is the origin";
    // Logical x 60 is surface column 70, beyond the last visible column 59.
    EXPECT_EQ(GetPixel(dc, 60, 0), CLR_INVALID);
    SetPixel(dc, 5, 6, RGB(0, 0, 255));
    EXPECT_EQ(SurfacePixel(*surface, 15, 26), qRgb(0, 0, 255));

    // The window moved within its top-level: same DC, new geometry.
    SetSurfaceDCGeometry(dc, QPoint(0, 0), QRegion(0, 0, 100, 80));
    RECT corner { 0, 0, 2, 2 };
    FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(SurfacePixel(*surface, 1, 1), qRgb(0, 0, 0));

    // An application clip region is in the window's device units.
    HRGN clip = CreateRectRgn(50, 50, 60, 60);
    SelectClipRgn(dc, clip);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(SurfacePixel(*surface, 55, 55), qRgb(0, 0, 0));
    // The red fill ended at row 49, so both pixels were still white; the clip covers 50 to 59, and
    // only (55, 55) turns black.
    EXPECT_EQ(SurfacePixel(*surface, 61, 55), qRgb(255, 255, 255));

    EXPECT_EQ(SurfaceDCOwner(dc), nullptr);
    EXPECT_TRUE(ReleaseSurfaceDC(dc));
    EXPECT_FALSE(ReleaseSurfaceDC(dc));
    DeleteObject(clip);
    DeleteObject(red);
}

TEST(SurfaceDC, RegionHandlesShareTheirRegion)
{
    HRGN rgn = CreateRegionHandle(QRegion(0, 0, 10, 10));
    QRegion* region = RegionFromHandle(rgn);
    ASSERT_NE(region, nullptr);
    *region += QRect(20, 0, 5, 5);
    RECT box;
    // The change made through the pointer shows in the handle: two separate rectangles make a
    // complex region, whose box ends at 20 + 5 = 25.
    EXPECT_EQ(GetRgnBox(rgn, &box), COMPLEXREGION);
    EXPECT_EQ(box.right, 25);
    EXPECT_TRUE(DeleteObject(rgn));
    EXPECT_EQ(RegionFromHandle(rgn), nullptr);
}

TEST(MemoryDC, FillRectAndPixelsOnACompatibleBitmap)
{
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 30);
    HGDIOBJ old = SelectObject(mem, bitmap);
    EXPECT_EQ(GetObjectType(old), DWORD(OBJ_BITMAP));
    RECT r { 5, 5, 15, 10 };
    // A system colour index may stand in for a brush; the + 1 keeps index 0 apart from a null
    // handle.
    FillRect(mem, &r, HBRUSH(COLOR_HIGHLIGHT + 1));
    EXPECT_EQ(GetPixel(mem, 5, 5), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(mem, 14, 9), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(mem, 15, 9), RGB(0, 0, 0)) << "right edge is outside";
    EXPECT_EQ(GetPixel(mem, 40, 0), CLR_INVALID);

    // Viewport origins move logical coordinates; SaveDC/RestoreDC bring them back.
    int level = SaveDC(mem);
    SetViewportOrgEx(mem, 20, 20, nullptr);
    SetPixel(mem, 0, 0, RGB(1, 2, 3));
    RestoreDC(mem, level);
    // Drawn at logical (0, 0) under the origin (20, 20), so with the origin back at zero the pixel
    // is found at (20, 20).
    EXPECT_EQ(GetPixel(mem, 20, 20), RGB(1, 2, 3));

    // A compatible bitmap of a fresh memory DC is monochrome, as programs expect.
    HDC fresh = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(fresh, 8, 8);
    BITMAP info;
    ASSERT_EQ(GetObject(mono, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmBitsPixel, 1);

    // Takes the bitmap out of the DC, which must come before deleting it.
    EXPECT_EQ(SelectObject(mem, old), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH))) << "stock objects ignore deletion";
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), DWORD(OBJ_BRUSH));
    DeleteObject(mono);
    DeleteDC(fresh);
    DeleteDC(mem);
    DeleteDC(screen);
}
