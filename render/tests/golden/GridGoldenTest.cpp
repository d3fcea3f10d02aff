// The look of a small grid, pinned: captioned cells (one selected), picker
// tiles (one selected) and a device group cell, painted by the grid window
// with a fixed font set (DejaVu Sans alone) and compared with the kept
// picture grid-cells.png.
#include "render/DataCacheManager.h"
#include "render/ImageRenderWnd.h"
#include "render/RenderCellCaption.h"
#include "render/RenderCellGroup.h"
#include "render/RenderCellPicker.h"

#include "env/tests/golden/GoldenPicture.h"

#include "afxwin.h"
#include "duzo_image.h"
#include "user.h"
#include "user_harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// An item whose thumbnail is a gradient of its own colours, made on the worker.
class SwatchItem : public WrapCore {
public:
    // The disk cache flag is off, so the pictures come from CreateThumbnail in this run and not
    // from a stored copy.
    SwatchItem(const char* name, HWND owner, DataCacheManager* manager, LONG width, LONG height, BYTE hue)
        : WrapCore(nullptr, owner, manager), m_width(width), m_height(height), m_hue(hue)
    {
        SetName(name);
        SetDiskCacheFlag(FALSE);
    }
    int GetItemType() const override { return ItemType::Image; }
    BOOL CreateThumbnail() override
    {
        // When BeginCreate refuses, no picture is set and the caller is told that none was made.
        if (!BeginCreate())
            return FALSE;
        auto picture = std::make_shared<TImage>();
        picture->Create(m_width, m_height, 24);
        for (LONG y = 0; y < m_height; ++y) {
            BYTE* line = picture->GetLine(y);
            for (LONG x = 0; x < m_width; ++x) {
                // The item's hue is the constant blue byte, green grows downwards and red to the
                // right, so a flipped, mirrored or swapped picture would look different. The
                // division keeps the values below 255: the last of 54 rows gets 53 * 255 / 54 =
                // 250.
                line[3 * x] = m_hue;
                line[3 * x + 1] = static_cast<BYTE>(y * 255 / m_height);
                line[3 * x + 2] = static_cast<BYTE>(x * 255 / m_width);
            }
        }
        SetThumbnail(std::move(picture));
        return TRUE;
    }

private:
    LONG m_width;
    LONG m_height;
    BYTE m_hue;
};

// Places each cell at a rectangle of the test's choosing.
class PlacedGrid : public ImageRenderWnd {
public:
    // The base class wants a cell size, but the override of RecalcLayout places the cells from
    // m_places, so the size given here has no effect on them.
    PlacedGrid() : ImageRenderWnd(RGB(226, 229, 220), &kUnused, 0, 0, 13) { }
    ~PlacedGrid() override { Clear(); }
    // The cells hold their items: they go before the manager that deletes them.
    void Clear()
    {
        for (RenderCell* cell : m_cells)
            delete cell;
        // Emptying the list lets Clear run twice, once from TearDown and again from the
        // destructor, without deleting a cell a second time.
        m_cells.clear();
    }
    // Takes over the cell, which Clear later deletes. Cell and rectangle are joined only by having
    // the same index in the two lists, so both must be added together.
    void Place(RenderCell* cell, const RECT& rect)
    {
        m_cells.push_back(cell);
        m_places.push_back(rect);
    }
    // Place does not lay anything out, so this has to be called after the last cell was placed.
    void RecalcLayout() override
    {
        for (size_t i = 0; i < m_cells.size(); ++i)
            m_cells[i]->Layout(&m_places[i]);
        Invalidate(TRUE);
    }

private:
    static constexpr SIZE kUnused { 10, 10 };
    std::vector<RECT> m_places;
};

// A 32 x 24 device picture in three looks.
class DevicePicture {
public:
    // The looks differ in blue and green: blue is 150 for the first and 40 for the others, green
    // is 90, 140 and 190. Red depends on the column alone, from 0 to 31 * 7 = 217, so the rows of
    // a look are identical and their order in memory does not show.
    DevicePicture()
    {
        for (int look = 0; look < 3; ++look) {
            m_pixels[look].resize(kWidth * kHeight * 3);
            for (int i = 0; i < kWidth * kHeight; ++i) {
                m_pixels[look][3 * i] = static_cast<BYTE>(look == 0 ? 150 : 40);
                m_pixels[look][3 * i + 1] = static_cast<BYTE>(90 + 50 * look);
                m_pixels[look][3 * i + 2] = static_cast<BYTE>(i % kWidth * 7);
            }
        }
        m_picture.header.biSize = sizeof(BITMAPINFOHEADER);
        m_picture.header.biWidth = kWidth;
        m_picture.header.biHeight = kHeight;
        m_picture.header.biPlanes = 1;
        m_picture.header.biBitCount = 24;
        // The picture only points into m_pixels. It is good as long as this object lives, and a
        // copy of the object would still point at the buffers of the first.
        m_picture.normal = m_pixels[0].data();
        m_picture.hot = m_pixels[1].data();
        m_picture.hotSelected = m_pixels[2].data();
    }
    const GroupPicture& Get() const { return m_picture; }

private:
    static constexpr int kWidth = 32; // rows of 96 bytes: no padding
    static constexpr int kHeight = 24;
    std::vector<BYTE> m_pixels[3];
    GroupPicture m_picture;
};

