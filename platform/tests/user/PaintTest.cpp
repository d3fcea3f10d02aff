// Painting into the backing image: BeginPaint with erase, the default frame,
// clipping of children, drawing outside WM_PAINT, scrolling.
#include "UserTestSupport.h"

#include "gdi.h"
#include "user/Harness.h"

#include <gtest/gtest.h>

using namespace usertest;
using lum::user::GrabWindow;
using lum::user::PumpUntilIdle;

namespace {

const char* SolidClass(const char* name, COLORREF color)
{
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.hbrBackground = CreateSolidBrush(color);
    wc.lpszClassName = name;
    RegisterClass(&wc);
    return name;
}

QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

QRgb PixelAt(HWND hwnd, int x, int y) { return GrabWindow(hwnd).pixel(x, y) | 0xFF000000u; }

} // namespace

TEST(PaintTest, ShownWindowsEraseWithTheirClassBrushAndDrawAPlainFrame)
{
    const char* red = SolidClass("Lum.Red", RGB(255, 0, 0));
    HWND hwnd = CreateWindowEx(0, red, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 200, 150, nullptr,
                               nullptr, nullptr, nullptr);
    PumpUntilIdle();
    RECT client {};
    GetClientRect(hwnd, &client);
    POINT origin { 0, 0 };
    ClientToScreen(hwnd, &origin);
    RECT window {};
    GetWindowRect(hwnd, &window);
    int cx = origin.x - window.left;
    int cy = origin.y - window.top;
    EXPECT_EQ(PixelAt(hwnd, cx + 5, cy + 5), qRgb(255, 0, 0));
    // The caption band shows the active caption colour; the outer line is the frame colour.
    EXPECT_EQ(PixelAt(hwnd, 100, 4 + 9), Rgb(GetSysColor(COLOR_ACTIVECAPTION)));
    EXPECT_EQ(PixelAt(hwnd, 0, 50), Rgb(GetSysColor(COLOR_WINDOWFRAME)));
    DestroyWindow(hwnd);
}

namespace {

WNDPROC g_defaultFrameProc = nullptr;

// The program's caption hooks: clear WS_VISIBLE around the default
// processing so that it draws nothing, then paint their own.
LRESULT CALLBACK OwnCaption(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCPAINT || msg == WM_NCACTIVATE) {
        LONG style = GetWindowLong(hwnd, GWL_STYLE);
        SetWindowLong(hwnd, GWL_STYLE, style & ~WS_VISIBLE);
        LRESULT r = CallWindowProc(g_defaultFrameProc, hwnd, msg, wParam, lParam);
        SetWindowLong(hwnd, GWL_STYLE, style);
        return r;
    }
    return CallWindowProc(g_defaultFrameProc, hwnd, msg, wParam, lParam);
}

} // namespace

TEST(PaintTest, TheDefaultFrameIsNotDrawnWhileVisibleIsCleared)
{
    const char* red = SolidClass("Lum.Red2", RGB(255, 0, 0));
    HWND hwnd = CreateWindowEx(0, red, "Skinned", WS_OVERLAPPEDWINDOW, 50, 60, 200, 150, nullptr, nullptr,
                               nullptr, nullptr);
    g_defaultFrameProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OwnCaption)));
    ShowWindow(hwnd, SW_SHOW);
    PumpUntilIdle();
    EXPECT_EQ(PixelAt(hwnd, 100, 4 + 9), qRgb(255, 255, 255)); // untouched image
    EXPECT_EQ(PixelAt(hwnd, 0, 50), qRgb(255, 255, 255));
    DestroyWindow(hwnd);
}

