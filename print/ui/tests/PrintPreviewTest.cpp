// The print preview: the page fitted into the window with a white margin
// inside a grey frame (none without margins), grey without a page, one render
// per change, and a render half a second after a resize that a window too
// small skips.
#include "PrintUiTestSupport.h"

#include "print/PrintCore.h"
#include "print/ui/UIPrintPreviewWnd.h"

#include "duzo_image.h"
#include "uikit/tests/UiTest.h"

namespace printuitest {
namespace {

using lum::print::PrintCore;

// Renders a real preview window over a template loaded into PrintCore and checks the result by
// reading pixels from the image it keeps. SetUp loads the template before it creates the preview,
// and the tests then change the page, the margin or the window size. Page and margin changes show
// in the image at once, while a resize renders later from the message loop, so those checks pump
// messages for a while first. PixelAt reads three bytes a pixel, stored blue, green, red, and
// needs a point inside the image.
COLORREF PixelAt(const TImage& image, int x, int y)
{
    const BYTE* p = image.GetLine(y) + x * 3;
    return RGB(p[2], p[1], p[0]);
}

// Compares channel by channel, because JPEG coding and scaling shift colours a little. With a
// tolerance of 40, RGB(230, 0, 0) accepts a red of 200 with green at 20, but not white, whose
// green is 255.
bool Near(COLORREF a, COLORREF b, int tolerance = 40)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance
        && std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

class PrintPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "preview test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 320,
                                      320, nullptr, nullptr));
        // One frame over the whole sheet, filled by one red photo.
        const std::string layout = WriteTemplate(m_folder.Path(), "full", "Test", { { 0, 0, 21000, 29700 } });
        // The photo has the sheet's own 210 to 297 proportions, so it covers the frame without
        // showing the paper at a side.
        lum::print::test::WriteBytes((m_folder / "red.jpg").string(), lum::print::test::EncodeJpeg(210, 297, 0, 0, 230));
        ASSERT_TRUE(PrintCore::Instance()->LoadTemplate(layout.c_str(), { { (m_folder / "red.jpg").string(), 1 } }));
        ASSERT_TRUE(m_preview.Create(CRect(0, 0, 300, 300), &m_parent, 0));
        lum::user::PumpUntilIdle();
    }
    void TearDown() override
    {
        // The preview goes before its parent, and both go before PrintCore, whose template the
        // preview draws. Destroying the instance keeps this template out of the next test.
        m_preview.DestroyWindow();
        m_parent.DestroyWindow();
        PrintCore::DestroyInstance();
        lum::user::PumpUntilIdle();
    }

    uitest::PrivateRegistry m_registry;
    uitest::TempFolder m_folder;
    CWnd m_parent;
    UIPrintPreviewWnd m_preview;
};

TEST_F(PrintPreviewTest, AnA4PageFillsTheHeightWithAWhiteMarginInsideAGreyFrame)
{
    m_preview.SetPage(0);
    const TImage* image = m_preview.GetImage();
    ASSERT_TRUE(image);
    // The height is the limit: 300 * 210 / 297 is 212.1, so 212 pixels wide. Filling the 300
    // pixels of width would need a height of 424.
    EXPECT_EQ(image->GetWidth(), 212);
    EXPECT_EQ(image->GetHeight(), 300);
    const COLORREF grey = UIPrintPreviewWnd::kFrameColor;
    const COLORREF white = RGB(255, 255, 255);
    EXPECT_EQ(PixelAt(*image, 0, 150), grey);
    EXPECT_EQ(PixelAt(*image, 211, 0), grey);
    EXPECT_EQ(PixelAt(*image, 1, 150), white);
    EXPECT_EQ(PixelAt(*image, 10, 10), white);
    EXPECT_EQ(PixelAt(*image, 205, 293), white);
    // The frame is one pixel thick: the corner pixel is (211, 299), and the one diagonally inside
    // it is white already.
    EXPECT_EQ(PixelAt(*image, 210, 298), white);
    EXPECT_TRUE(Near(PixelAt(*image, 106, 150), RGB(230, 0, 0))) << "the photo";
    const RECT page = PreviewA4PageRect(image);
    EXPECT_TRUE(Near(PixelAt(*image, page.left + 2, page.top + 2), RGB(230, 0, 0))) << "the page starts inside the margin";
    lum::user::PumpUntilIdle();
    SavePicture(m_preview.GetSafeHwnd(), "preview-a4");

    m_preview.SetNoMargin(TRUE);
    // The margin change rendered again, so GetImage() is asked anew instead of using the pointer
    // fetched before it.
    EXPECT_EQ(PixelAt(*m_preview.GetImage(), 0, 150), grey);
    EXPECT_TRUE(Near(PixelAt(*m_preview.GetImage(), 2, 150), RGB(230, 0, 0))) << "borderless: no margin";
}

