/*
 * Tests the trackbar through its messages and through keys, mouse and wheel, checking two things
 * together: the position it ends at and the WM_HSCROLL messages its parent gets. Codes boils those
 * messages down to pairs of code and position. A move made by the user is reported by its own
 * codes and closed by TB_ENDTRACK, while positions set by message are not reported. Injected input
 * has to be pumped before the position or the log is read. The last test lets the parent paint
 * part of the bar through custom draw.
 */
#include "ComctlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace comctltest;

namespace {

// Scroll codes of the WM_HSCROLL messages the parent got, with the positions of the thumb codes.
std::vector<std::pair<int, int>> Codes(Parent& parent)
{
    std::vector<std::pair<int, int>> out;
    // Only the two thumb codes carry a position, in the high word; the others get -1. Going
    // through SHORT keeps a negative position negative.
    for (const auto& r : parent.Only(WM_HSCROLL))
        out.emplace_back(LOWORD(r.wParam), (LOWORD(r.wParam) == TB_THUMBTRACK || LOWORD(r.wParam) == TB_THUMBPOSITION)
                                               ? static_cast<SHORT>(HIWORD(r.wParam))
                                               : -1);
    return out;
}

TEST(Trackbar, RangePositionAndSizes)
{
    Parent parent;
    HWND bar = parent.Child(TRACKBAR_CLASS, TBS_AUTOTICKS, 10, 10, 200, 30);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SendMessage(bar, TBM_GETRANGEMIN, 0, 0), 0);
    EXPECT_EQ(SendMessage(bar, TBM_GETRANGEMAX, 0, 0), 100);
    // Packs the minimum into the low word and the maximum into the high word. The page size
    // follows the range: (60 - 10) / 5 = 10.
    SendMessage(bar, TBM_SETRANGE, TRUE, MAKELPARAM(10, 60));
    EXPECT_EQ(SendMessage(bar, TBM_GETPAGESIZE, 0, 0), 10) << "a fifth of the range until set";
    SendMessage(bar, TBM_SETPOS, TRUE, 99);
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 60);
    SendMessage(bar, TBM_SETRANGEMAX, TRUE, 40);
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 40) << "a smaller range pulls the position in";
    SendMessage(bar, TBM_SETRANGEMIN, TRUE, -20);
    SendMessage(bar, TBM_SETPOS, TRUE, -50);
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), -20);
    // Setting a size returns the old one. The range is now -20 to 40, so the page size that
    // followed it was 60 / 5 = 12; the line size was still its default of 1.
    EXPECT_EQ(SendMessage(bar, TBM_SETPAGESIZE, 0, 7), 12);
    EXPECT_EQ(SendMessage(bar, TBM_SETLINESIZE, 0, 3), 1);
    EXPECT_TRUE(SendMessage(bar, TBM_SETTIC, 0, 5));
    EXPECT_FALSE(SendMessage(bar, TBM_SETTIC, 0, 500)) << "outside the range";
    // Ticks are counted from 0, and the refused one at 500 has left no entry. Once the ticks are
    // cleared, the same index gives -1.
    EXPECT_EQ(SendMessage(bar, TBM_GETTIC, 0, 0), 5);
    SendMessage(bar, TBM_CLEARTICS, TRUE, 0);
    EXPECT_EQ(SendMessage(bar, TBM_GETTIC, 0, 0), -1);

    // The thumb sits inside the channel at the position's share of its length.
    RECT channel, thumb;
    SendMessage(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    // 10 is halfway from -20 to 40, so the middle of the thumb has to meet the middle of the
    // channel, give or take rounding.
    SendMessage(bar, TBM_SETPOS, TRUE, 10);
    SendMessage(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    int middle = (thumb.left + thumb.right) / 2;
    EXPECT_NEAR(middle, (channel.left + channel.right) / 2, 2);
}

TEST(Trackbar, KeysMoveAndReportScrollCodes)
{
    Parent parent;
    HWND bar = parent.Child(TRACKBAR_CLASS, 0, 10, 10, 200, 30);
    SendMessage(bar, TBM_SETLINESIZE, 0, 2);
    SendMessage(bar, TBM_SETPAGESIZE, 0, 25);
    SetFocus(bar);
    struct Case { UINT vk; int code; int pos; };
    // The cases run in order on one bar: 0 + 2 = 2, 2 + 25 = 27, 27 - 2 = 25, then End goes to
    // 100. Right at the maximum moves nothing but is still reported.
    const Case cases[] = {
        { VK_RIGHT, TB_LINEDOWN, 2 }, { VK_NEXT, TB_PAGEDOWN, 27 }, { VK_UP, TB_LINEUP, 25 },
        { VK_END, TB_BOTTOM, 100 },   { VK_RIGHT, TB_LINEDOWN, 100 }, { VK_HOME, TB_TOP, 0 },
    };
    for (const auto& c : cases) {
        // Clears the messages of the previous key, so that exactly two are left: the move on the
        // press and TB_ENDTRACK on the release.
        parent.Log().clear();
        Key(c.vk);
        EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), c.pos) << c.vk;
        auto codes = Codes(parent);
        ASSERT_EQ(codes.size(), 2u) << c.vk;
        EXPECT_EQ(codes[0].first, c.code);
        EXPECT_EQ(codes[1].first, TB_ENDTRACK) << "key release ends the move";
        EXPECT_EQ(parent.Only(WM_HSCROLL)[0].lParam, reinterpret_cast<LPARAM>(bar));
    }
}

