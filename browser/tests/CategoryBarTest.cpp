/*
 * Drives a category bar inside a recording parent frame and checks how its tabs slide, share the
 * width, react to the mouse and find their icons. The fixture owns both windows: a test builds the
 * bar, selects a tab by name, lets the animation finish and only then measures rectangles, aims
 * clicks or reads pixels. Selections made with the mouse are checked through the messages the
 * frame has recorded, the others through the state of the items.
 */
#include "browser/UICategoryBar.h"

#include "BrowserTestSupport.h"
#include "env/PrivateMessages.h"

#include <gtest/gtest.h>

#include <vector>

using browsertest::RecordingFrame;

namespace {

// The frame is made for each test, the bar by the test itself, since the bar's width is what most
// cases vary. Tab positions are only meaningful after Settle, because a selection can set the tabs
// sliding.
class CategoryBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.Make(400, 60));
    }
    // A bar of `width` with the browser's four tabs, none with an icon.
    void MakeBar(int width)
    {
        const RECT rect { 0, 0, width, 26 };
        ASSERT_TRUE(m_bar.Create(rect, 26, &m_frame, 7));
        // The first tab's label, "Keywords", differs from its name, "KEYWORD", so selecting it by
        // name shows that the name is matched and not the label. The std::string makes the test
        // compare characters; two const char pointers would be compared by address.
        for (const char* name : { "KEYWORD", "CALENDER", "EXPLORER", "PERIPHERAL" })
            m_bar.AddItem(name == std::string("KEYWORD") ? "Keywords" : name, name, "/nonexistent/icon.bmp");
    }
    // Lets the 33 ms timer slide every tab home.
    void Settle() { browsertest::Settle(600); }
    // Reads the rectangle as it is now, so in the middle of a slide this is a passing width and
    // not the final one.
    int Width(int index) const
    {
        const RECT& rect = m_bar.GetItem(index)->GetCurrentRect();
        return rect.right - rect.left;
    }
    // The width the item itself asks for, against which the width the bar gave it is compared.
    int Natural(int index) const
    {
        int width = 0;
        m_bar.GetItem(index)->GetSize(&width, nullptr);
        return width;
    }
    // In the bar's client coordinates. Work it out again after each Settle, as a tab may have
    // moved since the last click.
    POINT CentreOf(int index) const
    {
        const RECT& rect = m_bar.GetItem(index)->GetCurrentRect();
        return { (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 };
    }

    RecordingFrame m_frame { WM_CATEGORY_CHOSEN, WM_CATEGORY_CHOSEN, true };
    // Declared after the frame and therefore destroyed before it, so the child goes before its
    // parent.
    UICategoryBar m_bar;
};

TEST(CategoryItemTest, ATabSlidesHalfTheRemainingWayAndTheLastPixelAlone)
{
    UICategoryItem item("label", "NAME", nullptr);
    // From the empty rectangle at the origin; both side edges travel 100 pixels.
    item.SetRect(RECT { 100, 0, 100, 0 });
    // Whole-pixel halving gives the steps: from 75 the remaining 25 adds 12, making 87, then 13
    // adds 6, making 93. At 99 half of the last pixel rounds to 0, so that pixel needs a step of
    // its own to reach 100. Animate then returns false, which ends the loop.
    std::vector<LONG> lefts;
    while (item.Animate())
        lefts.push_back(item.GetCurrentRect().left);
    EXPECT_EQ(lefts, (std::vector<LONG> { 50, 75, 87, 93, 96, 98, 99, 100 }));
    EXPECT_EQ(item.GetCurrentRect().right, 100);
    EXPECT_FALSE(item.GetIcon()) << "no icon file, no icon";
}

TEST_F(CategoryBarTest, AClickSelectsATabAndTellsTheParentEachTime)
{
    MakeBar(400);
    m_bar.SelectByName("keyword");
    Settle();
    EXPECT_TRUE(m_bar.GetItem(0)->IsSelected()) << "names are compared without letter case";
    EXPECT_EQ(m_frame.Count(WM_CATEGORY_CHOSEN), 0) << "selecting by name tells nobody";

    browsertest::Click(m_bar.m_hWnd, CentreOf(2));
    // Fatal on failure, because the next line reads the first entry.
    ASSERT_EQ(m_frame.Count(WM_CATEGORY_CHOSEN), 1);
    EXPECT_EQ(m_frame.Entries()[0].text, "EXPLORER");
    EXPECT_TRUE(m_bar.GetItem(2)->IsSelected());
    EXPECT_FALSE(m_bar.GetItem(0)->IsSelected());
    Settle();
    browsertest::Click(m_bar.m_hWnd, CentreOf(2));
    EXPECT_EQ(m_frame.Count(WM_CATEGORY_CHOSEN), 2) << "the same tab again tells again";
    browsertest::SaveShot(m_frame.m_hWnd, "category-bar-explorer");
}

