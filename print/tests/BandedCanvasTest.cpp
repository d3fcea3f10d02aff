// The banded renderer: the tile grid of a page, tiles copied in place with
// white padding beyond the page, and a cancel that keeps the tile being drawn
// from reaching the device.
#include "PrintTestSupport.h"

#include "print/PrintCore.h"
#include "print/PrintJob.h"

#include "editor/GlyphPage.h"
#include "editor/MaterialStocker.h"

#include "gdi.h"

#include <gtest/gtest.h>

namespace lum::print::test {
namespace {

// Drives a BandedCanvas through PrintBands onto a memory bitmap and judges the result by single
// pixels. The device starts black, the page is one red photo and the padding is white, so a colour
// tells whether a tile was copied and from where. The progress object is also the cancel switch:
// it trips itself when the job reports the chosen position, and the job learns of it through
// IsCancelled. RedPage loads the shared PrintCore instance, which TearDown destroys so that no
// template reaches the next test.
class CancelAtTile : public PrintProgress {
public:
    explicit CancelAtTile(int tile) : m_tile(tile) { }
    bool IsCancelled() override { return m_cancelled; }
    void SetRange(int, int high) override { range = high; }
    void SetPos(int position) override
    {
        ++positionCalls;
        // Set to tile + 1 once the tile is drawn: the cancel came during it.
        if (position == m_tile + 1)
            m_cancelled = true;
    }
    void SetRange2(int, int) override { }
    void SetPos2(int) override { }
    HWND GetWindow() override { return reinterpret_cast<HWND>(1); }
    void WorkDone(bool) override { }
    // Starts at -1 so that a range never set differs from a range of 0.
    int range { -1 };
    int positionCalls { 0 };

private:
    // Counted from 0; a number past the last tile, such as 99, never matches and the job runs to
    // its end.
    int m_tile;
    bool m_cancelled { false };
};

class TestJob : public PrintJob {
public:
    // The job takes over the canvas but only borrows page and progress, which must outlive
    // PrintBands.
    void Use(std::unique_ptr<BandedCanvas> canvas, editor::Glyph* page, PrintProgress* progress)
    {
        m_renderer = std::move(canvas);
        // Asks m_renderer because canvas is null after the move.
        m_tileCount = m_renderer ? m_renderer->GetTileCount() : 0;
        m_page = page;
        m_progress = progress;
    }
};

// A 24-bit top-down device of w x h, filled with black.
struct Device {
    Device(int w, int h) : width(w), height(h)
    {
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        // A negative height puts row 0 first in memory, as At() expects.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        old = SelectObject(dc, bitmap);
        // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and fill 16.
        stride = (w * 3 + 3) & ~3;
    }
    ~Device()
    {
        // The bitmap must leave the device context before it can be deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    const BYTE* At(int x, int y) const { return bits + size_t(y) * stride + size_t(x) * 3; }
    int width, height, stride;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    BYTE* bits { nullptr };
};

class BandedCanvasTest : public ::testing::Test {
protected:
    void TearDown() override { PrintCore::DestroyInstance(); }

    // A page of 21000 x 29700 covered by one red photo.
    editor::GlyphPage* RedPage()
    {
        std::string photo = m_dir / "red.jpg";
        WriteBytes(photo, EncodeJpeg(42, 59, 20, 20, 230));
        std::string layout = m_dir / "full.xml";
        TempDir::Write(layout, "<label_template version=\"2.0\"><paper width=\"21000\" height=\"29700\"/>"
                               "<frame_group id=\"0\"><frame><origin left=\"0\" top=\"0\"/><size width=\"21000\" "
                               "height=\"29700\"/></frame></frame_group></label_template>");
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(PrintCore::Instance()->LoadTemplate(layout.c_str(), { { photo, 1 } }));
        return PrintCore::Instance()->GetPage(0);
    }

    static std::unique_ptr<BandedCanvas> A4At300()
    {
        auto canvas = std::make_unique<BandedCanvas>();
        EXPECT_TRUE(canvas->Setup(21000, 29700, 2480, 3508, 0, 0, 1024, 1024, 32));
        return canvas;
    }

