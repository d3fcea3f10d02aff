/*
 * Exercises a skinned main window made of a caption painter, which caches the drawn caption and
 * runs its buttons, and a skin painter, which composes the header and footer pictures around the
 * client area. TestMainFrame joins the two in its window procedure and counts the paint requests,
 * settings changes and system commands that reach it. The tests change activation, size, colours
 * or mouse state and then compare these counters, pixels of a window shot or pixels of the skin
 * buffers. Tests with pictures of their own have to redirect the skin folder before the process
 * first looks it up, and are skipped otherwise.
 */
#include "UiTest.h"

#include "uikit/SkinCaption.h"
#include "uikit/SkinPainter.h"
#include "uikit/UITheme.h"
#include "uikit/VLUICapPainter.h"

#include "duzo_image.h"
#include "env/AppEnv.h"
#include "env/PrivateMessages.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// The frames of the test's caption-button strips: normal, hot, pressed, inactive.
constexpr COLORREF kFrameColors[4] = { RGB(1, 90, 2), RGB(3, 91, 4), RGB(5, 92, 6), RGB(7, 93, 8) };

// Writes blue, green and red straight into the lines without clipping, so the rectangle must lie
// inside the image. In a 32-bit picture the fourth byte works in reverse to the usual alpha: 0
// shows the pixel and 255 hides it.
void FillPicture(TImage& image, int left, int top, int width, int height, COLORREF color, BYTE fourth = 0)
{
    const int bytes = image.GetBitCount() / 8;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            BYTE* pixel = image.GetLine(y) + x * bytes;
            pixel[0] = GetBValue(color);
            pixel[1] = GetGValue(color);
            pixel[2] = GetRValue(color);
            if (bytes == 4)
                pixel[3] = fourth;
        }
}

// Turns the stored blue, green, red order back into a COLORREF that compares with RGB(). At x = 10
// in a 24-bit picture the pixel starts at byte 30 of its line.
COLORREF PictureAt(const TImage& image, int x, int y)
{
    const BYTE* pixel = image.GetLine(y) + x * (image.GetBitCount() / 8);
    return RGB(pixel[2], pixel[1], pixel[0]);
}

// Points the suite's skin folder (and the program's) at a folder of the test's
// own; false when this process looked the folder up before (the answer is kept).
bool UseSkinFolder(const uitest::TempFolder& folder)
{
    // Both entries are written before the first query below, because that query fixes the answer
    // for the rest of the process.
    RegKey(RegKey::MachineSuite, nullptr).SetString("UIDataPath", folder.Path().c_str());
    RegKey(RegKey::MachineProgramVersion, nullptr).SetString("UIDataPath", folder.Path().c_str());
    return AppEnv::Instance()->GetSharedUIDataPath() == folder.Path().string()
        && AppEnv::Instance()->GetUIDataPath() == folder.Path().string();
}

// Writes four frames of 16 pixels side by side; frame 2, the pressed one, covers x = 32 to 47.
// Each frame has a colour of its own, so counting the pixels of a colour tells which frame was
// drawn and on how many buttons.
void WriteStrips(const uitest::TempFolder& folder)
{
    for (const char* name : { "Cap_Close_Btn.bmp", "Cap_Max_Btn.bmp", "Cap_Min_Btn.bmp", "Cap_Restore_Btn.bmp" }) {
        TImageBMP strip;
        ASSERT_TRUE(strip.Create(64, 16, DUZO_PF_24BIT));
        for (int frame = 0; frame < 4; ++frame)
            FillPicture(strip, frame * 16, 0, 16, 16, kFrameColors[frame]);
        ASSERT_GE(strip.SetImage(&strip, (folder / name).c_str()), 0);
    }
}

// A bits value of 32 gives a picture with a fourth byte, left at 0 so that it shows fully; other
// values give 24 bits.
void WritePng(const uitest::TempFolder& folder, const char* name, int width, int height, COLORREF color, int bits)
{
    TImagePNG image;
    ASSERT_TRUE(image.Create(width, height, bits == 32 ? DUZO_PF_32BIT : DUZO_PF_24BIT));
    FillPicture(image, 0, 0, width, height, color);
    ASSERT_GE(image.SetImage(&image, (folder / name).c_str()), 0);
}

