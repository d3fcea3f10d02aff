/*
 * Tests two ways of getting at messages before a window does: hook objects chained in front of its
 * window procedure, and callbacks registered for mouse messages. Hooks and the plain test window
 * append what they receive to one global list, so its order shows the path a message took. The
 * mouse callbacks write to a log of their own. Both are global and outlive a test, so they are
 * cleared before a new sequence is compared.
 */
#include "UiTest.h"

#include "uikit/CSubclassWnd.h"
#include "uikit/MouseHook.h"

#include <string>
#include <vector>

namespace {

constexpr UINT kPing = WM_USER + 11;
constexpr UINT kInner = WM_USER + 12;

struct Seen {
    std::string who;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Seen> g_seen;

// Only these three messages are recorded, so that ordinary window traffic does not upset the exact
// counts in the tests. The reply of 100 to kPing shows that a result came back from the window
// itself through the hooks.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kPing || message == kInner || message == WM_NCDESTROY)
        g_seen.push_back({ "window", message, wParam, lParam });
    return message == kPing ? 100 : DefWindowProc(hwnd, message, wParam, lParam);
}

const char* RecordingClass()
{
    // The static makes registration happen once per process, as registering the same class name
    // again would fail. A failure yields a null class name, which then stops the test at the
    // window check in SetUp.
    static const bool registered = [] {
        WNDCLASS wc {};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = "UikitRecordingWindow";
        return RegisterClass(&wc) != 0;
    }();
    return registered ? "UikitRecordingWindow" : nullptr;
}

// Records a message before passing it on, so the list is in order of receipt. The two flags make
// it disturb the current message on purpose, either by changing it or by sending another one
// before Default() runs.
class RecordingHook : public CSubclassWnd {
public:
    explicit RecordingHook(std::string name) : m_name(std::move(name)) { }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NCDESTROY || message == kPing || message == kInner)
            g_seen.push_back({ m_name, message, wParam, lParam });
        // Default() takes its arguments from the current message, not from this method's
        // parameters, so the change has to be made there to reach the older hooks and the window.
        if (message == kPing && m_changeWParam)
            AfxGetCurrentMessage()->wParam = 77;
        // This re-enters WindowProc with kInner before kPing has been passed on. The check for
        // kPing keeps the inner call from sending again.
        if (message == kPing && m_sendInner)
            SendMessage(GetHookedHwnd(), kInner, 5, 6);
        return Default();
    }
    std::string m_name;
    bool m_changeWParam { false };
    bool m_sendInner { false };
};

