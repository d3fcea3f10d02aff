/*
 * Checks the painter that draws a control's scroll bars in the program's own colours. Each test
 * puts a real system control into a recording frame, hooks a painter on it, and then compares the
 * painter's rectangles and the pixels on the window with what the control's scroll state calls
 * for. The painter answers in screen coordinates while the grabbed pixels are in window
 * coordinates, so InWindow stands between the two. Tests that paint or scroll also check that the
 * clip depth returns to 0, since a clip left behind would keep the bar cut out of the window.
 */
#include "ScrollTestUtil.h"
#include "gdi.h"
#include "uikit/ScrollBarPainter.h"
#include "uikit/ScrollBarParent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lum::user::GrabWindowPixels;
using lum::user::InjectMouse;
using lum::user::PumpUntilIdle;
using scrolltest::RecordingFrame;
using scrolltest::ToScreen;

// Pixels of the empty track are compared with this exactly, both to prove that the painter drew
// and, after a bar is removed, that nothing of it remains.
constexpr COLORREF kBarBackground = RGB(204, 203, 200);

class ScrollBarPainterTest : public ::testing::Test {
protected:
    // The frame comes first because every control in these tests is created as its child.
    void SetUp() override { ASSERT_TRUE(m_frame.CreateFrame(400, 400)); }

    HWND MakeList(DWORD exStyle, int items, const CRect& rect = CRect(10, 10, 160, 110))
    {
        // LBS_NOINTEGRALHEIGHT keeps the list at exactly the given height; without it the system
        // would shrink the list to a whole number of items. The list is a child of the frame and
        // is destroyed with it.
        HWND list = ::CreateWindowEx(exStyle, "ListBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT,
                                     rect.left, rect.top, rect.Width(), rect.Height(), m_frame.m_hWnd, nullptr, nullptr,
                                     nullptr);
        for (int i = 0; i < items; ++i)
            ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("photo " + std::to_string(i)).c_str()));
        return list;
    }
    // Hooks `painter` on the control and lets the whole control paint.
    static void HookAndPaint(ScrollBarPainter& painter, HWND control)
    {
        // The hook has to be in place before the redraw. Scroll bars lie outside the client area,
        // so the redraw asks for RDW_FRAME as well.
        ASSERT_TRUE(painter.HookWindow(CWnd::FromHandle(control)));
        ::RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
        PumpUntilIdle();
    }
    // The bar's rectangle in the control's window coordinates.
    static CRect InWindow(HWND wnd, CRect screen)
    {
        CRect window;
        ::GetWindowRect(wnd, &window);
        // With the control's window at (60, 60), a bar whose left edge is at 190 on the screen
        // comes out at 130. The origin is the window's corner, not the client area's, so borders
        // count.
        screen.OffsetRect(-window.left, -window.top);
        return screen;
    }

    RecordingFrame m_frame;
};

TEST_F(ScrollBarPainterTest, ListBoxBarsArePaintedInTheProgramsColours)
{
    HWND list = MakeList(0, 40);
    ScrollBarPainter painter;
    HookAndPaint(painter, list);

    const CRect bar = InWindow(list, painter.GetBarRect(TRUE));
    ASSERT_FALSE(bar.IsRectEmpty());
    const CRect thumb = InWindow(list, painter.GetThumbRect(TRUE));
    ASSERT_FALSE(thumb.IsRectEmpty());
    // The track is sampled halfway between the thumb's end and the down arrow, taking the arrow to
    // be as tall as the bar is wide. For a thumb ending at 40 in a bar 16 wide that ends at 100,
    // that is (40 + 100 - 16) / 2 = 62.
    const auto pixels = GrabWindowPixels(list);
    // The track below the thumb, away from the down arrow.
    EXPECT_EQ(pixels.ColorAt(bar.CenterPoint().x, (thumb.bottom + bar.bottom - bar.Width()) / 2), kBarBackground);
    // The thumb's face.
    EXPECT_EQ(pixels.ColorAt(thumb.CenterPoint().x, thumb.CenterPoint().y), RGB(164, 162, 152));
}

