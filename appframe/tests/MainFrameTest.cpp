// The main window as the user meets it: its size limits and kept placement,
// the skinned caption and menu bar, the Alt key, and the preferences dialog
// reached through the menu.
#include "ShellTest.h"

#include "appframe/SceneTable.h"
#include "resources/app_ids.h"

#include "calendar/HolidayCalendar.h"
#include "uikit/UIFlatToolbarMenu.h"
#include "uikit/UITheme.h"

#include "env/RegKey.h"

#include <fstream>

using shelltest::QueueClickAtMiddle;
using shelltest::ShownWindow;
using shelltest::WhenReady;

namespace {

// Helpers for tests that write a placement before the window exists, or measure the window and its
// menu bar once MakeMainWindow has run.
class MainWindow : public shelltest::ShellTest {
protected:
    // Must run before MakeMainWindow, since the placement is read while the window is made.
    // Negative coordinates keep their bit pattern in the DWORD: -2000 is stored as 4294965296 and
    // becomes -2000 again when cast back to LONG.
    static void StorePlacement(DWORD showCmd, const RECT& rect)
    {
        const RegKey key(RegKey::UserProgramVersion, VLMainFrm::kPlacementKey);
        ASSERT_TRUE(key.SetDWORD("ShowCmd", showCmd));
        key.SetDWORD("Left", static_cast<DWORD>(rect.left));
        key.SetDWORD("Top", static_cast<DWORD>(rect.top));
        key.SetDWORD("Right", static_cast<DWORD>(rect.right));
        key.SetDWORD("Bottom", static_cast<DWORD>(rect.bottom));
    }
    static RECT WorkArea()
    {
        RECT area {};
        SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
        return area;
    }
    CRect WindowRect() const
    {
        CRect rect;
        Frame()->GetWindowRect(&rect);
        return rect;
    }
    // Asked of the view each time rather than kept, because the view destroys and rebuilds its bar
    // when the menu changes.
    UIFlatToolbarMenu* Bar() const { return View()->GetMenuBar(); }
    // Titles count from the left: 0 is File, 1 is Tools, 2 is Help.
    HWND Title(int index) const { return Bar()->GetChild(index)->GetSafeHwnd(); }
};

TEST_F(MainWindow, ShowsItsSkinnedCaptionAndMenuBar)
{
    MakeMainWindow(shelltest::TestScenes());
    CString title;
    Frame()->GetWindowText(title);
    EXPECT_STREQ(title, "Lumarchive ") << "the title, a blank and the document's (empty) title";
    ASSERT_NE(Bar(), nullptr);
    ASSERT_EQ(Bar()->GetChildCount(), 3);
    CString names;
    for (int i = 0; i < 3; ++i) {
        CString name;
        Bar()->GetChild(i)->GetWindowText(name);
        // Joining the names lets one comparison check both their text and their order; the
        // ampersand marks each title's mnemonic.
        names += name + "|";
    }
    EXPECT_STREQ(names, "&File|&Tools|&Help|");
    CRect bar = shelltest::RectInParent(Bar());
    CRect client;
    View()->GetClientRect(&client);
    EXPECT_EQ(bar, CRect(0, 0, client.Width(), 20));
    // The view's fill where no scene covers it; the menu band's colour under the titles.
    uitest::Shot shot(Frame()->GetSafeHwnd());
    EXPECT_EQ(shot.Client(client.Width() / 2, client.Height() / 2), VLMainView::kBackground);
    EXPECT_EQ(shot.Client(client.Width() - 5, 5), MenuBG);
    EXPECT_FALSE(SaveShot(Frame()->GetSafeHwnd(), "main_window").empty());
    // The frame carries the property a second start looks for.
    EXPECT_EQ(::GetProp(Frame()->GetSafeHwnd(), VLMainFrm::InstancePropertyName()), reinterpret_cast<HANDLE>(1));
}

TEST_F(MainWindow, CannotBeDraggedSmallerThan800By570)
{
    MakeMainWindow(shelltest::TestScenes());
    // Sent straight to the frame with a zeroed structure, so the limits read back are those the
    // frame's handling filled in.
    MINMAXINFO limits {};
    Frame()->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 800);
    EXPECT_EQ(limits.ptMinTrackSize.y, 570);

