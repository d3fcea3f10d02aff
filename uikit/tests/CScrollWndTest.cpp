/*
 * Checks a scrolling view inside a frame window: how much client area it keeps beside its scroll
 * bars, and how far it moves for bar messages, the wheel, keys and direct calls. Each test makes
 * its views in the fixture's 400x300 frame, sets a content size, drives the view and reads back
 * positions or rectangles. The expected numbers rest on three rules: a shown bar takes 30 pixels,
 * a page is the client size and a line a tenth of it, and the limit is content minus client plus
 * 1, or 0 when the content fits.
 */
#include "ScrollTestUtil.h"
#include "uikit/CScrollWnd.h"
#include "uikit/ScrollBarAdapter.h"
#include "uikit/UIScrollBar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using lum::user::InjectKey;
using lum::user::InjectWheel;
using lum::user::PumpUntilIdle;
using scrolltest::Mouse;
using scrolltest::RecordingFrame;
using scrolltest::ToScreen;

// Records OnScrolled when asked to.
class NotifiedView : public CScrollWnd {
public:
    // x and y are the new position, dx and dy the change that led there: going from (30, 40) to
    // (5, 6) gives dx -25.
    struct Scrolled {
        int x, y, dx, dy;
        CPoint seen; // GetScrollPosition() at the notification
    };
    std::vector<Scrolled> scrolled;
    using CScrollWnd::SetRedrawOnScroll;
    using CScrollWnd::SetScrollNotify;
    int OnScrolled(int x, int y, int dx, int dy) override
    {
        // Reading the position here, not after the scroll call has returned, lets a test tell
        // whether the view had already moved when it was notified.
        scrolled.push_back({ x, y, dx, dy, GetScrollPosition() });
        return 0;
    }
};

// The views are locals of the test bodies, so they are destroyed before m_frame, their parent.
class CScrollWndTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_frame.CreateFrame(400, 300)); }

    void MakeView(NotifiedView& view, const CRect& rect, SIZE total)
    {
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on with a view
        // that has no window.
        ASSERT_TRUE(view.Create(nullptr, "view", WS_CHILD | WS_VISIBLE, rect, &m_frame, 1));
        view.SetScrollSizes(MM_TEXT, total);
        PumpUntilIdle();
    }
    static CWnd* BarWnd(CScrollWnd& view, int bar) { return view.GetScrollBarAdapter(bar)->GetWnd(); }
    static bool Shown(CScrollWnd& view, int bar)
    {
        CWnd* wnd = BarWnd(view, bar);
        // A bar that is visible but disabled counts as not shown, because it cannot scroll.
        return wnd->IsWindowVisible() && wnd->IsWindowEnabled();
    }
    CRect ClientOf(CWnd& wnd)
    {
        CRect rect;
        wnd.GetClientRect(&rect);
        return rect;
    }
    CRect PlaceInFrame(CWnd* wnd)
    {
        CRect rect;
        wnd->GetWindowRect(&rect);
        m_frame.ScreenToClient(&rect);
        return rect;
    }
    // A scroll message as a bar sends it: to the frame, with the bar's handle.
    void FromBar(CScrollWnd& view, int bar, UINT code, int position = 0)
    {
        ::SendMessage(m_frame.m_hWnd, bar == SCROLLWND_VERT ? WM_VSCROLL : WM_HSCROLL, EncodeScrollWParam(code, position),
                      reinterpret_cast<LPARAM>(BarWnd(view, bar)->m_hWnd));
        PumpUntilIdle();
    }

    RecordingFrame m_frame;
};

// The view is 200x150. Content of 400x130 would fit in height, but the horizontal bar leaves only
// 120 rows, so the vertical bar is needed as well and the client area ends up 170x120.
TEST_F(CScrollWndTest, ViewGivesRoomOnlyToTheBarsItNeeds)
{
    const struct {
        SIZE total;
        bool horizontal, vertical;
        CRect client;
    } cases[] = {
        { { 150, 100 }, false, false, CRect(0, 0, 200, 150) },
        { { 400, 100 }, true, false, CRect(0, 0, 200, 120) },  // too wide only
        { { 400, 130 }, true, true, CRect(0, 0, 170, 120) },   // the horizontal bar makes it too short
        { { 100, 1000 }, false, true, CRect(0, 0, 170, 150) }, // too tall only
    };
    for (const auto& c : cases) {
        NotifiedView view;
        MakeView(view, CRect(10, 10, 210, 160), c.total);
        EXPECT_EQ(ClientOf(view), c.client) << c.total.cx << "x" << c.total.cy;
        EXPECT_EQ(Shown(view, SCROLLWND_HORZ), c.horizontal) << c.total.cx << "x" << c.total.cy;
        EXPECT_EQ(Shown(view, SCROLLWND_VERT), c.vertical) << c.total.cx << "x" << c.total.cy;
        if (c.vertical) {
            // The vertical bar is only as tall as the client area, which leaves the corner free
            // when both bars show. For 400x130 it lies at (180, 10, 210, 130) and the horizontal
            // bar at (10, 130, 180, 160).
            EXPECT_EQ(PlaceInFrame(BarWnd(view, SCROLLWND_VERT)), CRect(10 + c.client.right, 10, 210, 10 + c.client.bottom));
        }
        if (c.horizontal) {
            EXPECT_EQ(PlaceInFrame(BarWnd(view, SCROLLWND_HORZ)), CRect(10, 10 + c.client.bottom, 10 + c.client.right, 160));
        }
        CRect outer;
        view.GetOuterWindowRect(&outer);
        m_frame.ScreenToClient(&outer);
        // View and bars together fill the rectangle given at creation, whichever bars are shown.
        EXPECT_EQ(outer, CRect(10, 10, 210, 160));
    }
}

