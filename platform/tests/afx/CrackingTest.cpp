// Every window-message entry of the message maps, with handlers of the class
// library's parameter lists: the map compiles only if each entry cracks its
// parameters into those types, and the dispatches below check the values.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "afxwin.h"

namespace {

// Log shared by the EveryEntry handlers, in dispatch order. The test compares it as a whole, so
// one extra or missing entry fails it, and it must be cleared before each stretch to be checked.
std::vector<std::string> g_seen;

void Seen(const std::string& what)
{
    g_seen.push_back(what);
}

// Handlers with something to check either log their cracked parameters or return a value that the
// sender compares. The empty ones are there for their signatures, which the map has to accept at
// compile time.
class EveryEntry : public CWnd {
protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs) { Seen(std::string("create ") + cs->lpszName); return CWnd::OnCreate(cs); }
    // The base result has to be passed on, since FALSE here would abort the creation of the
    // window.
    afx_msg BOOL OnNcCreate(LPCREATESTRUCT cs) { return CWnd::OnNcCreate(cs); }
    afx_msg void OnDestroy() { Seen("destroy"); CWnd::OnDestroy(); }
    // Logs before calling the base, because this is the last message of the window and the base
    // handler ends the object's tie to it.
    afx_msg void OnNcDestroy() { Seen("ncdestroy"); CWnd::OnNcDestroy(); }
    // Leaves out the base call, whose default action would destroy the window.
    afx_msg void OnClose() { Seen("close"); }
    // Constructing and destroying the paint DC validates the update region; without that, Windows
    // would keep sending WM_PAINT.
    afx_msg void OnPaint() { CPaintDC dc(this); }
    afx_msg void OnNcPaint() { CWnd::OnNcPaint(); }
    afx_msg BOOL OnEraseBkgnd(CDC* dc) { Seen(dc ? "erase" : "erase without dc"); return TRUE; }
    afx_msg void OnSize(UINT, int, int) { }
    afx_msg void OnSizing(UINT side, LPRECT rect) { Seen("sizing " + std::to_string(side) + " " + std::to_string(rect->right)); }
    afx_msg void OnMove(int x, int y) { Seen("move " + std::to_string(x) + "," + std::to_string(y)); }
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info) { info->ptMinTrackSize = { 800, 570 }; }
    afx_msg void OnWindowPosChanging(WINDOWPOS* pos) { CWnd::OnWindowPosChanging(pos); }
    afx_msg void OnWindowPosChanged(WINDOWPOS* pos) { CWnd::OnWindowPosChanged(pos); }
    afx_msg void OnShowWindow(BOOL, UINT) { }
    afx_msg void OnEnable(BOOL enable) { Seen(enable ? "enable" : "disable"); }
    afx_msg void OnLButtonDown(UINT, CPoint) { }
    afx_msg void OnLButtonUp(UINT, CPoint) { }
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point)
    {
        Seen("dblclk " + std::to_string(flags) + " " + std::to_string(point.x) + "," + std::to_string(point.y));
    }
    afx_msg void OnRButtonDown(UINT, CPoint) { }
    afx_msg void OnRButtonUp(UINT, CPoint) { }
    afx_msg void OnRButtonDblClk(UINT, CPoint) { }
    afx_msg void OnMButtonDown(UINT, CPoint) { }
    afx_msg void OnMButtonUp(UINT, CPoint) { }
    afx_msg void OnMouseMove(UINT, CPoint) { }
    afx_msg void OnMouseLeave() { }
    // The delta has to arrive as a signed short, because scrolling towards the user gives negative
    // values.
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point)
    {
        Seen("wheel " + std::to_string(flags) + " " + std::to_string(delta) + " " + std::to_string(point.y));
        return TRUE;
    }
    afx_msg int OnMouseActivate(CWnd*, UINT hitTest, UINT message)
    {
        Seen("mouseactivate " + std::to_string(hitTest) + " " + std::to_string(message));
        return MA_NOACTIVATE;
    }
    // Comparing with this shows that the window handle in WPARAM was mapped back to the existing
    // C++ object and not to a temporary wrapper.
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
    {
        Seen(std::string("setcursor ") + (wnd == this ? "self " : "other ") + std::to_string(hitTest) + " "
             + std::to_string(message));
        return TRUE;
    }
    afx_msg void OnCaptureChanged(CWnd*) { }
    afx_msg void OnContextMenu(CWnd*, CPoint point) { Seen("context " + std::to_string(point.x)); }
    afx_msg void OnNcLButtonDown(UINT hitTest, CPoint) { Seen("nclbuttondown " + std::to_string(hitTest)); }
    afx_msg void OnNcLButtonUp(UINT, CPoint) { }
    afx_msg void OnNcLButtonDblClk(UINT, CPoint) { }
    afx_msg void OnNcRButtonDown(UINT, CPoint) { }
    afx_msg void OnNcMouseMove(UINT, CPoint) { }
    // The negative branch is reached only if the x coordinate was sign-extended; other points get
    // the default hit test.
    afx_msg LRESULT OnNcHitTest(CPoint point) { return point.x < 0 ? HTCAPTION : CWnd::OnNcHitTest(point); }
    afx_msg BOOL OnNcActivate(BOOL active) { return CWnd::OnNcActivate(active); }
    afx_msg void OnNcCalcSize(BOOL valid, NCCALCSIZE_PARAMS* params) { CWnd::OnNcCalcSize(valid, params); }
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags)
    {
        Seen("keydown " + std::to_string(key) + " " + std::to_string(repeat) + " " + std::to_string(flags));
    }
    afx_msg void OnKeyUp(UINT, UINT, UINT) { }
    afx_msg void OnSysKeyDown(UINT, UINT, UINT) { }
    afx_msg void OnSysKeyUp(UINT, UINT, UINT) { }
    afx_msg void OnChar(UINT ch, UINT, UINT) { Seen("char " + std::to_string(ch)); }
    afx_msg void OnSysChar(UINT, UINT, UINT) { }
    afx_msg UINT OnGetDlgCode() { return DLGC_WANTARROWS; }
    afx_msg void OnTimer(UINT_PTR id) { Seen("timer " + std::to_string(id)); }
    // A null bar means the message came from the window's own scroll bar and not from a scroll bar
    // control.
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar)
    {
        Seen("hscroll " + std::to_string(code) + " " + std::to_string(pos) + (bar ? " bar" : " own"));
    }
    afx_msg void OnVScroll(UINT, UINT, CScrollBar*) { }
    afx_msg void OnSetFocus(CWnd*) { }
    afx_msg void OnKillFocus(CWnd*) { }
    afx_msg void OnActivate(UINT state, CWnd*, BOOL minimized)
    {
        Seen("activate " + std::to_string(state) + (minimized ? " minimized" : ""));
    }
    afx_msg void OnActivateApp(BOOL, DWORD) { }
    afx_msg BOOL OnQueryEndSession() { return FALSE; }
    afx_msg void OnEndSession(BOOL) { }
    afx_msg void OnSysCommand(UINT id, LPARAM lParam) { Seen("syscommand " + std::to_string(id) + " " + std::to_string(lParam)); }
    // The result carries 1 in its high word and 0 in its low word, so the check fails if the
    // return value is cut to 16 bits.
    afx_msg LRESULT OnMenuChar(UINT ch, UINT, CMenu*) { return ch == 'x' ? 0x10000 : 0; }
    afx_msg void OnInitMenuPopup(CMenu*, UINT, BOOL) { }
    afx_msg void OnCancelMode() { }
    afx_msg void OnSettingChange(UINT, LPCSTR) { }
    afx_msg void OnSysColorChange() { }
    afx_msg void OnStyleChanged(int, LPSTYLESTRUCT) { }
    afx_msg void OnParentNotify(UINT, LPARAM) { }
    afx_msg void OnDropFiles(HDROP) { }
    afx_msg BOOL OnDeviceChange(UINT, DWORD_PTR) { return TRUE; }
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT) { Seen("drawitem " + std::to_string(id)); }
    afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT item) { item->itemHeight = 33; }
    // Returns the kind plus 100 in place of a real brush handle, so a single result shows both
    // which kind was cracked and that the handler's value reached the sender.
    afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT kind)
    {
        Seen("ctlcolor " + std::to_string(kind));
        return reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(kind + 100));
    }
    DECLARE_MESSAGE_MAP()
};