    const CRect before = WindowRect();
    // Searches diagonally inwards from the last pixel of the window (right and bottom are
    // exclusive) until the hit test reports the sizing corner. A corner.x of -1 means not found
    // yet, and the loop stops at the first hit.
    POINT corner { -1, -1 };
    for (int inset = 0; inset < 10 && corner.x < 0; ++inset) {
        const POINT p { before.right - 1 - inset, before.bottom - 1 - inset };
        if (Frame()->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)) == HTBOTTOMRIGHT)
            corner = p;
    }
    ASSERT_GE(corner.x, 0) << "no sizing corner";
    // Dropping the corner here asks for a window of about 50 by 50, far below both limits, so the
    // resulting size comes from the minimum and not from the mouse.
    const POINT far { before.left + 50, before.top + 50 };
    lum::user::InjectMouse(WM_MOUSEMOVE, corner);
    lum::user::InjectMouse(WM_LBUTTONDOWN, corner, MK_LBUTTON);
    lum::user::InjectMouse(WM_MOUSEMOVE, far, MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, far);
    uitest::Pump();
    const CRect after = WindowRect();
    EXPECT_EQ(after.Width(), 800);
    EXPECT_GE(after.Height(), 570);
    EXPECT_LE(after.Height(), 571) << "at most one pixel more, to keep the height's parity";
    // Sizing by the bottom right corner must leave the opposite corner where it was, even when the
    // minimum stops the drag.
    EXPECT_EQ(after.TopLeft(), before.TopLeft());
}

TEST_F(MainWindow, AStoredPlacementOutsideTheScreenIsPulledInside)
{
    const RECT work = WorkArea();
    struct Case {
        const char* what;
        RECT stored;
    };
    // The first rectangle is 900 by 700, already big enough, and tests mainly the position. The
    // last is 100 by 50 and must grow to the minimum while staying on the screen.
    const Case cases[] = {
        { "beyond the bottom right", { 3000, 2500, 3900, 3200 } },
        { "above and left of the screen", { -2000, -1500, -1000, -800 } },
        { "larger than the work area", { -40, -40, 9000, 7000 } },
        { "smaller than the minimum", { 100, 100, 200, 150 } },
    };
    for (const Case& c : cases) {
        StorePlacement(SW_SHOWNORMAL, c.stored);
        MakeMainWindow(shelltest::TestScenes());
        const CRect rect = WindowRect();
        // The edge checks and the size checks can hold together only on a work area of at least
        // 800 by 570.
        EXPECT_GE(rect.left, work.left) << c.what;
        EXPECT_GE(rect.top, work.top) << c.what;
        EXPECT_LE(rect.right, work.right) << c.what;
        EXPECT_LE(rect.bottom, work.bottom) << c.what;
        EXPECT_GE(rect.Width(), 800) << c.what;
        EXPECT_GE(rect.Height(), 570) << c.what;
        // The window goes first, then the scene manager, then the application, so that the next
        // round starts from nothing. Closing the window stores a placement as well, which is why
        // each round writes its own before making the window.
        DestroyMainWindow();
        m_manager.reset();
        m_app->ExitInstance();
        m_app.reset();
    }
}

// Global because a hook procedure is a plain function and receives no pointer to the test. Sizes
// stay in the order they arrived, each with the window it was meant for.
std::vector<std::pair<HWND, CSize>> g_sizes;

