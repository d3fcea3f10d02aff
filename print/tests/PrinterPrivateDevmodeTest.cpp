// The printer kinds with a command block in the driver's device mode, against
// a stand-in driver built by the tests and a queue of the private print
// scheduler: which printers are of these kinds, the block, paper types and
// the private value, the papers measured with their borderless twins, the
// maker's borderless switching and type codes, and a job of its photos.
#include "PrintTestSupport.h"
#include "PrivateCups.h"

#include "print/LabelTemplate.h"
#include "print/PrinterManager.h"
#include "print/PrinterPrivateDevmode.h"

#include "kernel_system.h"

#include <gtest/gtest.h>

#include <memory>

namespace lum::print::test {
namespace {

constexpr const char* kDriverQueue = "lumarchive-test";
constexpr int kBorderlessA4 = 265; // the stand-in's own code

// SetUp writes all three driver settings again, so a test may change them without putting them
// back.
class PrivateDevmodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        m_cups = PrivateCups::Get(&error);
        if (!m_cups)
            GTEST_FAIL() << error;
        m_driver = LoadLibrary(LUM_FAKE_PRIVATE_DRIVER);
        ASSERT_TRUE(m_driver);
        m_set = reinterpret_cast<void (*)(int, long)>(GetProcAddress(m_driver, "FakePrivateSet"));
        ASSERT_TRUE(m_set);
        Shape(16, 0xBADACC01L);
        // Setting 3 is the paper the driver's dialog will confirm; -1 makes the dialog end as
        // cancelled.
        m_set(3, -1);
    }
    void TearDown() override
    {
        PrintCore::DestroyInstance();
        if (m_driver)
            FreeLibrary(m_driver);
    }
    // The offset counts from the start of the driver's own bytes, which follow the DEVMODEA
    // structure. A printer already made is not meant to be reshaped: call this before Make.
    void Shape(long offset, long signature)
    {
        m_set(1, offset);
        m_set(2, signature);
    }
    // A printer of the kind on the queue, its driver the stand-in, made as the manager makes one.
    template <typename Kind> std::unique_ptr<Kind> Make()
    {
        auto printer = std::make_unique<Kind>(LUM_FAKE_PRIVATE_DRIVER);
        printer->SetIdentity(0, kDriverQueue, "", "Stand-in", PrinterKindPrivateDevmode);
        if (!printer->Open())
            return nullptr;
        // The result is kept rather than turned into a null printer, because a printer without a
        // command block must still be open to examination. Tests that need the block therefore
        // assert both the printer and m_loaded.
        m_loaded = printer->LoadDevMode();
        printer->PrepareMediaList();
        return printer;
    }

    PrivateCups* m_cups { nullptr };
    HMODULE m_driver { nullptr };
    void (*m_set)(int, long) { nullptr };
    int m_loaded { 0 };
};

TEST_F(PrivateDevmodeTest, APrinterIsOfTheseKindsByItsCommandBlockOffsetAndItsDriversName)
{
    struct Case {
        const char* name;
        long offset; // negative: no such printer data
        const char* driver;
        int kind;
    };
    // The maker is known by the first four letters of the driver's name, in either case, so VEL is
    // one letter short. The name matters only once there is an offset above 0: with 0 or none,
    // even the maker's name gives the generic kind.
    const Case cases[] = {
        { "the maker's driver", 16, "VELK PhotoJet 900", PrinterKindVelk },
        { "the maker's driver in small letters", 16, "velk-mini", PrinterKindVelk },
        { "another driver", 16, "Acme Inkjet", PrinterKindPrivateDevmode },
        { "a name shorter than the maker's", 16, "VEL", PrinterKindPrivateDevmode },
        { "an offset of 0", 0, "VELK PhotoJet 900", PrinterKindGeneric },
        { "no offset published", -1, "VELK PhotoJet 900", PrinterKindGeneric },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_set(1, c.offset);
        EXPECT_EQ(PrivateDevmodePrinter::DetectKind(kDriverQueue, c.driver, LUM_FAKE_PRIVATE_DRIVER), c.kind);
        // The manager's narrower question must agree with the kind in every row, so it is true
        // just for the maker's printers and not for other drivers with a block.
        EXPECT_EQ(PrinterManager::IsVelkDriverPrinter(kDriverQueue, c.driver, LUM_FAKE_PRIVATE_DRIVER),
            c.kind == PrinterKindVelk);
    }
    // The queues publish no printer data: the spooler's answer makes them generic.
    EXPECT_EQ(PrivateDevmodePrinter::DetectKind(kDriverQueue, "VELK PhotoJet 900"), PrinterKindGeneric);
    EXPECT_EQ(PrinterManager::DetectPrinterKind(kDriverQueue, "", "VELK PhotoJet 900"), PrinterKindGeneric);
    // A driver that cannot be loaded publishes no offset, and the maker's name alone does not make
    // up for it.
    EXPECT_EQ(PrivateDevmodePrinter::DetectKind(kDriverQueue, "VELK", "/nonexistent/driver.so"), PrinterKindGeneric);
}

