/*
 * Tests a splitter window that divides its client area into two regions with a bar between them
 * and places panes, windows or plain rectangles, in those regions. The usual path is to build a
 * splitter on the host, add panes, resize it so that the layout runs, and compare edges, bar
 * positions or pixels with values worked out by hand. Pane windows are children of the host, so
 * their expected edges include the splitter's offset of (10, 10). Regions, rectangle panes and
 * mouse points count from the splitter's own client corner.
 */
#include "uikit/UISplitterWnd.h"

#include "DialogsTestUtil.h"
#include "UiTest.h"
#include "env/RegKey.h"
#include "uikit/CScrollWnd.h"
#include "uikit/UITheme.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace dialogs_test;
using lum::user::PumpUntilIdle;

namespace {

// Bottom comes before right here, unlike in a RECT, so Record(-1, 5, 4, 6, 5) means top 4, bottom
// 6 and right 5. Orientation 1 gives a vertical bar, 0 a horizontal one and -1 a single region
// without a bar. Fields not set here are left to the record's own initialisers, and tests assign
// the ones they need afterwards.
UILayoutRecord Record(int orientation, int left, int top, int bottom, int right)
{
    UILayoutRecord r;
    r.orientation = orientation;
    r.leftMargin = left;
    r.topMargin = top;
    r.bottomMargin = bottom;
    r.rightMargin = right;
    r.barThickness = 12;
    r.cornerRadius = 4;
    return r;
}

class SplitterTest : public ::testing::Test {
protected:
    // Made small: the tests' first resize lays the panes out.
    std::unique_ptr<UISplitterWnd> MakeSplitter(const UILayoutRecord& record, int position,
                                                const std::string& valueName = {})
    {
        auto splitter = std::make_unique<UISplitterWnd>();
        // The name has to be set before the layout: a saved position is expected to be in force
        // already when this helper returns.
        splitter->SetValueName(valueName);
        EXPECT_TRUE(splitter->Create(WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, RECT { 10, 10, 20, 20 }, &m_host,
                                     100));
        EXPECT_TRUE(splitter->SetLayout(&record, position));
        return splitter;
    }

    // Drags the bar of a vertical splitter from its middle to client x `to`.
    void DragVerticalBar(UISplitterWnd& splitter, int to)
    {
        // The bar's left edge lands on the pointer and the grab offset is not kept: a bar at 200
        // is grabbed at 206, and dropping it at 321 gives position 321, not 315.
        int grab = splitter.GetBarPosition() + splitter.GetLayout().barThickness / 2;
        uitest::MouseMove(splitter.m_hWnd, { grab, 100 });
        uitest::MouseDown(splitter.m_hWnd, { grab, 100 });
        uitest::MouseMove(splitter.m_hWnd, { to, 100 }, MK_LBUTTON);
        uitest::MouseUp(splitter.m_hWnd, { to, 100 });
    }

    static void Resize(CWnd& wnd, int width, int height)
    {
        // SWP_NOMOVE keeps the splitter at (10, 10), on which the expected host coordinates
        // depend.
        wnd.SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        PumpUntilIdle();
    }

    // Members are built in the order of declaration and destroyed in reverse, so this one is in
    // place before the host window exists and outlives it.
    uitest::PrivateRegistry m_registry;
    HostWindow m_host { 700, 500 };
};

} // namespace

