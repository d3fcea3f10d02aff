/*
 * Creates a view mode header in a recording parent window, then checks where its buttons sit and
 * which commands real clicks send up. Input is injected and pumped before the parent's recorded
 * messages are read.
 */
#include "uikit/UIViewModeHeader.h"

#include "DialogsTestUtil.h"
#include "UiTest.h"
#include "uikit/UIBitmapButton.h"

#include <gtest/gtest.h>

using namespace dialogs_test;
using lum::user::PumpUntilIdle;

namespace {

class ViewModeHeaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_parent.MoveWindow(0, 0, 400, 100);
        m_parent.ShowWindow(SW_SHOW);
        ASSERT_TRUE(m_header.Create(RECT { 10, 10, 310, 33 }, &m_parent, 4));
        PumpUntilIdle();
    }

    // Destruction runs in reverse, so the header goes before its parent and the parent before the
    // host.
    HostWindow m_host { 500, 200 };
    MessageRecorder m_parent { &m_host };
    UIViewModeHeader m_header;
};

} // namespace

TEST_F(ViewModeHeaderTest, TheButtonsSitAtTheRightEndAndTheTitleStopsBeforeThem)
{
    for (int mode = 0; mode < UIViewModeHeader::kModeCount; ++mode) {
        UIBitmapButton* button = m_header.GetViewButton(mode);
        ASSERT_NE(button, nullptr);
        // The header is 300 wide and the buttons are 19 wide, 5 from the right end: mode 3 starts
        // at 276 and mode 0 at 219.
        const int x = 300 - 5 - 19 - (3 - mode) * 19;
        EXPECT_EQ(EdgesOf(RectInParent(*button)), (Edges { x, 2, x + 19, 21 })) << "mode " << mode;
    }
    // The margin covers the four buttons and the gap: 4 * 19 + 5 = 81.
    EXPECT_EQ(m_header.GetTextMargins(0).right, 81);
    EXPECT_EQ(m_header.GetLineRect(0).right, 300 - 3 - 81);
    EXPECT_EQ(m_header.GetViewButton(4), nullptr);
}

TEST_F(ViewModeHeaderTest, AClickTellsTheParentAndLeavesOnlyThatButtonOn)
{
    m_header.SetViewMode(0);
    uitest::Click(m_header.GetViewButton(2)->m_hWnd, { 9, 9 });
    PumpUntilIdle();

    auto commands = m_parent.Of(WM_COMMAND);
    // Exactly one command, so setting the mode from code above sent none.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, 703u);
    EXPECT_EQ(commands[0].lParam, 0);
    for (int mode = 0; mode < UIViewModeHeader::kModeCount; ++mode)
        EXPECT_EQ(m_header.GetViewButton(mode)->IsOn() != FALSE, mode == 2) << "mode " << mode;
}

TEST_F(ViewModeHeaderTest, ADisabledViewButtonSendsNothing)
{
    m_header.EnableViewButton(1, FALSE);
    EXPECT_FALSE(m_header.GetViewButton(1)->IsEnabled());
    uitest::Click(m_header.GetViewButton(1)->m_hWnd, { 9, 9 });
    PumpUntilIdle();
    EXPECT_TRUE(m_parent.Of(WM_COMMAND).empty());
    m_header.EnableViewButton(9, FALSE); // no such mode: nothing happens
}
