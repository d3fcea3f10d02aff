// The photo grid of the first print step: the counts it starts from, clicks
// on the photo and the up and down buttons (held ones repeating), a count
// typed into the count box, a press released elsewhere, select and deselect
// all, the counts handed back, and what the parent hears.
#include "PrintUiTestSupport.h"

#include "print/ui/ImageSelectWnd.h"

#include "env/PrivateMessages.h"
#include "render/DataCacheManager.h"
#include "render/RenderCellTemplate.h"
#include "uikit/tests/UiTest.h"

#include <cstdlib>

namespace printuitest {
namespace {

// Runs a real grid window inside a popup parent that records messages, and checks counts, choices
// and layout after simulated mouse and key input. SetPhotos writes small photo files, fills the
// fixture's list and gives the grid the list's address, so the grid window has to exist first. The
// tests then find a point for a cell's area by hit testing, click it, and read the cells or the
// parent's last WM_ITEM_PICKED. The list is shared both ways, since ApplyCounts writes the grid's
// counts back into it.
class ImageSelectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp makes GoogleTest skip the test body, so the tests can rely
        // on both windows being there.
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "image select test", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100,
                                      360, 300, nullptr, nullptr));
        ASSERT_TRUE(m_grid.Create(CRect(0, 0, 360, 300), &m_parent, 0));
    }
    void TearDown() override
    {
        // The grid goes before its parent, and the pump lets leftover messages be handled while
        // the data cache manager still exists.
        m_grid.DestroyWindow();
        m_parent.DestroyWindow();
        lum::user::PumpUntilIdle();
        DestroyDataCacheManager();
    }
    // Three photos with the given counts.
    void SetPhotos(std::vector<int> counts)
    {
        const BYTE colours[][3] = { { 200, 40, 40 }, { 40, 160, 60 }, { 50, 70, 200 } };
        // Photos are appended and the list is not cleared, so a second call in one test would add
        // to the first set. The colours repeat from the fourth photo on.
        for (size_t i = 0; i < counts.size(); ++i)
            m_list.push_back({ WritePhoto(m_folder.Path(), "p" + std::to_string(i) + ".jpg", colours[i % 3][0],
                                          colours[i % 3][1], colours[i % 3][2]),
                               counts[i] });
        m_grid.SetPhotoList(&m_list);
        lum::user::PumpUntilIdle();
    }
    // A point of the cell's area, in the grid's client coordinates (the
    // tooltip area lies below the cell's rectangle).
    POINT AreaPoint(int cell, int area)
    {
        RenderCellPhotoSelect* c = m_grid.GetCell(cell);
        const RECT search = area == ImageSelectWnd::TipArea ? c->GetCountRect() : *c->GetItemRect();
        // Areas can overlap, so the search depends on the area numbers being the order in which a
        // press tests them. For area 0 the loop has nothing to rule out.
        return FindPoint(search, [&](POINT p) {
            // The first area that holds the point is the one a press finds.
            for (int earlier = 0; earlier < area; ++earlier)
                if (c->HitTest(&p, earlier))
                    return false;
            return c->HitTest(&p, area) != 0;
        });
    }
    void ClickArea(int cell, int area) { Click(m_grid.GetSafeHwnd(), AreaPoint(cell, area)); }
    int Count(int cell) { return m_grid.GetCell(cell)->GetCount(); }

    uitest::PrivateRegistry m_registry;
    uitest::TempFolder m_folder;
    Recorder m_parent { { WM_ITEM_PICKED } };
    ImageSelectWnd m_grid;
    PrintPhotoList m_list;
};

TEST_F(ImageSelectTest, TheListsCountsChooseTheCellsAndComeBack)
{
    SetPhotos({ 3, 0, 1 });
    EXPECT_EQ(Count(0), 3);
    EXPECT_TRUE(m_grid.GetCell(0)->IsSelected());
    EXPECT_FALSE(m_grid.GetCell(1)->IsSelected());
    EXPECT_EQ(Count(1), 0);
    EXPECT_EQ(m_grid.GetTotalCount(), 4);
    // Loading three photos, two of them with counts, tells the parent once and not once per photo.
    ASSERT_EQ(m_parent.Count(WM_ITEM_PICKED), 1);
    // The total is 4 here, so wParam is not the number of prints.
    EXPECT_EQ(m_parent.Last(WM_ITEM_PICKED)->wParam, 3u);
    EXPECT_EQ(m_parent.Last(WM_ITEM_PICKED)->lParam, 3);

    ClickArea(1, ImageSelectWnd::Photo);
    ClickArea(0, ImageSelectWnd::Photo);
    EXPECT_EQ(Count(1), 1) << "a newly chosen photo gets one print";
    EXPECT_TRUE(m_grid.GetMark(1));
    EXPECT_EQ(Count(0), 0);
    EXPECT_EQ(m_parent.Last(WM_ITEM_PICKED)->wParam, 0u) << "a release reports 0";
    // The two clicks have turned 3, 0, 1 into 0, 1, 1, and ApplyCounts has to run before the list
    // is compared with that.
    m_grid.ApplyCounts();
    EXPECT_EQ(m_list[0].selected, 0);
    EXPECT_EQ(m_list[1].selected, 1);
    EXPECT_EQ(m_list[2].selected, 1);

    m_grid.SelectAll();
    // From 0, 1, 1 the unchosen photo gains one print, which gives 3.
    EXPECT_EQ(m_grid.GetTotalCount(), 3);
    EXPECT_EQ(m_parent.Last(WM_ITEM_PICKED)->wParam, 3u);
    m_grid.DeselectAll();
    EXPECT_EQ(m_grid.GetTotalCount(), 0);
    EXPECT_EQ(m_parent.Last(WM_ITEM_PICKED)->wParam, 0u);
}

