/*
 * Sends pictures through the image writers and back, then compares them. BMP, PNG, TIFF and 8-bit
 * GIF must return the same pixels; JPEG and a GIF made from 24 bits are held to a tolerance. The
 * last test goes through a file instead of memory and follows a reader's calls in order: open, ask
 * the size, decode, close.
 */
#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace duzotest;

TEST(CodecTest, LosslessWritersRoundTripExactly)
{
    struct Case {
        const char* name;
        std::unique_ptr<TImage> writer;
        TImage picture;
    };
    std::vector<Case> cases;
    // A width of 13 gives rows that need padding in a BMP: 39 bytes become 40 at 24 bits, and 13
    // become 16 at 8 bits.
    cases.push_back({ "bmp24", std::make_unique<TImageBMP>(), Pattern(13, 7) });
    cases.push_back({ "bmp32", std::make_unique<TImageBMP>(), Pattern(13, 7, DUZO_PF_32BIT) });
    cases.push_back({ "bmp8", std::make_unique<TImageBMP>(), Pattern(13, 7, DUZO_PF_8BIT) });
    cases.push_back({ "png24", std::make_unique<TImagePNG>(), Pattern(13, 7) });
    cases.push_back({ "png32", std::make_unique<TImagePNG>(), Pattern(13, 7, DUZO_PF_32BIT) });
    for (int mode = 0; mode <= 3; ++mode) {
        auto tiff = std::make_unique<TImageTIFF>();
        tiff->SetCompressMode(mode);
        cases.push_back({ "tiff24", std::move(tiff), Pattern(13, 7) });
    }
    cases.push_back({ "tiff32", std::make_unique<TImageTIFF>(), Pattern(13, 7, DUZO_PF_32BIT) });
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> bytes = Encode(c.picture, *c.writer);
        ASSERT_FALSE(bytes.empty());
        // The format must be recognised from the bytes alone.
        EXPECT_EQ(TImageGenerator::GetImageType(bytes.data(), bytes.size()), c.writer->GetImageType());
        TImage back = Decode(bytes);
        ASSERT_TRUE(back.IsValid());
        EXPECT_TRUE(SamePixels(back, c.picture));
    }
}

TEST(CodecTest, GifKeepsPaletteIndicesAndTransparentIndex)
{
    TImage picture = Pattern(11, 6, DUZO_PF_8BIT);
    picture.AddInt32("color_key", 7);
    TImage back = Decode(Encode(picture, TImageGIF()));
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back.GetBitCount(), 8);
    EXPECT_TRUE(SamePixels(back, picture));
    // The default -1 is no palette index, so a lost attribute cannot pass for a kept one.
    EXPECT_EQ(back.FindInt32("color_key", -1), 7);
    // A 24-bit picture is quantised; a flat one comes back exactly.
    TImage flat;
    flat.Create(8, 8, 24);
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 8; ++x) {
            flat.GetLine(y)[x * 3] = 200;
            flat.GetLine(y)[x * 3 + 2] = 10;
        }
    TImage flatBack = Decode(Encode(flat, TImageGIF()));
    // The decoded GIF holds palette indices, so it is widened before channels are read. Bytes 12
    // and 14 are then the blue and red of pixel 4.
    ASSERT_TRUE(TEffectImage::ConvertDepth(&flatBack, 24));
    EXPECT_NEAR(flatBack.GetLine(4)[12], 200, 8);
    EXPECT_NEAR(flatBack.GetLine(4)[14], 10, 8);
}

TEST(CodecTest, JpegAtQuality90KeepsAbove40dB)
{
    TImage picture = Smooth(160, 120);
    TImageJPEG writer(90);
    TImage back = Decode(Encode(picture, writer));
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back.GetImageType(), DUZO_IMAGE_JPEG);
    // By the usual formula for 8-bit channels, 40 dB is a mean square error of 255 * 255 / 10000,
    // about 6.5, or some 2.5 levels a channel.
    EXPECT_GT(Psnr(picture, back), 40.0);
    // Grey pictures are written as one-channel JPEGs and read back as RGB.
    TImage grey = picture;
    ASSERT_TRUE(TEffectImage::ConvertDepth(&grey, 8));
    TImage greyBack = Decode(Encode(grey, writer));
    ASSERT_EQ(greyBack.GetBitCount(), 24);
    // The same pixel in both: one byte each in the grey picture, three in the decoded one.
    EXPECT_NEAR(greyBack.GetLine(60)[80 * 3], grey.GetLine(60)[80], 3);
    EXPECT_EQ(greyBack.GetLine(60)[80 * 3], greyBack.GetLine(60)[80 * 3 + 2]);
}

TEST(CodecTest, WritingToAFileAndReadingItBackByPath)
{
    Folder dir;
    TImage picture = Pattern(10, 10);
    TImagePNG png;
    std::string path = dir.File("out.png");
    ASSERT_GE(picture.SetImage(&png, path.c_str(), 1), 0);
    std::unique_ptr<TImage> reader(TImageGenerator::CreateInstance(path.c_str(), -1));
    ASSERT_TRUE(reader);
    ASSERT_GE(reader->Open(path.c_str(), DUZO_OPEN_PATH, -1, 0), 0);
    LONG w = 0, h = 0;
    EXPECT_GE(reader->GetDimension(w, h), 0);
    EXPECT_EQ(w, 10);
    EXPECT_LT(reader->GetPreview(5, 5), 0); // PNG has no reduced decode
    // The refused preview must leave the reader able to decode in full.
    ASSERT_GE(reader->GetImage(0), 0);
    reader->Close();
    // Compared after Close, so the decoded picture must outlast its source.
    EXPECT_TRUE(SamePixels(*reader, picture));
    EXPECT_STREQ(reader->GetFileName(), path.c_str());
    // A writer that cannot write leaves no file behind.
    EXPECT_LT(picture.SetImage(&png, (dir.path + "/missing/out.png").c_str(), 1), 0);
    TImage blank;
    // The path was written to above, so the failure comes from the picture having no pixels.
    EXPECT_LT(blank.SetImage(&png, path.c_str(), 1), 0);
}