TEST_F(CScrollWndTest, PageAndLineFollowTheViewAndTheLimitIsTheBarsMaximum)
{
    NotifiedView view;
    ASSERT_TRUE(view.Create(nullptr, "view", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &m_frame, 1));
    // The page of 5x5 and line of 1x1 passed here do not survive: the sizes read back come from
    // the client area, 170x200 beside the vertical bar. Nothing is pumped in between, so they must
    // be right as soon as this call returns.
    view.SetScrollSizes(MM_TEXT, CSize(100, 1000), CSize(5, 5), CSize(1, 1));
    // MM_TEXT is 1, so starting from 0 proves that the call fills in the mode.
    int mapMode = 0;
    SIZE total {}, page {}, line {};
    view.GetDeviceScrollSizes(mapMode, total, page, line);
    EXPECT_EQ(mapMode, MM_TEXT);
    EXPECT_EQ(CSize(total), CSize(100, 1000));
    EXPECT_EQ(CSize(page), CSize(170, 200));
    EXPECT_EQ(CSize(line), CSize(17, 20));
    // 1000 - 200 + 1 = 801. The width of 100 fits into 170, so the horizontal limit is 0.
    EXPECT_EQ(view.GetScrollLimit(SCROLLWND_VERT), 801);
    EXPECT_EQ(view.GetScrollLimit(SCROLLWND_HORZ), 0);
}

TEST_F(CScrollWndTest, ScrollCodesFromTheBarsReachTheViewThroughItsParent)
{
    NotifiedView view;
    MakeView(view, CRect(0, 0, 200, 200), CSize(100, 200000));
    // By the same rule this is 200000 - 200 + 1 = 199801, well past what 16 bits hold.
    const int limit = view.GetScrollLimit(SCROLLWND_VERT);
    FromBar(view, SCROLLWND_VERT, SB_LINEDOWN);
    EXPECT_EQ(view.GetScrollPos(SCROLLWND_VERT), 20);
    FromBar(view, SCROLLWND_VERT, SB_PAGEDOWN);
    EXPECT_EQ(view.GetScrollPos(SCROLLWND_VERT), 220);
    // SB_THUMBPOSITION leaves the view where it is, at 220 and not 50; the thumb moves it through
    // SB_THUMBTRACK.
    FromBar(view, SCROLLWND_VERT, SB_THUMBPOSITION, 50);
    EXPECT_EQ(view.GetScrollPos(SCROLLWND_VERT), 220);
    // The usual 16-bit position in the message would cut 100000 down to 34464, so this also checks
    // that EncodeScrollWParam and the view carry the full number.
    FromBar(view, SCROLLWND_VERT, SB_THUMBTRACK, 100000);
    EXPECT_EQ(view.GetScrollPos(SCROLLWND_VERT), 100000);
    FromBar(view, SCROLLWND_VERT, SB_BOTTOM);
    EXPECT_EQ(view.GetScrollPos(SCROLLWND_VERT), limit);
    FromBar(view, SCROLLWND_VERT, SB_TOP);
    EXPECT_EQ(view.GetScrollPos(SCROLLWND_VERT), 0);
    // A line up from the top stays at 0 instead of going negative.
    FromBar(view, SCROLLWND_VERT, SB_LINEUP);
    EXPECT_EQ(view.GetScrollPos(SCROLLWND_VERT), 0);
    // The viewport follows: content coordinates in OnDraw.
    FromBar(view, SCROLLWND_VERT, SB_THUMBTRACK, 300);
    CClientDC dc(&view);
    view.OnPrepareDC(&dc);
    // The origin moves by minus the position, so content row 300 is drawn at client row 0.
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(0, -300));
}

