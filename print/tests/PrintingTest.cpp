// Printing on a private print scheduler: the printer list and a queue's
// geometry, device-mode rules and quality levels, and layouts printed
// through the job, read back from the documents the scheduler received.
#include "PrintTestSupport.h"
#include "PrivateCups.h"

#include "print/LayoutPrintJob.h"
#include "print/PhotoPrefetch.h"
#include "print/PrintCore.h"
#include "print/PrinterManager.h"
#include "print/ui/PrintProgressDialog.h"

#include "editor/EditLock.h"
#include "editor/GlyphPage.h"
#include "editor/PhotoMaterial.h"
#include "env/TextFunctions.h"
#include "winspool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <functional>

namespace lum::print::test {
namespace {

constexpr const char* kQueue = "lumarchive-test";
constexpr const char* kTwoLevelQueue = "lumarchive-twolevel";
// Job states.
constexpr int kCanceled = 7;
constexpr int kCompleted = 9;

// Reports to nobody; cancels when `trigger` says so.
class ScriptedProgress : public PrintProgress {
public:
    bool IsCancelled() override { return cancelled; }
    void SetRange(int, int) override { }
    void SetPos(int position) override { Note(tilePositions, position); }
    void SetRange2(int, int high) override { pageRange = high; }
    void SetPos2(int position) override { Note(pagePositions, position); }
    HWND GetWindow() override { return reinterpret_cast<HWND>(1); }
    void WorkDone(bool wasCancelled) override
    {
        done = true;
        doneCancelled = wasCancelled;
    }

    std::function<bool(const ScriptedProgress&)> trigger;
    std::vector<int> tilePositions;
    std::vector<int> pagePositions;
    int pageRange { 0 };
    std::atomic<bool> cancelled { false };
    bool done { false };
    bool doneCancelled { false };

private:
    void Note(std::vector<int>& list, int position)
    {
        list.push_back(position);
        if (trigger && trigger(*this))
            cancelled = true;
    }
};

class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        m_cups = PrivateCups::Get(&error);
        if (!m_cups)
            GTEST_FAIL() << error;
    }
    void TearDown() override { PrintCore::DestroyInstance(); }

    // The queue's printer object through the manager, as the settings panel makes it.
    PrinterInfo* Printer(PrinterManager& manager, const char* queue) { return QueuePrinter(manager, queue); }

    // One portrait frame per page over most of an A4 sheet; one photo per
    // colour, so that page p shows colour p.
    void LayOut(const std::vector<std::array<BYTE, 3>>& colours)
    {
        std::string path = m_dir / "page.xml";
        TempDir::Write(path, OneFrameTemplate());
        PrintPhotoList photos;
        for (size_t i = 0; i < colours.size(); ++i) {
            std::string photo = m_dir / ("photo" + std::to_string(i) + ".jpg");
            WriteBytes(photo, EncodeJpeg(60, 80, colours[i][2], colours[i][1], colours[i][0]));
            photos.push_back({ photo, 1 });
        }
        ASSERT_TRUE(PrintCore::Instance()->LoadTemplate(path.c_str(), photos));
    }

    int Print(PrinterInfo* printer, ScriptedProgress& progress, const char* jobName)
    {
        return PrintLayout(progress, printer, jobName);
    }

    // Photos of the layout still held in full resolution (decoded ahead for
    // the job and not given back).
    static int HeldPhotos()
    {
        int held = 0;
        PrintCore* core = PrintCore::Instance();
        editor::EditLockGuard lock(editor::GetEditLock());
        for (int i = 0; i < core->GetPageCount(); ++i)
            for (const PagePhoto& photo : PhotoPrefetch::PhotosOf(core->GetPage(i)))
                held += photo.material->IsFullResolution() || photo.material->GetImageHandle();
        return held;
    }

    PrivateCups* m_cups { nullptr };
    TempDir m_dir { "printing" };
};