TEST_F(ScrollBarPainterTest, LeftScrollBarIsPaintedOnTheLeft)
{
    HWND list = MakeList(WS_EX_LEFTSCROLLBAR, 40);
    ScrollBarPainter painter;
    HookAndPaint(painter, list);
    // The client rectangle is mapped to the screen as two points so that it can be compared
    // directly with the bar, which must end exactly where the client area begins.
    CRect client;
    ::GetClientRect(list, &client);
    ::MapWindowPoints(list, nullptr, reinterpret_cast<LPPOINT>(&client), 2);
    const CRect bar = painter.GetBarRect(TRUE);
    EXPECT_EQ(bar.right, client.left);
    const CRect local = InWindow(list, bar);
    const CRect thumb = InWindow(list, painter.GetThumbRect(TRUE));
    EXPECT_EQ(GrabWindowPixels(list).ColorAt(local.CenterPoint().x, (thumb.bottom + local.bottom - local.Width()) / 2),
              kBarBackground);
}

TEST_F(ScrollBarPainterTest, ClipRequestsNestAndLeaveControlsWithoutBarsAlone)
{
    // This list has no WS_VSCROLL style and no items, so there is no bar to cut out and the
    // request must leave the depth at 0.
    HWND bare = ::CreateWindowEx(0, "ListBox", "", WS_CHILD | WS_VISIBLE, 200, 10, 100, 100, m_frame.m_hWnd, nullptr,
                                 nullptr, nullptr);
    ScrollBarPainter barePainter;
    barePainter.HookWindow(CWnd::FromHandle(bare));
    EXPECT_EQ(barePainter.ClipBars(bare, TRUE), 0);
    HRGN region = ::CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn returns ERROR for a window that has no region, which is how this test tells an
    // unclipped control from a clipped one.
    EXPECT_EQ(::GetWindowRgn(bare, region), ERROR);

    HWND list = MakeList(0, 40);
    ScrollBarPainter painter;
    painter.HookWindow(CWnd::FromHandle(list));
    const CRect bar = InWindow(list, painter.GetBarRect(TRUE));
    // ClipBars returns the new depth. The region is put on while the depth is above 0 and must go
    // only when the last request is taken back.
    EXPECT_EQ(painter.ClipBars(list, TRUE), 1);
    EXPECT_EQ(painter.ClipBars(list, TRUE), 2);
    EXPECT_EQ(painter.ClipBars(list, FALSE), 1);
    // One of the two requests is still open here, so the bar's centre stays outside the region
    // while the point (5, 5) in the content stays inside.
    ASSERT_NE(::GetWindowRgn(list, region), ERROR);
    EXPECT_FALSE(::PtInRegion(region, bar.CenterPoint().x, bar.CenterPoint().y));
    EXPECT_TRUE(::PtInRegion(region, 5, 5));
    EXPECT_EQ(painter.ClipBars(list, FALSE), 0);
    EXPECT_EQ(::GetWindowRgn(list, region), ERROR);
    // A surplus release stops at 0; a negative depth would swallow the next request.
    EXPECT_EQ(painter.ClipBars(list, FALSE), 0);
    ::DeleteObject(region);
}