// A small main frame doing what the program's main frame does with its
// caption painter and skin painter.
class TestMainFrame : public CWnd {
public:
    VLUICapPainter m_caption;
    SkinPainter m_skin;
    // Counts paint requests alone, so a caption served from the cache leaves it unchanged.
    int m_requests { 0 };
    int m_settingsChanges { 0 };
    std::vector<UINT> m_commands;

    BOOL Make()
    {
        if (!CreateEx(0, nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 600, 400, nullptr, nullptr))
            return FALSE;
        m_skin.SetMainWindow(this);
        m_caption.Install(this, WM_PAINT_CAPTION);
        // The window was created before the caption painter was installed. SWP_FRAMECHANGED makes
        // Windows work out the non-client area again with the painter in place; the other flags
        // keep position, size and order.
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        return TRUE;
    }
    int Count(UINT command) const { return static_cast<int>(std::count(m_commands.begin(), m_commands.end(), command)); }

    // Caption requests, frame painting and system commands are handled here and end here; other
    // messages go on to CWnd.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT_CAPTION) {
            // The message has two meanings: a null lParam reports changed settings, otherwise
            // lParam points to the paint request and wParam holds the active state.
            if (!lParam) {
                ++m_settingsChanges;
                // Only deleted here; the next paint request finds no handle and creates the font
                // anew.
                m_font.DeleteObject();
                return 0;
            }
            ++m_requests;
            const auto* request = reinterpret_cast<const CaptionPaintRequest*>(lParam);
            // The background comes first, as the icon, buttons and title are drawn over it.
            PaintSkinCaption(this, request->dc, request->left, request->top, static_cast<BOOL>(wParam));
            const int icon = m_caption.DrawCaptionIcon(request);
            const int buttons = m_caption.DrawCaptionButtons(request);
            if (!m_font.GetSafeHandle())
                m_font.CreatePointFont(90, "Tahoma");
            CFont* old = request->dc->SelectObject(&m_font);
            request->dc->SetBkMode(TRANSPARENT);
            request->dc->SetTextColor(CaptionTextColor);
            CString title;
            GetWindowText(title);
            // The title gets the room that the icon and buttons leave: with an icon result of 20,
            // a width of 600 and 60 for the buttons it runs from 22 to 540.
            CRect text(icon + 2, 0, request->width - buttons, request->height);
            request->dc->DrawText(title, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
            // The font must be out of the DC before a later settings change deletes it.
            request->dc->SelectObject(old);
            return 0;
        }
        if (message == WM_NCPAINT) {
            CWindowDC dc(this);
            CRect window;
            GetWindowRect(&window);
            CRect client;
            GetClientRect(&client);
            ClientToScreen(&client);
            // A window DC counts from the window's corner: a client area at (44, 56) on the
            // screen, in a window at (40, 30), becomes (4, 26).
            client.OffsetRect(-window.left, -window.top);
            // The client area and the caption are cut out of the DC, so the skin cannot paint over
            // them. They are drawn by WM_PAINT and by the caption painter.
            dc.ExcludeClipRect(&client);
            const CRect caption = CCaptionPainter::GetCaptionRect(this);
            dc.ExcludeClipRect(&caption);
            m_skin.PaintFrame(this, &dc);
            return 0;
        }
        if (message == WM_PAINT) {
            // The skin continues into the client area. CPaintDC also validates the update region,
            // without which WM_PAINT would keep coming.
            CPaintDC dc(this);
            m_skin.PaintFrame(this, &dc);
            return 0;
        }
        if (message == WM_SYSCOMMAND) {
            // Windows uses the low four bits itself, so 0xF063 is recorded as 0xF060, SC_CLOSE.
            // The command is not passed on, so the window stays open and further clicks can be
            // counted.
            m_commands.push_back(static_cast<UINT>(wParam & 0xFFF0));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    CFont m_font;
};

class MainFrameTest : public uitest::UiTest {
protected:
    void TearDown() override
    {
        // The window goes while its object still exists, since its last messages run through the
        // object's members. m_main is null if a test was skipped before MakeMain.
        if (m_main && m_main->GetSafeHwnd())
            m_main->DestroyWindow();
        m_main.reset();
        uitest::UiTest::TearDown();
    }
    void MakeMain()
    {
        m_main = std::make_unique<TestMainFrame>();
        ASSERT_TRUE(m_main->Make());
        uitest::Pump();
    }
    // Asks WM_NCHITTEST for each pixel along the caption's middle row and takes the centre between
    // the first and last match: hits from 580 to 595 give x = 587. The result is in screen
    // coordinates, as the injected mouse messages need them. If it returns false, the point must
    // not be used.
    bool FindButton(int hitCode, POINT& at)
    {
        CRect window;
        m_main->GetWindowRect(&window);
        const int y = window.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
        int first = -1;
        int last = -1;
        for (int x = window.left; x < window.right; ++x)
            if (m_main->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(x, y)) == hitCode) {
                if (first < 0)
                    first = x;
                last = x;
            }
        at = { (first + last) / 2, y };
        return first >= 0;
    }
    // Counts over the full window width from the top edge down to the caption's end. Each call
    // takes a new shot, so pending input has to be pumped first.
    int CountInCaption(COLORREF color)
    {
        uitest::Shot shot(*m_main);
        return shot.CountWindow(0, 0, shot.Width(), GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION),
                                color);
    }
    std::unique_ptr<TestMainFrame> m_main;
};

