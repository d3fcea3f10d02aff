// The printer kind reached through its driver's "BJDeviceMode" entry, against
// a stand-in driver library built by the tests and a queue of the private
// print scheduler: the kind test, quality indexes, media, the disc tray,
// borderless printing, the paper mappings and the printable extension.
#include "PrintTestSupport.h"
#include "PrivateCups.h"

#include "print/LabelTemplate.h"
#include "print/LayoutPrintJob.h"
#include "print/PrintCore.h"
#include "print/PrinterCanon.h"
#include "print/PrinterManager.h"

#include "kernel_system.h"

#include <gtest/gtest.h>

#include <memory>

namespace lum::print::test {
namespace {

constexpr const char* kCanonQueue = "lumarchive-test";

// GoogleTest skips the test body after a fatal failure in SetUp but still runs TearDown, so the
// handle starts null and is tested before it is freed.
class PrinterCanonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        if (!PrivateCups::Get(&error))
            GTEST_FAIL() << error;
        m_driver = LoadLibrary(LUM_FAKE_BJ_DRIVER);
        ASSERT_TRUE(m_driver);
        m_set = reinterpret_cast<SetFn>(GetProcAddress(m_driver, "FakeBjSet"));
        ASSERT_TRUE(m_set);
        m_quality = reinterpret_cast<QualityFn>(GetProcAddress(m_driver, "FakeBjQuality"));
        ASSERT_TRUE(m_quality);
        Set(0, {}); // the driver as it starts
        PrinterManager manager;
        int index = -1;
        // The port is taken from the manager's own record of the queue, since the kind test and
        // SetIdentity are given it later; if the queue is not found, m_port stays empty.
        if (PrinterInfo* printer = QueuePrinter(manager, kCanonQueue, &index)) {
            m_port = printer->GetPortName();
            EXPECT_EQ(manager.GetPrinterKind(index), PrinterKindGeneric) << "the queue's driver has no such library";
        }
    }
    void TearDown() override
    {
        // The singleton outlives a test, so a template loaded by one test would otherwise still be
        // there in the next.
        PrintCore::DestroyInstance();
        if (m_driver)
            FreeLibrary(m_driver);
    }

    // The values travel as a count and a pointer; an empty list is a count of 0, and its pointer
    // must not be read.
    void Set(int key, std::vector<int> values) { m_set(key, int(values.size()), values.data()); }

    // The printer object as the manager makes it, on the stand-in driver.
    std::unique_ptr<VLCanonPrinterInfo> MakePrinter()
    {
        auto printer = std::make_unique<VLCanonPrinterInfo>(LUM_FAKE_BJ_DRIVER);
        printer->SetIdentity(0, kCanonQueue, m_port, "stand-in", PrinterKindCanonBJ);
        // Both steps must succeed before the media list is asked for. A failure gives null, which
        // the callers assert on before using the printer.
        if (!printer->Open() || !printer->LoadDevMode())
            return nullptr;
        printer->PrepareMediaList();
        return printer;
    }

    using SetFn = void (*)(int, int, const int*);
    using QualityFn = int (*)();
    HMODULE m_driver { nullptr };
    SetFn m_set { nullptr };
    // The driver's current quality code.
    QualityFn m_quality { nullptr };
    std::string m_port;
};

TEST_F(PrinterCanonTest, AQueueIsThisKindOnlyWithAVersionOneEntry)
{
    EXPECT_TRUE(PrinterManager::IsCanonBJPrinter(kCanonQueue, m_port.c_str(), LUM_FAKE_BJ_DRIVER));
    // From here one argument at a time is wrong while the others stay as in the accepted call, so
    // a refusal can be put down to that argument.
    EXPECT_FALSE(PrinterManager::IsCanonBJPrinter("no-such-queue", m_port.c_str(), LUM_FAKE_BJ_DRIVER));
    EXPECT_FALSE(PrinterManager::IsCanonBJPrinter(kCanonQueue, m_port.c_str(), "/nonexistent/driver.so"));
    EXPECT_FALSE(PrinterManager::IsCanonBJPrinter(kCanonQueue, m_port.c_str(), LUM_SCRIPTS_DIR "/private-cups"))
        << "a file that is no library";
    // The two versions are neighbours across the limit: 0x20000 is the first with 2 in its high
    // word, and 0x1FFFF has 1 there with the largest possible low word. The second must pass, so
    // the low word does not count against a driver.
    Set(1, { 0x20000 });
    EXPECT_FALSE(PrinterManager::IsCanonBJPrinter(kCanonQueue, m_port.c_str(), LUM_FAKE_BJ_DRIVER)) << "version 2";
    Set(1, { 0x1FFFF });
    EXPECT_TRUE(PrinterManager::IsCanonBJPrinter(kCanonQueue, m_port.c_str(), LUM_FAKE_BJ_DRIVER));
}

