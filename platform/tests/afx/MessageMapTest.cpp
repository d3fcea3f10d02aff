/*
 * Exercises message maps and window objects with real windows and messages sent directly to them.
 * Handlers leave traces in a shared log, in counters or in their return values, which show which
 * map entry was chosen and in what order. The tests go from dispatch through derived classes to
 * update handlers at idle, notifications offered to the control before its parent, and the link
 * between window objects and handles. The log is cleared after creation, since creating a window
 * sends messages too.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "afxwin.h"

namespace {

std::vector<std::string> g_log;

constexpr UINT WM_TEST_PRIVATE = WM_APP + 1;
// The number is assigned at run time, so the map entry refers to this variable and not to a
// constant.
UINT g_registered = RegisterWindowMessage("AfxMessageMapTest.Registered");

class Level1 : public CWnd {
protected:
    afx_msg void OnPaint()
    {
        g_log.push_back("L1 paint");
        // Constructing the paint DC validates the window; without it the area would stay invalid
        // and WM_PAINT would keep coming.
        CPaintDC dc(this);
    }
    afx_msg void OnSize(UINT, int, int) { g_log.push_back("L1 size"); }
    afx_msg LRESULT OnPrivate(WPARAM, LPARAM) { return 1; }
    afx_msg void OnCommand100() { g_log.push_back("L1 command 100"); }
    // Has no entry in the map below. A method named like a handler must not catch WM_SETTEXT, as
    // the renaming later in the test shows.
    afx_msg void OnSetText() { }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Level1, CWnd)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_MESSAGE(WM_TEST_PRIVATE, OnPrivate)
    ON_COMMAND(100, OnCommand100)
END_MESSAGE_MAP()

class Level2 : public Level1 {
protected:
    // Not virtual, it only hides the one in Level1; the map entry of the most derived class makes
    // the choice.
    afx_msg void OnSize(UINT, int, int) { g_log.push_back("L2 size"); }
    afx_msg void OnLButtonDown(UINT, CPoint point)
    {
        g_log.push_back("L2 down " + std::to_string(point.x) + "," + std::to_string(point.y));
    }
    afx_msg LRESULT OnRegistered(WPARAM wParam, LPARAM) { return static_cast<LRESULT>(wParam) * 2; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Level2, Level1)
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
END_MESSAGE_MAP()

class Level3 : public Level2 {
protected:
    afx_msg void OnSize(UINT type, int cx, int cy)
    {
        g_log.push_back("L3 size " + std::to_string(cx) + "x" + std::to_string(cy));
        // Handing on to the base is an ordinary call, which is why one WM_SIZE logs two lines and
        // Level1 logs none.
        Level2::OnSize(type, cx, cy);
    }
    afx_msg LRESULT OnPrivate(WPARAM, LPARAM) { return 3; }
    afx_msg void OnRange(UINT id) { g_log.push_back("L3 range " + std::to_string(id)); }
    afx_msg BOOL OnCommandEx(UINT id)
    {
        g_log.push_back("L3 ex " + std::to_string(id));
        return FALSE; // not handled: routing goes on to the next command target, not the base map
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Level3, Level2)
    ON_WM_SIZE()
    ON_MESSAGE(WM_TEST_PRIVATE, OnPrivate)
    ON_COMMAND_RANGE(200, 210, OnRange)
    ON_COMMAND_EX(100, OnCommandEx)
END_MESSAGE_MAP()

} // namespace

TEST(MessageMap, ThreeLevelsDispatchToTheMostDerivedHandler)
{
    g_log.clear();
    Level3 wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "levels", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr));
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    // Drops the size and paint entries that creating the visible window may have logged.
    g_log.clear();

    // Level1 would answer 1, so 3 shows that the derived entry hides the inherited one.
    EXPECT_EQ(wnd.SendMessage(WM_TEST_PRIVATE), 3);
    wnd.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 80));
    // The coordinates are packed into 16 bits each; -5 comes back only if the low word is read as
    // signed.
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 7));
    EXPECT_EQ(wnd.SendMessage(g_registered, 21), 42);
    wnd.Invalidate();
    // Sends the paint message at once instead of leaving it to a message loop, which this test
    // does not run.
    wnd.UpdateWindow();
    wnd.SendMessage(WM_COMMAND, 100);
    wnd.SendMessage(WM_COMMAND, 205);
    wnd.SendMessage(WM_COMMAND, 211); // outside the range: nobody
    // "L1 command 100" is missing because FALSE from OnCommandEx does not fall back to the entry
    // in Level1.
    EXPECT_EQ(g_log, (std::vector<std::string> { "L3 size 120x80", "L2 size", "L2 down -5,7", "L1 paint",
                                                  "L3 ex 100", "L3 range 205" }));

    // Messages without an entry get the default processing.
    wnd.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("renamed"));
    CString text;
    wnd.GetWindowText(text);
    EXPECT_STREQ(text, "renamed");

    // Kept aside because destroying the window clears m_hWnd, and the permanent map must be asked
    // with the old value.
    const HWND hwnd = wnd.m_hWnd;
    ASSERT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

namespace {

constexpr UINT kButtonId = 1001;
constexpr UINT kCheckId = 1002;
constexpr UINT kLabelId = 1003;

class ToolWindow : public CWnd {
public:
    // Read by OnUpdateButton, both at idle and just before the command is run.
    BOOL m_allowButton { FALSE };
    int m_commands { 0 };

protected:
    afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM)
    {
        // The update message only tells the window to act; this call asks the handler of each
        // child control. FALSE leaves the check box, which has none, enabled.
        UpdateDialogControls(this, FALSE);
        return 0;
    }
    afx_msg void OnUpdateButton(CCmdUI* ui) { ui->Enable(m_allowButton); }
    afx_msg void OnUpdateLabel(CCmdUI* ui) { ui->SetText("ready"); }
    afx_msg void OnButton() { ++m_commands; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ToolWindow, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
    ON_UPDATE_COMMAND_UI(kButtonId, OnUpdateButton)
    ON_UPDATE_COMMAND_UI(kLabelId, OnUpdateLabel)
    ON_COMMAND(kButtonId, OnButton)
END_MESSAGE_MAP()

// Ends its message loop after the first round of idle processing.
class OneIdleApp : public CWinApp {
public:
    OneIdleApp() : CWinApp("AfxTests") { }
    BOOL OnIdle(LONG count) override
    {
        const BOOL more = CWinApp::OnIdle(count);
        // The base class asks to be called again while idle work is left, so quitting waits for
        // its FALSE and the update round is complete.
        if (!more)
            ::PostQuitMessage(0);
        return more;
    }
};

} // namespace

TEST(MessageMap, UpdateHandlersDisableAButtonAtIdle)
{
    OneIdleApp app;
    ToolWindow tool;
    ASSERT_TRUE(tool.CreateEx(0, nullptr, "tools", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    CWnd button;
    CWnd check;
    CWnd label;
    ASSERT_TRUE(button.Create(nullptr, "Go", WS_VISIBLE, CRect(10, 10, 80, 30), &tool, kButtonId));
    ASSERT_TRUE(check.Create(nullptr, "Option", WS_VISIBLE, CRect(10, 40, 80, 60), &tool, kCheckId));
    ASSERT_TRUE(label.Create(nullptr, "", WS_VISIBLE, CRect(10, 70, 80, 90), &tool, kLabelId));
    ASSERT_TRUE(button.IsWindowEnabled());
    // Idle updates start from the main window, so without this the child controls would not be
    // reached.
    app.m_pMainWnd = &tool;

    app.Run();

    EXPECT_FALSE(button.IsWindowEnabled());
    EXPECT_TRUE(check.IsWindowEnabled()); // no handler: left alone
    CString text;
    label.GetWindowText(text);
    EXPECT_STREQ(text, "ready");

    // A command whose update handler disables it is not run.
    tool.SendMessage(WM_COMMAND, kButtonId);
    EXPECT_EQ(tool.m_commands, 0);
    // Nothing updates the button between the two sends, so the command's own check must ask the
    // handler again.
    tool.m_allowButton = TRUE;
    tool.SendMessage(WM_COMMAND, kButtonId);
    EXPECT_EQ(tool.m_commands, 1);
    // Locals are destroyed in reverse order, tool before app, so the pointer is cleared while both
    // still exist.
    app.m_pMainWnd = nullptr;
}

namespace {

constexpr UINT kChildId = 5;
constexpr UINT kNotifyClick = static_cast<UINT>(-2);

// Must begin with the same fields as NMHDR, because its address travels as lParam and the handlers
// receive it as one.
struct TestNotifyHeader {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// Only compared, never drawn with, so any recognisable value will do.
HBRUSH g_childBrush = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(0x1234));

class ReflectingChild : public CWnd {
public:
    int m_clicks { 0 };
    int m_notifies { 0 };

protected:
    afx_msg void OnClicked() { ++m_clicks; }
    // The value stored through result becomes the return value of the SendMessage that delivered
    // the notification.
    afx_msg void OnNotifyClick(NMHDR*, LRESULT* result)
    {
        ++m_notifies;
        *result = 77;
    }
    // A null brush means the control declines, and the message goes on to the default processing.
    afx_msg HBRUSH CtlColor(CDC*, UINT kind) { return kind == CTLCOLOR_STATIC ? g_childBrush : nullptr; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ReflectingChild, CWnd)
    ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
    ON_NOTIFY_REFLECT(kNotifyClick, OnNotifyClick)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class NotifiedParent : public CWnd {
public:
    int m_clicks { 0 };
    int m_doubleClicks { 0 };
    int m_notifies { 0 };

protected:
    afx_msg void OnChildClicked() { ++m_clicks; }
    afx_msg void OnChildDoubleClicked() { ++m_doubleClicks; }
    afx_msg void OnChildNotify(NMHDR*, LRESULT* result)
    {
        ++m_notifies;
        *result = 5;
    }
    DECLARE_MESSAGE_MAP()
};

// Clicks and kNotifyClick have entries here as well as in the child, so a parent count of 0 proves
// that the child was asked first.
BEGIN_MESSAGE_MAP(NotifiedParent, CWnd)
    ON_BN_CLICKED(kChildId, OnChildClicked)
    ON_BN_DOUBLECLICKED(kChildId, OnChildDoubleClicked)
    ON_NOTIFY(kNotifyClick, kChildId, OnChildNotify)
    ON_NOTIFY(1, kChildId, OnChildNotify)
END_MESSAGE_MAP()

} // namespace

TEST(MessageMap, NotificationsReflectToTheControlFirst)
{
    NotifiedParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr));
    ReflectingChild child;
    ASSERT_TRUE(child.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 50, 20), &parent, kChildId));

    // The child's handle in lParam marks this as a control's notification; a menu command carries
    // none.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(kChildId, BN_CLICKED), reinterpret_cast<LPARAM>(child.m_hWnd));
    // The child has no entry for double clicks, so this one falls through to the parent.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(kChildId, BN_DOUBLECLICKED), reinterpret_cast<LPARAM>(child.m_hWnd));
    EXPECT_EQ(child.m_clicks, 1);
    EXPECT_EQ(parent.m_clicks, 0); // the control's own map took it
    EXPECT_EQ(parent.m_doubleClicks, 1);

    TestNotifyHeader header { child.m_hWnd, kChildId, kNotifyClick };
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, kChildId, reinterpret_cast<LPARAM>(&header)), 77);
    // Only the parent has an entry for code 1, hence its 5 instead of the child's 77.
    header.code = 1;
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, kChildId, reinterpret_cast<LPARAM>(&header)), 5);
    EXPECT_EQ(child.m_notifies, 1);
    EXPECT_EQ(parent.m_notifies, 1);

    HDC dc = ::GetDC(child.m_hWnd);
    EXPECT_EQ(parent.SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child.m_hWnd)),
              reinterpret_cast<LRESULT>(g_childBrush));
    // A kind the control does not colour gets the default processing.
    EXPECT_NE(parent.SendMessage(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child.m_hWnd)),
              reinterpret_cast<LRESULT>(g_childBrush));
    ::ReleaseDC(child.m_hWnd, dc);
}

namespace {

// Counts WM_APP + 5 messages that reach the window's own procedure, past any subclassing.
int g_originalCalls = 0;

LRESULT CALLBACK OriginalProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP + 5)
        ++g_originalCalls;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class Hook : public CWnd {
public:
    int m_seen { 0 };
    bool m_preSubclassed { false };

protected:
    void PreSubclassWindow() override { m_preSubclassed = true; }
    afx_msg LRESULT OnApp5(WPARAM, LPARAM)
    {
        ++m_seen;
        // Passes on the message being handled; without it g_originalCalls would stay at 0 while
        // the hook is attached.
        return Default(); // on to the window's own procedure
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Hook, CWnd)
    ON_MESSAGE(WM_APP + 5, OnApp5)
END_MESSAGE_MAP()

class SelfDeleting : public CWnd {
public:
    explicit SelfDeleting(bool* gone) : m_gone(gone) { }

protected:
    // The last call a window object gets for its window. The flag is written before delete, as
    // m_gone is a member, and the object must come from new.
    void PostNcDestroy() override
    {
        *m_gone = true;
        delete this;
    }
    bool* m_gone;
};

class RefusesCreation : public CWnd {
protected:
    // -1 from WM_CREATE cancels the creation, so CreateEx fails and no handle may remain in the
    // object.
    afx_msg int OnCreate(LPCREATESTRUCT) { return -1; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RefusesCreation, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

} // namespace

TEST(CWnd, SubclassingTemporaryObjectsAndLifetime)
{
    g_originalCalls = 0;
    WNDCLASS wc;
    wc.lpfnWndProc = OriginalProc;
    wc.lpszClassName = "AfxTestOriginal";
    RegisterClass(&wc);
    const HWND raw = CreateWindowEx(0, "AfxTestOriginal", "raw", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(raw, nullptr);

    // No CWnd owns this window, so the look-up makes a temporary, which the permanent map does not
    // list.
    CWnd* temporary = CWnd::FromHandle(raw);
    EXPECT_EQ(CWnd::FromHandle(raw), temporary);
    EXPECT_EQ(CWnd::FromHandlePermanent(raw), nullptr);

    Hook hook;
    ASSERT_TRUE(hook.SubclassWindow(raw));
    EXPECT_TRUE(hook.m_preSubclassed);
    // The attached object now takes precedence over the temporary answered before.
    EXPECT_EQ(CWnd::FromHandle(raw), &hook);
    EXPECT_FALSE(Hook().SubclassWindow(raw)); // one object per window
    ::SendMessage(raw, WM_APP + 5, 0, 0);
    EXPECT_EQ(hook.m_seen, 1);
    // Both counters stand at 1: the hook saw the message first and Default passed it on. Once
    // unsubclassed, only the original count rises.
    EXPECT_EQ(g_originalCalls, 1);
    EXPECT_EQ(hook.UnsubclassWindow(), raw);
    ::SendMessage(raw, WM_APP + 5, 0, 0);
    EXPECT_EQ(hook.m_seen, 1);
    EXPECT_EQ(g_originalCalls, 2);
    CWnd::DeleteTempMap();
    EXPECT_TRUE(::IsWindow(raw)); // temporary objects never destroy their window
    ::DestroyWindow(raw);

    bool gone = false;
    // Deletes itself when its window goes, so the test must neither delete it nor touch it after
    // DestroyWindow; the flag lives outside the object for that reason.
    auto* owned = new SelfDeleting(&gone);
    ASSERT_TRUE(owned->CreateEx(0, nullptr, "owned", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
    owned->DestroyWindow();
    EXPECT_TRUE(gone);

    RefusesCreation refused;
    EXPECT_FALSE(refused.CreateEx(0, nullptr, "no", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(refused.m_hWnd, nullptr);
}
