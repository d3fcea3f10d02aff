// The picker grids: click selection, Select past the end, layout and the
// image-file grid's fill.
#include "palettes/DecorPickers.h"
#include "palettes/PickerGrids.h"

#include "render/DataCacheManager.h"
#include "render/RenderCell.h"

#include "PaletteTestSupport.h"

namespace palette_test {
namespace {

// A parent that counts the pickers' WM_ITEM_PICKED.
class PickListener : public CWnd {
public:
    int picks { 0 };
    HWND from { nullptr };
    BOOL Make(CWnd* parent)
    {
        LPCSTR cls = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
        return Create(cls, "listener", WS_CHILD | WS_VISIBLE, RECT { 0, 0, 600, 500 }, parent, 0);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_ITEM_PICKED) {
            ++picks;
            from = reinterpret_cast<HWND>(wParam);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class PickerGridTest : public PaletteTest {
protected:
    void TearDown() override
    {
        PaletteTest::TearDown();
        lum::editor::MaterialStocker::Release();
    }
    // Four shapes in cells of 76 x 76 with margins of 2: three to a row.
    void FillShapes(ShapePicker& picker, PickListener& listener, int count = 4)
    {
        ASSERT_TRUE(listener.Make(FrameWnd()));
        picker.SetCellLayout(SIZE { 76, 76 }, 2, 2, 11);
        picker.SetBackgroundColor(lum::palettes::kPanelFill);
        ASSERT_TRUE(picker.Create(RECT { 10, 10, 240, 300 }, &listener, 123, FALSE));
        lum::editor::EditDataStore& store = lum::editor::EditDataStore::Instance();
        store.LoadShapes();
        for (int i = 0; i < count; ++i)
            picker.AddShape(store.shapes[static_cast<size_t>(i)].shape);
        Pump();
    }
};

TEST_F(PickerGridTest, AClickOnACellPicksItAndAClickBetweenCellsSendsNothing)
{
    PickListener listener;
    ShapePicker picker;
    FillShapes(picker, listener);
    const HWND grid = picker.GetSafeHwnd();
    // Cell 1 is at (78, 2)-(154, 78); its picture inside the pad.
    Click(grid, POINT { 116, 40 });
    EXPECT_EQ(listener.picks, 1);
    EXPECT_EQ(listener.from, grid);
    EXPECT_EQ(picker.GetSelectedIndex(), 1);
    // Below the last row and in the margin: no cell there.
    Click(grid, POINT { 1, 1 });
    Click(grid, POINT { 200, 250 });
    EXPECT_EQ(listener.picks, 1);
    EXPECT_EQ(picker.GetSelectedIndex(), 1) << "the selection stays";
    // Another cell: one selected at a time.
    Click(grid, POINT { 40, 116 });
    EXPECT_EQ(listener.picks, 2);
    EXPECT_EQ(picker.GetSelectedIndex(), 3);
    EXPECT_EQ(picker.GetSelectedShape()->kind, lum::editor::EditDataStore::Instance().shapes[3].shape.kind);
    KeepPicture(grid, "shape-picker");
}

TEST_F(PickerGridTest, SelectPastTheEndSelectsTheFirstCellAndAnEmptyGridNothing)
{
    PickListener listener;
    ShapePicker picker;
    FillShapes(picker, listener);
    picker.Select(2);
    EXPECT_EQ(picker.GetSelectedIndex(), 2);
    EXPECT_EQ(listener.picks, 1);
    picker.Select(99);
    EXPECT_EQ(picker.GetSelectedIndex(), 0);
    EXPECT_EQ(listener.picks, 2);
    picker.Clear();
    picker.Select(0);
    EXPECT_EQ(picker.GetSelectedIndex(), -1);
    EXPECT_EQ(listener.picks, 2);
    EXPECT_EQ(picker.GetSelectedShape(), nullptr);
}

TEST_F(PickerGridTest, AGridNarrowerThanACellKeepsItsCellsUntilItGrows)
{
    PickListener listener;
    ShapePicker picker;
    FillShapes(picker, listener);
    RenderCell* second = picker.GetCells()[1];
    const RECT before = *second->GetItemRect();
    EXPECT_EQ(before.left, 78);
    picker.MoveWindow(10, 10, 50, 300);
    Pump();
    EXPECT_TRUE(EqualRect(second->GetItemRect(), &before));
    picker.MoveWindow(10, 10, 80, 300);
    Pump();
    EXPECT_EQ(second->GetItemRect()->left, 2) << "one column now";
    EXPECT_EQ(second->GetItemRect()->top, 78);
}

TEST_F(PickerGridTest, FillingAnImageGridSelectsTheFirstImageWithoutTellingTheOwner)
{
    PickListener listener;
    ASSERT_TRUE(listener.Make(FrameWnd()));
    OriginalImageRenderWnd grid;
    grid.SetCellLayout(SIZE { 76, 76 }, 2, 2, 11);
    ASSERT_TRUE(grid.Create(RECT { 10, 10, 240, 300 }, &listener, 123, "WrapCoreForTextureImage"));
    const std::vector<std::string> none;
    grid.SetPaths(&none);
    EXPECT_EQ(grid.GetCurrentPath(), nullptr);
    EXPECT_EQ(grid.GetTotalSize().cx, 10);
    EXPECT_EQ(grid.GetTotalSize().cy, 10);

    lum::editor::EditDataStore& store = lum::editor::EditDataStore::Instance();
    store.LoadPens();
    ASSERT_GE(store.textures.size(), 2u) << "the installed textures";
    grid.SetPaths(&store.textures);
    ASSERT_NE(grid.GetCurrentPath(), nullptr);
    EXPECT_EQ(std::string(grid.GetCurrentPath()), store.textures[0]);
    EXPECT_EQ(listener.picks, 0);
    EXPECT_TRUE(grid.SelectPath(store.textures[1].c_str()));
    EXPECT_EQ(std::string(grid.GetCurrentPath()), store.textures[1]);
    EXPECT_FALSE(grid.SelectPath("/no/such/texture.png"));
    EXPECT_EQ(grid.GetCurrentPath(), nullptr);
    EXPECT_EQ(listener.picks, 0);
    GetDataCacheManager()->WaitIdle(500);
    KeepPicture(grid.GetSafeHwnd(), "texture-grid");
}

} // namespace
} // namespace palette_test
