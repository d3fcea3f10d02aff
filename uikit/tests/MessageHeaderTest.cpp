/*
 * Checks the header strip by counting coloured pixels in a picture of it. Each test creates a
 * strip of 300 by 22 pixels in a HostWindow, changes its texts or colours and pumps until it has
 * painted, and only then takes the Shot.
 */
#include "uikit/UIMessageHeader.h"

#include "DialogsTestUtil.h"
#include "UiTest.h"

#include <gtest/gtest.h>

using namespace dialogs_test;
using lum::user::PumpUntilIdle;

namespace {

// How many pixels of the column range [from, to) of the header show `color`.
int CountColumns(const uitest::Shot& shot, int from, int to, COLORREF color)
{
    return shot.CountClient(from, 0, to - from, shot.Height(), color);
}

} // namespace

TEST(MessageHeader, TwoLinesShareTheStripEachWithItsAlignment)
{
    HostWindow host(400, 100);
    UIMessageHeader header;
    ASSERT_TRUE(header.Create(RECT { 10, 10, 310, 32 }, &host, 3));
    char title[16] = "UIMessageHeader";
    ::GetWindowText(header.m_hWnd, title, sizeof(title));
    EXPECT_STREQ(title, "UIMessageHeader");

    header.SetText("Holidays", 0);
    header.SetText("12", 1);
    header.SetTextFormat(UIMessageHeader::kDefaultFormat | DT_RIGHT, 1);
    // A colour of its own lets the pixel counts tell the second line from the first, although both
    // share the strip.
    header.SetTextColor(RGB(200, 0, 0), 1);
    PumpUntilIdle();

    uitest::Shot shot(header.m_hWnd);
    ASSERT_FALSE(shot.Empty());
    const COLORREF text = UIMessageHeader::kDefaultTextColor;
    EXPECT_GT(CountColumns(shot, 3, 100, text), 0) << "the title on the left";
    EXPECT_EQ(CountColumns(shot, 150, 300, text), 0);
    EXPECT_GT(CountColumns(shot, 250, 297, RGB(200, 0, 0)), 0) << "the count on the right";
    EXPECT_EQ(CountColumns(shot, 0, 200, RGB(200, 0, 0)), 0);
    EXPECT_EQ(shot.Client(150, 11), UIMessageHeader::kDefaultBkColor);
}

TEST(MessageHeader, ALongTextStopsAtItsLineRectangle)
{
    HostWindow host(400, 100);
    UIMessageHeader header;
    ASSERT_TRUE(header.Create(RECT { 10, 10, 310, 32 }, &host, 3));
    header.SetTextMargins(0, 0, 81, 0, 0);
    header.SetText("A title far too long for the strip it is shown in, cut with an ellipsis", 0);
    // The width of 300 less the 3 given to Create and the margin of 81 leaves 216, the column
    // where the two counts below divide.
    EXPECT_EQ(header.GetLineRect(0).right, 300 - 3 - 81);
    PumpUntilIdle();
    uitest::Shot shot(header.m_hWnd);
    EXPECT_GT(CountColumns(shot, 3, 216, UIMessageHeader::kDefaultTextColor), 0);
    EXPECT_EQ(CountColumns(shot, 216, 300, UIMessageHeader::kDefaultTextColor), 0);
}

TEST(MessageHeader, AHiddenHeaderRepaintsOnlyWhenShown)
{
    HostWindow host(400, 100);
    UIMessageHeader header;
    ASSERT_TRUE(header.Create(RECT { 10, 10, 310, 32 }, &host, 3));
    PumpUntilIdle();
    header.ShowWindow(SW_HIDE);
    PumpUntilIdle();
    header.SetText("Changed", 0);
    header.SetBkColor(RGB(1, 2, 3));
    // GetUpdateRect answers FALSE when no part of the window waits for painting.
    EXPECT_FALSE(::GetUpdateRect(header.m_hWnd, nullptr, FALSE)) << "nothing invalidated while hidden";

    header.ShowWindow(SW_SHOW);
    PumpUntilIdle();
    uitest::Shot shot(header.m_hWnd);
    // The colour set while hidden was kept and is used by the paint that showing brings. Column
    // 280 lies far to the right of the short text.
    EXPECT_EQ(shot.Client(280, 11), RGB(1, 2, 3));
    header.SetText("ignored", 5);
    EXPECT_EQ(header.GetText(5), "");
}