class SubclassTest : public uitest::UiTest {
protected:
    void SetUp() override
    {
        uitest::UiTest::SetUp();
        g_seen.clear();
        m_window = CreateWindowEx(0, RecordingClass(), "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 200, 150, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        // Some tests destroy the window themselves, so the handle may no longer be valid here.
        if (IsWindow(m_window))
            DestroyWindow(m_window);
        uitest::UiTest::TearDown();
    }
    std::vector<std::string> Order() const
    {
        std::vector<std::string> names;
        for (const Seen& s : g_seen)
            names.push_back(s.who);
        return names;
    }
    WNDPROC Proc() const { return reinterpret_cast<WNDPROC>(GetWindowLongPtr(m_window, GWLP_WNDPROC)); }
    HWND m_window { nullptr };
};

// The first hook replaces the window procedure with the shared HookWndProc; the second only joins
// the chain in front. HookWindow accepts either a CWnd pointer or a plain handle.
TEST_F(SubclassTest, NewestHookFirstThenOlderThenTheWindow)
{
    RecordingHook older("older");
    RecordingHook newer("newer");
    older.HookWindow(CWnd::FromHandle(m_window));
    EXPECT_EQ(Proc(), &CSubclassWnd::HookWndProc);
    newer.HookWindow(m_window);
    EXPECT_EQ(CSubclassWnd::FindHook(m_window), &newer);

    EXPECT_EQ(SendMessage(m_window, kPing, 1, 2), 100);
    EXPECT_EQ(Order(), (std::vector<std::string> { "newer", "older", "window" }));

    // A hook that changes the current message's wParam changes what the older
    // ones and the window receive.
    g_seen.clear();
    newer.m_changeWParam = true;
    SendMessage(m_window, kPing, 1, 2);
    ASSERT_EQ(g_seen.size(), 3u);
    // The newer hook recorded its own call before changing wParam, so it still shows 1, while the
    // two receivers after it show 77.
    EXPECT_EQ(g_seen[0].wParam, 1u);
    EXPECT_EQ(g_seen[1].wParam, 77u);
    EXPECT_EQ(g_seen[2].wParam, 77u);
    EXPECT_EQ(g_seen[2].lParam, 2);
}

// The expected order is kPing at the hook, kInner at the hook, kInner at the window, then kPing at
// the window. The last entry must carry 3 and 4 again, so the current message has to be restored
// after the inner send overwrote it with 5 and 6.
TEST_F(SubclassTest, AMessageSentWhileAHookWorksLeavesItsDefaultIntact)
{
    RecordingHook hook("hook");
    hook.m_sendInner = true;
    hook.HookWindow(m_window);
    SendMessage(m_window, kPing, 3, 4);
    ASSERT_EQ(g_seen.size(), 4u);
    EXPECT_EQ(g_seen[1].message, kInner);
    EXPECT_EQ(g_seen[2].message, kInner);
    EXPECT_EQ(g_seen[2].who, "window");
    EXPECT_EQ(g_seen[3].who, "window");
    EXPECT_EQ(g_seen[3].message, kPing);
    EXPECT_EQ(g_seen[3].wParam, 3u);
    EXPECT_EQ(g_seen[3].lParam, 4);
}

TEST_F(SubclassTest, UnhookingInEitherOrderKeepsTheChainAndRestoresTheProcedureLast)
{
    // Kept to show that the original procedure comes back only when the last hook has left.
    const WNDPROC own = Proc();
    {
        RecordingHook older("older");
        RecordingHook newer("newer");
        older.HookWindow(m_window);
        newer.HookWindow(m_window);
        // The cast is needed to choose between the pointer and handle overloads, both of which
        // would accept nullptr. The newer hook must now pass messages straight to the window, and
        // the procedure may not be restored yet, or the newer hook would be cut off.
        older.HookWindow(static_cast<CWnd*>(nullptr)); // the older one first
        EXPECT_FALSE(older.IsHooked());
        EXPECT_EQ(CSubclassWnd::FindHook(m_window), &newer);
        EXPECT_EQ(Proc(), &CSubclassWnd::HookWndProc);
        SendMessage(m_window, kPing, 0, 0);
        EXPECT_EQ(Order(), (std::vector<std::string> { "newer", "window" }));
        newer.HookWindow(static_cast<CWnd*>(nullptr));
        EXPECT_EQ(Proc(), own);
        EXPECT_EQ(CSubclassWnd::FindHook(m_window), nullptr);
    }
    {
        RecordingHook older("older");
        RecordingHook newer("newer");
        older.HookWindow(m_window);
        newer.HookWindow(m_window);
        newer.HookWindow(static_cast<CWnd*>(nullptr)); // the newer one first
        EXPECT_EQ(CSubclassWnd::FindHook(m_window), &older);
        // The first block left its entries in the list.
        g_seen.clear();
        SendMessage(m_window, kPing, 0, 0);
        EXPECT_EQ(Order(), (std::vector<std::string> { "older", "window" }));
        // Hooked again, the object replaces the procedure again.
        older.HookWindow(static_cast<CWnd*>(nullptr));
        EXPECT_EQ(Proc(), own);
        older.HookWindow(m_window);
        EXPECT_EQ(Proc(), &CSubclassWnd::HookWndProc);
        // Deleting a hooked object takes it out of the chain.
    }
    // The older hook was still attached at the end of the block, so its destructor has to put the
    // procedure back.
    EXPECT_EQ(Proc(), own);
    EXPECT_EQ(CSubclassWnd::FindHook(m_window), nullptr);
    g_seen.clear();
    EXPECT_EQ(SendMessage(m_window, kPing, 0, 0), 100);
    EXPECT_EQ(Order(), (std::vector<std::string> { "window" }));
}

// Hooks are detached before WM_NCDESTROY is passed on: the window records it, but neither hook's
// WindowProc does, which is why there is exactly one entry.
TEST_F(SubclassTest, DestroyingTheWindowDetachesEveryHook)
{
    RecordingHook older("older");
    RecordingHook newer("newer");
    older.HookWindow(m_window);
    newer.HookWindow(m_window);
    POINT point { 0, 0 };
    EXPECT_TRUE(newer.ScreenToWindow(&point));
    DestroyWindow(m_window);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].who, "window");
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_NCDESTROY));
    EXPECT_FALSE(older.IsHooked());
    EXPECT_FALSE(newer.IsHooked());
    EXPECT_EQ(CSubclassWnd::FindHook(m_window), nullptr);
    // Without a window the conversion fails and must leave the point as it was.
    POINT unchanged { 7, 8 };
    EXPECT_FALSE(newer.ScreenToWindow(&unchanged));
    EXPECT_EQ(unchanged.x, 7);
    // Former hooks may be hooked again.
    newer.HookWindow(Frame());
    EXPECT_TRUE(newer.IsHooked());
    newer.HookWindow(static_cast<CWnd*>(nullptr));
}

