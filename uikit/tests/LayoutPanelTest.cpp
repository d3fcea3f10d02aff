/*
 * Checks where a layout panel puts its children and what it paints. MakePanel creates the panel at
 * (30, 40) in the host and sets its margins, the test adds children, and Resize then triggers the
 * layout. The children are windows of the host and not of the panel, so expected edges are written
 * as the panel's origin plus an offset within the panel.
 */
#include "uikit/UILayoutPanel.h"

#include "DialogsTestUtil.h"

#include <gtest/gtest.h>

using namespace dialogs_test;
using lum::user::PumpUntilIdle;

namespace {

class LayoutPanelTest : public ::testing::Test {
protected:
    void MakePanel(int orientation, int split)
    {
        UILayoutRecord record;
        record.orientation = orientation;
        record.leftMargin = 4;
        record.topMargin = 20;
        record.rightMargin = 4;
        record.bottomMargin = 4;
        // Made small: the tests' first resize lays the children out.
        ASSERT_TRUE(m_panel.Create(WS_VISIBLE, RECT { 30, 40, 40, 50 }, &m_host, 1));
        ASSERT_TRUE(m_panel.SetLayout(&record, split));
    }

    // The panel keeps its corner at (30, 40). The new size must differ from the current one, as
    // Windows sends no WM_SIZE for an unchanged size.
    void Resize(int width, int height)
    {
        m_panel.SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        PumpUntilIdle();
    }

    HostWindow m_host { 500, 400 };
    UILayoutPanel m_panel;
};

} // namespace

TEST_F(LayoutPanelTest, ChildrenArePlacedInTheAreaByTheirAnchors)
{
    MakePanel(-1, 0);
    PlainChild stretched(&m_host, RECT { 0, 0, 10, 30 });
    PlainChild corner(&m_host, RECT { 0, 0, 40, 20 });
    PlainChild wide(&m_host, RECT { 0, 0, 400, 20 });
    // Stretched across: the area's 4 to 296 less 2 on each side gives 6 to 294. The top is 20 + 3
    // = 23 and the height of 30 is kept.
    m_panel.AddChild(&stretched, 0x10, 2, 3, 2, 0);
    // Tied to the right and bottom edges: 296 - 5 = 291 and 196 - 5 = 191, from which the size of
    // 40 by 20 leads back to 251 and 171.
    m_panel.AddChild(&corner, 0x03, 0, 0, 5, 5);
    m_panel.AddChild(&wide, 0x04, 0, 0, 0, 0);
    POINT at { 7, 9 };
    // With no window, only a point is placed. It ends at 4 + 7 = 11 and 20 + 9 = 29, in panel
    // coordinates without the (30, 40).
    int rectIndex = m_panel.AddChild(nullptr, &at);
    Resize(300, 200);

    // The area is (4, 20, 296, 196) in the panel, which lies at (30, 40).
    EXPECT_EQ(EdgesOf(RectInParent(stretched)), (Edges { 30 + 6, 40 + 23, 30 + 294, 40 + 53 }));
    EXPECT_EQ(EdgesOf(RectInParent(corner)), (Edges { 30 + 251, 40 + 171, 30 + 291, 40 + 191 }));
    // Wider than the area: it keeps its width from the area's left edge.
    EXPECT_EQ(EdgesOf(RectInParent(wide)), (Edges { 30 + 4, 40 + 20, 30 + 404, 40 + 40 }));
    EXPECT_EQ(EdgesOf(m_panel.GetChild(rectIndex)->rect), (Edges { 11, 29, 11, 29 }));
    EXPECT_EQ(m_panel.GetChild(rectIndex + 1), nullptr);
}

TEST_F(LayoutPanelTest, ASplitValueLimitsTheAreaToItsFirstPixels)
{
    MakePanel(5, 120); // any orientation above 0 is a vertical split
    PlainChild child(&m_host, RECT { 0, 0, 10, 10 });
    // 0x30 fills the area in both directions, so the child's edges show the area itself.
    m_panel.AddChild(&child, 0x30, 0, 0, 0, 0);
    Resize(300, 200);
    // The split counts from the panel's edge and not from the margin: the area ends at 120, not at
    // 4 + 120.
    EXPECT_EQ(EdgesOf(RectInParent(child)), (Edges { 30 + 4, 40 + 20, 30 + 120, 40 + 196 }));

    UILayoutRecord horizontal;
    horizontal.orientation = 0;
    m_panel.SetLayout(&horizontal, 50);
    // 310 instead of 300, so that the size changes and the new layout is applied.
    Resize(310, 200);
    EXPECT_EQ(EdgesOf(RectInParent(child)), (Edges { 30, 40, 30 + 310, 40 + 50 }));
    EXPECT_FALSE(m_panel.SetLayout(nullptr, 0));
}

TEST_F(LayoutPanelTest, ChildrenAreRelativeToTheReferenceWindow)
{
    MakePanel(-1, 0);
    PlainChild reference(&m_host, RECT { 100, 100, 120, 120 });
    PlainChild child(&m_host, RECT { 0, 0, 10, 10 });
    m_panel.SetOwner(&reference);
    m_panel.AddChild(&child, 5, 6);
    Resize(300, 200);
    // The reference's corner (100, 100) replaces the panel's: 4 + 5 = 9 across and 20 + 6 = 26
    // down.
    EXPECT_EQ(EdgesOf(RectInParent(child)), (Edges { 100 + 9, 100 + 26, 100 + 19, 100 + 36 }));
}

TEST_F(LayoutPanelTest, PaintsTheBoxBelowATitleBand)
{
    MakePanel(-1, 0);
    m_panel.SetBkColor(RGB(250, 240, 230));
    m_panel.SetFrameColor(RGB(10, 20, 200));
    Resize(300, 200);
    m_panel.Invalidate();
    PumpUntilIdle();
    lum::user::WindowPixels pixels = lum::user::GrabWindowPixels(m_panel.m_hWnd);
    ASSERT_EQ(pixels.width, 300);
    EXPECT_EQ(pixels.ColorAt(150, 10), RGB(250, 240, 230)) << "the 19 pixels above the box";
    EXPECT_EQ(pixels.ColorAt(150, 100), RGB(10, 20, 200)) << "inside the box";

    m_panel.SetFrameInset(nullptr);
    m_panel.Invalidate();
    PumpUntilIdle();
    pixels = lum::user::GrabWindowPixels(m_panel.m_hWnd);
    EXPECT_EQ(pixels.ColorAt(150, 10), RGB(10, 20, 200)) << "without an inset the box fills the panel";
}
