/*
 * Tests the red-eye view alone, as the child of a bare host window that records what the view
 * sends to its parent. Mouse, wheel and key events are injected at screen positions, and the
 * outcome is read from the recorded messages, the zoom, the scroll position and the painted
 * pixels. Show comes first in each test, because it creates the host and then the view. Recorded
 * messages pile up until a test clears them. The context menu runs a message loop of its own, so
 * its keys are typed by a timer that was started beforehand.
 */
#include "AdjustDialogTestUtil.h"
#include "AdjustTestSupport.h"

#include "adjust/RedEyeView.h"
#include "resources/adjust_ids.h"

#include "comctl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace lum::adjust;
using namespace lum::adjust::test;

namespace {

// The parent of a view under test, keeping what the view sends it.
class ViewHost : public CWnd {
public:
    ViewHost()
    {
        CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 50, 50, 420, 340, nullptr,
                 nullptr);
    }
    ~ViewHost() override
    {
        // The window may already be gone; MFC clears m_hWnd when it is destroyed.
        if (m_hWnd)
            DestroyWindow();
    }
    // Message and WPARAM in order of arrival; LPARAM is not kept.
    std::vector<std::pair<UINT, WPARAM>> m_sent;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_REDEYE_POINT || message == WM_REDEYE_ZOOM_CHANGED || message == WM_REDEYE_MODE)
            m_sent.push_back({ message, wParam });
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class RedEyeViewTest : public ::testing::Test {
protected:
    // Members are constructed before this body runs, so m_home exists here, and the folder is set
    // before Show creates the view's window.
    RedEyeViewTest() { setenv("XDG_CONFIG_HOME", (m_home.Path() / "config").c_str(), 1); }
    // Shows the photo in a view of the host; zoom 0 keeps the fitted zoom.
    void Show(const TImage& photo, int zoom)
    {
        m_host = std::make_unique<ViewHost>();
        ASSERT_TRUE(m_view.Create(CRect(10, 10, 310, 260), m_host.get(), 643));
        m_view.SetImage(&photo, 0, 0);
        if (zoom) {
            // A fitted view takes its zoom from its size, so fitting goes off before a zoom of the
            // test's own is set.
            m_view.SetFit(FALSE);
            m_view.SetZoom(zoom);
        }
        lum::user::PumpUntilIdle();
    }

    // Members are destroyed in reverse order: the view goes before its parent window, and the
    // folder last.
    TempFolder m_home;
    std::unique_ptr<ViewHost> m_host;
    RedEyeView m_view;
};

TEST_F(RedEyeViewTest, TheWheelZoomsByHalvesRoundedUpToFivesAndTellsTheParent)
{
    struct Case {
        int from;
        int delta;
        int to;
    };
    TImage photo = RedEyePhoto(400, 300, 100, 100);
    Show(photo, 100);
    RedEyeView& view = m_view;
    ViewHost& host = *m_host;
    // Focus and pointer are both on the view, so the wheel reaches it whichever of the two decides
    // the target.
    view.SetFocus();
    // A notch is 120. Up multiplies by one and a half: 100 gives 150 and 10 gives 15. Down divides
    // by it: 100 gives 66.7, raised to 70. At the upper limit of 800 two notches change nothing,
    // yet the parent is still told once.
    for (Case c : { Case { 100, 120, 150 }, Case { 10, 120, 15 }, Case { 100, -120, 70 }, Case { 800, 240, 800 } }) {
        view.SetZoom(c.from);
        // Cleared after SetZoom, so that whatever it may have sent is not counted with the wheel's
        // message.
        host.m_sent.clear();
        CRect r;
        view.GetWindowRect(&r);
        lum::user::InjectWheel(r.CenterPoint(), c.delta);
        lum::user::PumpUntilIdle();
        EXPECT_EQ(view.GetZoom(), c.to) << c.from << " " << c.delta;
        ASSERT_EQ(host.m_sent.size(), 1u);
        EXPECT_EQ(host.m_sent[0].first, WM_REDEYE_ZOOM_CHANGED);
        EXPECT_EQ(host.m_sent[0].second, static_cast<WPARAM>(c.to));
    }
}

