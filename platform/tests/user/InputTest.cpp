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