// Sees messages sent to windows of the hooked thread before their window procedures do, and notes
// each WM_SIZE except those for minimising. The client width is in the low word of lParam and the
// height in the high word. `message` is read only after the code is known to be HC_ACTION.
LRESULT CALLBACK RecordSizes(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_SIZE && message->wParam != SIZE_MINIMIZED)
        g_sizes.emplace_back(message->hwnd, CSize(LOWORD(message->lParam), HIWORD(message->lParam)));
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(MainWindow, MaximisedAtExitStartsMaximisedUnlessStartedMinimised)
{
    MakeMainWindow(shelltest::TestScenes(), SW_SHOWNORMAL);
    // Taken before maximising, because afterwards the window's rectangle is the maximised one.
    const CRect normal = WindowRect();
    Frame()->ShowWindow(SW_MAXIMIZE);
    uitest::Pump();
    // Closing the window writes the placement, so the registry is read only after this.
    DestroyMainWindow();
    DWORD showCmd = 0;
    DWORD left = 0;
    const RegKey key(RegKey::UserProgramVersion, VLMainFrm::kPlacementKey);
    ASSERT_TRUE(key.GetDWORD("ShowCmd", &showCmd));
    EXPECT_EQ(showCmd, static_cast<DWORD>(SW_SHOWMAXIMIZED));
    ASSERT_TRUE(key.GetDWORD("Left", &left));
    EXPECT_EQ(static_cast<LONG>(left), normal.left) << "the restored rectangle is kept";
    m_manager.reset();
    m_app->ExitInstance();
    m_app.reset();

    // Made at the maximised size: the frame is sized once, for the screen,
    // and neither it nor its view is laid out for the restored rectangle first
    // (the view starts empty, and its height follows the menu's removal).
    g_sizes.clear();
    // Hooks this thread alone and is removed as soon as the window is made, so the list holds only
    // the sizes sent during creation.
    HHOOK hook = SetWindowsHookEx(WH_CALLWNDPROC, RecordSizes, nullptr, GetCurrentThreadId());
    MakeMainWindow(shelltest::TestScenes(), SW_SHOWNORMAL);
    UnhookWindowsHookEx(hook);
    EXPECT_TRUE(Frame()->IsZoomed());
    for (CWnd* window : { static_cast<CWnd*>(Frame()), static_cast<CWnd*>(View()) }) {
        CRect client;
        window->GetClientRect(&client);
        // Each recorded size is compared with the final client area, so a passing layout for the
        // smaller restored rectangle would show up here even though the window ends up right. For
        // the view only the width counts.
        for (const auto& [hwnd, size] : g_sizes) {
            if (hwnd != window->GetSafeHwnd())
                continue;
            if (window == Frame()) {
                EXPECT_EQ(size, client.Size()) << "frame";
            } else if (size.cx != 0) {
                EXPECT_EQ(size.cx, client.Width()) << "view";
            }
        }
    }
    // The rectangle kept in the registry must survive a start at the maximised size, and restoring
    // is what brings it back.
    Frame()->ShowWindow(SW_RESTORE);
    uitest::Pump();
    EXPECT_EQ(WindowRect(), normal) << "restored to the stored rectangle";
    DestroyMainWindow();
    m_manager.reset();
    m_app->ExitInstance();
    m_app.reset();

    MakeMainWindow(shelltest::TestScenes(), SW_SHOWMINNOACTIVE);
    EXPECT_FALSE(Frame()->IsZoomed());
}

TEST_F(MainWindow, AltHighlightsTheFirstTitleAndAltWithALetterOpensItsMenu)
{
    MakeMainWindow(shelltest::TestScenes());
    Frame()->SetForegroundWindow();
    Frame()->SetFocus();
    uitest::Pump();
    // Alt alone reaches the view as WM_OPEN_MENU_BAR with a wParam of 0. The focus is not in the
    // bar yet, so the view selects item 0.
    lum::user::InjectKey(VK_MENU, true);
    lum::user::InjectKey(VK_MENU, false);
    uitest::Pump();
    EXPECT_EQ(Bar()->GetCurrentIndex(), 0);
    EXPECT_TRUE(Bar()->IsKeyboardMode());
    // Now the focus is inside the bar, so the same message makes the view select -1, which means
    // no title.
    lum::user::InjectKey(VK_MENU, true);
    lum::user::InjectKey(VK_MENU, false);
    uitest::Pump();
    EXPECT_EQ(Bar()->GetCurrentIndex(), -1) << "Alt again leaves the menu mode";

    // Alt+T drops the Tools menu; its tracking loop sees the check, then Escape.
    bool opened = false;
    int index = -1;
    std::string shot;
    // Set up before the keys are sent: the drop-down runs a loop of its own, and Pump does not
    // return to the test until Escape has closed it.
    WhenReady([&] { return Bar()->IsPopupMode(); }, [&] {
        opened = true;
        index = Bar()->GetCurrentIndex();
        CRect area;
        Frame()->GetWindowRect(&area);
        // Keeps the picture to the frame's top 240 pixels, where the menu drops down.
        area.bottom = area.top + 240;
        shot = SaveScreenShot(area, "tools_menu");
        lum::user::InjectKey(VK_ESCAPE, true);
        lum::user::InjectKey(VK_ESCAPE, false);
        lum::user::InjectKey(VK_ESCAPE, true);
        lum::user::InjectKey(VK_ESCAPE, false);
    });
    lum::user::InjectKey(VK_MENU, true);
    // T goes down while Alt is still held, which makes it a mnemonic rather than plain typing.
    // Index 1, checked below, is the Tools title.
    lum::user::InjectKey('T', true, U"t");
    lum::user::InjectKey('T', false);
    lum::user::InjectKey(VK_MENU, false);
    uitest::Pump();
    EXPECT_TRUE(opened);
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(shot.empty());
}