// With orientation -1 the bar position of 200 has no effect. The area is 600 by 400 less the
// margins, (5, 4, 595, 394), and adding the splitter's offset of 10 gives the pane's (15, 14, 605,
// 404).
TEST_F(SplitterTest, SingleRegionPlacesPanesWithinTheMarginsAndHasNoBar)
{
    auto splitter = MakeSplitter(Record(-1, 5, 4, 6, 5), 200);
    PlainChild pane(&m_host, RECT { 0, 0, 50, 50 });
    splitter->AddPane(&pane, 0x30, 0);
    Resize(*splitter, 600, 400);

    // The splitter lies at (10, 10) of the host.
    EXPECT_EQ(EdgesOf(RectInParent(pane)), (Edges { 15, 14, 605, 404 }));
    RECT first {}, second {};
    // Both region numbers stay valid without a bar and name the same area; only the number past
    // them is refused.
    ASSERT_TRUE(splitter->GetRegionRect(0, &first));
    ASSERT_TRUE(splitter->GetRegionRect(1, &second));
    EXPECT_EQ(EdgesOf(first), EdgesOf(second));
    EXPECT_FALSE(splitter->GetRegionRect(2, &first));

    uitest::MouseDown(splitter->m_hWnd, { 200, 2 });
    uitest::MouseUp(splitter->m_hWnd, { 200, 2 });
    EXPECT_FALSE(splitter->IsDragging());
    EXPECT_EQ(::GetCapture(), nullptr);
}

// The anchor bits show in the results: 0x10 stretches the width only, 0x30 fills the region, 0x01
// holds the right edge, 0x02 the bottom edge, and 0x0C centres both ways. A pane that is not
// stretched keeps the size it was created with.
TEST_F(SplitterTest, PanesFollowTheirAnchorsInTheirRegions)
{
    // Vertical bar at 200, 12 wide: the first region is (5, 5, 200, 395), the second (212, 5, 595, 395).
    auto splitter = MakeSplitter(Record(1, 5, 5, 5, 5), 200);
    PlainChild header(&m_host, RECT { 0, 0, 40, 30 });
    PlainChild list(&m_host, RECT { 0, 0, 40, 30 });
    PlainChild button(&m_host, RECT { 0, 0, 40, 30 });
    PlainChild centred(&m_host, RECT { 0, 0, 400, 30 });
    splitter->AddPane(&header, 0x10, 0);
    // The four margins run left, top, right, bottom. The 24 here lowers the list's top from 5 to
    // 29.
    splitter->AddPaneWithMargins(&list, 0x30, 1, 0, 24, 0, 0, FALSE, 0);
    splitter->AddPaneWithMargins(&button, 0x03, 1, 0, 0, 8, 6, FALSE, 0);
    splitter->AddPane(&centred, 0x0C, 1);
    RECT rectPane { 0, 0, 20, 20 };
    int rectIndex = splitter->AddRectPane(rectPane, 0x01, 0);
    Resize(*splitter, 600, 400);

    const int x0 = 10, y0 = 10; // the splitter's place in the host
    EXPECT_EQ(EdgesOf(RectInParent(header)), (Edges { x0 + 5, y0 + 5, x0 + 200, y0 + 35 }));
    EXPECT_EQ(EdgesOf(RectInParent(list)), (Edges { x0 + 212, y0 + 5 + 24, x0 + 595, y0 + 395 }));
    // The margins of 8 and 6 pull the right edge from 595 to 587 and the bottom from 395 to 389.
    // The size of 40 by 30 then gives left 547 and top 359.
    EXPECT_EQ(EdgesOf(RectInParent(button)), (Edges { x0 + 547, y0 + 359, x0 + 587, y0 + 389 }));
    // Wider than its 383-pixel region: it starts at the region's left edge.
    EXPECT_EQ(EdgesOf(RectInParent(centred)), (Edges { x0 + 212, y0 + 185, x0 + 612, y0 + 215 }));
    // No host offset here, because a rectangle pane is kept in the splitter's client coordinates.
    // Its right edge is the region's 200, and its width of 20 gives left 180.
    EXPECT_EQ(EdgesOf(splitter->GetPane(rectIndex)->rect), (Edges { 180, 5, 200, 25 }));
    EXPECT_TRUE(splitter->GetPane(rectIndex)->frame) << "a rectangle pane is always framed";
}

