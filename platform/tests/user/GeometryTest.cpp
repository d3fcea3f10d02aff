// Positions, sizes, visibility and the coordinate helpers.
#include "UserTestSupport.h"

#include "user/Harness.h"

#include <gtest/gtest.h>

using namespace usertest;

namespace {

// Checks where windows end up on the screen and how the coordinate, hit-test and visibility calls
// agree about it. The tests make windows of the recording class, move, show or disable them, and
// compare the results with rectangles worked out for a screen of 1280 by 1024. Messages sent on
// the way are read from the shared log, and a reaction set by a test can change how a window
// answers them. Log and reaction outlive a test, so the fixture resets both before the next one. A
// test that changes the screen has to put the fixed one back itself.
class GeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: the old reaction goes first so that it cannot answer what is still
        // queued, and the log is cleared last so that the drained messages do not count.
        SetReaction(nullptr);
        lum::user::PumpUntilIdle();
        Log().Clear();
    }
};

bool Same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

} // namespace

TEST_F(GeometryTest, FramesLeaveTheClientAreaAndCoordinatesMapThroughParents)
{
    HWND top = CreateWindowEx(0, RecordingClass(), "", WS_OVERLAPPEDWINDOW, 100, 50, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
    RECT client {};
    GetClientRect(top, &client);
    // A sizing frame of 4 on each side and a caption of 19.
    EXPECT_TRUE(Same(client, RECT { 0, 0, 292, 173 }));
    // The way back: a client area of 292 by 173 grows by 4 + 4 across and by 4 + 19 + 4 down.
    RECT adjusted { 0, 0, 292, 173 };
    AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, FALSE, 0);
    EXPECT_EQ(adjusted.right - adjusted.left, 300);
    EXPECT_EQ(adjusted.bottom - adjusted.top, 200);

    HWND child = CreateWindowEx(WS_EX_CLIENTEDGE, RecordingClass(), "", WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, top,
                                nullptr, nullptr, nullptr);
    POINT pt { 0, 0 };
    ClientToScreen(child, &pt);
    // Parent's left edge, its frame, the child's position and the child's own client edge of 2.
    // Vertically the 23 is the frame of 4 plus the caption of 19.
    EXPECT_EQ(pt.x, 100 + 4 + 10 + 2);
    EXPECT_EQ(pt.y, 50 + 23 + 20 + 2);
    POINT back = pt;
    ScreenToClient(top, &back);
    EXPECT_EQ(back.x, 12);
    POINT many[2] = { { 0, 0 }, { 5, 5 } };
    // Mapped from client area to client area, so the parent's frame drops out: 5 + 10 + 2 = 17 and
    // 5 + 20 + 2 = 27.
    MapWindowPoints(child, top, many, 2);
    EXPECT_EQ(many[1].x, 17);
    EXPECT_EQ(many[1].y, 27);
    RECT childRect {};
    GetWindowRect(child, &childRect);
    // The window rectangle includes the client edge, so the 2 is not added here: 100 + 4 + 10 =
    // 114 and 50 + 23 + 20 = 93.
    EXPECT_TRUE(Same(childRect, RECT { 114, 93, 164, 133 }));
    DestroyWindow(top);
}