TEST(Trackbar, DraggingTheThumbTracksThenReportsThePosition)
{
    Parent parent;
    HWND bar = parent.Child(TRACKBAR_CLASS, 0, 10, 10, 200, 30);
    RECT thumb, channel;
    SendMessage(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    SendMessage(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    int y = (thumb.top + thumb.bottom) / 2;
    // Pressing the thumb at its centre makes the pointer's later x match the thumb's centre, so
    // the middle of the channel stands for position 50.
    lum::user::InjectMouse(WM_LBUTTONDOWN, ScreenPoint(bar, (thumb.left + thumb.right) / 2, y));
    lum::user::PumpUntilIdle();
    lum::user::InjectMouse(WM_MOUSEMOVE, ScreenPoint(bar, (channel.left + channel.right) / 2, y), MK_LBUTTON);
    lum::user::PumpUntilIdle();
    EXPECT_NEAR(SendMessage(bar, TBM_GETPOS, 0, 0), 50, 1);
    // The pointer is now 40 pixels beyond the channel's end. The bar keeps the mouse captured
    // during a drag, so it still gets this move and the release.
    lum::user::InjectMouse(WM_MOUSEMOVE, ScreenPoint(bar, channel.right + 40, y), MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, ScreenPoint(bar, channel.right + 40, y));
    lum::user::PumpUntilIdle();
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 100) << "dragging past the end stops at the maximum";
    auto codes = Codes(parent);
    // At least two tracking reports, one for each move, then the final position and the end of the
    // move.
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(codes[0].first, TB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2], std::make_pair(static_cast<int>(TB_THUMBPOSITION), 100));
    EXPECT_EQ(codes.back().first, TB_ENDTRACK);
    // A capture left behind would send later mouse input to the bar, wherever the pointer is.
    EXPECT_EQ(GetCapture(), nullptr);

    // A click on the channel beyond the thumb pages towards it.
    parent.Log().clear();
    // Comes after the log is cleared, so the count of two below also shows that setting the
    // position by message reports nothing.
    SendMessage(bar, TBM_SETPOS, TRUE, 0);
    Click(bar, channel.right - 5, y);
    // One page is a fifth of the default range of 0 to 100. The thumb moves by that much towards
    // the click and does not jump to it.
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 20);
    codes = Codes(parent);
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0].first, TB_PAGEDOWN);
    EXPECT_EQ(codes[1].first, TB_ENDTRACK);
}

