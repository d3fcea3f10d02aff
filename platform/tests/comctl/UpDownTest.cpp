/*
 * Checks an up-down control: its range and position messages, stepping by click and by holding the
 * button, behaviour at the ends of the range, and its link to a buddy window. Clicks and keys go
 * in as input, and the outcome is read from the control's position, the buddy's text and the
 * messages logged by the parent. A step first asks the parent through UDN_DELTAPOS, then changes
 * the position, then reports it as a scroll message. Each test has its own Parent, but checks
 * within a test follow from the position left by earlier ones.
 */
#include "ComctlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace comctltest;

namespace {

// A plain child window that holds text, standing in for an edit as a buddy.
const char* TextClass()
{
    // The static initialiser runs once, on the first call. Registering the same class name a
    // second time would fail.
    static bool registered = [] {
        WNDCLASSEX wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "ComctlTestText";
        return RegisterClassEx(&wc) != 0;
    }();
    (void)registered;
    return "ComctlTestText";
}

std::string Text(HWND hwnd)
{
    char buffer[64] = {};
    GetWindowText(hwnd, buffer, sizeof buffer);
    return buffer;
}

TEST(UpDown, RangeAndPosition)
{
    Parent parent;
    HWND ud = parent.Child(UPDOWN_CLASS, 0, 10, 10, 20, 30);
    ASSERT_NE(ud, nullptr);
    // UDM_GETRANGE packs the upper limit in the low word and the lower limit in the high word.
    // UDM_SETRANGE below uses the same order, so 2100 comes first there.
    EXPECT_EQ(SendMessage(ud, UDM_GETRANGE, 0, 0), MAKELONG(0, 100)) << "default: lower 100, upper 0";
    SendMessage(ud, UDM_SETRANGE, 0, MAKELPARAM(2100, 1900));
    int lower = 0, upper = 0;
    SendMessage(ud, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    EXPECT_EQ(lower, 1900);
    EXPECT_EQ(upper, 2100);
    SendMessage(ud, UDM_SETPOS, 0, MAKELPARAM(2024, 0));
    // The high word of UDM_GETPOS is an error flag, so only the low word is the position.
    EXPECT_EQ(LOWORD(SendMessage(ud, UDM_GETPOS, 0, 0)), 2024);
    // Setting returns the previous position, here 2024, not the new one.
    EXPECT_EQ(SendMessage(ud, UDM_SETPOS32, 0, 5000), 2024);
    // Starts as TRUE so the check below passes only if the control really writes FALSE.
    BOOL error = TRUE;
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 2100) << "clamped";
    EXPECT_FALSE(error);
}

TEST(UpDown, ClicksStepNotifyAndScroll)
{
    Parent parent;
    HWND ud = parent.Child(UPDOWN_CLASS, 0, 10, 10, 20, 40);
    SendMessage(ud, UDM_SETRANGE32, 1, 12);
    SendMessage(ud, UDM_SETPOS32, 0, 5);
    Click(ud, 10, 5); // upper half
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 6);
    auto deltas = parent.Only(WM_NOTIFY, UDN_DELTAPOS);
    ASSERT_EQ(deltas.size(), 1u);
    // iPos is the position before the step and iDelta the change proposed, so 5 and 1 lead to 6.
    EXPECT_EQ(deltas[0].updown.iPos, 5);
    EXPECT_EQ(deltas[0].updown.iDelta, 1);
    auto scrolls = parent.Only(WM_VSCROLL);
    // One click scrolls twice: the press reports the new position in the high word, and the
    // release ends the scroll.
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_EQ(LOWORD(scrolls[0].wParam), SB_THUMBPOSITION);
    EXPECT_EQ(HIWORD(scrolls[0].wParam), 6);
    EXPECT_EQ(LOWORD(scrolls[1].wParam), SB_ENDSCROLL);

    Click(ud, 10, 35); // lower half
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 5);

    // The parent can refuse a step.
    parent.onNotify = [](NMHDR* hdr) -> LRESULT { return hdr->code == static_cast<UINT>(UDN_DELTAPOS); };
    Click(ud, 10, 5);
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 5);
}