TEST_F(MainWindow, TheMenuBarLeavesItsKeyboardModeWhenADialogOrAnotherWindowTakesTheFocus)
{
    MakeMainWindow(shelltest::TestScenes());
    Frame()->SetForegroundWindow();
    Frame()->SetFocus();
    uitest::Pump();
    // The window that must get the focus back whenever the bar gives up its keyboard mode without
    // another window having taken it.
    const HWND before = ::GetFocus();
    ASSERT_NE(before, nullptr);
    // Brings the bar into keyboard mode and checks that it truly holds the focus; without this the
    // later checks would pass on a bar that was never lit. A failed ASSERT here leaves only the
    // lambda, not the test.
    auto pressF10 = [&] {
        lum::user::InjectKey(VK_F10, true);
        lum::user::InjectKey(VK_F10, false);
        uitest::Pump();
        ASSERT_TRUE(Bar()->IsKeyboardMode());
        ASSERT_EQ(::GetFocus(), Bar()->GetSafeHwnd());
    };
    // Keys that the bar would take in its keyboard mode.
    auto pressArrows = [] {
        // Together the keys move one title to the right, so a bar still taking them would not be
        // left at index -1.
        for (UINT key : { VK_RIGHT, VK_LEFT, VK_RIGHT }) {
            lum::user::InjectKey(key, true);
            lum::user::InjectKey(key, false);
        }
        uitest::Pump();
    };

    // A dialog opens while the first title is lit, and is closed with Escape.
    pressF10();
    // Starts as true, so the check below also fails if the dialog never appears and the step never
    // runs.
    bool litUnderDialog = true;
    HWND focusInDialog = nullptr;
    std::string shot;
    WhenReady([] { return ShownWindow("Preferences") != nullptr; }, [&] {
        litUnderDialog = Bar()->IsKeyboardMode() || Bar()->GetCurrentIndex() >= 0;
        focusInDialog = ::GetFocus();
        CRect area;
        Frame()->GetWindowRect(&area);
        shot = SaveScreenShot(area, "menu_bar_under_dialog");
        lum::user::InjectKey(VK_ESCAPE, true);
        lum::user::InjectKey(VK_ESCAPE, false);
    });
    // Posted rather than sent: the call returns at once, and the modal dialog then runs inside
    // Pump.
    Frame()->PostMessage(WM_COMMAND, ID_PREFERENCES);
    uitest::Pump();
    shelltest::ForgetPendingSteps();
    EXPECT_FALSE(shot.empty());
    EXPECT_FALSE(litUnderDialog) << "the bar stayed lit under the dialog";
    // The dialog is a top-level window, so the root of its focused control is not the frame.
    EXPECT_TRUE(focusInDialog && ::GetAncestor(focusInDialog, GA_ROOT) != Frame()->GetSafeHwnd());
    EXPECT_EQ(::GetFocus(), before) << "the closed dialog's focus goes back where it was before the bar took it";
    pressArrows();
    EXPECT_EQ(Bar()->GetCurrentIndex(), -1) << "the bar stayed lit or took keys after the dialog";
    EXPECT_EQ(::GetFocus(), before);

    // Another window of the frame takes the focus (as a click into it does).
    pressF10();
    // Here the focus was moved on purpose, so the bar must leave it with the view and not hand it
    // back to `before`.
    View()->SetFocus();
    uitest::Pump();
    EXPECT_FALSE(Bar()->IsKeyboardMode());
    EXPECT_EQ(Bar()->GetCurrentIndex(), -1);
    pressArrows();
    EXPECT_EQ(Bar()->GetCurrentIndex(), -1);
    EXPECT_EQ(::GetFocus(), View()->GetSafeHwnd());

    // A press on a window that does not take the focus (a tab of the side
    // bar): the keys must not go on reaching the unlit bar.
    Frame()->SetFocus();
    uitest::Pump();
    // A child placed at y 60, below the 20-pixel menu strip, so that a press on it is not a press
    // on the bar.
    const HWND plain = ::CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE, 10, 60, 60, 20, View()->GetSafeHwnd(),
                                        nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    ::SetWindowPos(plain, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    pressF10();
    uitest::Click(plain, { 30, 10 });
    EXPECT_FALSE(Bar()->IsKeyboardMode()) << "a press elsewhere left the bar in its keyboard mode";
    EXPECT_EQ(::GetFocus(), before);
    pressArrows();
    EXPECT_EQ(Bar()->GetCurrentIndex(), -1);
    // A press on a title still opens its drop-down, not end the mode first.
    pressF10();
    bool opened = false;
    WhenReady([&] { return Bar()->IsPopupMode(); }, [&] {
        opened = true;
        lum::user::InjectKey(VK_ESCAPE, true);
        lum::user::InjectKey(VK_ESCAPE, false);
    });
    // Queued instead of clicked directly, because the press starts the drop-down's loop, and the
    // step above has to run inside it.
    QueueClickAtMiddle(Title(1));
    uitest::Pump();
    shelltest::ForgetPendingSteps();
    EXPECT_TRUE(opened);
    ::DestroyWindow(plain);
    // Given straight to the bar, to end any mode left over from the drop-down before the next part
    // begins.
    Bar()->HandleKey(VK_ESCAPE, FALSE);
    uitest::Pump();

    // Another program's window is activated and then this one again: the
    // focus of this thread stayed on the bar meanwhile.
    Frame()->SetFocus();
    uitest::Pump();
    pressF10();
    // Only the message is sent; no other window is really activated. The thread's focus is
    // therefore still on the bar, and the bar has to drop its mode on the message alone.
    Frame()->SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(Bar()->IsKeyboardMode());
    EXPECT_EQ(Bar()->GetCurrentIndex(), -1);
    Frame()->SendMessage(WM_ACTIVATE, WA_ACTIVE, 0);
    uitest::Pump();
    EXPECT_EQ(::GetFocus(), before) << "the focus goes back where it was before the bar took it";
    pressArrows();
    EXPECT_EQ(Bar()->GetCurrentIndex(), -1);
}

TEST_F(MainWindow, PreferencesFromTheMenuStoreTheWeekStartAndTheMovingOfThumbnails)
{
    MakeMainWindow(shelltest::TestScenes());
    // The starting values matter: 0 is Sunday, and a click on the check box toggles it, so it must
    // begin checked to end up cleared.
    ASSERT_EQ(HolidayCalendar::GetInstance().GetFirstDayOfWeek(), 0);
    ASSERT_TRUE(Manager()->GetValues().GetBool("UI Object Move"));
    std::string shot;
    BOOL sundayShown = FALSE;
    BOOL moveShown = FALSE;
    // Tools > Preferences... with the mouse, then the dialog: Monday, no moving, OK.
    WhenReady([] { return true; }, [] {
        // Down moves to the first entry of the open menu and Return picks it. This relies on
        // Preferences being that entry.
        lum::user::InjectKey(VK_DOWN, true);
        lum::user::InjectKey(VK_DOWN, false);
        lum::user::InjectKey(VK_RETURN, true);
        lum::user::InjectKey(VK_RETURN, false);
    });
    WhenReady([] { return ShownWindow("Preferences") != nullptr; }, [&] {
        HWND dialog = ShownWindow("Preferences");
        shot = SaveShot(dialog, "preferences");
        sundayShown = ::IsDlgButtonChecked(dialog, IDC_PREF_WEEK_SUNDAY) == BST_CHECKED;
        moveShown = ::IsDlgButtonChecked(dialog, IDC_PREF_OBJECT_MOVE) == BST_CHECKED;
        // The clicks are queued in order, with OK last because it closes the dialog and the other
        // two must be taken before it.
        QueueClickAtMiddle(::GetDlgItem(dialog, IDC_PREF_WEEK_MONDAY));
        QueueClickAtMiddle(::GetDlgItem(dialog, IDC_PREF_OBJECT_MOVE));
        QueueClickAtMiddle(::GetDlgItem(dialog, IDOK));
    });
    QueueClickAtMiddle(Title(1));
    uitest::Pump();
    EXPECT_FALSE(shot.empty());
    EXPECT_TRUE(sundayShown);
    EXPECT_TRUE(moveShown);
    // 1 stands for Monday.
    EXPECT_EQ(HolidayCalendar::GetInstance().GetFirstDayOfWeek(), 1);
    EXPECT_FALSE(Manager()->GetValues().GetBool("UI Object Move"));
    std::string stored;
    // Read back from the registry to show that the change was written there, as the text "false",
    // and not only held in memory.
    RegKey(RegKey::UserProgramVersion, "Settings\\GlobalValues").GetString("UI Object Move", stored);
    EXPECT_EQ(stored, "false");

    // Cancel keeps everything, whatever was clicked.
    WhenReady([] { return true; }, [] {
        lum::user::InjectKey(VK_DOWN, true);
        lum::user::InjectKey(VK_DOWN, false);
        lum::user::InjectKey(VK_RETURN, true);
        lum::user::InjectKey(VK_RETURN, false);
    });
    BOOL mondayShown = FALSE;
    WhenReady([] { return ShownWindow("Preferences") != nullptr; }, [&] {
        HWND dialog = ShownWindow("Preferences");
        // The reopened dialog has to show the Monday chosen in the first round, and only one of
        // the two buttons may be checked.
        mondayShown = ::IsDlgButtonChecked(dialog, IDC_PREF_WEEK_MONDAY) == BST_CHECKED
            && ::IsDlgButtonChecked(dialog, IDC_PREF_WEEK_SUNDAY) == BST_UNCHECKED;
        QueueClickAtMiddle(::GetDlgItem(dialog, IDC_PREF_WEEK_SUNDAY));
        // Sunday has been clicked by now, so a dialog that applied its choices on Cancel would
        // turn the calendar back to 0.
        QueueClickAtMiddle(::GetDlgItem(dialog, IDCANCEL));
    });
    QueueClickAtMiddle(Title(1));
    uitest::Pump();
    EXPECT_TRUE(mondayShown);
    EXPECT_EQ(HolidayCalendar::GetInstance().GetFirstDayOfWeek(), 1);
}

TEST_F(MainWindow, WithASceneShownThePreferencesAreTheScenes)
{
    MakeMainWindow(shelltest::TestScenes());
    Manager()->ChangeScene(scenes::kBrowse);
    bool shown = false;
    // This step should not run. If the dialog does open, the step notes it and cancels it, so the
    // test fails instead of hanging in the dialog's loop.
    WhenReady([] { return ShownWindow("Preferences") != nullptr; }, [&] {
        shown = true;
        ::PostMessage(ShownWindow("Preferences"), WM_COMMAND, IDCANCEL, 0);
    });
    Frame()->SendMessage(WM_COMMAND, ID_PREFERENCES);
    uitest::Pump();
    // The unused step refers to the local `shown`, so it must be dropped before the test returns.
    shelltest::ForgetPendingSteps();
    EXPECT_FALSE(shown) << "the scene (the browser) runs the dialog and refreshes its views";
}

// Stands in for a menu item: it notes what an update handler decides instead of changing a
// control. -1 means that no handler has called Enable. The base class's change flag is set too,
// since DoUpdate reads it to learn whether a handler has decided.
class RecordedState : public CCmdUI {
public:
    void Enable(BOOL on) override
    {
        enabled = on;
        m_bEnableChanged = TRUE;
    }
    BOOL enabled { -1 };
};

TEST_F(MainWindow, HelpIsEnabledOnlyWithAHelpFile)
{
    MakeMainWindow(shelltest::TestScenes());
    const std::string help = (m_folder / "Lumarchive.chm").string();
    // The application holds a bare pointer into `help`, which must outlive its use; it is set back
    // to null at the end, before the string goes.
    m_app->m_pszHelpFilePath = help.c_str();
    RecordedState state;
    state.m_nID = ID_HELP;
    // FALSE keeps DoUpdate from disabling the item merely for lack of a handler, so the recorded
    // answer is the handler's own.
    state.DoUpdate(Frame(), FALSE);
    EXPECT_EQ(state.enabled, FALSE);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the second update. The same state is asked again, which shows that the file is looked for at
    // each update.
    std::ofstream(help) << "help";
    state.DoUpdate(Frame(), FALSE);
    EXPECT_EQ(state.enabled, TRUE);
    m_app->m_pszHelpFilePath = nullptr;
}

} // namespace