TEST_F(RedEyeViewTest, ZoomKeepsThePictureMiddleAndPanningDragsIt)
{
    TImage photo = RedEyePhoto(400, 300, 100, 100);
    Show(photo, 0);
    RedEyeView& view = m_view;
    // Fitting 400 x 300 into the view.
    CRect client;
    view.GetClientRect(&client);
    // The tighter side decides, in whole per cents rounded down: a client area of 300 x 250 would
    // give min(75, 83) = 75.
    EXPECT_EQ(view.GetZoom(), std::min(100 * client.Width() / 400, 100 * client.Height() / 300));
    view.SetFit(FALSE);
    const CPoint middle(client.Width() / 2, client.Height() / 2);
    const CPoint before = view.ClientToImage(middle);
    view.SetZoom(400);
    lum::user::PumpUntilIdle();
    const CPoint after = view.ClientToImage(middle);
    // Two pixels of slack, since below 100 per cent one screen pixel covers more than one photo
    // pixel.
    EXPECT_NEAR(after.x, before.x, 2);
    EXPECT_NEAR(after.y, before.y, 2);

    // A drag in pan mode moves the picture with the pointer.
    const CPoint scroll = view.GetScrollPosition();
    // The pointer goes 40 left and 30 up, so the scroll position has to grow by 40 and 30. At 400
    // per cent the picture is 1600 x 1200, which leaves room to scroll.
    POINT from { 150, 120 };
    POINT to { 110, 90 };
    view.ClientToScreen(&from);
    view.ClientToScreen(&to);
    lum::user::InjectMouse(WM_MOUSEMOVE, from);
    lum::user::InjectMouse(WM_LBUTTONDOWN, from, MK_LBUTTON);
    lum::user::InjectMouse(WM_MOUSEMOVE, to, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, to);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(view.GetScrollPosition(), CPoint(scroll.x + 40, scroll.y + 30));
}

TEST_F(RedEyeViewTest, PickModeReportsClicksOnThePictureOnly)
{
    // A small picture at 100 per cent sits in the middle of white.
    TImage photo = RedEyePhoto(100, 80, 50, 40);
    Show(photo, 100);
    RedEyeView& view = m_view;
    ViewHost& host = *m_host;
    // SetMode returns the mode it replaces, here the initial Pan.
    EXPECT_EQ(view.SetMode(RedEyeView::Pick), RedEyeView::Pan);
    lum::user::PumpUntilIdle();
    const CRect shown = view.GetDisplayedRect();
    CRect client;
    view.GetClientRect(&client);
    EXPECT_EQ(shown.Size(), CSize(100, 80));
    EXPECT_EQ(shown.left, (client.Width() - 100) / 2);

    const lum::user::WindowPixels pixels = lum::user::GrabWindowPixels(view.GetSafeHwnd());
    ASSERT_FALSE(pixels.pixels.empty());
    EXPECT_EQ(pixels.ColorAt(2, 2), RGB(255, 255, 255));
    EXPECT_EQ(pixels.ColorAt(shown.left + 50, shown.top + 40), RGB(220, 20, 30));  // the pupil
    EXPECT_EQ(pixels.ColorAt(shown.left + 5, shown.top + 5), RGB(200, 170, 150)); // the skin

    // The first point lies on the white margin, the second on the pupil. Two clicks therefore
    // leave one message.
    for (CPoint at : { CPoint(2, 2), CPoint(shown.left + 50, shown.top + 40) }) {
        POINT screen = at;
        view.ClientToScreen(&screen);
        lum::user::InjectMouse(WM_MOUSEMOVE, screen);
        lum::user::InjectMouse(WM_LBUTTONDOWN, screen, MK_LBUTTON);
        lum::user::InjectMouse(WM_LBUTTONUP, screen);
        lum::user::PumpUntilIdle();
    }
    ASSERT_EQ(host.m_sent.size(), 1u);
    EXPECT_EQ(host.m_sent[0].first, WM_REDEYE_POINT);
    EXPECT_EQ(view.ClientToImage(CPoint(shown.left + 50, shown.top + 40)), CPoint(50, 40));
}