TEST_F(PrintingTest, TheQueuesAreListedWithTheDefaultAndOneObjectEach)
{
    PrinterManager manager;
    ASSERT_EQ(manager.Enumerate(), 2);
    EXPECT_EQ(PrinterManager::GetDefaultPrinterName(), kQueue);
    EXPECT_EQ(manager.EnsurePrinter(0), 0) << "no slot yet";
    manager.AddPrinterSlot();
    manager.AddPrinterSlot();
    ASSERT_EQ(manager.EnsurePrinter(0), 1);
    PrinterInfo* first = manager.GetPrinter(0);
    ASSERT_EQ(manager.EnsurePrinter(0), 1);
    EXPECT_EQ(manager.GetPrinter(0), first) << "made once";
    EXPECT_EQ(manager.GetPrinterKind(0), PrinterKindGeneric);
    EXPECT_EQ(manager.EnsurePrinter(2), 0);
    EXPECT_EQ(first->GetDriverFileName(), "");
    EXPECT_EQ(first->GetPortName().rfind("file:", 0), 0u);
}

TEST_F(PrintingTest, APrinterDCReportsTheSheetItsMarginsAndTheBorderlessVariant)
{
    PrinterManager manager;
    PrinterInfo* printer = Printer(manager, kQueue);
    ASSERT_TRUE(printer);
    ASSERT_TRUE(printer->SetPaperSize(DMPAPER_A4));
    struct Case {
        const char* name;
        bool borderless;
        int offsetX, offsetY, horzRes, vertRes;
    };
    // A4 at 300 dpi is 2479 x 3508; the queue's margins are 4.23 mm on three
    // sides and 6.35 mm at the bottom.
    const Case cases[] = {
        { "with margins", false, 50, 50, 2479 - 100, 3508 - 50 - 75 },
        { "borderless", true, 0, 0, 2479, 3508 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->SetBorderless(c.borderless);
        int on = -1;
        EXPECT_EQ(printer->GetBorderless(&on), 1);
        EXPECT_EQ(on, c.borderless ? 1 : 0);
        HDC dc = printer->CreateDC("", printer->GetName().c_str(), nullptr, printer->GetDevMode(), 1, 0);
        ASSERT_TRUE(dc);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 2479);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 3508);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), c.offsetX);
        EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETY), c.offsetY);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.horzRes);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.vertRes);
        RECT area { 0, 0, c.horzRes, c.vertRes };
        printer->BalanceMargins(dc, &area);
        if (!c.borderless) {
            EXPECT_EQ(area.top, 25) << "the larger bottom margin is matched at the top";
        }
        printer->DeleteDC(dc);
    }
    printer->SetBorderless(0);

    PrinterInfo* twoLevel = Printer(manager, kTwoLevelQueue);
    ASSERT_TRUE(twoLevel);
    int on = -1;
    EXPECT_EQ(twoLevel->GetBorderless(&on), 0);
    EXPECT_EQ(on, 0);
}

TEST_F(PrintingTest, PapersAndQualityLevelsComeFromTheQueue)
{
    PrinterManager manager;
    PrinterInfo* printer = Printer(manager, kQueue);
    ASSERT_TRUE(printer);
    ASSERT_EQ(printer->BuildPaperList(), 3);
    EXPECT_EQ(printer->GetPaperNameByCode(DMPAPER_A4), "A4");
    EXPECT_EQ(printer->GetPaperNameByCode(DMPAPER_LETTER), "Letter");
    EXPECT_EQ(printer->GetPaperNameByCode(DMPAPER_A3), "");
    EXPECT_TRUE(printer->IsPaperSupported(DMPAPER_JAPANESE_POSTCARD));
    EXPECT_FALSE(printer->IsPaperSupported(DMPAPER_A3));
    printer->SetPaperSize(DMPAPER_A3);
    EXPECT_NE(printer->GetDevMode()->dmPaperSize, DMPAPER_A3) << "a paper the queue lacks is not kept";
    EXPECT_TRUE(printer->IsPaperSupported(printer->GetDevMode()->dmPaperSize));

    // Draft, normal and high: -2 (low) is not a level of the queue.
    EXPECT_EQ(printer->GetQualityCount(), 3);
    EXPECT_EQ(printer->IsQualitySupported(), 1);
    for (int index = 1; index <= 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(printer->SetQuality(index), 1);
        EXPECT_EQ(printer->GetQuality(), index);
    }
    EXPECT_EQ(printer->GetDevMode()->dmPrintQuality, DMRES_HIGH);
    printer->SetQuality(1);
    EXPECT_EQ(printer->GetDevMode()->dmPrintQuality, DMRES_DRAFT);
    EXPECT_EQ(printer->SetQuality(4), 0);
}

