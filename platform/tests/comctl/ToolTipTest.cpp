/*
 * Tests tooltips in their three ways of appearing: by watching their tool's window themselves,
 * through mouse messages relayed to them, and by tracking on command. MakeTip and Tool prepare the
 * tip window and the description that registers a tool with it; the owner window and the id
 * together name the tool in later messages. Hover delays run on real time, so WaitAndPump keeps
 * the message loop going while a delay passes. Results are read from the tip's visibility,
 * rectangle, region and pixels, and from the notifications its parent logged.
 */
#include "ComctlTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace comctltest;

namespace {

// Timer messages arrive through the message loop, so a plain sleep would never let a delay fire.
// The last pump handles whatever fell due during the final 5 ms sleep.
void WaitAndPump(int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        lum::user::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    lum::user::PumpUntilIdle();
}

HWND MakeTip(HWND owner, DWORD style = TTS_ALWAYSTIP | TTS_NOPREFIX)
{
    HWND tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, style, 0, 0, 0, 0, owner, nullptr, nullptr, nullptr);
    // Shortens the hover delay to 40 ms; the waits of 100 and 120 ms in the tests are chosen to
    // outlast it.
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 40);
    return tip;
}

// With the default TTF_SUBCLASS the tip watches the owner's mouse messages itself; with flags of 0
// they have to be relayed. Only the text pointer is stored, so the buffer must outlive the
// returned structure.
TTTOOLINFO Tool(HWND hwnd, UINT_PTR id, RECT rect, LPSTR text, UINT flags = TTF_SUBCLASS)
{
    TTTOOLINFO ti;
    ti.uFlags = flags;
    ti.hwnd = hwnd;
    ti.uId = id;
    ti.rect = rect;
    ti.lpszText = text;
    return ti;
}

// Looks for one pixel that is both different from the background and dark, below 100 on the 0 to
// 255 lightness scale. A pale border or the faint edge of a letter does not count as text.
bool HasInk(const QImage& image, QColor background)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background && image.pixelColor(x, y).lightness() < 100)
                return true;
    return false;
}

TEST(ToolTip, CallbackTextIsAskedForAfterTheHoverDelayAndShown)
{
    Parent parent;
    HWND tip = MakeTip(parent.hwnd());
    ASSERT_NE(tip, nullptr);
    static char text[] = "Hello from the tip";
    parent.onNotify = [&](NMHDR* hdr) -> LRESULT {
        if (hdr->code == static_cast<UINT>(TTN_NEEDTEXT)) {
            EXPECT_EQ(hdr->hwndFrom, tip);
            EXPECT_EQ(hdr->idFrom, 7u);
            // The tip uses the pointer after the handler has returned, which is why the text is
            // static.
            reinterpret_cast<NMTTDISPINFO*>(hdr)->lpszText = text;
        }
        return 0;
    };
    // The tool covers x 10 to 100 and y 10 to 50: the first move, to (50, 30), is inside it and
    // the later one, to (300, 250), outside.
    TTTOOLINFO ti = Tool(parent.hwnd(), 7, { 10, 10, 100, 50 }, LPSTR_TEXTCALLBACK);
    ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));

    lum::user::InjectMouse(WM_MOUSEMOVE, ScreenPoint(parent.hwnd(), 50, 30));
    lum::user::PumpUntilIdle();
    // Looked at straight after the move, before the 40 ms delay is over.
    EXPECT_TRUE(parent.Only(WM_NOTIFY, TTN_NEEDTEXT).empty()) << "nothing before the delay";
    EXPECT_FALSE(IsWindowVisible(tip));

    WaitAndPump(120);
    EXPECT_EQ(parent.Only(WM_NOTIFY, TTN_NEEDTEXT).size(), 1u);
    EXPECT_EQ(parent.Only(WM_NOTIFY, TTN_SHOW).size(), 1u);
    ASSERT_TRUE(IsWindowVisible(tip));
    char shownText[64] {};
    GetWindowText(tip, shownText, sizeof shownText);
    EXPECT_STREQ(shownText, "Hello from the tip") << "the window's text is the tip it shows";
    // MakeTip asks for no extended styles, so the tooltip class has to add this one itself.
    EXPECT_TRUE(GetWindowLong(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
    QImage shown = lum::user::GrabWindow(tip);
    EXPECT_TRUE(HasInk(shown, QColor(QRgb(0xFFFFE1)))) << "the text is drawn";
    RECT r;
    GetWindowRect(tip, &r);
    EXPECT_GT(r.right - r.left, 40) << "wide enough for the text";

    // Leaving the tool takes the tip away.
    lum::user::InjectMouse(WM_MOUSEMOVE, ScreenPoint(parent.hwnd(), 300, 250));
    WaitAndPump(30);
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_EQ(parent.Only(WM_NOTIFY, TTN_POP).size(), 1u);
    DestroyWindow(tip);
}

TEST(ToolTip, RelayedMessagesActivationAndToolBookkeeping)
{
    Parent parent;
    HWND tip = MakeTip(parent.hwnd());
    static char first[] = "First";
    TTTOOLINFO a = Tool(parent.hwnd(), 1, { 0, 0, 50, 50 }, first, 0);
    TTTOOLINFO b = Tool(parent.hwnd(), 2, { 60, 0, 120, 50 }, first, 0);
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&a));
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 2);

    static char second[] = "Second";
    b.lpszText = second;
    // The stored text is replaced for the tool named by window and id; tool 1 keeps "First".
    SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&b));
    char buffer[80] = {};
    // The empty rectangle doesn't matter here: the window and the id 2 find the tool, and its text
    // is written into the buffer.
    TTTOOLINFO query = Tool(parent.hwnd(), 2, {}, buffer, 0);
    ASSERT_TRUE(SendMessage(tip, TTM_GETTOOLINFO, 0, reinterpret_cast<LPARAM>(&query)));
    EXPECT_STREQ(buffer, "Second");

    // Moves tool 2 from x 60 to 120 over to 200 to 250, so (210, 10) must now hit it and (70, 10)
    // must find nothing.
    b.rect = { 200, 0, 250, 50 };
    SendMessage(tip, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&b));
    TTHITTESTINFO hit;
    hit.hwnd = parent.hwnd();
    hit.pt = { 210, 10 };
    ASSERT_TRUE(SendMessage(tip, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    EXPECT_EQ(hit.ti.uId, 2u);
    hit.pt = { 70, 10 };
    EXPECT_FALSE(SendMessage(tip, TTM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))) << "the old rectangle is gone";

    // Without TTF_SUBCLASS the tip learns of the pointer only through relayed messages.
    auto relay = [&](int x, int y) {
        MSG msg {};
        msg.hwnd = parent.hwnd();
        msg.message = WM_MOUSEMOVE;
        // Mouse messages carry client coordinates, packed with x in the low word and y in the high
        // word.
        msg.lParam = MAKELPARAM(x, y);
        SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    };
    SendMessage(tip, TTM_ACTIVATE, FALSE, 0);
    relay(10, 10);
    WaitAndPump(100);
    EXPECT_FALSE(IsWindowVisible(tip)) << "an inactive tooltip shows nothing";
    SendMessage(tip, TTM_ACTIVATE, TRUE, 0);
    // One pixel below the earlier relay, so the tip sees the pointer really move once it is active
    // again.
    relay(10, 11);
    WaitAndPump(100);
    EXPECT_TRUE(IsWindowVisible(tip));
    MSG press {};
    press.hwnd = parent.hwnd();
    press.message = WM_LBUTTONDOWN;
    press.lParam = MAKELPARAM(10, 11);
    SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&press));
    // Checked without pumping: the tip has to be hidden by the time the relay call returns.
    EXPECT_FALSE(IsWindowVisible(tip)) << "a press hides the tip";

    SendMessage(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&a));
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    DestroyWindow(tip);
}