TEST_F(ScrollBarPainterTest, ThumbFollowsTheControlsScrollInfo)
{
    // A borderless Static has no content that sets its own scroll range, and its bar takes the
    // full 216 pixels, so the expected numbers follow from the SCROLLINFO alone.
    HWND wnd = ::CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 10, 100, 216, m_frame.m_hWnd,
                                nullptr, nullptr, nullptr);
    ScrollBarPainter painter;
    painter.HookWindow(CWnd::FromHandle(wnd));
    const CRect bar = painter.GetBarRect(TRUE);
    ASSERT_EQ(bar.Height(), 216);
    const int arrow = bar.Width();
    const int length = 216 - 2 * arrow;
    // The height is (nPage - 1) / (nMax - nMin) of the track: a page of 10 in 0..99 gives 9 *
    // length / 99, which is 16 for a track of 184. Position 90 is the last one that can be
    // reached, 99 - 10 + 1, so there the thumb touches the track's end. With 10000 and a page of 2
    // the division gives 0, and the minimum of 7 applies.
    const struct {
        int nMax;
        UINT nPage;
        int nPos;
        int top; // from the bar's top; -1: no thumb
        int height;
    } cases[] = {
        { 99, 10, 0, arrow, 9 * length / 99 },
        { 99, 10, 90, arrow + length - 9 * length / 99, 9 * length / 99 },
        { 10000, 2, 0, arrow, 7 }, // never shorter than 7 pixels
        { 0, 0, 0, -1, 0 },       // nothing to scroll
        { 5, 10, 0, -1, 0 },      // the page shows everything
    };
    for (const auto& c : cases) {
        SCROLLINFO info;
        // SIF_DISABLENOSCROLL keeps the bar in place, disabled, when there is nothing to scroll.
        // Without it the last two cases would remove the bar instead of leaving one without a
        // thumb.
        info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
        info.nMin = 0;
        info.nMax = c.nMax;
        info.nPage = c.nPage;
        info.nPos = c.nPos;
        ::SetScrollInfo(wnd, SB_VERT, &info, FALSE);
        const CRect thumb = painter.GetThumbRect(TRUE);
        if (c.top < 0) {
            EXPECT_TRUE(thumb.IsRectEmpty()) << c.nMax;
            continue;
        }
        EXPECT_EQ(thumb.top - bar.top, c.top) << c.nMax << " " << c.nPos;
        EXPECT_EQ(thumb.Height(), c.height) << c.nMax << " " << c.nPos;
    }
}

TEST_F(ScrollBarPainterTest, RemovedBarLeavesNoStaleImage)
{
    HWND list = MakeList(0, 8, CRect(10, 10, 160, 60));
    ScrollBarPainter painter;
    HookAndPaint(painter, list);
    const CRect bar = InWindow(list, painter.GetBarRect(TRUE));
    ASSERT_FALSE(bar.IsRectEmpty());
    // The probe lies in the track 2 pixels above the down arrow, as far from the thumb at the top
    // as the track allows.
    const CPoint probe(bar.CenterPoint().x, bar.bottom - bar.Width() - 2);
    // The probe must show the track first, or finding another colour there later would prove
    // nothing.
    ASSERT_EQ(GrabWindowPixels(list).ColorAt(probe.x, probe.y), kBarBackground);

    // Grown tall enough for every item: the bar goes and the list paints its place.
    ::SetWindowPos(list, nullptr, 0, 0, 150, 350, SWP_NOMOVE | SWP_NOZORDER);
    PumpUntilIdle();
    EXPECT_TRUE(painter.GetBarRect(TRUE).IsRectEmpty());
    EXPECT_NE(GrabWindowPixels(list).ColorAt(probe.x, probe.y), kBarBackground);
    EXPECT_EQ(painter.GetClipDepth(), 0);
}

TEST_F(ScrollBarPainterTest, DraggingTheThumbScrollsAndEndsUnclippedAndUnpressed)
{
    HWND list = MakeList(0, 60);
    ScrollBarPainter painter;
    HookAndPaint(painter, list);
    // Kept in screen coordinates because InjectMouse takes its points that way.
    const CRect thumb = painter.GetThumbRect(TRUE);
    const CPoint start = thumb.CenterPoint();
    // The whole drag is queued before the system's scroll loop reads it.
    InjectMouse(WM_LBUTTONDOWN, start);
    InjectMouse(WM_MOUSEMOVE, { start.x, start.y + 20 }, MK_LBUTTON);
    InjectMouse(WM_MOUSEMOVE, { start.x, start.y + 40 }, MK_LBUTTON);
    InjectMouse(WM_LBUTTONUP, { start.x, start.y + 40 });
    // The press starts the system's own modal loop, which runs until it reads the release. It
    // returns here only because the release is already in the queue.
    PumpUntilIdle();
    EXPECT_GT(::GetScrollPos(list, SB_VERT), 0);
    EXPECT_EQ(painter.GetPressedPart(), SBP_NONE);
    EXPECT_EQ(painter.GetClipDepth(), 0);
    const CRect moved = InWindow(list, painter.GetThumbRect(TRUE));
    EXPECT_GT(moved.top, InWindow(list, thumb).top);
    // The same face colour as on an untouched thumb, so the pressed look must be gone as well.
    EXPECT_EQ(GrabWindowPixels(list).ColorAt(moved.CenterPoint().x, moved.CenterPoint().y), RGB(164, 162, 152));
}

} // namespace

