// The printer kind driven through a device-mode extension library, against
// stand-in libraries built by the tests (one whole, one lacking an entry) and
// a queue of the private print scheduler: the kind test, paper types, quality,
// borderless and Exif printing, and the paper mappings of the two families.
#include "PrintTestSupport.h"
#include "PrivateCups.h"

#include "print/LabelTemplate.h"
#include "print/LayoutPrintJob.h"
#include "print/PrintCore.h"
#include "print/PrinterDme.h"
#include "print/PrinterManager.h"

#include "kernel_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace lum::print::test {
namespace {

constexpr const char* kDmeQueue = "lumarchive-test";
const std::string kDmeLibrary = LUM_FAKE_DME_DIR "/FakeDmeLibrary.so";

// The fixture's own handle to the whole library is there to reach its control entry; MakePrinter
// may be given another library for the printer itself. TearDown also runs after a failed SetUp,
// hence its test for null.
class PrinterDmeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        if (!PrivateCups::Get(&error))
            GTEST_FAIL() << error;
        m_library = LoadLibrary(kDmeLibrary.c_str());
        ASSERT_TRUE(m_library);
        m_setType = reinterpret_cast<void (*)(int)>(GetProcAddress(m_library, "FakeDmeSetType"));
        ASSERT_TRUE(m_setType);
    }
    void TearDown() override
    {
        PrintCore::DestroyInstance();
        if (m_library)
            FreeLibrary(m_library);
    }

    std::unique_ptr<DmePrinter> MakePrinter(int type, const std::string& library = kDmeLibrary)
    {
        // Set before Open so that the printer meets this type from its first question on. The call
        // goes to the fixture's library even when the printer is given another.
        m_setType(type);
        auto printer = std::make_unique<DmePrinter>(library);
        printer->SetIdentity(0, kDmeQueue, "", "stand-in", PrinterKindDme);
        if (!printer->Open())
            return nullptr;
        printer->PrepareMediaList();
        return printer;
    }

    HMODULE m_library { nullptr };
    void (*m_setType)(int) { nullptr };
};

TEST_F(PrinterDmeTest, APrinterIsThisKindOnlyWithEveryEntryOfItsLibrary)
{
    // The whole library is tried first with the same type, so that the two refusals below can only
    // come from the library named.
    std::unique_ptr<DmePrinter> printer = MakePrinter(0x0203);
    ASSERT_TRUE(printer);
    EXPECT_EQ(printer->GetPrinterType(), 0x0203);
    EXPECT_EQ(printer->GetPrinterFamily(), DmePrinter::kFamilyTwo);
    EXPECT_FALSE(MakePrinter(0x0203, LUM_FAKE_DME_DIR "/FakeDmePartial.so")) << "one entry missing";
    EXPECT_FALSE(MakePrinter(0x0203, "/nonexistent/dme.so"));
    // The queues' drivers name no library: they are of the generic kind.
    EXPECT_FALSE(PrinterManager::TestDmeLibrary(kDmeQueue, ""));
    // A null queue name must be answered with false rather than read.
    EXPECT_FALSE(PrinterManager::TestDmeLibrary(nullptr, ""));
    EXPECT_EQ(PrinterManager::DetectPrinterKind(kDmeQueue, ""), PrinterKindGeneric);
}

