// The picker tiles, the device group cell and the print cells: what a
// selected and an unselected tile show, the copies of a photo to print, the
// hit areas, and the template's highlight under the pointer.
#include "render/DataCacheManager.h"
#include "render/ImageRenderWnd.h"
#include "render/RenderCellGroup.h"
#include "render/RenderCellPicker.h"
#include "render/RenderCellTemplate.h"

#include "afxwin.h"
#include "uikit/UIFramePainter.h"
#include "uikit/UITheme.h"
#include "user.h"
#include "user_harness.h"

#include "RenderTestDir.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using lum::user::PumpUntilIdle;

// Has to differ from the pad and frame colours of the cells, or the pixel checks could not tell a
// cell's edge from the grid behind it.
constexpr COLORREF kBackground = RGB(250, 250, 250);

// A render window with hand-placed cells, so that a test knows the rectangle of each one. It owns
// the cells it is given and deletes them in Clear.
class CellGrid : public ImageRenderWnd {
public:
    CellGrid() : ImageRenderWnd(kBackground, &kSize, 0, 0, 13) { }
    ~CellGrid() override { Clear(); }
    // The cells hold their items: they go before the manager that deletes them.
    void Clear()
    {
        for (RenderCell* cell : m_cells)
            delete cell;
        // Emptying the list lets Clear run twice: once from the fixture's TearDown and again from
        // the destructor, which then finds nothing left to delete.
        m_cells.clear();
    }
    // Takes ownership, so the cell must come from new. The layout is done here, which lets a test
    // ask for the picture rectangle before anything is painted.
    void Place(RenderCell* cell, const RECT& rect)
    {
        cell->Layout(&rect);
        m_cells.push_back(cell);
    }
    // Repaints without moving anything, so the rectangles given to Place stay in force.
    void RecalcLayout() override { Invalidate(TRUE); }

private:
    // Static because its address goes to the base constructor, which runs before any ordinary
    // member of this class exists.
    static constexpr SIZE kSize { 10, 10 };
};

class PickerAndPrintCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        rendertest::StartDisplayOnce();
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "frame", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 20, 20, 400, 300,
                                     nullptr, nullptr));
        const RECT place { 0, 0, 400, 300 };
        ASSERT_TRUE(m_grid.Create(&place, &m_frame, 1));
    }
    // The order matters: the windows go first so nothing paints any more, then the cells that hold
    // items, then the fixture's own references, and last the manager the items were registered
    // with.
    void TearDown() override
    {
        m_grid.DestroyWindow();
        m_frame.DestroyWindow();
        m_grid.Clear();
        m_items.Clear();
        m_manager.reset();
    }
    // An item with a 10 x 10 thumbnail, made when the grid first draws it.
    WrapCore* Photo(const std::string& name)
    {
        auto* item = new rendertest::ScriptedItem(name, m_manager.get(), m_grid.m_hWnd);
        m_manager->AddItem(item);
        // The fixture's list is what PaintAll waits on: an item left out of it could still lack
        // its thumbnail when the pixels are grabbed.
        m_items.Add(item);
        return item;
    }
    // Paints and pumps messages until each photo has its thumbnail, then grabs the window. It
    // gives up after 300 rounds of 10 ms sleeps, about 3 seconds plus painting time, and grabs
    // what is there, so a missing thumbnail shows up as a wrong pixel in the test and not as a
    // hang.
    lum::user::WindowPixels PaintAll()
    {
        for (int round = 0; round < 300; ++round) {
            m_grid.Invalidate(TRUE);
            m_grid.UpdateWindow();
            PumpUntilIdle();
            // Without photos this stays true and the first round is the last.
            bool ready = true;
            for (const WrapCoreRef& item : m_items)
                ready = ready && item->HasThumbnail();
            if (ready)
                break;
            Sleep(10);
        }
        // A thumbnail can arrive while messages are pumped, after that round's paint, so one more
        // paint is needed to show it.
        m_grid.Invalidate(TRUE);
        m_grid.UpdateWindow();
        PumpUntilIdle();
        return lum::user::GrabWindowPixels(m_grid.m_hWnd);
    }

    RenderTestDir m_dir;
    // Declared after m_dir, whose path its initialiser uses; members are built in the order of
    // declaration.
    std::unique_ptr<DataCacheManager> m_manager { std::make_unique<DataCacheManager>((m_dir / "cache").c_str()) };
    CWnd m_frame;
    CellGrid m_grid;
    WrapCoreList m_items;
};