namespace {

TEST_F(ScrollBarPainterTest, BarsStayInTheProgramsColoursWhenKeysAndTheWheelScroll)
{
    HWND list = MakeList(0, 60);
    ScrollBarPainter painter;
    HookAndPaint(painter, list);
    // Page Down, wheel down, End, wheel up: each step moves the thumb away from where the one
    // before left it. The wheel delta travels in the high word, and the cast to WORD keeps the
    // bits of -120 for the receiver to read as signed.
    const struct {
        UINT message;
        WPARAM wParam;
    } inputs[] = {
        { WM_KEYDOWN, VK_NEXT },
        { WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)) },
        { WM_KEYDOWN, VK_END },
        { WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA) },
    };
    // No thumb can start at -1, so the first input passes the comparison whatever its position.
    int lastTop = -1;
    for (const auto& input : inputs) {
        ::SendMessage(list, input.message, input.wParam, 0);
        PumpUntilIdle();
        const CRect thumb = InWindow(list, painter.GetThumbRect(TRUE));
        ASSERT_FALSE(thumb.IsRectEmpty());
        EXPECT_NE(thumb.top, lastTop) << input.message << " " << input.wParam;
        lastTop = thumb.top;
        EXPECT_EQ(GrabWindowPixels(list).ColorAt(thumb.CenterPoint().x, thumb.CenterPoint().y), RGB(164, 162, 152))
            << input.message << " " << input.wParam;
        EXPECT_EQ(painter.GetClipDepth(), 0);
    }
}

TEST_F(ScrollBarPainterTest, TreeAndListViewsAlsoHookTheirParentOthersDoNot)
{
    const struct {
        const char* className;
        bool parentHooked;
    } cases[] = { { "SysTreeView32", true }, { "SysListView32", true }, { "ListBox", false }, { "Edit", false } };
    for (const auto& c : cases) {
        HWND control = ::CreateWindowEx(0, c.className, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 10, 10, 100, 100,
                                        m_frame.m_hWnd, nullptr, nullptr, nullptr);
        ASSERT_TRUE(control) << c.className;
        {
            // The painter lives in its own scope so that its destructor runs while the control
            // still exists, and the hooks can be looked up afterwards.
            ScrollBarPainter painter;
            painter.HookWindow(CWnd::FromHandle(control));
            EXPECT_EQ(CSubclassWnd::FindHook(control), &painter);
            CSubclassWnd* parentHook = CSubclassWnd::FindHook(m_frame.m_hWnd);
            // FindHook gives null for a parent without a hook, so the pointer is tested before its
            // class is asked for.
            EXPECT_EQ(parentHook && parentHook->IsKindOf(RUNTIME_CLASS(ScrollBarParent)), c.parentHooked) << c.className;
        }
        // A painter that goes leaves both windows unhooked.
        EXPECT_EQ(CSubclassWnd::FindHook(control), nullptr);
        // All four cases share this frame, so a parent hook left by one would spoil the answer for
        // the next.
        EXPECT_EQ(CSubclassWnd::FindHook(m_frame.m_hWnd), nullptr);
        ::DestroyWindow(control);
    }
}

} // namespace