// The bar may travel between the left margin plus the first minimum, 5 + 100 = 105, and the width
// less the bar, the right margin and the second minimum, 600 - 12 - 5 - 150 = 433. A drop outside
// that range ends at the nearer limit.
TEST_F(SplitterTest, DraggingStopsAtTheMinimumsOfBothRegions)
{
    UILayoutRecord record = Record(1, 5, 5, 5, 5);
    record.firstMinimum = 100;
    record.secondMinimum = 150;
    auto splitter = MakeSplitter(record, 300);
    PlainChild right(&m_host, RECT { 0, 0, 40, 30 });
    splitter->AddPane(&right, 0x30, 1);
    Resize(*splitter, 600, 400);

    uitest::MouseMove(splitter->m_hWnd, { 306, 100 });
    // If the bar cursor failed to load, the comparison below could pass with null on both sides.
    ASSERT_NE(UISplitterWnd::BarCursor(true), nullptr);
    EXPECT_EQ(::GetCursor(), UISplitterWnd::BarCursor(true)) << "over the bar";
    uitest::MouseMove(splitter->m_hWnd, { 250, 5 });
    EXPECT_EQ(::GetCursor(), ::LoadCursor(nullptr, IDC_ARROW)) << "beside it";

    DragVerticalBar(*splitter, 20);
    EXPECT_EQ(splitter->GetBarPosition(), 105);
    EXPECT_EQ(RectInParent(right).left, 10 + 105 + 12) << "the panes follow the bar";
    EXPECT_FALSE(splitter->IsDragging());
    EXPECT_EQ(::GetCapture(), nullptr);

    DragVerticalBar(*splitter, 590);
    EXPECT_EQ(splitter->GetBarPosition(), 433);

    // A press beside the bar does not drag.
    uitest::MouseDown(splitter->m_hWnd, { 300, 100 });
    uitest::MouseMove(splitter->m_hWnd, { 200, 100 }, MK_LBUTTON);
    uitest::MouseUp(splitter->m_hWnd, { 200, 100 });
    EXPECT_EQ(splitter->GetBarPosition(), 433);

    // Shrinking the splitter clamps the bar again.
    Resize(*splitter, 500, 400);
    // The bar was at 433, beyond the new limit of 333, so the resize alone has to move it.
    EXPECT_EQ(splitter->GetBarPosition(), 500 - 12 - 5 - 150);
}

TEST_F(SplitterTest, TheBarPositionIsKeptUnderTheValueNameItsOwnerGives)
{
    const char* name = "SPLITTER_TEST_SCENE - SPLITTER_TEST_GROUP";
    RegKey key(RegKey::UserProgramVersion, UISplitterWnd::kRegistrySubkey);

    auto splitter = MakeSplitter(Record(1, 5, 5, 5, 5), 200, name);
    EXPECT_EQ(splitter->GetValueName(), name);
    EXPECT_EQ(splitter->GetBarPosition(), 200) << "nothing saved yet: the default";
    Resize(*splitter, 600, 400);
    DragVerticalBar(*splitter, 321);
    EXPECT_EQ(splitter->GetBarPosition(), 321);
    splitter->DestroyWindow();

    // The value is read only after the window is destroyed, so the test does not depend on whether
    // saving happens at the end of the drag or at closing.
    DWORD saved = 0;
    ASSERT_TRUE(key.GetDWORD(name, &saved));
    EXPECT_EQ(saved, 321u);

    // The default passed is 200 again, so 321 can only come from the saved value.
    auto again = MakeSplitter(Record(1, 5, 5, 5, 5), 200, name);
    EXPECT_EQ(again->GetBarPosition(), 321) << "the next start of the scene restores it";
    again->DestroyWindow();
}