// Keys typed one after another, 40 ms apart, by whichever loop runs (the
// popup menu's own, while it is open).
class KeyScript {
public:
    // The state is static because a timer callback receives no object, so one script can run at a
    // time. Start replaces the keys left from the script before.
    static void Start(std::vector<UINT> keys)
    {
        Keys() = std::move(keys);
        // A timer without a window calls Step from whichever message loop of this thread
        // dispatches it.
        s_timer = ::SetTimer(nullptr, 0, 40, Step);
    }
    static void Stop()
    {
        // Stop may come twice, from Step when the keys have run out and from the test; the zeroed
        // id makes the second call do nothing.
        if (s_timer)
            ::KillTimer(nullptr, s_timer);
        s_timer = 0;
    }

private:
    static std::vector<UINT>& Keys()
    {
        static std::vector<UINT> keys;
        return keys;
    }
    static void CALLBACK Step(HWND, UINT, UINT_PTR, DWORD)
    {
        if (Keys().empty()) {
            Stop();
            return;
        }
        const UINT key = Keys().front();
        // Taken off the list before it is injected, so a further tick goes on with the next key.
        Keys().erase(Keys().begin());
        lum::user::InjectKey(key, true);
        lum::user::InjectKey(key, false);
    }
    static inline UINT_PTR s_timer = 0;
};

TEST_F(RedEyeViewTest, TheContextMenuCorrectsOverThePictureOnlyZoomsAndAsksForTheOtherMode)
{
    TImage photo = RedEyePhoto(100, 80, 50, 40);
    Show(photo, 100);
    RedEyeView& view = m_view;
    ViewHost& host = *m_host;
    const CRect shown = view.GetDisplayedRect();
    // SendMessage returns once the menu has closed, so the keys have to be scheduled before it.
    // Stop then drops the timer, lest unused keys reach the next step.
    auto menuAt = [&](CPoint client, std::vector<UINT> keys) {
        host.m_sent.clear();
        POINT screen = client;
        view.ClientToScreen(&screen);
        KeyScript::Start(std::move(keys));
        view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.GetSafeHwnd()), MAKELPARAM(screen.x, screen.y));
        KeyScript::Stop();
        lum::user::PumpUntilIdle();
    };

    // Over the picture the first item corrects there.
    const CPoint eye(shown.left + 50, shown.top + 40);
    menuAt(eye, { VK_DOWN, VK_RETURN });
    ASSERT_EQ(host.m_sent.size(), 1u);
    EXPECT_EQ(host.m_sent[0].first, WM_REDEYE_POINT);
    EXPECT_EQ(host.m_sent[0].second, 0u);

    // Outside it the first item cannot be chosen.
    menuAt(CPoint(2, 2), { VK_DOWN, VK_RETURN, VK_ESCAPE });
    // Escape ends the script in case Return on the disabled item leaves the menu open; the call
    // would not return otherwise.
    EXPECT_TRUE(host.m_sent.empty());

    // The zoom submenu opens on its first entry, 50 per cent; the next is 100.
    view.SetZoom(200);
    // Starting from 200 makes the change to 100 visible. The point lies outside the picture, where
    // the zoom entries still work.
    menuAt(CPoint(2, 2), { VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN });
    ASSERT_EQ(host.m_sent.size(), 1u);
    EXPECT_EQ(host.m_sent[0].first, WM_REDEYE_ZOOM_CHANGED);
    EXPECT_EQ(host.m_sent[0].second, 100u);
    EXPECT_EQ(view.GetZoom(), 100);

    // The last item asks for the other mode.
    menuAt(eye, { VK_UP, VK_RETURN });
    // With nothing selected yet, Up wraps round to the last item.
    ASSERT_EQ(host.m_sent.size(), 1u);
    EXPECT_EQ(host.m_sent[0].first, WM_REDEYE_MODE);
    EXPECT_EQ(host.m_sent[0].second, static_cast<WPARAM>(RedEyeView::Pick));

    // A request from the keyboard shows no menu.
    KeyScript::Start({ VK_DOWN, VK_RETURN });
    // Windows passes the position (-1, -1) when the keyboard asks for a context menu.
    view.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view.GetSafeHwnd()), MAKELPARAM(-1, -1));
    lum::user::PumpUntilIdle();
    KeyScript::Stop();
    // The one message is still that of the step before, as nothing cleared the list.
    EXPECT_TRUE(host.m_sent.size() == 1u);
}

} // namespace
