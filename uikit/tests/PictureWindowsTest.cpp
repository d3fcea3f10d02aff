/*
 * Tests three windows that show a picture or a plain colour: an animation, a marquee and a drag
 * image. Most tests create the window on the fixture's frame, let the message queue run where
 * painting or a timer is involved, and then read back pixels, styles, the window region or the
 * layering attributes. The source pictures are built in memory by PackedDib and KeyedPicture. The
 * marquee and the drag image are tested both as layered popups and as plain child windows.
 */
#include "ScrollTestUtil.h"
#include "duzo_image.h"
#include "gdi.h"
#include "uikit/UIAnimationWnd.h"
#include "uikit/UIDragImageWnd.h"
#include "uikit/UIMarqueeWnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using lum::user::GrabWindowPixels;
using lum::user::PumpUntilIdle;
using scrolltest::PumpFor;
using scrolltest::RecordingFrame;

// A packed 24-bit DIB of one colour.
std::vector<BYTE> PackedDib(int width, int height, COLORREF color)
{
    BITMAPINFOHEADER header {};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Rows of a DIB are padded to a multiple of 4 bytes: 10 pixels take 30 bytes, and (30 + 3) &
    // ~3 gives 32.
    const int stride = (width * 3 + 3) & ~3;
    std::vector<BYTE> dib(sizeof header + static_cast<size_t>(stride) * height);
    std::memcpy(dib.data(), &header, sizeof header);
    for (int y = 0; y < height; ++y) {
        BYTE* row = dib.data() + sizeof header + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            row[x * 3] = GetBValue(color);
            row[x * 3 + 1] = GetGValue(color);
            row[x * 3 + 2] = GetRValue(color);
        }
    }
    return dib;
}

class PictureWindowsTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the frame
    // without checking it.
    void SetUp() override { ASSERT_TRUE(m_frame.CreateFrame(300, 200)); }
    // The frame outlives the windows a test declares as locals, since the fixture is destroyed
    // after the body has returned.
    RecordingFrame m_frame;
};

TEST_F(PictureWindowsTest, AnimationFitsTheFrameKeepingItsAspectOnTheBackground)
{
    UIAnimationWnd animation;
    animation.m_background = RGB(0, 0, 255);
    const std::vector<BYTE> red = PackedDib(200, 100, RGB(255, 0, 0));
    ASSERT_TRUE(animation.AddFrame(red.data(), static_cast<unsigned>(red.size()), TRUE));
    ASSERT_TRUE(animation.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 110), &m_frame, 1));
    // The 200 x 100 picture is halved to 100 x 50, which leaves (100 - 50) / 2 = 25 rows above and
    // below. In the next check the height is the limit: 20 rows allow 40 columns, and (100 - 40) /
    // 2 = 30 is the left margin.
    EXPECT_EQ(animation.GetPictureRect(CRect(0, 0, 100, 100)), CRect(0, 25, 100, 75));
    EXPECT_EQ(animation.GetPictureRect(CRect(0, 0, 100, 20)), CRect(30, 0, 70, 20));
    PumpUntilIdle();
    const auto pixels = GrabWindowPixels(animation.m_hWnd);
    ASSERT_EQ(pixels.width, 100);
    EXPECT_EQ(pixels.ColorAt(50, 10), RGB(0, 0, 255));
    EXPECT_EQ(pixels.ColorAt(50, 50), RGB(255, 0, 0));
    EXPECT_EQ(pixels.ColorAt(50, 90), RGB(0, 0, 255));
}

