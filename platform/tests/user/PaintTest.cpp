// Painting into the backing image: BeginPaint with erase, the default frame,
// clipping of children, drawing outside WM_PAINT, scrolling.
#include "UserTestSupport.h"

#include "gdi.h"
#include "gdi/Surface.h"
#include "user/Harness.h"

#include <gtest/gtest.h>

#include <vector>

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

// A frame narrowed until a band's buttons were out of sight and widened
// again: the buttons show, where their place stayed unpainted.
TEST(PaintTest, ChildrenUncoveredByAGrowingWindowPaintThemselves)
{
    const char* grey = SolidClass("Lum.Grey", RGB(128, 128, 128));
    const char* green = SolidClass("Lum.BandGreen", RGB(0, 160, 0));
    const char* red = SolidClass("Lum.ButtonRed", RGB(200, 0, 0));
    HWND top = CreateWindowEx(0, grey, "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 100, nullptr,
                              nullptr, nullptr, nullptr);
    HWND band = CreateWindowEx(0, green, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 400, 50, top, nullptr,
                               nullptr, nullptr);
    HWND button = CreateWindowEx(0, red, "", WS_CHILD | WS_VISIBLE, 250, 10, 50, 30, band, nullptr, nullptr,
                                 nullptr);
    PumpUntilIdle();
    ASSERT_EQ(PixelAt(top, 270, 20), Rgb(RGB(200, 0, 0)));

    // The frame's size first, then its band's, as a frame's WM_SIZE lays out its children.
    for (int width : { 100, 400 }) {
        SetWindowPos(top, nullptr, 0, 0, width, 100, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        SetWindowPos(band, nullptr, 0, 0, width, 50, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        PumpUntilIdle();
    }
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(top), "PaintTest-children-uncovered-by-growing");
    EXPECT_EQ(PixelAt(top, 270, 20), Rgb(RGB(200, 0, 0))) << "the button";
    EXPECT_EQ(PixelAt(top, 350, 20), Rgb(RGB(0, 160, 0))) << "the band beside it";
    EXPECT_EQ(PixelAt(top, 350, 80), Rgb(RGB(128, 128, 128))) << "the frame below the band";
    DestroyWindow(button);
    DestroyWindow(top);
}

namespace {

// Every pixel of the window's client area painted with its own position (red
// the column, green the row), so that where a pixel came from can be read.
QRgb Marked(int x, int y) { return qRgb(x, y, 77); }

void PaintMarked(HWND hwnd)
{
    RECT client {};
    GetClientRect(hwnd, &client);
    HDC dc = GetDC(hwnd);
    for (int y = client.top; y < client.bottom; ++y)
        for (int x = client.left; x < client.right; ++x)
            SetPixel(dc, x, y, RGB(x, y, 77));
    ReleaseDC(hwnd, dc);
}

QRegion UpdateRegionOf(HWND hwnd)
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(hwnd, region, FALSE);
    QRegion out = *lum::gdi::RegionFromHandle(region);
    DeleteObject(region);
    return out;
}

QRegion RegionOf(const std::vector<RECT>& rects)
{
    QRegion out;
    for (const RECT& r : rects)
        out |= QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    return out;
}

} // namespace