TEST_F(ImageSelectTest, UpAndDownStayWithinOneToAHundred)
{
    SetPhotos({ 100, 1, 0 });
    ClickArea(0, ImageSelectWnd::Up);
    EXPECT_EQ(Count(0), 100);
    ClickArea(0, ImageSelectWnd::Down);
    EXPECT_EQ(Count(0), 99);
    ClickArea(1, ImageSelectWnd::Down);
    EXPECT_FALSE(m_grid.GetCell(1)->IsSelected()) << "down from one leaves the choice";
    EXPECT_EQ(Count(1), 0);
    ClickArea(2, ImageSelectWnd::Down);
    EXPECT_EQ(Count(2), 0) << "down does nothing to a photo not chosen";
    ClickArea(2, ImageSelectWnd::Up);
    EXPECT_EQ(Count(2), 1) << "up chooses it";
    // Waits for the thumbnails, so that the saved picture shows the photos.
    EXPECT_TRUE(PumpUntil([&] {
        for (int i = 0; i < m_grid.GetCellCount(); ++i)
            if (!m_grid.GetCell(i)->IsImageReady())
                return false;
        return true;
    }));
    SavePicture(m_grid.GetSafeHwnd(), "image-select");
}

TEST_F(ImageSelectTest, APressReleasedOverAnotherCellChangesNothing)
{
    SetPhotos({ 2, 0, 0 });
    const HWND grid = m_grid.GetSafeHwnd();
    Press(grid, AreaPoint(0, ImageSelectWnd::Photo));
    lum::user::PumpUntilIdle();
    // The photo starts chosen with 2 prints, and the press alone already releases it, before the
    // button comes up.
    EXPECT_FALSE(m_grid.GetCell(0)->IsSelected()) << "the press shows the toggle";
    Release(grid, AreaPoint(1, ImageSelectWnd::Photo));
    lum::user::PumpUntilIdle();
    EXPECT_TRUE(m_grid.GetCell(0)->IsSelected());
    // The earlier 2 is not restored: undoing the release chooses the photo afresh, with one print.
    EXPECT_EQ(Count(0), 1) << "taken back as a new choice";
    EXPECT_FALSE(m_grid.GetCell(1)->IsSelected());

    Press(grid, AreaPoint(0, ImageSelectWnd::Up));
    Release(grid, AreaPoint(1, ImageSelectWnd::Up));
    lum::user::PumpUntilIdle();
    EXPECT_EQ(Count(0), 1);
    EXPECT_FALSE(m_grid.GetCell(0)->GetButtonState(0));
}

TEST_F(ImageSelectTest, ACountIsTypedIntoTheCountBox)
{
    SetPhotos({ 0, 4, 0 });
    ClickArea(0, ImageSelectWnd::CountBox);
    EXPECT_EQ(Count(0), 1) << "a click into the box chooses the photo";
    // The first digit replaces the 1 that the click put there. If it were appended, the box would
    // hold 11 and the next digit would be refused.
    Key('1', U"1");
    Key('2', U"2");
    EXPECT_EQ(Count(0), 12);
    EXPECT_EQ(m_parent.Last(WM_ITEM_PICKED)->wParam, 3u);
    Key(VK_NUMPAD3, U"3");
    EXPECT_EQ(Count(0), 12) << "two digits at most";
    Key(VK_BACK);
    EXPECT_EQ(Count(0), 1);
    Key(VK_BACK);
    EXPECT_EQ(Count(0), 1) << "0 is shown as one print";
    // The box was emptied and only shows 1, so the 7 gives 7 and not 17.
    Key('7', U"7");
    EXPECT_EQ(Count(0), 7);
    EXPECT_EQ(Count(1), 4) << "only the box clicked";

    ClickArea(1, ImageSelectWnd::Photo); // elsewhere: the typing ends
    // The count has one digit, so there is room for another: if the box still took keys, it would
    // become 75.
    Key('5', U"5");
    EXPECT_EQ(Count(0), 7);
}

