// Exif printing: the version tests, the temporary copies handed to drivers,
// the Exif-print library's correction (a stand-in built by the tests), the
// image-matching route without its libraries, and the pass-through route on
// a private scheduler's queue, whose driver takes no JPEG data, so that the
// decoded photo is drawn in its place.
#include "PrintTestSupport.h"
#include "PrivateCups.h"

#include "print/ExifPrint.h"
#include "print/PrinterManager.h"

#include "duzo_exif.h"
#include "gdi.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lum::print::test {
namespace {

// Writes small photos with chosen Exif contents into a temporary folder and runs the Exif print
// routes over them. Depending on the route, a photo becomes a temporary copy for a driver, steers
// a correction of pixels in a buffer, or is drawn to a device context. Where a correction is
// declined, the buffer is compared with an earlier copy to show that it was left alone. The last
// test sends a whole job through a private queue and reads colours from the spooled PDF.
class ExifPrintTest : public ::testing::Test {
protected:
    std::string Photo(const char* name, const ExifLayout& exif)
    {
        std::string path = m_dir / name;
        WriteBytes(path, ExifJpeg(exif));
        return path;
    }

    // Left half red, right half blue, as a JPEG.
    std::string TwoColourPhoto(const char* name, int width, int height)
    {
        std::string path = m_dir / name;
        // The bytes are given red first here, while the rows of a DIB hold blue first.
        WriteBytes(path, EncodeJpegOf(width, height, [&](int x, int) {
            return x < width / 2 ? std::array<BYTE, 3> { 220, 20, 20 } : std::array<BYTE, 3> { 20, 20, 220 };
        }));
        return path;
    }

    TempDir m_dir { "exifprint" };
};

// Each answer means "at least this version": 0210 passes only the first test, 0220 and 0230 pass
// both. A missing version, block, file or name answers false to both.
TEST_F(ExifPrintTest, VersionsComeFromThePhotosExifBlock)
{
    struct Case {
        const char* name;
        std::string path;
        bool exif21, exif22;
    };
    std::string plain = m_dir / "plain.jpg";
    WriteBytes(plain, EncodeJpeg(8, 8));
    const Case cases[] = {
        { "0230", Photo("a.jpg", { .version = "0230" }), true, true },
        { "0220", Photo("b.jpg", { .version = "0220" }), true, true },
        { "0210", Photo("c.jpg", { .version = "0210" }), true, false },
        { "0200", Photo("d.jpg", { .version = "0200" }), false, false },
        { "0100", Photo("e.jpg", { .version = "0100" }), false, false },
        { "an Exif block without a version", Photo("f.jpg", {}), false, false },
        { "a JPEG without Exif", plain, false, false },
        { "a missing file", m_dir / "none.jpg", false, false },
        { "no name", "", false, false },
    };
    // Initialize is not called, so the version tests have to work without it.
    JpegPassThroughPrint route;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(route.IsExif21(c.path), c.exif21);
        EXPECT_EQ(route.IsExif22(c.path), c.exif22);
    }
}