TEST_F(PrinterDmeTest, PaperTypesQualityBorderlessAndExifPrinting)
{
    std::unique_ptr<DmePrinter> printer = MakePrinter(0x0101);
    ASSERT_TRUE(printer);
    ASSERT_EQ(printer->GetMediaCount(), 3);
    // List positions count from 0, whereas SetMediaType below takes the library's code: position 1
    // holds code 3.
    EXPECT_EQ(printer->GetMediaNameAt(2), "Photo Matte");
    EXPECT_EQ(printer->GetMediaCodeAt(1), 3);

    // Quality levels 3, 5, 9: the current 5 is the second.
    EXPECT_TRUE(printer->IsQualitySupported());
    EXPECT_EQ(printer->GetQualityCount(), 3);
    EXPECT_EQ(printer->GetQuality(), 2);
    EXPECT_TRUE(printer->SetQuality(3));
    EXPECT_EQ(printer->GetQuality(), 3);
    // Indexes run from 1 to the three levels; 0 and 4 lie just outside.
    EXPECT_FALSE(printer->SetQuality(0));
    EXPECT_FALSE(printer->SetQuality(4));

    // Borderless printing needs both the medium and the paper to allow it, so the steps change one
    // at a time: plain paper refuses, type 3 allows, and then A5 (code 11) refuses although the
    // medium is still type 3 and the switch is on.
    int on = -1;
    EXPECT_EQ(printer->GetBorderless(&on), 0) << "plain paper has borders";
    EXPECT_EQ(on, 0);
    ASSERT_TRUE(printer->SetMediaType(3));
    EXPECT_FALSE(printer->SetMediaType(4)) << "a type the library does not know";
    // The refused type must leave the earlier choice in place, or the borderless answers that
    // follow would be about another medium.
    EXPECT_EQ(printer->GetMediaType(), 3);
    EXPECT_EQ(printer->GetBorderless(&on), 1);
    printer->SetBorderless(1);
    EXPECT_EQ(printer->GetBorderless(&on), 1);
    EXPECT_EQ(on, 1);
    ASSERT_TRUE(printer->SetPaperSize(11));
    EXPECT_EQ(printer->GetPaperSize(), 11);
    EXPECT_EQ(printer->GetBorderless(&on), 0) << "not on A5";

    // Asked while the paper is still A5, so the support for Exif printing does not hang on the
    // borderless answer just given.
    EXPECT_TRUE(printer->IsExifPrintSupported());
    EXPECT_FALSE(printer->IsExifPrintOn());
    printer->SetExifPrint(1);
    EXPECT_TRUE(printer->IsExifPrintOn());
    EXPECT_EQ(printer->GetExifPrintFlag(), 1);
}

TEST_F(PrinterDmeTest, TemplatePapersAndTypesMapByTheFamily)
{
    // One struct serves two tables: in the second, templateCode is a template's paper type and
    // paper is the library's media code for it.
    struct Case {
        int type;
        int templateCode;
        int paper;
    };
    // The stand-in answers a size identifier as 1000 + the identifier.
    const Case sizes[] = {
        { 0x0101, kPaperVelk1Small, 1127 },
        { 0x0101, kPaperVelk1Postcard, 1125 },
        { 0x0101, kPaperL, 1126 },
        { 0x0101, kPaperA4, 1126 },
        { 0x0202, kPaperL, 1300 },
        { 0x0202, kPaper2L, 1301 },
        { 0x0202, kPaperA6, 70 },
        { 0x0202, kPaperJapanesePostcard, 43 },
        { 0x0202, kPaperA4, 9 },
        { 0x0302, kPaperLetter, DMPAPER_LETTER },
    };
    // By that rule 1126 is identifier 126, which type 0x0101 gives for L and A4 alike, and 1300 is
    // identifier 300. Values below 1000 are ordinary Windows paper codes: 70 is A6, 43 the
    // Japanese postcard and 9 A4.
    for (const Case& c : sizes) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", template paper " + std::to_string(c.templateCode));
        std::unique_ptr<DmePrinter> printer = MakePrinter(c.type);
        ASSERT_TRUE(printer);
        EXPECT_EQ(printer->MapPaperSizeCode(c.templateCode), c.paper);
    }
    // Mat appears for both printer types with different answers, 1 and 5, so a mapping that
    // ignored the type would fail.
    const Case types[] = {
        { 0x0101, kTypeGlossy, 3 },
        { 0x0101, kTypeTransparency, 2 },
        { 0x0101, kTypeMat, 1 },
        { 0x0202, kTypeInkjet, 2 },
        { 0x0202, kTypeMat, 5 },
        { 0x0202, kTypeInkjetPostcard, 8 },
        { 0x0202, kTypePhoto, 1 },
    };
    for (const Case& c : types) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", template type " + std::to_string(c.templateCode));
        std::unique_ptr<DmePrinter> printer = MakePrinter(c.type);
        ASSERT_TRUE(printer);
        EXPECT_EQ(printer->MapPaperTypeCode(c.templateCode), c.paper);
    }
}