TEST_F(PrivateDevmodeTest, TheCommandBlockMustLieInsideTheDriversBytesWithItsSignature)
{
    struct Case {
        const char* name;
        long offset, signature;
        int loaded;
    };
    // The accepted signatures differ in their last byte: 0xBADACCFF still passes, and the next
    // number, 0xBADACD00, changes the byte above and is refused. An offset of 400 has a good
    // signature but falls outside the bytes the driver has.
    const Case cases[] = {
        { "valid", 16, 0xBADACC01L, 1 },
        { "the last signature", 16, 0xBADACCFFL, 1 },
        { "a foreign signature", 16, 0xBADACD00L, 0 },
        { "beyond the driver's bytes", 400, 0xBADACC01L, 0 },
        { "no offset", -1, 0xBADACC01L, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape(c.offset, c.signature);
        auto printer = Make<PrivateDevmodePrinter>();
        ASSERT_TRUE(printer);
        EXPECT_EQ(m_loaded, c.loaded);
        EXPECT_TRUE(printer->GetDevMode()) << "the device mode is kept either way";
        // Measured from the start of the whole device mode, hence the added structure size; 0
        // stands for no block. The 16 is written out because both accepted rows use it, so an
        // accepted row with another offset would need c.offset here.
        EXPECT_EQ(printer->GetCommandBlockOffset(), c.loaded ? sizeof(DEVMODEA) + 16 : 0u);
        if (!c.loaded) {
            EXPECT_EQ(printer->GetMediaCount(), 0) << "no commands without a block";
            EXPECT_EQ(printer->GetPrivateValue(), -1);
        }
    }
}

TEST_F(PrivateDevmodeTest, PaperTypesComeFromTheDriverAndTypeCodesSetThePrivateValue)
{
    auto printer = Make<PrivateDevmodePrinter>();
    ASSERT_TRUE(printer && m_loaded);
    // The entry the driver marks as skipped is left out.
    ASSERT_EQ(printer->GetMediaCount(), 3);
    EXPECT_EQ(printer->GetMediaCodeAt(0), 1);
    EXPECT_EQ(printer->GetMediaNameAt(1), "Papier glac\u00e9");
    EXPECT_EQ(printer->GetMediaCodeAt(2), 1011);
    EXPECT_EQ(printer->GetMediaNameByCode(999), "");
    // Make has already fetched the paper types through this block, so byte 4, the command, is
    // looked at after use.
    const BYTE* block = reinterpret_cast<const BYTE*>(printer->GetDevMode()) + printer->GetCommandBlockOffset();
    EXPECT_EQ(block[4], 0) << "the command is set back to idle";

    struct Case {
        int type, code, privateValue;
    };
    // A code of 0 means that the type has no media code here. Transfer and glossy both give 0 and
    // are told apart by the private value alone, 1 against 0.
    const Case cases[] = {
        { kTypeTransfer, 0, 1 }, { kTypePhoto, 1011, 0 }, { kTypeProPhoto, 1011, 0 }, { kTypeGlossy, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A value that no row expects goes in first, so the 0 or 1 found afterwards must have been
        // written by the mapping.
        printer->SetPrivateValue(7);
        EXPECT_EQ(printer->MapPaperTypeCode(c.type), c.code);
        EXPECT_EQ(printer->GetPrivateValue(), c.privateValue);
    }
    EXPECT_EQ(printer->MapPaperSizeCode(kPaperL), 282);
    EXPECT_EQ(printer->MapPaperSizeCode(kPaper2L), 318);
    EXPECT_EQ(printer->MapPaperSizeCode(kPaperLetter), DMPAPER_LETTER);
    ASSERT_TRUE(printer->SetMediaType(1013));
    int media = 0;
    EXPECT_EQ(printer->QueryMediaType(&media), 1);
    EXPECT_EQ(media, 1013);
}

TEST_F(PrivateDevmodeTest, PapersAreMeasuredOnThePrinterAndPairedWithTheirBorderlessTwins)
{
    auto printer = Make<PrivateDevmodePrinter>();
    ASSERT_TRUE(printer && m_loaded);
    // Asserted, not merely expected, because the loop below reads four records.
    ASSERT_EQ(printer->BuildPaperRecords(), 4);
    const auto& records = printer->GetPaperRecords();
    struct Expected {
        int code, twin;
        bool borderless;
    };
    // The queue's A4 has 4.23 mm margins (50 pixels at 300 dpi) and a
    // borderless variant; its Letter and postcard have no variant.
    const Expected expected[] = { { DMPAPER_A4, kBorderlessA4, false }, { DMPAPER_LETTER, 0, false },
                                  { kBorderlessA4, DMPAPER_A4, true }, { DMPAPER_JAPANESE_POSTCARD, 0, false } };
    // The pairing runs both ways: A4 names 265 as its twin and 265 names A4, while papers without
    // a variant have 0.
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(records[i].name);
        EXPECT_EQ(records[i].code, expected[i].code);
        EXPECT_EQ(records[i].twin, expected[i].twin);
        EXPECT_EQ(records[i].offsetX, expected[i].borderless ? 0 : 50);
        EXPECT_EQ(records[i].offsetY, expected[i].borderless ? 0 : 50);
    }
    // A paper and its twin are the same sheet; the margins are what sets them apart.
    EXPECT_EQ(records[0].width, records[2].width);
    EXPECT_EQ(records[0].height, records[2].height);
    // Measuring goes through papers other than the chosen one, so the choice has to be restored at
    // the end.
    EXPECT_EQ(printer->GetPaperSize(), DMPAPER_A4) << "the paper chosen before is chosen again";

    // The list holds the papers with borders, and once after the driver's
    // dialog the paper chosen there.
    ASSERT_EQ(printer->BuildPaperList(), 3);
    EXPECT_EQ(printer->GetPaperNameAt(2), "Postcard");
    // The borderless paper takes its place in record order, after A4 and Letter, so position 2
    // changes from Postcard to it. Building the list uses up this one-time entry: the next build
    // is back to 3, and a needless extra build after the dialog would lose it.
    m_set(3, kBorderlessA4);
    ASSERT_EQ(printer->ShowPropertiesDialog(nullptr), 1);
    EXPECT_EQ(printer->GetPaperSize(), kBorderlessA4);
    ASSERT_EQ(printer->BuildPaperList(), 4);
    EXPECT_EQ(printer->GetPaperNameAt(2), "A4 (no margins)");
    EXPECT_EQ(printer->BuildPaperList(), 3);
    m_set(3, -1);
    // A cancelled dialog must not add the one-time entry either.
    EXPECT_NE(printer->ShowPropertiesDialog(nullptr), 1) << "cancelled";
    EXPECT_EQ(printer->BuildPaperList(), 3);
}

TEST_F(PrivateDevmodeTest, TheMakersPrintersPrintWithoutBordersOnTheTwinPaper)
{
    auto printer = Make<PrinterVelk>();
    ASSERT_TRUE(printer && m_loaded);
    // Medium 1011 allows borderless and Exif printing, and medium 1 further down allows neither,
    // so the medium has to be chosen before either is asked about.
    ASSERT_TRUE(printer->SetMediaType(1011));
    int on = -1;
    EXPECT_EQ(printer->GetBorderless(&on), 1);
    EXPECT_EQ(on, 0);
    EXPECT_TRUE(printer->IsExifPrintSupported());

    // No paper records were built by the test, so the printer has to find the twin by itself when
    // borderless printing is switched on.
    printer->SetBorderless(1);
    EXPECT_EQ(printer->GetPaperSize(), kBorderlessA4) << "A4 with borders became its borderless twin";
    ASSERT_EQ(printer->GetPaperCount(), 1) << "only the paper without borders is listed";
    EXPECT_EQ(printer->GetPaperCodeAt(0), kBorderlessA4);
    EXPECT_EQ(printer->GetBorderless(&on), 1);
    EXPECT_EQ(on, 1);
    // As twins name each other, simply swapping to the twin on every call would bring back the A4
    // with borders here.
    printer->SetBorderless(1);
    EXPECT_EQ(printer->GetPaperSize(), kBorderlessA4) << "asked again, it stays borderless";
    // The queue prints the twin without margins.
    HDC dc = printer->CreateDC("", kDriverQueue, nullptr, printer->GetDevMode(), 1, 0);
    ASSERT_TRUE(dc);
    // Without margins the printable area starts at the sheet's corner and is as wide as the sheet.
    EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, PHYSICALWIDTH));
    printer->DeleteDC(dc);

    // Switching off goes back along the pair, from 265 to A4, and the list holds the three papers
    // with borders again.
    printer->SetBorderless(0);
    EXPECT_EQ(printer->GetPaperSize(), DMPAPER_A4);
    EXPECT_EQ(printer->GetPaperCount(), 3);

    // Plain paper offers no borderless printing and puts the choice back.
    printer->SetBorderless(1);
    ASSERT_TRUE(printer->SetMediaType(1));
    EXPECT_EQ(printer->GetBorderless(&on), 0);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(printer->GetBorderlessFlag(), 0);
    EXPECT_FALSE(printer->IsExifPrintSupported());

    // A borderless paper confirmed in the driver's dialog switches borderless printing on.
    ASSERT_TRUE(printer->SetMediaType(1011));
    m_set(3, kBorderlessA4);
    ASSERT_EQ(printer->ShowPropertiesDialog(nullptr), 1);
    EXPECT_EQ(printer->GetBorderlessFlag(), 1);
    // Letter has borders, so confirming it must also clear the flag that the borderless paper has
    // just set.
    m_set(3, DMPAPER_LETTER);
    ASSERT_EQ(printer->ShowPropertiesDialog(nullptr), 1);
    EXPECT_EQ(printer->GetBorderlessFlag(), 0);

    struct Case {
        int type, code;
    };
    // Glossy has a code here, 1013, where the general kind answers 0. The order of the last two
    // rows matters: the disc tray follows transfer, so its private value of 0 shows that
    // transfer's 1 does not linger.
    const Case types[] = { { kTypeOthers, 1 }, { kTypeStandard, 1 }, { kTypeInkjet, 1005 }, { kTypeGlossy, 1013 },
                           { kTypeMat, 1013 }, { kTypePhoto, 1011 }, { kTypeProPhoto, 1011 },
                           { kTypeGlossyFilm, 1044 }, { kTypeTransparency, 2 }, { kTypeInkjetPostcard, 1056 },
                           { kTypeTransfer, 0 }, { kTypeDiskTray, 0 } };
    for (const Case& c : types) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(printer->MapPaperTypeCode(c.type), c.code);
        EXPECT_EQ(printer->GetPrivateValue(), c.type == kTypeTransfer ? 1 : 0);
    }
}

