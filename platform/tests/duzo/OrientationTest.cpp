// Photos whose files store them turned or mirrored (the Exif orientation) are
// decoded standing as taken, sized as shown, and written back upright.
#include "TestPictures.h"

#include "test_oriented_photos.h"

#include <gtest/gtest.h>

using namespace duzotest;
using lum::test::Corners;
using lum::test::OrientedJpeg;
using lum::test::OrientedPhoto;
using lum::test::PhotoFormat;
using lum::test::SeePhoto;
using lum::test::ShownCorners;
using lum::test::ShownUpright;
using lum::test::TurnedRight;

namespace {

std::unique_ptr<TImage> OpenBytes(const std::vector<BYTE>& bytes)
{
    auto picture = std::make_unique<TImage>();
    if (picture->Open(bytes.data(), DUZO_OPEN_MEMORY, LONGLONG(bytes.size())) < 0)
        return nullptr;
    return picture;
}

} // namespace

TEST(Orientation, EveryOrientationOfEveryFormatDecodesStandingAsTakenWholeAndReduced)
{
    // 4:1 as stored, so that a reduced decode sized for the stored shape
    // would fall short of a box given for the shown one.
    constexpr LONG kWidth = 320, kHeight = 80;
    for (PhotoFormat format : lum::test::kPhotoFormats)
        for (int orientation = 0; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::string(NameOf(format)) + ", orientation " + std::to_string(orientation));
            const std::vector<BYTE> bytes = OrientedPhoto(format, orientation, kWidth, kHeight);
            const bool upright = ShownUpright(orientation);
            const LONG shownWidth = upright ? kHeight : kWidth, shownHeight = upright ? kWidth : kHeight;

            std::unique_ptr<TImage> whole = OpenBytes(bytes);
            ASSERT_TRUE(whole);
            LONG width = 0, height = 0;
            ASSERT_GE(whole->GetDimension(width, height), 0);
            EXPECT_EQ(width, shownWidth);
            EXPECT_EQ(height, shownHeight);
            ASSERT_GE(whole->GetImage(0), 0);
            EXPECT_EQ(whole->GetWidth(), shownWidth);
            EXPECT_EQ(whole->GetHeight(), shownHeight);
            EXPECT_EQ(whole->FindInt32("real_width"), shownWidth);
            EXPECT_EQ(SeePhoto(*whole).corners, ShownCorners(orientation)) << SeePhoto(*whole).Text();
            if (format != PhotoFormat::Jpeg)
                continue;

            // A box of the shown picture's shape at half its size: the reduced
            // decode covers it and keeps the shown full size.
            std::unique_ptr<TImage> reduced = OpenBytes(bytes);
            ASSERT_TRUE(reduced);
            ASSERT_GE(reduced->GetPreview(shownWidth / 2, shownHeight / 2), 0);
            EXPECT_GE(reduced->GetWidth(), shownWidth / 2);
            EXPECT_GE(reduced->GetHeight(), shownHeight / 2);
            EXPECT_LT(reduced->GetWidth(), shownWidth) << "a reduced decode";
            EXPECT_EQ(reduced->FindInt32("real_width"), shownWidth);
            EXPECT_EQ(reduced->FindInt32("real_height"), shownHeight);
            EXPECT_EQ(SeePhoto(*reduced).corners, ShownCorners(orientation)) << SeePhoto(*reduced).Text();
        }
}