TEST_F(PrintingTest, ATemplatesSheetTakesTheQueuesPaperOfItsSizeElseASizeOfItsOwn)
{
    PrinterManager manager;
    PrinterInfo* printer = Printer(manager, kQueue);
    ASSERT_TRUE(printer);
    struct Case {
        const char* name;
        int start; // the paper chosen before
        int width, height; // the sheet, 1/100 mm
        int paper; // the paper taken
        int paperWidth, paperLength; // the device mode's size, 1/10 mm
    };
    // The queue's postcard is 99.8 x 148.2 mm.
    const Case cases[] = {
        { "A4 on A4 stays", DMPAPER_A4, 21000, 29700, DMPAPER_A4, 2100, 2970 },
        { "Letter chosen for a Letter sheet", DMPAPER_A4, 21590, 27940, DMPAPER_LETTER, 2159, 2794 },
        { "the postcard for a sheet within a millimetre of it, turned", DMPAPER_A4, 14800, 10000,
          DMPAPER_JAPANESE_POSTCARD, 998, 1482 },
        { "10 x 15 cm, a size no paper has, on the current paper", DMPAPER_LETTER, 10000, 15000, DMPAPER_LETTER, 1000,
          1500 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(printer->SetPaperSize(c.start));
        EXPECT_EQ(printer->TakeSheetSize(c.width, c.height), 1);
        const DEVMODEA* dm = printer->GetDevMode();
        EXPECT_EQ(dm->dmPaperSize, c.paper);
        // The queue's sizes are whole points.
        EXPECT_NEAR(dm->dmPaperWidth, c.paperWidth, 1);
        EXPECT_NEAR(dm->dmPaperLength, c.paperLength, 1);
    }
    // The sheet's own size is the one the printer's DC reports.
    HDC dc = printer->CreateDC("", printer->GetName().c_str(), nullptr, printer->GetDevMode(), 1, 0);
    ASSERT_TRUE(dc);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 1181);
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 1772);
    printer->DeleteDC(dc);
    EXPECT_EQ(printer->TakeSheetSize(0, 15000), 0);
}

// A driver that keeps only the high and draft levels and puts the nearest one
// in place of any other.
class TwoLevelDriver : public PrinterInfo {
public:
    TwoLevelDriver()
    {
        m_devMode.assign(sizeof(DEVMODEA), 0);
        GetDevMode()->dmSize = sizeof(DEVMODEA);
        GetDevMode()->dmPrintQuality = DMRES_HIGH;
    }
    int CommitDevMode() override
    {
        short& q = GetDevMode()->dmPrintQuality;
        if (q == DMRES_MEDIUM)
            q = DMRES_HIGH;
        else if (q == DMRES_LOW)
            q = DMRES_DRAFT;
        return 1;
    }
};

TEST(PrinterQuality, IndexesCountOnlyTheLevelsTheDriverKeeps)
{
    TwoLevelDriver printer;
    EXPECT_EQ(printer.GetQualityCount(), 2);
    EXPECT_EQ(printer.GetQuality(), 2);
    EXPECT_EQ(printer.SetQuality(1), 1);
    EXPECT_EQ(printer.GetDevMode()->dmPrintQuality, DMRES_DRAFT) << "index 1 is the lowest level kept, not -3";
    EXPECT_EQ(printer.GetQuality(), 1);
    EXPECT_EQ(printer.SetQuality(2), 1);
    EXPECT_EQ(printer.GetDevMode()->dmPrintQuality, DMRES_HIGH);
    EXPECT_EQ(printer.SetQuality(3), 0);
    EXPECT_EQ(printer.SetQuality(0), 0);
}