// Owns what the grid needs: a frame window, the grid in it, the items and a manager with a cache
// folder of its own, so that runs do not share thumbnails.
class GridLook : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A different font would change the captions and with them the picture, so the test stops
        // here rather than report a changed look.
        ASSERT_TRUE(golden::FontProblem().empty()) << golden::FontProblem();
        golden::StartDisplay("render_golden_tests");
        std::string cache = (fs::temp_directory_path() / "lum-grid-golden.XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs a writable string, and the folder's
        // real name is known only after the call.
        ASSERT_TRUE(mkdtemp(cache.data()));
        m_cacheFolder = cache;
        m_manager = std::make_unique<DataCacheManager>((m_cacheFolder / "cache").c_str());
        ASSERT_TRUE(m_frame.CreateEx(0, nullptr, "frame", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 30, 30, 440, 250,
                                     nullptr, nullptr));
    }
    // Takes things down from user to used: the windows, the cells that hold items, the items, the
    // manager, and last the folder the manager's cache lies in.
    void TearDown() override
    {
        // The grid has no window if the test stopped before creating it.
        if (m_grid.m_hWnd)
            m_grid.DestroyWindow();
        m_frame.DestroyWindow();
        m_grid.Clear();
        m_items.Clear();
        m_manager.reset();
        std::error_code ignored;
        // With an error code remove_all reports a failure there, and a leftover folder does not
        // fail the test.
        fs::remove_all(m_cacheFolder, ignored);
    }
    // The grid's window becomes the owner that hears of the finished thumbnail, so the grid must
    // be created before the first item.
    WrapCore* Item(const char* name, LONG width, LONG height, BYTE hue)
    {
        auto* item = new SwatchItem(name, m_grid.m_hWnd, m_manager.get(), width, height, hue);
        m_manager->AddItem(item);
        m_items.Add(item);
        return item;
    }
    // The item may be null, which gives an empty cell. The caller gets a bare pointer and passes
    // the ownership on with Place.
    template <class Cell> Cell* Make(WrapCore* item, BOOL selected)
    {
        auto* cell = new Cell;
        cell->SetItem(item);
        cell->SetSelected(selected);
        return cell;
    }
    // Paints until every thumbnail arrived and was drawn.
    bool PaintUntilComplete()
    {
        // Painting comes first in a round because drawing a cell is what asks for its missing
        // thumbnail. After 500 rounds with 10 ms of sleep, at least five seconds, the wait is
        // given up.
        for (int round = 0; round < 500; ++round) {
            m_grid.Invalidate(TRUE);
            m_grid.UpdateWindow();
            lum::user::PumpUntilIdle();
            bool ready = true;
            for (const WrapCoreRef& item : m_items)
                ready = ready && item->HasThumbnail();
            if (ready && m_manager->WaitIdle(0)) {
                // The last thumbnail may have arrived after this round's paint, so one more paint
                // is needed before the window can be captured.
                m_grid.Invalidate(TRUE);
                m_grid.UpdateWindow();
                lum::user::PumpUntilIdle();
                return true;
            }
            Sleep(10);
        }
        return false;
    }

    fs::path m_cacheFolder;
    std::unique_ptr<DataCacheManager> m_manager;
    CWnd m_frame;
    PlacedGrid m_grid;
    WrapCoreList m_items;
};

TEST_F(GridLook, CaptionedPickerAndGroupCells)
{
    const RECT place { 0, 0, 440, 250 };
    // Comes before the items below, which take the grid's window as their owner.
    ASSERT_TRUE(m_grid.Create(&place, &m_frame, 1));
    m_grid.Place(Make<RenderCellCaption>(Item("Harbour.jpg", 72, 54, 40), FALSE), RECT { 6, 6, 120, 120 });
    m_grid.Place(Make<RenderCellCaption>(Item("A very long photo name.jpg", 54, 72, 200), TRUE), RECT { 120, 6, 234, 120 });
    m_grid.Place(Make<RenderCellShape>(Item("shape", 40, 40, 90), FALSE), RECT { 246, 10, 302, 66 });
    m_grid.Place(Make<RenderCellTexture>(Item("texture", 40, 30, 160), TRUE), RECT { 302, 10, 358, 66 });
    m_grid.Place(Make<RenderCellOriginal>(Item("original", 30, 40, 250), FALSE), RECT { 358, 10, 414, 66 });
    m_grid.Place(Make<RenderCellPostmark>(Item("postmark", 40, 40, 10), TRUE), RECT { 246, 66, 302, 122 });
    // A picker tile without an item, to pin the look of an empty cell as well.
    m_grid.Place(Make<RenderCellShape>(nullptr, FALSE), RECT { 302, 66, 358, 122 });

    DevicePicture device;
    auto* group = new RenderCellGroup;
    group->SetName("Memory card");
    group->SetStyleA(device.Get());
    group->SetStyleB(device.Get());
    // The counts are given by hand and do not match the four items added below.
    group->SetCounts(3, 5);
    // The four photos share name and size, and the hue alone tells them apart in the picture.
    for (BYTE hue : { 30, 90, 150, 210 })
        group->AddItem(Item("card photo", 40, 30, hue));
    m_grid.Place(group, RECT { 6, 126, 306, 236 });
    m_grid.RecalcLayout();
    ASSERT_TRUE(PaintUntilComplete());

    // Captured only after complete painting; a thumbnail still missing would count as a difference
    // from the kept picture.
    TImage shown = golden::CaptureWindow(m_grid.m_hWnd, "grid-cells");
    golden::ExpectLooksAsKept(shown, fs::path(LUM_RENDER_GOLDEN_DIR) / "grid-cells.png");
}

} // namespace

// The program has its own main so that the tests run with this one font file and not with whatever
// fonts the machine has installed.
int main(int argc, char** argv)
{
    return golden::RunWithPinnedFonts(argc, argv, { { "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" } }); // fonts-dejavu-core
}