// Where a colour lies in the preview image: its bounding box, empty when absent.
RECT ColourBox(const TImage& image, COLORREF colour)
{
    // Starts inside out so that the first match sets all four sides. Right and bottom are
    // exclusive: a single match at (5, 7) gives 5, 7, 6, 8. Without a match, right and bottom stay
    // 0, below left and top.
    RECT box { image.GetWidth(), image.GetHeight(), 0, 0 };
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (Near(PixelAt(image, x, y), colour, 30)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

// The page inside the white band keeps the template's proportions: each
// photo lies over its frame (and the layout's 1 mm bleed) where the template
// puts it, the same scale across and down.
TEST_F(PrintPreviewTest, ThePhotosLieWhereTheTemplatesFramesAre)
{
    const std::string layout = WriteTemplate(m_folder.Path(), "twoup", "Test", TwoUp());
    const std::string red = WritePhoto(m_folder.Path(), "red.jpg", 230, 0, 0);
    const std::string blue = WritePhoto(m_folder.Path(), "blue.jpg", 0, 0, 230);
    ASSERT_TRUE(PrintCore::Instance()->LoadTemplate(layout.c_str(), { { red, 1 }, { blue, 1 } }));
    constexpr int kBleed = 100; // 1/100 mm
    for (const SIZE client : { SIZE { 300, 300 }, SIZE { 420, 380 } }) {
        SCOPED_TRACE(std::to_string(client.cx) + " x " + std::to_string(client.cy));
        m_preview.MoveWindow(0, 0, client.cx, client.cy, TRUE);
        // The resize renders only after its delay, hence the wait. The height limits the page at
        // both sizes (380 * 210 / 297 is about 269, less than 420), so an image as high as the
        // client area is the new one.
        ASSERT_TRUE(PumpUntil([&] { return m_preview.GetImage() && m_preview.GetImage()->GetHeight() == client.cy; }, 3000));
        m_preview.SetPage(0);
        const TImage& image = *m_preview.GetImage();
        const RECT page = PreviewA4PageRect(&image);
        // Pixels for 1/100 mm, taken from the width alone and used for top and bottom too, so a
        // page stretched in one direction fails the checks below.
        const double scale = double(page.right - page.left) / 21000;
        const COLORREF colours[2] = { RGB(230, 0, 0), RGB(0, 0, 230) };
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            const Frame& f = TwoUp()[i];
            const RECT shown = ColourBox(image, colours[i]);
            // The bleed widens the frame on every side. On a page 200 pixels wide, a frame
            // starting at 2000 would show from 1900 * 200 / 21000, about 18 pixels in. The 1.5
            // pixels allow for rounding and blended edges.
            EXPECT_NEAR(shown.left, page.left + (f.left - kBleed) * scale, 1.5);
            EXPECT_NEAR(shown.right, page.left + (f.left + f.width + kBleed) * scale, 1.5);
            EXPECT_NEAR(shown.top, page.top + (f.top - kBleed) * scale, 1.5);
            EXPECT_NEAR(shown.bottom, page.top + (f.top + f.height + kBleed) * scale, 1.5);
        }
    }
    lum::user::PumpUntilIdle();
    SavePicture(m_preview.GetSafeHwnd(), "preview-two-up");
}

TEST_F(PrintPreviewTest, WithoutAPageTheImageIsGrey)
{
    m_preview.SetPage(-1);
    const TImage* image = m_preview.GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 212);
    // With a page shown, these points would be the frame, the white margin and the photo; without
    // one they share a single colour.
    for (POINT p : { POINT { 0, 0 }, POINT { 5, 5 }, POINT { 106, 150 } })
        EXPECT_EQ(PixelAt(*image, p.x, p.y), UIPrintPreviewWnd::kFrameColor);
}

TEST_F(PrintPreviewTest, RendersOncePerChangeAndSkipsAWindowTooSmall)
{
    m_preview.SetPage(0);
    // Setting up may have rendered already, so the counts below are relative to this one.
    const int renders = m_preview.GetRenderCount();
    m_preview.SetNoMargin(TRUE);
    m_preview.SetNoMargin(TRUE);
    EXPECT_EQ(m_preview.GetRenderCount(), renders + 1);
    m_preview.SetNoMargin(FALSE);
    EXPECT_EQ(m_preview.GetRenderCount(), renders + 2);

    // A resize renders half a second after the last change; 29 pixels wide is too narrow.
    m_preview.MoveWindow(0, 0, 29, 300, TRUE);
    // Longer than the half second delay, so a render that was going to happen would have been
    // counted by now.
    PumpFor(700);
    EXPECT_EQ(m_preview.GetRenderCount(), renders + 2);
    EXPECT_EQ(m_preview.GetImage()->GetWidth(), 212) << "the old image stays";
    m_preview.MoveWindow(0, 0, 150, 300, TRUE);
    // Follows the first resize at once, well within its delay, so the two must end in one render
    // at the last size.
    m_preview.MoveWindow(0, 0, 160, 300, TRUE);
    PumpFor(200);
    EXPECT_EQ(m_preview.GetRenderCount(), renders + 2) << "not yet";
    EXPECT_TRUE(PumpUntil([&] { return m_preview.GetRenderCount() == renders + 3; }, 3000));
    // Waits out another full delay, in which a second render left over from the first resize would
    // show up.
    PumpFor(600);
    EXPECT_EQ(m_preview.GetRenderCount(), renders + 3) << "once for both changes";
    // Here the width is the limit: 160 * 297 / 210 is about 226, which fits into the height of
    // 300.
    EXPECT_EQ(m_preview.GetImage()->GetWidth(), 160);
}

} // namespace
} // namespace printuitest