TEST_F(PrintingTest, ThreePagesBecomeThreeOnePageDocumentsShowingTheirPhotos)
{
    LayOut({ { 220, 30, 30 }, { 30, 200, 40 }, { 30, 40, 210 } });
    PrinterManager manager;
    PrinterInfo* printer = Printer(manager, kQueue);
    ASSERT_TRUE(printer);
    const int before = m_cups->LastJobId(kQueue);
    ScriptedProgress progress;
    ASSERT_EQ(Print(printer, progress, "Holiday"), 1);
    EXPECT_TRUE(progress.done);
    EXPECT_FALSE(progress.doneCancelled);
    EXPECT_EQ(progress.pageRange, 3);
    ASSERT_FALSE(progress.pagePositions.empty());
    EXPECT_EQ(progress.pagePositions.back(), 3) << "the page bar ends at 3";
    EXPECT_EQ(HeldPhotos(), 0) << "every photo decoded for the job is given back";

    std::vector<PrivateCups::Job> jobs = m_cups->JobsAfter(kQueue, before);
    ASSERT_EQ(jobs.size(), 3u);
    const std::array<std::array<int, 3>, 3> expected { { { 220, 30, 30 }, { 30, 200, 40 }, { 30, 40, 210 } } };
    for (size_t p = 0; p < 3; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_EQ(jobs[p].title, GetAppTitle() + " Holiday");
        EXPECT_EQ(jobs[p].state, kCompleted);
        const std::string document = m_cups->SpoolDocument(jobs[p].id);
        int pages = 0;
        double width = 0, height = 0;
        ASSERT_TRUE(PdfFacts(document, &pages, &width, &height));
        EXPECT_EQ(pages, 1);
        EXPECT_NEAR(width, 595.3, 1.0);
        EXPECT_NEAR(height, 841.9, 1.0);
        Raster raster;
        ASSERT_TRUE(RasterisePdf(document, 50, raster));
        // The frame's centre (105 mm, 130 mm) shows the page's photo.
        const unsigned char* centre = raster.At(105 * 50 * 10 / 254, 130 * 50 * 10 / 254);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(centre[k], expected[p][size_t(k)], 12) << "channel " << k;
        // 2 mm from the left edge lies outside the printable area: paper white.
        const unsigned char* margin = raster.At(4, raster.height / 2);
        EXPECT_GT(margin[0], 240);
        EXPECT_GT(margin[2], 240);
        // Between the frame's edge (29 mm with the bleed) and the margin: white paper.
        const unsigned char* paper = raster.At(20 * 50 * 10 / 254, 130 * 50 * 10 / 254);
        EXPECT_GT(paper[1], 240);
    }
    Raster last;
    ASSERT_TRUE(RasterisePdf(m_cups->Folder() + "/out/" + kQueue + ".pdf", 20, last)) << "the queue printed the last page";
}

TEST_F(PrintingTest, CancelDuringPageTwoAbortsItsDocumentAndStartsNoOther)
{
    LayOut({ { 220, 30, 30 }, { 30, 200, 40 }, { 30, 40, 210 } });
    PrinterManager manager;
    PrinterInfo* printer = Printer(manager, kQueue);
    ASSERT_TRUE(printer);
    const int before = m_cups->LastJobId(kQueue);
    ScriptedProgress progress;
    // Page 2 has started (the page bar was set to 1 twice: after page 1 and
    // at page 2's start) and its fourth tile is being drawn.
    progress.trigger = [](const ScriptedProgress& p) {
        return std::count(p.pagePositions.begin(), p.pagePositions.end(), 1) == 2 && !p.tilePositions.empty()
            && p.tilePositions.back() == 4;
    };
    EXPECT_EQ(Print(printer, progress, "Cancelled"), 0);
    EXPECT_TRUE(progress.doneCancelled);
    EXPECT_EQ(HeldPhotos(), 0) << "page 3's photos, decoded ahead, are given back";
    std::vector<PrivateCups::Job> jobs = m_cups->JobsAfter(kQueue, before);
    ASSERT_EQ(jobs.size(), 2u) << "page 3 makes no job only to cancel it";
    EXPECT_EQ(jobs[0].state, kCompleted);
    EXPECT_EQ(jobs[1].state, kCanceled);
    EXPECT_FALSE(std::filesystem::exists(m_cups->SpoolDocument(jobs[1].id)));
}

