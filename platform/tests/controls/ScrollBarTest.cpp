// Scroll bars: the range and position rules, the standard bars in the
// non-client area (room, showing and hiding, painting, pressing) and the
// "ScrollBar" control.
#include "ControlTestSupport.h"

#include "test_wait.h"
#include "user/Harness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace controltest;
using namespace lum::user;

namespace {

class ScrollBarTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetParentReaction(nullptr);
        if (m_parent)
            DestroyWindow(m_parent);
        PumpUntilIdle();
    }
    HWND Parent(DWORD style = 0) { return m_parent = MakeParent(style); }
    HWND m_parent { nullptr };
};

// The screen point at `along` pixels down the window's vertical bar, in its middle.
POINT OnVerticalBar(HWND hwnd, int along)
{
    SCROLLBARINFO info;
    EXPECT_TRUE(GetScrollBarInfo(hwnd, OBJID_VSCROLL, &info));
    return { (info.rcScrollBar.left + info.rcScrollBar.right) / 2, info.rcScrollBar.top + along };
}

} // namespace

TEST_F(ScrollBarTest, PositionAndPageAreKeptWithinTheRange)
{
    HWND hwnd = Parent(WS_VSCROLL);
    struct Case {
        int min, max;
        UINT page;
        int pos;
        UINT wantPage;
        int wantPos;
    } cases[] = {
        { 0, 99, 10, 95, 10, 90 },   // the last page ends at the maximum
        { 0, 99, 0, 150, 0, 99 },    // without a page the maximum itself is reachable
        { 0, 9, 50, 3, 10, 0 },      // a page larger than the range is cut to it
        { 10, 20, 1, -5, 1, 10 },    // below the minimum
        { -50, 50, 20, 40, 20, 31 }, // negative ranges
    };
    for (const Case& c : cases) {
        SCROLLINFO in;
        in.fMask = SIF_ALL;
        in.nMin = c.min;
        in.nMax = c.max;
        in.nPage = c.page;
        in.nPos = c.pos;
        EXPECT_EQ(SetScrollInfo(hwnd, SB_VERT, &in, TRUE), c.wantPos) << c.min << ".." << c.max;
        SCROLLINFO out;
        out.fMask = SIF_ALL;
        ASSERT_TRUE(GetScrollInfo(hwnd, SB_VERT, &out));
        EXPECT_EQ(out.nPage, c.wantPage);
        EXPECT_EQ(out.nPos, c.wantPos);
        EXPECT_EQ(out.nTrackPos, c.wantPos);
    }
    EXPECT_EQ(SetScrollPos(hwnd, SB_VERT, 0, TRUE), 31);
    int lo = 0, hi = 0;
    EXPECT_TRUE(GetScrollRange(hwnd, SB_VERT, &lo, &hi));
    EXPECT_EQ(lo, -50);
    EXPECT_EQ(hi, 50);
}

TEST_F(ScrollBarTest, ARangeWithNothingToScrollHidesTheBarAndGivesItsRoomBack)
{
    HWND hwnd = Parent(WS_VSCROLL);
    RECT client {};
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 400 - GetSystemMetrics(SM_CXVSCROLL));

    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMax = 9;
    info.nPage = 10;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    EXPECT_FALSE(GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL);
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 400);

    info.nMax = 99;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    EXPECT_TRUE(GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL);

    // With SIF_DISABLENOSCROLL the bar stays, disabled.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    info.nMax = 5;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    EXPECT_TRUE(GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL);
    SCROLLBARINFO bar;
    ASSERT_TRUE(GetScrollBarInfo(hwnd, OBJID_VSCROLL, &bar));
    EXPECT_TRUE(bar.rgstate[0] & STATE_SYSTEM_UNAVAILABLE);

    ShowScrollBar(hwnd, SB_BOTH, FALSE);
    EXPECT_FALSE(GetWindowLong(hwnd, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
}

TEST_F(ScrollBarTest, TheBarIsPaintedInTheNonClientAreaAndHitTested)
{
    HWND hwnd = Parent(WS_VSCROLL | WS_HSCROLL);
    PumpUntilIdle();
    POINT arrow = OnVerticalBar(hwnd, 8);
    EXPECT_EQ(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(arrow.x, arrow.y)), HTVSCROLL);
    // The up arrow's glyph is drawn in the button-text colour at the arrow's centre.
    QImage image = GrabWindow(hwnd);
    RECT window {};
    GetWindowRect(hwnd, &window);
    int x = arrow.x - window.left;
    bool glyph = false;
    for (int y = arrow.y - window.top - 4; y <= arrow.y - window.top + 4; ++y)
        glyph = glyph || (image.pixel(x, y) & 0xFFFFFF) == 0;
    EXPECT_TRUE(glyph);
}