TEST(Trackbar, EveryQuickTapOnTheChannelPages)
{
    // Taps in quick succession arrive as double-clicks; each is still a press
    // that pages, or the second of two quick taps would be lost.
    Parent parent;
    HWND bar = parent.Child(TRACKBAR_CLASS, 0, 10, 10, 200, 30);
    RECT channel, thumb;
    SendMessage(bar, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessage(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const int y = (thumb.top + thumb.bottom) / 2;
    // Three pages of 20 give 60. The spot near the right end stays beyond the thumb all along, so
    // each tap pages in the same direction.
    for (int tap = 0; tap < 3; ++tap)
        Click(bar, channel.right - 5, y);
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 60);
    auto codes = Codes(parent);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), std::make_pair(static_cast<int>(TB_PAGEDOWN), -1)), 3);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), std::make_pair(static_cast<int>(TB_ENDTRACK), -1)), 3);
    EXPECT_EQ(GetCapture(), nullptr);

    // The same on the thumb: a quick second press drags it as the first did.
    parent.Log().clear();
    // Paging has moved the thumb, so its rectangle is read again before it is pressed.
    SendMessage(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const POINT onThumb = ScreenPoint(bar, (thumb.left + thumb.right) / 2, y);
    lum::user::InjectMouse(WM_LBUTTONDOWN, onThumb);
    lum::user::InjectMouse(WM_LBUTTONUP, onThumb);
    lum::user::InjectMouse(WM_LBUTTONDOWN, onThumb); // the second of two quick presses
    lum::user::PumpUntilIdle();
    // Pulling 40 pixels past the left end takes the thumb from 60 to the minimum, which it could
    // not reach if the second press had been ignored.
    lum::user::InjectMouse(WM_MOUSEMOVE, ScreenPoint(bar, channel.left - 40, y), MK_LBUTTON);
    lum::user::InjectMouse(WM_LBUTTONUP, ScreenPoint(bar, channel.left - 40, y));
    lum::user::PumpUntilIdle();
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(Trackbar, TheWheelMovesTheThumbByTheWheelsLines)
{
    // A notch moves it the system's wheel line count of lines, away from the
    // user towards the minimum (as the Up key), and reports each move; half
    // notches add up.
    Parent parent;
    HWND bar = parent.Child(TRACKBAR_CLASS, 0, 10, 10, 200, 30);
    SendMessage(bar, TBM_SETLINESIZE, 0, 2);
    SendMessage(bar, TBM_SETPOS, TRUE, 50);
    SetFocus(bar);
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    // With zero lines a notch would move nothing, and the cases could not tell a working wheel
    // from a dead one.
    ASSERT_GT(lines, 0u);
    RECT window;
    GetWindowRect(bar, &window);
    const POINT over { (window.left + window.right) / 2, (window.top + window.bottom) / 2 };
    struct Case { int delta; int pos; int code; };
    // Lines per notch times the line size of 2: with 3 lines a step is 6, and the cases expect 56,
    // 50, 50, 44 and 0.
    const int step = static_cast<int>(lines) * 2;
    const Case cases[] = {
        { -WHEEL_DELTA, 50 + step, TB_LINEDOWN },
        { WHEEL_DELTA, 50, TB_LINEUP },
        { WHEEL_DELTA / 2, 50, -1 },
        { WHEEL_DELTA / 2, 50 - step, TB_LINEUP },
        { 40 * WHEEL_DELTA, 0, TB_LINEUP },
    };
    // The order matters: the first half notch leaves a remainder that the second one completes.
    // The final 40 notches overshoot, so the position stops at 0 and is still reported as one
    // move.
    for (const Case& c : cases) {
        parent.Log().clear();
        lum::user::InjectWheel(over, c.delta);
        lum::user::PumpUntilIdle();
        EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), c.pos) << c.delta;
        auto codes = Codes(parent);
        if (c.code < 0) {
            EXPECT_TRUE(codes.empty()) << "half a notch does not move it";
            continue;
        }
        ASSERT_EQ(codes.size(), 2u) << c.delta;
        EXPECT_EQ(codes[0].first, c.code);
        EXPECT_EQ(codes[1].first, TB_ENDTRACK);
    }
}

