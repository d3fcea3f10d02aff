// The page bar below the preview: cells laid out from the first visible
// entry, a far page scrolled into view two entries at a time, a click that
// selects only when pressed and released on one cell, the buttons enabled by
// what the row can do, and the choice passed on to the scene.
#include "PrintUiTestSupport.h"

#include "print/ui/PrintMessages.h"
#include "print/ui/UIPageNavBar.h"

#include "uikit/UIBitmapButton.h"
#include "uikit/tests/UiTest.h"

namespace printuitest {
namespace {

// Runs a real page bar inside a popup parent that records WM_PRINT_PAGE_SELECTED. SetUp makes only
// the parent, so a test calls MakeBar before touching the selector or the buttons. The tests then
// drive the bar through SelectPage, injected mouse input or a resize, and read back the first
// visible entry, the cell rectangles and the button states. A choice reaches the parent as a
// posted message, so the queue is pumped before messages are counted.
class PageNavBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "page bar test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100,
                                      400, 120, nullptr, nullptr));
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed, and then no bar exists. The child goes before its
        // parent, and the pump afterwards drains what both left in the queue.
        if (m_bar.GetSafeHwnd())
            m_bar.DestroyWindow();
        m_parent.DestroyWindow();
        lum::user::PumpUntilIdle();
    }
    // A bar whose selector is `selectorWidth` wide, with `pages` single entries.
    void MakeBar(int selectorWidth, int pages)
    {
        // The 100 pixels beyond the selector belong to the buttons, so selectorWidth alone decides
        // how many cells fit: 110 gives five cells, 22 pixels for each.
        ASSERT_TRUE(m_bar.Create(CRect(10, 40, 10 + selectorWidth + 100, 40 + 27), &m_parent, 0));
        for (int i = 0; i < pages; ++i)
            m_bar.AddPage(i + 1, -1);
        // Pump first, then clear: a message still queued from building the bar would otherwise be
        // counted by the test.
        lum::user::PumpUntilIdle();
        m_parent.heard.clear();
    }
    UIPageSelector& Selector() { return m_bar.GetSelector(); }
    POINT CellMiddle(int entry)
    {
        // Cells are indexed from the first visible entry: with entry 5 first, entry 7 is cell 2.
        // An entry scrolled out of view makes at() throw, a negative difference included, since it
        // turns into a huge size_t.
        const CRect& cell = Selector().GetCellRects().at(size_t(entry - Selector().GetFirstVisible()));
        return cell.CenterPoint();
    }
    std::vector<BOOL> ButtonStates()
    {
        // The order is previous page, next page, scroll back, scroll forward; the expected lists
        // below rely on it.
        std::vector<BOOL> states;
        for (int i = 0; i < 4; ++i)
            states.push_back(m_bar.GetButton(i)->IsEnabled());
        return states;
    }

    // Declared first, so it is in place before the windows are constructed and outlives them.
    uitest::PrivateRegistry m_registry;
    Recorder m_parent { { WM_PRINT_PAGE_SELECTED } };
    UIPageNavBar m_bar;
};

TEST_F(PageNavBarTest, AFarPageIsScrolledIntoViewTwoEntriesAtATime)
{
    MakeBar(110, 20);
    ASSERT_EQ(Selector().GetCellRects().size(), 5u) << "five cells fit";
    EXPECT_TRUE(Selector().HasOverflow());
    Selector().SelectPage(7);
    // The first step from 0 moves one entry, the later ones two. With 3 first, the cells show 3 to
    // 7 and page 7 sits in the last one, which does not count as in view, so the row moves on to
    // 5.
    EXPECT_EQ(Selector().GetScrollTrail(), (std::vector<int> { 0, 1, 3, 5 }));
    EXPECT_EQ(Selector().GetCurrentPage(), 7);
    EXPECT_LT(7, Selector().GetFirstVisible() + int(Selector().GetCellRects().size()) - 1) << "not in the last cell";
    lum::user::PumpUntilIdle();
    ASSERT_EQ(m_parent.Count(WM_PRINT_PAGE_SELECTED), 1);
    EXPECT_EQ(m_parent.Last(WM_PRINT_PAGE_SELECTED)->wParam, 7u);
    EXPECT_EQ(HWND(m_parent.Last(WM_PRINT_PAGE_SELECTED)->lParam), m_bar.GetSafeHwnd()) << "passed on by the bar";

    Selector().SelectPage(7);
    Selector().SelectPage(99); // clamped to the last entry
    lum::user::PumpUntilIdle();
    EXPECT_EQ(m_parent.Count(WM_PRINT_PAGE_SELECTED), 2) << "the current page posts nothing";
    EXPECT_EQ(Selector().GetCurrentPage(), 19);
    Selector().SelectPage(2);
    // With 3 first, entry 2 would still be hidden, so one more step back is needed; 1 puts it in
    // the second cell.
    EXPECT_EQ(Selector().GetFirstVisible(), 1) << "back in twos, never below 0";
    lum::user::PumpUntilIdle();
    SavePicture(m_bar.GetSafeHwnd(), "page-bar");
}

