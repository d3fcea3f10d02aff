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
    // The window named in the wParam of the latest pick, which lets a test check that the message
    // came from the grid it clicked.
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
    // This override takes the place of the base class's TearDown, so that one must be called by
    // hand. The material stock is released only after it has run.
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
        // The grid is 230 wide, just enough for three columns: a margin of 2 and three cells of 76
        // end at 230. The fourth shape therefore starts a second row at (2, 78).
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
    // Selecting by code tells the owner just as a click does, which sets this picker apart from
    // the image grid's filling further down.
    EXPECT_EQ(listener.picks, 1);
    // An index past the end falls back to cell 0, and this too counts as a pick.
    picker.Select(99);
    EXPECT_EQ(picker.GetSelectedIndex(), 0);
    EXPECT_EQ(listener.picks, 2);
    picker.Clear();
    picker.Select(0);
    EXPECT_EQ(picker.GetSelectedIndex(), -1);
    // Neither emptying the grid nor selecting in an empty one sends a message, so the count stays
    // at 2.
    EXPECT_EQ(listener.picks, 2);
    EXPECT_EQ(picker.GetSelectedShape(), nullptr);
}

TEST_F(PickerGridTest, AGridNarrowerThanACellKeepsItsCellsUntilItGrows)
{
    PickListener listener;
    ShapePicker picker;
    FillShapes(picker, listener);
    RenderCell* second = picker.GetCells()[1];
    // The rectangle is copied by value, because GetItemRect gives a pointer and what it points to
    // changes when the grid is laid out again.
    const RECT before = *second->GetItemRect();
    EXPECT_EQ(before.left, 78);
    // At a width of 50 not even one column of 2 + 76 fits, and the cells keep the places they had.
    picker.MoveWindow(10, 10, 50, 300);
    Pump();
    EXPECT_TRUE(EqualRect(second->GetItemRect(), &before));
    // A width of 80 has room for one column, which ends at 78, but not for two, which would end at
    // 154. The second cell moves under the first.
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
    // An empty list is a valid filling: there is no current path, and the total size comes out as
    // 10 x 10.
    grid.SetPaths(&none);
    EXPECT_EQ(grid.GetCurrentPath(), nullptr);
    EXPECT_EQ(grid.GetTotalSize().cx, 10);
    EXPECT_EQ(grid.GetTotalSize().cy, 10);

    lum::editor::EditDataStore& store = lum::editor::EditDataStore::Instance();
    store.LoadPens();
    ASSERT_GE(store.textures.size(), 2u) << "the installed textures";
    grid.SetPaths(&store.textures);
    ASSERT_NE(grid.GetCurrentPath(), nullptr);
    // Both sides are compared as strings, since comparing the returned char pointer itself would
    // test addresses and not text.
    EXPECT_EQ(std::string(grid.GetCurrentPath()), store.textures[0]);
    EXPECT_EQ(listener.picks, 0);
    EXPECT_TRUE(grid.SelectPath(store.textures[1].c_str()));
    EXPECT_EQ(std::string(grid.GetCurrentPath()), store.textures[1]);
    // A path that is not in the grid does more than fail: it also clears the selection made just
    // before.
    EXPECT_FALSE(grid.SelectPath("/no/such/texture.png"));
    EXPECT_EQ(grid.GetCurrentPath(), nullptr);
    EXPECT_EQ(listener.picks, 0);
    // Gives the data cache time to finish its work before the picture of the grid is kept.
    GetDataCacheManager()->WaitIdle(500);
    KeepPicture(grid.GetSafeHwnd(), "texture-grid");
}

// The first picture's file has gone (deleted by another program, a folder
// taken away) when the grid is asked for its first picture: the first one
// still there is chosen, the vanished cell dropped; with none left, nothing.
TEST_F(PickerGridTest, SelectFirstChoosesTheFirstPictureStillThereWhenTheFirstHasGone)
{
    PickListener listener;
    ASSERT_TRUE(listener.Make(FrameWnd()));
    OriginalImageRenderWnd grid;
    grid.SetCellLayout(SIZE { 76, 76 }, 2, 2, 11);
    ASSERT_TRUE(grid.Create(RECT { 10, 10, 240, 300 }, &listener, 123, "WrapCoreForImage"));
    lum::editor::EditDataStore& store = lum::editor::EditDataStore::Instance();
    store.LoadPens();
    ASSERT_GE(store.textures.size(), 2u) << "the installed textures";
    uitest::TempFolder folder;
    std::vector<std::string> paths;
    // The test works on copies, so the files it deletes are not the installed textures. Two
    // textures are enough for three files: the indices run 0, 1, 0, and the number in each name
    // keeps the copies apart.
    for (int i = 0; i < 3; ++i) {
        const std::filesystem::path from = store.textures[size_t(i) % 2];
        paths.push_back((folder / ("picture" + std::to_string(i) + from.extension().string())).string());
        // The overload with an error code is used so that a failed copy is reported with its
        // message and does not throw.
        std::error_code error;
        ASSERT_TRUE(std::filesystem::copy_file(from, paths.back(), error)) << error.message();
    }
    grid.SetPaths(&paths);
    ASSERT_EQ(grid.GetCells().size(), 3u);
    // Only the file goes; the grid has already been filled and still has its cell for it when
    // SelectFirst is called.
    ASSERT_EQ(std::remove(paths[0].c_str()), 0);

    grid.SelectFirst();
    ASSERT_NE(grid.GetCurrentPath(), nullptr);
    EXPECT_EQ(std::string(grid.GetCurrentPath()), paths[1]);
    EXPECT_EQ(grid.GetCells().size(), 2u);
    // The path count shrinks together with the cells, so the two stay in step after a vanished
    // picture is dropped.
    EXPECT_EQ(grid.GetPathCount(), 2u);
    EXPECT_EQ(listener.picks, 0);

    // A file that has gone further down leaves the first selected.
    ASSERT_EQ(std::remove(paths[2].c_str()), 0);
    grid.SelectFirst();
    ASSERT_NE(grid.GetCurrentPath(), nullptr);
    EXPECT_EQ(std::string(grid.GetCurrentPath()), paths[1]);
    // The vanished file came after the one selected, yet its cell is gone too: SelectFirst does
    // not stop checking at the first file it finds.
    EXPECT_EQ(grid.GetCells().size(), 1u);

    ASSERT_EQ(std::remove(paths[1].c_str()), 0);
    grid.SelectFirst();
    EXPECT_EQ(grid.GetCurrentPath(), nullptr);
    EXPECT_TRUE(grid.GetCells().empty());
    EXPECT_EQ(grid.GetPathCount(), 0u);
    GetDataCacheManager()->WaitIdle(500);
}

