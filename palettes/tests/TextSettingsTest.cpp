// The text record's alignment words and sizes as the palettes show them.
#include "palettes/TextSettings.h"

#include "duzo_fonttext.h"

#include <gtest/gtest.h>

namespace lum::palettes {
namespace {

TEST(TextAlignmentTest, PaletteWordsReadAsButtonIndexes)
{
    struct Case {
        const char* name;
        int32_t word;
        int horizontal, vertical;
    } const cases[] = {
        { "0x41 centre bottom", 0x41, 1, 2 },
        { "0x15 centre wins, top wins", 0x15, 1, 0 },
        { "0x14 right top", 0x14, 2, 0 },
        { "0 left middle", 0, 0, 1 },
        { "0x44 right bottom", 0x44, 2, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int h = -1, v = -1;
        SplitPaletteAlign(c.word, &h, &v);
        EXPECT_EQ(h, c.horizontal);
        EXPECT_EQ(v, c.vertical);
    }
}

// Every one of the nine choices survives the trip to the "FAL " word and
// back, and the "FAL " word means to the text engine what the buttons showed.
TEST(TextAlignmentTest, EveryChoiceReachesTheTextEngineAsShown)
{
    for (int h = 0; h < 3; ++h)
        for (int v = 0; v < 3; ++v) {
            SCOPED_TRACE(std::to_string(h) + "," + std::to_string(v));
            const int32_t fal = FalFromPaletteAlign(JoinPaletteAlign(h, v));
            int backH = -1, backV = -1;
            SplitPaletteAlign(PaletteAlignFromFal(fal), &backH, &backV);
            EXPECT_EQ(backH, h);
            EXPECT_EQ(backV, v);
            const int engineH = (fal & TFontMulti::kAlignRight) ? 2 : (fal & TFontMulti::kAlignLeft) ? 0 : 1;
            const int engineV = (fal & TFontMulti::kAlignMiddle) ? 1 : (fal & TFontMulti::kAlignBottom) ? 2 : 0;
            EXPECT_EQ(engineH, h);
            EXPECT_EQ(engineV, v);
        }
    // The stock styles' word (left and middle) shows as left and middle.
    int h = -1, v = -1;
    SplitPaletteAlign(PaletteAlignFromFal(0x22), &h, &v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(v, 1);
}

TEST(TextSizeTest, SizesShowInPointsAndTypedPointsStoreHundredthsOfAMillimetre)
{
    EXPECT_EQ(SizeText(423), "12.0");
    EXPECT_EQ(SizeText(0), "12.0");
    EXPECT_EQ(SizeText(2540), "72.0");
    EXPECT_EQ(SizeFromPoints(12), 423);
    EXPECT_EQ(SizeFromPoints(0), SizeFromPoints(10));
    EXPECT_EQ(SizeFromPoints(10), 352);
    EXPECT_EQ(SizeFromPoints(300), 10583);
}

TEST(TextFavouriteTest, AFavouriteIsACategoryZeroCopyWithTextureFillWhenTextured)
{
    TextSettings record;
    record.category = 3, record.nameId = 18022, record.face1 = "DejaVu Sans", record.fillKind = 1;
    record.textureFlag = true, record.texturePath = "/t/Linen.png";
    const TextSettings favourite = MakeTextFavourite(record);
    EXPECT_EQ(favourite.category, 0);
    EXPECT_EQ(favourite.nameId, 18007);
    EXPECT_EQ(favourite.fillKind, 4);
    EXPECT_EQ(favourite.face1, "DejaVu Sans");
    EXPECT_EQ(favourite.texturePath, "/t/Linen.png");
}

} // namespace
} // namespace lum::palettes