// A window of 120 x 100 scrolled in each direction, further than it is large,
// within a scroll rectangle, a clip rectangle and both: the pixels that stay
// in view are where the move put them, every other pixel is as it was, and
// what the move uncovered (only that) is left to paint.
TEST(PaintTest, ScrollingMovesTheStayingPixelsAndLeavesOnlyTheUncoveredPartToPaint)
{
    const char* white = SolidClass("Lum.White3", RGB(255, 255, 255));
    HWND hwnd = CreateWindowEx(0, white, "", WS_POPUP | WS_VISIBLE, 0, 0, 120, 100, nullptr, nullptr, nullptr, nullptr);
    PumpUntilIdle();
    const RECT scrollRect { 10, 10, 60, 60 };
    const RECT topHalf { 0, 0, 120, 50 };
    struct Case {
        const char* name;
        int dx, dy;
        const RECT* scroll;
        const RECT* clip;
        RECT moved;                  // where the moved pixels land
        std::vector<RECT> uncovered; // left to paint
    };
    const Case cases[] = {
        { "up", 0, -20, nullptr, nullptr, { 0, 0, 120, 80 }, { { 0, 80, 120, 100 } } },
        { "down", 0, 20, nullptr, nullptr, { 0, 20, 120, 100 }, { { 0, 0, 120, 20 } } },
        { "left", -30, 0, nullptr, nullptr, { 0, 0, 90, 100 }, { { 90, 0, 120, 100 } } },
        { "right", 30, 0, nullptr, nullptr, { 30, 0, 120, 100 }, { { 0, 0, 30, 100 } } },
        { "right and up", 13, -7, nullptr, nullptr, { 13, 0, 120, 93 }, { { 0, 0, 13, 100 }, { 13, 93, 120, 100 } } },
        { "left and down", -13, 7, nullptr, nullptr, { 0, 7, 107, 100 }, { { 0, 0, 120, 7 }, { 107, 7, 120, 100 } } },
        { "down further than the window", 0, 150, nullptr, nullptr, {}, { { 0, 0, 120, 100 } } },
        { "left further than the window", -200, 0, nullptr, nullptr, {}, { { 0, 0, 120, 100 } } },
        { "a scroll rectangle, up", 0, -20, &scrollRect, nullptr, { 10, 0, 60, 40 }, { { 10, 40, 60, 60 } } },
        { "a clip rectangle, down", 0, 20, nullptr, &topHalf, { 0, 20, 120, 50 }, { { 0, 0, 120, 20 } } },
        { "both, right and down", 5, 10, &scrollRect, &topHalf, { 15, 20, 65, 50 },
          { { 10, 10, 60, 20 }, { 10, 20, 15, 50 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintMarked(hwnd);
        ValidateRect(hwnd, nullptr);
        RECT bounds {};
        const QRegion uncovered = RegionOf(c.uncovered);
        EXPECT_EQ(ScrollWindowEx(hwnd, c.dx, c.dy, c.scroll, c.clip, nullptr, &bounds, SW_INVALIDATE),
                  uncovered.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION);
        EXPECT_EQ(UpdateRegionOf(hwnd), uncovered);
        const QRect b = uncovered.boundingRect();
        EXPECT_EQ(bounds.left, b.left());
        EXPECT_EQ(bounds.bottom, b.bottom() + 1);
        const QImage shown = GrabWindow(hwnd);
        int wrong = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x) {
                POINT p { x, y };
                const QRgb expected = PtInRect(&c.moved, p) ? Marked(x - c.dx, y - c.dy) : Marked(x, y);
                if ((shown.pixel(x, y) | 0xFF000000u) != expected && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << " shows the one of " << qRed(shown.pixel(x, y))
                                  << "," << qGreen(shown.pixel(x, y));
            }
        EXPECT_EQ(wrong, 0);
    }
    DestroyWindow(hwnd);
}

// With a child cut out of the parent's drawing, the parent's visible part is
// several rectangles in the same rows: in each diagonal direction every pixel
// moves from where it was, none from a place another rectangle had already
// written over, and those whose origin the child covered are left to paint.
TEST(PaintTest, ScrollingAroundAClippedChildMovesEachPixelFromItsOwnPlace)
{
    const char* white = SolidClass("Lum.White4", RGB(255, 255, 255));
    const char* green = SolidClass("Lum.Green4", RGB(0, 255, 0));
    HWND top = CreateWindowEx(0, white, "", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 120, 100, nullptr,
                              nullptr, nullptr, nullptr);
    CreateWindowEx(0, green, "", WS_CHILD | WS_VISIBLE, 40, 30, 30, 30, top, nullptr, nullptr, nullptr);
    PumpUntilIdle();
    const RECT child { 40, 30, 70, 60 };
    for (const QPoint shift : { QPoint(9, 7), QPoint(-9, -7), QPoint(9, -7), QPoint(-9, 7) }) {
        SCOPED_TRACE(testing::Message() << "by " << shift.x() << "," << shift.y());
        PaintMarked(top);
        ValidateRect(top, nullptr);
        ScrollWindowEx(top, shift.x(), shift.y(), nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
        const QImage shown = GrabWindow(top);
        const QRegion update = UpdateRegionOf(top);
        int wrong = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x) {
                const POINT p { x, y };
                const POINT from { x - shift.x(), y - shift.y() };
                if (PtInRect(&child, p)) {
                    wrong += shown.pixel(x, y) != qRgb(0, 255, 0);
                    continue;
                }
                const bool fromParent
                    = from.x >= 0 && from.x < 120 && from.y >= 0 && from.y < 100 && !PtInRect(&child, from);
                const QRgb expected = fromParent ? Marked(from.x, from.y) : Marked(x, y);
                wrong += (shown.pixel(x, y) | 0xFF000000u) != expected;
                wrong += update.contains(QPoint(x, y)) == fromParent; // what did not move is to be painted
            }
        EXPECT_EQ(wrong, 0);
    }
    DestroyWindow(top);
}

namespace {

// A scrolled view: stripes of 8 rows, red and blue, that follow g_offset.
int g_offset = 0;

LRESULT CALLBACK StripesProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_ERASEBKGND)
        return 1;
    if (msg != WM_PAINT)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client {};
    GetClientRect(hwnd, &client);
    for (int y = 0; y < client.bottom; ++y) {
        const RECT row { 0, y, client.right, y + 1 };
        HBRUSH brush = CreateSolidBrush(((y + g_offset) / 8) % 2 ? RGB(255, 0, 0) : RGB(0, 0, 255));
        FillRect(dc, &row, brush);
        DeleteObject(brush);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

} // namespace

// A child scrolled with its parent (as ScrollWindow does without a scroll
// rectangle), with the parent clipping its children or not: after each
// scroll has been painted the window shows what a fresh paint of everything
// shows, the child included, also after it left the window and came back.
TEST(PaintTest, ChildrenScrolledAlongShowWhatAFreshPaintShows)
{
    WNDCLASS wc {};
    wc.lpfnWndProc = StripesProc;
    wc.lpszClassName = "Lum.Stripes";
    RegisterClass(&wc);
    wc.lpfnWndProc = LeftBarProc;
    wc.lpszClassName = "Lum.LeftBar2";
    RegisterClass(&wc);
    for (const DWORD clipping : { DWORD(0), DWORD(WS_CLIPCHILDREN) }) {
        SCOPED_TRACE(clipping ? "clipping its children" : "not clipping its children");
        g_offset = 0;
        HWND top = CreateWindowEx(0, "Lum.Stripes", "", WS_POPUP | WS_VISIBLE | clipping, 0, 0, 120, 100, nullptr,
                                  nullptr, nullptr, nullptr);
        HWND child = CreateWindowEx(0, "Lum.LeftBar2", "", WS_CHILD | WS_VISIBLE, 20, 40, 50, 30, top, nullptr,
                                    nullptr, nullptr);
        PumpUntilIdle();
        for (const int dy : { -20, 35, -150, 150, -5 }) {
            SCOPED_TRACE(testing::Message() << "by " << dy);
            g_offset -= dy;
            ASSERT_TRUE(ScrollWindow(top, 0, dy, nullptr, nullptr));
            PumpUntilIdle();
            const lum::user::WindowPixels scrolled = lum::user::GrabWindowPixels(top);
            RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            const lum::user::WindowPixels fresh = lum::user::GrabWindowPixels(top);
            ASSERT_EQ(scrolled.pixels.size(), fresh.pixels.size());
            size_t differing = 0;
            for (size_t i = 0; i < fresh.pixels.size(); ++i)
                differing += scrolled.pixels[i] != fresh.pixels[i];
            EXPECT_EQ(differing, 0u);
            if (differing)
                lum::user::SaveTestPicture(scrolled, "PaintTest-children-scrolled-stale");
        }
        RECT place {};
        GetWindowRect(child, &place);
        EXPECT_EQ(place.top, 40 - 20 + 35 - 150 + 150 - 5);
        DestroyWindow(top);
    }
}