TEST(ToolTip, SizesWidthsTrackingAndBalloons)
{
    Parent parent;
    // Both styles go through the same checks, each with a new tip, so the width limit set in the
    // first pass can't reach the second.
    for (DWORD style : { DWORD(TTS_ALWAYSTIP | TTS_NOPREFIX), DWORD(TTS_ALWAYSTIP | TTS_NOPREFIX | TTS_BALLOON) }) {
        HWND tip = MakeTip(parent.hwnd(), style);
        // The text and window rectangles convert into each other.
        RECT text { 100, 100, 200, 120 };
        RECT r = text;
        // TRUE grows a text rectangle to the window around it and FALSE shrinks it back. The round
        // trip has to be exact, or a caller placing a tip over some text would be off by the
        // margins.
        SendMessage(tip, TTM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&r));
        EXPECT_LT(r.left, text.left);
        EXPECT_LT(r.top, text.top);
        SendMessage(tip, TTM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
        EXPECT_TRUE(EqualRect(&r, &text));

        static char longText[] = "a rather long tip text that has to wrap onto several lines";
        // A tracking tool ignores hovering and is shown by TTM_TRACKACTIVATE; the absolute flag
        // puts it exactly at the tracked position instead of somewhere near it.
        TTTOOLINFO ti = Tool(parent.hwnd(), 1, { 0, 0, 10, 10 }, longText, TTF_TRACK | TTF_ABSOLUTE);
        SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
        LRESULT oneLine = SendMessage(tip, TTM_GETBUBBLESIZE, 0, reinterpret_cast<LPARAM>(&ti));
        // The answer is the previous limit, and -1 means there was none. That is why the size
        // measured just before was that of a single line.
        EXPECT_EQ(SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 120), -1);
        LRESULT wrapped = SendMessage(tip, TTM_GETBUBBLESIZE, 0, reinterpret_cast<LPARAM>(&ti));
        // The size packs the width into the low word and the height into the high word: wrapping
        // makes the tip narrower and taller.
        EXPECT_LT(LOWORD(wrapped), LOWORD(oneLine));
        EXPECT_GT(HIWORD(wrapped), HIWORD(oneLine));

        SendMessage(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(150, 160));
        SendMessage(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
        lum::user::PumpUntilIdle();
        ASSERT_TRUE(IsWindowVisible(tip));
        RECT at;
        GetWindowRect(tip, &at);
        EXPECT_EQ(at.left, 150);
        EXPECT_EQ(at.top, 160);
        // A balloon is shaped: its corners are outside the window's region.
        HRGN shape = CreateRectRgn(0, 0, 0, 0);
        // ERROR here means that the window has no region, which is the expected answer for the
        // plain style.
        bool shaped = GetWindowRgn(tip, shape) != ERROR;
        EXPECT_EQ(shaped, (style & TTS_BALLOON) != 0);
        if (shaped) {
            // Region points count from the window's own corner, so the last pixel is the width and
            // height less one, not a screen position.
            EXPECT_FALSE(PtInRegion(shape, at.right - at.left - 1, at.bottom - at.top - 1));
            EXPECT_TRUE(PtInRegion(shape, (at.right - at.left) / 2, (at.bottom - at.top) / 2));
        }
        DeleteObject(shape);
        SendMessage(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
        EXPECT_FALSE(IsWindowVisible(tip));
        DestroyWindow(tip);
    }
}

} // namespace
