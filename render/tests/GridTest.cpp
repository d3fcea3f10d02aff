// The grid window and its cells: the layout, presses and clicks, hover
// tracking while the frame is inactive, thumbnails arriving, the cells'
// rectangles and hit tests, the cell factory, and what a small grid looks like.
#include "render/DataCacheManager.h"
#include "render/ImageRenderWnd.h"
#include "render/RenderCellCaption.h"
#include "render/RenderCellFactory.h"
#include "render/WrapCoreForFolder.h"
#include "render/WrapCoreForImage.h"
#include "render/WrapCoreForMetaFile.h"

#include "afxwin.h"
#include "env/PrivateMessages.h"
#include "uikit/UITheme.h"
#include "user.h"
#include "user_harness.h"

#include "RenderTestDir.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using lum::user::InjectMouse;
using lum::user::PumpUntilIdle;

// Formats a rectangle as "(left,top)-(right,bottom)", so layouts are compared as strings and a
// failed check prints both sets of coordinates.
std::string Str(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ","
        + std::to_string(r.bottom) + ")";
}

// A grid as its subclasses use it: it owns its cells and hears its clicks.
class TestGrid : public ImageRenderWnd {
public:
    // One margin serves both directions. MakeGrid passes 10 for it and 13 for the reserve, the two
    // numbers behind the coordinates expected below.
    TestGrid(COLORREF background, SIZE item, int margin, int reserve)
        : ImageRenderWnd(background, &item, margin, margin, reserve)
    {
    }
    // The cells are deleted while the base part and its m_cells still exist.
    ~TestGrid() override { Clear(); }

    // Takes ownership of the cell and returns the same pointer for chaining. It does no layout, so
    // a cell added after MakeGrid has no place until RecalcLayout runs.
    RenderCell* Add(RenderCell* cell)
    {
        m_cells.push_back(cell);
        return cell;
    }
    // Empties the list after deleting, so neither a later layout nor the destructor meets a dead
    // pointer. The total size stays as it was until the next RecalcLayout.
    void Clear()
    {
        for (RenderCell* cell : m_cells)
            delete cell;
        m_cells.clear();
    }
    void OnItemClicked(RenderCell* cell, int zero) override { clicks.push_back({ cell, zero }); }

    struct Click {
        RenderCell* cell;
        int zero;
    };
    // Clicks in order of arrival. The cell pointers are borrowed and become invalid once Clear has
    // deleted the cells.
    std::vector<Click> clicks;
};

// A cell without a picture whose whole rectangle takes clicks.
class PlainCell : public RenderCellCaption {
public:
    // A plain caption cell takes clicks in its picture but not in its caption. With the whole
    // target rectangle as hit area, the mouse tests depend only on which cell is under the
    // pointer.
    RECT* GetHitRect() override { return &m_target; }
};

// The grid is a child of a visible popup frame and gets its mouse input through InjectMouse, so
// the tests go through its real message handling.
class Grid : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The display has to run before the frame window can be created.
        rendertest::StartDisplayOnce();
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "frame", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 40, 420, 520,
                                     nullptr, nullptr));
    }
    void TearDown() override
    {
        // A test that never called MakeGrid has no grid, and one whose Create failed has no
        // window. The window goes while the TestGrid object is still whole, then the cells, then
        // the parent frame.
        if (m_grid && m_grid->m_hWnd)
            m_grid->DestroyWindow();
        m_grid.reset();
        m_frame.DestroyWindow();
    }
    // Adds the cells before the window exists, then lays them out once. A failed ASSERT leaves
    // only this helper, not the test that called it.
    void MakeGrid(int width, int height, int cells, SIZE item = SIZE { 86, 86 })
    {
        m_grid = std::make_unique<TestGrid>(RGB(230, 230, 240), item, 10, 13);
        for (int i = 0; i < cells; ++i)
            m_grid->Add(new PlainCell);
        const RECT place { 0, 0, width, height };
        ASSERT_TRUE(m_grid->Create(&place, &m_frame, 1));
        m_grid->RecalcLayout();
        // Messages left over from creation are handled here, so they don't mix with the input a
        // test injects.
        PumpUntilIdle();
    }
    // The index is not checked: it must be below the number of cells now in the grid.
    RenderCell* Cell(int i) const { return m_grid->GetCells()[static_cast<size_t>(i)]; }
    // Item rectangles are in the coordinates of the scrolled content, so ToClient comes first.
    // Unscrolled, cell 0 at (10,10)-(96,96) gives (53,53).
    POINT CentreOf(int i) const
    {
        const RECT r = m_grid->ToClient(*Cell(i)->GetItemRect());
        return POINT { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    }
    // Takes a client point, converts its own copy to screen coordinates for InjectMouse, and
    // returns once the message has been handled. The caller can check the cells straight away.
    void Mouse(UINT message, POINT client, WPARAM keys = 0)
    {
        ClientToScreen(m_grid->m_hWnd, &client);
        InjectMouse(message, client, keys);
        PumpUntilIdle();
    }

    CWnd m_frame;
    std::unique_ptr<TestGrid> m_grid;
};

