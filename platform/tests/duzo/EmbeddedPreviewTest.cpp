// A camera photo's embedded Exif thumbnail stands in for the reduced decode
// only when it serves the box as well: large enough, of the photo's shape, and
// turned as the photo is.
#include "duzo_preview.h"
#include "test_oriented_photos.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using lum::test::JpegWithEmbeddedThumbnail;
using lum::test::SeePhoto;
using lum::test::ShownCorners;
using lum::test::ShownUpright;

namespace {

bool EmbeddedOf(const std::vector<BYTE>& bytes, LONG boxWidth, LONG boxHeight, TImage* out)
{
    return DecodeEmbeddedPreview(bytes.data(), bytes.size(), boxWidth, boxHeight, out) != FALSE;
}

std::unique_ptr<TImage> OpenEmbeddedBytes(const std::vector<BYTE>& bytes)
{
    auto picture = std::make_unique<TImage>();
    if (picture->Open(bytes.data(), DUZO_OPEN_MEMORY, LONGLONG(bytes.size())) < 0)
        return nullptr;
    return picture;
}

} // namespace

TEST(EmbeddedPreview, TheThumbnailStandsInWhenLargeEnoughOfThePhotosShapeAndTurnedAsThePhoto)
{
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        const std::vector<BYTE> bytes = JpegWithEmbeddedThumbnail(orientation, 400, 300, 160, 120);
        auto picture = std::make_unique<TImage>();
        const bool upright = ShownUpright(orientation);
        ASSERT_TRUE(EmbeddedOf(bytes, 72, 72, picture.get()));
        EXPECT_EQ(picture->GetWidth(), upright ? 120 : 160);
        EXPECT_EQ(picture->GetHeight(), upright ? 160 : 120);
        EXPECT_EQ(picture->FindInt32("real_width"), upright ? 300 : 400);
        EXPECT_EQ(picture->FindInt32("real_height"), upright ? 400 : 300);
        EXPECT_EQ(SeePhoto(*picture).corners, ShownCorners(orientation)) << SeePhoto(*picture).Text();
    }
}

