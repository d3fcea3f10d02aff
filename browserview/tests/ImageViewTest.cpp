// The single image view on a real window: the fit zoom, centring, the source
// rectangle in the information texts, dragging, and the picture smoothed
// elsewhere taken only while it fits.
#include "browserview/UIImageViewWnd.h"

#include "duzo_effect.h"
#include "duzo_image.h"
#include "uikit/tests/UiTest.h"

#include <gtest/gtest.h>

namespace {

TImage Picture(int width, int height)
{
    TImage picture;
    picture.Create(width, height, DUZO_PF_24BIT);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = picture.GetLine(y) + x * 3;
            p[0] = static_cast<BYTE>(x * 255 / width);
            p[1] = static_cast<BYTE>(y * 255 / height);
            p[2] = 200;
        }
    return picture;
}

class ImageView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "image view test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 50, 50,
                                     800, 600, nullptr, nullptr));
        ASSERT_TRUE(m_view.Create(CRect(0, 0, 800, 600), &m_frame, 1));
        uitest::Pump();
    }
    void TearDown() override
    {
        m_view.DestroyWindow();
        m_frame.DestroyWindow();
        uitest::Pump();
    }
    uitest::PrivateRegistry m_registry;
    CWnd m_frame;
    UIImageViewWnd m_view;
};

TEST_F(ImageView, FitModeZoomsThePictureToTheWindow)
{
    struct Case {
        const char* name;
        int width, height, zoom;
    } cases[] = {
        { "a small picture is enlarged", 100, 100, 600 },
        { "a large one reduced", 4000, 3000, 20 },
        { "the narrower side decides", 1600, 600, 50 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImage picture = Picture(c.width < 1000 ? c.width : c.width / 10, c.height < 1000 ? c.height : c.height / 10);
        m_view.SetImage(&picture, c.width, c.height);
        EXPECT_EQ(m_view.GetZoom(), c.zoom);
        EXPECT_EQ(UIImageViewWnd::FitZoom(800, 600, c.width, c.height), c.zoom);
        m_view.SetImage(nullptr, 0, 0);
    }
}

TEST_F(ImageView, ASmallPictureIsCentredAndItsInformationShown)
{
    TImage picture = Picture(200, 100);
    m_view.SetFitMode(0);
    m_view.SetImage(&picture, 0, 0);
    m_view.SetZoom(100);
    uitest::Pump();
    const std::string shot = lum::user::SaveTestPicture(lum::user::GrabWindowPixels(m_frame.GetSafeHwnd()), "image-view-centred");
    EXPECT_FALSE(shot.empty());
    const CRect shown = m_view.GetDisplayedRect();
    EXPECT_EQ(shown, CRect(300, 250, 500, 350));
    EXPECT_NE(m_view.GetDimensionLine().find("(200, 100)"), std::string::npos);
    // The information box is darkened picture or background: the white
    // background under it is shown at half brightness.
    uitest::Shot pixels(m_view.GetSafeHwnd());
    EXPECT_EQ(pixels.Client(800 - 230, 600 - 100), RGB(127, 127, 127));
    EXPECT_EQ(pixels.Client(10, 10), RGB(255, 255, 255));
    // The picture itself, upright and pixel for pixel at 100 %.
    EXPECT_EQ(pixels.Client(310, 260), RGB(200, 10 * 255 / 100, 10 * 255 / 200));
    EXPECT_EQ(pixels.Client(490, 340), RGB(200, 90 * 255 / 100, 190 * 255 / 200));

    m_view.SetSourceRect(CRect(50, 0, 150, 40));
    EXPECT_NE(m_view.GetDimensionLine().find("(100, 40)"), std::string::npos);
    m_view.ShowInfo(FALSE);
    uitest::Pump();
    uitest::Shot hidden(m_view.GetSafeHwnd());
    EXPECT_EQ(hidden.Client(800 - 230, 600 - 100), RGB(255, 255, 255));
}

// Lines longer than the box's standard width (a date with a two-digit month,
// day and hour in a wider font; here a very large pixel size) fit inside the
// information box: the box grows to the left for them, and each is drawn
// whole, its last letters clear of the box's right edge.
TEST_F(ImageView, TheInformationBoxHoldsItsWholeText)
{
    TImage picture = Picture(400, 300);
    picture.AddString("date_time", "2026:12:16 22:51:00");
    m_view.SetImage(&picture, 1999999999, 1999999999);
    uitest::Pump();
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(m_frame.GetSafeHwnd()), "image-view-long-date");
    ASSERT_FALSE(m_view.GetDateLine().empty());
    const CRect box = m_view.GetInfoRect();
    EXPECT_GE(box.Width(), UIImageViewWnd::kInfoWidth);
    CRect client;
    m_view.GetClientRect(&client);
    EXPECT_EQ(box.right, client.right - 20) << "fixed to the window's corner";
    EXPECT_NE(m_view.GetDimensionLine().find("(1999999999, 1999999999)"), std::string::npos);
    // The text's ink: white over the darkened picture; the last column that
    // has any in each line's row.
    uitest::Shot pixels(m_view.GetSafeHwnd());
    for (int line = 0; line < 2; ++line) {
        SCOPED_TRACE(line ? "the size" : "the date");
        int lastInk = -1;
        for (int x = box.left; x < box.right; ++x)
            for (int y = box.top + 10 + 25 * line; y < box.top + 28 + 25 * line; ++y)
                if (GetRValue(pixels.Client(x, y)) > 200 && GetGValue(pixels.Client(x, y)) > 200)
                    lastInk = x;
        ASSERT_GT(lastInk, box.left) << "the line is drawn";
        EXPECT_LE(lastInk, box.right - 6) << "its end keeps the box's margin, not cut at its edge";
    }
}