// Each entry takes no argument and binds to a member function of a fixed name, so renaming a
// handler above breaks the map.
BEGIN_MESSAGE_MAP(EveryEntry, CWnd)
    ON_WM_CREATE()
    ON_WM_NCCREATE()
    ON_WM_DESTROY()
    ON_WM_NCDESTROY()
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_WM_NCPAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_SIZING()
    ON_WM_MOVE()
    ON_WM_GETMINMAXINFO()
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_WINDOWPOSCHANGED()
    ON_WM_SHOWWINDOW()
    ON_WM_ENABLE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_RBUTTONDBLCLK()
    ON_WM_MBUTTONDOWN()
    ON_WM_MBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_MOUSEWHEEL()
    ON_WM_MOUSEACTIVATE()
    ON_WM_SETCURSOR()
    ON_WM_CAPTURECHANGED()
    ON_WM_CONTEXTMENU()
    ON_WM_NCLBUTTONDOWN()
    ON_WM_NCLBUTTONUP()
    ON_WM_NCLBUTTONDBLCLK()
    ON_WM_NCRBUTTONDOWN()
    ON_WM_NCMOUSEMOVE()
    ON_WM_NCHITTEST()
    ON_WM_NCACTIVATE()
    ON_WM_NCCALCSIZE()
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
    ON_WM_SYSKEYDOWN()
    ON_WM_SYSKEYUP()
    ON_WM_CHAR()
    ON_WM_SYSCHAR()
    ON_WM_GETDLGCODE()
    ON_WM_TIMER()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_ACTIVATE()
    ON_WM_ACTIVATEAPP()
    ON_WM_QUERYENDSESSION()
    ON_WM_ENDSESSION()
    ON_WM_SYSCOMMAND()
    ON_WM_MENUCHAR()
    ON_WM_INITMENUPOPUP()
    ON_WM_CANCELMODE()
    ON_WM_SETTINGCHANGE()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_STYLECHANGED()
    ON_WM_PARENTNOTIFY()
    ON_WM_DROPFILES()
    ON_WM_DEVICECHANGE()
    ON_WM_DRAWITEM()
    ON_WM_MEASUREITEM()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

} // namespace