TEST_F(PrinterCanonTest, QualityIndexesCountTheLevelsTheDriverKeeps)
{
    struct Case {
        const char* name;
        std::vector<int> codes;
        // The code written for index 1, 2, ...
        std::vector<int> written;
    };
    // A lower code is a better quality while a higher index is, so the codes are taken from the
    // end: with { 1, 3 }, index 1 writes 3 and index 2 writes 1. Computing count + 1 - index
    // instead would write 2 for index 1, a code this driver lacks.
    const Case cases[] = {
        { "codes 2 and 3", { 2, 3 }, { 3, 2 } },
        { "all three", { 1, 2, 3 }, { 3, 2, 1 } },
        { "codes 1 and 3: index 1 is code 3, not the missing 2", { 1, 3 }, { 3, 1 } },
        { "only the best", { 1 }, { 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(3, c.codes);
        // The driver starts at its poorest level, so where there are several levels, finding the
        // best one set below shows that making the printer changed it.
        Set(4, { c.codes.back() });
        std::unique_ptr<VLCanonPrinterInfo> printer = MakePrinter();
        ASSERT_TRUE(printer);
        const int count = int(c.written.size());
        EXPECT_EQ(printer->GetQualityCount(), count);
        EXPECT_EQ(printer->GetQuality(), count) << "a new printer takes the best quality";
        for (int index = 1; index <= count; ++index) {
            ASSERT_TRUE(printer->SetQuality(index));
            EXPECT_EQ(printer->GetQuality(), index);
            // The code is read from the driver itself, so matching mistakes in SetQuality and
            // GetQuality cannot cancel each other out.
            EXPECT_EQ(m_quality(), c.written[size_t(index - 1)]) << "index " << index;
        }
        // Valid indexes run from 1 to the count; both neighbours of that range must be refused.
        EXPECT_FALSE(printer->SetQuality(0));
        EXPECT_FALSE(printer->SetQuality(count + 1));
    }
}

TEST_F(PrinterCanonTest, MediaTheDiscTrayAndThePaperMappings)
{
    std::unique_ptr<VLCanonPrinterInfo> printer = MakePrinter();
    ASSERT_TRUE(printer);
    ASSERT_EQ(printer->GetMediaCount(), 6);
    EXPECT_EQ(printer->GetMediaNameAt(3), "Pro Photo Paper");
    // Positions count from 0, so 5 is the last of the six media; its code 31 is the disc medium
    // used below.
    EXPECT_EQ(printer->GetMediaCodeAt(5), 31);

    EXPECT_EQ(printer->SetCopiesAndMedia(2, 16), 0) << "an ordinary medium keeps the paper";
    EXPECT_EQ(printer->GetDevMode()->dmCopies, 2);
    EXPECT_EQ(printer->GetMediaType(), 16);
    // Letter is put in first so that the A4 found after the call can only have come from the call.
    // The result, 0 or 1, tells whether the paper was changed.
    printer->GetDevMode()->dmPaperSize = DMPAPER_LETTER;
    EXPECT_EQ(printer->SetCopiesAndMedia(3, 31), 1) << "a disc medium takes the disc tray's paper";
    EXPECT_EQ(printer->GetDevMode()->dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(printer->GetDevMode()->dmCopies, 3);
    EXPECT_TRUE(printer->IsDiscMedia(31));
    EXPECT_FALSE(printer->IsDiscMedia(26));

    // The mapping tries candidate codes on the driver itself, so a known medium is set beforehand
    // to show that it is put back.
    ASSERT_TRUE(printer->SetMediaType(16));
    EXPECT_EQ(printer->MapPaperTypeCode(kTypePhoto), 26) << "29 is refused, 26 taken";
    EXPECT_EQ(printer->GetMediaType(), 16) << "and the driver's medium is as it was";
    EXPECT_EQ(printer->MapPaperTypeCode(kTypeDiskTray), 31);
    EXPECT_EQ(printer->MapPaperTypeCode(kTypeOthers), 0);
    EXPECT_EQ(printer->MapPaperSizeCode(kPaperA4), DMPAPER_A4);
    EXPECT_EQ(printer->MapPaperSizeCode(kPaperL), 1050) << "the driver's code of its identifier 50";
    EXPECT_EQ(printer->MapPaperSizeCode(kPaperA6), 1009);
}

TEST_F(PrinterCanonTest, BorderlessFollowsTheMediumAndSwitchesItsCompanion)
{
    std::unique_ptr<VLCanonPrinterInfo> printer = MakePrinter();
    ASSERT_TRUE(printer);
    // GetBorderless answers two things: its result says whether the medium allows borderless
    // printing, the out value whether it is on. Starting from -1 shows that the out value is
    // written even when the answer is 0.
    int on = -1;
    ASSERT_TRUE(printer->SetMediaType(16));
    EXPECT_EQ(printer->GetBorderless(&on), 0) << "inkjet paper cannot go borderless";
    EXPECT_EQ(on, 0);
    ASSERT_TRUE(printer->SetMediaType(22));
    EXPECT_EQ(printer->GetBorderless(&on), 1);
    EXPECT_EQ(on, 0);
    printer->SetBorderless(1);
    EXPECT_TRUE(printer->IsBorderlessSwitchedOn());
    EXPECT_EQ(printer->GetBorderless(&on), 1);
    EXPECT_EQ(on, 1);
}

TEST_F(PrinterCanonTest, ThePrintableExtensionShortensTheBalancedArea)
{
    std::unique_ptr<VLCanonPrinterInfo> printer = MakePrinter();
    ASSERT_TRUE(printer);
    // A printer of the generic kind serves as the yardstick: both balance the same rectangle on
    // the same DC, so any difference comes from the driver's extension.
    PrinterInfo generic;
    generic.SetIdentity(0, kCanonQueue, m_port, "", PrinterKindGeneric);
    ASSERT_TRUE(generic.LoadDevMode());
    generic.GetDevMode()->dmPaperSize = DMPAPER_LETTER;
    HDC dc = generic.CreateDC("", kCanonQueue, nullptr, generic.GetDevMode(), 1, 0);
    ASSERT_TRUE(dc);
    RECT plain { 0, 0, 2000, 3000 }, extended = plain;
    generic.BalanceMargins(dc, &plain);
    printer->BalanceMargins(dc, &extended);
    // Letter is 21590 x 27940 hundredths; the driver's extension {300, 500,
    // 21600, 30200} reaches 10 and 2260 beyond it: the right edge moves in by
    // (10 + 2 x 300) x 300 / 2540, the bottom by (2260 + 2 x 500) x 300 / 2540.
    EXPECT_EQ(plain.right - extended.right, 72);
    // In numbers, 610 x 300 / 2540 is 72.05 and 3260 x 300 / 2540 is 385.04, which give 72 and 385
    // whole pixels.
    EXPECT_EQ(plain.bottom - extended.bottom, 385);
    EXPECT_EQ(extended.left, plain.left);
    EXPECT_EQ(extended.top, plain.top);
    // The checks since the DC was made do not end the test on a mismatch, so this line is reached
    // even when one fails.
    generic.DeleteDC(dc);
}

TEST_F(PrinterCanonTest, WithExifPrintingOnExif22PhotosArePrintedAsTheLibraryCorrectedThem)
{
    PrivateCups* cups = PrivateCups::Get(nullptr);
    TempDir dir("canonjob");
    const std::string layout = dir / "page.xml";
    TempDir::Write(layout, OneFrameTemplate());
    // Two photos of one colour (R 200, G 120, B 40), one page each: Exif 2.2, then 2.1.
    PrintPhotoList photos;
    for (const char* version : { "0220", "0210" }) {
        const std::string path = dir / (std::string(version) + ".jpg");
        WriteBytes(path, ExifJpeg({ .version = version }, 60, 80));
        photos.push_back({ path, 1 });
    }
    // PrintLayout takes its pages from this singleton, so the template and photos must be loaded
    // before the job.
    ASSERT_TRUE(PrintCore::Instance()->LoadTemplate(layout.c_str(), photos));
    std::unique_ptr<VLCanonPrinterInfo> printer = MakePrinter();
    ASSERT_TRUE(printer);
    printer->SetExifPrint(1);

    // The queue is shared with other tests, so the jobs of this one are those numbered after the
    // last job before it.
    const int before = cups->LastJobId(kCanonQueue);
    QuietProgress progress;
    EXPECT_EQ(PrintLayout(progress, printer.get()), 1);
    std::vector<PrivateCups::Job> jobs = cups->JobsAfter(kCanonQueue, before);
    ASSERT_EQ(jobs.size(), 2u);
    const int expected[2][3] = { { 55, 135, 215 }, { 200, 120, 40 } };
    for (size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p == 0 ? "Exif 2.2: corrected" : "Exif 2.1: as it is");
        Raster raster;
        ASSERT_TRUE(RasterisePdf(cups->SpoolDocument(jobs[p].id), 50, raster));
        // Millimetres become pixels at 50 dpi as mm x 500 / 254: the frame's centre at 105, 130 mm
        // is pixel 206, 255.
        const unsigned char* centre = raster.At(105 * 50 * 10 / 254, 130 * 50 * 10 / 254);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(centre[k], expected[p][k], 12) << "channel " << k;
    }
}

} // namespace
} // namespace lum::print::test