TEST_F(PageNavBarTest, AClickSelectsOnlyWhenPressedAndReleasedOnOneCell)
{
    MakeBar(110, 20);
    const HWND selector = Selector().GetSafeHwnd();
    Press(selector, CellMiddle(2));
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Selector().GetPressed(), 2);
    Release(selector, CellMiddle(3));
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Selector().GetPressed(), -1);
    EXPECT_EQ(Selector().GetCurrentPage(), 0);
    EXPECT_EQ(m_parent.Count(WM_PRINT_PAGE_SELECTED), 0);

    Click(selector, CellMiddle(3));
    EXPECT_EQ(Selector().GetCurrentPage(), 3);
    ASSERT_EQ(m_parent.Count(WM_PRINT_PAGE_SELECTED), 1);
    EXPECT_EQ(m_parent.Last(WM_PRINT_PAGE_SELECTED)->wParam, 3u);
    // Entry 3 is the fourth of the cells 0 to 4, so choosing it scrolls nothing: scroll back stays
    // off while entries beyond the fifth keep scroll forward on.
    EXPECT_EQ(ButtonStates(), (std::vector<BOOL> { TRUE, TRUE, FALSE, TRUE }));
}

TEST_F(PageNavBarTest, TheButtonsFollowWhatTheRowCanDo)
{
    MakeBar(110, 0);
    EXPECT_TRUE(Selector().GetCellRects().empty());
    EXPECT_EQ(ButtonStates(), (std::vector<BOOL> { FALSE, FALSE, FALSE, FALSE })) << "no pages";
    // MakeBar creates the window on the same m_bar again, so the empty one has to go first.
    m_bar.DestroyWindow();

    MakeBar(110, 6);
    EXPECT_EQ(ButtonStates(), (std::vector<BOOL> { FALSE, TRUE, FALSE, TRUE }));
    Click(m_bar.GetButton(1)->GetSafeHwnd(), POINT { 11, 12 }); // next page
    EXPECT_EQ(Selector().GetCurrentPage(), 1);
    EXPECT_EQ(m_parent.Count(WM_PRINT_PAGE_SELECTED), 1);
    Click(m_bar.GetButton(3)->GetSafeHwnd(), POINT { 11, 12 }); // scroll forward
    EXPECT_EQ(Selector().GetFirstVisible(), 1);
    EXPECT_EQ(Selector().GetCurrentPage(), 1) << "scrolling leaves the page";
    // The row now shows entries 1 to 5, so scroll back comes on. Page 1 has neighbours on both
    // sides, which keeps both page buttons on.
    EXPECT_EQ(ButtonStates(), (std::vector<BOOL> { TRUE, TRUE, TRUE, Selector().HasOverflow() }));
    Click(m_bar.GetButton(2)->GetSafeHwnd(), POINT { 11, 12 }); // scroll back
    EXPECT_EQ(Selector().GetFirstVisible(), 0);
    Click(m_bar.GetButton(0)->GetSafeHwnd(), POINT { 11, 12 }); // previous page
    EXPECT_EQ(Selector().GetCurrentPage(), 0);
    EXPECT_FALSE(m_bar.GetButton(0)->IsEnabled());
    lum::user::PumpUntilIdle();
    SavePicture(m_bar.GetSafeHwnd(), "page-bar-six");
}

// The print window made narrower keeps the page shown in the preview in view
// in its row; made wider again, the row shows from the first page once they fit.
TEST_F(PageNavBarTest, TheCurrentPageStaysInViewWhenTheBarIsResized)
{
    MakeBar(220, 20);
    Selector().SelectPage(8);
    // Page 8 is the ninth of ten cells, just short of the last one, so selecting it does not
    // scroll.
    ASSERT_EQ(Selector().GetFirstVisible(), 0) << "ten cells fit";
    lum::user::PumpUntilIdle();
    m_parent.heard.clear();
    const auto inView = [this] {
        const int first = Selector().GetFirstVisible();
        const int cells = int(Selector().GetCellRects().size());
        // The last cell is left out here too: with five cells and entry 4 first, page 8 would be
        // in the last cell and fail.
        return first <= 8 && 8 < first + cells - 1;
    };
    m_bar.SetWindowPos(nullptr, 0, 0, 110 + 100, 27, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    lum::user::PumpUntilIdle();
    ASSERT_EQ(Selector().GetCellRects().size(), 5u);
    EXPECT_TRUE(inView()) << "first visible " << Selector().GetFirstVisible();
    EXPECT_EQ(Selector().GetCurrentPage(), 8);
    EXPECT_TRUE(Selector().CanScrollBack());
    SavePicture(m_bar.GetSafeHwnd(), "page-bar-narrowed");

    // 500 pixels have room for 22 cells of 22 pixels, more than the twenty entries, so both scroll
    // buttons end up off.
    m_bar.SetWindowPos(nullptr, 0, 0, 500 + 100, 27, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Selector().GetFirstVisible(), 0) << "all twenty fit";
    EXPECT_FALSE(Selector().HasOverflow());
    EXPECT_EQ(Selector().GetCellRects().size(), 20u);
    EXPECT_EQ(Selector().GetCurrentPage(), 8);
    EXPECT_EQ(ButtonStates(), (std::vector<BOOL> { TRUE, TRUE, FALSE, FALSE }));
    EXPECT_EQ(m_parent.Count(WM_PRINT_PAGE_SELECTED), 0) << "resizing chooses no page";
}

} // namespace
} // namespace printuitest