TEST(PaintTest, WindowDCsAreClippedToTheVisibleRegionAndLandOutsidePaint)
{
    const char* white = SolidClass("Lum.White", RGB(255, 255, 255));
    const char* green = SolidClass("Lum.Green", RGB(0, 255, 0));
    HWND top = CreateWindowEx(0, white, "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, green, "", WS_CHILD | WS_VISIBLE, 20, 20, 30, 30, top, nullptr, nullptr, nullptr);
    PumpUntilIdle();
    EXPECT_EQ(PixelAt(top, 25, 25), qRgb(0, 255, 0));

    // Drawing outside WM_PAINT lands in the image, but not over the child.
    HDC dc = GetDC(top);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), top);
    RECT all { 0, 0, 100, 100 };
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(ReleaseDC(top, dc), 1);
    EXPECT_EQ(PixelAt(top, 5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(PixelAt(top, 25, 25), qRgb(0, 255, 0));
    // The child's DC has (0,0) at its own corner and cannot draw outside itself.
    dc = GetDC(child);
    RECT wide { 0, 0, 200, 5 };
    FillRect(dc, &wide, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(child, dc);
    EXPECT_EQ(PixelAt(top, 22, 21), qRgb(255, 255, 255));
    EXPECT_EQ(PixelAt(top, 60, 21), qRgb(0, 0, 0));
    DestroyWindow(top);
}

TEST(PaintTest, ScrollingMovesPixelsAndInvalidatesWhatItUncovers)
{
    const char* white = SolidClass("Lum.White2", RGB(255, 255, 255));
    HWND hwnd = CreateWindowEx(0, white, "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    PumpUntilIdle();
    HDC dc = GetDC(hwnd);
    RECT band { 0, 50, 100, 60 };
    FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(hwnd, dc);
    RECT uncovered {};
    EXPECT_EQ(ScrollWindowEx(hwnd, 0, -20, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE), SIMPLEREGION);
    EXPECT_EQ(PixelAt(hwnd, 10, 35), qRgb(0, 0, 0));
    EXPECT_EQ(uncovered.top, 80);
    EXPECT_EQ(uncovered.bottom, 100);
    RECT update {};
    ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_EQ(update.top, 80);
    DestroyWindow(hwnd);
}

namespace {

// A window that paints a black bar along its left edge on white, so that its
// picture shows where its left edge was when it last painted.
LRESULT CALLBACK LeftBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_PAINT)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client {};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT bar { 0, 0, 10, client.bottom };
    FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &ps);
    return 0;
}

} // namespace

TEST(PaintTest, AChildMovedAndResizedInOneStepRepaintsWhereItNowIs)
{
    const char* grey = SolidClass("Lum.Grey", RGB(128, 128, 128));
    WNDCLASS wc {};
    wc.lpfnWndProc = LeftBarProc;
    wc.lpszClassName = "Lum.LeftBar";
    RegisterClass(&wc);
    HWND top = CreateWindowEx(0, grey, "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 200, 100, nullptr,
                              nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, "Lum.LeftBar", "", WS_CHILD | WS_VISIBLE, 20, 10, 60, 60, top, nullptr, nullptr,
                                nullptr);
    PumpUntilIdle();
    ASSERT_EQ(PixelAt(top, 25, 40), qRgb(0, 0, 0));

    // Dragging a splitter moves a pane's left edge and widens it at once.
    SetWindowPos(child, nullptr, 50, 10, 80, 60, SWP_NOZORDER | SWP_NOACTIVATE);
    PumpUntilIdle();
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(top), "PaintTest-child-moved-and-resized");
    for (int x = 50; x < 60; ++x)
        EXPECT_EQ(PixelAt(top, x, 40), qRgb(0, 0, 0)) << "the bar at the new left edge, x " << x;
    for (int x = 60; x < 130; ++x)
        EXPECT_EQ(PixelAt(top, x, 40), qRgb(255, 255, 255)) << "the child's white, x " << x;
    for (int x = 20; x < 50; ++x)
        EXPECT_EQ(PixelAt(top, x, 40), qRgb(128, 128, 128)) << "the parent where the child was, x " << x;
    DestroyWindow(top);
}