TEST_F(PickerAndPrintCells, ASelectedPickerTileIsABlockOfItsFrameColour)
{
    auto* plain = new RenderCellShape;
    plain->SetItem(Photo("a.jpg"));
    auto* chosen = new RenderCellShape;
    chosen->SetItem(Photo("b.jpg"));
    chosen->SetSelected(TRUE);
    auto* empty = new RenderCellTexture;
    m_grid.Place(plain, RECT { 10, 10, 60, 60 });
    m_grid.Place(chosen, RECT { 70, 10, 120, 60 });
    m_grid.Place(empty, RECT { 130, 10, 180, 60 });
    const lum::user::WindowPixels pixels = PaintAll();
    lum::user::SaveTestPicture(pixels, "picker_tiles");

    // Unselected: the grey pad 2 pixels around the picture, the grid beyond.
    const RECT p = plain->GetPictureRect(); // (14, 14)-(56, 56)
    // With the picture starting at (14, 14) this samples (12, 34), the outermost pad pixel; the
    // next check, at (11, 34), already sees the grid.
    EXPECT_EQ(pixels.ColorAt(p.left - 2, p.top + 20), RenderCellPicker::kPadColor);
    EXPECT_EQ(pixels.ColorAt(p.left - 3, p.top + 20), kBackground);
    EXPECT_EQ(pixels.ColorAt(10, 10), kBackground);
    // Selected: the frame colour up to the cell's edge, the dark frame around the picture.
    const RECT q = chosen->GetPictureRect();
    EXPECT_EQ(pixels.ColorAt(70, 10), RenderCellPicker::kSelectedFrame);
    EXPECT_EQ(pixels.ColorAt(q.left - 2, q.top + 20), RenderCellPicker::kSelectedFrame);
    EXPECT_EQ(pixels.ColorAt(q.left - 1, q.top + 20), RenderCellPicker::kDarkFrame)
        << "the fitted picture fills its square, framed by one dark pixel";
    // Without an item: the pad alone.
    EXPECT_EQ(pixels.ColorAt(empty->GetPictureRect().left + 5, empty->GetPictureRect().top + 5), RenderCellPicker::kPadColor);
}

TEST_F(PickerAndPrintCells, TheTemplateHighlightFollowsThePointerOverThePicture)
{
    auto* cell = new RenderCellTemplate;
    cell->SetText1("first");
    cell->SetText2("Postcard");
    cell->SetText3("100 x 148 mm");
    m_grid.Place(cell, RECT { 0, 0, 146, 185 });
    const RECT picture = cell->GetPictureRect();
    // The point lies outside the picture, 5 pixels to its left, but still inside the cell, where
    // the highlight is drawn.
    const POINT ring { picture.left - 5, picture.top + 30 };
    lum::user::WindowPixels pixels = PaintAll();
    EXPECT_NE(pixels.ColorAt(ring.x, ring.y), ThemeSelect) << "no highlight without the pointer";

    POINT over { picture.left + 10, picture.top + 10 };
    // The mouse is injected in screen coordinates, while the picture rectangle is relative to the
    // grid.
    ClientToScreen(m_grid.m_hWnd, &over);
    lum::user::InjectMouse(WM_MOUSEMOVE, over);
    // With no photos to wait for, the first round delivers the mouse move while pumping, and the
    // closing repaint of PaintAll then shows the highlight.
    pixels = PaintAll();
    lum::user::SaveTestPicture(pixels, "template_cell");
    EXPECT_EQ(pixels.ColorAt(ring.x, ring.y), ThemeSelect);
    // The index counts from 0, so the text set by SetText2 comes back as number 1.
    EXPECT_EQ(cell->GetText(1), "Postcard");
}

// The test home has no suite folder: the eraser comes from the resource
// library, in the strip left of the pen's picture.
TEST_F(PickerAndPrintCells, TheEraserPenShowsTheLibrarysEraserBesideItsPicture)
{
    auto* pen = new RenderCellPenType;
    pen->SetItem(Photo("pen.jpg"));
    pen->LoadEraserOverlay(TRUE);
    ASSERT_TRUE(pen->HasEraserOverlay());
    m_grid.Place(pen, RECT { 10, 10, 230, 38 });
    const lum::user::WindowPixels pixels = PaintAll();
    lum::user::SaveTestPicture(pixels, "eraser_pen");

    const RECT p = pen->GetPictureRect();
    // Counts exact matches over the whole strip instead of probing one point, so the test does not
    // depend on where the eraser's body lies. Blended edge pixels do not count.
    int pink = 0;
    for (int y = p.top; y < p.bottom; ++y)
        for (int x = p.left; x < p.left + RenderCellPenType::kEraserWidth - 2; ++x)
            pink += pixels.ColorAt(x, y) == RGB(244, 196, 206);
    EXPECT_GT(pink, 20) << "the eraser's body shows in the strip";
    EXPECT_EQ(pixels.ColorAt(p.left - 1, p.top + 2), RenderCellPicker::kDarkFrame) << "the strip's edge";
}