TEST_F(ImageView, DraggingPansALargePictureButNotAFittedOne)
{
    TImage picture = Picture(1600, 1200);
    m_view.SetImage(&picture, 0, 0);
    m_view.SetFitMode(0);
    m_view.SetZoom(100);
    uitest::Pump();
    uitest::MouseDown(m_view.GetSafeHwnd(), { 400, 300 });
    EXPECT_EQ(m_view.GetCursorState(), 2) << "the closed hand while dragging";
    uitest::MouseMove(m_view.GetSafeHwnd(), { 300, 250 }, MK_LBUTTON);
    uitest::MouseUp(m_view.GetSafeHwnd(), { 300, 250 });
    EXPECT_EQ(m_view.GetScrollPosition(), CPoint(100, 50));
    EXPECT_EQ(m_view.GetCursorState(), 1);

    m_view.SetFitMode(1);
    const CPoint before = m_view.GetScrollPosition();
    uitest::MouseDown(m_view.GetSafeHwnd(), { 400, 300 });
    EXPECT_EQ(m_view.GetCursorState(), 2);
    uitest::MouseMove(m_view.GetSafeHwnd(), { 200, 200 }, MK_LBUTTON);
    uitest::MouseUp(m_view.GetSafeHwnd(), { 200, 200 });
    EXPECT_EQ(m_view.GetScrollPosition(), before);
}

// A picture smoothed for the view off its thread is shown only when it was
// made of the picture on show, whole, at the size shown at the paint; any
// change in between (a resize, a trim, a zoom, another picture, the picture
// turned) has the view smooth the picture itself. Here the ready picture is
// painted over in green, so that the window shows which was used.
TEST_F(ImageView, APictureSmoothedElsewhereIsShownOnlyWhileItFits)
{
    TImage picture = Picture(400, 300);
    TImage other = Picture(400, 300);
    auto readyOf = [](const TImage& of, SIZE client) {
        std::unique_ptr<ViewScaledPicture> ready = UIImageViewWnd::MakeFittedPicture(of, client);
        if (ready)
            for (size_t i = 0; i < ready->bits.size(); i += 4) {
                ready->bits[i] = 0;
                ready->bits[i + 1] = 255;
                ready->bits[i + 2] = 0;
            }
        return ready;
    };
    auto centre = [this] {
        uitest::Pump();
        CRect client;
        m_view.GetClientRect(&client);
        return uitest::Shot(m_view.GetSafeHwnd()).Client(client.Width() / 2, client.Height() / 2);
    };
    const COLORREF kReady = RGB(0, 255, 0);
    struct Case {
        const char* name;
        const TImage* madeOf;
        SIZE madeFor;
        void (*between)(UIImageViewWnd& view, TImage& picture);
        bool used;
    } cases[] = {
        { "made for what is shown", &picture, { 800, 600 }, nullptr, true },
        { "made for another window size", &picture, { 700, 500 }, nullptr, false },
        { "made of another picture", &other, { 800, 600 }, nullptr, false },
        { "the window resized before the paint", &picture, { 800, 600 },
          [](UIImageViewWnd& view, TImage&) { view.MoveWindow(0, 0, 640, 480); }, false },
        { "trimmed before the paint", &picture, { 800, 600 },
          [](UIImageViewWnd& view, TImage&) { view.SetSourceRect(CRect(0, 0, 200, 150)); }, false },
        { "zoomed before the paint", &picture, { 800, 600 },
          [](UIImageViewWnd& view, TImage&) {
              view.SetFitMode(0);
              view.SetZoom(150);
          },
          false },
        { "the picture turned in place", &picture, { 800, 600 },
          [](UIImageViewWnd&, TImage& turned) { TEffectImage::RotateLeft90(&turned); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picture = Picture(400, 300);
        m_view.MoveWindow(0, 0, 800, 600);
        m_view.SetFitMode(1);
        m_view.SetImage(&picture, 0, 0);
        std::unique_ptr<ViewScaledPicture> ready = readyOf(*c.madeOf, c.madeFor);
        ASSERT_TRUE(ready);
        m_view.SetReadyScaled(std::move(ready));
        if (c.between)
            c.between(m_view, picture);
        const COLORREF shown = centre();
        if (c.used) {
            EXPECT_EQ(shown, kReady);
        } else {
            EXPECT_NE(shown, kReady);
            EXPECT_EQ(GetRValue(shown), 200) << "the picture itself";
        }
        m_view.SetImage(nullptr, 0, 0);
    }

    // Taken once: after a resize and back the view smooths the picture again.
    picture = Picture(400, 300);
    m_view.MoveWindow(0, 0, 800, 600);
    m_view.SetImage(&picture, 0, 0);
    m_view.SetReadyScaled(readyOf(picture, { 800, 600 }));
    EXPECT_EQ(centre(), kReady);
    m_view.MoveWindow(0, 0, 700, 500);
    EXPECT_EQ(GetRValue(centre()), 200);
    m_view.MoveWindow(0, 0, 800, 600);
    EXPECT_EQ(GetRValue(centre()), 200);
    m_view.SetImage(nullptr, 0, 0);

    // None is made where the view would not keep one.
    EXPECT_FALSE(UIImageViewWnd::MakeFittedPicture(picture, { 0, 600 }));
}

} // namespace