TEST(UpDown, AHeldButtonRepeats)
{
    Parent parent;
    HWND ud = parent.Child(UPDOWN_CLASS, 0, 10, 10, 20, 40);
    SendMessage(ud, UDM_SETRANGE32, 0, 1000);
    lum::user::InjectMouse(WM_LBUTTONDOWN, ScreenPoint(ud, 10, 5));
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    // Repeats need messages to be pumped while the button is down. The short sleep keeps the loop
    // from spinning, and the wide limits of 2 to 20 steps allow for uneven timing.
    while (std::chrono::steady_clock::now() < end) {
        lum::user::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    lum::user::InjectMouse(WM_LBUTTONUP, ScreenPoint(ud, 10, 5));
    lum::user::PumpUntilIdle();
    int pos = static_cast<int>(SendMessage(ud, UDM_GETPOS32, 0, 0));
    EXPECT_GE(pos, 2) << "the first step, then repeats after the delay";
    EXPECT_LE(pos, 20);
    auto scrolls = parent.Only(WM_VSCROLL);
    ASSERT_FALSE(scrolls.empty());
    EXPECT_EQ(LOWORD(scrolls.back().wParam), SB_ENDSCROLL) << "only the release ends the scroll";
    EXPECT_EQ(std::count_if(scrolls.begin(), scrolls.end(), [](const Received& r) { return LOWORD(r.wParam) == SB_ENDSCROLL; }), 1);
    // Nothing moves once released.
    auto after = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < after) {
        lum::user::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), pos);
}

TEST(UpDown, EndsStopOrWrap)
{
    Parent parent;
    HWND plain = parent.Child(UPDOWN_CLASS, 0, 10, 10, 20, 40, 101);
    HWND wrap = parent.Child(UPDOWN_CLASS, UDS_WRAP, 40, 10, 20, 40, 102);
    HWND sideways = parent.Child(UPDOWN_CLASS, UDS_HORZ, 70, 10, 40, 20, 103);
    for (HWND ud : { plain, wrap, sideways }) {
        SendMessage(ud, UDM_SETRANGE32, 0, 3);
        SendMessage(ud, UDM_SETPOS32, 0, 3);
    }
    // Both controls stand at the upper limit of 3. Without UDS_WRAP the step goes nowhere; with it
    // the position jumps to the lower limit, 0.
    Click(plain, 10, 5);
    Click(wrap, 10, 5);
    EXPECT_EQ(SendMessage(plain, UDM_GETPOS32, 0, 0), 3);
    EXPECT_EQ(SendMessage(wrap, UDM_GETPOS32, 0, 0), 0);
    // The clicks above logged vertical scrolls, which would spoil the check that a horizontal
    // control sends none.
    parent.Log().clear();
    Click(sideways, 5, 10); // the left half steps down
    EXPECT_EQ(SendMessage(sideways, UDM_GETPOS32, 0, 0), 2);
    EXPECT_EQ(parent.Only(WM_HSCROLL).size(), 2u);
    EXPECT_TRUE(parent.Only(WM_VSCROLL).empty());
}

TEST(UpDown, BuddyShowsAndGivesTheNumber)
{
    Parent parent;
    // Must be created before the up-down control, because UDS_AUTOBUDDY picks the window that
    // precedes it.
    HWND buddy = parent.Child(TextClass(), 0, 10, 10, 80, 22, 200);
    HWND ud = parent.Child(UPDOWN_CLASS, UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_AUTOBUDDY, 0, 0, 16,
                           10, 201);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(ud, UDM_GETBUDDY, 0, 0)), buddy) << "the window before it";
    RECT b, u;
    GetWindowRect(buddy, &b);
    GetWindowRect(ud, &u);
    EXPECT_EQ(u.left, b.right) << "aligned at the buddy's right edge";
    // The control takes the buddy's height of 22 in place of its own 10, and its width of 16 comes
    // out of the buddy: 80 - 16 = 64.
    EXPECT_EQ(u.bottom - u.top, 22);
    EXPECT_EQ(b.right - b.left, 64);

    SendMessage(ud, UDM_SETRANGE32, 0, 5000);
    SendMessage(ud, UDM_SETPOS32, 0, 1499);
    EXPECT_EQ(Text(buddy), "1,499");
    Click(ud, 8, 3);
    EXPECT_EQ(Text(buddy), "1,500");

    SetWindowText(buddy, "42");
    // The text was changed behind the control's back, so it has to read the buddy again and not
    // return a stored 1500.
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 42) << "the buddy's text is the position";
    SetFocus(buddy);
    // The focus is on the buddy, whose window procedure does nothing with arrows. UDS_ARROWKEYS
    // makes the up-down control handle them.
    Key(VK_UP);
    EXPECT_EQ(Text(buddy), "43") << "arrow keys in the buddy step";
    SetWindowText(buddy, "many");
    EXPECT_NE(HIWORD(SendMessage(ud, UDM_GETPOS, 0, 0)), 0) << "not a number: error flag";

    LONG style = GetWindowLong(ud, GWL_STYLE);
    // The other style bits are kept, since the buddy link depends on them. The position is then
    // set anew so that the text is rewritten without a separator.
    SetWindowLong(ud, GWL_STYLE, style | UDS_NOTHOUSANDS);
    SendMessage(ud, UDM_SETPOS32, 0, 2500);
    EXPECT_EQ(Text(buddy), "2500");
}

} // namespace