TEST_F(PrintingTest, ASquarePhotoPrintsUprightInALandscapeFrame)
{
    // One landscape frame, 150 x 100 mm, 30 mm from the sheet's top left corner.
    const std::string layout = m_dir / "landscape.xml";
    TempDir::Write(layout, "<label_template version=\"2.0\"><paper size=\"A4\" width=\"21000\" height=\"29700\"/>"
                           "<frame_group id=\"0\"><frame type=\"0\"><origin left=\"3000\" top=\"3000\" angle=\"0\"/>"
                           "<size width=\"15000\" height=\"10000\"/></frame></frame_group></label_template>");
    const std::string photo = m_dir / "square.jpg";
    // Red in its top half, blue in its bottom half.
    WriteBytes(photo, EncodeJpegOf(80, 80, [](int, int y) {
        return y < 40 ? std::array<BYTE, 3> { 220, 30, 30 } : std::array<BYTE, 3> { 40, 30, 210 };
    }));
    ASSERT_TRUE(PrintCore::Instance()->LoadTemplate(layout.c_str(), { { photo, 1 } }));
    PrinterManager manager;
    PrinterInfo* printer = Printer(manager, kQueue);
    ASSERT_TRUE(printer);
    const int before = m_cups->LastJobId(kQueue);
    ScriptedProgress progress;
    ASSERT_EQ(Print(printer, progress, "Square"), 1);
    std::vector<PrivateCups::Job> jobs = m_cups->JobsAfter(kQueue, before);
    ASSERT_EQ(jobs.size(), 1u);
    Raster raster;
    ASSERT_TRUE(RasterisePdf(m_cups->SpoolDocument(jobs[0].id), 50, raster));
    // Red above the frame's middle (80 mm down) and blue below it, on the
    // left and the right alike: the photo is not turned.
    auto at = [&](int xMm, int yMm) { return raster.At(xMm * 50 * 10 / 254, yMm * 50 * 10 / 254); };
    for (int x : { 70, 140 }) {
        SCOPED_TRACE("at " + std::to_string(x) + " mm across");
        const unsigned char* above = at(x, 60);
        const unsigned char* below = at(x, 100);
        EXPECT_GT(above[0], 180) << "red above";
        EXPECT_LT(above[2], 80);
        EXPECT_LT(below[0], 80) << "blue below";
        EXPECT_GT(below[2], 170);
    }
}

