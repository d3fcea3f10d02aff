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

COLORREF PixelAt(const TImage& image, int x, int y)
{
    const BYTE* p = image.GetLine(y) + x * 3;
    return RGB(p[2], p[1], p[0]);
}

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
        lum::print::test::WriteBytes((m_folder / "red.jpg").string(), lum::print::test::EncodeJpeg(210, 297, 0, 0, 230));
        ASSERT_TRUE(PrintCore::Instance()->LoadTemplate(layout.c_str(), { { (m_folder / "red.jpg").string(), 1 } }));
        ASSERT_TRUE(m_preview.Create(CRect(0, 0, 300, 300), &m_parent, 0));
        lum::user::PumpUntilIdle();
    }
    void TearDown() override
    {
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
    EXPECT_EQ(image->GetWidth(), 212);
    EXPECT_EQ(image->GetHeight(), 300);
    const COLORREF grey = UIPrintPreviewWnd::kFrameColor;
    const COLORREF white = RGB(255, 255, 255);
    EXPECT_EQ(PixelAt(*image, 0, 150), grey);
    EXPECT_EQ(PixelAt(*image, 211, 0), grey);
    EXPECT_EQ(PixelAt(*image, 1, 150), white);
    EXPECT_EQ(PixelAt(*image, 10, 10), white);
    EXPECT_EQ(PixelAt(*image, 205, 293), white);
    EXPECT_EQ(PixelAt(*image, 210, 298), white);
    EXPECT_TRUE(Near(PixelAt(*image, 106, 150), RGB(230, 0, 0))) << "the photo";
    EXPECT_TRUE(Near(PixelAt(*image, 13, 13), RGB(230, 0, 0))) << "the page starts inside the margin";
    lum::user::PumpUntilIdle();
    SavePicture(m_preview.GetSafeHwnd(), "preview-a4");

    m_preview.SetNoMargin(TRUE);
    EXPECT_EQ(PixelAt(*m_preview.GetImage(), 0, 150), grey);
    EXPECT_TRUE(Near(PixelAt(*m_preview.GetImage(), 2, 150), RGB(230, 0, 0))) << "borderless: no margin";
}

TEST_F(PrintPreviewTest, WithoutAPageTheImageIsGrey)
{
    m_preview.SetPage(-1);
    const TImage* image = m_preview.GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 212);
    for (POINT p : { POINT { 0, 0 }, POINT { 5, 5 }, POINT { 106, 150 } })
        EXPECT_EQ(PixelAt(*image, p.x, p.y), UIPrintPreviewWnd::kFrameColor);
}

TEST_F(PrintPreviewTest, RendersOncePerChangeAndSkipsAWindowTooSmall)
{
    m_preview.SetPage(0);
    const int renders = m_preview.GetRenderCount();
    m_preview.SetNoMargin(TRUE);
    m_preview.SetNoMargin(TRUE);
    EXPECT_EQ(m_preview.GetRenderCount(), renders + 1);
    m_preview.SetNoMargin(FALSE);
    EXPECT_EQ(m_preview.GetRenderCount(), renders + 2);

    // A resize renders half a second after the last change; 29 pixels wide is too narrow.
    m_preview.MoveWindow(0, 0, 29, 300, TRUE);
    PumpFor(700);
    EXPECT_EQ(m_preview.GetRenderCount(), renders + 2);
    EXPECT_EQ(m_preview.GetImage()->GetWidth(), 212) << "the old image stays";
    m_preview.MoveWindow(0, 0, 150, 300, TRUE);
    m_preview.MoveWindow(0, 0, 160, 300, TRUE);
    PumpFor(200);
    EXPECT_EQ(m_preview.GetRenderCount(), renders + 2) << "not yet";
    EXPECT_TRUE(PumpUntil([&] { return m_preview.GetRenderCount() == renders + 3; }, 3000));
    PumpFor(600);
    EXPECT_EQ(m_preview.GetRenderCount(), renders + 3) << "once for both changes";
    EXPECT_EQ(m_preview.GetImage()->GetWidth(), 160);
}

} // namespace
} // namespace printuitest