TEST_F(CScrollWndTest, PressOnTheBarsArrowScrollsTheViewByALine)
{
    NotifiedView first;
    NotifiedView second;
    MakeView(first, CRect(0, 0, 150, 200), CSize(100, 1000));
    MakeView(second, CRect(200, 0, 350, 200), CSize(100, 1000));
    // Both views have the same parent and the same child id, so only the bar's handle tells whose
    // scroll it is. Pressing the second bar must leave the first view at 0.
    HWND bar = BarWnd(second, SCROLLWND_VERT)->m_hWnd;
    // The bar is 30 wide and 200 tall, so this point is in the middle of its lower end, on the
    // down arrow. One line is 200 / 10 = 20.
    Mouse(bar, WM_LBUTTONDOWN, { 15, 195 });
    Mouse(bar, WM_LBUTTONUP, { 15, 195 });
    EXPECT_EQ(second.GetScrollPos(SCROLLWND_VERT), 20);
    EXPECT_EQ(first.GetScrollPos(SCROLLWND_VERT), 0);
    // The end of the press gives the view the focus.
    EXPECT_EQ(::GetFocus(), second.m_hWnd);
}

TEST_F(CScrollWndTest, WheelScrollsByLinesAndIgnoresControl)
{
    NotifiedView view;
    MakeView(view, CRect(0, 0, 200, 200), CSize(100, 1000));
    view.SetFocus();
    const int lines = static_cast<int>(GetWheelScrollLines());
    // The system setting can be 0, or WHEEL_PAGESCROLL, which turns into -1 as an int. Neither is
    // a line count that the sums below could use.
    ASSERT_GT(lines, 0);
    const POINT at = ToScreen(view.m_hWnd, { 50, 50 });
    InjectWheel(at, -WHEEL_DELTA);
    PumpUntilIdle();
    // One notch moves the set number of lines, but no more than a page: 3 lines give 60, and 10 or
    // more give 200.
    EXPECT_EQ(view.GetScrollPos(SCROLLWND_VERT), std::min(lines * 20, 200));
    InjectWheel(at, -WHEEL_DELTA, MK_CONTROL);
    PumpUntilIdle();
    EXPECT_EQ(view.GetScrollPos(SCROLLWND_VERT), std::min(lines * 20, 200));
    InjectWheel(at, WHEEL_DELTA);
    PumpUntilIdle();
    EXPECT_EQ(view.GetScrollPos(SCROLLWND_VERT), 0);
}

TEST_F(CScrollWndTest, KeysScrollWithoutShiftOrControl)
{
    NotifiedView view;
    MakeView(view, CRect(0, 0, 200, 200), CSize(1000, 1000));
    view.SetFocus();
    InjectKey(VK_NEXT, true);
    InjectKey(VK_NEXT, false);
    PumpUntilIdle();
    EXPECT_EQ(view.GetScrollPos(SCROLLWND_VERT), 170); // the page is the view's height
    InjectKey(VK_RIGHT, true);
    InjectKey(VK_RIGHT, false);
    PumpUntilIdle();
    EXPECT_EQ(view.GetScrollPos(SCROLLWND_HORZ), 17);
    // The key state is read as the key is handled: Shift stays down meanwhile.
    InjectKey(VK_SHIFT, true);
    InjectKey(VK_DOWN, true);
    InjectKey(VK_DOWN, false);
    PumpUntilIdle();
    InjectKey(VK_SHIFT, false);
    PumpUntilIdle();
    // A line down without Shift would have led to 187.
    EXPECT_EQ(view.GetScrollPos(SCROLLWND_VERT), 170);
}

TEST_F(CScrollWndTest, DisabledBarBlocksItsDirectionAndShrinkingContentScrollsBack)
{
    NotifiedView view;
    MakeView(view, CRect(0, 0, 200, 200), CSize(1000, 1000));
    view.ScrollToPosition(500, 600);
    EXPECT_EQ(view.GetScrollPosition(), CPoint(500, 600));

    BarWnd(view, SCROLLWND_VERT)->EnableWindow(FALSE);
    // Only the vertical direction is asked for, and its bar is disabled, so nothing can move. In
    // the next call the 10 to the right are still possible, which is enough for TRUE; its FALSE
    // argument makes it a question only.
    EXPECT_FALSE(view.OnScrollBy(0, 50));
    EXPECT_TRUE(view.OnScrollBy(10, 50, FALSE));
    EXPECT_EQ(view.GetScrollPosition(), CPoint(500, 600)); // asked, not done
    BarWnd(view, SCROLLWND_VERT)->EnableWindow(TRUE);

    view.SetScrollSizes(MM_TEXT, CSize(400, 300));
    // Both bars are still needed, so the client area stays 170x170 and the old position (500, 600)
    // is pulled back to the new limits, (231, 131).
    EXPECT_EQ(view.GetScrollPosition(), CPoint(400 - 170 + 1, 300 - 170 + 1));
}