// The result counts from the corner of the whole window including its border and caption, so the
// client origin does not map to (0, 0) as it would with ScreenToClient.
TEST_F(SubclassTest, ScreenToWindowCountsFromTheWholeWindowRectangle)
{
    RecordingHook hook("hook");
    hook.HookWindow(m_window);
    RECT window {};
    GetWindowRect(m_window, &window);
    POINT clientOrigin { 0, 0 };
    ClientToScreen(m_window, &clientOrigin);
    POINT point = clientOrigin;
    ASSERT_TRUE(hook.ScreenToWindow(&point));
    EXPECT_EQ(point.x, clientOrigin.x - window.left);
    EXPECT_EQ(point.y, clientOrigin.y - window.top);
    EXPECT_GT(point.y, 0); // the caption lies above the client area
    RECT rect { window.left, window.top, window.right, window.bottom };
    ASSERT_TRUE(hook.ScreenToWindow(&rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, window.right - window.left);
}

// A window bound to a class-library object keeps its message map under hooks.
class MappedWnd : public CWnd {
public:
    int m_pings { 0 };
    bool m_ncDestroyed { false };
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Answered here without calling the base class. The 9 tells this reply from the recording
        // window's 100.
        if (message == kPing) {
            ++m_pings;
            return 9;
        }
        if (message == WM_NCDESTROY)
            m_ncDestroyed = true;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Only the hook appears in the list, because this window counts its pings itself. On destruction
// the hook lets go, yet WM_NCDESTROY still has to reach the window object, whose base class then
// clears its handle.
TEST_F(SubclassTest, HooksSitInFrontOfAClassLibraryWindow)
{
    MappedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &m_frame, 3));
    RecordingHook hook("hook");
    hook.HookWindow(&wnd);
    EXPECT_EQ(SendMessage(wnd, kPing, 0, 0), 9);
    EXPECT_EQ(wnd.m_pings, 1);
    EXPECT_EQ(Order(), (std::vector<std::string> { "hook" }));
    wnd.DestroyWindow();
    EXPECT_TRUE(wnd.m_ncDestroyed);
    EXPECT_FALSE(hook.IsHooked());
    EXPECT_EQ(wnd.GetSafeHwnd(), nullptr);
}

struct HookLog {
    std::vector<std::string> calls;
    bool swallowDown { false };
};
HookLog g_hookLog;

