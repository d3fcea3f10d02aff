// Icon and cursor objects: made from bitmaps, read back, drawn, shown.
#include "UserTestSupport.h"

#include "gdi.h"
#include "user/Cursor.h"
#include "user/Harness.h"

#include <gtest/gtest.h>

#include <vector>

using namespace usertest;
using namespace lum::user;

namespace {

// A 4 x 4 icon: mask 0 (opaque) in the left half, 1 (screen shows through)
// in the right; colour red on the left, and in the right half black on top
// (transparent) and white below (inverts the screen).
HICON MakeMaskedIcon(BOOL isIcon = TRUE, DWORD hotX = 0, DWORD hotY = 0)
{
    // Monochrome rows padded to 2 bytes, high bit first: 0b0011 per row.
    const BYTE maskBits[8] = { 0x30, 0, 0x30, 0, 0x30, 0, 0x30, 0 };
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, maskBits);
    // The top byte of every pixel stays 0, so there is no alpha and the mask decides: at (3, 0)
    // mask 1 with black keeps the screen, at (3, 3) mask 1 with white inverts it.
    std::vector<DWORD> color(16, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            color[y * 4 + x] = x < 2 ? 0x00FF0000u : (y >= 2 ? 0x00FFFFFFu : 0u);
    HBITMAP colorBitmap = CreateBitmap(4, 4, 1, 32, color.data());
    ICONINFO info;
    info.fIcon = isIcon;
    info.xHotspot = hotX;
    info.yHotspot = hotY;
    info.hbmMask = mask;
    info.hbmColor = colorBitmap;
    HICON icon = CreateIconIndirect(&info);
    // The icon holds copies of both bitmaps, so these two still belong to this function and are
    // deleted here.
    DeleteObject(mask);
    DeleteObject(colorBitmap);
    return icon;
}

// A memory DC over a 32-bit top-down DIB of the given size, filled with `fill`.
struct Canvas {
    Canvas(int w, int h, COLORREF fill)
        : width(w)
    {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height stores the top row first, which lets At() index rows without flipping
        // them.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        // The DC's first bitmap is kept because the destructor must put it back: a bitmap cannot
        // be deleted properly while it is selected.
        old = SelectObject(dc, bitmap);
        RECT all { 0, 0, w, h };
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // Drops the unused top byte and returns 0xRRGGBB. COLORREF has the opposite order, so a fill
    // of RGB(0, 0, 255) reads back as 0x0000FF. Rows of 32-bit pixels have no padding, so width is
    // the whole stride.
    DWORD At(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }
    int width;
    // Points into the DIB section's memory, which lives only as long as bitmap.
    DWORD* bits { nullptr };
    HBITMAP bitmap { nullptr };
    HDC dc { nullptr };
    HGDIOBJ old { nullptr };
};

} // namespace

TEST(CursorTest, AnIconDrawsItsMaskAndColourOverTheScreen)
{
    HICON icon = MakeMaskedIcon();
    ASSERT_NE(icon, nullptr);
    Canvas canvas(8, 8, RGB(0, 0, 255));
    // A width and height of 0 draw the icon at its own 4 x 4, covering 2 to 5 both ways. Canvas
    // (4, 4) is therefore icon pixel (2, 2), white under mask 1: 0x0000FF XOR 0xFFFFFF gives
    // 0xFFFF00.
    ASSERT_TRUE(DrawIconEx(canvas.dc, 2, 2, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(canvas.At(2, 2), 0xFF0000u);         // opaque red
    EXPECT_EQ(canvas.At(4, 2), 0x0000FFu);         // transparent: the blue background
    EXPECT_EQ(canvas.At(4, 4), 0xFFFF00u);         // inverted blue
    EXPECT_EQ(canvas.At(1, 1), 0x0000FFu);         // outside untouched
    EXPECT_EQ(canvas.At(6, 6), 0x0000FFu);

    // Stretched to twice the size, and the mask alone copied.
    Canvas big(8, 8, RGB(0, 0, 255));
    // Each icon pixel now covers 2 x 2, so (5, 1) shows icon pixel (2, 0) and (7, 7) shows (3, 3).
    ASSERT_TRUE(DrawIconEx(big.dc, 0, 0, icon, 8, 8, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(big.At(3, 3), 0xFF0000u);
    EXPECT_EQ(big.At(5, 1), 0x0000FFu);
    EXPECT_EQ(big.At(7, 7), 0xFFFF00u);
    Canvas maskOnly(4, 4, RGB(0, 0, 255));
    // With DI_MASK the mask replaces the background: bit 0 becomes black and bit 1 white.
    ASSERT_TRUE(DrawIconEx(maskOnly.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_MASK));
    EXPECT_EQ(maskOnly.At(0, 0), 0x000000u);
    EXPECT_EQ(maskOnly.At(3, 0), 0xFFFFFFu);
    EXPECT_TRUE(DestroyIcon(icon));
}

TEST(CursorTest, AnIconKeepsItsOwnPicturesAndGivesNewBitmapsBack)
{
    HICON cursor = MakeMaskedIcon(FALSE, 1, 2);
    ICONINFO info {};
    // GetIconInfo hands out new bitmaps that the caller owns, which is why both are deleted below.
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 1u);
    EXPECT_EQ(info.yHotspot, 2u);
    BITMAP mask {}, color {};
    ASSERT_TRUE(GetObject(info.hbmMask, sizeof(mask), &mask));
    ASSERT_TRUE(GetObject(info.hbmColor, sizeof(color), &color));
    EXPECT_EQ(mask.bmWidth, 4);
    EXPECT_EQ(mask.bmHeight, 4);
    EXPECT_EQ(mask.bmBitsPixel, 1);
    EXPECT_EQ(color.bmBitsPixel, 32);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);

    HCURSOR copy = CopyCursor(cursor);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, cursor);
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_FALSE(DestroyCursor(cursor)); // a handle names nothing once destroyed
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
    Canvas canvas(4, 4, RGB(0, 0, 255));
    // Drawn after the original is destroyed, so the copy must have pictures of its own.
    EXPECT_TRUE(DrawIconEx(canvas.dc, 0, 0, copy, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(canvas.At(0, 0), 0xFF0000u);
    EXPECT_TRUE(DestroyCursor(copy));
}

TEST(CursorTest, AlphaIconsBlendAndMonochromeCursorsUseTheDoubleMask)
{
    // 2 x 1: a half-transparent green and a fully transparent pixel.
    const DWORD pixels[2] = { 0x8000FF00u, 0x00000000u }; // straight alpha, as icons store it
    HBITMAP color = CreateBitmap(2, 1, 1, 32, pixels);
    const BYTE maskBits[2] = { 0, 0 };
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskBits);
    ICONINFO info;
    info.hbmMask = mask;
    info.hbmColor = color;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(color);
    ASSERT_NE(icon, nullptr);
    Canvas canvas(2, 1, RGB(255, 255, 255));
    ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    // Alpha 0x80 is 128 of 255. Over white, green gets 128 from the icon and 127 from the screen,
    // about 255; blue gets only the screen's 127, or 0x7F. The margin of 2 allows for rounding.
    EXPECT_NEAR(static_cast<int>((canvas.At(0, 0) >> 8) & 0xFF), 0xFF, 2);  // green kept
    EXPECT_NEAR(static_cast<int>(canvas.At(0, 0) & 0xFF), 0x7F, 2);          // blue halved
    EXPECT_EQ(canvas.At(1, 0), 0xFFFFFFu);
    DestroyIcon(icon);

    // CreateCursor: AND bits 1 1 0 0 / XOR bits 0 1 0 1 over one row of four.
    const BYTE andBits[2] = { 0xC0, 0 };
    const BYTE xorBits[2] = { 0x50, 0 };
    // The AND bit keeps or clears the screen pixel, then the XOR bit flips it. Pixel 1 has 1 and
    // 1: blue is kept and inverted to 0xFFFF00. Pixel 3 has 0 and 1: cleared to black, then
    // flipped to white.
    HCURSOR cursor = CreateCursor(nullptr, 0, 0, 4, 1, andBits, xorBits);
    ASSERT_NE(cursor, nullptr);
    Canvas screen(4, 1, RGB(0, 0, 255));
    ASSERT_TRUE(DrawIconEx(screen.dc, 0, 0, cursor, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(screen.At(0, 0), 0x0000FFu); // transparent
    EXPECT_EQ(screen.At(1, 0), 0xFFFF00u); // inverted
    EXPECT_EQ(screen.At(2, 0), 0x000000u); // black
    EXPECT_EQ(screen.At(3, 0), 0xFFFFFFu); // white
    ICONINFO back {};
    ASSERT_TRUE(GetIconInfo(cursor, &back));
    EXPECT_EQ(back.hbmColor, nullptr);
    BITMAP bm {};
    GetObject(back.hbmMask, sizeof(bm), &bm);
    // Without a colour bitmap the mask holds the AND rows above the XOR rows, so a cursor one row
    // high gives a mask of height 2.
    EXPECT_EQ(bm.bmHeight, 2);
    DeleteObject(back.hbmMask);
    DestroyCursor(cursor);
}

TEST(CursorTest, SystemCursorsAreSharedAndBadInputIsRefused)
{
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow);
    EXPECT_NE(LoadCursor(nullptr, IDC_WAIT), arrow);
    // Destroying a shared system cursor reports success but leaves it in place, as the lookup
    // below confirms.
    EXPECT_TRUE(DestroyCursor(arrow));
    EXPECT_NE(LookupIcon(arrow), nullptr); // still there
    HICON warning = LoadIcon(nullptr, IDI_WARNING);
    ASSERT_NE(warning, nullptr);
    ICONINFO info {};
    ASSERT_TRUE(GetIconInfo(warning, &info));
    EXPECT_TRUE(info.fIcon);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);

    // An unknown number, a name in place of a number and a module handle with no such icon each
    // give null.
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
    EXPECT_EQ(LoadCursor(nullptr, "arrow"), nullptr);
    EXPECT_EQ(LoadIcon(reinterpret_cast<HINSTANCE>(0x1000), MAKEINTRESOURCE(1)), nullptr);
    // All zero, so it has no mask bitmap to build an icon from.
    ICONINFO bad {};
    EXPECT_EQ(CreateIconIndirect(&bad), nullptr);
    EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
    EXPECT_FALSE(DrawIconEx(nullptr, 0, 0, warning, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(0x1234)));
}

TEST(CursorTest, TheShownCursorFollowsSetCursorShowCursorAndWindowClasses)
{
    HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    // Kept so that the last line can restore it for later tests.
    HCURSOR before = SetCursor(wait);
    EXPECT_EQ(GetCursor(), wait);
    EXPECT_EQ(ShownCursor(), wait);
    // ShowCursor returns a display count, and the cursor shows while it is 0 or more: hiding takes
    // it from 0 to -1, showing brings it back to 0. The cursor that is set does not change
    // meanwhile.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShownCursor(), nullptr);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(ShownCursor(), wait);
    EXPECT_EQ(SetCursor(arrow), wait);

    // A destroyed cursor is never left on the screen.
    HCURSOR own = MakeMaskedIcon(FALSE);
    SetCursor(own);
    DestroyCursor(own);
    // Destroying the current cursor also unsets it, so GetCursor never returns a dead handle.
    EXPECT_EQ(GetCursor(), nullptr);

    // The class cursor over the client area, sizing arrows over the border.
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_CROSS);
    wc.lpszClassName = "CursorTestFrame";
    RegisterClass(&wc);
    // The frame spans 100 to 400 across and 100 to 300 down. So (250, 200) lies in the client
    // area, (101, 200) on the left border and (250, 110) in the caption.
    HWND frame = CreateWindowEx(0, "CursorTestFrame", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
    PumpUntilIdle();
    InjectMouse(WM_MOUSEMOVE, { 250, 200 });
    // The injected move changes the cursor only once the window has handled its messages, so each
    // move is pumped before the check.
    PumpUntilIdle();
    EXPECT_EQ(GetCursor(), wc.hCursor);
    InjectMouse(WM_MOUSEMOVE, { 101, 200 });
    PumpUntilIdle();
    // Comparing handles works because loading a system cursor again returns the same one.
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_SIZEWE));
    InjectMouse(WM_MOUSEMOVE, { 250, 110 });
    PumpUntilIdle();
    EXPECT_EQ(GetCursor(), arrow);
    DestroyWindow(frame);
    SetCursor(before);
}

TEST(CursorTest, ClipCursorKeepsThePointerInside)
{
    RECT box { 10, 20, 110, 120 };
    ASSERT_TRUE(ClipCursor(&box));
    // The right and bottom edges lie outside the clip box, so x 500 is held at 109, while y 5 is
    // raised to the top edge, 20.
    SetCursorPos(500, 5);
    POINT pt {};
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 109);
    EXPECT_EQ(pt.y, 20);
    RECT got {};
    GetClipCursor(&got);
    EXPECT_TRUE(EqualRect(&got, &box));
    // Null lifts the limit, which would otherwise go on holding the pointer in later tests; x 500
    // is then reached.
    ClipCursor(nullptr);
    SetCursorPos(500, 5);
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 500);
}