TEST_F(Grid, LaysOutRowsOfEqualCellsAndSizesItsScrollArea)
{
    // The height is the margin plus four rows, 10 + 4 * 86 = 354. Cell 9 opens the fourth row, so
    // its top is 10 + 3 * 86 = 268.
    MakeGrid(300, 480, 10);
    EXPECT_EQ(m_grid->GetTotalSize(), CSize(310, 354)) << "3 columns, 4 rows";
    EXPECT_EQ(Str(*Cell(0)->GetItemRect()), "(10,10)-(96,96)");
    EXPECT_EQ(Str(*Cell(2)->GetItemRect()), "(182,10)-(268,96)");
    EXPECT_EQ(Str(*Cell(9)->GetItemRect()), "(10,268)-(96,354)");

    // 90 - 13 leaves 77 pixels, less than one 86 pixel cell, so the column count would be zero.
    // The earlier layout has to survive that.
    m_grid->SetWindowPos(nullptr, 0, 0, 90, 480, SWP_NOMOVE | SWP_NOZORDER);
    PumpUntilIdle();
    EXPECT_EQ(Str(*Cell(9)->GetItemRect()), "(10,268)-(96,354)") << "no column fits: the cells stay";
    EXPECT_EQ(m_grid->GetTotalSize(), CSize(310, 354));

    // The cells go before the window is widened again, so the layout runs with room for three
    // columns but nothing to place. Only the margins of 10 remain.
    m_grid->Clear();
    m_grid->SetWindowPos(nullptr, 0, 0, 300, 480, SWP_NOMOVE | SWP_NOZORDER);
    m_grid->RecalcLayout();
    EXPECT_EQ(m_grid->GetTotalSize(), CSize(10, 10)) << "an empty grid";
}

TEST_F(Grid, TheColumnLayoutFillsColumnsTopToBottom)
{
    MakeGrid(300, 200, 5);
    m_grid->SetRowLayout(FALSE);
    m_grid->RecalcLayout();
    // (200 - 13) / 86 = 2 rows, 3 columns.
    EXPECT_EQ(Str(*Cell(1)->GetItemRect()), "(10,96)-(96,182)");
    // With two rows, cell 4 is in column 4 / 2 = 2 and row 0, so its left edge is 10 + 2 * 86 =
    // 182.
    EXPECT_EQ(Str(*Cell(4)->GetItemRect()), "(182,10)-(268,96)");
}

TEST_F(Grid, AClickIsAPressAndAReleaseOnOneCell)
{
    MakeGrid(300, 480, 4);
    Mouse(WM_LBUTTONDOWN, CentreOf(0), MK_LBUTTON);
    EXPECT_TRUE(Cell(0)->IsSelected()) << "the pressed cell shows selected while the button is down";
    // The button stays down during the move, hence MK_LBUTTON; the release that follows carries no
    // key flag.
    Mouse(WM_MOUSEMOVE, CentreOf(1), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, CentreOf(1));
    EXPECT_TRUE(m_grid->clicks.empty()) << "pressed on one cell, released on another";
    EXPECT_FALSE(Cell(0)->IsSelected());
    EXPECT_FALSE(Cell(1)->IsSelected());

    Mouse(WM_MOUSEMOVE, CentreOf(2));
    Mouse(WM_LBUTTONDOWN, CentreOf(2), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, CentreOf(2));
    // An ASSERT, because the next lines index clicks[0].
    ASSERT_EQ(m_grid->clicks.size(), 1u);
    EXPECT_EQ(m_grid->clicks[0].cell, Cell(2));
    EXPECT_EQ(m_grid->clicks[0].zero, 0);
    EXPECT_FALSE(Cell(2)->IsSelected()) << "the base keeps no selection";

    m_grid->SetInputDisabled(TRUE);
    // Disabled input adds nothing to the one click already recorded, so the count stays at 1.
    Mouse(WM_LBUTTONDOWN, CentreOf(3), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, CentreOf(3));
    EXPECT_EQ(m_grid->clicks.size(), 1u) << "disabled input is ignored";
}