// A damaged picture file among good ones (cut short, or not a picture at
// all) gets a marked cell, not a blank one, and cannot be picked; the good
// ones are picked as ever.
TEST_F(PickerGridTest, AnUnreadablePictureIsMarkedAndCannotBePicked)
{
    PickListener listener;
    ASSERT_TRUE(listener.Make(FrameWnd()));
    OriginalImageRenderWnd grid;
    grid.SetCellLayout(SIZE { 76, 76 }, 2, 2, 11);
    // Thumbnails of 68 x 68 leave some of each 76 x 76 cell around the picture.
    grid.SetThumbnailSize(SIZE { 68, 68 });
    grid.SetBackgroundColor(lum::palettes::kPanelFill);
    ASSERT_TRUE(grid.Create(RECT { 10, 10, 250, 300 }, &listener, 123, "WrapCoreForTextureImage"));
    lum::editor::EditDataStore& store = lum::editor::EditDataStore::Instance();
    store.LoadPens();
    ASSERT_GE(store.textures.size(), 1u) << "the installed textures";
    uitest::TempFolder folder;
    const std::string good = (folder / "a-good.png").string();
    const std::string cut = (folder / "b-cut.png").string();
    const std::string garbage = (folder / "c-garbage.png").string();
    std::error_code error;
    ASSERT_TRUE(std::filesystem::copy_file(store.textures[0], good, error)) << error.message();
    {
        std::ifstream in(store.textures[0], std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Keeps a third of the file but at most 60 bytes: a file of 6000 bytes is cut to 60, one
        // of 90 to 30. The unnamed stream closes at the end of the statement, so the bytes are
        // written before the grid reads the file.
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, std::min<size_t>(bytes.size() / 3, 60));
        std::ofstream(garbage, std::ios::binary) << "this is no picture at all";
    }
    const std::vector<std::string> paths { good, cut, garbage };
    grid.SetPaths(&paths);
    const auto& cells = grid.GetCells();
    ASSERT_EQ(cells.size(), 3u);
    // Whether a file can be read is known only after the cache has tried it, so the loop
    // alternates between waiting for the cache and handling messages. It ends once both bad files
    // are marked; after 50 rounds the checks below decide.
    for (int round = 0; round < 50; ++round) {
        GetDataCacheManager()->WaitIdle(200);
        Pump();
        if (grid.IsUnreadable(cells[1]) && grid.IsUnreadable(cells[2]))
            break;
    }
    EXPECT_FALSE(grid.IsUnreadable(cells[0]));
    EXPECT_TRUE(grid.IsUnreadable(cells[1])) << "cut short";
    EXPECT_TRUE(grid.IsUnreadable(cells[2])) << "not a picture";
    // Has any pending painting done at once, because the pixels are read from the screen further
    // down.
    grid.UpdateWindow();
    KeepPicture(grid.GetSafeHwnd(), "texture-grid-unreadable");

    // The marked cell shows red where a blank cell showed only its pad.
    const RECT shown = grid.ToClient(*cells[2]->GetItemRect());
    POINT corner { shown.left, shown.top };
    ::ClientToScreen(grid.GetSafeHwnd(), &corner);
    const auto pixels = lum::user::GrabScreenPixels(
        RECT { corner.x, corner.y, corner.x + shown.right - shown.left, corner.y + shown.bottom - shown.top });
    int red = 0;
    for (int y = 0; y < shown.bottom - shown.top; ++y)
        for (int x = 0; x < shown.right - shown.left; ++x) {
            const COLORREF c = pixels.ColorAt(x, y);
            // A pixel counts as red when red is strong and both others are weak: (200, 40, 40)
            // counts, while white fails on its green and blue. More than 20 such pixels are asked
            // for, which leaves the shape of the mark open.
            red += GetRValue(c) > 150 && GetGValue(c) < 90 && GetBValue(c) < 90 ? 1 : 0;
        }
    EXPECT_GT(red, 20) << "the cell is marked";

    // Clicks the middle of a cell, worked out from its current rectangle, so the test needs no
    // fixed positions.
    auto clickCell = [&](size_t index) {
        const RECT r = grid.ToClient(*cells[index]->GetItemRect());
        Click(grid.GetSafeHwnd(), POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 });
    };
    clickCell(2);
    EXPECT_EQ(listener.picks, 0) << "an unreadable picture is not picked";
    ASSERT_NE(grid.GetCurrentPath(), nullptr);
    // The good picture was selected silently when the grid was filled, and the click on the marked
    // cell neither moves nor clears that selection.
    EXPECT_EQ(std::string(grid.GetCurrentPath()), good);
    clickCell(0);
    // Cell 0 was already the selected one, so this also shows that a click on the current picture
    // is still reported.
    EXPECT_EQ(listener.picks, 1);
}

} // namespace
} // namespace palette_test