// The view hears of a scroll at its new position, however it scrolled: one
// that draws its picture there (as the photo lists do) draws the new one.
TEST_F(CScrollWndTest, ScrolledNotificationCarriesPositionsAndChanges)
{
    NotifiedView view;
    MakeView(view, CRect(0, 0, 200, 200), CSize(1000, 1000));
    view.SetScrollNotify(TRUE);
    view.OnScrollBy(30, 40);
    view.ScrollToPosition(5, 6);
    ASSERT_EQ(view.scrolled.size(), 2u);
    EXPECT_EQ(view.scrolled[0].x, 30);
    EXPECT_EQ(view.scrolled[0].dy, 40);
    EXPECT_EQ(view.scrolled[0].seen, CPoint(30, 40));
    EXPECT_EQ(view.scrolled[1].y, 6);
    EXPECT_EQ(view.scrolled[1].dx, -25);
    EXPECT_EQ(view.scrolled[1].seen, CPoint(5, 6));
}

TEST_F(CScrollWndTest, AViewThatRedrawsOnScrollIsInvalidatedWholeRatherThanMoved)
{
    for (const BOOL redraws : { FALSE, TRUE }) {
        SCOPED_TRACE(redraws ? "redraws" : "moves");
        NotifiedView view;
        MakeView(view, CRect(0, 0, 200, 200), CSize(100, 1000));
        view.SetRedrawOnScroll(redraws);
        // Content 100 wide needs only the vertical bar, so this is 170x200. A move by 50 uncovers
        // (0, 150, 170, 200).
        const CRect client = ClientOf(view);
        view.OnScrollBy(0, 50);
        EXPECT_EQ(view.GetScrollPos(SCROLLWND_VERT), 50);
        CRect update;
        // FALSE asks without erasing, so the check does not alter what is waiting to be painted.
        view.GetUpdateRect(&update, FALSE);
        // Moved, only the strip the move uncovered is left to paint.
        EXPECT_EQ(update, redraws ? client : CRect(0, client.bottom - 50, client.right, client.bottom));
        // Unlike OnScrollBy, ScrollToPosition leaves no area waiting to be painted, in either
        // mode.
        view.ScrollToPosition(0, 0);
        view.GetUpdateRect(&update, FALSE);
        EXPECT_EQ(update.IsRectEmpty(), TRUE) << "painted at once";
        view.DestroyWindow();
    }
}

TEST_F(CScrollWndTest, ContainerPlacesViewAndBarsInItsCell)
{
    NotifiedView view;
    MakeView(view, CRect(0, 0, 100, 100), CSize(1000, 100));
    view.SetAutoLayout(FALSE);
    CRect cell(20, 30, 220, 230);
    // With automatic layout off, the container does the placing: SetLayoutRect takes the bars'
    // room out of the cell and writes the view's part back into it, and the container then moves
    // the view there. The outer rectangle covers the whole cell again.
    view.SetLayoutRect(&cell);
    EXPECT_EQ(cell, CRect(20, 30, 220, 200)); // the horizontal bar takes 30
    view.MoveWindow(&cell);
    PumpUntilIdle();
    EXPECT_TRUE(Shown(view, SCROLLWND_HORZ));
    EXPECT_FALSE(Shown(view, SCROLLWND_VERT));
    CRect outer;
    view.GetOuterWindowRect(&outer);
    m_frame.ScreenToClient(&outer);
    EXPECT_EQ(outer, CRect(20, 30, 220, 230));
}

TEST_F(CScrollWndTest, HiddenViewHidesItsBars)
{
    NotifiedView view;
    MakeView(view, CRect(0, 0, 200, 200), CSize(1000, 1000));
    // Without this check the test would pass for bars that had never been visible.
    ASSERT_TRUE(Shown(view, SCROLLWND_VERT));
    view.ShowWindow(SW_HIDE);
    // The bars lie beside the view's window, not inside it, so hiding the view has to hide them
    // too.
    EXPECT_FALSE(BarWnd(view, SCROLLWND_VERT)->IsWindowVisible());
    EXPECT_FALSE(BarWnd(view, SCROLLWND_HORZ)->IsWindowVisible());
    view.ShowWindow(SW_SHOW);
    EXPECT_TRUE(Shown(view, SCROLLWND_VERT));
}

} // namespace
