// Input routing: capture, hit-testing into non-client messages, double
// clicks, keyboard focus and the characters keys make.
#include "UserTestSupport.h"

#include "user/Harness.h"

#include <gtest/gtest.h>

using namespace usertest;
using namespace lum::user;

namespace {

class InputTest : public WindowSystemTest { };


} // namespace

TEST_F(InputTest, ACapturedDragOutsideTheWindowReachesTheChildInItsCoordinates)
{
    HWND top = CreateWindowEx(0, RecordingClass(), "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, nullptr, nullptr,
                              nullptr, nullptr);
    HWND child = CreateWindowEx(0, RecordingClass(), "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, nullptr,
                                nullptr, nullptr);
    SetReaction([child](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT*) {
        if (hwnd == child && msg == WM_LBUTTONDOWN)
            SetCapture(hwnd);
        if (hwnd == child && msg == WM_LBUTTONUP)
            ReleaseCapture();
        return false;
    });
    PumpUntilIdle();
    Log().Clear();
    InjectMouse(WM_LBUTTONDOWN, { 120, 125 });
    PumpUntilIdle();
    EXPECT_EQ(GetCapture(), child);
    InjectMouse(WM_MOUSEMOVE, { 40, 30 }); // outside the top-level window
    InjectMouse(WM_LBUTTONUP, { 40, 30 });
    PumpUntilIdle();
    auto seen = Received(child, { WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].msg, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(GET_X_LPARAM(seen[0].lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(seen[0].lParam), 15);
    EXPECT_EQ(seen[1].msg, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(seen[1].wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(GET_X_LPARAM(seen[1].lParam), 40 - 110);
    EXPECT_EQ(GET_Y_LPARAM(seen[1].lParam), 30 - 110);
    EXPECT_EQ(seen[2].msg, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(GET_X_LPARAM(seen[2].lParam), -70);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Received(child, { WM_CAPTURECHANGED }).size(), 1u);
    EXPECT_TRUE(Received(top, { WM_LBUTTONUP, WM_MOUSEMOVE }).empty());
    DestroyWindow(top);
}

TEST_F(InputTest, PressesOutsideTheClientAreaBecomeNonClientMessagesAndDoubleClicksNeedTheClassStyle)
{
    HWND hwnd = CreateWindowEx(0, RecordingClass(), "Captioned", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 200,
                               150, nullptr, nullptr, nullptr, nullptr);
    PumpUntilIdle();
    Log().Clear();
    InjectMouse(WM_LBUTTONDOWN, { 400, 310 }); // on the caption
    InjectMouse(WM_LBUTTONUP, { 400, 310 });
    PumpUntilIdle();
    auto nc = Received(hwnd, { WM_NCLBUTTONDOWN });
    ASSERT_EQ(nc.size(), 1u);
    EXPECT_EQ(nc[0].wParam, static_cast<WPARAM>(HTCAPTION));
    EXPECT_EQ(GET_X_LPARAM(nc[0].lParam), 400);

    Log().Clear();
    for (int i = 0; i < 2; ++i) {
        InjectMouse(WM_LBUTTONDOWN, { 400, 400 });
        InjectMouse(WM_LBUTTONUP, { 400, 400 });
    }
    PumpUntilIdle();
    // The recording class has CS_DBLCLKS.
    EXPECT_EQ(Log().Only({ WM_LBUTTONDOWN, WM_LBUTTONDBLCLK }, hwnd),
              (std::vector<UINT> { WM_LBUTTONDOWN, WM_LBUTTONDBLCLK }));
    EXPECT_EQ(GetForegroundWindow(), hwnd);
    DestroyWindow(hwnd);
}

TEST_F(InputTest, KeysGoToTheFocusWindowAndMakeCharacters)
{
    HWND top = CreateWindowEx(0, RecordingClass(), "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
    HWND edit = CreateWindowEx(0, RecordingClass(), "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, nullptr, nullptr,
                               nullptr);
    PumpUntilIdle();
    SetFocus(edit);
    EXPECT_EQ(GetFocus(), edit);
    Log().Clear();
    InjectKey(VK_SHIFT, true);
    InjectKey('A', true);
    InjectKey('A', false);
    InjectKey(VK_SHIFT, false);
    InjectKey('B', true);
    InjectKey('B', false);
    InjectKey('E', true, U"\u00e9"); // the display's text wins over the layout
    InjectKey('E', false);
    InjectCommittedText(U"\u65e5\u672c");
    PumpUntilIdle();
    std::vector<WPARAM> chars;
    for (auto& e : Received(edit, { WM_CHAR }))
        chars.push_back(e.wParam);
    EXPECT_EQ(chars, (std::vector<WPARAM> { 'A', 'b', 0xE9, 0x65E5, 0x672C }));
    EXPECT_TRUE(Received(top, { WM_KEYDOWN, WM_CHAR }).empty());
    EXPECT_EQ(GetKeyState(VK_SHIFT) & 0x8000, 0);
    DestroyWindow(top);
}

// What a modal loop relies on: a disabled top-level window, and everything in
// it, takes no input. A press anywhere on it (its children, its caption) is
// answered with HTERROR and brings its enabled popup forward; a click queued
// before it was disabled is dropped when taken out; typed keys reach no child
// of it and its accelerators make no command; a menu tracked for it ends.
TEST_F(InputTest, ADisabledWindowAndEverythingInItTakeNoInput)
{
    HWND owner = CreateWindowEx(0, RecordingClass(), "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
    HWND button = CreateWindowEx(0, RecordingClass(), "", WS_CHILD | WS_VISIBLE, 10, 10, 80, 30, owner, nullptr,
                                 nullptr, nullptr);
    HWND popup = CreateWindowEx(0, RecordingClass(), "Question", WS_POPUP | WS_CAPTION | WS_VISIBLE, 500, 100, 200,
                                100, owner, nullptr, nullptr, nullptr);
    PumpUntilIdle();
    RECT before {};
    GetWindowRect(owner, &before);
    const POINT onButton { before.left + 4 + 10 + 20, before.top + 4 + 19 + 10 + 10 };
    const POINT onCaption { before.left + 100, before.top + 10 };
    ACCEL deleteKey { FVIRTKEY | FCONTROL, 'D', 40001 };
    HACCEL accelerators = CreateAcceleratorTable(&deleteKey, 1);
    SetFocus(button);
    Log().Clear();

    // Clicked before the question disabled the owner, taken out after.
    InjectMouse(WM_LBUTTONDOWN, onButton);
    InjectMouse(WM_LBUTTONUP, onButton);
    EnableWindow(owner, FALSE);
    SetActiveWindow(popup);
    EXPECT_NE(GetFocus(), button);
    PumpUntilIdle();
    // Clicked, dragged by the caption and typed at while disabled.
    InjectMouse(WM_LBUTTONDOWN, onButton);
    InjectMouse(WM_LBUTTONUP, onButton);
    InjectMouse(WM_RBUTTONDOWN, onButton);
    InjectMouse(WM_RBUTTONUP, onButton);
    InjectMouse(WM_LBUTTONDOWN, onCaption);
    InjectMouse(WM_MOUSEMOVE, { onCaption.x + 50, onCaption.y + 50 });
    InjectMouse(WM_LBUTTONUP, { onCaption.x + 50, onCaption.y + 50 });
    SetActiveWindow(nullptr);
    InjectMouse(WM_LBUTTONDOWN, onButton);
    InjectMouse(WM_LBUTTONUP, onButton);
    PumpUntilIdle();
    EXPECT_EQ(GetActiveWindow(), popup) << "a press on the disabled owner brings its popup forward";
    InjectKey(VK_CONTROL, true);
    InjectKey('D', true, U"\x04");
    PumpUntilIdle();
    // Ctrl+D as the owner's own translation would meet it.
    MSG typed { button, WM_KEYDOWN, 'D', 1, GetTickCount(), {} };
    EXPECT_FALSE(TranslateAccelerator(owner, accelerators, &typed));
    InjectKey('D', false);
    InjectKey(VK_CONTROL, false);
    PumpUntilIdle();

    const std::initializer_list<UINT> input { WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                              WM_NCLBUTTONDOWN, WM_KEYDOWN, WM_CHAR, WM_COMMAND, WM_CONTEXTMENU };
    EXPECT_TRUE(Log().Only(input, button).empty());
    EXPECT_TRUE(Log().Only(input, owner).empty());
    RECT after {};
    GetWindowRect(owner, &after);
    EXPECT_TRUE(EqualRect(&before, &after));

    EnableWindow(owner, TRUE);
    Log().Clear();
    const POINT elsewhereOnButton { onButton.x + 20, onButton.y }; // not a double click
    InjectMouse(WM_LBUTTONDOWN, elsewhereOnButton);
    InjectMouse(WM_LBUTTONUP, elsewhereOnButton);
    PumpUntilIdle();
    EXPECT_EQ(Log().Only({ WM_LBUTTONDOWN, WM_LBUTTONUP }, button),
              (std::vector<UINT> { WM_LBUTTONDOWN, WM_LBUTTONUP }));
    DestroyAcceleratorTable(accelerators);
    DestroyWindow(owner);
}

// A popup menu tracked for a window ends when the window is disabled (a modal
// dialog opened from a timer while the menu was open), and lets go of the
// mouse at once so that the dialog can be clicked.
TEST_F(InputTest, AMenuTrackedForAWindowEndsWhenTheWindowIsDisabled)
{
    HWND owner = CreateWindowEx(0, RecordingClass(), "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 41, "Delete");
    static HWND s_owner = nullptr;
    static bool s_menuLetGo = false;
    static int s_ticks = 0;
    s_owner = owner;
    s_menuLetGo = false;
    s_ticks = 0;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        if (++s_ticks > 40) {
            EndMenu(); // the menu outlived its owner's disabling: the test fails, but ends
            return;
        }
        HWND menuWindow = FindWindow("#32768", nullptr);
        if (!menuWindow || !IsWindowEnabled(s_owner))
            return;
        EnableWindow(s_owner, FALSE);
        s_menuLetGo = GetCapture() == nullptr && !IsWindowVisible(menuWindow);
    });
    PumpUntilIdle();
    const UINT chosen = TrackPopupMenuEx(menu, TPM_RETURNCMD, 150, 150, owner, nullptr);
    KillTimer(nullptr, timer);
    EXPECT_EQ(chosen, 0u);
    EXPECT_TRUE(s_menuLetGo);
    DestroyMenu(menu);
    DestroyWindow(owner);
}
