// Cells drawn into a back buffer, as the animated lists draw them: a folder
// with its shape and previews, a captioned photo with its shadow.
#include "render/DataCacheManager.h"
#include "render/RenderCellCaption.h"
#include "render/WrapCoreForFolder.h"
#include "render/WrapCoreForImage.h"

#include "duzo_image.h"
#include "env/PrivateMessages.h"
#include "uikit/UITheme.h"

#include "RenderTestDir.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Reads a 24-bit image only: 3 bytes a pixel, stored blue, green, red, which RGB puts back into
// COLORREF order.
COLORREF PixelAt(TImage& image, int x, int y)
{
    const BYTE* p = image.GetLine(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

class BackBufferCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_dir / "trip");
        ASSERT_TRUE(rendertest::WriteJpeg(m_dir / "trip/a.jpg", 60, 40));
        ASSERT_TRUE(rendertest::WriteJpeg(m_dir / "trip/b.jpg", 40, 60));
        ASSERT_TRUE(m_image.Create(114, 114, 24));
    }
    // Asks for the item's thumbnail and waits for it.
    void Ready(WrapCore* item)
    {
        const RECT box { 0, 0, 72, 72 };
        item->DrawIntoDC(nullptr, box, nullptr);
        ASSERT_TRUE(m_listener.WaitFor(WM_THUMBNAIL_READY, item->GetId()));
    }

    RenderTestDir m_dir;
    rendertest::Listener m_listener;
    // Declared after m_dir because its cache path is built from it; members are destroyed in
    // reverse, so the manager goes before the directory object.
    DataCacheManager m_manager { (m_dir / "cache").c_str() };
    TImage m_image;
    const RECT m_rect { 0, 0, 114, 114 };
};

// The two previews match the two files SetUp writes into "trip". Both thumbnails must have arrived
// before the cell is drawn, or the first quarter would have no picture to find.
TEST_F(BackBufferCells, AFolderShowsItsShapeWithItsPicturesInTheQuarters)
{
    auto* folder = new WrapCoreForFolder((m_dir / "trip").c_str(), m_listener.Window(), &m_manager);
    m_manager.AddItem(folder);
    WrapCoreRef keep(folder);
    ASSERT_EQ(folder->GetPreviews().Count(), 2);
    for (const WrapCoreRef& preview : folder->GetPreviews())
        Ready(preview.Get());

    RenderCellFolder cell;
    cell.SetItem(folder);
    cell.Layout(&m_rect);
    EXPECT_EQ(cell.DrawToImage(&m_image, nullptr, 0, 0), 1);
    // The DC is given back before PixelAt reads the image's memory directly.
    m_image.ReleaseDC();
    // As a COLORREF, 0xEBEBED is red 0xED with green and blue 0xEB.
    EXPECT_EQ(PixelAt(m_image, 22, 80), static_cast<COLORREF>(0xEBEBED)) << "the folder's face outside its pictures";
    EXPECT_EQ(PixelAt(m_image, 2, 2), CellColor::White);
    const COLORREF firstQuarter = PixelAt(m_image, 40, 35);
    EXPECT_NE(firstQuarter, static_cast<COLORREF>(0xEBEBED)) << "a preview in the first quarter";
    EXPECT_EQ(PixelAt(m_image, 72, 66), static_cast<COLORREF>(0xEBEBED)) << "two previews leave the last quarter empty";

    cell.SetSelected(TRUE);
    cell.DrawToImage(&m_image, nullptr, 0, 0);
    m_image.ReleaseDC();
    // The corner lies outside the folder's shape, so it shows the cell's ground: white before, the
    // selection colour now.
    EXPECT_EQ(PixelAt(m_image, 2, 2), ThemeSelect);
}

// The 60 x 40 photo grows by 72 / 60 = 1.2 to 72 x 48. Centred in the square, it leaves (72 - 48)
// / 2 = 12 rows above, so it starts at 16 + 12 = 28 and ends before 76.
TEST_F(BackBufferCells, APhotoIsFittedWithItsShadowAlongTwoEdges)
{
    auto* photo = new WrapCoreForImage((m_dir / "trip/a.jpg").c_str(), m_listener.Window(), &m_manager, FALSE);
    m_manager.AddItem(photo);
    WrapCoreRef keep(photo);
    Ready(photo);
    RenderCellCaption cell;
    cell.SetItem(photo);
    cell.Layout(&m_rect);
    EXPECT_EQ(cell.DrawToImage(&m_image, nullptr, 0, 0), 1);
    m_image.ReleaseDC();
    // The 60 x 40 photo fitted into the square (21, 16)-(93, 88): (21, 28)-(93, 76).
    EXPECT_NE(PixelAt(m_image, 57, 50), CellColor::White);
    // The photo's right edge is 93 and its bottom edge 76, so x 94 and y 77 fall in the inner
    // shadow and x 96 in the outer one.
    EXPECT_EQ(PixelAt(m_image, 94, 50), CellColor::Shadow);
    EXPECT_EQ(PixelAt(m_image, 96, 50), CellColor::ShadowOuter);
    EXPECT_EQ(PixelAt(m_image, 57, 77), CellColor::Shadow);
    // Row 26 is inside the square but two rows above the photo's top at 28, where a shadow on all
    // sides would show.
    EXPECT_EQ(PixelAt(m_image, 57, 30 - 4), CellColor::White) << "no shadow above";
}

} // namespace