TEST_F(GeometryTest, SetWindowPosAnnouncesChangesAndShowWindowChangesState)
{
    HWND hwnd = CreateWindowEx(0, RecordingClass(), "", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
    Log().Clear();
    SetWindowPos(hwnd, nullptr, 30, 40, 250, 120, SWP_NOZORDER | SWP_NOACTIVATE);
    // The vectors are compared element by element, so this fixes the order of the messages as well
    // as their presence.
    EXPECT_EQ(Log().Only({ WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE }, hwnd),
              (std::vector<UINT> { WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE }));
    RECT rect {};
    GetWindowRect(hwnd, &rect);
    EXPECT_TRUE(Same(rect, RECT { 30, 40, 280, 160 }));

    // A handler of WM_WINDOWPOSCHANGING may change the position.
    SetReaction([](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT*) {
        // The structure is edited in place, and the new width replaces the 300 asked for below.
        // The height stays at 300.
        if (msg == WM_WINDOWPOSCHANGING)
            reinterpret_cast<WINDOWPOS*>(lParam)->cx = 111;
        return false;
    });
    MoveWindow(hwnd, 0, 0, 300, 300, TRUE);
    // Left in place, the reaction would also force a width of 111 on the maximized window below.
    SetReaction(nullptr);
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.right - rect.left, 111);

    // The result tells whether the window was visible before the call, not whether the call
    // worked. It is false here and true at SW_HIDE further down.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_EQ(GetActiveWindow(), hwnd);
    // Maximizing lets the frame of 4 hang over on each side, so 1280 by 1024 becomes -4 to 1284
    // and -4 to 1028. The normal rectangle must survive this for SW_RESTORE.
    ShowWindow(hwnd, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(hwnd));
    GetWindowRect(hwnd, &rect);
    EXPECT_TRUE(Same(rect, RECT { -4, -4, 1284, 1028 })); // the frame lies outside the screen
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(hwnd));
    GetWindowRect(hwnd, &rect);
    EXPECT_TRUE(Same(rect, RECT { 0, 0, 111, 300 }));
    WINDOWPLACEMENT placement;
    ASSERT_TRUE(GetWindowPlacement(hwnd, &placement));
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_TRUE(ShowWindow(hwnd, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_NE(GetActiveWindow(), hwnd);
    DestroyWindow(hwnd);
}

TEST_F(GeometryTest, PointsFindTheDeepestVisibleEnabledWindow)
{
    // A popup without a frame: client coordinates are screen coordinates minus 500. The child
    // covers 510 to 560 on the screen and the hidden one 560 to 590.
    HWND top = CreateWindowEx(0, RecordingClass(), "", WS_POPUP | WS_VISIBLE, 500, 500, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
    HWND child = CreateWindowEx(0, RecordingClass(), "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, nullptr, nullptr,
                                nullptr);
    HWND hidden = CreateWindowEx(0, RecordingClass(), "", WS_CHILD, 60, 60, 30, 30, top, nullptr, nullptr, nullptr);
    EXPECT_EQ(WindowFromPoint({ 520, 520 }), child);
    EXPECT_EQ(WindowFromPoint({ 570, 570 }), top); // the hidden child is not there
    // Unlike WindowFromPoint this takes client coordinates and counts hidden children unless told
    // to skip them. A point on no child gives the parent, and one outside the parent gives null.
    EXPECT_EQ(ChildWindowFromPoint(top, { 70, 70 }), hidden);
    EXPECT_EQ(ChildWindowFromPointEx(top, { 70, 70 }, CWP_SKIPINVISIBLE), top);
    EXPECT_EQ(ChildWindowFromPoint(top, { 170, 70 }), nullptr);
    // The result tells whether the window was disabled before, hence false now and true when it is
    // enabled again.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_EQ(WindowFromPoint({ 520, 520 }), top);
    EXPECT_TRUE(EnableWindow(child, TRUE));

    HMONITOR monitor = MonitorFromWindow(top, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfo(monitor, &info));
    EXPECT_TRUE(Same(info.rcMonitor, RECT { 0, 0, 1280, 1024 }));
    EXPECT_EQ(MonitorFromPoint({ 5000, 5000 }, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    DestroyWindow(top);
}

TEST_F(GeometryTest, AChangedScreenIsToldToTheTopLevelWindows)
{
    HWND top = CreateWindowEx(0, RecordingClass(), "", WS_POPUP | WS_VISIBLE, 900, 600, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
    HWND child = CreateWindowEx(0, RecordingClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, nullptr, nullptr,
                                nullptr);
    lum::user::PumpUntilIdle();
    Log().Clear();
    const RECT small { 0, 0, 800, 600 };
    // The window at 900, 600 lies outside this smaller screen, so the monitor lookup below has to
    // fall back to the nearest one.
    lum::user::SetTestScreen(&small);
    lum::user::PumpUntilIdle();
    const std::vector<Logged> told = Received(top, { WM_DISPLAYCHANGE });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].lParam, MAKELPARAM(800, 600));
    EXPECT_TRUE(Received(child, { WM_DISPLAYCHANGE }).empty()) << "top-level windows only";
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    MONITORINFO info {};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(top, MONITOR_DEFAULTTONEAREST), &info));
    EXPECT_TRUE(Same(info.rcWork, small));
    // The same screen again tells nobody; the fixed screen back tells again.
    Log().Clear();
    lum::user::SetTestScreen(&small);
    lum::user::PumpUntilIdle();
    EXPECT_TRUE(Received(top, { WM_DISPLAYCHANGE }).empty());
    // Null selects the fixed screen again, which other tests count on when they expect 1280 by
    // 1024.
    lum::user::SetTestScreen(nullptr);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Received(top, { WM_DISPLAYCHANGE }).size(), 1u);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    DestroyWindow(top);
}