TEST_F(MainFrameTest, ActivationSwitchesBetweenTwoCachedCaptions)
{
    MakeMain();
    const int first = m_main->m_requests;
    ASSERT_GE(first, 1);
    m_main->SendMessage(WM_NCACTIVATE, FALSE, 0);
    uitest::Pump();
    EXPECT_EQ(m_main->m_requests, first + 1); // the inactive caption, painted once
    EXPECT_FALSE(m_main->m_caption.IsActive());
    // Both captions have been painted by now, so these three switches have to be served from the
    // cache and add no request.
    m_main->SendMessage(WM_NCACTIVATE, TRUE, 0);
    m_main->SendMessage(WM_NCACTIVATE, FALSE, 0);
    m_main->SendMessage(WM_NCACTIVATE, TRUE, 0);
    uitest::Pump();
    EXPECT_EQ(m_main->m_requests, first + 1);

    // A new text repaints the caption once.
    m_main->SetWindowText("Another title");
    uitest::Pump();
    EXPECT_EQ(m_main->m_requests, first + 2);
    CString text;
    m_main->GetWindowText(text);
    EXPECT_STREQ(text, "Another title");

    // A colour change tells the owner once, with both parameters 0.
    m_main->SendMessage(WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_EQ(m_main->m_settingsChanges, 1);
    uitest::Pump();
    // A wParam of 1 asks for the whole frame. The total is one request each for the inactive
    // caption, the new title and this repaint.
    m_main->SendMessage(WM_NCPAINT, 1, 0);
    EXPECT_EQ(m_main->m_requests, first + 3); // the cache was dropped
}

TEST_F(MainFrameTest, CloseCommandsOnlyWhenReleasedOverIt)
{
    MakeMain();
    POINT close {};
    ASSERT_TRUE(FindButton(HTCLOSE, close));
    CRect window;
    m_main->GetWindowRect(&window);
    const POINT away { window.left + 100, window.top + 200 };

    lum::user::InjectMouse(WM_MOUSEMOVE, close);
    lum::user::InjectMouse(WM_LBUTTONDOWN, close, MK_LBUTTON);
    uitest::Pump();
    EXPECT_EQ(m_main->m_caption.GetPressedButton(), HTCLOSE);
    EXPECT_TRUE(m_main->m_caption.IsPressedInside());
    // MK_LBUTTON stays set because the button is still held while the mouse leaves. The press
    // remains with the close button, but is no longer inside it.
    lum::user::InjectMouse(WM_MOUSEMOVE, away, MK_LBUTTON);
    uitest::Pump();
    EXPECT_FALSE(m_main->m_caption.IsPressedInside());
    lum::user::InjectMouse(WM_LBUTTONUP, away);
    uitest::Pump();
    EXPECT_EQ(m_main->Count(SC_CLOSE), 0);

    // (a second press at once would be a double click)
    std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 50));
    lum::user::InjectMouse(WM_MOUSEMOVE, close);
    lum::user::InjectMouse(WM_LBUTTONDOWN, close, MK_LBUTTON);
    uitest::Pump(); // the press takes the capture that the release goes to
    lum::user::InjectMouse(WM_LBUTTONUP, close);
    uitest::Pump();
    EXPECT_EQ(m_main->Count(SC_CLOSE), 1);

    // A quick tap: the release is queued before the press takes the capture.
    std::this_thread::sleep_for(std::chrono::milliseconds(GetDoubleClickTime() + 50));
    lum::user::InjectMouse(WM_LBUTTONDOWN, close, MK_LBUTTON);
    // There is no pump between press and release, so both are waiting together when the press is
    // handled.
    lum::user::InjectMouse(WM_LBUTTONUP, close);
    uitest::Pump();
    EXPECT_EQ(m_main->Count(SC_CLOSE), 2);
    EXPECT_EQ(m_main->m_caption.GetPressedButton(), 0) << "the button is released";
}