TEST_F(ExifPrintTest, TemporaryCopiesKeepTheShootingDataAndTurnWhenAsked)
{
    const std::string photo = Photo("p.jpg", { .digitized = true, .version = "0220" });
    JpegPassThroughPrint route;
    std::string jpeg, bmp;
    // The last argument asks for the quarter turn: the JPEG copy is turned here and the BMP copy
    // is not.
    ASSERT_EQ(route.CreateTempExifFile(&jpeg, photo, true), 1);
    ASSERT_EQ(route.CreateTempBmpFile(&bmp, photo, false), 1);
    EXPECT_NE(jpeg.find(".jpg"), std::string::npos);
    EXPECT_NE(bmp.find(".bmp"), std::string::npos);

    TExifFile copy(jpeg.c_str());
    ASSERT_TRUE(copy.isExifFile());
    FILETIME digitized;
    EXPECT_TRUE(copy.GetDateTimeDigitized(&digitized)) << "the shooting data goes with the copy";
    EXPECT_STREQ(copy.GetExifVersion(), "0220");
    LONG width = 0, height = 0;
    TImage turned;
    ASSERT_GE(turned.Open(jpeg.c_str(), DUZO_OPEN_PATH, -1, 0), 0);
    ASSERT_GE(turned.GetDimension(width, height), 0);
    EXPECT_EQ(width, 16) << "a 24 x 16 photo turned a quarter";
    EXPECT_EQ(height, 24);
    EXPECT_EQ(TImageGenerator::GetImageType(bmp.c_str(), -1, 1), DUZO_IMAGE_BMP);

    std::string plain = m_dir / "plain.jpg", none;
    WriteBytes(plain, EncodeJpeg(8, 8));
    // The Exif copy exists to carry shooting data, so a photo without any is refused with 0
    // instead of being copied bare.
    EXPECT_EQ(route.CreateTempExifFile(&none, plain, false), 0) << "a photo without Exif has none to carry";
    EXPECT_EQ(route.CreateTempBmpFile(&none, plain, true), 1) << "but it can be sent as a picture";
    EXPECT_EQ(route.CreateTempBmpFile(&none, "", false), 0);
    EXPECT_EQ(route.CreateTempExifFile(&none, m_dir / "gone.jpg", false), 0);
    // The route hands over only the names, so the caller has to delete the files. The name in none
    // comes from the plain photo sent as a BMP.
    for (const std::string& file : { jpeg, bmp, none })
        std::filesystem::remove(file);
}

TEST_F(ExifPrintTest, TheExifPrintLibraryCorrectsOnlyExif22PhotosInPlace)
{
    ExifPrintCanon route;
    ASSERT_EQ(route.Initialize(), 1) << "the stand-in library beside the tests";
    const std::string recent = Photo("new.jpg", { .version = "0221" });
    const std::string older = Photo("old.jpg", { .version = "0210" });
    // A 5 x 2 picture: rows of 15 bytes padded to 16.
    std::vector<BYTE> pixels(32, 0);
    // The values run from 0 to 31 * 7 = 217 without wrapping, so all 32 bytes differ and a shifted
    // or swapped one would show.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = BYTE(i * 7);
    const std::vector<BYTE> before = pixels;
    // Source and destination are the same buffer in these calls, so a refusal must come before the
    // first byte is written.
    EXPECT_FALSE(route.CorrectImage(pixels.data(), pixels.data(), older, 5, 2));
    EXPECT_EQ(pixels, before) << "an Exif 2.1 photo is printed as it is";
    EXPECT_FALSE(route.CorrectImage(pixels.data(), pixels.data(), "", 5, 2));
    ASSERT_TRUE(route.CorrectImage(pixels.data(), pixels.data(), recent, 5, 2));
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(pixels[i], 255 - before[i]) << "byte " << i;
}

TEST_F(ExifPrintTest, TheImageMatchingRouteGivesUpWithoutItsLibrariesOrAJpeg)
{
    ExifPrintEpson route;
    // Initialize answers 1 even here; that the route cannot work shows only when CorrectImage
    // returns false.
    EXPECT_EQ(route.Initialize(), 1);
    // A row of 24 pixels takes 72 bytes, already a multiple of four, so this size needs no
    // padding.
    std::vector<BYTE> pixels(24 * 16 * 3, 90);
    const std::vector<BYTE> before = pixels;
    // Version 0220 is recent enough for a correction, so the refusal below cannot be put down to
    // an old photo.
    const std::string photo = Photo("p.jpg", { .version = "0220" });
    EXPECT_FALSE(route.CorrectImage(pixels.data(), pixels.data(), photo, 24, 16, ExifPrintEpson::kModeOn));
    std::string png = m_dir / "p.png";
    {
        TImage picture;
        picture.Create(4, 4, DUZO_PF_24BIT);
        TImagePNG writer;
        ASSERT_GE(picture.SetImage(&writer, png.c_str(), 1), 0);
    }
    EXPECT_FALSE(route.CorrectImage(pixels.data(), pixels.data(), png, 24, 16, ExifPrintEpson::kModeOff));
    EXPECT_EQ(pixels, before);
}