TEST_F(ImageSelectTest, AHeldUpButtonRepeats)
{
    SetPhotos({ 1, 0, 0 });
    const HWND grid = m_grid.GetSafeHwnd();
    const POINT up = AreaPoint(0, ImageSelectWnd::Up);
    lum::user::InjectMouse(WM_MOUSEMOVE, Screen(grid, up));
    Press(grid, up);
    PumpFor(300);
    EXPECT_EQ(Count(0), 1) << "nothing before half a second";
    // With the first wait the button is held for about 1200 ms, past the repeats due at 500, 700,
    // 900 and 1100 ms.
    PumpFor(900);
    Release(grid, up);
    lum::user::PumpUntilIdle();
    // 500 ms, then every 200 ms, then the release: 1 + 1 + 3 + 1 on time.
    EXPECT_GE(Count(0), 4);
    // On time the count is 6, so the bounds allow for two steps too few or one too many when
    // timers run late.
    EXPECT_LE(Count(0), 7);
    EXPECT_FALSE(m_grid.GetCell(0)->GetButtonState(0));
}

TEST_F(ImageSelectTest, TheCellsAndTheirRenderItemsGoWithTheWindow)
{
    SetPhotos({ 2, 0, 1 });
    DataCacheManager* manager = GetDataCacheManager();
    std::vector<std::pair<int, const WrapCore*>> items;
    for (int i = 0; i < m_grid.GetCellCount(); ++i) {
        const WrapCore* item = m_grid.GetCell(i)->GetItem();
        // Ids and addresses are kept now because the cells go with the window. Later the addresses
        // serve just as keys for HoldsItem and are not dereferenced here.
        items.emplace_back(item->GetId(), item);
        EXPECT_TRUE(manager->HoldsItem(item->GetId(), item));
    }
    // The render manager may be torn down right after the windows.
    m_grid.DestroyWindow();
    EXPECT_EQ(m_grid.GetCellCount(), 0);
    // A thumbnail still being made lets go of its item when it is done.
    for (const auto& held : items)
        EXPECT_TRUE(PumpUntil([&] { return !manager->HoldsItem(held.first, held.second); }))
            << "item " << held.first << " is still held";
}

TEST_F(ImageSelectTest, TheTooltipAreaShowsTheWindowsTipOverIt)
{
    // The window from SetUp is replaced so that tooltips are enabled before the new one is
    // created.
    m_grid.DestroyWindow();
    m_grid.EnableToolTips(TRUE, TRUE);
    ASSERT_TRUE(m_grid.Create(CRect(0, 0, 360, 300), &m_parent, 0));
    SetPhotos({ 2, 0, 0 });
    m_grid.SetToolTipText("Marked photos print first");
    const HWND grid = m_grid.GetSafeHwnd();
    const HWND tip = m_grid.GetToolTip().GetSafeHwnd();
    ASSERT_TRUE(tip);

    lum::user::InjectMouse(WM_MOUSEMOVE, Screen(grid, AreaPoint(0, ImageSelectWnd::TipArea)));
    ASSERT_TRUE(PumpTranslatedUntil([&] { return m_grid.IsTipShown() != FALSE; }));
    ASSERT_TRUE(IsWindowVisible(tip));
    RECT shown {}, area = m_grid.GetCell(0)->GetCountRect();
    GetWindowRect(tip, &shown);
    // Converts the rectangle's two corners from client to screen coordinates, the ones
    // GetWindowRect uses.
    MapWindowPoints(grid, nullptr, reinterpret_cast<POINT*>(&area), 2);
    EXPECT_LE(std::abs(shown.left - area.left), 4) << "placed over the tooltip area";
    EXPECT_LE(std::abs(shown.top - area.top), 4);
    EXPECT_GT(shown.right - shown.left, 100) << "wide enough for its text";
    EXPECT_GT(InkOf(tip), 30) << "the text is drawn";
    lum::user::SaveTestPicture(lum::user::GrabWindowPixels(tip), "print-image-select-tooltip");

    // Over a photo there is nothing to tell.
    lum::user::InjectMouse(WM_MOUSEMOVE, Screen(grid, AreaPoint(1, ImageSelectWnd::Photo)));
    EXPECT_TRUE(PumpTranslatedUntil([&] { return !IsWindowVisible(tip); }));
    // The condition stays false, so this pumps for the full 400 ms and gives a late tip the chance
    // to reappear before the last check.
    PumpTranslatedUntil([] { return false; }, 400);
    EXPECT_FALSE(IsWindowVisible(tip)) << "no tip over the photo";
}

TEST_F(ImageSelectTest, AWindowNarrowerThanACellPlacesNothing)
{
    // At 118 pixels no column fits and the cells get empty rectangles; one pixel more is enough
    // for a column.
    m_grid.MoveWindow(0, 0, 106 + 12, 300, TRUE);
    SetPhotos({ 1, 1 });
    EXPECT_TRUE(::IsRectEmpty(m_grid.GetCell(0)->GetItemRect()));
    m_grid.MoveWindow(0, 0, 106 + 13, 300, TRUE);
    lum::user::PumpUntilIdle();
    // The second cell lies in the second row, which shows that the resize alone laid the cells out
    // again.
    EXPECT_EQ(m_grid.GetCell(1)->GetItemRect()->top, 141) << "one column";
}

} // namespace
} // namespace printuitest