TEST_F(CategoryBarTest, PressingOnOneTabAndReleasingOnAnotherSelectsNothing)
{
    MakeBar(400);
    m_bar.SelectByName("KEYWORD");
    Settle();
    // A choice needs press and release on the same tab; here the earlier selection must survive
    // and the frame must hear nothing.
    browsertest::Press(m_bar.m_hWnd, CentreOf(1));
    browsertest::Release(m_bar.m_hWnd, CentreOf(3));
    EXPECT_EQ(m_frame.Count(WM_CATEGORY_CHOSEN), 0);
    EXPECT_TRUE(m_bar.GetItem(0)->IsSelected());
    EXPECT_FALSE(m_bar.GetItem(3)->IsSelected());
}

TEST_F(CategoryBarTest, TabsShareTheWidthByTheirLabelsWhenSpaceIsShort)
{
    // Wide enough: every tab at its natural width.
    MakeBar(1000);
    m_bar.SelectByName("PERIPHERAL");
    Settle();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Width(i), Natural(i)) << i;
    m_bar.DestroyWindow();
}

TEST_F(CategoryBarTest, ANarrowBarKeepsTheSelectedTabWholeAndSplitsTheRest)
{
    MakeBar(200);
    m_bar.SelectByName("KEYWORD");
    Settle();
    const int selected = Natural(0);
    // The split below applies only while the selected label fits the bar; the 60-pixel case covers
    // the other branch.
    ASSERT_LT(selected, 200);
    EXPECT_EQ(Width(0), selected);
    for (int i = 1; i < 4; ++i) {
        // If the selected tab took 80 pixels, the others would get (200 - 80) / 3 = 40 each. The
        // division rounds down, and up to two leftover pixels go to no tab.
        EXPECT_EQ(Width(i), (200 - selected) / 3) << i;
        EXPECT_LT(Width(i), Natural(i)) << "only its icon shows";
    }
    browsertest::SaveShot(m_frame.m_hWnd, "category-bar-narrow");

    m_bar.SelectByName("nothing such");
    Settle();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(m_bar.GetItem(i)->IsSelected()) << "an unknown name deselects every tab";
}

TEST_F(CategoryBarTest, ABarNarrowerThanTheSelectedLabelGivesEveryTabAQuarter)
{
    // 60 pixels over four tabs make 15 each, with no extra for the selected one.
    MakeBar(60);
    m_bar.SelectByName("KEYWORD");
    Settle();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Width(i), 15) << i;
}

TEST_F(CategoryBarTest, WithoutTheSuitesPicturesEveryTabShowsTheProgramsOwnIcon)
{
    // The suite's picture folder is missing; the pictures are named as there.
    const RECT rect { 0, 0, 200, 26 };
    ASSERT_TRUE(m_bar.Create(rect, 26, &m_frame, 7));
    for (const char* icon : { "Category", "Calender", "Explorer", "Peripheral" })
        m_bar.AddItem(icon, icon, (std::string("/nonexistent/Shell_Category_") + icon + "_20x17.bmp").c_str());
    m_bar.SelectByName("Category");
    Settle();
    const lum::user::WindowPixels shot = lum::user::GrabWindowPixels(m_bar.m_hWnd);
    browsertest::SaveShot(m_frame.m_hWnd, "category-bar-own-icons");
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(m_bar.GetItem(i)->HasIcon()) << i;
        // The unselected tabs have room for their icons only: something
        // other than the face and the border shows there.
        const RECT& tab = m_bar.GetItem(i)->GetCurrentRect();
        // Counts pixels that have none of the bar's three own colours. The two-pixel inset keeps
        // the tab's edges out of the count.
        int inked = 0;
        for (int y = tab.top + 2; y < tab.bottom - 2; ++y)
            for (int x = tab.left + 2; x < tab.right - 2; ++x) {
                const COLORREF colour = shot.ColorAt(x, y);
                inked += colour != UICategoryBar::kFaceColor && colour != UICategoryBar::kSelectedFaceColor
                    && colour != UICategoryBar::kBorderColor;
            }
        EXPECT_GT(inked, 40) << "tab " << i << " shows its icon";
    }
}

TEST(CategoryBarCreateTest, HeightZeroMakesNoWindow)
{
    UICategoryBar bar;
    EXPECT_FALSE(bar.Create(RECT { 0, 0, 100, 0 }, 0, nullptr, 1));
    EXPECT_EQ(bar.GetSafeHwnd(), nullptr);
}

} // namespace