TEST_F(PictureWindowsTest, AnimationRefusesFramesThatDoNotHoldTheirPixels)
{
    UIAnimationWnd animation;
    std::vector<BYTE> dib = PackedDib(20, 10, RGB(1, 2, 3));
    // One byte less than the 40-byte header. The next call passes a complete header but lacks the
    // last byte of the pixels, 639 of 640.
    EXPECT_FALSE(animation.AddFrame(dib.data(), 39, TRUE));
    EXPECT_FALSE(animation.AddFrame(dib.data(), static_cast<unsigned>(dib.size() - 1), TRUE));
    EXPECT_FALSE(animation.AddFrame(nullptr, 100, TRUE));
    // At 8 bits the same picture would take 40 + 1024 + 200 = 1264 bytes with its full colour
    // table, and the buffer has 640.
    reinterpret_cast<BITMAPINFOHEADER*>(dib.data())->biBitCount = 8; // would need a colour table
    EXPECT_FALSE(animation.AddFrame(dib.data(), static_cast<unsigned>(dib.size()), TRUE));
    EXPECT_EQ(animation.GetFrameCount(), 0);
}

TEST_F(PictureWindowsTest, AnimationStepsThroughItsFramesOnItsTimer)
{
    UIAnimationWnd animation;
    const std::vector<BYTE> red = PackedDib(10, 10, RGB(255, 0, 0));
    const std::vector<BYTE> green = PackedDib(10, 10, RGB(0, 255, 0));
    ASSERT_TRUE(animation.AddFrame(red.data(), static_cast<unsigned>(red.size()), TRUE));
    ASSERT_TRUE(animation.AddFrame(green.data(), static_cast<unsigned>(green.size()), FALSE));
    ASSERT_TRUE(animation.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &m_frame, 1));
    EXPECT_EQ(animation.GetCurrentFrame(), 0);
    animation.m_interval = 30;
    animation.Start();
    // A busy machine fires the timer late, never early: wait for each step rather than
    // for a fixed time. Timers fire only while the queue is pumped, so the frame read
    // between two pumps is the one on the screen.
    const auto pumpUntilFrame = [&](int frame) {
        // The limit counts the requested 5 ms waits, at most 1000 of them, so a timer that never
        // fires ends in a failed test and not in an endless loop.
        for (int waited = 0; waited < 5000 && animation.GetCurrentFrame() != frame; waited += 5)
            PumpFor(5);
        return animation.GetCurrentFrame() == frame;
    };
    ASSERT_TRUE(pumpUntilFrame(1));
    EXPECT_EQ(GrabWindowPixels(animation.m_hWnd).ColorAt(25, 25), RGB(0, 255, 0));
    EXPECT_TRUE(pumpUntilFrame(0)); // after the last comes the first
}

TEST_F(PictureWindowsTest, MarqueeIsOneAreaOfItsColour)
{
    // Without layering it is a child window and its pixels can be read in the frame.
    UIMarqueeWnd marquee("kernel32.dll");
    // The layered window functions belong to user32, not to the library named in the constructor,
    // and this window reports that it has no layering.
    ASSERT_FALSE(marquee.IsLayered());
    ASSERT_TRUE(marquee.Create(RGB(0, 0, 128), &m_frame));
    EXPECT_TRUE(marquee.GetStyle() & WS_CHILD);
    // Create leaves the window hidden. The SetWindowPos call below gives it a place and size and
    // shows it in one step.
    EXPECT_FALSE(marquee.IsWindowVisible());
    marquee.SetWindowPos(nullptr, 20, 20, 60, 40, SWP_NOZORDER | SWP_SHOWWINDOW);
    PumpUntilIdle();
    const auto pixels = GrabWindowPixels(marquee.m_hWnd);
    ASSERT_EQ(pixels.width, 60);
    for (POINT p : { POINT { 0, 0 }, POINT { 2, 20 }, POINT { 30, 20 }, POINT { 59, 39 } })
        EXPECT_EQ(pixels.ColorAt(p.x, p.y), RGB(0, 0, 128)) << p.x << "," << p.y;

    UIMarqueeWnd layered;
    ASSERT_TRUE(layered.IsLayered());
    ASSERT_TRUE(layered.Create(RGB(0, 0, 128), &m_frame));
    EXPECT_TRUE(layered.GetExStyle() & WS_EX_LAYERED);
    EXPECT_EQ(::GetParent(layered.m_hWnd), m_frame.m_hWnd); // a popup owned by the frame
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(layered.m_hWnd, nullptr, &alpha, &flags));
    // An alpha of 64 out of 255 makes the marquee about a quarter opaque.
    EXPECT_EQ(alpha, 64);
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
}