TEST_F(ScrollBarTest, ArrowsAndPageAreasSendTheirCodesThenEndScroll)
{
    HWND hwnd = Parent(WS_VSCROLL);
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    info.nMax = 99;
    info.nPage = 10;
    info.nPos = 0;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    SCROLLBARINFO bar;
    ASSERT_TRUE(GetScrollBarInfo(hwnd, OBJID_VSCROLL, &bar));
    int length = bar.rcScrollBar.bottom - bar.rcScrollBar.top;

    struct Case {
        int along;
        int code;
    } cases[] = {
        { 4, SB_LINEUP },
        { length - 4, SB_LINEDOWN },
        { (bar.xyThumbBottom + length - bar.dxyLineButton) / 2, SB_PAGEDOWN },
    };
    for (const Case& c : cases) {
        Notes().clear();
        POINT pt = OnVerticalBar(hwnd, c.along);
        InjectMouse(WM_LBUTTONDOWN, pt);
        InjectMouse(WM_LBUTTONUP, pt);
        PumpUntilIdle();
        EXPECT_EQ(ScrollCodes(), (std::vector<int> { c.code, SB_ENDSCROLL })) << c.along;
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThenSetsThePosition)
{
    HWND hwnd = Parent(WS_VSCROLL);
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    info.nMax = 99;
    info.nPage = 10;
    SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
    // The window moves its bar as the program's handlers do.
    std::vector<int> trackSeen;
    SetParentReaction([&](HWND h, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
        if (msg == WM_VSCROLL && LOWORD(wParam) == SB_THUMBTRACK) {
            SCROLLINFO now;
            now.fMask = SIF_TRACKPOS;
            GetScrollInfo(h, SB_VERT, &now);
            trackSeen.push_back(now.nTrackPos);
        }
        if (msg == WM_VSCROLL && LOWORD(wParam) == SB_THUMBPOSITION)
            SetScrollPos(h, SB_VERT, HIWORD(wParam), TRUE);
        return false;
    });
    SCROLLBARINFO bar;
    ASSERT_TRUE(GetScrollBarInfo(hwnd, OBJID_VSCROLL, &bar));
    int grab = (bar.xyThumbTop + bar.xyThumbBottom) / 2;
    int track = (bar.rcScrollBar.bottom - bar.rcScrollBar.top) - 2 * bar.dxyLineButton
        - (bar.xyThumbBottom - bar.xyThumbTop);
    InjectMouse(WM_LBUTTONDOWN, OnVerticalBar(hwnd, grab));
    InjectMouse(WM_MOUSEMOVE, OnVerticalBar(hwnd, grab + track / 2));
    int length = bar.rcScrollBar.bottom - bar.rcScrollBar.top;
    InjectMouse(WM_MOUSEMOVE, OnVerticalBar(hwnd, length - 2)); // past the thumb's travel
    InjectMouse(WM_LBUTTONUP, OnVerticalBar(hwnd, length - 2));
    PumpUntilIdle();

    std::vector<int> codes = ScrollCodes();
    ASSERT_EQ(codes, (std::vector<int> { SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL }));
    EXPECT_NEAR(HIWORD(Notes()[0].wParam), 45, 1);
    EXPECT_EQ(HIWORD(Notes()[1].wParam), 90);
    EXPECT_EQ(trackSeen.back(), 90);
    EXPECT_EQ(GetScrollPos(hwnd, SB_VERT), 90);
}

TEST_F(ScrollBarTest, TheScrollBarControlReportsToItsParentWithItsHandle)
{
    HWND parent = Parent();
    HWND bar = MakeControl(parent, "ScrollBar", "", SBS_HORZ, 10, 10, 200, 16, 7);
    EXPECT_EQ(SetScrollRange(bar, SB_CTL, 0, 20, TRUE), TRUE);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 5, TRUE), 0);
    EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 5);
    Notes().clear();
    Click(bar, 195, 8);
    ASSERT_EQ(ScrollCodes(WM_HSCROLL), (std::vector<int> { SB_LINERIGHT, SB_ENDSCROLL }));
    EXPECT_EQ(reinterpret_cast<HWND>(Notes()[0].lParam), bar);
    EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH));
    EXPECT_FALSE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH));
}