TEST_F(MainFrameTest, ButtonFramesFollowHoverPressAndActivation)
{
    uitest::TempFolder skins;
    if (!UseSkinFolder(skins))
        GTEST_SKIP() << "the skin folder was looked up earlier in this process";
    // The strips have to be on disk before MakeMain creates the window and paints its caption.
    WriteStrips(skins);
    MakeMain();
    POINT close {};
    ASSERT_TRUE(FindButton(HTCLOSE, close));
    EXPECT_EQ(CountInCaption(kFrameColors[0]), 3 * 16 * 16); // close, maximise, minimise
    lum::user::InjectMouse(WM_MOUSEMOVE, close);
    uitest::Pump();
    EXPECT_EQ(CountInCaption(kFrameColors[1]), 16 * 16);
    lum::user::InjectMouse(WM_LBUTTONDOWN, close, MK_LBUTTON);
    uitest::Pump();
    EXPECT_EQ(CountInCaption(kFrameColors[2]), 16 * 16);
    // Ends the press, so that the inactive check starts with no button held.
    lum::user::InjectMouse(WM_LBUTTONUP, close);
    uitest::Pump();

    // Inactive: every button in its inactive frame, hover or not.
    m_main->SendMessage(WM_NCACTIVATE, FALSE, 0);
    // The mouse is over the close button again, yet the hot colour must not appear while the
    // window is inactive.
    lum::user::InjectMouse(WM_MOUSEMOVE, close);
    uitest::Pump();
    EXPECT_EQ(CountInCaption(kFrameColors[3]), 3 * 16 * 16);
    EXPECT_EQ(CountInCaption(kFrameColors[1]), 0);
}

TEST_F(MainFrameTest, SkinPiecesLandWhereTheMainWindowPutsThem)
{
    MakeMain();
    // The first window row below the caption. The menu border is expected 21 rows further down and
    // the header starts at cy + 22.
    const int cy = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
    uitest::Shot shot(*m_main);
    ASSERT_FALSE(shot.Empty());
    EXPECT_EQ(shot.Window(0, 10), FrameColor);
    EXPECT_EQ(shot.Window(shot.Width() - 1, 10), FrameColor);
    EXPECT_EQ(shot.Window(100, cy + 21), MenuBorder);
    EXPECT_EQ(shot.Window(shot.Width() - 1, shot.Height() - 1), FrameColor);
    // The client area (a paint DC counts from the client origin) continues the picture.
    CRect client;
    m_main->GetClientRect(&client);
    EXPECT_EQ(shot.Client(100, client.Height() - 30), HeaderBandColor);
    EXPECT_EQ(shot.Window(100, cy + 22 + 40), HeaderBandColor); // the header's lower band
    EXPECT_EQ(shot.Window(100, cy + 22), WhiteColor);            // the header's top row
    EXPECT_EQ(shot.Window(100, shot.Height() - 1), FrameColor);  // the footer's last row
}