// A 4 x 3 picture: row 0 keyed except x = 1..2, row 1 all keyed, row 2 unkeyed.
TImage KeyedPicture(COLORREF key)
{
    TImage picture;
    picture.Create(4, 3, 24);
    for (int y = 0; y < 3; ++y) {
        // The pixel buffer is stored bottom-up, so the top row, y = 0, is the third row in memory.
        BYTE* row = picture.GetBits() + static_cast<size_t>(2 - y) * picture.GetWidthBytes();
        for (int x = 0; x < 4; ++x) {
            const bool keyed = y == 1 || (y == 0 && (x == 0 || x == 3));
            const COLORREF color = keyed ? key : RGB(10, 200, 30);
            row[x * 3] = GetBValue(color);
            row[x * 3 + 1] = GetGValue(color);
            row[x * 3 + 2] = GetRValue(color);
        }
    }
    return picture;
}

TEST_F(PictureWindowsTest, DragImageWithoutLayeringIsAChildShapedToTheNonKeyPixels)
{
    TImage picture = KeyedPicture(RGB(255, 0, 255));
    UIDragImageWnd image("kernel32.dll");
    // The 2 and 1 are the hot spot, which MoveTo places on the given point: (100, 50) puts the top
    // left corner at (98, 49).
    ASSERT_TRUE(image.Create(&picture, &m_frame, 0, 2, 1, RGB(255, 0, 255)));
    EXPECT_TRUE(image.GetStyle() & WS_CHILD);
    // GetWindowRgn copies into a region that already exists, so an empty one is made first. It
    // returns ERROR if the window has no region.
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(image.m_hWnd, region), ERROR);
    EXPECT_TRUE(::PtInRegion(region, 1, 0));
    EXPECT_TRUE(::PtInRegion(region, 2, 0));
    EXPECT_FALSE(::PtInRegion(region, 0, 0));
    EXPECT_FALSE(::PtInRegion(region, 3, 0));
    EXPECT_FALSE(::PtInRegion(region, 1, 1));
    EXPECT_TRUE(::PtInRegion(region, 0, 2));
    EXPECT_TRUE(::PtInRegion(region, 3, 2));
    ::DeleteObject(region);

    // Moved in the parent's client coordinates, hot spot on the point.
    image.MoveTo(&m_frame, { 100, 50 });
    CRect rect;
    image.GetWindowRect(&rect);
    m_frame.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(98, 49, 102, 52));
}

TEST_F(PictureWindowsTest, LayeredDragImageIsAPopupMovedInScreenCoordinates)
{
    TImage picture = KeyedPicture(RGB(255, 0, 255));
    UIDragImageWnd image;
    ASSERT_TRUE(image.IsLayered());
    ASSERT_TRUE(image.Create(&picture, &m_frame, 0, 2, 1, RGB(255, 0, 255)));
    EXPECT_FALSE(image.GetStyle() & WS_CHILD);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(image.m_hWnd, &key, &alpha, &flags));
    EXPECT_EQ(alpha, 128);
    EXPECT_EQ(key, RGB(255, 0, 255));
    // Both flags are expected: the alpha of 128 makes the picture about half transparent, and the
    // colour key drops the key pixels, which the child window does with its region.
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA | LWA_COLORKEY));

    image.MoveTo(&m_frame, { 100, 50 });
    CRect rect;
    image.GetWindowRect(&rect);
    // A popup is placed in screen coordinates, so the expected corner is converted from the
    // frame's client area instead of the window's rectangle being converted back.
    POINT expected = scrolltest::ToScreen(m_frame.m_hWnd, { 98, 49 });
    EXPECT_EQ(rect.TopLeft(), CPoint(expected));
    EXPECT_FALSE(image.Create(nullptr, &m_frame, 0, 0, 0));
}

} // namespace