TEST_F(ExifPrintTest, ADriverThatTakesNoJpegDataGetsTheDecodedPhotoInItsPlace)
{
    std::string error;
    PrivateCups* cups = PrivateCups::Get(&error);
    ASSERT_TRUE(cups) << error;
    PrinterManager manager;
    PrinterInfo* printer = QueuePrinter(manager, "lumarchive-test");
    ASSERT_TRUE(printer);
    const std::string photo = TwoColourPhoto("two.jpg", 400, 300);

    // Taken before the job starts, so that JobsAfter returns this job alone, whatever the queue
    // printed earlier.
    const int before = cups->LastJobId("lumarchive-test");
    HDC dc = printer->CreateDC("", printer->GetName().c_str(), nullptr, printer->GetDevMode(), 1, 0);
    ASSERT_TRUE(dc);
    DOCINFOA info {};
    info.cbSize = sizeof info;
    info.lpszDocName = "pass-through";
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    JpegPassThroughPrint route;
    ASSERT_EQ(route.Initialize(), 1);
    // The right half of the photo into one box, the whole photo into another.
    EXPECT_TRUE(route.DrawFile(dc, photo, 600, 600, 1200, 900, 200, 0, 200, 300));
    EXPECT_TRUE(route.DrawFileStretched(dc, photo, 600, 1800, 1200, 900));
    // Both refusals happen while the page is open and must not spoil it: EndDoc still has to
    // succeed and the two boxes above still have to appear.
    EXPECT_FALSE(route.DrawFileStretched(dc, "", 0, 0, 10, 10));
    EXPECT_FALSE(route.DrawFileStretched(dc, m_dir / "gone.jpg", 0, 0, 10, 10));
    EndPage(dc);
    EXPECT_GT(EndDoc(dc), 0);
    // The context came from the printer's CreateDC and goes back through the same object, after
    // EndDoc has closed the job.
    printer->DeleteDC(dc);

    std::vector<PrivateCups::Job> jobs = cups->JobsAfter("lumarchive-test", before);
    ASSERT_EQ(jobs.size(), 1u);
    Raster raster;
    ASSERT_TRUE(RasterisePdf(cups->SpoolDocument(jobs[0].id), 50, raster));
    // Device pixels at 300 dpi count from the printable area, 50 pixels in;
    // the raster has 50 dpi.
    auto at = [&](int x, int y) { return raster.At((x + 50) / 6, (y + 50) / 6); };
    struct Spot {
        const char* name;
        int x, y;
        bool blue;
    };
    // The first box spans x 600 to 1800 and must be blue at both ends; had the whole photo been
    // drawn there, x = 700 would be red. The second box holds the whole photo, whose colours meet
    // at x = 1200.
    const Spot spots[] = {
        { "the right half, left side", 700, 1050, true },
        { "the right half, right side", 1700, 1050, true },
        { "the whole photo, left side", 800, 2250, false },
        { "the whole photo, right side", 1600, 2250, true },
    };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.name);
        // Six device pixels make one raster pixel: (700, 1050) is read at ((700 + 50) / 6, (1050 +
        // 50) / 6) = (125, 183).
        const unsigned char* p = at(spot.x, spot.y);
        EXPECT_GT(spot.blue ? p[2] : p[0], 180);
        EXPECT_LT(spot.blue ? p[0] : p[2], 60);
    }
    const unsigned char* outside = at(400, 1050);
    // Green is about 20 in both halves of the photo, so a high green value can only be paper.
    EXPECT_GT(outside[1], 240) << "paper white beside the box";
}

} // namespace
} // namespace lum::print::test
