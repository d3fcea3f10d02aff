/*
 * Converts alignments and sizes between their stored forms and those the palettes show, and makes
 * the record for a favourite. An alignment exists as fal bits, as palette bits and as a pair of
 * indexes from 0 to 2. The palette form has no bit for left or middle, so 0 means both, while the
 * fal form has a bit for each position.
 */
#include "palettes/TextSettings.h"

#include <cstdio>

namespace lum::palettes {

namespace {
constexpr int32_t kFalLeft = 0x2, kCentre = 0x1, kRight = 0x4;
constexpr int32_t kTop = 0x10, kFalMiddle = 0x20, kBottom = 0x40;
constexpr int32_t kFavouritesName = 18007;
} // namespace

void SplitPaletteAlign(int32_t palette, int* horizontal, int* vertical)
{
    *horizontal = (palette & kCentre) ? 1 : (palette & kRight) ? 2 : 0;
    *vertical = (palette & kTop) ? 0 : (palette & kBottom) ? 2 : 1;
}

int32_t JoinPaletteAlign(int horizontal, int vertical)
{
    static constexpr int32_t h[3] = { 0, kCentre, kRight };
    static constexpr int32_t v[3] = { kTop, 0, kBottom };
    // An index out of range falls back to left or middle.
    return h[horizontal < 0 || horizontal > 2 ? 0 : horizontal] + v[vertical < 0 || vertical > 2 ? 1 : vertical];
}

int32_t PaletteAlignFromFal(int32_t fal)
{
    const int32_t h = (fal & kCentre) ? kCentre : (fal & kRight) ? kRight : 0;
    // With no vertical bit set the result is top, not middle.
    const int32_t v = (fal & kFalMiddle) ? 0 : (fal & kBottom) ? kBottom : kTop;
    return h | v;
}

int32_t FalFromPaletteAlign(int32_t palette)
{
    int horizontal = 0, vertical = 0;
    SplitPaletteAlign(palette, &horizontal, &vertical);
    static constexpr int32_t h[3] = { kFalLeft, kCentre, kRight };
    static constexpr int32_t v[3] = { kTop, kFalMiddle, kBottom };
    return h[horizontal] | v[vertical];
}

double PointsFromSize(int32_t size)
{
    // An unset size reads as 12 points, although SizeFromPoints turns 0 points into 10.
    if (size == 0)
        return 12.0;
    return size * 72 / 2540.0;
}

std::string SizeText(int32_t size)
{
    char text[32];
    std::snprintf(text, sizeof text, "%3.1f", PointsFromSize(size));
    // "%3.1f" pads short numbers with a blank; the edit shows them right-aligned.
    std::string shown = text;
    return shown.erase(0, shown.find_first_not_of(' '));
}

int32_t SizeFromPoints(double points)
{
    if (points == 0)
        points = 10;
    const float perPoint = 1.0f / 72;
    // The cast drops the fraction: 12 points give 423.33, stored as 423, which SizeText still
    // shows as "12.0".
    return static_cast<int32_t>(points * 2540 * perPoint);
}

TextSettings MakeTextFavourite(const TextSettings& record)
{
    TextSettings favourite = record; // the strings are copies of their own
    favourite.category = 0;
    favourite.nameId = kFavouritesName;
    if (favourite.textureFlag)
        favourite.fillKind = 4;
    return favourite;
}

} // namespace lum::palettes