TEST(MessageMap, EntriesCrackTheirParameters)
{
    g_seen.clear();
    EveryEntry wnd;
    // The window is created without WS_VISIBLE, which keeps painting, activation and real mouse
    // traffic out of the log.
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "every", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    EXPECT_EQ(g_seen.front(), "create every");
    // Creation may log more than the create entry, a move for example, so the log restarts here.
    g_seen.clear();

    RECT sizing { 0, 0, 640, 480 };
    wnd.SendMessage(WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&sizing));
    wnd.SendMessage(WM_MOVE, 0, MAKELPARAM(-20, 30));
    // Sending WM_ENABLE only notifies the handler; the window itself is not disabled by it.
    wnd.SendMessage(WM_ENABLE, FALSE);
    // The flags are 1 | 4 = 5. The y value 65000 does not fit a signed 16-bit word and comes back
    // as 65000 - 65536 = -536.
    wnd.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON | MK_SHIFT, MAKELPARAM(-3, 65000));
    // As a WORD, -240 is 0xFF10 in the high half of WPARAM, with the key flag 8 in the low half;
    // the handler must see 8 and -240.
    EXPECT_EQ(wnd.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-240)), MAKELPARAM(5, -7)), TRUE);
    EXPECT_EQ(wnd.SendMessage(WM_MOUSEACTIVATE, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)), MA_NOACTIVATE);
    wnd.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(wnd.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    wnd.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd.m_hWnd), MAKELPARAM(-1, -1));
    // The handler does not call the base, so the press on the caption does not start the modal
    // move loop, which would block the test.
    wnd.SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(10, 10));
    EXPECT_EQ(wnd.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(-5, 5)), HTCAPTION);
    // The low word is the repeat count 3 and the high word the flags, 0x14B = 331; VK_LEFT is 37.
    wnd.SendMessage(WM_KEYDOWN, VK_LEFT, MAKELPARAM(3, 0x14B));
    // 0x5199 is 20889, a code wider than one byte, which must reach the handler uncut.
    wnd.SendMessage(WM_CHAR, 0x5199, 1);
    EXPECT_EQ(wnd.SendMessage(WM_GETDLGCODE), DLGC_WANTARROWS);
    wnd.SendMessage(WM_TIMER, 77);
    wnd.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 300), 0);
    // The low word is the state, 2 for WA_CLICKACTIVE, and a nonzero high word means minimized.
    wnd.SendMessage(WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), 0);
    EXPECT_EQ(wnd.SendMessage(WM_QUERYENDSESSION), FALSE);
    wnd.SendMessage(WM_SYSCOMMAND, SC_KEYMENU, 'f');
    EXPECT_EQ(wnd.SendMessage(WM_MENUCHAR, MAKEWPARAM('x', 0), 0), 0x10000);
    DRAWITEMSTRUCT draw;
    draw.CtlID = 12;
    wnd.SendMessage(WM_DRAWITEM, 12, reinterpret_cast<LPARAM>(&draw));
    MEASUREITEMSTRUCT measure;
    // The handler returns nothing, so TRUE comes from the map reporting the message as handled;
    // the height is written through the pointer.
    EXPECT_EQ(wnd.SendMessage(WM_MEASUREITEM, 12, reinterpret_cast<LPARAM>(&measure)), TRUE);
    EXPECT_EQ(measure.itemHeight, 33u);
    // One handler serves the whole family of colour messages, and the kind follows from the
    // message: 1 for an edit, giving 101, and 6 for a static, giving 106.
    EXPECT_EQ(wnd.SendMessage(WM_CTLCOLOREDIT, 0, 0), 101);
    EXPECT_EQ(wnd.SendMessage(WM_CTLCOLORSTATIC, 0, 0), 106);
    wnd.SendMessage(WM_CLOSE); // handled: the window stays
    EXPECT_TRUE(::IsWindow(wnd.m_hWnd));
    MINMAXINFO info;
    wnd.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 800);

    // The hit test, dialog code, end-session, menu character, measure and min-max messages are
    // absent, because their handlers only answer or fill a structure.
    EXPECT_EQ(g_seen, (std::vector<std::string> {
                          "sizing 8 640", "move -20,30", "disable", "dblclk 5 -3,-536", "wheel 8 -240 -7",
                          "mouseactivate 1 513", "setcursor self 1 512", "context -1", "nclbuttondown 2",
                          "keydown 37 3 331", "char 20889", "timer 77", "hscroll 5 300 own", "activate 2 minimized",
                          "syscommand 61696 102", "drawitem 12", "ctlcolor 1", "ctlcolor 6", "close" }));
    g_seen.clear();
    wnd.DestroyWindow();
    EXPECT_EQ(g_seen, (std::vector<std::string> { "destroy", "ncdestroy" }));
}