int FirstCallback(void*, UINT message, MOUSEHOOKSTRUCT*)
{
    g_hookLog.calls.push_back("first");
    // A non-zero result swallows the message: later callbacks are not called and the target window
    // does not get it.
    return message == WM_LBUTTONDOWN && g_hookLog.swallowDown;
}
int SecondCallback(void*, UINT message, MOUSEHOOKSTRUCT*)
{
    // Only presses are logged, so the tests can expect exact counts despite moves and releases.
    if (message == WM_LBUTTONDOWN)
        g_hookLog.calls.push_back("second");
    return 0;
}
int LeavingCallback(void* owner, UINT message, MOUSEHOOKSTRUCT*)
{
    if (message == WM_LBUTTONDOWN) {
        g_hookLog.calls.push_back("leaving");
        // Removes its own entry while the callbacks are being called, so the walk over them must
        // survive a change to the list.
        UnregisterMouseHookCallback(owner);
    }
    return 0;
}

class ClickCounter : public CWnd {
public:
    int m_downs { 0 };
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_LBUTTONDOWN)
            ++m_downs;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Callbacks run in the order of registration, one per owner. The hook is installed while at least
// one owner is registered and goes with the last. The test covers normal delivery, a swallowed
// press, and an owner that leaves during a call.
TEST_F(SubclassTest, MouseCallbacksInOrderUntilOneSwallows)
{
    g_hookLog = {};
    DestroyWindow(m_window); // it would cover the target
    ClickCounter target;
    ASSERT_TRUE(target.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &m_frame, 4));
    // Only the addresses of these integers matter: they serve as the owners' keys.
    int ownerA = 0;
    int ownerB = 0;
    ASSERT_TRUE(RegisterMouseHookCallback(&ownerA, FirstCallback));
    // A second registration for the same owner succeeds but does not replace or add a callback.
    ASSERT_TRUE(RegisterMouseHookCallback(&ownerA, SecondCallback)); // kept with its first callback
    ASSERT_TRUE(RegisterMouseHookCallback(&ownerB, SecondCallback));
    EXPECT_TRUE(MouseHookImp::Instance().IsInstalled());

    uitest::MouseDown(target, { 10, 10 });
    uitest::MouseUp(target, { 10, 10 });
    EXPECT_EQ(target.m_downs, 1);
    ASSERT_FALSE(g_hookLog.calls.empty());
    const auto firsts = std::count(g_hookLog.calls.begin(), g_hookLog.calls.end(), "first");
    const auto seconds = std::count(g_hookLog.calls.begin(), g_hookLog.calls.end(), "second");
    EXPECT_GE(firsts, 2); // down and up at least
    EXPECT_EQ(seconds, 1); // owner B, once: owner A kept its first callback

    // Resetting the log also clears swallowDown, so the flag has to be set after it.
    g_hookLog = {};
    g_hookLog.swallowDown = true;
    uitest::MouseDown(target, { 12, 12 });
    uitest::MouseUp(target, { 12, 12 });
    EXPECT_EQ(target.m_downs, 1); // swallowed
    EXPECT_EQ(std::count(g_hookLog.calls.begin(), g_hookLog.calls.end(), "second"), 0);

    EXPECT_TRUE(UnregisterMouseHookCallback(&ownerA)); // B remains
    EXPECT_TRUE(MouseHookImp::Instance().IsInstalled());
    EXPECT_TRUE(UnregisterMouseHookCallback(&ownerB)); // the last: the hook goes
    EXPECT_FALSE(MouseHookImp::Instance().IsInstalled());
    EXPECT_FALSE(UnregisterMouseHookCallback(&ownerB));

    // An owner leaving from inside its callback does not disturb the others.
    g_hookLog = {};
    int ownerC = 0;
    ASSERT_TRUE(RegisterMouseHookCallback(&ownerC, LeavingCallback));
    ASSERT_TRUE(RegisterMouseHookCallback(&ownerB, SecondCallback));
    uitest::MouseDown(target, { 14, 14 });
    uitest::MouseUp(target, { 14, 14 });
    // Neither callback logs the release, so one press gives exactly these two entries, in the
    // order of registration.
    EXPECT_EQ(g_hookLog.calls, (std::vector<std::string> { "leaving", "second" }));
    EXPECT_EQ(target.m_downs, 2);
    EXPECT_TRUE(UnregisterMouseHookCallback(&ownerB));
    // Owner C already removed itself, so B was the last one and the hook goes with it.
    EXPECT_FALSE(MouseHookImp::Instance().IsInstalled());
}

} // namespace