// A main window made small for a moment squeezes the bar; grown again, the
// bar comes back to where the user put it, and closing while it is squeezed
// keeps the user's place, not the squeezed one.
TEST_F(SplitterTest, ASqueezedBarComesBackWhenTheWindowGrowsAgain)
{
    const char* name = "SPLITTER_SQUEEZE_SCENE - SPLITTER_SQUEEZE_GROUP";
    RegKey key(RegKey::UserProgramVersion, UISplitterWnd::kRegistrySubkey);
    UILayoutRecord record = Record(1, 5, 5, 5, 5);
    record.firstMinimum = 100;
    record.secondMinimum = 150;
    auto splitter = MakeSplitter(record, 200, name);
    PlainChild right(&m_host, RECT { 0, 0, 40, 30 });
    splitter->AddPane(&right, 0x30, 1);
    Resize(*splitter, 600, 400);
    DragVerticalBar(*splitter, 400);
    ASSERT_EQ(splitter->GetBarPosition(), 400);

    // At 300 wide the limit is 133, which still respects the first minimum's 105. At 40 it is
    // -127: when both minimums cannot be met, the limit on the second region's side wins, even if
    // the position turns negative. The step after it shows that 400 is remembered apart from the
    // squeezed position.
    const struct {
        const char* name;
        int width;
        int bar;
    } steps[] = {
        { "squeezed", 300, 300 - 12 - 5 - 150 },
        { "tiny", 40, 40 - 12 - 5 - 150 },
        { "grown again", 600, 400 },
        { "squeezed again", 450, 450 - 12 - 5 - 150 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Resize(*splitter, step.width, 400);
        EXPECT_EQ(splitter->GetBarPosition(), step.bar);
    }
    EXPECT_EQ(RectInParent(right).left, 10 + splitter->GetBarPosition() + 12) << "the panes follow the bar";
    splitter->DestroyWindow();
    DWORD saved = 0;
    ASSERT_TRUE(key.GetDWORD(name, &saved));
    EXPECT_EQ(saved, 400u) << "the user's place, not the squeezed one";

    // A drag while squeezed is the user's new place.
    auto again = MakeSplitter(record, 200, name);
    Resize(*again, 450, 400);
    // The limit is 283, below the saved 400. Had the saved value not been read, the default of 200
    // would fit and stay.
    EXPECT_EQ(again->GetBarPosition(), 450 - 12 - 5 - 150);
    DragVerticalBar(*again, 150);
    // The drag to 150 replaces the remembered 400, so growing the window must not bring 400 back.
    Resize(*again, 600, 400);
    EXPECT_EQ(again->GetBarPosition(), 150);
    again->DestroyWindow();
}

// The fixed flag stops the drag, so the bar stays at its default of 200, and nothing is written
// under the name even though one was given.
TEST_F(SplitterTest, AFixedSplitterNeitherDragsNorSaves)
{
    const char* name = "SPLITTER_FIXED_SCENE - SPLITTER_FIXED_GROUP";
    RegKey key(RegKey::UserProgramVersion, UISplitterWnd::kRegistrySubkey);

    UILayoutRecord record = Record(1, 5, 5, 5, 5);
    record.fixed = 1;
    auto splitter = MakeSplitter(record, 200, name);
    Resize(*splitter, 600, 400);
    DragVerticalBar(*splitter, 300);
    EXPECT_EQ(splitter->GetBarPosition(), 200);
    splitter->DestroyWindow();

    // A recognisable starting value shows that a failed read leaves the output variable untouched.
    DWORD saved = 12345;
    EXPECT_FALSE(key.GetDWORD(name, &saved));
    EXPECT_EQ(saved, 12345u);
}

TEST_F(SplitterTest, WithoutAValueNameNothingIsReadOrSaved)
{
    auto splitter = MakeSplitter(Record(1, 5, 5, 5, 5), 200);
    EXPECT_EQ(splitter->GetValueName(), "");
    EXPECT_EQ(splitter->GetBarPosition(), 200);
}

// Maximizing hides the panes, so the splitter has to remember which ones were visible. The second
// pane is created without WS_VISIBLE, and restoring must not show it.
TEST_F(SplitterTest, MaximizingARegionHidesThePanesAndRestoringShowsOnlyThoseThatWereShown)
{
    auto splitter = MakeSplitter(Record(1, 5, 5, 5, 5), 200);
    PlainChild shown(&m_host, RECT { 0, 0, 40, 30 });
    PlainChild hidden(&m_host, RECT { 0, 0, 40, 30 }, 0, WS_CHILD);
    splitter->AddPane(&shown, 0x30, 0);
    splitter->AddPane(&hidden, 0x30, 1);
    Resize(*splitter, 600, 400);

    // Region number 7 does not exist and is taken as region 1.
    splitter->MaximizeRegion(7);
    EXPECT_EQ(splitter->GetMaximizedRegion(), 1);
    EXPECT_FALSE(shown.IsWindowVisible());
    RECT region {};
    splitter->GetRegionRect(0, &region);
    EXPECT_EQ(EdgesOf(region), (Edges { 5, 5, 595, 395 })) << "both regions cover the whole area";
    splitter->MaximizeRegion(0);
    EXPECT_EQ(splitter->GetMaximizedRegion(), 1) << "only one region is maximised at a time";

    splitter->RestoreRegions();
    EXPECT_EQ(splitter->GetMaximizedRegion(), -1);
    EXPECT_TRUE(shown.IsWindowVisible());
    EXPECT_FALSE(hidden.IsWindowVisible());
}

// The six values are the margins left, top, right, bottom, then the frame flag and the frame
// colour. The margins differ from one another, so a swapped pair would show in the comparison.
TEST_F(SplitterTest, PaneValuesAreReadAndReplacedByIndex)
{
    auto splitter = MakeSplitter(Record(0, 5, 5, 5, 5), 150);
    PlainChild pane(&m_host, RECT { 0, 0, 40, 30 });
    const int values[UISplitterWnd::kPaneValueCount] = { 1, 2, 3, 4, 1, static_cast<int>(RGB(1, 2, 3)) };
    int index = splitter->AddPane(&pane, 0, 0, values);
    int read[UISplitterWnd::kPaneValueCount] = {};
    ASSERT_TRUE(splitter->GetPaneMargins(index, read));
    EXPECT_EQ(std::vector<int>(read, read + 6), std::vector<int>(values, values + 6));
    // An index one past the last pane, a null buffer and a negative index are each refused by a
    // FALSE result.
    EXPECT_FALSE(splitter->GetPaneMargins(index + 1, read));
    EXPECT_FALSE(splitter->GetPaneMargins(index, nullptr));
    EXPECT_FALSE(splitter->SetPaneMargins(-1, values));

    splitter->SetRectPaneFrame(index, FALSE);
    EXPECT_TRUE(splitter->GetPane(index)->frame) << "a window pane's frame is set through its values only";
    EXPECT_FALSE(splitter->SetLayout(nullptr, 0));
}

// The pixels are chosen so that each one separates two cases. (100, 200) lies in the first region
// below the rectangle pane, so it shows plain background: white with the frame, the band colour
// without it.
TEST_F(SplitterTest, PaintsTheRoundedFrameOverTheHeaderBand)
{
    UILayoutRecord record = Record(1, 5, 5, 5, 5);
    record.cornerRadius = 8;
    auto splitter = MakeSplitter(record, 200);
    const COLORREF red = RGB(220, 0, 0);
    splitter->AddRectPaneWithMargins(RECT { 0, 0, 100, 100 }, 0, 0, 40, 40, 0, 0, red);
    Resize(*splitter, 600, 400);
    // Painting has to be finished before the pixels are grabbed, hence the forced repaint and the
    // pump.
    splitter->Invalidate();
    PumpUntilIdle();
    lum::user::WindowPixels framed = lum::user::GrabWindowPixels(splitter->m_hWnd);
    ASSERT_EQ(framed.width, 600);
    EXPECT_EQ(framed.ColorAt(0, 0), HeaderBandColor) << "the corner outside the rounded frame";
    EXPECT_EQ(framed.ColorAt(100, 200), RGB(255, 255, 255)) << "inside the frame";
    // The rectangle pane lies at (45, 45, 145, 145); its frame one pixel outside.
    EXPECT_EQ(framed.ColorAt(100, 44), red);
    EXPECT_EQ(framed.ColorAt(44, 100), red);
    // A RECT's right edge is exclusive: the pane's last column is 144, so the frame one pixel
    // outside is at 145.
    EXPECT_EQ(framed.ColorAt(145, 100), red);
    EXPECT_EQ(framed.ColorAt(45, 45), red) << "a rounding dot inside the corner";
    EXPECT_NE(framed.ColorAt(44, 44), red) << "the corner itself is left out";

    // The second splitter takes the same place in the host, so the first one has to go before its
    // pixels can be grabbed.
    splitter->DestroyWindow();
    UILayoutRecord bare = record;
    bare.noFrame = 1;
    auto plain = MakeSplitter(bare, 200);
    Resize(*plain, 600, 400);
    plain->Invalidate();
    PumpUntilIdle();
    lum::user::WindowPixels unframed = lum::user::GrabWindowPixels(plain->m_hWnd);
    ASSERT_EQ(unframed.width, 600);
    EXPECT_EQ(unframed.ColorAt(100, 200), HeaderBandColor);
}

// The view's content of 2000 by 2000 is larger than its region of 383 by 390, so both scroll bars
// are needed. They lie outside the view's own window rectangle, so the splitter has to fit the
// outer rectangle, not the window, to the region.
TEST_F(SplitterTest, AScrollingPaneFitsWithItsBarsIntoItsRegion)
{
    auto splitter = MakeSplitter(Record(1, 5, 5, 5, 5), 200);
    CScrollWnd view;
    ASSERT_TRUE(view.Create(nullptr, "view", WS_CHILD | WS_VISIBLE, RECT { 0, 0, 50, 50 }, &m_host, 7));
    view.SetScrollSizes(MM_TEXT, SIZE { 2000, 2000 });
    splitter->AddPane(&view, 0x30, 1);
    Resize(*splitter, 600, 400);

    // As a pane, the view no longer lays itself out; its place comes from the splitter.
    EXPECT_FALSE(view.IsAutoLayout());
    RECT outer {};
    view.GetOuterWindowRect(&outer);
    ::MapWindowPoints(nullptr, m_host.m_hWnd, reinterpret_cast<POINT*>(&outer), 2);
    EXPECT_EQ(EdgesOf(outer), (Edges { 10 + 212, 10 + 5, 10 + 595, 10 + 395 })) << "view and bars fill the region";
    const RECT inner = RectInParent(view);
    EXPECT_LT(inner.right, outer.right) << "the vertical bar has its room";
    EXPECT_LT(inner.bottom, outer.bottom) << "the horizontal bar has its room";
}

// The bar covers y from 150 to 162, so the second region starts at 162 and the middle of the bar
// is at 156. Dropping at 390 is limited by the second minimum: 400 - 12 - 5 - 60 = 323.
TEST_F(SplitterTest, AHorizontalBarSplitsTheAreaAboveAndBelow)
{
    UILayoutRecord record = Record(0, 5, 5, 5, 5);
    record.firstMinimum = 50;
    record.secondMinimum = 60;
    auto splitter = MakeSplitter(record, 150);
    Resize(*splitter, 600, 400);
    RECT first {}, second {};
    splitter->GetRegionRect(0, &first);
    splitter->GetRegionRect(1, &second);
    EXPECT_EQ(EdgesOf(first), (Edges { 5, 5, 595, 150 }));
    EXPECT_EQ(EdgesOf(second), (Edges { 5, 162, 595, 395 }));

    uitest::MouseMove(splitter->m_hWnd, { 300, 156 });
    EXPECT_EQ(::GetCursor(), UISplitterWnd::BarCursor(false));
    uitest::MouseDown(splitter->m_hWnd, { 300, 156 });
    uitest::MouseMove(splitter->m_hWnd, { 300, 390 }, MK_LBUTTON);
    uitest::MouseUp(splitter->m_hWnd, { 300, 390 });
    EXPECT_EQ(splitter->GetBarPosition(), 400 - 12 - 5 - 60);
}