namespace {

// Sent by pointer as the LPARAM of WM_NOTIFY and read there as an NMHDR, so the order and types of
// these fields must match it.
struct Header {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// The remaining command, notification and reflection entries.
class RemainingEntries : public CWnd {
public:
    // Kept per object, unlike g_seen, because the test has to tell what the parent handled from
    // what was reflected to the child.
    std::vector<std::string> m_seen;

protected:
    afx_msg BOOL OnCommandRange(UINT id) { m_seen.push_back("command ex range " + std::to_string(id)); return TRUE; }
    // The routing of a command asks this handler first, and disabling the command keeps
    // OnCommandRange from running.
    afx_msg void OnUpdateRange(CCmdUI* ui) { ui->Enable(FALSE); }
    afx_msg void OnControlRange(UINT id) { m_seen.push_back("control range " + std::to_string(id)); }
    // The value stored through result becomes the return value of the WM_NOTIFY send.
    afx_msg void OnNotifyRange(UINT id, NMHDR*, LRESULT* result) { m_seen.push_back("notify range " + std::to_string(id)); *result = 1; }
    // FALSE marks the notification as not finished, so routing goes on looking for another
    // handler.
    afx_msg BOOL OnNotifyEx(UINT id, NMHDR*, LRESULT*) { m_seen.push_back("notify ex " + std::to_string(id)); return FALSE; }
    afx_msg BOOL OnReflectedControl() { m_seen.push_back("reflected control"); return FALSE; }
    afx_msg BOOL OnReflectedNotify(NMHDR*, LRESULT*) { m_seen.push_back("reflected notify"); return TRUE; }
    afx_msg void HScroll(UINT code, UINT pos) { m_seen.push_back("reflected hscroll " + std::to_string(code) + " " + std::to_string(pos)); }
    afx_msg void VScroll(UINT, UINT) { }
    afx_msg void DrawItem(LPDRAWITEMSTRUCT) { m_seen.push_back("reflected drawitem"); }
    afx_msg void MeasureItem(LPMEASUREITEMSTRUCT) { }
    afx_msg void OnThreadMessage(WPARAM, LPARAM) { }
    DECLARE_MESSAGE_MAP()
};

// Ranges include both ends. The notification codes 7, 8 and 9 keep the three notify entries apart,
// so id 500 with code 8 misses the range entry although the id lies within it.
BEGIN_MESSAGE_MAP(RemainingEntries, CWnd)
    ON_COMMAND_EX_RANGE(300, 310, OnCommandRange)
    ON_UPDATE_COMMAND_UI_RANGE(300, 310, OnUpdateRange)
    ON_CONTROL_RANGE(EN_CHANGE, 400, 410, OnControlRange)
    ON_NOTIFY_RANGE(7, 500, 510, OnNotifyRange)
    ON_NOTIFY_EX(8, 500, OnNotifyEx)
    ON_CONTROL_REFLECT_EX(EN_CHANGE, OnReflectedControl)
    ON_NOTIFY_REFLECT_EX(9, OnReflectedNotify)
    ON_WM_HSCROLL_REFLECT()
    ON_WM_VSCROLL_REFLECT()
    ON_WM_DRAWITEM_REFLECT()
    ON_WM_MEASUREITEM_REFLECT()
    ON_THREAD_MESSAGE(WM_APP + 9, OnThreadMessage)
END_MESSAGE_MAP()

} // namespace

TEST(MessageMap, RangesExtendedEntriesAndReflection)
{
    // Parent and child share one class and one map, so which log gets an entry shows whether the
    // ordinary or the reflected route was taken.
    RemainingEntries parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
    RemainingEntries child;
    ASSERT_TRUE(child.Create(nullptr, "", WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 405));

    parent.SendMessage(WM_COMMAND, MAKEWPARAM(305, 0), 0); // disabled by its update handler: not run
    // The child is offered the notification first and answers FALSE, after which the parent's
    // range entry matches, since the child's id 405 lies in 400 to 410.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(405, EN_CHANGE), reinterpret_cast<LPARAM>(child.m_hWnd));
    // Code 9 has only a reflected entry, and its TRUE ends the routing at the child.
    Header header { child.m_hWnd, 405, 9 };
    parent.SendMessage(WM_NOTIFY, 405, reinterpret_cast<LPARAM>(&header));
    // Without a sender window there is nothing to reflect to, so the parent's own entries decide
    // by id and code.
    header = { nullptr, 505, 7 };
    EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 505, reinterpret_cast<LPARAM>(&header)), 1);
    header = { nullptr, 500, 8 };
    parent.SendMessage(WM_NOTIFY, 500, reinterpret_cast<LPARAM>(&header));
    parent.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), reinterpret_cast<LPARAM>(child.m_hWnd));
    DRAWITEMSTRUCT draw;
    draw.CtlType = ODT_BUTTON;
    // Names the control that receives the reflected request. The map has no ordinary draw entry,
    // so the parent logs nothing for it.
    draw.hwndItem = child.m_hWnd;
    EXPECT_EQ(parent.SendMessage(WM_DRAWITEM, 405, reinterpret_cast<LPARAM>(&draw)), TRUE);

    // An _EX reflection answering FALSE lets the parent's own entry run too.
    EXPECT_EQ(parent.m_seen, (std::vector<std::string> { "control range 405", "notify range 505", "notify ex 500" }));
    EXPECT_EQ(child.m_seen, (std::vector<std::string> { "reflected control", "reflected notify",
                                                        "reflected hscroll 1 0", "reflected drawitem" }));
}
