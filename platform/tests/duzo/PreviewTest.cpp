#include "JpegFixtures.h"
#include "duzo_preview.h"
#include "test_jpeg_scans.h"
#include "test_oriented_photos.h"

#include <gtest/gtest.h>

using namespace duzotest;

TEST(PreviewTest, LargeJpegPreviewsAtOneEighthAndKeepsItsRealSize)
{
    Folder dir;
    std::string path = dir.File("big.jpg");
    WriteFile(path, Encode(Smooth(4000, 3000), TImageJPEG(80)));
    std::unique_ptr<TImage> image(TImageGenerator::CreateInstance(path.c_str(), 0xFFFF));
    ASSERT_TRUE(image);
    image->SetNoHandleMode(1);
    ASSERT_GE(image->Open(path.c_str(), DUZO_OPEN_PATH, -1, 0), 0);
    ASSERT_GE(image->GetPreview(128, 128), 0);
    image->Close();
    EXPECT_EQ(image->GetWidth(), 500);
    EXPECT_EQ(image->GetHeight(), 375);
    EXPECT_EQ(image->FindInt32("real_width"), 4000);
    EXPECT_EQ(image->FindInt32("real_height"), 3000);
}

TEST(PreviewTest, ScaleIsTheSmallestThatStillCoversTheFittedBox)
{
    TImage picture = Smooth(800, 200);
    std::vector<BYTE> bytes = Encode(picture, TImageJPEG(85));
    struct Case {
        LONG boxW, boxH, width, height;
    };
    // 800 x 200 fitted into 300 x 300 is 300 x 75: 1/2 (400 x 100) covers it, 1/4 does not.
    const Case cases[] = { { 300, 300, 400, 100 }, { 100, 100, 100, 25 }, { 72, 72, 100, 25 }, { 800, 800, 800, 200 }, { 2000, 2000, 800, 200 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boxW);
        TImage image;
        ASSERT_GE(image.Open(bytes.data(), DUZO_OPEN_MEMORY, LONGLONG(bytes.size()), 0), 0);
        ASSERT_GE(image.GetPreview(c.boxW, c.boxH), 0);
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
        EXPECT_EQ(image.FindInt32("real_width"), 800);
    }
}

TEST(PreviewTest, InEighthsTheScaleIsTheSmallestEighthThatStillCoversTheFittedBox)
{
    struct Case {
        LONG photoW, photoH, boxW, boxH, width, height;
    };
    const Case cases[] = {
        // 800 x 200 fitted into 300 x 300 is 300 x 75: 3/8, where the halvings take 1/2.
        { 800, 200, 300, 300, 300, 75 },
        { 800, 200, 500, 500, 500, 125 },
        { 800, 200, 100, 100, 100, 25 },
        { 800, 200, 72, 72, 100, 25 },     // never below 1/8
        { 800, 200, 2000, 2000, 800, 200 }, // never enlarged
        // Sides round up as the decoder rounds them: 801 x 201 at 3/8 is 301 x 76.
        { 801, 201, 300, 300, 301, 76 },
        // A camera photo in a view of 1168 x 837 (fitted: 1116 x 837): 3/8, not 1/2.
        { 4000, 3000, 1168, 837, 1500, 1125 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.photoW) + " in " + std::to_string(c.boxW) + " x " + std::to_string(c.boxH));
        const std::vector<BYTE> bytes = Encode(Smooth(c.photoW, c.photoH), TImageJPEG(85));
        TImage image;
        ASSERT_TRUE(DecodeJpegForView(bytes.data(), bytes.size(), c.boxW, c.boxH, &image));
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
        EXPECT_EQ(image.FindInt32("real_width"), c.photoW);
        EXPECT_EQ(image.FindInt32("real_height"), c.photoH);
    }
    // A photo stored turned is decoded for the box it is shown in.
    {
        const std::vector<BYTE> bytes = lum::test::OrientedJpeg(6, 800, 200);
        TImage image;
        ASSERT_TRUE(DecodeJpegForView(bytes.data(), bytes.size(), 300, 300, &image));
        EXPECT_EQ(image.GetWidth(), 75);
        EXPECT_EQ(image.GetHeight(), 300);
        EXPECT_EQ(image.FindInt32("real_width"), 200);
        EXPECT_EQ(image.FindInt32("real_height"), 800);
    }
    // Only a JPEG has scaled decodes; one with nothing of its picture (cut off
    // where its data begins) leaves the picture untouched.
    const std::vector<BYTE> png = Encode(Smooth(64, 48), TImagePNG());
    std::vector<BYTE> cut = Encode(Smooth(400, 300), TImageJPEG(85));
    cut.resize(lum::test::PictureDataStart(cut));
    TImage image;
    EXPECT_FALSE(DecodeJpegForView(png.data(), png.size(), 32, 32, &image));
    EXPECT_FALSE(DecodeJpegForView(cut.data(), cut.size(), 100, 100, &image));
    EXPECT_FALSE(image.IsValid());
}