TEST(Orientation, AnUnsoundOrientationShowsThePictureAsStored)
{
    // Offsets in OrientedJpeg's bytes: the TIFF header at 12, IFD0's
    // offset at 16, its entry count at 20, the entry's type at 24 and value at 30.
    const struct {
        const char* name;
        size_t at;
        std::vector<BYTE> bytes;
        int shownAs;
    } cases[] = {
        { "a value beyond 8", 30, { 9, 0 }, 1 },
        { "a value of 0", 30, { 0, 0 }, 1 },
        { "a LONG, not a SHORT", 24, { 4, 0 }, 1 },
        { "IFD0 past the block", 16, { 0xF0, 0xFF, 0, 0 }, 1 },
        { "an IFD0 of no entries", 20, { 0, 0 }, 1 },
        { "a foreign byte order mark", 12, { 'X', 'X' }, 1 },
        { "big-endian, a quarter turn", 12, { 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6 }, 6 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> bytes = OrientedJpeg(3, 64, 32);
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + std::ptrdiff_t(c.at));
        std::unique_ptr<TImage> picture = OpenBytes(bytes);
        ASSERT_TRUE(picture);
        ASSERT_GE(picture->GetImage(0), 0);
        EXPECT_EQ(SeePhoto(*picture).corners, ShownCorners(c.shownAs)) << SeePhoto(*picture).Text();
    }
    // The segment cut short inside its IFD: the picture after it is lost too,
    // and nothing is read beyond the bytes.
    std::vector<BYTE> cut = OrientedJpeg(6, 64, 32);
    cut.resize(26);
    std::unique_ptr<TImage> picture = OpenBytes(cut);
    LONG width = 0, height = 0;
    EXPECT_TRUE(!picture || picture->GetDimension(width, height) < 0);
}

TEST(Orientation, APngsExifChunkCountsAfterThePictureDataToo)
{
    // Tools that add Exif to a finished PNG append the chunk after the data.
    std::vector<BYTE> bytes = lum::test::OrientedPng(6, 64, 32);
    const std::vector<BYTE> chunk(bytes.begin() + 33, bytes.begin() + 33 + 38);
    bytes.erase(bytes.begin() + 33, bytes.begin() + 33 + 38);
    bytes.insert(bytes.end() - 12, chunk.begin(), chunk.end());
    std::unique_ptr<TImage> picture = OpenBytes(bytes);
    ASSERT_TRUE(picture);
    ASSERT_GE(picture->GetImage(0), 0);
    EXPECT_EQ(SeePhoto(*picture).corners, ShownCorners(6)) << SeePhoto(*picture).Text();
}

TEST(Orientation, ADecodedPhotoWrittenAgainStandsTheSameWay)
{
    // A saved change of a turned camera photo: its pixels stand upright, so
    // the Exif block carried into the new file says 1, and the file shows as
    // the photo did.
    for (int orientation : { 2, 5, 6, 7, 8 }) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        Folder dir;
        const std::string source = dir.File("IMG_0001.JPG"), target = dir.File("saved.jpg");
        WriteFile(source, OrientedJpeg(orientation, 96, 48));
        TImage picture;
        ASSERT_GE(picture.Open(source.c_str(), DUZO_OPEN_PATH), 0);
        ASSERT_GE(picture.GetImage(0), 0);
        picture.Close();
        TImageJPEG writer(95);
        ASSERT_GE(picture.SetImage(&writer, target.c_str()), 0);
        EXPECT_EQ(TExifFile(target.c_str()).GetOrientation(), 1);
        TImage back;
        ASSERT_GE(back.Open(target.c_str(), DUZO_OPEN_PATH), 0);
        ASSERT_GE(back.GetImage(0), 0);
        EXPECT_EQ(back.GetWidth(), picture.GetWidth());
        EXPECT_EQ(SeePhoto(back).corners, ShownCorners(orientation)) << SeePhoto(back).Text();
    }
}

TEST(Orientation, TurningAnOrientationTurnsThePictureItShows)
{
    for (int orientation = 0; orientation <= 8; ++orientation)
        for (int turns : { -5, -1, 0, 1, 2, 3, 4, 7 }) {
            SCOPED_TRACE("orientation " + std::to_string(orientation) + " turned left " + std::to_string(turns));
            Corners expected = ShownCorners(orientation);
            for (int right = 0; right < 3 * (((turns % 4) + 4) % 4); ++right)
                expected = TurnedRight(expected);
            EXPECT_EQ(ShownCorners(TExifFile::TurnedOrientation(orientation, turns)), expected);
        }
}