    // JPEG coding shifts colours a little, so red has bounds; the black fill and white padding
    // must be exact.
    static bool IsRed(const BYTE* p) { return p[2] > 200 && p[1] < 60 && p[0] < 60; }
    static bool IsBlack(const BYTE* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }
    static bool IsWhite(const BYTE* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; }

    TempDir m_dir { "banded" };
};

TEST_F(BandedCanvasTest, AnA4PageAt300DpiIsTwelveTilesWhitePaddedBeyondThePage)
{
    // 2480 / 1024 rounds up to 3 columns and 3508 / 1024 to 4 rows, so the valid tiles are 0 to
    // 11.
    std::unique_ptr<BandedCanvas> canvas = A4At300();
    EXPECT_EQ(canvas->GetColumns(), 3);
    EXPECT_EQ(canvas->GetRows(), 4);
    EXPECT_EQ(canvas->GetTileCount(), 12);
    EXPECT_FALSE(canvas->PrepareTile(12));
    EXPECT_FALSE(canvas->PrepareTile(-1));

    editor::GlyphPage* page = RedPage();
    // The size of the whole tile grid, larger than the page, so that the padding has somewhere to
    // land.
    Device device(3072, 4096);
    CancelAtTile never(99);
    TestJob job;
    job.Use(std::move(canvas), page, &never);
    job.PrintBands(device.dc);
    EXPECT_EQ(never.range, 12);
    EXPECT_TRUE(IsRed(device.At(10, 10)));
    EXPECT_TRUE(IsRed(device.At(2470, 3500)));
    EXPECT_TRUE(IsWhite(device.At(2500, 100))) << "the last column's padding lands beyond the page";
    EXPECT_TRUE(IsWhite(device.At(100, 3600))) << "the last row's padding lands beyond the page";
    EXPECT_TRUE(IsBlack(device.At(3071, 4095)) || IsWhite(device.At(3071, 4095)));
}

// A point's tile is y / 1024 * 3 + x / 1024 in whole numbers: (1500, 1500) is in tile 4 and (2100,
// 1500) in tile 5.
TEST_F(BandedCanvasTest, CancelDuringTileFiveCopiesTilesZeroToFourOnly)
{
    editor::GlyphPage* page = RedPage();
    Device device(2480, 3508);
    CancelAtTile cancel(5);
    TestJob job;
    job.Use(A4At300(), page, &cancel);
    job.PrintBands(device.dc);
    // Tiles 0-4: rows 0 and 1 up to column 1; tile 5 is column 2 of row 1.
    EXPECT_TRUE(IsRed(device.At(2100, 500))) << "tile 2";
    EXPECT_TRUE(IsRed(device.At(1500, 1500))) << "tile 4";
    EXPECT_TRUE(IsBlack(device.At(2100, 1500))) << "tile 5 was drawn but not copied";
    EXPECT_TRUE(IsBlack(device.At(100, 2500))) << "tile 6 was never drawn";
}

TEST_F(BandedCanvasTest, NoTilesPrintNothingAndLeaveTheReporterAlone)
{
    Device device(16, 16);
    CancelAtTile progress(99);
    TestJob job;
    // Without Setup the canvas has no tiles, so the null page is not needed.
    job.Use(std::make_unique<BandedCanvas>(), nullptr, &progress);
    job.PrintBands(device.dc);
    EXPECT_EQ(progress.positionCalls, 0);
    EXPECT_TRUE(IsBlack(device.At(5, 5)));
}

TEST_F(BandedCanvasTest, PageOffsetsAreKeptInPageUnits)
{
    std::unique_ptr<BandedCanvas> canvas = A4At300();
    canvas->SetPageOffset(2100, -1000);
    int32_t x = 0, y = 0;
    canvas->GetPageOffset(&x, &y);
    // One pixel is about 8.5 page units (21000 / 2480), so 10 allows for rounding to a pixel,
    // while an offset returned in pixels, 248, would fail.
    EXPECT_NEAR(x, 2100, 10);
    EXPECT_NEAR(y, -1000, 10);
}

} // namespace
} // namespace lum::print::test
