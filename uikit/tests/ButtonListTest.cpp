/*
 * Checks how a list window stacks its buttons, reports its scroll height, passes clicks to its
 * parent and cleans up. The fixture creates a host that records messages and puts the list inside
 * it. Tests add buttons, then compare their places in the list's client coordinates or look at
 * what the host received.
 */
#include "uikit/ScrollBarAdapter.h"
#include "uikit/UIBitmapButton.h"
#include "uikit/UIButtonListWnd.h"

#include "SelfTreeTestUtil.h"
#include "UiTest.h"

namespace {

using selftreetest::RecordingWnd;

class ButtonList : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_host.CreateIn(Frame(), CRect(0, 0, 380, 280)));
        CRect rect(10, 10, 230, 150);
        ASSERT_TRUE(m_list.Create(&rect, &m_host));
        uitest::Pump();
    }
    int TotalHeight() const
    {
        // The call fills four values; the tests need only the height of the content.
        int mode = 0;
        SIZE total {};
        SIZE page {};
        SIZE line {};
        m_list.GetDeviceScrollSizes(mode, total, page, line);
        return total.cy;
    }
    CRect PlaceOf(UIBitmapButton* button)
    {
        CRect rect;
        button->GetWindowRect(&rect);
        // GetWindowRect answers screen coordinates, so they are converted before comparing.
        m_list.ScreenToClient(&rect);
        return rect;
    }

    RecordingWnd m_host;
    UIButtonListWnd m_list;
};

TEST_F(ButtonList, ButtonsStackWithTheGapAndSetTheScrollHeight)
{
    UIBitmapButton* first = m_list.AddButton("First", 101);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PlaceOf(first), CRect(13, 0, 13 + 185, 32));
    EXPECT_EQ(first->GetDlgCtrlID(), 101);
    EXPECT_EQ(TotalHeight(), 32);
    UIBitmapButton* second = m_list.AddButton("Second", 102);
    // The second button starts at 32 + 13 = 45 and ends at 45 + 32 = 77.
    EXPECT_EQ(PlaceOf(second), CRect(13, 45, 13 + 185, 77));
    // The gap counts between buttons only: 77 in all, with none after the last.
    EXPECT_EQ(TotalHeight(), 32 + 13 + 32);

}

TEST_F(ButtonList, TheLayoutAppliesToButtonsAddedAfterwards)
{
    SIZE cell { 100, 20 };
    // Buttons of 100 by 20 with a gap of 4 and 6 above the first. The left edge stays at the 13 of
    // the default layout, with -1 passed.
    m_list.SetLayout(&cell, 4, -1, 6);
    UIBitmapButton* first = m_list.AddButton("First", 1);
    UIBitmapButton* second = m_list.AddButton("Second", 2);
    EXPECT_EQ(PlaceOf(first), CRect(13, 6, 113, 26));
    // 6 + 20 + 4 = 30 is the top of the second button.
    EXPECT_EQ(PlaceOf(second), CRect(13, 30, 113, 50));
    EXPECT_EQ(TotalHeight(), 6 + 2 * 20 + 4);
}

TEST_F(ButtonList, AButtonsClickReachesTheListsParent)
{
    UIBitmapButton* button = m_list.AddButton("Choice", 7);
    uitest::Pump();
    uitest::Click(*button, { 20, 10 });
    uitest::Pump();
    ASSERT_EQ(m_host.Count(WM_COMMAND), 1);
    // The button's id 7 does not appear in the command; lParam names the sender.
    EXPECT_EQ(m_host.Last(WM_COMMAND).wParam, 0u);
    EXPECT_EQ(m_host.Last(WM_COMMAND).lParam, reinterpret_cast<LPARAM>(button->GetSafeHwnd()));

    // Commands of other windows are not passed on.
    m_list.SendMessage(WM_COMMAND, 0, reinterpret_cast<LPARAM>(m_host.GetSafeHwnd()));
    EXPECT_EQ(m_host.Count(WM_COMMAND), 1);
}

TEST_F(ButtonList, OnlyAVerticalBarAndWhiteAroundTheButtons)
{
    // Six buttons need 6 * 32 + 5 * 13 = 257 pixels, more than the list's 140, so there is
    // something to scroll.
    for (int i = 0; i < 6; ++i)
        m_list.AddButton("Item", 200 + i);
    uitest::Pump();
    ScrollBarAdapter* vertical = m_list.GetScrollBarAdapter(SCROLLWND_VERT);
    ASSERT_NE(vertical, nullptr);
    EXPECT_TRUE(vertical->GetWnd()->IsWindowVisible());
    CRect bar;
    vertical->GetWnd()->GetWindowRect(&bar);
    EXPECT_EQ(bar.Width(), 13);
    EXPECT_EQ(m_list.GetScrollBarAdapter(SCROLLWND_HORZ), nullptr);

    uitest::Shot shot(m_list);
    EXPECT_EQ(shot.Client(5, 5), RGB(255, 255, 255));
    // Row 38 lies between the first button's end at 32 and the second's start at 45; column 5
    // above is left of the 13-pixel margin.
    EXPECT_EQ(shot.Client(50, 38), RGB(255, 255, 255)) << "the gap between two buttons";
    EXPECT_NE(shot.Client(50, 10), RGB(255, 255, 255)) << "a button";
}

TEST_F(ButtonList, DestroyingTheListDestroysItsButtons)
{
    // The handle is kept, not the button pointer, because the list holds no buttons once it is
    // destroyed.
    HWND button = m_list.AddButton("Gone", 1)->GetSafeHwnd();
    m_list.DestroyWindow();
    EXPECT_FALSE(IsWindow(button));
    EXPECT_EQ(m_list.GetButtonCount(), 0);
}

} // namespace