TEST_F(ScrollBarTest, HoldingAnArrowRepeatsUntilTheRelease)
{
    HWND hwnd = Parent(WS_VSCROLL);
    SCROLLBARINFO bar;
    ASSERT_TRUE(GetScrollBarInfo(hwnd, OBJID_VSCROLL, &bar));
    POINT arrow = OnVerticalBar(hwnd, bar.rcScrollBar.bottom - bar.rcScrollBar.top - 4);
    InjectMouse(WM_LBUTTONDOWN, arrow);
    // The release comes from another thread, as the display's input does, while the bar's loop runs.
    // Injecting it sends to the bar's window (its cursor) and waits for this thread to answer,
    // and the loop may already have ended when the button went up, before that: this thread
    // pumps until the release is through, and only then waits for the thread (joining at once
    // left the two waiting on each other).
    std::atomic<bool> released { false };
    std::thread releaser([arrow, &released] {
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        InjectMouse(WM_LBUTTONUP, arrow);
        released = true;
    });
    EXPECT_TRUE(lum::test::PumpUntil([&] { return released.load(); }, 30000, "the release"));
    releaser.join();
    PumpUntilIdle();
    std::vector<int> codes = ScrollCodes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    codes.pop_back();
    for (int code : codes)
        EXPECT_EQ(code, SB_LINEDOWN);
}

TEST_F(ScrollBarTest, ALeftScrollBarTakesItsRoomOnTheLeft)
{
    RECT rect { 100, 100, 300, 300 };
    HWND hwnd = CreateWindowEx(WS_EX_LEFTSCROLLBAR, "Button", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL, rect.left,
                               rect.top, 200, 200, nullptr, nullptr, nullptr, nullptr);
    POINT origin { 0, 0 };
    ClientToScreen(hwnd, &origin);
    EXPECT_EQ(origin.x, 100 + GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(105, 150)), HTVSCROLL);
    DestroyWindow(hwnd);
}

TEST_F(ScrollBarTest, ANonClientPaintRegionWithoutTheBarLeavesItAlone)
{
    HWND hwnd = Parent(WS_VSCROLL);
    SCROLLBARINFO bar;
    ASSERT_TRUE(GetScrollBarInfo(hwnd, OBJID_VSCROLL, &bar));
    RECT window {};
    GetWindowRect(hwnd, &window);
    RECT inWindow = bar.rcScrollBar;
    OffsetRect(&inWindow, -window.left, -window.top);
    // Something else (a skin) painted the bar.
    HDC dc = GetWindowDC(hwnd);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &inWindow, red);
    ReleaseDC(hwnd, dc);
    DeleteObject(red);
    POINT middle { (inWindow.left + inWindow.right) / 2, (inWindow.top + inWindow.bottom) / 2 };

    // The default painting with a region that leaves the bar out keeps it.
    HRGN all = CreateRectRgn(window.left, window.top, window.right, window.bottom);
    HRGN barRegion = CreateRectRgn(bar.rcScrollBar.left, bar.rcScrollBar.top, bar.rcScrollBar.right,
                                   bar.rcScrollBar.bottom);
    CombineRgn(all, all, barRegion, RGN_DIFF);
    SendMessage(hwnd, WM_NCPAINT, reinterpret_cast<WPARAM>(all), 0);
    EXPECT_EQ(GrabWindow(hwnd).pixel(middle.x, middle.y) & 0xFFFFFF, 0xFF0000u);
    // The whole frame (wParam 1) paints it again.
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    EXPECT_NE(GrabWindow(hwnd).pixel(middle.x, middle.y) & 0xFFFFFF, 0xFF0000u);
    DeleteObject(all);
    DeleteObject(barRegion);
}