// A wheel turned over something else reaches the focused bar only because
// nobody under the pointer took it (or the pointer is outside the program's
// windows): the value the user did not point at stays. Under the pointer the
// bar turns, focused or not.
TEST(Trackbar, TheWheelElsewhereLeavesTheFocusedBarAlone)
{
    Parent parent;
    HWND bar = parent.Child(TRACKBAR_CLASS, 0, 10, 10, 200, 30);
    HWND label = parent.Child("Static", 0, 10, 100, 120, 20, 101, "A label");
    HWND button = parent.Child("Button", BS_PUSHBUTTON, 10, 140, 80, 24, 102, "Other");
    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    // The line size is left at its default of 1, so a notch moves the bar by the line count
    // itself.
    const int step = static_cast<int>(lines);
    RECT window;
    GetWindowRect(bar, &window);
    struct Case {
        const char* name;
        POINT at;
        bool focused;
        int pos;
    };
    const Case cases[] = {
        { "over a label", ScreenPoint(label, 20, 10), true, 50 },
        { "over the window's own space", ScreenPoint(parent.hwnd(), 300, 250), true, 50 },
        { "over another control", ScreenPoint(button, 20, 10), true, 50 },
        { "outside the program's windows", POINT { 1500, 900 }, true, 50 },
        { "over the focused bar", { (window.left + window.right) / 2, (window.top + window.bottom) / 2 }, true, 50 + step },
        { "over the bar without the focus", { (window.left + window.right) / 2, (window.top + window.bottom) / 2 }, false, 50 + step },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts again from 50, so a position of 50 afterwards means that the wheel did
        // not reach the bar.
        SendMessage(bar, TBM_SETPOS, TRUE, 50);
        // In the last case the focus goes to the button, which shows that being under the pointer
        // is enough for the bar to turn.
        SetFocus(c.focused ? bar : button);
        parent.Log().clear();
        lum::user::InjectMouse(WM_MOUSEMOVE, c.at);
        lum::user::InjectWheel(c.at, -WHEEL_DELTA);
        lum::user::PumpUntilIdle();
        EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), c.pos);
        // Compares two conditions: the log has to be empty exactly when the position was meant to
        // stay at 50.
        EXPECT_EQ(parent.Only(WM_HSCROLL).empty(), c.pos == 50) << "the parent hears only a move";
    }
}

TEST(Trackbar, CustomDrawCanTakeOverThePainting)
{
    Parent parent;
    std::vector<DWORD> stages;
    parent.onNotify = [&](NMHDR* hdr) -> LRESULT {
        if (hdr->code != static_cast<UINT>(NM_CUSTOMDRAW))
            return 0;
        auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(hdr);
        // Records the part's number for an item stage and the stage itself otherwise, so one list
        // shows the whole order of painting.
        stages.push_back(cd->dwDrawStage == CDDS_ITEMPREPAINT ? cd->dwItemSpec : cd->dwDrawStage);
        if (cd->dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW;
        if (cd->dwItemSpec == TBCD_THUMB) {
            FillRect(cd->hdc, &cd->rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            // Keeps the bar from painting its own thumb over the black one.
            return CDRF_SKIPDEFAULT;
        }
        return CDRF_DODEFAULT;
    };
    HWND bar = parent.Child(TRACKBAR_CLASS, 0, 10, 10, 200, 30);
    lum::user::PumpUntilIdle();
    // Compares the whole list, so it also demands that the bar has been painted exactly once by
    // now, with the thumb last, on top of the channel.
    EXPECT_EQ(stages, (std::vector<DWORD> { CDDS_PREPAINT, TBCD_TICS, TBCD_CHANNEL, TBCD_THUMB }));
    RECT thumb;
    SendMessage(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    QImage image = lum::user::GrabWindow(bar);
    EXPECT_EQ(image.pixelColor((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2), QColor(0, 0, 0));
}

} // namespace