// What the scheduler is asked for decides what a driver prints: a borderless
// page asks for the queue's borderless paper, not the bordered paper's
// printable area, and a queue without one is never asked for it.
TEST_F(PrintingTest, ABorderlessPageAsksTheQueueForItsBorderlessPaper)
{
    const std::string layout = m_dir / "whole.xml";
    TempDir::Write(layout, "<label_template version=\"2.0\"><paper size=\"A4\" width=\"21000\" height=\"29700\"/>"
                           "<frame_group id=\"0\"><frame type=\"0\"><origin left=\"0\" top=\"0\" angle=\"0\"/>"
                           "<size width=\"21000\" height=\"29700\"/></frame></frame_group></label_template>");
    const std::string photo = m_dir / "whole.jpg";
    WriteBytes(photo, EncodeJpeg(210, 297, 30, 40, 210)); // red
    ASSERT_TRUE(PrintCore::Instance()->LoadTemplate(layout.c_str(), { { photo, 1 } }));
    struct Case {
        const char* name;
        const char* queue;
        bool borderless;
        const char* media;
        bool inkAtTheEdge; // 2 mm from the left edge, inside the bordered paper's margin
    } cases[] = {
        { "borderless chosen", kQueue, true, "iso_a4_210x297mm_borderless", true },
        { "with borders", kQueue, false, "iso_a4_210x297mm", false },
        { "a queue without a borderless paper", kTwoLevelQueue, true, "iso_a4_210x297mm", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrinterManager manager;
        PrinterInfo* printer = Printer(manager, c.queue);
        ASSERT_TRUE(printer);
        ASSERT_TRUE(printer->SetPaperSize(DMPAPER_A4));
        printer->SetBorderless(c.borderless);
        const int before = m_cups->LastJobId(c.queue);
        ScriptedProgress progress;
        ASSERT_EQ(Print(printer, progress, "Whole"), 1);
        std::vector<PrivateCups::Job> jobs = m_cups->JobsAfter(c.queue, before);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(m_cups->JobAttribute(jobs[0].id, "media"), c.media);
        EXPECT_EQ(m_cups->JobAttribute(jobs[0].id, "media-col"), "") << "one way of asking, not two";
        Raster raster;
        ASSERT_TRUE(RasterisePdf(m_cups->SpoolDocument(jobs[0].id), 50, raster));
        const unsigned char* edge = raster.At(2 * 50 * 10 / 254, raster.height / 2);
        EXPECT_EQ(edge[0] > 150 && edge[2] < 100, c.inkAtTheEdge) << int(edge[0]) << " " << int(edge[2]);
    }
}

// Where a photo of one colour begins and ends along a row or a column of the
// raster, in pixels, to a fraction of a pixel: the pixels near its colour,
// and a few either side, each counted by how far it is from white towards
// the colour (an edge pixel half covered counts half); the extent is the sum,
// placed about the weighted centre.
struct Span {
    double first { -1 }, last { -1 };
};
Span ColourSpan(const Raster& raster, bool across, int at, const std::array<int, 3>& colour)
{
    const int length = across ? raster.width : raster.height;
    auto pixel = [&](int i) { return across ? raster.At(i, at) : raster.At(at, i); };
    int near = -1, farthest = -1;
    for (int i = 0; i < length; ++i) {
        const unsigned char* p = pixel(i);
        if (std::abs(p[0] - colour[0]) + std::abs(p[1] - colour[1]) + std::abs(p[2] - colour[2]) < 60) {
            near = near < 0 ? i : near;
            farthest = i;
        }
    }
    Span span;
    if (near < 0)
        return span;
    const double full = (255 - colour[0]) + (255 - colour[1]) + (255 - colour[2]);
    double total = 0, moment = 0;
    for (int i = std::max(0, near - 4); i <= std::min(length - 1, farthest + 4); ++i) {
        const unsigned char* p = pixel(i);
        const double covered = std::clamp(((255 - p[0]) + (255 - p[1]) + (255 - p[2])) / full, 0.0, 1.0);
        total += covered;
        moment += covered * (i + 0.5);
    }
    const double centre = moment / total;
    span.first = centre - total / 2;
    span.last = centre + total / 2;
    return span;
}

// A framed page prints at the sheet's own scale from its corner: each photo
// covers its frame and the layout's 1 mm bleed, where the template puts them,
// to a printer pixel, on a sheet of either orientation (a turned sheet's
// margins are the paper's turned, never counted twice), in the document the
// program sent and in what the queue printed from it. A frame 10 mm from the
// edge thus prints its photo from 9 mm, and a 190 mm frame 192 mm wide.
TEST_F(PrintingTest, FramesPrintWhereTheTemplatePutsThem)
{
    const std::array<int, 3> red { 220, 30, 30 }, blue { 30, 40, 210 };
    WriteBytes(m_dir / "red.jpg", EncodeJpeg(190, 136, 30, 30, 220));
    WriteBytes(m_dir / "blue.jpg", EncodeJpeg(190, 136, 210, 40, 30));
    WriteBytes(m_dir / "red-tall.jpg", EncodeJpeg(136, 190, 30, 30, 220));
    WriteBytes(m_dir / "blue-tall.jpg", EncodeJpeg(136, 190, 210, 40, 30));
    struct Frame {
        const char* name;
        std::array<int, 3> colour;
        int left, top, right, bottom; // 1/100 mm
    };
    struct Sheet {
        const char* name;
        int width, height;
        const char* photos[2];
        Frame frames[2];
        bool queueTurnsIt; // the queue's paper is portrait: it prints the page turned
    } sheets[] = {
        // Two frames 10 mm from the edges, 190 mm wide, 5 mm apart.
        { "portrait", 21000, 29700, { "red.jpg", "blue.jpg" },
            { { "upper", red, 1000, 1000, 20000, 14600 }, { "lower", blue, 1000, 15100, 20000, 28700 } }, false },
        // The same turned: side by side, and further from the left edge than the right.
        { "landscape", 29700, 21000, { "red-tall.jpg", "blue-tall.jpg" },
            { { "left", red, 2000, 1000, 15000, 20000 }, { "right", blue, 15500, 1000, 28700, 20000 } }, true },
    };
    // The queue's resolution: positions are counted in its pixels. The raster
    // has two a printer pixel, so that the rasteriser's own resampling of the
    // page's pictures moves an edge by no more than half a printer pixel.
    constexpr int kDpi = 300, kRasterDpi = 2 * kDpi;
    const auto px = [](double hundredthsOfMm) { return hundredthsOfMm * kDpi / 2540.0; };
    const auto raster = [](double at) { return int(at * kRasterDpi / kDpi); };
    constexpr int kBleed = 100;
    // Half a printer pixel for the photo's box put on whole pixels, half for the rasteriser.
    constexpr double kTolerance = 1.0;
    // A size has two edges put on whole pixels: a pixel for them, half for the rasteriser.
    constexpr double kSizeTolerance = 1.5;
    PrinterManager manager;
    PrinterInfo* printer = Printer(manager, kQueue);
    ASSERT_TRUE(printer);
    for (const Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        std::string xml = "<label_template version=\"2.0\"><paper size=\"A4\" width=\"" + std::to_string(sheet.width)
            + "\" height=\"" + std::to_string(sheet.height) + "\"/><frame_group id=\"0\">";
        for (const Frame& f : sheet.frames)
            xml += "<frame type=\"0\"><origin left=\"" + std::to_string(f.left) + "\" top=\"" + std::to_string(f.top)
                + "\" angle=\"0\"/><size width=\"" + std::to_string(f.right - f.left) + "\" height=\""
                + std::to_string(f.bottom - f.top) + "\"/></frame>";
        xml += "</frame_group></label_template>";
        const std::string layout = m_dir / (std::string(sheet.name) + ".xml");
        TempDir::Write(layout, xml);
        ASSERT_TRUE(PrintCore::Instance()->LoadTemplate(
            layout.c_str(), { { m_dir / sheet.photos[0], 1 }, { m_dir / sheet.photos[1], 1 } }));
        const int before = m_cups->LastJobId(kQueue);
        ScriptedProgress progress;
        ASSERT_EQ(Print(printer, progress, sheet.name), 1);
        std::vector<PrivateCups::Job> jobs = m_cups->JobsAfter(kQueue, before);
        ASSERT_EQ(jobs.size(), 1u);
        ASSERT_EQ(jobs[0].state, kCompleted);
        std::vector<std::pair<const char*, std::string>> documents { { "sent", m_cups->SpoolDocument(jobs[0].id) } };
        if (!sheet.queueTurnsIt)
            documents.emplace_back("printed", m_cups->Folder() + "/out/" + kQueue + ".pdf");
        for (const auto& [which, document] : documents) {
            SCOPED_TRACE(which);
            Raster page;
            ASSERT_TRUE(RasterisePdf(document, kRasterDpi, page));
            // The sheet itself, its size kept in whole points and rounded up by the raster.
            EXPECT_NEAR(page.width * double(kDpi) / kRasterDpi, px(sheet.width), 1.5);
            EXPECT_NEAR(page.height * double(kDpi) / kRasterDpi, px(sheet.height), 1.5);
            for (const Frame& f : sheet.frames) {
                SCOPED_TRACE(f.name);
                Span across = ColourSpan(page, true, raster(px((f.top + f.bottom) / 2)), f.colour);
                Span down = ColourSpan(page, false, raster(px((f.left + f.right) / 2)), f.colour);
                for (Span* span : { &across, &down }) {
                    span->first = span->first * kDpi / kRasterDpi;
                    span->last = span->last * kDpi / kRasterDpi;
                }
                EXPECT_NEAR(across.first, px(f.left - kBleed), kTolerance);
                EXPECT_NEAR(across.last, px(f.right + kBleed), kTolerance);
                EXPECT_NEAR(down.first, px(f.top - kBleed), kTolerance);
                EXPECT_NEAR(down.last, px(f.bottom + kBleed), kTolerance);
                EXPECT_NEAR(across.last - across.first, px(f.right - f.left + 2 * kBleed), kSizeTolerance) << "no stretch";
                EXPECT_NEAR(down.last - down.first, px(f.bottom - f.top + 2 * kBleed), kSizeTolerance) << "no stretch";
            }
        }
    }
}

TEST_F(PrintingTest, AQueueThatRefusesTheDocumentEndsTheJobAsFailed)
{
    LayOut({ { 220, 30, 30 }, { 30, 200, 40 } });
    PrinterManager manager;
    PrinterInfo* printer = Printer(manager, kTwoLevelQueue);
    ASSERT_TRUE(printer);
    const int before = m_cups->LastJobId(kTwoLevelQueue);
    ASSERT_TRUE(m_cups->SetAccepting(kTwoLevelQueue, false));
    struct Restore {
        PrivateCups* cups;
        ~Restore() { cups->SetAccepting(kTwoLevelQueue, true); }
    } restore { m_cups };
    ScriptedProgress progress;
    LayoutPrintJob job;
    PrintCore* core = PrintCore::Instance();
    EXPECT_EQ(job.Run(printer, progress, core->GetPageWidth(), core->GetPageHeight(), core->GetPage(0), 1, false, 0,
                  0, 0, -1),
        0);
    EXPECT_TRUE(job.HasFailed());
    EXPECT_TRUE(progress.done);
    EXPECT_TRUE(progress.doneCancelled) << "the dialog ends as not done";
    EXPECT_TRUE(std::all_of(progress.tilePositions.begin(), progress.tilePositions.end(), [](int p) { return p == 0; }))
        << "no tile is drawn for a refused document";
    EXPECT_TRUE(progress.pagePositions.size() <= 1) << "and the second page is not tried";
    EXPECT_TRUE(m_cups->JobsAfter(kTwoLevelQueue, before, 2000).empty());
}

TEST_F(PrintingTest, ASchedulerThatStopsWhileAPageIsDrawnEndsTheJobAsFailed)
{
    LayOut({ { 220, 30, 30 } });
    PrinterManager manager;
    PrinterInfo* printer = Printer(manager, kQueue);
    ASSERT_TRUE(printer);
    // The scheduler goes away once the page's document is begun and its first
    // tiles are drawn: the page can no longer be handed over.
    struct Restart {
        PrivateCups* cups;
        ~Restart()
        {
            cups->Start();
            // The job begun before the stop waits for a document that never comes.
            cups->CancelJob(kQueue, cups->LastJobId(kQueue));
        }
    } restart { m_cups };
    ScriptedProgress progress;
    bool stopped = false;
    progress.trigger = [&](const ScriptedProgress& p) {
        if (!stopped && !p.tilePositions.empty() && p.tilePositions.back() == 2)
            stopped = m_cups->Stop();
        return false;
    };
    LayoutPrintJob job;
    PrintCore* core = PrintCore::Instance();
    EXPECT_EQ(job.Run(printer, progress, core->GetPageWidth(), core->GetPageHeight(), core->GetPage(0), 1, false, 0,
                  0, 0, -1),
        0) << "a page the queue never received is not printed";
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(job.HasFailed()) << "the print scene tells the user the job failed";
    EXPECT_TRUE(progress.done);
    EXPECT_TRUE(progress.doneCancelled) << "the dialog ends as not done";
    EXPECT_EQ(HeldPhotos(), 0);
}

TEST_F(PrintingTest, TheProgressDialogStartsTheJobAndClosesWhenItEnds)
{
    LayOut({ { 30, 40, 210 } });
    PrinterManager manager;
    PrinterInfo* printer = Printer(manager, kQueue);
    ASSERT_TRUE(printer);
    const int before = m_cups->LastJobId(kQueue);
    const DEVMODEA saved = *printer->GetDevMode();
    LayoutPrintJob job;
    job.SetJobName("Dialog");
    PrintCore* core = PrintCore::Instance();
    PrintProgressDialog dialog;
    EXPECT_EQ(job.Run(printer, dialog, core->GetPageWidth(), core->GetPageHeight(), core->GetPage(0), 1, false, 0, 0,
                  0, -1),
        1);
    std::vector<PrivateCups::Job> jobs = m_cups->JobsAfter(kQueue, before);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].state, kCompleted);
    EXPECT_EQ(printer->GetDevMode()->dmPaperSize, saved.dmPaperSize) << "the paper fields are put back";
    EXPECT_EQ(printer->GetDevMode()->dmPaperWidth, saved.dmPaperWidth);
}