TEST_F(PrinterDmeTest, WithExifPrintingOnThePhotosGoToTheDriverAsFilesInTheirFrames)
{
    PrivateCups* cups = PrivateCups::Get(nullptr);
    TempDir dir("dmejob");
    const std::string layout = dir / "page.xml";
    TempDir::Write(layout, OneFrameTemplate());
    // One Exif 2.2 photo (R 200, G 120, B 40) and one without Exif, a page
    // each; square, so that covering their tall boxes (as the driver is asked
    // to) differs from fitting them in (as the page drawing does).
    PrintPhotoList photos;
    const std::string exif = dir / "exif.jpg", plain = dir / "plain.jpg";
    WriteBytes(exif, ExifJpeg({ .version = "0220" }, 60, 60));
    WriteBytes(plain, EncodeJpeg(60, 60, 200, 40, 30));
    photos.push_back({ exif, 1 });
    photos.push_back({ plain, 1 });
    // The job is laid out from this singleton, so it has to be filled before PrintLayout; TearDown
    // empties it again.
    ASSERT_TRUE(PrintCore::Instance()->LoadTemplate(layout.c_str(), photos));
    std::unique_ptr<DmePrinter> printer = MakePrinter(0x0202);
    ASSERT_TRUE(printer);
    printer->SetExifPrint(1);
    // Without this the job could take the page-drawing path, and the checks below would fail for a
    // reason hard to see.
    ASSERT_TRUE(printer->IsExifPrintOn());

    const int before = cups->LastJobId(kDmeQueue);
    QuietProgress progress;
    EXPECT_EQ(PrintLayout(progress, printer.get()), 1);
    EXPECT_EQ(progress.furthestTile, 0) << "the pages themselves are not drawn";
    std::vector<PrivateCups::Job> jobs = cups->JobsAfter(kDmeQueue, before);
    ASSERT_EQ(jobs.size(), 2u) << "one document a page, none given up";
    // EncodeJpeg was given 200, 40, 30 and the page shows 30, 40, 200, so its arguments run blue,
    // green, red while the raster's channels run red, green, blue.
    const int expected[2][3] = { { 200, 120, 40 }, { 30, 40, 200 } };
    for (size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p == 0 ? "sent as an Exif copy" : "sent as a picture");
        Raster raster;
        ASSERT_TRUE(RasterisePdf(cups->SpoolDocument(jobs[p].id), 50, raster));
        // The frame's box from 30 to 180 mm across, 30 to 230 mm down.
        const unsigned char* centre = raster.At(105 * 50 * 10 / 254, 130 * 50 * 10 / 254);
        // This point tells covering from fitting. The box is 150 x 200 mm: a square photo fitted
        // in would be 150 mm high, from 55 to 205 mm down, leaving 32 mm white, while a covering
        // one is 200 mm high and reaches it. Rounded down to pixel 62, the point is still inside
        // the box, whose edge is at about 59.
        const unsigned char* inside = raster.At(32 * 50 * 10 / 254, 32 * 50 * 10 / 254);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(centre[k], expected[p][k], 12) << "channel " << k;
            EXPECT_NEAR(inside[k], expected[p][k], 12) << "the photo covers its box: its corner too, channel " << k;
        }
        // Both points lie 4 mm outside the box, so a covering photo that was not clipped to its
        // frame would show here. Green alone is enough, since it is 120 and 40 in the two photos.
        const unsigned char* outside = raster.At(26 * 50 * 10 / 254, 130 * 50 * 10 / 254);
        EXPECT_GT(outside[1], 240) << "paper white left of the box";
        const unsigned char* below = raster.At(105 * 50 * 10 / 254, 234 * 50 * 10 / 254);
        EXPECT_GT(below[1], 240) << "and below it";
    }
}

} // namespace
} // namespace lum::print::test
