// The record the text palettes edit: every property of a text object that a
// palette shows. It is the body of a saved text style of the edit data store
// (editor::TextItem, whose category and name the palettes leave alone), so a
// favourite is a copy of it. TextChangeFlags marks which fields the user
// changed; only those go back to the glyphs.
//
// Alignment. The record's alignment word is the "FAL " word of the text
// glyphs, the saved styles and the print layout's text XML: horizontal left
// 0x2, centre 0x1, right 0x4; vertical top 0x10 (or no vertical bit),
// middle 0x20, bottom 0x40. The palettes' alignment buttons think in another
// word, in which left and middle are 0 (centre 0x1, right 0x4; top 0x10,
// bottom 0x40). The two differ for left and middle only, and they meet here
// and nowhere else: PaletteAlignFromFal and FalFromPaletteAlign.
#pragma once

#include "editor/EditDataStore.h"

#include <array>
#include <cstdint>
#include <string>

namespace lum::palettes {

using TextSettings = editor::TextItem;

// One byte per changeable field; set to 1 when the user changed it, never cleared.
struct TextChangeFlags {
    enum Flag : int {
        kFace1 = 0,
        kFace2 = 1,
        kSize = 2,
        kSolidColor = 3,
        kAlignment = 4,
        kBold = 5,
        kItalic = 6,
        kAutoSize = 7,
        kShadow = 8,
        kShadowX = 9,
        kShadowY = 10,
        kShadowColor = 11,
        kEdge1Width = 12,
        kEdge2Width = 13,
        kEdge1Color = 14,
        kEdge2Color = 15,
        kGradation = 16,
        kTexture = 17,
        kCount = 18,
    };
    std::array<uint8_t, kCount> flags {};
    void Set(Flag flag) { flags[flag] = 1; }
    bool Has(Flag flag) const { return flags[flag] != 0; }
};

// Palette alignment word: horizontal 0 left, 0x1 centre, 0x4 right; vertical
// 0x10 top, 0 middle, 0x40 bottom.
int32_t PaletteAlignFromFal(int32_t fal);
int32_t FalFromPaletteAlign(int32_t palette);
// The button indexes (0, 1, 2 for left/centre/right and top/middle/bottom)
// of a palette word: 0x1 wins over 0x4, 0x10 over 0x40.
void SplitPaletteAlign(int32_t palette, int* horizontal, int* vertical);
int32_t JoinPaletteAlign(int horizontal, int vertical);

// Sizes: the record holds 1/100 mm, the palettes show points.
double PointsFromSize(int32_t size);
// "12.0" for 423; a size of 0 shows as 12 points.
std::string SizeText(int32_t size);
// A typed size in points; a typed 0 counts as 10 points (12 points store 423).
int32_t SizeFromPoints(double points);

// A favourite made from the record: category 0, the favourites' name, fill
// kind 4 when the texture flag is set.
TextSettings MakeTextFavourite(const TextSettings& record);

} // namespace lum::palettes