TEST_F(PrivateDevmodeTest, WithExifPrintingOnTheMakersPrinterGetsThePhotosAsFiles)
{
    TempDir dir("velkjob");
    const std::string layout = dir / "page.xml";
    TempDir::Write(layout, OneFrameTemplate());
    const std::string photo = dir / "exif.jpg";
    WriteBytes(photo, ExifJpeg({ .version = "0220" }, 60, 80));
    // One photo in a template with one frame makes one page, and so a single job below.
    // PrintLayout reads it from the singleton, so this comes first.
    ASSERT_TRUE(PrintCore::Instance()->LoadTemplate(layout.c_str(), { { photo, 1 } }));
    auto printer = Make<PrinterVelk>();
    ASSERT_TRUE(printer && m_loaded);
    // Make gives the general kind and a neutral driver name; the identity is replaced so that the
    // job sees a printer of the maker's kind, while the driver library given to the constructor
    // stays.
    printer->SetIdentity(0, kDriverQueue, "", "VELK Stand-in", PrinterKindVelk);
    // Exif printing is supported on this medium and not on plain paper, so it is chosen before the
    // switch.
    ASSERT_TRUE(printer->SetMediaType(1011));
    printer->SetExifPrint(1);

    // Other tests print on the same queue, so the last job number is noted to pick out this test's
    // job.
    const int before = m_cups->LastJobId(kDriverQueue);
    QuietProgress progress;
    EXPECT_EQ(PrintLayout(progress, printer.get()), 1);
    EXPECT_EQ(progress.furthestTile, 0) << "the page itself is not drawn";
    std::vector<PrivateCups::Job> jobs = m_cups->JobsAfter(kDriverQueue, before);
    ASSERT_EQ(jobs.size(), 1u);
    Raster raster;
    ASSERT_TRUE(RasterisePdf(m_cups->SpoolDocument(jobs[0].id), 50, raster));
    // The Exif copy of the photo (R 200, G 120, B 40) in its frame's box.
    const unsigned char* centre = raster.At(105 * 50 * 10 / 254, 130 * 50 * 10 / 254);
    EXPECT_NEAR(centre[0], 200, 12);
    EXPECT_NEAR(centre[1], 120, 12);
    EXPECT_NEAR(centre[2], 40, 12);
    // 26 mm is 4 mm left of the frame, which begins at 30 mm; the photo's green is 120, so a value
    // above 240 can only be bare paper.
    const unsigned char* outside = raster.At(26 * 50 * 10 / 254, 130 * 50 * 10 / 254);
    EXPECT_GT(outside[1], 240) << "paper white left of the box";
}

} // namespace
} // namespace lum::print::test