TEST_F(GeometryTest, APopupShownWithoutActivationComesToTheTopOfItsBand)
{
    struct Case {
        const char* name;
        int command;
        DWORD exStyle;
    };
    const Case cases[] = {
        { "topmost, SW_SHOWNA", SW_SHOWNA, WS_EX_TOPMOST },
        { "topmost, SW_SHOWNOACTIVATE", SW_SHOWNOACTIVATE, WS_EX_TOPMOST },
        { "plain, SW_SHOWNA", SW_SHOWNA, 0 },
        { "plain, SW_SHOWNOACTIVATE", SW_SHOWNOACTIVATE, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND active = CreateWindowEx(0, RecordingClass(), "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr,
                                     nullptr, nullptr);
        // Made first and shown later, as a hint is; in between another window
        // of its band is raised over the place where it will show.
        HWND hint = CreateWindowEx(c.exStyle | WS_EX_TOOLWINDOW, RecordingClass(), "", WS_POPUP, 50, 50, 80, 20,
                                   active, nullptr, nullptr, nullptr);
        HWND list = CreateWindowEx(WS_EX_NOACTIVATE, RecordingClass(), "", WS_POPUP, 20, 20, 200, 200, active, nullptr,
                                   nullptr, nullptr);
        // Raises the list within the band of the hint: among the topmost windows if the hint is
        // topmost, otherwise among the plain ones.
        SetWindowPos(list, c.exStyle ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        HWND above = c.exStyle ? nullptr : CreateWindowEx(WS_EX_TOPMOST, RecordingClass(), "", WS_POPUP | WS_VISIBLE,
                                                           100, 60, 50, 50, nullptr, nullptr, nullptr, nullptr);
        // The point lies in the hint and the list but not in the third window, which starts at
        // 100, 60. Unless the list covers it now, the check after showing the hint would prove
        // nothing.
        ASSERT_EQ(WindowFromPoint({ 60, 60 }), list);
        // Windows created visible may have taken the activation, so it is set to a known window
        // first.
        SetActiveWindow(active);

        ShowWindow(hint, c.command);
        EXPECT_EQ(WindowFromPoint({ 60, 60 }), hint);
        EXPECT_EQ(GetActiveWindow(), active) << "shown without activation";
        if (above) {
            EXPECT_EQ(WindowFromPoint({ 110, 65 }), above) << "a topmost window stays over a plain one";
        }
        // Showing a visible window again changes nothing.
        SetWindowPos(list, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // The list has just been raised over the hint. Were the hint raised again by a repeated
        // show, the point would find it instead.
        ShowWindow(hint, c.command);
        EXPECT_EQ(WindowFromPoint({ 60, 60 }), list);
        if (above)
            DestroyWindow(above);
        // The owned windows go before their owner, because destroying the owner would destroy them
        // too and leave stale handles here.
        DestroyWindow(hint);
        DestroyWindow(list);
        DestroyWindow(active);
    }
}