TEST(PreviewTest, ProgressiveGreyAndCmykJpegsReadAsRgb)
{
    TImage picture = Smooth(64, 48);
    TImage progressive = Decode(WriteJpeg(picture, true, false));
    ASSERT_TRUE(progressive.IsValid());
    EXPECT_GT(Psnr(picture, progressive), 35.0);

    TImage cmyk = Decode(WriteJpeg(picture, false, true));
    ASSERT_TRUE(cmyk.IsValid());
    EXPECT_EQ(cmyk.GetBitCount(), 24);
    EXPECT_GT(Psnr(picture, cmyk), 30.0);
}

TEST(PreviewTest, ByteRangeOfAFileDecodesLikeTheFile)
{
    Folder dir;
    TImage picture = Pattern(9, 9);
    std::vector<BYTE> png = Encode(picture, TImagePNG());
    std::vector<BYTE> file(100 + png.size() + 50, 0x55);
    std::fill(file.begin(), file.begin() + 100, 0xAA);
    std::copy(png.begin(), png.end(), file.begin() + 100);
    std::string path = dir.File("container.bin");
    WriteFile(path, file);

    std::string ranged = path + ",100," + std::to_string(png.size());
    TString real;
    LONGLONG offset = 0, length = 0;
    ASSERT_TRUE(TImageGenerator::HasOffsetData(ranged.c_str(), &real, &offset, &length));
    EXPECT_EQ(std::string(real), path);
    EXPECT_EQ(offset, 100);
    std::unique_ptr<TImage> reader(TImageGenerator::CreateInstance(path.c_str(), offset, length, -1));
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->GetImageType(), DUZO_IMAGE_PNG);
    ASSERT_GE(reader->Open(path.c_str(), DUZO_OPEN_RANGE, length, offset), 0);
    ASSERT_GE(reader->GetImage(0), 0);
    EXPECT_TRUE(SamePixels(*reader, picture));
    // A range running past the end of the file is refused.
    TImage past;
    EXPECT_LT(past.Open(path.c_str(), DUZO_OPEN_RANGE, length + 51, offset), 0);
    EXPECT_FALSE(TImageGenerator::HasOffsetData(path.c_str(), nullptr, nullptr, nullptr));
    EXPECT_FALSE(TImageGenerator::HasOffsetData((path + ",x,3").c_str(), nullptr, nullptr, nullptr));
    EXPECT_FALSE(TImageGenerator::HasOffsetData((dir.File("gone") + ",1,2").c_str(), nullptr, nullptr, nullptr));
}