TEST(EmbeddedPreview, ThumbnailsThatWouldShowLessOrOtherThanThePhotoAreNotTaken)
{
    const struct {
        const char* name;
        LONG width, height, thumbWidth, thumbHeight, boxWidth, boxHeight;
        bool taken;
    } cases[] = {
        { "3:2 photo, its thumbnail rounded to a pixel", 600, 400, 160, 107, 72, 72, true },
        { "the box exactly the thumbnail's size", 400, 300, 160, 120, 160, 160, true },
        { "smaller than the photo fitted into the box", 400, 300, 160, 120, 200, 200, false },
        { "squeezed: a 4:3 thumbnail of a 3:2 photo, without bars", 600, 400, 160, 120, 72, 72, false },
        { "cropped: a 3:2 thumbnail of a 4:3 photo", 400, 300, 160, 107, 72, 72, false },
        { "standing while the photo lies", 400, 300, 120, 160, 72, 72, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = JpegWithEmbeddedThumbnail(1, c.width, c.height, c.thumbWidth, c.thumbHeight);
        TImage embedded;
        EXPECT_EQ(EmbeddedOf(bytes, c.boxWidth, c.boxHeight, &embedded), c.taken);
        EXPECT_EQ(embedded.IsValid() == TRUE, c.taken) << "a refused thumbnail leaves the picture untouched";
        // The reduced decode still answers, and shows the photo (grey).
        std::unique_ptr<TImage> picture = OpenEmbeddedBytes(bytes);
        ASSERT_TRUE(picture);
        ASSERT_GE(picture->GetPreview(c.boxWidth, c.boxHeight), 0);
        EXPECT_EQ(SeePhoto(*picture).Width(), 0) << SeePhoto(*picture).Text();
    }
    // A photo without a thumbnail, and a picture that is no JPEG.
    TImage none;
    EXPECT_FALSE(EmbeddedOf(lum::test::OrientedJpeg(6, 400, 300), 72, 72, &none));
    TImage png;
    png.Create(8, 8, DUZO_PF_24BIT);
    std::vector<BYTE> encoded;
    ASSERT_TRUE(TImagePNG().Encode(png, encoded));
    EXPECT_FALSE(EmbeddedOf(encoded, 72, 72, &none));
    EXPECT_FALSE(none.IsValid());
}

namespace {

// A 160 x 120 thumbnail of the four quarters filling it, its first and last
// `rows` rows dark and grainy (a night sky above and below): dark edges that
// belong to the picture.
std::vector<BYTE> DarkEdgedQuartersJpeg(LONG rows)
{
    TImage picture;
    lum::test::DrawQuarters(picture, 160, 120);
    unsigned state = 7;
    for (LONG y = 0; y < 120; ++y) {
        if (y >= rows && y < 120 - rows)
            continue;
        for (LONG x = 0; x < 160 * 3; ++x) {
            state = state * 1103515245u + 12345u;
            picture.GetLine(y)[x] = BYTE((state >> 24) % 56);
        }
    }
    std::vector<BYTE> jpeg;
    TImageJPEG(75).Encode(picture, jpeg);
    return jpeg;
}

// A 160 x 120 thumbnail as a camera letterboxes a 3:2 photo of fine bright
// stripes into it (a fence, rings of a pattern): black bars of 7 and 6
// rows, quality 75. The stripes next to the bars ring into them through the
// blocks they share: the bars' rows carry pixels up to some 30 levels over
// black.
std::vector<BYTE> StripedLetterboxJpeg()
{
    TImage picture;
    picture.Create(160, 120, DUZO_PF_24BIT);
    for (LONG y = 0; y < 120; ++y)
        for (LONG x = 0; x < 160; ++x) {
            const bool stripe = y >= 7 && y < 114 && (x + y) % 4 < 2;
            BYTE* p = picture.GetLine(y) + x * 3;
            p[0] = stripe ? 120 : 0, p[1] = stripe ? 255 : 0, p[2] = stripe ? 200 : 0;
        }
    std::vector<BYTE> jpeg;
    TImageJPEG(75).Encode(picture, jpeg);
    return jpeg;
}

} // namespace

TEST(EmbeddedPreview, ALetterboxedThumbnailIsCutToThePhotosShapeAndDarkEdgesOfThePictureAreKept)
{
    // Cameras fit a photo of another shape into a 160 x 120 thumbnail with
    // black bars: cut off, the rest is the photo's picture, as a decode shows
    // it, without a line of the bars.
    using lum::test::LetterboxedQuartersJpeg;
    const struct {
        const char* name;
        int orientation;
        LONG width, height;
        std::vector<BYTE> thumbnail;
        SIZE taken; // as stored; 0 x 0: refused
        LONG top; // the first row of the quarters in the picture taken
    } cases[] = {
        { "3:2 photo, black bars of 7 and 6 rows", 1, 600, 400, LetterboxedQuartersJpeg(160, 120, { 0, 7, 160, 114 }),
          { 160, 107 }, 0 },
        { "near-black bars", 1, 600, 400, LetterboxedQuartersJpeg(160, 120, { 0, 7, 160, 114 }, 20), { 160, 107 }, 0 },
        { "bars of 5 and 8 rows", 1, 600, 400, LetterboxedQuartersJpeg(160, 120, { 0, 5, 160, 112 }), { 160, 107 },
          0 },
        { "turned as the photo", 6, 600, 400, LetterboxedQuartersJpeg(160, 120, { 0, 7, 160, 114 }), { 160, 107 }, 0 },
        { "16:9 photo, bars of 15 rows", 1, 1600, 900, LetterboxedQuartersJpeg(160, 120, { 0, 15, 160, 105 }),
          { 160, 90 }, 0 },
        // Cameras round the picture's height down and centre it: a line
        // short of the photo's shape, with a bar's line more below it.
        { "bars of 7 and 7 rows", 1, 600, 400, LetterboxedQuartersJpeg(160, 120, { 0, 7, 160, 113 }), { 160, 106 },
          0 },
        { "16:9 photo, bars of 16 and 15 rows", 1, 1600, 900, LetterboxedQuartersJpeg(160, 120, { 0, 16, 160, 105 }),
          { 160, 89 }, 0 },
        { "square photo, bars left and right", 1, 400, 400, LetterboxedQuartersJpeg(160, 120, { 20, 0, 140, 120 }),
          { 120, 120 }, 0 },
        // The picture's own top is black where it meets the bar: the lower
        // bar tells where the picture begins.
        { "the picture black along the upper bar", 1, 600, 400,
          LetterboxedQuartersJpeg(160, 120, { 0, 7, 160, 114 }, 0, 15), { 160, 107 }, 8 },
        { "dark grainy edges of the picture, no bars", 1, 600, 400, DarkEdgedQuartersJpeg(10), {}, 0 },
        { "dark grainy edges as thick as bars would be", 1, 600, 400, DarkEdgedQuartersJpeg(7), {}, 0 },
        { "bars too thick for the photo's shape", 1, 600, 400, LetterboxedQuartersJpeg(160, 120, { 0, 20, 160, 100 }),
          {}, 0 },
        { "a bar on one side only", 1, 600, 400, LetterboxedQuartersJpeg(160, 120, { 0, 13, 160, 120 }), {}, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = lum::test::WithEmbeddedThumbnail(lum::test::QuartersJpeg(c.width, c.height, false),
                                                            c.thumbnail, c.orientation);
        TImage taken;
        const bool served = EmbeddedOf(bytes, 72, 72, &taken);
        ASSERT_EQ(served, c.taken.cx != 0);
        if (!served) {
            EXPECT_FALSE(taken.IsValid());
            continue;
        }
        const bool upright = ShownUpright(c.orientation);
        EXPECT_EQ(taken.GetWidth(), upright ? c.taken.cy : c.taken.cx);
        EXPECT_EQ(taken.GetHeight(), upright ? c.taken.cx : c.taken.cy);
        EXPECT_EQ(taken.FindInt32("real_width"), upright ? c.height : c.width);
        EXPECT_EQ(taken.FindInt32("real_height"), upright ? c.width : c.height);
        // Every line shows the picture: no row or column of a bar is left.
        const lum::test::SeenPhoto seen = SeePhoto(taken);
        EXPECT_EQ(seen.box.left, 0) << seen.Text();
        EXPECT_EQ(seen.box.top, c.top) << seen.Text();
        EXPECT_EQ(seen.box.right, taken.GetWidth()) << seen.Text();
        EXPECT_EQ(seen.box.bottom, taken.GetHeight()) << seen.Text();
        if (c.top == 0) {
            EXPECT_EQ(seen.corners, ShownCorners(c.orientation)) << seen.Text();
        }
    }
}

TEST(EmbeddedPreview, BlackBarsRingingWithTheFineStripesBesideThemAreStillBars)
{
    const auto bytes
        = lum::test::WithEmbeddedThumbnail(lum::test::QuartersJpeg(600, 400, false), StripedLetterboxJpeg(), 1);
    TImage taken;
    ASSERT_TRUE(EmbeddedOf(bytes, 72, 72, &taken));
    ASSERT_EQ(taken.GetWidth(), 160);
    ASSERT_EQ(taken.GetHeight(), 107);
    // No row of a bar is left: the first and the last rows show the stripes.
    for (const LONG y : { LONG(0), LONG(106) }) {
        int brightest = 0;
        for (LONG x = 0; x < 160; ++x)
            brightest = std::max<int>(brightest, taken.GetLine(y)[x * 3 + 1]);
        EXPECT_GT(brightest, 150) << "row " << y;
    }
}

TEST(EmbeddedPreview, ADamagedDirectoryIsRefusedWithoutReadingOutsideTheFile)
{
    // Offsets in the bytes: the TIFF header at 12, IFD0's link to IFD1 at
    // 12 + 22, IFD1 at 12 + 26 (a count, then entries of 12 bytes, each value
    // 8 bytes in: the thumbnail's offset in the second, its length in the
    // third), the thumbnail at 12 + 68.
    const struct {
        const char* name;
        size_t at;
        std::vector<BYTE> bytes;
    } cases[] = {
        { "IFD1 past the block", 12 + 22, { 0xF0, 0xFF, 0, 0 } },
        { "IFD1's entries past the block", 12 + 26, { 0xFF, 0x0F } },
        { "the thumbnail past the block", 12 + 26 + 2 + 12 + 8, { 0xF0, 0xFF, 0, 0 } },
        { "the thumbnail longer than the block", 12 + 26 + 2 + 24 + 8, { 0xF0, 0xFF, 0, 0 } },
        { "the thumbnail's bytes no JPEG", 12 + 68, { 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> bytes = JpegWithEmbeddedThumbnail(1, 400, 300, 160, 120);
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + std::ptrdiff_t(c.at));
        TImage embedded;
        EXPECT_FALSE(EmbeddedOf(bytes, 72, 72, &embedded));
        std::unique_ptr<TImage> picture = OpenEmbeddedBytes(bytes);
        ASSERT_TRUE(picture);
        EXPECT_GE(picture->GetPreview(72, 72), 0) << "the photo itself still decodes";
    }
}

TEST(EmbeddedPreview, BytesCutShortWithinTheExifBlockAreRefused)
{
    const std::vector<BYTE> bytes = JpegWithEmbeddedThumbnail(1, 400, 300, 160, 120);
    TImage embedded;
    for (size_t length = 0; length < 400; length += 7)
        EXPECT_FALSE(DecodeEmbeddedPreview(bytes.data(), length, 72, 72, &embedded)) << length << " bytes";
    EXPECT_TRUE(EmbeddedOf(bytes, 72, 72, &embedded));
}

TEST(EmbeddedPreview, TheFilesFirstBytesAreEnough)
{
    const std::string path = (std::filesystem::temp_directory_path()
                              / ("embedded-preview-" + std::to_string(getpid()) + ".jpg")).string();
    // Larger than the bytes read: a photo of noise.
    TImage noise;
    ASSERT_TRUE(noise.Create(1600, 1200, DUZO_PF_24BIT));
    unsigned state = 12345;
    for (LONG y = 0; y < 1200; ++y)
        for (LONG x = 0; x < 1600 * 3; ++x) {
            state = state * 1103515245u + 12345u;
            noise.GetLine(y)[x] = BYTE(state >> 24);
        }
    std::vector<BYTE> photo;
    ASSERT_TRUE(TImageJPEG(95).Encode(noise, photo));
    const auto bytes = lum::test::WithEmbeddedThumbnail(photo, lum::test::QuartersJpeg(160, 120), 6);
    ASSERT_GT(bytes.size(), kEmbeddedPreviewBytes);
    ASSERT_TRUE(lum::test::WriteJpegBytes(path, bytes));
    TImage picture;
    ASSERT_TRUE(DecodeEmbeddedPreview(path.c_str(), 72, 72, &picture));
    EXPECT_EQ(SeePhoto(picture).corners, ShownCorners(6));
    EXPECT_EQ(picture.FindInt32("real_width"), 1200);
    EXPECT_EQ(picture.FindInt32("real_height"), 1600);
    std::remove(path.c_str());
    EXPECT_FALSE(DecodeEmbeddedPreview(path.c_str(), 72, 72, &picture)) << "a file that is gone";
}