TEST_F(Grid, HoverFollowsThePointerOnlyWhileTheFrameIsActive)
{
    MakeGrid(300, 480, 3);
    // State 1 marks the hot cell and 0 a cell at rest. At most one cell is hot, so moving on must
    // also reset the cell that was left.
    Mouse(WM_MOUSEMOVE, CentreOf(0));
    EXPECT_EQ(Cell(0)->GetState(), 1);
    EXPECT_EQ(m_grid->GetHotCell(), Cell(0));
    Mouse(WM_MOUSEMOVE, CentreOf(1));
    EXPECT_EQ(Cell(0)->GetState(), 0);
    EXPECT_EQ(Cell(1)->GetState(), 1);

    // A wParam of 0 means the frame went inactive. Cell 1 keeps its hot state from before, since
    // moves neither set nor clear one until the frame is active again.
    m_grid->SendMessage(WM_FRAME_ACTIVATE, 0, 0);
    Mouse(WM_MOUSEMOVE, CentreOf(2));
    EXPECT_EQ(Cell(2)->GetState(), 0) << "no hot tracking while the frame is inactive";
    EXPECT_EQ(Cell(1)->GetState(), 1);
    m_grid->SendMessage(WM_FRAME_ACTIVATE, 1, 0);
    Mouse(WM_MOUSEMOVE, CentreOf(2));
    EXPECT_EQ(Cell(2)->GetState(), 1);
    EXPECT_EQ(Cell(1)->GetState(), 0);

    // Inside the 300 x 480 window but over no cell: the single row ends at x = 268 and y = 96.
    Mouse(WM_MOUSEMOVE, POINT { 299, 470 });
    EXPECT_EQ(m_grid->GetHotCell(), nullptr);
    EXPECT_EQ(Cell(2)->GetState(), 0);
}

TEST_F(Grid, SelectItemSelectsOneCellAndAnIndexOutsideDeselectsAll)
{
    MakeGrid(300, 480, 3);
    EXPECT_EQ(m_grid->SelectItem(1), 0);
    EXPECT_TRUE(Cell(1)->IsSelected());
    m_grid->SelectItem(2);
    EXPECT_FALSE(Cell(1)->IsSelected());
    EXPECT_TRUE(Cell(2)->IsSelected());
    // Only indexes 0 to 2 exist. An index past the end is a valid call that clears the selection.
    m_grid->SelectItem(7);
    EXPECT_FALSE(Cell(2)->IsSelected());
}

class GridWithPhotos : public Grid {
protected:
    void SetUp() override
    {
        Grid::SetUp();
        m_manager = std::make_unique<DataCacheManager>((m_dir / "cache").c_str());
    }
    // The base goes first: it deletes the cells, which hold references to items that were given
    // this manager. Only then may the manager go.
    void TearDown() override
    {
        Grid::TearDown();
        m_manager.reset();
    }
    // A captioned cell of a new photo, registered for the grid.
    RenderCell* AddPhoto(const std::string& name, LONG width, LONG height)
    {
        const std::string path = m_dir / name;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can't be used in a function
        // that returns a value.
        EXPECT_TRUE(rendertest::WriteJpeg(path, width, height));
        auto* item = new WrapCoreForImage(path.c_str(), m_grid->m_hWnd, m_manager.get(), FALSE);
        m_manager->AddItem(item);
        RenderCellFactory factory;
        return m_grid->Add(factory.CreateCell(item, FALSE));
    }
    // Pumps until every cell's item has its thumbnail and the grid saw it.
    bool WaitForThumbnails()
    {
        // Gives up after 500 rounds of at least 10 ms, so about five seconds or more. A grid
        // without cells counts as ready in the first round.
        for (int round = 0; round < 500; ++round) {
            PumpUntilIdle();
            bool all = true;
            for (RenderCell* cell : m_grid->GetCells())
                all = all && cell->IsImageReady();
            if (all)
                return true;
            Sleep(10);
        }
        return false;
    }