// A progressive file may repeat its scans without end, each pass costing a
// pass over the whole picture: a file of more than 500 is refused as a damaged
// one would be, counted from its markers before a single scan is decoded.
TEST(PreviewTest, ProgressiveJpegIsReadUpToFiveHundredScansAndRefusedBeyond)
{
    const TImage picture = Smooth(64, 48);
    const TImage twoScans = Decode(ProgressiveJpegWithScans(picture, 2));
    ASSERT_TRUE(twoScans.IsValid());
    struct Case {
        int scans;
        bool decodes;
        int read;
    };
    for (const Case c : { Case { 500, true, 500 }, Case { 501, false, 0 }, Case { 30000, false, 0 } }) {
        SCOPED_TRACE(c.scans);
        const std::vector<BYTE> bytes = ProgressiveJpegWithScans(picture, c.scans);
        TImage image;
        const bool decoded = image.Open(bytes.data(), DUZO_OPEN_MEMORY, LONGLONG(bytes.size()), 0) >= 0
            && image.GetImage(0) >= 0 && image.IsValid();
        EXPECT_EQ(decoded, c.decodes);
        EXPECT_EQ(lum::duzo::LastJpegScanCount(), c.read);
        if (decoded) {
            EXPECT_GT(Psnr(twoScans, image), 60.0) << "the repeated scans leave the picture as it was";
        }
        TImage preview;
        const bool previewed = preview.Open(bytes.data(), DUZO_OPEN_MEMORY, LONGLONG(bytes.size()), 0) >= 0
            && preview.GetPreview(16, 16) >= 0 && preview.IsValid();
        EXPECT_EQ(previewed, c.decodes) << "a scaled decode has the same limit";
    }
}

namespace {

// Says yes `left` times, then no; counts every question.
struct PreviewTestWish {
    int left;
    int asked { 0 };
};

bool PreviewTestStillWanted(const void* context)
{
    auto* wish = static_cast<PreviewTestWish*>(const_cast<void*>(context));
    ++wish->asked;
    return wish->left-- > 0;
}

} // namespace

// A decode the caller no longer wants stops within a few rows (or scans) of
// the moment it is told, whole or reduced, baseline or progressive, and says
// it was given up; one still wanted decodes whole, as it does with no one
// asking, and after the cancel's scope the thread decodes as before.
TEST(PreviewTest, ADecodeNoLongerWantedStopsEarlyAndSaysSo)
{
    const TImage picture = Smooth(1600, 1200);
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        LONG boxW, boxH;
    };
    const Case cases[] = {
        { "baseline whole", WriteJpeg(picture, false, false), 0, 0 },
        { "baseline for a view", WriteJpeg(picture, false, false), 600, 450 },
        { "progressive for a view", WriteJpeg(picture, true, false), 600, 450 },
        { "cmyk whole", WriteJpeg(picture, false, true), 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto decode = [&](TImage& out) {
            if (c.boxW > 0)
                return DecodeJpegForView(c.bytes.data(), c.bytes.size(), c.boxW, c.boxH, &out) == TRUE;
            return out.Open(c.bytes.data(), DUZO_OPEN_MEMORY, LONGLONG(c.bytes.size()), 0) >= 0 && out.GetImage(0) >= 0
                && out.IsValid();
        };
        TImage alone;
        ASSERT_TRUE(decode(alone));
        PreviewTestWish wanted { 1 << 30 };
        {
            TDecodeCancel cancel(PreviewTestStillWanted, &wanted);
            TImage image;
            ASSERT_TRUE(decode(image));
            EXPECT_TRUE(SamePixels(image, alone));
            EXPECT_FALSE(TDecodeCancel::Stopped());
        }
        EXPECT_GT(wanted.asked, 10) << "asked between batches of rows, not once";
        PreviewTestWish leftBehind { 3 };
        {
            TDecodeCancel cancel(PreviewTestStillWanted, &leftBehind);
            TImage image;
            EXPECT_FALSE(decode(image));
            EXPECT_TRUE(TDecodeCancel::Stopped());
            EXPECT_EQ(leftBehind.asked, 4) << "the decode stopped at the first no";
        }
        EXPECT_FALSE(TDecodeCancel::Stopped());
        TImage after;
        ASSERT_TRUE(decode(after));
        EXPECT_TRUE(SamePixels(after, alone));
    }
}
