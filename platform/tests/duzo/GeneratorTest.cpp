/*
 * Checks how TImageGenerator decides on a format and that the codec it creates writes that same
 * format. Content decides for a file that exists, while the name counts for one that is not there
 * yet. That fallback is what allows a writer to be created from the path of a file still to be
 * written.
 */
#include "TestPictures.h"

#include <gtest/gtest.h>

using namespace duzotest;

TEST(GeneratorTest, TypeFollowsContentAndFallsBackToTheNameOnlyForUnreadableFiles)
{
    Folder dir;
    // A PNG named .jpg is a PNG; a text file named .jpg is no image at all.
    WriteFile(dir.File("png.jpg"), Encode(Pattern(4, 4), TImagePNG()));
    WriteFile(dir.File("text.jpg"), { 'h', 'e', 'l', 'l', 'o' });
    WriteFile(dir.File("empty.png"), {});
    struct Case {
        std::string path;
        int types;
        int expected;
    };
    // The second number is a mask of accepted formats. With JPEG alone allowed, the PNG content
    // gives 0 even though the file's name ends in .jpg.
    const Case cases[] = {
        { dir.File("png.jpg"), -1, DUZO_IMAGE_PNG },
        { dir.File("png.jpg"), 0xFFFF, DUZO_IMAGE_PNG },
        { dir.File("png.jpg"), DUZO_IMAGE_JPEG, 0 },
        { dir.File("text.jpg"), -1, 0 },
        { dir.File("empty.png"), -1, 0 },
        { dir.File("not-yet.TIF"), -1, DUZO_IMAGE_TIFF }, // a file about to be written
        { dir.File("not-yet.jpeg"), -1, DUZO_IMAGE_JPEG },
        { dir.File("not-yet.bmp"), -1, DUZO_IMAGE_BMP },
        { dir.File("not-yet.txt"), -1, 0 },
        { dir.path, -1, 0 }, // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TImageGenerator::GetImageType(c.path.c_str(), c.types, 1), c.expected);
        std::unique_ptr<TImage> codec(TImageGenerator::CreateInstance(c.path.c_str(), c.types));
        // No codec counts as type 0, so both ways of asking are held to the same expectation.
        EXPECT_EQ(codec ? codec->GetImageType() : 0, c.expected);
    }
    const std::vector<BYTE> png = Encode(Pattern(2, 2), TImagePNG());
    EXPECT_STREQ(TImageGenerator::GetExtension(png.data(), png.size(), -1), "png");
    // A PNG signature is eight bytes long, so three are too few to name the format.
    EXPECT_EQ(TImageGenerator::GetExtension(png.data(), 3, -1), nullptr);
}

TEST(GeneratorTest, CreatedWriterEncodesInItsFormat)
{
    Folder dir;
    const char* names[] = { "a.jpg", "a.png", "a.bmp", "a.gif", "a.tif" };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string path = dir.File(name);
        std::unique_ptr<TImage> writer(TImageGenerator::CreateInstance(path.c_str(), -1));
        ASSERT_TRUE(writer);
        TImage picture = Smooth(20, 10);
        ASSERT_GE(picture.SetImage(writer.get(), path.c_str(), 1), 0);
        // The file exists now, so its type comes from the written bytes and no longer from the
        // name.
        EXPECT_EQ(TImageGenerator::GetImageType(path.c_str(), -1, 1), writer->GetImageType());
        EXPECT_EQ(TImageGenerator::GetImageType(path.c_str(), -1, 0), writer->GetImageType());
    }
}