TEST_F(PrintingTest, AJobWithoutAFirstPageOrPrinterDoesNotStart)
{
    ScriptedProgress progress;
    LayoutPrintJob job;
    EXPECT_EQ(job.Run(nullptr, progress, 21000, 29700, nullptr, 1, false, 0, 0, 0, -1), 0);
    EXPECT_FALSE(progress.done);
    PrinterManager manager;
    PrinterInfo* printer = Printer(manager, kQueue);
    ASSERT_TRUE(printer);
    EXPECT_EQ(job.Run(printer, progress, 21000, 29700, nullptr, 1, false, 0, 0, 0, -1), 0);
}

TEST_F(PrintingTest, AnUnknownQueueGivesNoDCAndNoDeviceMode)
{
    EXPECT_EQ(CreateDC("", "no-such-queue", nullptr, nullptr), nullptr);
    HANDLE handle = nullptr;
    EXPECT_FALSE(OpenPrinterA("no-such-queue", &handle, nullptr));
    EXPECT_EQ(DeviceCapabilitiesA("no-such-queue", "", DC_PAPERS, nullptr, nullptr), -1);
    PrinterInfo printer;
    printer.SetIdentity(0, "no-such-queue", "", "", 0);
    EXPECT_EQ(printer.LoadDevMode(), 0);
    EXPECT_EQ(printer.GetDevMode(), nullptr);
    EXPECT_EQ(printer.SetQuality(1), 0);
}

} // namespace
} // namespace lum::print::test