// The copy buttons' arrows stand out on their face: dark on the resting
// button, light on the dark face of the held one.
TEST_F(PickerAndPrintCells, ThePhotoSelectButtonsDrawTheirArrowsInTheFacesContrast)
{
    auto* cell = new RenderCellPhotoSelect;
    cell->SetSelected(TRUE);
    // Index 1 is the lower button, the one that counts down. The upper one stays at rest, so a
    // single picture shows both states.
    cell->SetButtonState(1, TRUE);
    m_grid.Place(cell, RECT { 10, 10, 116, 180 });
    const lum::user::WindowPixels pixels = PaintAll();
    lum::user::SaveTestPicture(pixels, "photo_select_cell");
    // The rectangles are the cell's origin (10, 10) plus the button's offset in the cell. The
    // upper button covers (78, 111) to (99, 125), 21 x 14 = 294 pixels, of which more than 40 must
    // be face and more than 6 arrow.
    struct Case {
        const char* button;
        RECT rect;
        COLORREF face, arrow;
    } cases[] = {
        { "resting up", { 10 + 68, 10 + 101, 10 + 89, 10 + 115 }, RGB(226, 229, 220), SchemeCellArrowColor(FALSE, FALSE, FALSE) },
        { "held down", { 10 + 68, 10 + 116, 10 + 89, 10 + 130 }, RGB(84, 84, 149), SchemeCellArrowColor(FALSE, TRUE, FALSE) },
    };
    for (const Case& c : cases) {
        int face = 0, arrow = 0;
        for (int y = c.rect.top; y < c.rect.bottom; ++y)
            for (int x = c.rect.left; x < c.rect.right; ++x) {
                face += pixels.ColorAt(x, y) == c.face;
                arrow += pixels.ColorAt(x, y) == c.arrow;
            }
        EXPECT_GT(face, 40) << c.button;
        EXPECT_GT(arrow, 6) << c.button;
    }
    // Were both arrow colours the same, the cases above could pass without any change of contrast.
    EXPECT_NE(SchemeCellArrowColor(FALSE, FALSE, FALSE), SchemeCellArrowColor(FALSE, TRUE, FALSE));
}

TEST(PhotoSelectCell, CopiesCountDownAndTheLastLeavesTheSelection)
{
    RenderCellPhotoSelect cell;
    const RECT rect { 100, 200, 206, 370 };
    cell.Layout(&rect);
    EXPECT_EQ(cell.GetCount(), 0) << "counted only while selected";
    cell.SetSelected(TRUE);
    cell.SetCount(3);
    cell.DecrementCount();
    EXPECT_EQ(cell.GetCount(), 2);
    // From 3 the count merely fell to 2. From 1 the same call has no copy left, so it drops the
    // selection as well.
    cell.SetCount(1);
    // Held beforehand, so the check below shows that losing the last copy also releases the
    // button.
    cell.SetButtonState(1, TRUE);
    cell.DecrementCount();
    EXPECT_FALSE(cell.IsSelected());
    EXPECT_EQ(cell.GetCount(), 0);
    EXPECT_FALSE(cell.GetButtonState(1));

    const RECT count = cell.GetCountRect();
    // The rectangle includes the cell's origin (100, 200): 116 and 341 are offsets 16 and 141.
    EXPECT_EQ(count.left, 116);
    EXPECT_EQ(count.top, 341);
    struct Case {
        POINT point;
        int mode;
        BOOL hit;
    };
    // The points use the same coordinates as the layout. (170, 305) is (70, 105) within the cell,
    // inside the upper button at 68 to 89 by 101 to 115, so mode 1 hits and mode 2 misses. (170,
    // 320) is (70, 120), inside the lower button.
    const Case cases[] = {
        { { 150, 240 }, 0, TRUE },  { { 170, 305 }, 1, TRUE },  { { 170, 305 }, 2, FALSE },
        { { 170, 320 }, 2, TRUE },  { { 120, 345 }, 3, TRUE },  { { 120, 310 }, 4, TRUE },
        { { 120, 310 }, 5, FALSE }, { { 150, 240 }, 1, FALSE },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cell.HitTest(&c.point, c.mode), c.hit) << c.point.x << "," << c.point.y << " mode " << c.mode;
}

TEST(GroupCell, KeepsItsItemsAndTellsItsButtonFromItsPicture)
{
    RenderCellGroup cell;
    const RECT rect { 0, 0, 300, 110 };
    cell.Layout(&rect);
    rendertest::ScriptedItem* item = new rendertest::ScriptedItem("card photo", nullptr);
    WrapCoreRef keep(item);
    cell.AddItem(item);
    // One reference belongs to keep and one to the cell; the raw pointer counts for none.
    EXPECT_EQ(item->GetRefCount(), 2);
    EXPECT_EQ(cell.GetItem(0), item);
    // An index past the end or below zero gives null, so callers can probe without checking the
    // range first.
    EXPECT_EQ(cell.GetItem(1), nullptr);
    EXPECT_EQ(cell.GetItem(-1), nullptr);
    const POINT button { 50, 85 };
    const POINT picture { 50, 40 };
    EXPECT_TRUE(cell.HitTest(&button, 1));
    EXPECT_FALSE(cell.HitTest(&button, 0));
    EXPECT_TRUE(cell.HitTest(&picture, 0));

    // A device cell takes clicks on its button only when it draws one.
    cell.SetKind(1);
    EXPECT_FALSE(cell.HasButton());
    EXPECT_FALSE(cell.HitTest(&button, 1));
    // The kind stays 1 here: switching the button on is enough to make the same point hit again,
    // and the picture's area is unaffected.
    cell.SetButton(TRUE);
    EXPECT_TRUE(cell.HitTest(&button, 1));
    EXPECT_TRUE(cell.HitTest(&picture, 0));
}

} // namespace