TEST_F(MainFrameTest, ComposedOnceperSizeNotPerMoveOrActivation)
{
    MakeMain();
    CClientDC dc(m_main.get());
    // Painting once by hand makes sure that a composition exists before the count is taken.
    m_main->m_skin.PaintFrame(m_main.get(), &dc);
    const int composed = m_main->m_skin.GetCompositionCount();
    ASSERT_GE(composed, 1);
    m_main->SetWindowPos(nullptr, 80, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    uitest::Pump();
    m_main->m_skin.PaintFrame(m_main.get(), &dc);
    m_main->m_skin.SetActive(FALSE);
    m_main->m_skin.PaintFrame(m_main.get(), &dc);
    EXPECT_EQ(m_main->m_skin.GetCompositionCount(), composed);
    // A new size calls for one new composition, and the second of the two paints below has to
    // reuse it.
    m_main->SetWindowPos(nullptr, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER);
    uitest::Pump();
    m_main->m_skin.PaintFrame(m_main.get(), &dc);
    m_main->m_skin.PaintFrame(m_main.get(), &dc);
    EXPECT_EQ(m_main->m_skin.GetCompositionCount(), composed + 1);
}

TEST_F(MainFrameTest, EqualGradationColoursFillSolid)
{
    MakeMain();
    const COLORREF saved1 = ThemeGradation1;
    const COLORREF saved2 = ThemeGradation2;
    // These colours are shared by the whole process, so they are saved and put back. The check in
    // between uses EXPECT, which carries on after a failure and so still reaches the restoring
    // lines.
    ThemeGradation1 = ThemeGradation2 = RGB(40, 50, 60);
    m_main->m_skin.Compose(TRUE);
    // A reference to the painter's own buffer, so it also shows what the second Compose draws.
    const TImage& header = m_main->m_skin.GetHeaderBuffer();
    for (int x : { 10, 300, 500 })
        EXPECT_EQ(PictureAt(header, x, 20), RGB(40, 50, 60)) << x;
    ThemeGradation1 = saved1;
    ThemeGradation2 = saved2;
    m_main->m_skin.Compose(TRUE);
    EXPECT_NE(PictureAt(header, 10, 20), PictureAt(header, 500, 20)); // a gradient again
    // The footer's corner pieces.
    const TImage& footer = m_main->m_skin.GetFooterBuffer();
    CRect window;
    m_main->GetWindowRect(&window);
    // The corner pieces are placed by the window's width, not by the buffer's, which is made for
    // the widest screen. At 600 pixels the first one is read at x = 596.
    const int mw = window.Width();
    EXPECT_EQ(PictureAt(footer, mw - 4, 0), ThemeBorder);
    EXPECT_EQ(PictureAt(footer, mw - 6, 2), ThemeBorder);
    EXPECT_EQ(PictureAt(footer, mw - 4, 3), RGB(102, 102, 102));
    EXPECT_EQ(PictureAt(footer, 50, 5), ThemeBorder);
    EXPECT_EQ(PictureAt(footer, 50, 10), FrameColor);
}

TEST_F(MainFrameTest, TextureTilesUpToTheBaseImageAndHeaderImagesMustHaveAlpha)
{
    uitest::TempFolder skins;
    if (!UseSkinFolder(skins))
        GTEST_SKIP() << "the skin folder was looked up earlier in this process";
    constexpr COLORREF kPattern = RGB(200, 10, 10);
    constexpr COLORREF kBase = RGB(10, 10, 200);
    constexpr COLORREF kHeader = RGB(10, 200, 10);
    WritePng(skins, "ToolBarBasePattern.png", 10, 8, kPattern, 32);
    WritePng(skins, "ToolBarBaseImage.png", 20, 12, kBase, 32);
    WritePng(skins, "Header24.png", 30, 20, kHeader, 24);
    WritePng(skins, "Header32.png", 30, 20, kHeader, 32);
    MakeMain();
    SkinPainter& skin = m_main->m_skin;
    skin.Compose(TRUE);
    const TImage& header = skin.GetHeaderBuffer();
    // 23 whole tiles to x = 230, a 3-pixel piece to 233, the base image, tiles again.
    for (int x : { 0, 229, 230, 232, 253, 400 })
        EXPECT_EQ(PictureAt(header, x, 33 - 8), kPattern) << x;
    // The base image is 20 pixels wide, so it covers 233 to 252 and the tiles go on at 253.
    for (int x : { 233, 252 })
        EXPECT_EQ(PictureAt(header, x, 33 - 8), kBase) << x;
    // Row 33 - 12 = 21 is the top row of the 12-pixel base image. The tiles are 8 high and start
    // at row 25, so nothing of them is expected up here.
    EXPECT_EQ(PictureAt(header, 240, 33 - 12), kBase);
    EXPECT_NE(PictureAt(header, 229, 33 - 12), kBase);

    // A 24-bit picture has no alpha and is refused, and the header is then composed without it.
    // The 32-bit one of the same size and colour is accepted.
    EXPECT_FALSE(skin.SetHeaderImage("Header24.png"));
    skin.Compose(FALSE);
    EXPECT_NE(PictureAt(header, 10, 5), kHeader);
    EXPECT_TRUE(skin.SetHeaderImage("Header32.png"));
    // The buffer holds the last composed picture, so it is composed again before the pixel is
    // read.
    skin.Compose(FALSE);
    EXPECT_EQ(PictureAt(header, 10, 5), kHeader);
    EXPECT_FALSE(skin.SetHeaderImage("Missing.png"));
}

// The header and footer buffers are as wide as the widest screen, so that a
// window maximised on a wider second screen is not cut at the first one's width.
TEST_F(MainFrameTest, TheSkinBuffersFitTheWidestScreen)
{
    // The second screen runs from 1280 to 3840 and is 2560 wide. The buffer has to be 2560 + 8 =
    // 2568 wide, following neither the first screen nor the combined width.
    const RECT screens[] = { { 0, 0, 1280, 1024 }, { 1280, 0, 1280 + 2560, 1440 } };
    lum::user::SetTestScreens(screens, 2);
    {
        // The painter is created after the test screens are set, and the block ends its life
        // before they are changed again.
        SkinPainter skin;
        EXPECT_EQ(skin.GetBufferWidth(), 2560 + 8);
        EXPECT_GE(skin.GetHeaderBuffer().GetWidth(), 2560 + 8);
    }
    lum::user::SetTestScreen(nullptr);
}

TEST_F(MainFrameTest, ATitleWithoutAPictureIsDrawnFromItsText)
{
    MakeMain();
    SkinPainter& skin = m_main->m_skin;
    // False says that the picture was not found, not that there is no title: the text is then
    // drawn into a 32-bit image.
    EXPECT_FALSE(skin.SetTitleImage("NoSuchTitle.png", "Browse"));
    const TImage& title = skin.GetTitleImage();
    ASSERT_TRUE(title.IsValid());
    EXPECT_EQ(title.GetBitCount(), 32);
    // Some pixels show (fourth byte below 255), the rest stay transparent.
    int shown = 0;
    for (int y = 0; y < title.GetHeight(); ++y)
        for (int x = 0; x < title.GetWidth(); ++x)
            shown += title.GetLine(y)[x * 4 + 3] < 255;
    // Both limits are needed: 0 would mean that nothing was drawn, and the full number of pixels
    // would be a solid block instead of letters.
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, title.GetWidth() * title.GetHeight());
    EXPECT_FALSE(skin.SetTitleImage("NoSuchTitle.png", ""));
    EXPECT_FALSE(skin.GetTitleImage().IsValid());
}

} // namespace