    RenderTestDir m_dir;
    std::unique_ptr<DataCacheManager> m_manager;
};

TEST_F(GridWithPhotos, ThumbnailsArriveInTheCellsAndMissingFilesLeave)
{
    // Starts without cells because each photo item needs the handle of the finished window. (330 -
    // 13) / 114 gives two columns.
    MakeGrid(330, 260, 0, SIZE { 114, 114 });
    AddPhoto("wide.jpg", 80, 60);
    AddPhoto("tall.jpg", 60, 80);
    AddPhoto("square.jpg", 50, 50);
    m_grid->RecalcLayout();
    // Paints at once instead of waiting for an idle moment; painting is what requests the
    // thumbnails.
    m_grid->UpdateWindow();
    ASSERT_TRUE(WaitForThumbnails()) << "the first paint asked for them, WM_THUMBNAIL_READY marked them";
    m_grid->SelectItem(1);
    m_grid->UpdateWindow();
    PumpUntilIdle();

    const lum::user::WindowPixels pixels = lum::user::GrabWindowPixels(m_grid->m_hWnd);
    lum::user::SaveTestPicture(pixels, "grid_captioned");
    const RECT picture = Cell(0)->GetPictureRect();
    EXPECT_NE(pixels.ColorAt((picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2), 0xFFFFFFu)
        << "the thumbnail is painted in its square";
    // (3,3) lies inside the margin of 10, where no cell paints.
    EXPECT_EQ(pixels.ColorAt(3, 3), RGB(230, 230, 240)) << "the background shows between the cells";
    const RECT text = RenderCellCaption::TextRectFor(*Cell(1)->GetItemRect());
    EXPECT_EQ(pixels.ColorAt(text.left + 2, text.top + 2), ThemeSelect);

    std::filesystem::remove(m_dir / "tall.jpg");
    EXPECT_TRUE(m_grid->RemoveMissingFiles(TRUE));
    // Checked with ASSERT because Cell(1) is used below. The square photo was third, at the start
    // of row two; as second it begins at 10 + 114 = 124 in row one.
    ASSERT_EQ(m_grid->GetCells().size(), 2u);
    EXPECT_FALSE(Cell(0)->GetItem()->HasThumbnail()) << "the kept cells make their thumbnails anew";
    EXPECT_EQ(Str(*Cell(1)->GetItemRect()), "(124,10)-(238,124)") << "the rest moved up";
}

// ---- cells

TEST(Cells, CaptionedCellsPlaceTheirPictureAndName)
{
    RenderCellCaption cell;
    const RECT rect { 0, 0, 114, 114 };
    cell.Layout(&rect);
    // The 72 pixel square is centred across the cell, (114 - 72) / 2 = 21, and the name line
    // starts 4 pixels below its bottom edge at 88.
    EXPECT_EQ(Str(cell.GetPictureRect()), "(21,16)-(93,88)");
    EXPECT_EQ(Str(RenderCellCaption::NameLineFor(rect)), "(7,92)-(107,107)");
    const POINT inCaption { 57, 100 };
    EXPECT_FALSE(cell.HitTest(&inCaption, 0)) << "the caption does not take clicks";
    const POINT inPicture { 57, 50 };
    EXPECT_TRUE(cell.HitTest(&inPicture, 0));
    const POINT centre { 57, 57 };
    // The halves meet at 114 / 2 = 57, and a point exactly on that line counts as right and lower.
    EXPECT_EQ(cell.HitTest(&centre, CellHit::Quadrant), CellHit::Right | CellHit::Lower);
    // This point is outside the picture, which starts at (21,16), yet it gets a quadrant: quadrant
    // hits use the whole cell.
    const POINT upperLeft { 10, 10 };
    EXPECT_EQ(cell.HitTest(&upperLeft, CellHit::Quadrant), CellHit::Left | CellHit::Upper);
    const POINT outside { 200, 10 };
    EXPECT_EQ(cell.HitTest(&outside, CellHit::Quadrant), 0);

    RenderCellCaption details;
    details.SetDetails(TRUE);
    details.Layout(&rect);
    // Without a name line the picture grows to 88 x 88, with 13 pixels free on each side.
    EXPECT_EQ(Str(details.GetPictureRect()), "(13,13)-(101,101)");

    RenderCellFolder folder;
    folder.Layout(&rect);
    EXPECT_EQ(Str(folder.GetPictureRect()), "(26,21)-(87,82)");
}

TEST(Cells, SelectionAndStateMarkTheCellDirtyOnlyWhenTheyChange)
{
    RenderCellCaption cell;
    std::vector<RECT> dirty;
    // A new cell starts dirty. Without this step the checks below couldn't tell a change from that
    // first flag.
    cell.Step(nullptr, &dirty); // clears the first dirty flag
    EXPECT_FALSE(cell.IsDirty());
    EXPECT_FALSE(cell.SetSelected(FALSE));
    EXPECT_FALSE(cell.IsDirty());
    EXPECT_TRUE(cell.SetSelected(TRUE));
    EXPECT_TRUE(cell.IsDirty());
    cell.Step(nullptr, &dirty);
    cell.SetState(0);
    EXPECT_FALSE(cell.IsDirty());
    cell.SetState(1);
    EXPECT_TRUE(cell.IsDirty());
}

// Moves the current rectangle all the way at once, as the "NONE" mover does.
class JumpMover : public CellMover {
public:
    int Step(const RECT& target, RECT& current) override
    {
        // Compared before current is overwritten. 0 means the cell was already in place, and a
        // nonzero result tells the cell that it moved.
        const int moved = EqualRect(&target, &current) ? 0 : 20;
        current = target;
        return moved;
    }
};

TEST(Cells, AStepReportsTheOldAndTheNewPlace)
{
    RenderCellCaption cell;
    const RECT first { 0, 0, 114, 114 };
    cell.Layout(&first);
    JumpMover mover;
    std::vector<RECT> dirty;
    EXPECT_TRUE(cell.Step(&mover, &dirty));
    EXPECT_TRUE(cell.IsMoving());
    // Step appends to the list, so it is emptied before each check of what one step added.
    dirty.clear();
    EXPECT_FALSE(cell.Step(&mover, &dirty)) << "nothing changed";
    EXPECT_TRUE(dirty.empty());

    const RECT second { 114, 0, 228, 114 };
    cell.Layout(&second);
    EXPECT_TRUE(cell.Step(&mover, &dirty));
    // Both places need repainting: the old one to erase the cell, the new one to show it.
    ASSERT_EQ(dirty.size(), 2u);
    EXPECT_EQ(Str(dirty[0]), Str(first));
    EXPECT_EQ(Str(dirty[1]), Str(second));
}

TEST(Cells, TheFactoryMakesACellForEachKindOfTheLists)
{
    rendertest::StartDisplayOnce();
    RenderTestDir dir;
    ASSERT_TRUE(rendertest::WriteJpeg(dir / "a.jpg", 20, 20));
    struct Case {
        const char* name;
        WrapCore* item;
        // False when the factory is expected to return null for this kind; baseWidth is then not
        // looked at.
        bool cell;
        int baseWidth;
    };
    const Case cases[] = {
        { "image", new WrapCoreForImage((dir / "a.jpg").c_str(), nullptr, nullptr, FALSE), true, 114 },
        { "folder", new WrapCoreForFolder(dir.path().c_str(), nullptr, nullptr), true, 114 },
        { "folder preview", new WrapCoreForFolderPreview((dir / "a.jpg").c_str(), nullptr, nullptr, FALSE), false, 0 },
        { "metafile", new WrapCoreForMetaFile((dir / "a.emf").c_str(), nullptr, nullptr), false, 0 },
    };
    RenderCellFactory factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes a reference to the raw item from the table, so it lives through the round and is
        // released at its end, even after continue. This reference and the cell's own make the
        // count of 2.
        WrapCoreRef keep(c.item);
        std::unique_ptr<RenderCell> cell(factory.CreateCell(c.item, TRUE));
        ASSERT_EQ(cell != nullptr, c.cell);
        if (!cell)
            continue;
        EXPECT_EQ(cell->GetItem(), c.item);
        EXPECT_STREQ(cell->GetPath(), c.item->GetPath());
        EXPECT_TRUE(cell->IsDetails());
        EXPECT_EQ(cell->GetBaseSize()->cx, c.baseWidth);
        EXPECT_EQ(c.item->GetRefCount(), 2) << "the cell holds a reference of its own";
    }
    EXPECT_EQ(factory.CreateCell(nullptr, FALSE), nullptr);
}

} // namespace
